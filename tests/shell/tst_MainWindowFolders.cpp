// The main window's folder list: the rules of adding a folder, what the list shows, the arrows, removal and
// its clear button under the pointer, drops while idle and while scanning, and the nested folders dropped when
// a scan starts.
#include "MainWindowFixtures.h"
#include "SettingsTestSupport.h"

#include "CListViewDelegate.h"
#include "Startup.h"
#include "TLogger.h"
#include "settings/PxPreferences.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using namespace mainwindowfixtures;

// Each test builds its own MainWindow, adds, drops or removes folders through its public calls,
// child widgets and delegate, and compares window.folders() with what the widgets show. Data rows
// name folders relative to one temporary tree, which initTestCase() must have created first and
// path() turns into absolute paths. The preferences are shared by the whole process, so
// resetProgram() runs before and after every test and data row. Where an action brings up a dialog
// or box, a ModalScript is set up before it and its record of what appeared is checked afterwards.
class tst_MainWindowFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void folderRules_data();
    void folderRules();
    void folderDialogStartsAtLastFolder();
    void arrowsFollowTheCurrentIcon();
    void noSliverAndNoHighlight();
    void removingAFolder();
    void clearButtonFollowsThePointer_data();
    void clearButtonFollowsThePointer();
    void drops_data();
    void drops();
    void scanStartDropsNestedFolders_data();
    void scanStartDropsNestedFolders();

private:
    // Folders under the test's own tree; "/" and names starting with "/" stand as they are.
    QString path(const QString &name) const { return name.startsWith('/') ? name : m_tree.filePath(name); }
    // Keeps the order of the names, so comparing the result with window.folders() checks the order
    // of the list as well as its content.
    QStringList paths(const QStringList &names) const;
    static QStringList shownNames(const MainWindow &window);

    // Handed out by address in initTestCase(), so it has to outlive the override, which
    // cleanupTestCase() takes back before this object is destroyed.
    QuietKeepAwake m_keepAwake;
    QTemporaryDir m_tree;
    SettingsTest::PrivateConfig m_config;
};

namespace
{
// Compared as whole strings with what the script recorded in folderRules(), so any change of
// wording in the program has to be made here too.
const QString addedText = QStringLiteral("The folder has been added.");
const QString systemDiskText = QStringLiteral(
    "To avoid deleting system files, it is not allowed to directly import the whole system disk for scanning, "
    "please import the target folders under the system disk instead.");
} // namespace

void tst_MainWindowFolders::initTestCase()
{
    // Another test's deletion in progress marks the shared preferences, and the window here would then stop
    // on the abnormal-exit box.
    QVERIFY(m_config.setUp());
    setKeepAwakeOverride(&m_keepAwake);
    QVERIFY(m_tree.isValid());
    // mkpath also creates the parents, so "data/photos/2024" yields "data" and "data/photos" as
    // well. "Photos" and "photos" are two folders only on a case-sensitive file system. The last
    // name spells out the thirteen accented letters that folderRules_data() builds with
    // repeated(13), and the two have to stay equal for that row to name an existing folder.
    for (const char *folder :
        { "data/photos/2024", "data/music", "Photos", "photos", "holiday-pictures-2024", "abcdefghijkl", "a", "b", "c",
            "d", "e", "abcdefghijk\U0001F44D\U0001F3FDz", "ab\U0001F468\u200D\U0001F469\u200D\U0001F467cdefghijkl",
            "e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301" })
        QVERIFY(QDir().mkpath(m_tree.filePath(QString::fromUtf8(folder))));
    // An existing path that is not a folder, which drops() offers alone and between two folders.
    QFile file(m_tree.filePath("data/readme.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a folder");
    // The log goes beside the temporary tree, not into it, so the folders the tests add and scan
    // hold only what was created above.
    TLogger::instance().init(QDir::tempPath() + "/lokvista-folders-log");
}

void tst_MainWindowFolders::cleanupTestCase()
{
    // The test object's members are destroyed after this, so the pointer must not stay registered.
    setKeepAwakeOverride(nullptr);
}

void tst_MainWindowFolders::init()
{
    resetProgram();
}

void tst_MainWindowFolders::cleanup()
{
    // Qt Test calls this even after a failed check, so a test that returns early does not leave
    // its preferences to the next one.
    resetProgram();
}

QStringList tst_MainWindowFolders::paths(const QStringList &names) const
{
    QStringList out;
    for (const QString &name : names)
        out << path(name);
    return out;
}

QStringList tst_MainWindowFolders::shownNames(const MainWindow &window)
{
    // Reads the display text from the model, not from the painted view, so a shortened name is
    // seen here only if the model itself holds it shortened.
    const QAbstractItemModel *model = child<QListView>(window, "listview_path")->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, 0).data().toString();
    return names;
}

