// The main window: the folder page empty (in three languages), with one folder (also under the pointer) and four
// folders, a scan under way, a scan stopped in the similar-image stage or at once, a finished scan (also in
// Japanese, whose "New Scan" is wider than the plus button), no duplicates, the note of names a scan left out, and
// the boxes of the folder rules and of closing.
#include "IKeepAwake.h"
#include "LanguageGlobals.h"
#include "MainWindow.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "SimilarStageHold.h"
#include "Startup.h"
#include "Tour.h"
#include "control/TControlUI.h"
#include "settings/PxPreferences.h"
#include "store/TFileData.h"

#include <Mirtavel/IKvLocalizationMgr.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The tour never asks the desktop to stay awake.
class QuietKeepAwake final : public IKeepAwake
{
public:
    void request(const QString &, const QString &, const std::function<void(const Result &)> &done) override
    {
        done(Result { true, true, {} });
    }
};

// What a window of the tour needs around it, put back when the state ends: the program's style sheet,
// the saved language, and an empty result store.
class Program
{
public:
    explicit Program(int language = 1)
        : m_styleSheet(qApp->styleSheet())
    {
        setKeepAwakeOverride(&m_keepAwake);
        // The pointer of the X server would otherwise hover whatever lies at the screen's centre.
        QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
        Startup::applyStyleSheet(*qApp);
        setLanguage(language);
        Startup::installSavedLanguage(*qApp);
    }
    ~Program()
    {
        TControlUI::instance()->stop();
        TControlUI::instance()->openSaveThread.join();
        TFileData::instance()->clear();
        TControlUI::instance()->projectPath.clear();
        setLanguage(1);
        switchLanguage(1);
        qApp->setStyleSheet(m_styleSheet);
        setKeepAwakeOverride(nullptr);
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

private:
    static void setLanguage(int code)
    {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, appBrand, appDisplayName);
        settings.setValue(QStringLiteral("Language"), code);
    }

    QString m_styleSheet;
    QuietKeepAwake m_keepAwake;
};

// The program's surroundings and its main window, placed as main() places it.
struct Scene {
    explicit Scene(int language = 1)
        : program(language)
    {
        Startup::placeAndShow(window);
    }
    Program program;
    MainWindow window { QStringList { "QuorixLokvista" } };
};

// Folders named as a user's are, under the state's own folder.
QStringList makeFolders(const QString &root, const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names) {
        const QString path = root + QLatin1Char('/') + name;
        QDir().mkpath(path);
        paths << path;
    }
    return paths;
}

// Three copies of a report, two of a song and a file of its own: two groups of duplicates.
QString makeDuplicatesTree(const QString &root)
{
    const QString tree = root + QStringLiteral("/Documents");
    const QByteArray report(1536 * 1024, 'r');
    const QByteArray song(3 * 1024 * 1024 + 512 * 1024, 's');
    Tour::writeFile(tree + "/report.pdf", report);
    Tour::writeFile(tree + "/Backup/report.pdf", report);
    Tour::writeFile(tree + "/Mail/report (1).pdf", report);
    Tour::writeFile(tree + "/Music/song.mp3", song);
    Tour::writeFile(tree + "/Backup/song.mp3", song);
    Tour::writeFile(tree + "/notes.txt", QByteArray("a note of its own\n"));
    return tree;
}

QString makeUniqueTree(const QString &root)
{
    const QString tree = root + QStringLiteral("/Pictures");
    for (int i = 0; i < 12; ++i)
        Tour::writeFile(tree + QStringLiteral("/page-%1.txt").arg(i), QByteArray(1000 + i * 17, char('a' + i)));
    return tree;
}

QString modeName(int mode)
{
    switch (mode) {
    case MainWindow::ModeIdle:
        return QStringLiteral("at its folders");
    case MainWindow::ModeScanning:
        return QStringLiteral("scanning");
    case MainWindow::ModeFinished:
        return QStringLiteral("finished");
    case MainWindow::ModeOpeningProject:
        return QStringLiteral("opening a project");
    default:
        return QStringLiteral("in mode %1").arg(mode);
    }
}

// What a state saw of the window and the scan, for its failure.
QString seen(const MainWindow &window)
{
    const TControlUI *controller = TControlUI::instance();
    return QStringLiteral("the window %1, the scan in stage %2 with %3 % of the photos read")
        .arg(modeName(window.scanMode()))
        .arg(controller->currentStage())
        .arg(controller->stageValue(ProgressImageLoading));
}

