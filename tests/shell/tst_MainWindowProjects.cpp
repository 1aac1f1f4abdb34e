// The main window's project files from the system menu and the command line: saving, opening with and
// without unsaved results, files that cannot be read, a new scan, and the opening progress.
#include "FailureText.h"
#include "MainWindowFixtures.h"
#include "SettingsTestSupport.h"

#include "CheckedSave.h"
#include "Fifo.h"
#include "LimitedWrites.h"
#include "SharedHelpers.h"
#include "Startup.h"
#include "TLogger.h"
#include "TestTree.h"
#include "project/TOpenSaveThread.h"
#include "settings/PxPreferences.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cerrno>

using namespace mainwindowfixtures;

// Drives a real MainWindow through saving and opening project files while a ModalScript answers
// the modal dialogs and records what each one said. Tests fill the TFileData store directly, then
// set scan mode 4 and result state 1, which puts the window where a finished scan with unsaved
// results would leave it. Projects to open are named in the constructor's argument list or picked
// through the system menu, and waitForOpen lets the reading end before the results are checked.
// The store, TControlUI and PxPreferences are shared by the whole process, so the program is reset
// before and after each test. The folder m_files lasts for the whole run, so files made by one
// test are still there for the next.
class tst_MainWindowProjects : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void saveThenCloseAsksNothing();
    void closeSavingOntoAFullDisk();
    void saveTheWriterRefusesSaysWhy();
    void projectSelectingEveryCopy();
    void openWithUnsavedResults_data();
    void openWithUnsavedResults();
    void commandLineProject_data();
    void commandLineProject();
    void unreadableProject_data();
    void unreadableProject();
    void leftOutEntriesAreTold_data();
    void leftOutEntriesAreTold();
    void newScanAfterSave();
    void openingProgress();

private:
    // Two groups of real files in the store, as a scan leaves them.
    void fillStore();
    // A project file of the store's groups, written as the controller would, with this scanned-file count.
    QString writeProject(const QString &name, qint64 scannedFiles);
    QAction *menuAction(const MainWindow &window, int data) const;

    SettingsTest::PrivateConfig m_config;
    // Installed by address in initTestCase, so the override has to be taken out again before this
    // object dies.
    QuietKeepAwake m_keepAwake;
    QTemporaryDir m_files;
};

namespace
{
// Index of the page on show: 0 is the folder page, 1 the page seen while a project is being
// opened.
int page(const MainWindow &window)
{
    return child<QStackedWidget>(window, "stackedWidget")->currentIndex();
}

QString label(const MainWindow &window, const char *name)
{
    return child<QLabel>(window, name)->text();
}

// Runs the loop until the project being read has been reported.
bool waitForOpen(const MainWindow &window)
{
    // Mode 5 lasts as long as the reading does; it gives way to 4 when the project opened and to 1
    // when it failed. The result is false if mode 5 still holds after ten seconds, so callers wrap
    // the call in QVERIFY.
    return QTest::qWaitFor([&window] { return window.scanMode() != 5; }, 10000);
}
} // namespace

void tst_MainWindowProjects::initTestCase()
{
    // The configuration is set up before the log and the saved language. A QVERIFY that fails here
    // makes QtTest skip the test functions.
    QVERIFY(m_config.setUp());
    QVERIFY(m_files.isValid());
    setKeepAwakeOverride(&m_keepAwake);
    TLogger::instance().init(m_files.filePath("logs"));
    Startup::installSavedLanguage(*qApp);
}

void tst_MainWindowProjects::cleanupTestCase()
{
    setKeepAwakeOverride(nullptr);
}

void tst_MainWindowProjects::init()
{
    resetProgram();
}

void tst_MainWindowProjects::cleanup()
{
    resetProgram();
}

void tst_MainWindowProjects::fillStore()
{
    // Two groups of two copies each, which is why commandLineProject expects 2 groups and the
    // figure 4 once they have been read back.
    addDuplicateGroup(m_files.filePath("data"), "x.txt", "same bytes of x");
    addDuplicateGroup(m_files.filePath("data"), "y.txt", "same bytes of y");
}

// Leaves the store empty, so whatever a test finds there after opening the project came from the
// file. Anything a test wants in the store beforehand must be added after this call.
QString tst_MainWindowProjects::writeProject(const QString &name, qint64 scannedFiles)
{
    fillStore();
    const QString path = m_files.filePath(name);
    TOpenSaveThread writer;
    writer.saveProject(path, scannedFiles, QStringLiteral("00:01:02"));
    // The writer has to be done before the store is cleared, and before the caller reads the file.
    writer.join();
    TFileData::instance()->clear();
    return path;
}

