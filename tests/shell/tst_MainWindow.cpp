// The main window's frame and scan states: the form as built, the mode and result-state tables, progress,
// real scans to their end or stopped, the results window opened and left, closing with and without unsaved
// results, the title bar and the destructor. Folders and drops are in tst_MainWindowFolders.
#include "MainWindowFixtures.h"

#include "CRotateLabel.h"
#include "PxPreferencesDialog.h"
#include "RemovalLockFixtures.h"
#include "ResultForm.h"
#include "RoundProgressBar.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "Startup.h"
#include "TLogger.h"
#include "TPieChart.h"
#include "TestTree.h"
#include "module/ImagingLoader.h"
#include "removal/RemovalLock.h"
#include "settings/PxPreferences.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mainwindowfixtures;

// Each test builds its own MainWindow, drives it through its slots, mouse clicks or the
// controller's signals, and reads the outcome from child widgets looked up by object name. The
// window works on process-wide singletons (PxPreferences, TControlUI, TFileData), so state can
// leak from one test to the next: resetProgram() runs around each of them, and the tests that
// change preferences also put these back themselves.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void formAsBuilt();
    void scanMode_data();
    void scanMode();
    void plusButtonHoldsItsTranslatedTexts_data();
    void plusButtonHoldsItsTranslatedTexts();
    void resultState_data();
    void resultState();
    void progressSlots();
    void scanToTheEnd_data();
    void scanToTheEnd();
    void stopDuringScan_data();
    void stopDuringScan();
    void namesLeftOutAreTold_data();
    void namesLeftOutAreTold();
    void resultsWindowAndBack();
    void closePaths_data();
    void closePaths();
    void closeQuestionHoldsBackTheResultsWindow();
    void titleBarDragging();
    void settingsButtonShowsTheSingletonsValues();
    void destructorClosesOtherWindowsBeforeWritingPreferences();
    void destructorClosesTheResultsWindowFirst();
    void missingPictureModuleIsShownWithoutWaiting();
    void abnormalExitToldOnlyWithNoRemovalRunning_data();
    void abnormalExitToldOnlyWithNoRemovalRunning();
    void destructorWaitsForProjectThread();

private:
    QString preferencesFile() const;
    // Two groups of real files in the store, as a scan leaves them.
    void fillStore();

    // Registered by address in initTestCase() and unregistered in cleanupTestCase(); as a member
    // it outlives the windows the tests build.
    QuietKeepAwake m_keepAwake;
    // One folder for the whole run, removed with the test object. Files written by one test are
    // still there for the next, so tests use names of their own.
    QTemporaryDir m_files;
};

namespace
{
// Tries a button first and falls back to a label, so one helper reads both "btn_scan" and
// "label_title". The name must belong to one of the two.
QString text(const MainWindow &window, const char *name)
{
    if (auto *button = window.findChild<QPushButton *>(QLatin1String(name)))
        return button->text();
    return child<QLabel>(window, name)->text();
}

// Counts the times a widget is shown.
class ShowCounter : public QObject
{
public:
    int shows = 0;

protected:
    // Returning false passes the event on, so watching the window does not change how it behaves.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

// Page 0 holds the folders, 1 the running or finished scan, 2 the picture for "no duplicates".
int page(const MainWindow &window)
{
    return child<QStackedWidget>(window, "stackedWidget")->currentIndex();
}

// Remembers what "preferences.cfg" held when it was closed.
class Witness : public QWidget
{
public:
    explicit Witness(const QString &file)
        : m_file(file)
    {
    }
    // Needed beside the bytes: they stay empty both when the widget was not closed and when the
    // file did not exist at the close.
    bool closed = false;
    QByteArray preferencesAtClose;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // The file is read inside the close event, so the bytes show what was on disk at that
        // moment; a later write does not alter them.
        closed = true;
        QFile file(m_file);
        if (file.open(QIODevice::ReadOnly))
            preferencesAtClose = file.readAll();
        QWidget::closeEvent(event);
    }

private:
    QString m_file;
};
} // namespace

void tst_MainWindow::initTestCase()
{
    // The abnormal-exit notice is told only with no removal running: none of another test may hold the lock.
    lockfixtures::ownRemovalLock();
    // Set before any test creates a window, and taken back only after the last test has run.
    setKeepAwakeOverride(&m_keepAwake);
    QVERIFY(m_files.isValid());
    TLogger::instance().init(QDir::tempPath() + "/lokvista-mainwindow-log");
    // As main() does before the window: the localized picture names are set here.
    Startup::installSavedLanguage(*qApp);
}

void tst_MainWindow::cleanupTestCase()
{
    setKeepAwakeOverride(nullptr);
}

void tst_MainWindow::init()
{
    resetProgram();
}

// QtTest calls this after a failed test too, so a test that returns early still leaves reset
// singletons behind.
void tst_MainWindow::cleanup()
{
    resetProgram();
}

// The destructor tests read this file directly to learn when the preferences reached the disk, so
// the path has to match the one the program writes to.
QString tst_MainWindow::preferencesFile() const
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + "/Quorix/Quorix Lokvista/preferences.cfg";
}

// Puts two files with the same bytes on disk and enters them as a single group of two under the
// key md5HexUpper(a). Tests that only need results to exist get them this way without running a
// scan.
void tst_MainWindow::fillStore()
{
    const QString a = m_files.filePath("a.txt");
    const QString b = m_files.filePath("copy/a.txt");
    writeFile(a, "same bytes");
    writeFile(b, "same bytes");
    TFileData::instance()->addFileGroup(md5HexUpper(a), { a, b });
}

