#pragma once

// The results window's tests: private folders for the process (preferences, trash, Documents), a store over
// real files, a window opened and loaded as the user would see it, and an answerer for the boxes and menus it
// opens, which records what each one said.
#include "ResultForm.h"
#include "TestTree.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <memory>
#include <stdlib.h>
#include <unistd.h>

namespace formfixtures
{
// HOME, the XDG folders and Documents inside one temporary folder, set before anything reads them (GLib reads
// the trash's place once): the user's trash and preferences are never touched, and the test files share the
// trash's volume.
class Sandbox
{
public:
    bool setUp()
    {
        if (!m_dir.isValid())
            return false;
        for (const char *dir : { "home/Documents", "data", "config", "cache", "files" })
            QDir(m_dir.path()).mkpath(QLatin1String(dir));
        qputenv("HOME", QFile::encodeName(m_dir.filePath("home")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath("data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath("cache")));
        ownRuntimeFolder(m_dir.filePath("runtime"));
        return true;
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString trash() const { return m_dir.filePath("data/Trash"); }
    QString documents() const { return m_dir.filePath("home/Documents"); }

private:
    QTemporaryDir m_dir;
};

// What a modal box or a menu showed.
struct Seen {
    QString kind; // "box", "folder" or "menu"
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QString details;
    QString directory; // a folder chooser's starting folder
    QStringList entries; // a menu's entries
};

// Answers modal boxes, folder choosers and popup menus in the order they come, from a timer, as a user would.
// An answer is a button of a box (QMessageBox::Yes, No, Ok; NoButton rejects), a folder for a chooser (empty
// cancels), or an entry's text for a menu (empty closes it). The progress dialog of a deletion is left alone.
class Answerer : public QObject
{
public:
    Answerer()
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start();
    }

    void button(QMessageBox::StandardButton answer) { m_answers.append(Answer { answer, {}, {} }); }
    void folder(const QString &path) { m_answers.append(Answer { QMessageBox::NoButton, path, {} }); }
    void menu(const QString &entry) { m_answers.append(Answer { QMessageBox::NoButton, {}, entry }); }
    bool done() const { return m_answers.isEmpty(); }
    QList<Seen> seen;

private:
    struct Answer {
        QMessageBox::StandardButton button;
        QString folder;
        QString entry;
    };

    void poll()
    {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            if (menu == m_handled)
                return;
            m_handled = menu;
            // A menu is opened again as the same object.
            QObject::connect(
                menu, &QMenu::aboutToHide, this, [this] { m_handled = nullptr; }, Qt::SingleShotConnection);
            Seen what;
            what.kind = QStringLiteral("menu");
            QAction *pick = nullptr;
            const Answer answer
                = m_answers.isEmpty() ? Answer { QMessageBox::NoButton, {}, {} } : m_answers.takeFirst();
            for (QAction *action : menu->actions()) {
                if (action->isSeparator() || action->text().isEmpty())
                    continue;
                what.entries << action->text();
                if (action->text() == answer.entry)
                    pick = action;
            }
            seen.append(what);
            // Acted on after this poll returns: an action may open a box of its own, which this timer must be
            // free to answer.
            later([menu = QPointer<QMenu>(menu), pick = QPointer<QAction>(pick)] {
                if (!menu)
                    return;
                if (pick) {
                    menu->setActiveAction(pick);
                    QTest::keyClick(menu, Qt::Key_Return);
                } else {
                    menu->close();
                }
            });
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_handled)
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            m_handled = box;
            seen.append(Seen { QStringLiteral("box"), box->windowTitle(), box->text(), box->textFormat(),
                box->detailedText(), {}, {} });
            const Answer answer
                = m_answers.isEmpty() ? Answer { QMessageBox::NoButton, {}, {} } : m_answers.takeFirst();
            later([box = QPointer<QMessageBox>(box), answer] {
                QAbstractButton *button
                    = !box || answer.button == QMessageBox::NoButton ? nullptr : box->button(answer.button);
                if (button)
                    button->click();
                else if (box)
                    box->reject();
            });
        } else if (auto *chooser = qobject_cast<QFileDialog *>(modal)) {
            m_handled = chooser;
            Seen what;
            what.kind = QStringLiteral("folder");
            what.title = chooser->windowTitle();
            what.directory = chooser->directory().absolutePath();
            seen.append(what);
            const Answer answer
                = m_answers.isEmpty() ? Answer { QMessageBox::NoButton, {}, {} } : m_answers.takeFirst();
            later([chooser = QPointer<QFileDialog>(chooser), answer] {
                if (!chooser)
                    return;
                if (answer.folder.isEmpty()) {
                    chooser->reject();
                } else {
                    // In folder mode the folder shown is the one chosen.
                    chooser->setDirectory(answer.folder);
                    QMetaObject::invokeMethod(chooser, "accept");
                }
            });
        }
    }

    void later(const std::function<void()> &act) { QMetaObject::invokeMethod(this, act, Qt::QueuedConnection); }

    QTimer m_poll;
    QList<Answer> m_answers;
    QPointer<QWidget> m_handled;
};

// A window over the store as it is, shown, its groups loaded, the first group's files in the grid and the
// exact totals on the labels.
inline std::unique_ptr<ResultForm> openLoaded()
{
    auto window = std::make_unique<ResultForm>();
    QSignalSpy totals(window.get(), &ResultForm::selectionTotalsShown);
    window->resize(1000, 640);
    window->show();
    if (!QTest::qWaitFor([&] { return window->isLoaded() && totals.count() > 0; }, 20000))
        return nullptr;
    if (window->groupRows()->rowCount() > 0 && !QTest::qWaitFor([&] { return window->imageRows()->rowCount() > 0; }))
        return nullptr;
    return window;
}

template <typename T> T *child(ResultForm &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

inline QString labelText(ResultForm &window, const char *name)
{
    auto *label = child<QLabel>(window, name);
    return label ? label->text() : QString();
}

// The store holds exactly these groups and selections.
inline void fillStore(
    const QList<std::pair<QString, QStringList>> &groups, const QHash<QString, QStringList> &selection)
{
    TFileData *store = TFileData::instance();
    store->clear();
    for (const auto &group : groups)
        store->addFileGroup(group.first, group.second);
    for (auto it = selection.cbegin(); it != selection.cend(); ++it)
        store->setSelectedFiles(it.key(), it.value());
}

inline QVariant preference(const char *key)
{
    return QSettings(PxPreferences::instance()->settingsFile, QSettings::IniFormat).value(QLatin1String(key));
}

// The offscreen platform's screen is 800 x 600 unless told otherwise: smaller than the window itself. Before
// the application object exists, a full HD screen is asked for (other platforms are left as they are). Returns
// the configuration file, which may go once the application object is made.
inline QByteArray useFullHdOffscreenScreen()
{
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        return {};
    QByteArray path = QDir::tempPath().toLocal8Bit() + "/lokvista-screen-XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return {};
    const QByteArray config = R"({"screens":[{"name":"test","x":0,"y":0,"width":1920,"height":1080,)"
                              R"("logicalDpi":96,"logicalBpi":96,"dpr":1}]})";
    const bool written = ::write(fd, config.constData(), size_t(config.size())) == config.size();
    ::close(fd);
    if (written)
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path);
    return path;
}
} // namespace formfixtures

// QTEST_MAIN with the full HD screen.
#define FORM_TEST_MAIN(TestClass)                                                                                      \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        const QByteArray screen = formfixtures::useFullHdOffscreenScreen();                                            \
        QApplication app(argc, argv);                                                                                  \
        if (!screen.isEmpty())                                                                                         \
            ::unlink(screen.constData());                                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