// The folders in "added" go in one by one in that order; "kept" is what the window must then hold,
// "boxes" the messages shown on the way and "names" the captions. "viewX" is the left edge of the
// list: 150 for none or one folder, 100 for two and 50 from three on.
void tst_MainWindowFolders::folderRules_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("viewX");

    QTest::newRow("one folder") << QStringList { "data" } << QStringList { "data" } << QStringList()
                                << QStringList { "data" } << 150;
    QTest::newRow("same folder twice") << QStringList { "data", "data" } << QStringList { "data" }
                                       << QStringList { addedText } << QStringList { "data" } << 150;
    // A folder already covered by a chosen parent is turned away with the same message as an exact
    // repeat.
    QTest::newRow("child of a chosen folder") << QStringList { "data", "data/photos/2024" } << QStringList { "data" }
                                              << QStringList { addedText } << QStringList { "data" } << 150;
    // The reverse order is accepted without a box and both stay listed. The child goes only when a
    // scan starts, which scanStartDropsNestedFolders() checks.
    QTest::newRow("parent after its child")
        << QStringList { "data/photos/2024", "data" } << QStringList { "data/photos/2024", "data" } << QStringList()
        << QStringList { "2024", "data" } << 100;
    QTest::newRow("the root") << QStringList { "/" } << QStringList() << QStringList { systemDiskText } << QStringList()
                              << 150;
    // The refusal depends on case: "/Windows" brings up the system disk message while "/windows"
    // is added. Both start with "/", so path() leaves them outside the test tree.
    QTest::newRow("Windows below the root") << QStringList { "/Windows", "/windows" } << QStringList { "/windows" }
                                            << QStringList { systemDiskText } << QStringList { "windows" } << 150;
    // The first name has 21 characters and is shown as its first 12, "holiday-pict"; the second
    // has exactly 12 and stays whole. Only the caption is cut, as "kept" still holds the full
    // names.
    QTest::newRow("names cut to 12 characters")
        << QStringList { "holiday-pictures-2024", "abcdefghijkl", "data/music" }
        << QStringList { "holiday-pictures-2024", "abcdefghijkl", "data/music" } << QStringList()
        << QStringList { "holiday-pict", "abcdefghijkl", "music" } << 50;
    // Twelve characters as a person counts them: an emoji with its skin tone, a family of joined emoji and a
    // letter with its combining accent each count once and are never split.
    QTest::newRow("cut between emoji and combining marks")
        << QStringList { "abcdefghijk\U0001F44D\U0001F3FDz", "ab\U0001F468\u200D\U0001F469\u200D\U0001F467cdefghijkl",
               QString("e\u0301").repeated(13) }
        << QStringList { "abcdefghijk\U0001F44D\U0001F3FDz", "ab\U0001F468\u200D\U0001F469\u200D\U0001F467cdefghijkl",
               QString("e\u0301").repeated(13) }
        << QStringList()
        << QStringList { "abcdefghijk\U0001F44D\U0001F3FD", "ab\U0001F468\u200D\U0001F469\u200D\U0001F467cdefghijk",
               QString("e\u0301").repeated(12) }
        << 50;
    // Folder comparison must respect case, otherwise the second one would be refused as a repeat.
    QTest::newRow("names differing in case") << QStringList { "Photos", "photos" } << QStringList { "Photos", "photos" }
                                             << QStringList() << QStringList { "Photos", "photos" } << 100;
    // Four is the smallest count at which folderRules() expects the arrow button and single
    // selection; the position stays at 50 as with three.
    QTest::newRow("four folders") << QStringList { "a", "b", "c", "d" } << QStringList { "a", "b", "c", "d" }
                                  << QStringList() << QStringList { "a", "b", "c", "d" } << 50;
}