void tst_MainWindow::formAsBuilt()
{
    MainWindow window(QStringList { "QuorixLokvista" });
    // Minimum, maximum and actual size are equal, so the user cannot resize the window.
    QCOMPARE(window.size(), QSize(602, 452));
    QCOMPARE(window.minimumSize(), QSize(602, 452));
    QCOMPARE(window.maximumSize(), QSize(602, 452));
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(window.acceptDrops());
    QCOMPARE(text(window, "label_title"), QStringLiteral("Quorix Lokvista"));

    // The folder page, empty: only the drop picture, nothing to scan.
    QCOMPARE(page(window), 0);
    QCOMPARE(window.scanMode(), 1);
    QCOMPARE(window.resultState(), 0);
    QVERIFY(window.autoShowResults());
    QVERIFY(!child<QPushButton>(window, "btn_scan")->isEnabled());
    QCOMPARE(child<QListView>(window, "listview_path")->x(), 150);

    // A child widget counts as visible only while its window is shown, so the visibility checks
    // have to follow show().
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(child<QLabel>(window, "lab_imgDrag")->isVisible());
    QVERIFY(!child<QLabel>(window, "lab_number")->isVisible());
    QVERIFY(!child<QPushButton>(window, "btn_pre")->isVisible());
    QVERIFY(!child<QPushButton>(window, "btn_next")->isVisible());

    // The ring's widths and options are set before it is first laid out.
    auto *ring = child<RoundProgressBar>(window, "progressBar");
    // The ring sits on the scan page. Making that page current and letting the posted events run
    // gives the ring its final size before its geometry is read.
    child<QStackedWidget>(window, "stackedWidget")->setCurrentIndex(1);
    QCoreApplication::processEvents();
    const RoundProgressBar::RingGeometry geometry = ring->ringGeometry();
    QCOMPARE(ring->minimumSize(), QSize(96, 96));
    // The three shapes share the centre x 177: the arc has 7 + 340 / 2, the circle 1 + 352 / 2 and
    // the dot 175 + 4 / 2. The dot's middle is at y 7, which puts it on the top of the arc.
    QCOMPARE(geometry.arc, QRectF(7, 7, 340, 340));
    QCOMPARE(geometry.circle, QRectF(1, 1, 352, 352));
    QCOMPARE(geometry.dot, QRect(175, 5, 4, 4));
    QVERIFY(geometry.gradient);
    QVERIFY(!child<QLabel>(window, "lag_imgAnimation")->pixmap().isNull());
    // The no-duplicates page shows the picture of the interface language.
    child<QStackedWidget>(window, "stackedWidget")->setCurrentIndex(2);
    const QImage shown = child<QLabel>(window, "lab_scanImgbg_3")->pixmap().toImage();
    // QImage treats images of different formats as unequal, so the resource is converted to the
    // format the label's pixmap came back in.
    QCOMPARE(shown, QImage(":/resource/noduplicatesfound_bg.png").convertToFormat(shown.format()));
    QVERIFY(!child<QLabel>(window, "label")->pixmap().isNull());
}

// The first two columns are input, the others what the window must show afterwards. The plus
// button has either an icon or a text: "Stop" and "New Scan" come without the icon and with the
// button's own style rule, the other modes with the icon and without that rule.
void tst_MainWindow::scanMode_data()
{
    QTest::addColumn<int>("resultState");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("addEnabled");
    QTest::addColumn<QString>("addText");
    QTest::addColumn<bool>("addIcon");
    QTest::addColumn<bool>("blue");
    QTest::addColumn<QString>("scanText");
    QTest::addColumn<bool>("scanEnabled");
    QTest::addColumn<bool>("rotating");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("percent");

    // Before each row the scan page shows a scan's figures and "Scan" is enabled.
    QTest::newRow("1 idle resets the figures")
        << 0 << 1 << true << "" << true << false << "Scan" << false << false << 1 << "0.00%";
    // The picture turns while a scan runs (2) and while a project is opened (5), and stands still
    // in the other modes.
    QTest::newRow("2 scanning") << 0 << 2 << true << "Stop" << false << true << "Scan" << true << true << 1 << "37.25%";
    // The same mode gives a different "Scan" button depending on the result state set before it:
    // state 1 turns it into "Show results", state 2 leaves "Scan".
    QTest::newRow("4 finished with results")
        << 1 << 4 << true << "New Scan" << false << true << "Show results" << true << false << 1 << "37.25%";
    QTest::newRow("4 finished, nothing found")
        << 2 << 4 << true << "New Scan" << false << true << "Scan" << true << false << 1 << "37.25%";
    // The percentage text stays at 37.25% although the ring goes back to zero; only mode 1 resets
    // both.
    QTest::newRow("5 opening a project") << 0 << 5 << false << "" << true << false << "Scan" << false << true << 1
                                         << "37.25%";
    // This row starts on the folder page, so page 0 at the end shows that storing the mode does
    // not switch pages.
    QTest::newRow("3 is stored only") << 0 << 3 << true << "" << true << false << "Scan" << true << false << 0
                                      << "37.25%";
}

void tst_MainWindow::scanMode()
{
    QFETCH(int, resultState);
    QFETCH(int, mode);
    MainWindow window(QStringList { "QuorixLokvista" });
    window.show();
    // The state a completion or a project left, then the page and figures of a scan under way.
    window.setResultState(resultState);
    // This has to come after setResultState(), which can itself change the page and the button:
    // state 2 goes to page 2 and disables "Scan". Setting both again makes the later checks speak
    // for setScanMode() alone.
    child<QStackedWidget>(window, "stackedWidget")->setCurrentIndex(mode == 3 ? 0 : 1);
    // The figures are all different from zero, so a reset is told apart from a figure that was
    // never set.
    window.onProcessChange(37.25);
    window.filesCountChange(1200);
    window.onItemFound(42, 4096);
    auto *scan = child<QPushButton>(window, "btn_scan");
    scan->setText("Scan");
    scan->setEnabled(true);

    window.setScanMode(mode);

    QCOMPARE(window.scanMode(), mode);
    auto *add = child<QPushButton>(window, "btn_add");
    QTEST(add->isEnabled(), "addEnabled");
    QTEST(add->text(), "addText");
    QTEST(!add->icon().isNull(), "addIcon");
    QTEST(add->styleSheet().contains("QPushButton#btn_add{"), "blue");
    QTEST(scan->text(), "scanText");
    QTEST(scan->isEnabled(), "scanEnabled");
    QTEST(child<CRotateLabel>(window, "lag_imgAnimation")->isRotating(), "rotating");
    QTEST(page(window), "page");
    QTEST(text(window, "lab_progress"), "percent");
    // Idle clears all the figures. Opening a project clears the ring only: the file count is still
    // the 1200 sent above.
    if (mode == 1) {
        QCOMPARE(child<RoundProgressBar>(window, "progressBar")->value(), 0.0f);
        QCOMPARE(text(window, "lab_fileNumber"), QStringLiteral("0"));
        QCOMPARE(text(window, "lab_findNumber"), QStringLiteral("0"));
        QCOMPARE(text(window, "lab_findSize"), QStringLiteral("0M"));
    } else if (mode == 5) {
        QCOMPARE(child<RoundProgressBar>(window, "progressBar")->value(), 0.0f);
        QCOMPARE(text(window, "lab_fileNumber"), QStringLiteral("1200"));
    }
}