// Lets the real scan run until the window is in the mode, and a little more; the state fails should that not
// come within two minutes.
bool settleInMode(MainWindow &window, int mode)
{
    if (!Tour::waitUntil([&window, mode] { return window.scanMode() == mode; }, 120000)) {
        Tour::fail(QStringLiteral("waited two minutes for the window %1, saw %2").arg(modeName(mode), seen(window)));
        return false;
    }
    Tour::settle(100);
    return true;
}

// Closes the windows beside the main one (a results window that opened by itself), which brings it back.
void closeOthers(MainWindow &window)
{
    for (QWidget *other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible())
            other->close();
    }
    Tour::settle(100);
}

// Adds the folder, presses Scan and lets the real scan run to its end. A results window that opened by
// itself is closed again.
bool scanToTheEnd(MainWindow &window, const QString &folder)
{
    window.addFolder(folder);
    window.findChild<QPushButton *>(QStringLiteral("btn_scan"))->click();
    if (!settleInMode(window, MainWindow::ModeFinished))
        return false;
    closeOthers(window);
    return true;
}

// Photos of coloured shapes, each of its own, and one of them twice: the duplicate gives the scan a
// result, the rest keep the similar-image stage busy for a while.
QString makePhotosTree(const QString &root, int count)
{
    const QString tree = root + QStringLiteral("/Photos");
    QDir().mkpath(tree + "/Backup");
    for (int i = 0; i < count; ++i) {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 90, 200));
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        for (int s = 0; s < 12; ++s) {
            const int k = i * 12 + s;
            painter.setBrush(QColor::fromHsv((k * 53) % 360, 60 + (k * 29) % 190, 80 + (k * 17) % 170));
            painter.drawEllipse(QPoint((k * 71) % 320, (k * 43) % 240), 8 + (k * 13) % 60, 8 + (k * 19) % 50);
        }
        painter.end();
        const QString path = tree + QStringLiteral("/IMG_%1.jpg").arg(1000 + i);
        image.save(path, "JPG", 90);
        if (i == 0)
            QFile::copy(path, tree + QStringLiteral("/Backup/IMG_1000.jpg"));
    }
    return tree;
}