// Finds an entry by the number in its data: 6 opens a project, 7 saves one. Going by number keeps
// the tests independent of the translated menu text. The result is null when no entry has the
// number, and callers use it unchecked.
QAction *tst_MainWindowProjects::menuAction(const MainWindow &window, int data) const
{
    for (QAction *action : window.systemMenu()->actions()) {
        // A separator without data reads as 0, so it is ruled out explicitly rather than by its
        // number.
        if (action->data().toInt() == data && !action->isSeparator())
            return action;
    }
    return nullptr;
}

void tst_MainWindowProjects::saveThenCloseAsksNothing()
{
    // The list holds the program name alone, so no project is opened at the start.
    MainWindow window(QStringList { "QuorixLokvista" });
    fillStore();
    window.setScanMode(4);
    window.setResultState(1);
    const QString path = m_files.filePath("saved/first.dupproj");
    QDir().mkpath(m_files.filePath("saved"));

    // The script must exist before the trigger, because the dialog runs its own event loop and
    // trigger() does not come back until it has been answered.
    ModalScript script({ ModalScript::saveAs(path) });
    menuAction(window, 7)->trigger();
    // Checked without waiting: the save is complete by the time the menu action returns.
    QVERIFY(QFileInfo(path).isFile());
    QCOMPARE(TControlUI::instance()->projectPath, path);
    // Despite its name, SaveFolder holds the full path of the file, not its folder.
    QCOMPARE(PxPreferences::instance()->ignoreListPreferences->SaveFolder, path);

    // close() gives true only if the window accepted it. A question about unsaved results would
    // have appeared in script.seen as a second entry.
    QVERIFY(window.close());
    // Only the save dialog ever opened.
    QCOMPARE(script.seen.size(), 1);
}

// Closing with unsaved results, answering Yes and saving over an older project on a disk that takes no
// more bytes: the failure is shown, the old project stays as it was, and the window stays open.
void tst_MainWindowProjects::closeSavingOntoAFullDisk()
{
    // This function runs in two processes. The parent skips this block, writes the old project and
    // starts the child; the child, under the write limit, does the failing save here. The return
    // at the end of the block keeps the child from going on to start a child of its own.
    if (limitedwrites::inLimitedChild()) {
        MainWindow window(QStringList { "QuorixLokvista" });
        addDuplicateGroup(m_files.filePath("data"), "x.txt", "x");
        window.setScanMode(4);
        window.setResultState(1);
        window.show();
        // The child has a temporary folder of its own, so the parent hands over the project's path
        // in the environment.
        const QString path = qEnvironmentVariable("LV_PROJECT");
        // The file dialog asks before replacing the old file, from inside the script's own step.
        bool replaceAsked = false;
        QTimer replace;
        connect(&replace, &QTimer::timeout, [&replaceAsked] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The question about unsaved results also has a Yes button. Requiring a file dialog as
            // the parent limits the timer to the replace question and leaves the other boxes to
            // the script.
            if (box && qobject_cast<QFileDialog *>(box->parentWidget()) && box->button(QMessageBox::Yes)) {
                replaceAsked = true;
                box->button(QMessageBox::Yes)->click();
            }
        });
        replace.start(5);
        // The failure's box carries the save's reason in its details, in the user's words for what they can act
        // on: here a file past the size limit, on a full volume the one for no space.
        QString details;
        const ModalScript::Step keepDetails = [&details](QWidget *w) {
            // The details are read before Ok is pressed, while the box is still open; script.seen
            // holds only its main text.
            if (auto *box = qobject_cast<QMessageBox *>(w))
                details = box->detailedText();
            ModalScript::press(QMessageBox::Ok)(w);
        };
        // The order is that of the dialogs: the question on closing, the file dialog, then the
        // failure. The replace question is answered by the timer and is not counted, hence three
        // entries in seen.
        ModalScript script({ ModalScript::press(QMessageBox::Yes), ModalScript::saveAs(path), keepDetails });
        QVERIFY(!window.close());
        QVERIFY(replaceAsked);
        QCOMPARE(script.seen.size(), 3);
        QVERIFY2(
            script.seen.at(2).startsWith("The scan results could not be saved to:"), qPrintable(script.seen.at(2)));
        QVERIFY(script.seen.at(2).contains(path));
        QCOMPARE(details, failureText::forUser(EFBIG));
        QVERIFY(window.isVisible());
        // A failed save must not count as a save: no project path is taken on and the results stay
        // in the store.
        QVERIFY(TControlUI::instance()->projectPath.isEmpty());
        QVERIFY(TFileData::instance()->hasResults());
        return;
    }
    QVERIFY(QDir().mkpath(m_files.filePath("full")));
    const QString old = writeProject("full/old.dupproj", 3);
    const QByteArray before = readFile(old);
    // An empty file would make the later comparison pass without proving that any content
    // survived.
    QVERIFY(!before.isEmpty());
    QProcessEnvironment environment;
    environment.insert("LV_PROJECT", old);
    const limitedwrites::ChildRun run = limitedwrites::runInLimitedChild(64, environment);
    QVERIFY2(run.exitCode == 0, run.output.constData());
    QCOMPARE(readFile(old), before);
    // Hidden files are listed too, so a partly written temporary file left beside the project
    // would show up.
    QCOMPARE(QDir(QFileInfo(old).path()).entryList(QDir::Files | QDir::Hidden), QStringList({ "old.dupproj" }));
}