void tst_MainWindow::plusButtonHoldsItsTranslatedTexts_data()
{
    QTest::addColumn<int>("language");
    // The rows come from the program's own language table, so a language added there is tested
    // without a change here.
    for (const LanguageInfo &language : languageTable())
        QTest::newRow(language.appTranslation) << language.code;
}

// "Stop" and "New Scan" in every shipped language: the text keeps clear of the button's edges, the button
// keeps clear of the ring, and the plus icon brings back the form's width.
void tst_MainWindow::plusButtonHoldsItsTranslatedTexts()
{
    QFETCH(int, language);
    // The language is switched before the window is built. The guard is declared before the
    // window, so it runs after the window is gone, and it also runs when a check fails and returns
    // early.
    switchLanguage(language);
    auto restore = qScopeGuard([] { switchLanguage(1); });
    MainWindow window(QStringList { "QuorixLokvista" });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *add = child<QPushButton>(window, "btn_add");
    auto *ring = child<RoundProgressBar>(window, "progressBar");
    // Both edges are compared in window coordinates, since the button and the ring may have
    // different parents.
    const int ringLeft = ring->mapTo(&window, QPoint(0, 0)).x();

    for (int mode : { 2, 4 }) {
        window.setScanMode(mode);
        // At least 8 pixels must remain beside the text, which is 4 on each side when it is
        // centred. A text 60 pixels wide needs a button of 68 or more.
        const int text = add->fontMetrics().horizontalAdvance(add->text());
        QVERIFY2(add->width() - text >= 8, qPrintable(add->text()));
        // The mapped point is the first x beyond the button, so at least one free pixel remains
        // before the ring.
        QVERIFY2(add->mapTo(&window, QPoint(add->width(), 0)).x() < ringLeft, qPrintable(add->text()));
    }
    // The text modes may have changed the button's size; going back to idle must restore position,
    // width and height exactly.
    window.setScanMode(1);
    QCOMPARE(add->geometry(), QRect(20, 230, 82, 28));
}

// Each row starts from the text "Previous", an enabled button and page 1, so what still reads that
// way afterwards was not touched. State 2 leaves the text but disables the button and changes the
// page; state 7 changes nothing except the stored number.
void tst_MainWindow::resultState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("scanText");
    QTest::addColumn<bool>("scanEnabled");
    QTest::addColumn<int>("page");

    QTest::newRow("0 nothing yet") << 0 << "Scan" << false << 1;
    QTest::newRow("1 results") << 1 << "Show results" << true << 1;
    QTest::newRow("2 nothing found") << 2 << "Previous" << false << 2;
    QTest::newRow("7 stored only") << 7 << "Previous" << true << 1;
}

void tst_MainWindow::resultState()
{
    QFETCH(int, state);
    MainWindow window(QStringList { "QuorixLokvista" });
    child<QStackedWidget>(window, "stackedWidget")->setCurrentIndex(1);
    auto *scan = child<QPushButton>(window, "btn_scan");
    scan->setText("Previous");
    scan->setEnabled(true);

    window.setResultState(state);

    QCOMPARE(window.resultState(), state);
    QTEST(scan->text(), "scanText");
    QTEST(scan->isEnabled(), "scanEnabled");
    QTEST(page(window), "page");
}

void tst_MainWindow::progressSlots()
{
    MainWindow window(QStringList { "QuorixLokvista" });
    auto *ring = child<RoundProgressBar>(window, "progressBar");

    // With two decimals 99.999 is rounded to 100.00 in the label, while the ring keeps the value
    // it was given.
    window.onProcessChange(99.999);
    QCOMPARE(text(window, "lab_progress"), QStringLiteral("100.00%"));
    QCOMPARE(ring->value(), 99.999f);
    window.onProcessChange(42.5);
    QCOMPARE(text(window, "lab_progress"), QStringLiteral("42.50%"));

    // 1536 * 1024 is 1572864 bytes. The expected text comes from formatFileSize() as well, so this
    // checks which number is shown and not how sizes are written.
    window.onItemFound(1372, 1536 * 1024);
    QCOMPARE(text(window, "lab_findNumber"), QStringLiteral("1372"));
    QCOMPARE(text(window, "lab_findSize"), formatFileSize(1536 * 1024));
    window.filesCountChange(48213);
    QCOMPARE(text(window, "lab_fileNumber"), QStringLiteral("48213"));
    window.onUpdateTimer("00:01:27");
    QCOMPARE(text(window, "lab_findTime"), QStringLiteral("00:01:27"));
}

void tst_MainWindow::scanToTheEnd_data()
{
    QTest::addColumn<bool>("duplicates");
    QTest::addColumn<bool>("folders");

    QTest::newRow("duplicate files") << true << false;
    QTest::newRow("duplicate files and folders") << true << true;
    QTest::newRow("nothing found") << false << false;
}