void tst_MainWindowFolders::folderRules()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, kept);
    QFETCH(int, viewX);
    MainWindow window(QStringList { "QuorixLokvista" });
    window.show();
    // Has to exist before the first addFolder(), since a refused folder brings up its box during
    // that call. On rows with no refusal its record must stay empty.
    ModalScript script;
    for (const QString &name : added)
        window.addFolder(path(name));

    QCOMPARE(window.folders(), paths(kept));
    // QTEST looks up the expected value in the named column itself, which is why "boxes" and
    // "names" are not fetched above.
    QTEST(script.seen, "boxes");
    QTEST(shownNames(window), "names");
    auto *view = child<QListView>(window, "listview_path");
    QCOMPARE(view->x(), viewX);
    QCOMPARE(view->y(), 150);
    QCOMPARE(
        view->selectionMode(), kept.size() >= 4 ? QAbstractItemView::SingleSelection : QAbstractItemView::NoSelection);
    QCOMPARE(child<QPushButton>(window, "btn_pre")->isVisible(), kept.size() >= 4);
    // The scan button and the drag hint are opposites: an empty list, as after refusing "/", shows
    // the hint and leaves nothing to scan.
    QCOMPARE(child<QPushButton>(window, "btn_scan")->isEnabled(), !kept.isEmpty());
    QCOMPARE(child<QLabel>(window, "lab_imgDrag")->isVisible(), kept.isEmpty());
    if (!kept.isEmpty()) {
        QCOMPARE(child<QLabel>(window, "lab_number")->text(), QStringLiteral("%1 folders added").arg(kept.size()));
        // The last folder kept is the one the dialog opens next time.
        QCOMPARE(PxPreferences::instance()->ignoreListPreferences->OpenFolder, path(kept.last()));
    }
}

void tst_MainWindowFolders::folderDialogStartsAtLastFolder()
{
    // Stored before the click on the add button, because the dialog is expected to open in this
    // folder.
    PxPreferences::instance()->ignoreListPreferences->OpenFolder = path("data");
    MainWindow window(QStringList { "QuorixLokvista" });
    {
        // The inner block ends this script before the next one is created, so the step that
        // accepts a folder cannot answer the second dialog.
        QString startedIn;
        ModalScript script({ [&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            // A failed check here leaves only the lambda, not the test. The comparisons after the
            // click are what stop the test if the dialog was of another kind.
            QVERIFY(dialog);
            startedIn = dialog->directory().absolutePath();
            dialog->selectFile(path("data/music"));
            // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so
            // the file dialog's own version still runs.
            static_cast<QDialog *>(dialog)->accept();
        } });
        QTest::mouseClick(child<QPushButton>(window, "btn_add"), Qt::LeftButton);
        QCOMPARE(script.seen, QStringList { "Select Folder" });
        QCOMPARE(startedIn, path("data"));
        QCOMPARE(window.folders(), QStringList { path("data/music") });
    }

    // Cancelled: nothing changes.
    ModalScript cancelled;
    QTest::mouseClick(child<QPushButton>(window, "btn_add"), Qt::LeftButton);
    QCOMPARE(cancelled.seen.size(), 1);
    QCOMPARE(window.folders(), QStringList { path("data/music") });
}