// A save the XML writer itself refuses, with no error number of the file system's, still tells its cause in the
// failure's box; the window keeps its unsaved results.
void tst_MainWindowProjects::saveTheWriterRefusesSaysWhy()
{
    MainWindow window(QStringList { "QuorixLokvista" });
    const QString key = addDuplicateGroup(m_files.filePath("data"), "w.txt", "same bytes of w");
    // No key a scan or a project gives holds a control character: the one text the writer still refuses.
    TFileData::instance()->addFileGroup(key + "\x01", TFileData::instance()->groupFiles(key));
    window.setScanMode(4);
    window.setResultState(1);
    const QString path = m_files.filePath("refused.dupproj");
    QString details;
    const ModalScript::Step keepDetails = [&details](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            details = box->detailedText();
        ModalScript::press(QMessageBox::Ok)(w);
    };
    ModalScript script({ ModalScript::saveAs(path), keepDetails });
    menuAction(window, 7)->trigger();
    QCOMPARE(script.seen.size(), 2);
    QVERIFY2(script.seen.at(1).startsWith("The scan results could not be saved to:"), qPrintable(script.seen.at(1)));
    // The expected text goes through the translation context of TOpenSaveThread, so the check
    // holds in whatever language is installed.
    QCOMPARE(details, TOpenSaveThread::tr("the results hold text that a project file cannot store"));
    // Not even the part written before the refusal may remain under the chosen name.
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(TControlUI::instance()->projectPath.isEmpty());
}

void tst_MainWindowProjects::projectSelectingEveryCopy()
{
    const QString key = addDuplicateGroup(m_files.filePath("every"), "e.txt", "every copy");
    const QStringList copies = TFileData::instance()->groupFiles(key);
    // The paths are copied out first; clearing then makes sure that the group compared below was
    // read from the file.
    TFileData::instance()->clear();
    QByteArray items;
    for (const QString &copy : copies)
        items += "<Item selected=\"1\">" + copy.toUtf8() + "</Item>";
    const QString project = m_files.filePath("every.dupproj");
    writeFile(project,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuorixLokvista><groups><GroupItem key=\"" + key.toUtf8() + "\">"
            + items + "</GroupItem></groups></QuorixLokvista>\n");

    MainWindow window(QStringList { "QuorixLokvista", project });
    QVERIFY(waitForOpen(window));
    QCOMPARE(window.resultState(), 1);
    QCOMPARE(TFileData::instance()->groupFiles(key), copies);
    // The file marks both copies with selected="1". The group opens with both paths in their order
    // but with neither selected, so opening a project cannot leave a group with every copy
    // selected.
    QVERIFY(TFileData::instance()->selectedFiles(key).isEmpty());
}

void tst_MainWindowProjects::openWithUnsavedResults_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Cancel keeps the results and opens nothing") << "cancel" << false;
    QTest::newRow("No drops them and opens the file") << "no" << true;
}