void tst_MainWindow::scanToTheEnd()
{
    QFETCH(bool, duplicates);
    QFETCH(bool, folders);
    // The preferences are set before the window exists. The guard asks for the singleton again
    // instead of keeping a pointer, because the window, destroyed before the guard runs, takes the
    // preferences object with it.
    PxPreferences::instance()->selectionPreferences->scanDupDirectory = folders;
    PxPreferences::instance()->generalPreferences->hasSimilar = false;
    const auto restore = qScopeGuard([] {
        PxPreferences::instance()->selectionPreferences->scanDupDirectory = false;
        PxPreferences::instance()->generalPreferences->hasSimilar = true;
    });

    QTemporaryDir tree;
    writeFile(tree.filePath("one/report.pdf"), QByteArray(4096, 'r'));
    // Without duplicates the two files still have the same name and the same 4096 bytes of length,
    // so only their contents can tell them apart.
    writeFile(tree.filePath("two/report.pdf"), duplicates ? QByteArray(4096, 'r') : QByteArray(4096, 'x'));
    writeFile(tree.filePath("one/notes.txt"), QByteArray(700, 'n'));
    writeFile(tree.filePath("two/notes.txt"), duplicates ? QByteArray(700, 'n') : QByteArray(700, 'm'));

    MainWindow window(QStringList { "QuorixLokvista" });
    window.show();
    window.addFolder(tree.path());
    // The spy is connected before the click, so a scan that finishes quickly is not missed.
    QSignalSpy done(TControlUI::instance(), &TControlUI::onAllComplate);
    QTest::mouseClick(child<QPushButton>(window, "btn_scan"), Qt::LeftButton);
    // Checked before the event loop runs again: the click itself must switch the mode, the page
    // and the button.
    QCOMPARE(window.scanMode(), 2);
    QCOMPARE(page(window), 1);
    QCOMPARE(text(window, "btn_add"), QStringLiteral("Stop"));
    // Runs the event loop until the controller reports the end, and fails after a minute.
    QVERIFY(done.wait(60000));

    QCOMPARE(window.scanMode(), 4);
    QCOMPARE(text(window, "btn_add"), QStringLiteral("New Scan"));
    QCOMPARE(text(window, "lab_progress"), QStringLiteral("100.00%"));
    QCOMPARE(text(window, "lab_fileNumber"), QStringLiteral("4"));
    QVERIFY(!child<CRotateLabel>(window, "lag_imgAnimation")->isRotating());
    // With nothing found no results window opens, so the one automatic opening is not used up and
    // the main window stays visible.
    if (!duplicates) {
        QCOMPARE(window.resultState(), 2);
        QCOMPARE(page(window), 2);
        QVERIFY(!child<QPushButton>(window, "btn_scan")->isEnabled());
        QVERIFY(window.autoShowResults());
        QVERIFY(!window.resultWindowOpen());
        QVERIFY(!shownResults());
        QVERIFY(window.isVisible());
        return;
    }
    // The results window took the main window's place by itself.
    QVERIFY(window.resultWindowOpen());
    ResultForm *form = shownResults();
    QVERIFY(form);
    QVERIFY(!window.isVisible());
    // The main window is hidden while the results are open. The application must not take the
    // closing of the results window for its end, so quitting on the last window is off meanwhile.
    QVERIFY(!QApplication::quitOnLastWindowClosed());
    QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(window.resultState(), 1);
    QCOMPARE(page(window), 1);
    QCOMPARE(text(window, "btn_scan"), QStringLiteral("Show results"));
    QVERIFY(child<QPushButton>(window, "btn_scan")->isEnabled());
    // Only the first completion opens the results by itself.
    QVERIFY(!window.autoShowResults());
    // With folder groups the totals are recounted by a chart (the same four files, now inside the two
    // folders); without, the figures the scan sent stay.
    QCOMPARE(window.findChildren<TPieChart *>().size(), folders ? 1 : 0);
    // Polls with the event loop running, since a recount may deliver its figure after the window
    // has opened.
    QTRY_COMPARE(text(window, "lab_findNumber"), QStringLiteral("4"));
    // Both copies of each file count, not just the superfluous one: 2 * (4096 + 700) is 9592
    // bytes.
    QCOMPARE(text(window, "lab_findSize"), formatFileSize(2 * (4096 + 700)));
}

void tst_MainWindow::stopDuringScan_data()
{
    QTest::addColumn<bool>("afterFirstDuplicates");
    QTest::newRow("at once: nothing found yet") << false;
    QTest::newRow("once duplicates are found") << true;
}

// The tree holds duplicates either way: a stop before they are found must not claim there are none.
void tst_MainWindow::stopDuringScan()
{
    QFETCH(bool, afterFirstDuplicates);
    QTemporaryDir tree;
    // Length and fill byte depend on i % 200 only, so file i and file i + 200 are equal: files 5
    // and 205 both hold 69 bytes of value 5. The 400 files make 200 pairs.
    for (int i = 0; i < 400; ++i)
        writeFile(
            tree.filePath(QStringLiteral("d%1/f%2.bin").arg(i % 20).arg(i)), QByteArray(64 + i % 200, char(i % 200)));

    MainWindow window(QStringList { "QuorixLokvista" });
    window.show();
    window.addFolder(tree.path());
    QSignalSpy done(TControlUI::instance(), &TControlUI::onAllComplate);
    auto *plus = child<QPushButton>(window, "btn_add");
    bool pressed = false;
    // Presses "Stop" and checks the window at once. The flag is set before the click, so that a
    // further report of duplicates arriving while the scan is being stopped cannot press a second
    // time.
    const auto press = [&] {
        pressed = true;
        QTest::mouseClick(plus, Qt::LeftButton);
        // Stop returns once the stage has ended: the controller is stopped before the button changes.
        QCOMPARE(TControlUI::instance()->threadStatus, TControlUI::Stoped);
        QCOMPARE(window.scanMode(), 4);
        QCOMPARE(text(window, "btn_add"), QStringLiteral("New Scan"));
    };
    if (afterFirstDuplicates) {
        // The first report with a number above zero triggers the stop. With the window as context
        // the connection ends when the window does, so the lambda cannot outlive the locals it
        // refers to by more than that.
        connect(TControlUI::instance(), &TControlUI::onDuplicateItemFound, &window, [&](int number) {
            if (number > 0 && !pressed)
                press();
        });
    }
    QTest::mouseClick(child<QPushButton>(window, "btn_scan"), Qt::LeftButton);
    // Pressed straight after "Scan", before the event loop runs again, so no result has been
    // reported to the window yet.
    if (!afterFirstDuplicates)
        press();
    // A stopped scan reports its end like a whole one. wait() counts only signals that arrive
    // after it was called, so the end has to come through the event loop and not during the click
    // on "Stop".
    QVERIFY(done.wait(60000));
    QVERIFY(pressed);
    QCOMPARE(TFileData::instance()->hasResults(), afterFirstDuplicates);
    if (afterFirstDuplicates) {
        // What was found is shown as after a whole scan.
        QCOMPARE(window.scanMode(), 4);
        QCOMPARE(window.resultState(), 1);
        QVERIFY(window.resultWindowOpen());
        return;
    }
    // Back to the folders it was about to scan, ready for Scan again; the ring stays where it stood as the
    // walk, which reports no percentage, left it.
    QCOMPARE(page(window), 0);
    QCOMPARE(window.scanMode(), 1);
    QCOMPARE(window.resultState(), 0);
    // The folder list survives the stop, so the user does not have to choose the folders again.
    QCOMPARE(window.folders(), QStringList { tree.path() });
    QVERIFY(child<QLabel>(window, "lab_number")->isVisible());
    QCOMPARE(text(window, "btn_add"), QString());
    QCOMPARE(text(window, "btn_scan"), QStringLiteral("Scan"));
    QVERIFY(child<QPushButton>(window, "btn_scan")->isEnabled());
    QCOMPARE(text(window, "lab_progress"), QStringLiteral("0.00%"));
    QVERIFY(window.autoShowResults());
}