// Grabs the window with the box the action opens over it, then closes the box.
QImage grabWithBox(MainWindow &window, const std::function<void()> &action)
{
    QImage image;
    QTimer::singleShot(0, &window, [&image] {
        Tour::settle(100);
        image = Tour::grabTopLevels();
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    action();
    return image;
}

QImage emptyWindow(int language)
{
    Scene scene(language);
    return Tour::grab(&scene.window);
}

QImage finishedScan(const Tour::Context &ctx, int language)
{
    Scene scene(language);
    if (!scanToTheEnd(scene.window, makeDuplicatesTree(ctx.dataDir)))
        return QImage();
    return Tour::grab(&scene.window);
}
} // namespace

TOUR_STATE(
    "main-empty", [](const Tour::Context &) { return emptyWindow(1); }, true);
TOUR_STATE("main-empty-de", [](const Tour::Context &) { return emptyWindow(5); });
TOUR_STATE("main-empty-ja", [](const Tour::Context &) { return emptyWindow(7); });

TOUR_STATE("main-one-folder", [](const Tour::Context &ctx) {
    Scene scene;
    scene.window.addFolder(makeFolders(ctx.dataDir, { "Pictures" }).constFirst());
    return Tour::grab(&scene.window);
});

// The pointer over the folder: its clear button at the icon's top right. The pointer moves as the window
// system moves it, so the list sees it only through the hover events it asks for.
TOUR_STATE("main-folder-hovered", [](const Tour::Context &ctx) {
    Scene scene;
    scene.window.addFolder(makeFolders(ctx.dataDir, { "Pictures" }).constFirst());
    Tour::settle();
    auto *list = scene.window.findChild<QListView *>(QStringLiteral("listview_path"));
    const QRect item = list->visualRect(list->model()->index(0, 0));
    QCursor::setPos(list->viewport()->mapToGlobal(item.center()));
    Tour::settle();
    return Tour::grab(&scene.window);
});

TOUR_STATE(
    "main-four-folders",
    [](const Tour::Context &ctx) {
        Scene scene;
        for (const QString &folder :
            makeFolders(ctx.dataDir, { "Pictures", "Documents", "holiday-pictures-2024", "Music" }))
            scene.window.addFolder(folder);
        return Tour::grab(&scene.window);
    },
    true);

TOUR_STATE(
    "main-scanning",
    [](const Tour::Context &) {
        Scene scene;
        MainWindow &window = scene.window;
        // The figures a scan reports halfway through a large folder.
        window.findChild<QWidget *>(QStringLiteral("stackedWidget"))->setProperty("currentIndex", 1);
        window.setScanMode(MainWindow::ModeScanning);
        window.setResultState(MainWindow::NoResults);
        window.filesCountChange(48213);
        window.onItemFound(1372, qlonglong(2147483648LL) + 734003200LL);
        window.onUpdateTimer(QStringLiteral("00:01:27"));
        window.onProcessChange(42.5);
        return Tour::grab(&window);
    },
    true);

// Stop pressed in the similar-image stage: the ring keeps the share the scan had reached, the duplicate found
// before is there to show. The stage is held once it has read the photos, before it compares them, until Stop asks
// it to end, so the press always meets a running scan, however fast the machine.
TOUR_STATE("main-stopped-similar", [](const Tour::Context &ctx) {
    Scene scene;
    MainWindow &window = scene.window;
    TControlUI *controller = TControlUI::instance();
    window.addFolder(makePhotosTree(ctx.dataDir, 300));
    const Tour::SimilarStageHold hold;
    window.findChild<QPushButton *>(QStringLiteral("btn_scan"))->click();
    const auto atTheMoment = [&] {
        return window.scanMode() == MainWindow::ModeScanning && controller->currentStage() == TControlUI::SimilarFile
            && controller->stageValue(ProgressImageLoading) == 100 && hold.holding();
    };
    // The report of the photos read reaches the window queued; a scan that ended (or runs without the stage) never
    // gets there.
    Tour::waitUntil([&] { return atTheMoment() || window.scanMode() != MainWindow::ModeScanning; }, 120000);
    if (!atTheMoment()) {
        Tour::fail(QStringLiteral("Stop was to meet the similar-image stage held with its photos read; saw %1, the "
                                  "stage %2, its last report: %3")
                       .arg(seen(window), hold.holding() ? "held" : "not held", hold.lastReport()));
        return QImage();
    }
    bool ended = false;
    const QObject endWatch;
    QObject::connect(controller, &TControlUI::onAllComplate, &endWatch, [&ended] { ended = true; });
    window.findChild<QPushButton *>(QStringLiteral("btn_add"))->click();
    // The stopped stage's end comes queued; with it the window shows what was found and opens the results.
    if (!Tour::waitUntil([&ended] { return ended; }, 120000)) {
        Tour::fail(QStringLiteral("the stopped scan never ended; saw %1").arg(seen(window)));
        return QImage();
    }
    Tour::settle(100);
    closeOthers(window);
    return Tour::grab(&window);
});

// Stop pressed at once: nothing was found yet, so the window is back at the folders it was about to scan
// (the one below another chosen folder was dropped when the scan started), ready for Scan again. Both presses
// come before the scan's threads can report anything: its end arrives queued.
TOUR_STATE("main-stopped-at-once", [](const Tour::Context &ctx) {
    Scene scene;
    MainWindow &window = scene.window;
    for (const QString &folder : makeFolders(ctx.dataDir, { "Documents", "Pictures/2024", "Pictures" }))
        window.addFolder(folder);
    window.findChild<QPushButton *>(QStringLiteral("btn_scan"))->click();
    if (window.scanMode() != MainWindow::ModeScanning) {
        Tour::fail(QStringLiteral("Stop was to meet the scan just started; saw %1").arg(seen(window)));
        return QImage();
    }
    window.findChild<QPushButton *>(QStringLiteral("btn_add"))->click();
    if (!settleInMode(window, MainWindow::ModeIdle))
        return QImage();
    return Tour::grab(&window);
});

TOUR_STATE("main-finished", [](const Tour::Context &ctx) { return finishedScan(ctx, 1); });
TOUR_STATE("main-finished-ja", [](const Tour::Context &ctx) { return finishedScan(ctx, 7); });

TOUR_STATE(
    "main-no-duplicates",
    [](const Tour::Context &ctx) {
        Scene scene;
        if (!scanToTheEnd(scene.window, makeUniqueTree(ctx.dataDir)))
            return QImage();
        return Tour::grab(&scene.window);
    },
    true);

// Two files and a folder whose names are not UTF-8 beside the unique pages: nothing found, and the note of what the
// scan left out over the window.
TOUR_STATE("main-names-left-out", [](const Tour::Context &ctx) {
    Scene scene;
    const QString tree = makeUniqueTree(ctx.dataDir);
    const QByteArray root = QFile::encodeName(tree);
    const QByteArray files[] = { root + "/r\xe9sum\xe9.pdf", root + "/\xff.txt" };
    const QByteArray folder = root + "/Scans \xe9t\xe9";
    for (const QByteArray &file : files) {
        const int fd = ::open(file.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    ::mkdir(folder.constData(), 0700);
    scene.window.addFolder(tree);
    scene.window.findChild<QPushButton *>(QStringLiteral("btn_scan"))->click();
    settleInMode(scene.window, MainWindow::ModeFinished);
    const QImage image = Tour::grabTopLevels();
    if (QWidget *box = QApplication::activeModalWidget())
        box->close();
    // The state's folder is removed by names Qt can say: these go by their bytes.
    for (const QByteArray &file : files)
        ::unlink(file.constData());
    ::rmdir(folder.constData());
    return image;
});

TOUR_STATE("main-folder-added-box", [](const Tour::Context &ctx) {
    Scene scene;
    const QStringList folders = makeFolders(ctx.dataDir, { "Pictures", "Pictures/2024" });
    scene.window.addFolder(folders.at(0));
    Tour::settle();
    return grabWithBox(scene.window, [&] { scene.window.addFolder(folders.at(1)); });
});

TOUR_STATE("main-system-disk-box", [](const Tour::Context &) {
    Scene scene;
    Tour::settle();
    return grabWithBox(scene.window, [&] { scene.window.addFolder(QDir::rootPath()); });
});

TOUR_STATE("main-close-question", [](const Tour::Context &ctx) {
    Scene scene;
    if (!scanToTheEnd(scene.window, makeDuplicatesTree(ctx.dataDir)))
        return QImage();
    // Unsaved results: closing asks first; the box is closed again (Cancel), so the window stays.
    return grabWithBox(scene.window, [&] { scene.window.close(); });
});

// The system menu, the language submenu, a project being opened or refused, the notice after a run that
// died during a deletion, and a finished scan after a switch to German.
namespace
{
// The window with its system menu open under the menu button (and, with submenu, the language list).
QImage grabWithMenu(MainWindow &window, bool submenu)
{
    Tour::settle();
    QMenu *menu = window.systemMenu();
    auto *button = window.findChild<QPushButton *>(QStringLiteral("btn_menu"));
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    Tour::settle(100);
    if (submenu) {
        QAction *language = window.systemMenu()->actions().at(3);
        menu->setActiveAction(language);
        Tour::settle(100);
        if (!window.languageMenu()->isVisible()) {
            const QRect item = menu->actionGeometry(language);
            window.languageMenu()->popup(menu->mapToGlobal(item.topRight()));
            Tour::settle(100);
        }
    }
    const QImage image = Tour::grabTopLevels();
    window.languageMenu()->hide();
    menu->hide();
    Tour::settle();
    return image;
}
} // namespace

TOUR_STATE("menu-system", [](const Tour::Context &) {
    Scene scene;
    return grabWithMenu(scene.window, false);
});

TOUR_STATE("menu-system-ja", [](const Tour::Context &) {
    Scene scene(7);
    return grabWithMenu(scene.window, false);
});

TOUR_STATE("menu-system-de", [](const Tour::Context &) {
    Scene scene(5);
    return grabWithMenu(scene.window, false);
});

TOUR_STATE("menu-language", [](const Tour::Context &) {
    // Saved: Português, which carries the check mark.
    Scene scene(3);
    return grabWithMenu(scene.window, true);
});

TOUR_STATE("language-not-saved-de", [](const Tour::Context &) {
    // A German choice that the settings cannot keep: a file stands where their folder should be.
    Scene scene;
    const QString folder = QFileInfo(QSettings(appBrand, appDisplayName).fileName()).absolutePath();
    QDir().rename(folder, folder + QStringLiteral(".aside"));
    QFile blocker(folder);
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    const QImage image = grabWithBox(scene.window, [&] {
        for (QAction *action : scene.window.languageMenu()->actions()) {
            if (action->text() == QStringLiteral("Deutsch"))
                action->trigger();
        }
    });
    QFile::remove(folder);
    QDir().rename(folder + QStringLiteral(".aside"), folder);
    Mirtavel::IKvLocalizationMgr::SharedLocalizationMgr()->SetCurrentLanguageCode(Mirtavel::KvLanguageCodeEnglish);
    return image;
});

TOUR_STATE("main-opening-project", [](const Tour::Context &) {
    Scene scene;
    scene.window.setScanMode(MainWindow::ModeOpeningProject);
    scene.window.onOpenProjectProcess(3712, 10240);
    return Tour::grab(&scene.window);
});

TOUR_STATE("project-open-failed", [](const Tour::Context &ctx) {
    Scene scene;
    const QString path = ctx.dataDir + QStringLiteral("/Scans/holiday-pictures.dupproj");
    Tour::writeFile(path, QByteArray("<QuorixLokvista><groups><GroupItem>"));
    return grabWithBox(scene.window, [&] {
        // What a file that could not be read ends in.
        scene.window.setScanMode(MainWindow::ModeOpeningProject);
        TControlUI::instance()->openSaveThread.openPath = path;
        scene.window.onProjectOpenComplated(0, 0, 0, 0, QStringLiteral("00:00:00"));
    });
});

namespace
{
// A project opened for real that leaves entries out (a relative path, one with an empty name, bytes that do not
// decode, a group under a key used before): the results window shows what it opened, the box over it what it left
// out and why. Both are closed again.
QImage projectLeftOutNotice(const Tour::Context &ctx)
{
    Scene scene;
    const QString tree = makeDuplicatesTree(ctx.dataDir);
    const auto item = [](const QString &text, bool selected = false) {
        return "<Item selected=\"" + QByteArray(selected ? "1" : "0") + "\">" + text.toHtmlEscaped().toUtf8()
            + "</Item>";
    };
    const QString path = ctx.dataDir + QStringLiteral("/Scans/documents.dupproj");
    Tour::writeFile(path,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuorixLokvista fileCount=\"6\" scanTime=\"00:00:04\"><groups>"
        "<GroupItem key=\"R\">"
            + item(tree + "/report.pdf") + item(tree + "/Backup/report.pdf", true)
            + item(tree + "/Mail//report (1).pdf", true) + item("Documents/Mail/report (1).pdf", true)
            + "<Item selected=\"1\" percentEncodedPath=\"%00\">x</Item></GroupItem><GroupItem key=\"S\">"
            + item(tree + "/Music/song.mp3") + item(tree + "/Backup/song.mp3", true)
            + "</GroupItem><GroupItem key=\"S\">" + item(tree + "/notes.txt") + item(tree + "/report.pdf")
            + "</GroupItem></groups></QuorixLokvista>\n");
    TControlUI *controller = TControlUI::instance();
    scene.window.setScanMode(MainWindow::ModeOpeningProject);
    if (controller->openSaveThread.openProject(path))
        controller->threadStatus = TControlUI::Starting;
    settleInMode(scene.window, MainWindow::ModeFinished);
    Tour::settle(300);
    const QImage image = Tour::grabTopLevels();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != &scene.window && top->isVisible() && qobject_cast<QMessageBox *>(top))
            top->close();
    }
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top != &scene.window && top->isVisible())
            top->close();
    }
    Tour::settle(100);
    return image;
}
} // namespace