void tst_MainWindowProjects::openWithUnsavedResults()
{
    QFETCH(QString, answer);
    QFETCH(bool, opens);
    // Comes before the unsaved group is added, because writeProject clears the store.
    const QString project = writeProject("other.dupproj", 7);
    MainWindow window(QStringList { "QuorixLokvista" });
    // Unsaved results of a scan of their own: one group.
    const QString unsaved = addDuplicateGroup(m_files.filePath("unsaved"), "a", "unsaved");
    window.setScanMode(4);
    window.setResultState(1);

    // The file dialog comes first, then the question.
    const QString openTitle = QCoreApplication::translate("MainWindow", "Open File");
    // saveAs does no more than give a path to the file dialog, so it serves for opening as well.
    ModalScript script(
        { ModalScript::saveAs(project), ModalScript::press(answer == "no" ? QMessageBox::No : QMessageBox::Cancel) });
    menuAction(window, 6)->trigger();
    QCOMPARE(script.seen.size(), 2);
    QCOMPARE(script.seen.at(0), openTitle);
    QCOMPARE(script.seen.at(1),
        QStringLiteral("The current scan results have not been saved. Do you want to save the file?"));

    // After Cancel no reading starts, so the state can be checked at once, without waitForOpen.
    if (!opens) {
        QCOMPARE(window.scanMode(), 4);
        QVERIFY(TFileData::instance()->snapshot().fileGroups.contains(unsaved));
        QCOMPARE(TFileData::instance()->fileGroupCount(), 1);
        QVERIFY(TControlUI::instance()->projectPath.isEmpty());
        return;
    }
    QVERIFY(waitForOpen(window));
    QCOMPARE(window.scanMode(), 4);
    QCOMPARE(TControlUI::instance()->projectPath, project);
    QVERIFY(!TFileData::instance()->snapshot().fileGroups.contains(unsaved));
    // The project's two groups replace the unsaved one; had they been added to it, the count would
    // be 3.
    QCOMPARE(TFileData::instance()->fileGroupCount(), 2);
}

void tst_MainWindowProjects::commandLineProject_data()
{
    QTest::addColumn<qint64>("scannedFiles");
    QTest::addColumn<QString>("counter");
    QTest::newRow("the scanned-file count") << qint64(1234) << "1234";
    // Only the last suffix is dropped: "named.project.dupproj" gives "named.project", not "named".
    QTest::newRow("none stored: the file's base name") << qint64(0) << "named.project";
}

void tst_MainWindowProjects::commandLineProject()
{
    QFETCH(qint64, scannedFiles);
    QFETCH(QString, counter);
    const QString project = writeProject("named.project.dupproj", scannedFiles);

    MainWindow window(QStringList { "QuorixLokvista", project });
    // The constructor itself starts the opening, so mode 5, the second page and the disabled
    // button are in place as soon as it returns.
    QCOMPARE(window.scanMode(), 5);
    QCOMPARE(page(window), 1);
    QVERIFY(!child<QPushButton>(window, "btn_add")->isEnabled());
    QCOMPARE(TControlUI::instance()->threadStatus, TControlUI::Starting);
    // Remembered when the opening starts, not when it succeeds; a path that does not exist is not
    // remembered, as unreadableProject checks.
    QCOMPARE(PxPreferences::instance()->ignoreListPreferences->SaveFolder, project);

    QVERIFY(waitForOpen(window));
    QCOMPARE(window.scanMode(), 4);
    QCOMPARE(TControlUI::instance()->threadStatus, TControlUI::Stoped);
    QCOMPARE(TControlUI::instance()->projectPath, project);
    QCOMPARE(label(window, "lab_fileNumber"), counter);
    QCOMPARE(label(window, "lab_findTime"), QStringLiteral("00:01:02"));
    QCOMPARE(label(window, "lab_progress"), QStringLiteral("100.00%"));
    // Found without asking: the results window opens by itself, in place of this one, and only this once.
    QCOMPARE(window.resultState(), 1);
    // True in a fresh window and used up by this opening. A failed opening leaves it true, and a
    // new scan sets it back.
    QVERIFY(!window.autoShowResults());
    QVERIFY(window.resultWindowOpen());
    QVERIFY(!window.isVisible());
    const QList<QWidget *> tops = QApplication::topLevelWidgets();
    // The results window is recognised by its class name among the visible top-level widgets.
    QVERIFY(std::any_of(tops.cbegin(), tops.cend(),
        [](QWidget *w) { return w->isVisible() && QLatin1String(w->metaObject()->className()) == "ResultForm"; }));
    QCOMPARE(label(window, "lab_findNumber"), QStringLiteral("4"));
}