void tst_MainWindow::namesLeftOutAreTold_data()
{
    // "files" says how many of the badly named files are created, "folder" whether a badly named
    // folder is added, and "lines" what the box must say, in order.
    QTest::addColumn<bool>("duplicates");
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QStringList>("lines");

    const QString files = QStringLiteral("Files left out because their names are not valid UTF-8: 2");
    const QString folders
        = QStringLiteral("Folders left out with everything in them, because their names are not valid UTF-8: 1");
    QTest::newRow("over the results window") << true << 2 << false << QStringList { files };
    QTest::newRow("over the no-duplicates page") << false << 2 << true << QStringList { files, folders };
    QTest::newRow("none left out: nothing told") << true << 0 << false << QStringList {};
}

// Files whose names no text can hold are never in the results; the scan's end says how many there were, over
// the window that shows its outcome.
void tst_MainWindow::namesLeftOutAreTold()
{
    QFETCH(bool, duplicates);
    QFETCH(int, files);
    QFETCH(bool, folder);
    QFETCH(QStringList, lines);
    PxPreferences::instance()->generalPreferences->hasSimilar = false;
    const auto restore = qScopeGuard([] { PxPreferences::instance()->generalPreferences->hasSimilar = true; });

    QTemporaryDir tree;
    writeFile(tree.filePath("one/report.pdf"), QByteArray(4096, 'r'));
    writeFile(tree.filePath("two/report.pdf"), duplicates ? QByteArray(4096, 'r') : QByteArray(4096, 'x'));
    const QByteArray root = QFile::encodeName(tree.path());
    // In UTF-8 the byte e9 must be followed by continuation bytes, which "s" and "." are not, and
    // ff does not occur at all. mid(0, files) takes both names for 2 and none for 0.
    const QList<QByteArray> names
        = QList<QByteArray> { root + "/one/r\xe9sum\xe9.pdf", root + "/two/\xff.txt" }.mid(0, files);
    // QTemporaryDir cannot remove what it cannot name.
    const auto cleanup = qScopeGuard([&] {
        // Declared after the tree, the guard runs before QTemporaryDir removes the rest. The inner
        // file goes before its folder, because rmdir() takes only an empty one. Where the folder
        // was not made, these calls simply fail.
        for (const QByteArray &name : names)
            ::unlink(name.constData());
        ::unlink((root + "/bad\xff/inside.txt").constData());
        ::rmdir((root + "/bad\xff").constData());
    });
    for (const QByteArray &name : names) {
        // The POSIX call takes the name as raw bytes; a QString could not carry these names
        // unchanged.
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "bytes", 5), ssize_t(5));
        ::close(fd);
    }
    if (folder) {
        // The file inside has a valid name but is left out together with its folder. It is not
        // added to the count of files, so the expected numbers stay at 2 files and 1 folder.
        QCOMPARE(::mkdir((root + "/bad\xff").constData(), 0700), 0);
        const int fd = ::open((root + "/bad\xff/inside.txt").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }

    MainWindow window(QStringList { "QuorixLokvista" });
    QVERIFY(scanFolder(window, tree.path()));
    // The box must belong to the window that shows the outcome: the results window if there are
    // duplicates, otherwise the main window with its no-duplicates page.
    QWidget *over = duplicates ? static_cast<QWidget *>(shownResults()) : &window;
    QVERIFY(over && over->isVisible());

    // A message box is a window of its own even when it has a parent, so it is found among the
    // top-level widgets.
    QList<QMessageBox *> boxes;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible())
            boxes << box;
    }
    // Files and folders share one box with a line each, so there is one box at most.
    QCOMPARE(boxes.size(), lines.isEmpty() ? 0 : 1);
    if (lines.isEmpty())
        return;
    QMessageBox *box = boxes.constFirst();
    QCOMPARE(box->text().split(QLatin1Char('\n')), lines);
    QCOMPARE(box->parentWidget(), over);
    box->close();
}

