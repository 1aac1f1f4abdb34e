#pragma once

// Shared by the settings window's and the about box's tests: a configuration folder of the test's own, the
// preferences file read as its entries, clicks on the real widgets, and a driver that answers the
// message boxes and file choosers a click opens.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <type_traits>

namespace SettingsTest
{
// Points HOME and XDG_CONFIG_HOME at a folder of the test's own, before the first QSettings or
// preferences object reads them: ctest runs the tests side by side, and they must not share a file.
class PrivateConfig
{
public:
    bool setUp()
    {
        if (!m_dir.isValid())
            return false;
        QDir().mkpath(m_dir.filePath("home"));
        QDir().mkpath(m_dir.filePath("config"));
        qputenv("HOME", QFile::encodeName(m_dir.filePath("home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
        return true;
    }
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    QString preferencesFile() const { return m_dir.filePath("config/Quorix/Quorix Lokvista/preferences.cfg"); }

private:
    QTemporaryDir m_dir;
};

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "group/key" -> the value as the file spells it, so two files compare key by key.
inline QMap<QString, QString> iniEntries(const QByteArray &bytes)
{
    QMap<QString, QString> entries;
    QString group;
    for (const QByteArray &rawLine : bytes.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
        } else if (const int equals = line.indexOf(QLatin1Char('=')); equals > 0) {
            entries.insert(group + QLatin1Char('/') + line.left(equals), line.mid(equals + 1));
        }
    }
    return entries;
}

// The keys whose values differ, or that only one side has.
inline QStringList changedKeys(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    QStringList keys;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()) || after.value(it.key()) != it.value())
            keys << it.key();
    }
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            keys << it.key();
    }
    keys.sort();
    return keys;
}

// A widget of the form by its object name; a missing one is a broken form, not a failed check.
template <class T> T *find(QWidget *root, const char *name)
{
    T *widget = root->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return widget;
}

// Puts a number into a choice field as a hand-edited preferences file can, also one outside the
// enumeration (assigning such a number through the enumeration's type would itself be undefined).
template <class Enum> void storeNumber(Enum &field, int value)
{
    static_assert(std::is_enum_v<Enum> && sizeof(Enum) == sizeof(int));
    std::memcpy(&field, &value, sizeof value);
}

// Check boxes and radio buttons stretch across their row; only the indicator and the text take a click.
inline void clickIndicator(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
}

// Replaces what the field holds by typing, as the user does.
inline void typeInto(QWidget *field, const QString &text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// A stand-in for the desktop's opener, put first on PATH. Qt's desktop services start "xdg-open" with
// the address as one argument and no shell; the stub records each start as one line: the number of
// arguments, then each argument, tab-separated. Only a real window system calls it (the offscreen
// platform opens nothing), so tests that use it run under xvfb-run.
class XdgOpenStub
{
public:
    bool install()
    {
        if (!m_dir.isValid())
            return false;
        QFile script(m_dir.filePath("xdg-open"));
        if (!script.open(QIODevice::WriteOnly))
            return false;
        script.write("#!/bin/sh\n"
                     "line=$#\n"
                     "for a in \"$@\"; do line=\"$line\t$a\"; done\n"
                     "printf '%s\\n' \"$line\" >> \"$LV_XDG_OPEN_LOG\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("LV_XDG_OPEN_LOG", QFile::encodeName(m_dir.filePath("calls.log")));
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + qgetenv("PATH"));
        return true;
    }
    static bool hasWindowSystem() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }
    QStringList calls() const
    {
        const QString text = QString::fromUtf8(readFile(m_dir.filePath("calls.log")));
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // One call with one argument, as the stub writes it.
    static QString call(const QString &argument) { return QStringLiteral("1\t") + argument; }

private:
    QTemporaryDir m_dir;
};

// Answers every message box and file chooser that opens modally, from inside its own event loop.
// Message boxes are recorded and closed with OK; file choosers are recorded and answered in turn with
// the paths given to choose(), or cancelled when no answer is left.
class ModalDriver : public QObject
{
public:
    struct Box {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };
    struct Chooser {
        QString title;
        QString directory;
        QStringList nameFilters;
        QFileDialog::FileMode mode;
    };

    ModalDriver()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::answer);
        m_timer.start();
    }

    // The next chooser picks these paths, all from one folder; an empty list cancels it.
    void choose(const QStringList &paths) { m_answers.append(paths); }

    QList<Box> boxes;
    QList<Chooser> choosers;

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes.append({ box->icon(), box->windowTitle(), box->text() });
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        } else if (auto *chooser = qobject_cast<QFileDialog *>(modal)) {
            choosers.append({ chooser->windowTitle(), chooser->directory().absolutePath(), chooser->nameFilters(),
                chooser->fileMode() });
            const QStringList paths = m_answers.isEmpty() ? QStringList() : m_answers.takeFirst();
            if (paths.isEmpty()) {
                chooser->reject();
                return;
            }
            chooser->setDirectory(QFileInfo(paths.first()).absolutePath());
            QStringList names;
            for (const QString &path : paths)
                names << QFileInfo(path).fileName();
            auto *nameField = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!nameField) {
                chooser->reject();
                return;
            }
            nameField->setText(
                names.size() == 1 ? names.first() : QLatin1Char('"') + names.join(QStringLiteral("\" \"")) + '"');
            // Through the base, where accept() is public; the chooser's own checks still run.
            static_cast<QDialog *>(chooser)->accept();
        }
    }

    QTimer m_timer;
    QList<QStringList> m_answers;
};
} // namespace SettingsTest