void tst_MainWindowProjects::leftOutEntriesAreTold_data()
{
    QTest::addColumn<bool>("results"); // a group of the project opens
    QTest::newRow("beside the results") << true;
    QTest::newRow("with nothing found") << false;
}

// A project that leaves entries out opens all the same, and a box over the window that shows what it opened says
// how many and why, one line per cause, without holding the window up.
void tst_MainWindowProjects::leftOutEntriesAreTold()
{
    QFETCH(bool, results);
    const QString a = m_files.filePath("told/a.txt"), b = m_files.filePath("told/b.txt");
    for (const QString &path : { a, b }) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("same bytes") == 10);
    }
    const auto item = [](const QString &text, bool selected = false) {
        return "<Item selected=\"" + QByteArray(selected ? "1" : "0") + "\">" + text.toUtf8() + "</Item>";
    };
    // With b.txt the first group has two good files and makes a result. Without it only a.txt is
    // left, and one file alone is no duplicate, so nothing is found.
    const QByteArray good = results ? item(a) + item(b, true) : item(a);
    const QString path = m_files.filePath("told.dupproj");
    QFile project(path);
    QVERIFY(project.open(QIODevice::WriteOnly));
    // Five entries are unusable: a relative path, a path with an empty part ("//"), a percent code
    // for a NUL byte, and the two items of the second group, whose key "K" is already taken. Their
    // paths are good, but the repeated key rules them out.
    project.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuorixLokvista><groups><GroupItem key=\"K\">" + good
        + item("told/b.txt", true) + item(QFileInfo(b).path() + "//b.txt", true)
        + "<Item selected=\"1\" percentEncodedPath=\"%00\">x</Item></GroupItem><GroupItem key=\"K\">" + item(a)
        + item(b) + "</GroupItem></groups></QuorixLokvista>\n");
    project.close();

    MainWindow window(QStringList { "QuorixLokvista", path });
    QVERIFY(waitForOpen(window));
    QCOMPARE(window.scanMode(), 4);
    QCOMPARE(window.resultWindowOpen(), results);
    QMessageBox *box = nullptr;
    // The box does not block, so it needs no script; it may appear some time after the project has
    // opened and is looked for among the top-level widgets.
    QVERIFY(QTest::qWaitFor(
        [&box] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (auto *found = qobject_cast<QMessageBox *>(top); found && found->isVisible())
                    box = found;
            }
            return box != nullptr;
        },
        5000));
    QVERIFY(box->parentWidget());
    // The parent shows which window the box lies over: the results window if one opened, otherwise
    // the main window.
    QCOMPARE(QLatin1String(box->parentWidget()->metaObject()->className()),
        QLatin1String(results ? "ResultForm" : "MainWindow"));
    const QStringList lines = box->text().split('\n');
    QCOMPARE(lines.value(0), QStringLiteral("The project was opened without 5 of its entries:"));
    // The causes start at the third line. They have an order of their own, not that of the file:
    // the undecodable path comes first here although its item follows the two bad paths.
    QCOMPARE(lines.mid(2),
        QStringList({ "\u2022 its path in the file does not decode (a bad percent code, a NUL byte or text that is "
                      "not UTF-8): 1",
            "\u2022 its path is not a plain absolute path (relative, or with an empty, \".\" or \"..\" part): 2",
            "\u2022 its group repeats the key of an earlier group: 2" }));
    box->close();
}

void tst_MainWindowProjects::unreadableProject_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("malformed file") << "malformed";
    QTest::newRow("folder") << "folder";
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("missing: ignored") << "missing";
}