TOUR_STATE("project-opened-left-out", projectLeftOutNotice);

namespace
{
QImage abnormalExitNotice(int language)
{
    PxPreferences::instance()->ignoreListPreferences->deleteException = 1;
    QImage image;
    bool grabbed = false;
    // The notice comes at the first turn of the loop after the window is built.
    QTimer::singleShot(300, [&] {
        image = Tour::grabTopLevels();
        grabbed = true;
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    {
        Scene scene(language);
        QElapsedTimer clock;
        clock.start();
        while (!grabbed && clock.elapsed() < 10000)
            Tour::settle(20);
    }
    PxPreferences::instance()->ignoreListPreferences->deleteException = 0;
    return image;
}
} // namespace

TOUR_STATE("abnormal-exit-notice", [](const Tour::Context &) { return abnormalExitNotice(1); });
TOUR_STATE("abnormal-exit-notice-de", [](const Tour::Context &) { return abnormalExitNotice(5); });
TOUR_STATE("abnormal-exit-notice-ja", [](const Tour::Context &) { return abnormalExitNotice(7); });

TOUR_STATE("main-finished-de", [](const Tour::Context &ctx) {
    Scene scene;
    if (!scanToTheEnd(scene.window, makeDuplicatesTree(ctx.dataDir)))
        return QImage();
    for (QAction *action : scene.window.languageMenu()->actions()) {
        if (action->text() == QStringLiteral("Deutsch"))
            action->trigger();
    }
    const QImage image = Tour::grab(&scene.window);
    Mirtavel::IKvLocalizationMgr::SharedLocalizationMgr()->SetCurrentLanguageCode(Mirtavel::KvLanguageCodeEnglish);
    return image;
});