void tst_MainWindow::resultsWindowAndBack()
{
    // The window deletes the preferences singleton when it goes: the restore asks for the one then.
    const auto method = PxPreferences::instance()->ignoreListPreferences->RemovealMethod;
    // Removing for good keeps the user's trash out of the test.
    PxPreferences::instance()->ignoreListPreferences->RemovealMethod = PxIgnoreListPreferences::removePermanently;
    PxPreferences::instance()->generalPreferences->hasSimilar = false;
    const auto restore = qScopeGuard([method] {
        PxPreferences::instance()->ignoreListPreferences->RemovealMethod = method;
        PxPreferences::instance()->generalPreferences->hasSimilar = true;
    });
    QTemporaryDir tree;
    for (const char *folder : { "one", "two" }) {
        writeFile(tree.filePath(QString("%1/report.pdf").arg(folder)), QByteArray(4096, 'r'));
        writeFile(tree.filePath(QString("%1/notes.txt").arg(folder)), QByteArray(700, 'n'));
    }

    MainWindow window(QStringList { "QuorixLokvista" });
    QVERIFY(scanFolder(window, tree.path()));
    // The results window deletes itself when closed; the QPointer then turns null, which the test
    // uses to see that it is gone.
    QPointer<ResultForm> form = shownResults();
    QVERIFY(form);
    QTRY_VERIFY_WITH_TIMEOUT(form->isLoaded(), 20000);
    QCOMPARE(text(window, "lab_findNumber"), QStringLiteral("4"));

    // Back without removing anything: the main window as it was, the figures the scan left.
    QTest::mouseClick(form->findChild<QPushButton *>("btnBack"), Qt::LeftButton);
    QVERIFY(window.isVisible());
    QVERIFY(!window.resultWindowOpen());
    QVERIFY(QApplication::quitOnLastWindowClosed());
    QCOMPARE(text(window, "label_title"), appDisplayName);
    // The deletion happens later, through the event loop, so it is waited for.
    QTRY_VERIFY(!form);
    // Nothing was removed, so no chart was made to count again.
    QVERIFY(window.findChildren<TPieChart *>().isEmpty());

    // "Show results" opens it again (the automatic opening was used up); removing the selected copies there
    // recounts the figures once the user is back.
    QVERIFY(!window.autoShowResults());
    QTest::mouseClick(child<QPushButton>(window, "btn_scan"), Qt::LeftButton);
    form = shownResults();
    QVERIFY(form);
    QVERIFY(!window.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(form->isLoaded(), 20000);
    QSignalSpy removed(form.data(), &ResultForm::deletionApplied);
    {
        // The question blocks inside the click until it is answered, so the script with the answer
        // must be in place beforehand.
        ModalScript script({ ModalScript::press(QMessageBox::Yes) });
        QTest::mouseClick(form->findChild<QPushButton *>("btn_delete"), Qt::LeftButton);
    }
    // The signal may already have come during the click, and wait() would miss that one, so the
    // count is looked at first.
    QVERIFY(removed.count() > 0 || removed.wait(30000));
    // Comparing the two answers with != means exactly one of the copies is left; which one is not
    // laid down here.
    QVERIFY(QFileInfo::exists(tree.filePath("one/report.pdf")) != QFileInfo::exists(tree.filePath("two/report.pdf")));
    QTRY_VERIFY(form->isLoaded());
    QTest::mouseClick(form->findChild<QPushButton *>("btnBack"), Qt::LeftButton);
    QVERIFY(window.isVisible());
    QCOMPARE(window.findChildren<TPieChart *>().size(), 1);
    // Each group has lost one of its two files, and a single file is no duplicate, so the figure
    // drops from 4 to 0.
    QTRY_COMPARE(text(window, "lab_findNumber"), QStringLiteral("0"));
    QCOMPARE(text(window, "lab_findSize"), formatFileSize(0));
}

// "answers" are the replies to the dialogs in the order they open, "boxes" the number of dialogs
// that must have opened, the save dialog included, and "savedAs" the file expected in the save
// folder, empty if there must be none.
void tst_MainWindow::closePaths_data()
{
    QTest::addColumn<bool>("results");
    QTest::addColumn<bool>("projectSet");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<QString>("savedAs");

    const QStringList none;
    QTest::newRow("no results") << false << false << none << true << 0 << "";
    QTest::newRow("results from a project") << true << true << none << true << 0 << "";
    QTest::newRow("Cancel") << true << false << QStringList { "cancel" } << false << 1 << "";
    QTest::newRow("No") << true << false << QStringList { "no" } << true << 1 << "";
    // Two dialogs open, the question and the save dialog. Cancelling the second also cancels the
    // closing, so the results are not lost.
    QTest::newRow("Yes, dialog cancelled") << true << false << QStringList { "yes", "cancel" } << false << 2 << "";
    QTest::newRow("Yes, saved with the suffix added")
        << true << false << QStringList { "yes", "save:results" } << true << 2 << "results.dupproj";
    // Three dialogs open: the question, the save dialog and the message about the failure, which
    // "ok" dismisses. The window must stay open.
    QTest::newRow("Yes, the save fails") << true << false << QStringList { "yes", "vanishing:gone/results", "ok" }
                                         << false << 3 << "";
}

void tst_MainWindow::closePaths()
{
    QFETCH(bool, results);
    QFETCH(bool, projectSet);
    QFETCH(QStringList, answers);
    QFETCH(QString, savedAs);
    if (results)
        fillStore();
    // A project path marks the results as belonging to a project. Only the path is set; the file
    // itself is not created.
    if (projectSet)
        TControlUI::instance()->projectPath = m_files.filePath("opened.dupproj");
    QTemporaryDir saveDir;

    QList<ModalScript::Step> steps;
    // Turns each word into a dialog step. mid(5) cuts off "save:" and mid(10) cuts off
    // "vanishing:". For the latter the folder is created here first, so "gone/results" can be
    // chosen before "gone" disappears.
    for (const QString &answer : answers) {
        if (answer == "yes")
            steps << ModalScript::press(QMessageBox::Yes);
        else if (answer == "no")
            steps << ModalScript::press(QMessageBox::No);
        else if (answer == "ok")
            steps << ModalScript::press(QMessageBox::Ok);
        else if (answer.startsWith("save:"))
            steps << ModalScript::saveAs(QDir(saveDir.path()).filePath(answer.mid(5)));
        else if (answer.startsWith("vanishing:") && QDir(saveDir.path()).mkpath(QFileInfo(answer.mid(10)).path()))
            steps << ModalScript::saveIntoVanishingFolder(QDir(saveDir.path()).filePath(answer.mid(10)));
        else
            steps << ModalScript::cancel();
    }
    MainWindow window(QStringList { "QuorixLokvista" });
    window.show();
    // close() does not return while a dialog is open, so the script has to be ready before it is
    // called.
    ModalScript script(steps);

    // QWidget::close() returns false when the close event was refused, which is how a cancelled
    // closing is seen here.
    QTEST(window.close(), "closed");
    QTEST(int(script.seen.size()), "boxes");
    if (!script.seen.isEmpty())
        QCOMPARE(script.seen.first(),
            QStringLiteral("The current scan results have not been saved. Do you want to save the file?"));
    QTEST(!window.isVisible(), "closed");
    // Whatever the answer, a window that stays still opens the results after the next completion.
    QFETCH(bool, closed);
    if (!closed)
        QVERIFY(window.autoShowResults());
    // After a successful save the controller's project path must be the name with the suffix
    // added, not the one typed in.
    if (!savedAs.isEmpty()) {
        const QString file = QDir(saveDir.path()).filePath(savedAs);
        QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(TControlUI::instance()->projectPath, file);
    } else if (!projectSet) {
        // Only a file that is really on disk counts as saved.
        QVERIFY(TControlUI::instance()->projectPath.isEmpty());
    }
    // The third dialog must name the full path that could not be written, including the added
    // suffix.
    if (answers.contains("ok"))
        QVERIFY(script.seen.at(2).contains(QDir(saveDir.path()).filePath("gone/results.dupproj")));
}

// While the window asks about unsaved results, a scan may end behind the box. The results window
// must not open then, although the store has results, and the automatic opening must be back once
// the user has cancelled.
void tst_MainWindow::closeQuestionHoldsBackTheResultsWindow()
{
    fillStore();
    MainWindow window(QStringList { "QuorixLokvista" });
    window.show();
    // Starts as true, so the test fails if the question never opens and the callback does not run.
    bool autoShowWhileAsking = true;
    ModalScript script({ ModalScript::press(QMessageBox::Cancel) });
    script.onOpen = [&] {
        // Read while the question is on the screen; after close() has returned the flag is already
        // restored.
        autoShowWhileAsking = window.autoShowResults();
        // A scan that ends under the box.
        window.allThreadComplate();
    };

    QVERIFY(!window.close());
    QCOMPARE(script.seen.size(), 1);
    QVERIFY(!autoShowWhileAsking);
    QVERIFY(!window.resultWindowOpen());
    QVERIFY(window.isVisible());
    QVERIFY(window.autoShowResults());
}

void tst_MainWindow::titleBarDragging()
{
    MainWindow window(QStringList { "QuorixLokvista" });
    window.move(100, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint start = window.pos();

    // Sends press, move and release to the window itself, so no child widget can take them.
    // sendEvent() delivers at once, so the new position can be checked right after the call. The
    // move names no changed button but reports the left one as held.
    auto drag = [&](QPoint local, QPoint by) {
        const QPoint global = window.mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
        QMouseEvent move(QEvent::MouseMove, local + by, global + by, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &move);
        QMouseEvent release(
            QEvent::MouseButtonRelease, local + by, global + by, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &release);
    };

    // Below the title bar nothing moves.
    drag(QPoint(300, 200), QPoint(40, 30));
    QCOMPARE(window.pos(), start);
    // y 15 lies in the title bar, unlike the 200 of the drag before, and the window follows by
    // exactly the distance of the mouse.
    drag(QPoint(300, 15), QPoint(40, 30));
    QCOMPARE(window.pos(), start + QPoint(40, 30));
    // After the release, moving the mouse moves nothing.
    const QPoint after = window.pos();
    // No button is held in this move. It would carry the window along if the drag had not ended
    // with the release.
    QMouseEvent move(QEvent::MouseMove, QPoint(10, 10), window.mapToGlobal(QPoint(10, 10)) + QPoint(80, 80),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    QCOMPARE(window.pos(), after);
}

void tst_MainWindow::settingsButtonShowsTheSingletonsValues()
{
    MainWindow window(QStringList { "QuorixLokvista" });
    window.show();
    // Changed after the window was built, so the dialog can show 77 only if it reads the singleton
    // when it opens.
    PxPreferences::instance()->generalPreferences->SimilarityValue = 77;
    QTest::mouseClick(child<QPushButton>(window, "btn_set"), Qt::LeftButton);

    PxPreferencesDialog *dialog = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<PxPreferencesDialog *>(top))
            dialog = found;
    }
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QCOMPARE(dialog->findChild<QSlider *>("hsSimilarity")->value(), 77);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Centred in the width of the screen's free area, then 5 pixels to the left: on an area 1920
    // wide starting at 0, a dialog 600 wide stands at 660 - 5 = 655.
    QCOMPARE(dialog->x(), area.x() + (area.width() - dialog->width()) / 2 - 5);

    // A value changed meanwhile in the singleton shows at the next showing; an edit left by Cancel does not.
    dialog->findChild<QSlider *>("hsSimilarity")->setValue(60);
    QTest::mouseClick(dialog->findChild<QPushButton *>("btnCancel"), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    // 81 differs both from the 77 shown first and from the discarded 60, so the slider's next
    // value tells where it came from.
    PxPreferences::instance()->generalPreferences->SimilarityValue = 81;
    QTest::mouseClick(child<QPushButton>(window, "btn_set"), Qt::LeftButton);
    QCOMPARE(dialog->findChild<QSlider *>("hsSimilarity")->value(), 81);

    // The window's re-translation reaches the settings window.
    dialog->setWindowTitle("stale");
    emit window.retranslateSignal();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Settings"));
    dialog->close();
    PxPreferences::instance()->generalPreferences->SimilarityValue = 55;
}

void tst_MainWindow::destructorClosesOtherWindowsBeforeWritingPreferences()
{
    // Without an old file, whatever is read later was written during this test.
    QFile::remove(preferencesFile());
    // Declared outside the block, so it still exists after the main window is gone and can be
    // asked what it saw.
    Witness other(preferencesFile());
    {
        MainWindow window(QStringList { "QuorixLokvista" });
        window.show();
        window.addFolder(m_files.path());
        other.show();
    }
    // The name of the added folder serves as the mark: a preferences file that contains it was
    // written after addFolder().
    const QByteArray folderName = QFileInfo(m_files.path()).fileName().toUtf8();
    QVERIFY(other.closed);
    // Together with the check of the file below this fixes the order: the other window closed
    // first, the preferences were written after it.
    QVERIFY(!other.preferencesAtClose.contains(folderName));
    // The preferences went with the window, and were written then.
    QFile file(preferencesFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(folderName));
}

void tst_MainWindow::destructorClosesTheResultsWindowFirst()
{
    fillStore();
    // Any size kept from before is dropped, so the one read at the end was stored by this test.
    QSettings(appBrand, appDisplayName).remove("ResultForm.size");
    // A folder only this test adds: the preferences hold it once they are written at the window's end.
    const QString folder = m_files.filePath("chosen-while-results-open");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray folderName = QFileInfo(folder).fileName().toUtf8();
    // Writes a file without the new folder. When the results window goes, the file must therefore
    // be non-empty and still lack the folder's name; without this step it might simply be missing.
    PxPreferences::instance()->save();
    QPointer<ResultForm> form;
    QSize shownSize;
    // Outside the block like the other observers, because the window and the form still use them
    // while being destroyed.
    ShowCounter counter;
    QByteArray preferencesWhenGone;
    {
        MainWindow window(QStringList { "QuorixLokvista" });
        window.show();
        window.addFolder(folder);
        window.showResultWindow();
        form = shownResults();
        QVERIFY(form);
        QVERIFY(window.resultWindowOpen());
        // A size other than the minimum, so a kept size cannot be mistaken for the default. It is
        // read back, as the window may not take over exactly what was asked.
        form->resize(form->minimumSize() + QSize(40, 30));
        shownSize = form->size();
        // Installed after the window's own show(), so any count above zero means it was shown
        // again on the way out.
        window.installEventFilter(&counter);
        // Runs as the form is destroyed and takes down what the preferences file holds at that
        // moment.
        connect(form.data(), &QObject::destroyed, [&] {
            QFile file(preferencesFile());
            if (file.open(QIODevice::ReadOnly))
                preferencesWhenGone = file.readAll();
        });
    }
    // Closed as a user closes it (its size kept), gone while the preferences were still in memory, and the
    // main window never came back on the way out.
    QVERIFY(!form);
    QCOMPARE(QSettings(appBrand, appDisplayName).value("ResultForm.size").toSize(), shownSize);
    QVERIFY(!preferencesWhenGone.isEmpty());
    QVERIFY(!preferencesWhenGone.contains(folderName));
    QFile file(preferencesFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains(folderName));
    QCOMPARE(counter.shows, 0);
    QVERIFY(QApplication::quitOnLastWindowClosed());
}

void tst_MainWindow::destructorWaitsForProjectThread()
{
    // A project large enough that reading it takes a while.
    for (int i = 0; i < 20000; ++i) {
        const QString a = QStringLiteral("/data/photos/%1/a.jpg").arg(i);
        TFileData::instance()->addFileGroup(md5HexUpper(a), { a, QStringLiteral("/data/copy/%1/a.jpg").arg(i) });
    }
    const QString project = m_files.filePath("large.dupproj");
    TControlUI *controller = TControlUI::instance();
    controller->saveProject(project);
    // Saving runs in a thread of its own. The test waits for it and handles the posted events
    // before clearing the store, so the project on disk is complete.
    controller->openSaveThread.join();
    QCoreApplication::processEvents();
    TFileData::instance()->clear();
    QVERIFY(QFileInfo(project).size() > 100000);

    {
        MainWindow window(QStringList { "QuorixLokvista" });
        // Reading starts in the thread and the block ends at once, so the window's destructor
        // meets a thread that is still busy.
        QVERIFY(controller->openSaveThread.openProject(project));
    }
    // The thread must have ended by the time the destructor returned, with no further waiting
    // here.
    QVERIFY(!controller->openSaveThread.isRunning());
}

// Both reports (a similar-image scan's and a picture's) open a box that names the module and holds the reason,
// and return at once: the window keeps working behind it.
void tst_MainWindow::missingPictureModuleIsShownWithoutWaiting()
{
    MainWindow window(QStringList { "QuorixLokvista" });
    emit TControlUI::instance()->similarUnavailable(QStringLiteral("scan reason"));
    emit ImagingLoader::instance().unavailable(QStringLiteral("preview reason"));
    // The boxes must be children of the window, and both must be there directly after the signals,
    // with no event loop in between.
    const QList<QMessageBox *> boxes = window.findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 2);
    QStringList reasons;
    for (QMessageBox *box : boxes) {
        QVERIFY(box->isVisible());
        QVERIFY(box->text().contains(QStringLiteral("picture module")));
        reasons << box->detailedText();
        box->close();
    }
    // Sorted, so the test does not depend on the order in which the boxes are found.
    reasons.sort();
    QCOMPARE(reasons, QStringList({ "preview reason", "scan reason" }));
}

void tst_MainWindow::abnormalExitToldOnlyWithNoRemovalRunning_data()
{
    QTest::addColumn<bool>("removalRunning");
    QTest::newRow("the last removal ended badly") << false;
    // Another window of the user removes right now: the mark is its own.
    QTest::newRow("a removal of the user runs") << true;
}

void tst_MainWindow::abnormalExitToldOnlyWithNoRemovalRunning()
{
    QFETCH(bool, removalRunning);
#ifndef LV_TEST_HOOKS
    // This row needs the test hooks; in a build without them it is skipped, while the other row
    // still runs.
    if (removalRunning)
        QSKIP(lockfixtures::lockSkipReason());
#endif
    // The window's end takes the preferences with it: the guard asks for them again.
    const auto restore = qScopeGuard([] { PxPreferences::instance()->ignoreListPreferences->deleteException = 0; });
    // Stands for another window of the same user by holding the lock under the name the program
    // uses. Without a running removal it is created but not taken.
    MachineLock otherWindow(RemovalLock::socketName());
    if (removalRunning)
        QCOMPARE(otherWindow.tryTake(), MachineLock::Answer::Held);

    const QStringList expected = removalRunning
        ? QStringList()
        : QStringList { QStringLiteral("The program exited unexpectedly during the last batch deletion.") };
    bool cleared = false;
    QStringList seen;
    const bool asExpected = lockfixtures::withNoOtherRemoval([&] {
        // The mark is set inside the function, so each call of it starts with the mark in place,
        // before the window is built.
        PxPreferences::instance()->ignoreListPreferences->deleteException = 1;
        // A script without steps, there to record which boxes open. It exists before the window,
        // so an early notice is recorded too.
        ModalScript script;
        MainWindow window(QStringList { "QuorixLokvista" });
        window.show();
        // Either way this window clears the mark it read, told or not, and never writes it back.
        cleared = QTest::qWaitFor(
            [] { return PxPreferences::instance()->ignoreListPreferences->deleteException == 0; }, 10000);
        seen = script.seen;
        // Succeeds only if the mark was cleared and exactly the expected texts were seen: none
        // while a removal runs, otherwise the one notice.
        return cleared && seen == expected;
    });
    // Checked on its own, so a mark that was not cleared is told apart from a wrong notice.
    QVERIFY(cleared);
    QVERIFY2(asExpected, qPrintable(seen.join('|')));
}

QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