void tst_MainWindowProjects::unreadableProject()
{
    QFETCH(QString, kind);
    const QString path = m_files.filePath("bad-" + kind + ".dupproj");
    if (kind == "malformed") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is closed, and so flushed, when it goes out of scope at the end of this branch,
        // before the window reads it.
        file.write("<QuorixLokvista><groups><GroupItem>not closed");
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "fifo") {
        // Nothing ever writes to this FIFO. A plain blocking open would wait for a writer for
        // good, so the failure has to be reported without one.
        QVERIFY(makeFifo(path));
    }

    // Set up before the window, since the failure can be reported as soon as an event loop runs,
    // even while waiting for the window to be exposed.
    ModalScript script({ ModalScript::press(QMessageBox::Ok) });
    MainWindow window(QStringList { "QuorixLokvista", path });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (kind == "missing") {
        // A box that should not appear gets a moment to do so; without the wait the empty script
        // would prove little.
        QTest::qWait(100);
        QCOMPARE(window.scanMode(), 1);
        QVERIFY(script.seen.isEmpty());
        QVERIFY(PxPreferences::instance()->ignoreListPreferences->SaveFolder != path);
        return;
    }
    QVERIFY(QTest::qWaitFor([&script] { return !script.seen.isEmpty(); }, 10000));
    // Waited for separately, because the box is recorded while it is still open and the window may
    // return to mode 1 only afterwards.
    QVERIFY(QTest::qWaitFor([&window] { return window.scanMode() == 1; }, 10000));
    QCOMPARE(script.seen.size(), 1);
    QVERIFY2(script.seen.constFirst().contains(path), qPrintable(script.seen.constFirst()));
    // Back on the empty folder page, not on "no duplicates found".
    QCOMPARE(page(window), 0);
    QCOMPARE(window.resultState(), 0);
    QVERIFY(window.folders().isEmpty());
    QVERIFY(child<QPushButton>(window, "btn_add")->isEnabled());
    QVERIFY(!child<QPushButton>(window, "btn_scan")->isEnabled());
    QVERIFY(TControlUI::instance()->projectPath.isEmpty());
    QVERIFY(!TFileData::instance()->hasResults());
    QVERIFY(window.autoShowResults());
    QVERIFY(TControlUI::instance()->threadStatus != TControlUI::Starting);
    // The window can work again: a folder makes "Scan" usable.
    window.addFolder(m_files.filePath("data"));
    QVERIFY(child<QPushButton>(window, "btn_scan")->isEnabled());
}

void tst_MainWindowProjects::newScanAfterSave()
{
    MainWindow window(QStringList { "QuorixLokvista" });
    QDir().mkpath(m_files.filePath("data"));
    window.addFolder(m_files.filePath("data"));
    fillStore();
    window.setScanMode(4);
    window.setResultState(1);
    const QString path = m_files.filePath("saved/second.dupproj");
    QDir().mkpath(m_files.filePath("saved"));
    {
        // The inner scope ends this script before the next one is made, so two never watch for
        // dialogs at once.
        ModalScript script({ ModalScript::saveAs(path) });
        menuAction(window, 7)->trigger();
        QCOMPARE(script.seen.size(), 1);
    }

    // The plus button reads "New Scan" in mode 4.
    ModalScript script;
    QTest::mouseClick(child<QPushButton>(window, "btn_add"), Qt::LeftButton);
    // The results were saved, so starting over drops them without a question. The empty script has
    // no answers and is there to show that no dialog came up.
    QVERIFY(script.seen.isEmpty());
    QCOMPARE(window.scanMode(), 1);
    QCOMPARE(page(window), 0);
    QVERIFY(window.folders().isEmpty());
    // The visible list must be emptied together with folders(), or it would show folders that are
    // no longer scanned.
    QCOMPARE(child<QListView>(window, "listview_path")->model()->rowCount(), 0);
    QVERIFY(!child<QPushButton>(window, "btn_scan")->isEnabled());
    QVERIFY(TControlUI::instance()->projectPath.isEmpty());
    QVERIFY(!TFileData::instance()->hasResults());
    QVERIFY(window.autoShowResults());
}

void tst_MainWindowProjects::openingProgress()
{
    MainWindow window(QStringList { "QuorixLokvista" });
    // The slot is called directly with the amount done and the total, so no file is needed: 50 of
    // 200 gives 25.00%, and 1 of 3 is cut to two decimals as 33.33%.
    window.onOpenProjectProcess(50, 200);
    QCOMPARE(label(window, "lab_progress"), QStringLiteral("25.00%"));
    window.onOpenProjectProcess(1, 3);
    QCOMPARE(label(window, "lab_progress"), QStringLiteral("33.33%"));
    // Nothing to count: the figure stays.
    window.onOpenProjectProcess(0, 0);
    QCOMPARE(label(window, "lab_progress"), QStringLiteral("33.33%"));
}

// Supplies a main() with a QApplication, which the widgets need. The moc output is included below
// it because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_MainWindowProjects)
#include "tst_MainWindowProjects.moc"