void tst_MainWindowFolders::arrowsFollowTheCurrentIcon()
{
    MainWindow window(QStringList { "QuorixLokvista" });
    window.show();
    for (const char *name : { "a", "b", "c", "d", "e" })
        window.addFolder(path(name));
    auto *view = child<QListView>(window, "listview_path");
    auto *pre = child<QPushButton>(window, "btn_pre");
    auto *next = child<QPushButton>(window, "btn_next");

    // The last one added is current: there is nothing after it.
    QCOMPARE(view->currentIndex().row(), 4);
    QVERIFY(!next->isEnabled());
    QVERIFY(pre->isEnabled());
    // Five folders occupy rows 0 to 4, so four clicks lead from 4 through 3, 2 and 1 to 0, where
    // the back arrow has to switch off.
    for (int row = 3; row >= 0; --row) {
        QTest::mouseClick(pre, Qt::LeftButton);
        QCOMPARE(view->currentIndex().row(), row);
    }
    QVERIFY(!pre->isEnabled());
    QVERIFY(next->isEnabled());
    // One step forward lands on row 1, which has neighbours on both sides, so both arrows must be
    // usable.
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(view->currentIndex().row(), 1);
    QVERIFY(pre->isEnabled());
    QVERIFY(next->isEnabled());
}

// Scrolled to an end, the list of more folders than it holds shows only whole icons, and the current icon
// the program moved to is not highlighted as if the user had picked it.
void tst_MainWindowFolders::noSliverAndNoHighlight()
{
    MainWindow window(QStringList { "QuorixLokvista" });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const char *name : { "a", "b", "c", "d", "e" })
        window.addFolder(path(name));
    auto *view = child<QListView>(window, "listview_path");
    auto *pre = child<QPushButton>(window, "btn_pre");
    QWidget *viewport = view->viewport();

    // The first pass looks at the list as it stands after adding, with row 4 current; each later
    // pass goes back one row, so both ends and every place between are checked.
    for (int presses = 0; presses <= 4; ++presses) {
        if (presses > 0)
            QTest::mouseClick(pre, Qt::LeftButton);
        QCOMPARE(view->currentIndex().row(), 4 - presses);
        // Being current and being selected are separate in Qt's item views; the arrows may move
        // the former but must leave the selection empty.
        QVERIFY(view->selectionModel()->selectedIndexes().isEmpty());

        QImage image(viewport->size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        // DrawChildren alone leaves out the widget's background, so a place where no icon was
        // painted keeps the white of the fill.
        viewport->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        int cut = 0;
        for (int row = 0; row < 5; ++row) {
            // Clipping to the viewport leaves an empty rectangle for an icon scrolled fully out of
            // sight, which is skipped. If clipping changes nothing the icon is whole; otherwise an
            // edge cuts through it.
            const QRect item = view->visualRect(view->model()->index(row, 0)) & viewport->rect();
            if (item.isEmpty())
                continue;
            const bool whole = item == view->visualRect(view->model()->index(row, 0));
            bool painted = false;
            // One pixel that is not white is enough to count as painted, so both loops stop at the
            // first one found.
            for (int x = item.left(); x <= item.right() && !painted; ++x) {
                for (int y = item.top(); y <= item.bottom() && !painted; ++y)
                    painted = image.pixelColor(x, y) != QColor(Qt::white);
            }
            // Works in both directions: a whole icon must be painted, and a cut one must leave its
            // visible part blank.
            QVERIFY2(painted == whole, qPrintable(QString("row %1 after %2 presses").arg(row).arg(presses)));
            cut += whole ? 0 : 1;
        }
        if (presses == 0)
            QVERIFY(cut > 0); // the fixture does cut an icon: five do not fit
    }
}

void tst_MainWindowFolders::removingAFolder()
{
    MainWindow window(QStringList { "QuorixLokvista" });
    window.show();
    for (const char *name : { "a", "b", "c", "d" })
        window.addFolder(path(name));
    auto *view = child<QListView>(window, "listview_path");
    // The test emits the delegate's own signal, so removal is checked without depending on hover
    // state or on where the clear button is drawn.
    auto *delegate = qobject_cast<CListViewDelegate *>(view->itemDelegate());
    QVERIFY(delegate);

    // The clear button of the second icon.
    emit delegate->deleteItem(view->model()->index(1, 0));
    QCOMPARE(window.folders(), paths({ "a", "c", "d" }));
    QCOMPARE(shownNames(window), QStringList({ "a", "c", "d" }));
    QCOMPARE(child<QLabel>(window, "lab_number")->text(), QStringLiteral("3 folders added"));
    QVERIFY(!child<QPushButton>(window, "btn_next")->isVisible());
    // The view keeps its place and its selection mode.
    QCOMPARE(view->x(), 50);
    // Three folders added afresh give no selection, as folderRules() expects, but going down from
    // four to three keeps the mode that four had set.
    QCOMPARE(view->selectionMode(), QAbstractItemView::SingleSelection);

    // The rows move up after each removal, so row 0 is asked for again every time until the list
    // is empty.
    for (int i = 0; i < 3; ++i)
        emit delegate->deleteItem(view->model()->index(0, 0));
    QVERIFY(window.folders().isEmpty());
    QVERIFY(child<QLabel>(window, "lab_imgDrag")->isVisible());
    QVERIFY(!child<QLabel>(window, "lab_number")->isVisible());
    QVERIFY(!child<QPushButton>(window, "btn_scan")->isEnabled());
}

void tst_MainWindowFolders::clearButtonFollowsThePointer_data()
{
    QTest::addColumn<bool>("styleSheet");
    QTest::newRow("platform style") << false;
    QTest::newRow("the program's style sheet") << true;
}

// The clear button is drawn while the pointer is over the folder and gone once it leaves, whatever the style
// does about hover events. The pointer moves through the window, as the window system would move it.
void tst_MainWindowFolders::clearButtonFollowsThePointer()
{
    QFETCH(bool, styleSheet);
    // The style sheet belongs to the whole application, so the guard clears it even when a failed
    // check returns early; otherwise later tests would run with it.
    const auto plainStyle = qScopeGuard([] { qApp->setStyleSheet(QString()); });
    if (styleSheet)
        Startup::applyStyleSheet(*qApp);
    // Makes sure the row really runs in the state it names, with the sheet either loaded or
    // absent.
    QVERIFY(qApp->styleSheet().isEmpty() != styleSheet);
    MainWindow window(QStringList { "QuorixLokvista" });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.addFolder(path("a"));
    auto *view = child<QListView>(window, "listview_path");
    QWidget *viewport = view->viewport();
    const QRect item = view->visualRect(view->model()->index(0, 0));
    const QRect clear = CListViewDelegate::clearButtonRect(item);
    // QImage::copy() fills whatever lies outside the image with blank pixels, so the button's area
    // has to be fully inside the grabbed viewport.
    QVERIFY(viewport->rect().contains(clear));
    const auto square = [viewport, clear] { return viewport->grab().toImage().copy(clear); };
    QWindow *handle = window.windowHandle();
    // A point near the lower left corner of the window. The check below confirms it is off the
    // list, so moving there really ends the hover.
    const QPoint away(5, window.height() - 5);
    QVERIFY(!view->geometry().contains(away));

    // The reference picture is taken only after the pointer has been sent away and the events
    // handled, so it shows the folder without its button.
    QTest::mouseMove(handle, away);
    QCoreApplication::processEvents();
    const QImage plain = square();
    QTest::mouseMove(handle, viewport->mapTo(&window, item.center()));
    // The repaint follows the pointer through the event loop, so the picture is grabbed again and
    // again until it changes. The last step likewise waits until it equals the reference pixel for
    // pixel.
    QTRY_VERIFY(square() != plain);
    QTest::mouseMove(handle, away);
    QTRY_COMPARE(square(), plain);
}

void tst_MainWindowFolders::drops_data()
{
    // The value goes straight to setScanMode(). Only the rows with mode 1 may accept a drop; the
    // same folder is refused in modes 2 and 4.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("added");

    // A file among folders does not spoil the drop: it is accepted, and only the two folders are
    // added, in the order dropped.
    QTest::newRow("idle, folders and a file") << 1 << QStringList { "data/music", "data/readme.txt", "Photos" } << true
                                              << QStringList { "data/music", "Photos" };
    QTest::newRow("idle, a file only") << 1 << QStringList { "data/readme.txt" } << false << QStringList();
    // An empty list makes drops() offer plain text, so the data carries no addresses at all.
    QTest::newRow("idle, no addresses") << 1 << QStringList() << false << QStringList();
    QTest::newRow("scanning") << 2 << QStringList { "data/music" } << false << QStringList();
    QTest::newRow("finished") << 4 << QStringList { "data/music" } << false << QStringList();
}

void tst_MainWindowFolders::drops()
{
    QFETCH(int, mode);
    QFETCH(QStringList, dropped);
    QFETCH(bool, accepted);
    MainWindow window(QStringList { "QuorixLokvista" });
    window.show();
    window.setScanMode(mode);
    // The events keep only a pointer to this object, so it is declared here to outlive all three
    // of them.
    QMimeData data;
    if (dropped.isEmpty()) {
        data.setText("plain text");
    } else {
        QList<QUrl> urls;
        for (const QString &name : dropped)
            urls << QUrl::fromLocalFile(path(name));
        data.setUrls(urls);
    }
    // Copy and move are offered along with link, so the window has to choose link itself. This is
    // compared on the refused rows too.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

    QDragEnterEvent enter(QPoint(300, 200), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    // A folder is linked into the list, never moved: a source that honoured a move would delete it.
    QCOMPARE(enter.dropAction(), Qt::LinkAction);
    // A refused drag ends here, without a move or a drop being sent; the list must still be empty.
    if (!accepted) {
        QVERIFY(window.folders().isEmpty());
        return;
    }
    // The events are sent by hand in the order a real drag has: enter, move, drop. Each has to
    // settle on the link action anew.
    QDragMoveEvent move(QPoint(310, 210), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    QVERIFY(move.isAccepted());
    QCOMPARE(move.dropAction(), Qt::LinkAction);
    QDropEvent drop(QPointF(310, 210), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    QCOMPARE(drop.dropAction(), Qt::LinkAction);

    QFETCH(QStringList, added);
    QCOMPARE(window.folders(), paths(added));
}

void tst_MainWindowFolders::scanStartDropsNestedFolders_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("scanned");

    QTest::newRow("child then parent") << QStringList { "data/photos/2024", "data" } << QStringList { "data" };
    // Both levels under "data" go, though the parent was added last, while the unrelated "a" stays
    // and keeps its place before "data".
    QTest::newRow("two levels below, and a sibling")
        << QStringList { "data/photos/2024", "data/photos", "a", "data" } << QStringList { "a", "data" };
    QTest::newRow("nothing nested") << QStringList { "a", "b" } << QStringList { "a", "b" };
}

void tst_MainWindowFolders::scanStartDropsNestedFolders()
{
    QFETCH(QStringList, added);
    MainWindow window(QStringList { "QuorixLokvista" });
    for (const QString &name : added)
        window.addFolder(path(name));
    // The spy is connected before the click, so it is already listening when the scan starts.
    // wait() then runs the event loop for up to 60 seconds, and the folder list is read only after
    // the signal has come.
    QSignalSpy done(TControlUI::instance(), &TControlUI::onAllComplate);
    QTest::mouseClick(child<QPushButton>(window, "btn_scan"), Qt::LeftButton);
    QVERIFY(done.wait(60000));

    QFETCH(QStringList, scanned);
    QCOMPARE(window.folders(), paths(scanned));
}

QTEST_MAIN(tst_MainWindowFolders)
#include "tst_MainWindowFolders.moc"
