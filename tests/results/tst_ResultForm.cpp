// The results window through its widgets: the form as built, opening on stores of every size, closing while
// loading, the opener's placement, check boxes, rules under a show filter, categories, search, sort, the
// similarity slider, hide and ignore, the totals, the overview's legend, the view modes with the preview, and
// the incomplete-scan notice. Removals are in tst_ResultFormDelete, the reveal in tst_ResultFormReveal.
#include "DeepPaths.h"
#include "ImageFixtures.h"
#include "ResultFormFixtures.h"
#include "ResultsFixtures.h"

#include "ImageCacheManager.h"
#include "ResultWindowOpener.h"
#include "SharedConstants.h"
#include "SharedHelpers.h"
#include "TImageListView.h"
#include "TPieChart.h"
#include "control/TControlUI.h"

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QSemaphore>
#include <QSlider>
#include <QStackedWidget>
#include <QTableView>
#include <QThreadPool>
#include <QWidgetAction>

#include <opencv2/core/mat.hpp>

#include <fcntl.h>
#include <sys/stat.h>

using namespace formfixtures;
using resultsfixtures::writeBytes;
using resultsfixtures::writePicture;

class tst_ResultForm : public QObject
{
    Q_OBJECT

private:
    Sandbox sandbox;
    std::unique_ptr<TestTree> tree;

    QString at(const QString &name) const { return tree->path(name); }
    // PHOTO: three pictures, two selected; REPORT: two documents, one selected; NOTES: two texts, none. By name
    // the order is REPORT ("a_report"), NOTES ("b_notes"), PHOTO ("pic"); by selected count PHOTO, REPORT, NOTES.
    void threeGroups();
    static QStringList shownKeys(ResultForm &window);
    // The group of the grid's first file; empty while the grid is.
    static QString firstFileKey(ResultForm &window);
    static QPoint cellCheckBox(TImageListView *view, int row);
    static QPoint headerZone(TImageListView *view, int section, int fromRight);
    // A test function run again in a child process, which must end well with nothing on standard error: the
    // parent runs the child, the child (isQuietChild) the test's body.
    static constexpr const char *quietChildVariable = "LV_QUIET_PICTURES_CHILD";
    static bool isQuietChild();
    static void runQuietChild();

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formAsBuilt();
    void opensOnStores_data();
    void opensOnStores();
    void closingWhileLoadingDropsLaterChunks();
    void openerPlacesTheWindow();
    void checkBoxesFollowTheirGroupAfterASort();
    void rulesUnderAShowFilter();
    void everyGroupChosenThenARule();
    void categoriesSearchAndSort();
    void similaritySlider();
    void hideAndIgnore();
    void hidingARealNameThatLooksSimilar();
    void olderTotalsNeverReplaceNewer();
    void quickRecountsShowTheLastOnly();
    void searchKeepsTheGridToListedGroups();
    void searchKeepsTheSort();
    void previewOfAFifoNeverWaits();
    void overviewLegend();
    void filesPastALookupsReach_data();
    void filesPastALookupsReach();
    void viewModesAndPreview();
    void falsePicturesShowQuietly();
    void archivesShowQuietly();
    void incompleteScanNotice();
};

void tst_ResultForm::initTestCase()
{
    QVERIFY(sandbox.setUp());
}

void tst_ResultForm::init()
{
    tree = std::make_unique<TestTree>();
    QVERIFY(tree->isValid());
    TFileData::instance()->clear();
    PxIgnoreListPreferences *prefs = PxPreferences::instance()->ignoreListPreferences;
    prefs->IgnorePathFile.clear();
    PxPreferences::instance()->generalPreferences->SimilarityValue = 55;
    QTest::failOnWarning(QRegularExpression(QStringLiteral("connectSlotsByName")));
}

void tst_ResultForm::cleanup()
{
    resultsfixtures::waitForPools();
    QCoreApplication::processEvents();
    TFileData::instance()->clear();
    ResultForm::setSelectionSizer(nullptr);
}

void tst_ResultForm::threeGroups()
{
    for (int i = 0; i < 3; ++i)
        writePicture(at(QString("photos/%1/pic.png").arg(i)), 64, 40, 3);
    writeBytes(at("docs/a_report.pdf"), QByteArray(3000, 'r'));
    writeBytes(at("docs/old/a_report.pdf"), QByteArray(3000, 'r'));
    writeBytes(at("notes/b_notes.txt"), QByteArray(500, 'n'));
    writeBytes(at("notes/old/b_notes.txt"), QByteArray(500, 'n'));
    fillStore({ { "PHOTO", { at("photos/0/pic.png"), at("photos/1/pic.png"), at("photos/2/pic.png") } },
                  { "REPORT", { at("docs/a_report.pdf"), at("docs/old/a_report.pdf") } },
                  { "NOTES", { at("notes/b_notes.txt"), at("notes/old/b_notes.txt") } } },
        { { "PHOTO", { at("photos/1/pic.png"), at("photos/2/pic.png") } },
            { "REPORT", { at("docs/old/a_report.pdf") } } });
}

QStringList tst_ResultForm::shownKeys(ResultForm &window)
{
    QStringList keys;
    for (const GroupItem &item : window.groupRows()->shownGroups())
        keys << item.key;
    return keys;
}

QString tst_ResultForm::firstFileKey(ResultForm &window)
{
    const QList<ImageItem> &rows = window.imageRows()->shownImages();
    return rows.isEmpty() ? QString() : rows.first().groupKey;
}

QPoint tst_ResultForm::cellCheckBox(TImageListView *view, int row)
{
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    return QPoint(cell.left() + 17, cell.bottom() - 13);
}

QPoint tst_ResultForm::headerZone(TImageListView *view, int section, int fromRight)
{
    const QRect header
        = view->sectionLayouts().at(section).headerRect.translated(0, -view->verticalScrollBar()->value());
    return QPoint(header.right() - fromRight, header.top() + 15);
}

void tst_ResultForm::formAsBuilt()
{
    ResultForm window;
    QCOMPARE(window.objectName(), QString("ResultForm"));
    QCOMPARE(window.windowTitle(), appDisplayName);
    QCOMPARE(window.minimumSize(), QSize(880, 380));
    // The objects the window's slots are bound to by name, and the legend's labels it finds by name.
    const QList<std::pair<const char *, const char *>> named = { { "btn_over", "TRoundCornerButton" },
        { "btn_all", "TRoundCornerButton" }, { "btn_document", "TRoundCornerButton" },
        { "btn_image", "TRoundCornerButton" }, { "btn_music", "TRoundCornerButton" },
        { "btn_videos", "TRoundCornerButton" }, { "btn_archives", "TRoundCornerButton" },
        { "btn_others", "TRoundCornerButton" }, { "btn_packages", "QPushButton" }, { "horizontalSlider", "QSlider" },
        { "btn_right_list", "QPushButton" }, { "btn_right_grid", "QPushButton" }, { "btn_right_flow", "QPushButton" },
        { "splitter_2", "QSplitter" }, { "lineEdit", "QLineEdit" }, { "comboBox", "QComboBox" },
        { "btnBack", "QPushButton" }, { "btn_delete", "SplitButton" }, { "listView", "TImageListView" },
        { "iconView", "TImageListView" }, { "tableView", "QTableView" }, { "labImage", "QLabel" },
        { "chartView", "QChartView" }, { "stackview_main", "QStackedWidget" }, { "stackedWidget", "QStackedWidget" },
        { "lab_all_num", "QLabel" }, { "lab_all_size", "QLabel" } };
    for (const auto &[name, className] : named) {
        const QObject *object = window.findChild<QObject *>(QLatin1String(name));
        QVERIFY2(object, name);
        QCOMPARE(object->metaObject()->className(), className);
    }
    for (const char *category : { "images", "documents", "musics", "videos", "folder", "others" }) {
        QVERIFY(child<QLabel>(window, qPrintable(QString("lab_%1_num").arg(category))));
        QVERIFY(child<QLabel>(window, qPrintable(QString("lab_%1_size").arg(category))));
    }
    auto *combo = child<QComboBox>(window, "comboBox");
    QCOMPARE(combo->count(), 5);
    QCOMPARE(combo->currentIndex(), 4);
    QCOMPARE(combo->currentText(), QString("Selected"));
    auto *slider = child<QSlider>(window, "horizontalSlider");
    QCOMPARE(slider->value(), 160);
    QCOMPARE(std::make_pair(slider->minimum(), slider->maximum()), std::make_pair(100, 500));
    QVERIFY(child<QPushButton>(window, "btn_all")->isChecked());
    QVERIFY(child<QPushButton>(window, "btn_right_grid")->isChecked());
    QCOMPARE(child<QStackedWidget>(window, "stackview_main")->currentIndex(), 0);
    QCOMPARE(child<QStackedWidget>(window, "stackedWidget")->currentIndex(), 0);
    window.show();
    for (const char *hidden : { "progressBar", "btn_pause", "btn_packages", "frame_top_img" })
        QVERIFY2(!child<QWidget>(window, hidden)->isVisible(), hidden);
    QCOMPARE(child<QMenu>(window, "delMenu")->actions().size(), 3);
}

void tst_ResultForm::opensOnStores_data()
{
    QTest::addColumn<int>("groups");
    QTest::addColumn<QList<int>>("barValues");
    QTest::addColumn<bool>("barShown");
    QTest::newRow("none") << 0 << QList<int>() << false;
    QTest::newRow("three") << 3 << QList<int> { 100 } << false;
    QTest::newRow("500 groups, five chunks") << 500 << QList<int> { 20, 40, 60, 80, 100 } << false;
    QTest::newRow("501 groups, six chunks") << 501 << QList<int> { 16, 33, 50, 66, 83, 100 } << true;
}

void tst_ResultForm::opensOnStores()
{
    QFETCH(int, groups);
    QFETCH(QList<int>, barValues);
    QFETCH(bool, barShown);
    if (groups == 3) {
        threeGroups();
    } else {
        // Files that are gone still make rows (of no size).
        for (int i = 0; i < groups; ++i)
            TFileData::instance()->addFileGroup(QString::number(i), { at(QString("gone/%1.a").arg(i)), at("x") });
    }
    ResultForm window;
    auto *bar = child<QProgressBar>(window, "progressBar");
    QList<int> values;
    bool everShown = false;
    connect(bar, &QProgressBar::valueChanged, this, [&](int value) {
        values << value;
        everShown = everShown || bar->isVisibleTo(&window);
    });
    QSignalSpy totals(&window, &ResultForm::selectionTotalsShown);
    window.show();
    QTRY_VERIFY_WITH_TIMEOUT(window.isLoaded() && totals.count() > 0, 20000);

    QCOMPARE(values, barValues);
    QCOMPARE(everShown, barShown);
    QVERIFY(!bar->isVisible());
    QCOMPARE(window.groupRows()->rowCount(), groups);
    QVERIFY(child<QLineEdit>(window, "lineEdit")->isEnabled());
    QVERIFY(child<QComboBox>(window, "comboBox")->isEnabled());
    if (groups == 0) {
        QVERIFY(!child<QPushButton>(window, "btn_delete")->isEnabled());
        QCOMPARE(labelText(window, "lab_select"), QString("0"));
        QVERIFY(!child<QLabel>(window, "labImage")->pixmap().isNull());
        QCOMPARE(window.imageRows()->rowCount(), 0);
        return;
    }
    if (groups == 3) {
        // By selected count, the first chosen, the exact totals of the selected files.
        QCOMPARE(shownKeys(window), QStringList({ "PHOTO", "REPORT", "NOTES" }));
        QTRY_COMPARE(window.imageRows()->rowCount(), 3);
        QCOMPARE(window.imageRows()->shownImages().first().groupKey, QString("PHOTO"));
        const qint64 selected = 2 * QFileInfo(at("photos/1/pic.png")).size() + 3000;
        QCOMPARE(totals.last().at(0).toInt(), 3);
        QCOMPARE(labelText(window, "lab_select"), QString("3"));
        QCOMPARE(labelText(window, "lab_size"), formatFileSize(selected));
        QVERIFY(child<QPushButton>(window, "btn_delete")->isEnabled());
    }
}

void tst_ResultForm::closingWhileLoadingDropsLaterChunks()
{
    for (int i = 0; i < 1000; ++i)
        TFileData::instance()->addFileGroup(QString::number(i), { at(QString("gone/%1.a").arg(i)), at("x") });
    ResultForm window;
    QSignalSpy reported(&window, &ResultForm::updateWindows);
    int rowsAtClose = -1;
    // Closed once the first chunk is in and the second is on its way: its hand-back and every later one go.
    connect(child<QProgressBar>(window, "progressBar"), &QProgressBar::valueChanged, this, [&](int value) {
        if (value == 10)
            QTimer::singleShot(0, &window, [&] {
                rowsAtClose = window.groupRows()->rowCount();
                window.close();
            });
    });
    window.resize(910, 600);
    window.show();
    QTRY_VERIFY(rowsAtClose >= 0);
    resultsfixtures::waitForPools();
    QTest::qWait(50);
    QCOMPARE(rowsAtClose, 100);
    QCOMPARE(window.groupRows()->rowCount(), 100);
    QVERIFY(!window.isLoaded());
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.first().first().toBool(), false);
    QCOMPARE(QSettings(appBrand, appDisplayName).value("ResultForm.size").toSize(), QSize(910, 600));
}

void tst_ResultForm::openerPlacesTheWindow()
{
    threeGroups();
    QSettings(appBrand, appDisplayName).setValue("ResultForm.size", QSize(960, 640));
    QPointer<ResultForm> window = openResultWindow();
    QVERIFY(window);
    QSignalSpy reported(window.data(), &ResultForm::updateWindows);
    const Qt::WindowFlags flags = window->windowFlags();
    for (Qt::WindowType flag : { Qt::Window, Qt::WindowTitleHint, Qt::WindowSystemMenuHint,
             Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint })
        QVERIFY(flags.testFlag(flag));
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(window->isVisible());
    QCOMPARE(window->size(), QSize(960, 640));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(window->pos(), QPoint((screen.width() - 960) / 2, (screen.height() - 640) / 2));
    QTRY_VERIFY(window->isLoaded());

    window->resize(1000, 700);
    QTest::mouseClick(child<QPushButton>(*window, "btnBack"), Qt::LeftButton);
    QTRY_VERIFY(window.isNull());
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.first().first().toBool(), false);
    QCOMPARE(QSettings(appBrand, appDisplayName).value("ResultForm.size").toSize(), QSize(1000, 700));

    // Nothing stored: 800 x 578, widened to the form's minimum width.
    QSettings(appBrand, appDisplayName).remove("ResultForm.size");
    window = openResultWindow();
    QCOMPARE(window->size(), QSize(880, 578));
    QCOMPARE(window->pos(), QPoint((screen.width() - 880) / 2, (screen.height() - 578) / 2));
    window->close();
    QTRY_VERIFY(window.isNull());

    // Stored larger than the screen: shrunk to the available area, title bar and all inside it.
    QSettings(appBrand, appDisplayName).setValue("ResultForm.size", QSize(40000, 40000));
    window = openResultWindow();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(window->size().boundedTo(area.size()), window->size());
    QVERIFY(area.contains(window->frameGeometry().topLeft()));
    QVERIFY(window->width() > 880 && window->height() > 578);
    window->close();
    QTRY_VERIFY(window.isNull());
}

void tst_ResultForm::checkBoxesFollowTheirGroupAfterASort()
{
    threeGroups();
    const auto window = openLoaded();
    QVERIFY(window);
    // By name: PHOTO moves from the first row to the last, while its file rows still carry row 0.
    emit child<QComboBox>(*window, "comboBox")->activated(0);
    QCOMPARE(shownKeys(*window), QStringList({ "REPORT", "NOTES", "PHOTO" }));

    auto *grid = child<TImageListView>(*window, "iconView");
    QSignalSpy totals(window.get(), &ResultForm::selectionTotalsShown);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCheckBox(grid, 0));
    QCOMPARE(TFileData::instance()->selectedCount("PHOTO"), 3);
    const TImageModel *groups = window->groupRows();
    QCOMPARE(groups->index(2, 0).data(TImageModel::SelectedCountRole).toInt(), 3);
    QCOMPARE(groups->index(0, 0).data(TImageModel::SelectedCountRole).toInt(), 1);
    QVERIFY(totals.wait());
    QCOMPARE(labelText(*window, "lab_select"), QString("4"));

    // A selection lists its paths in the group's order, whatever the order they were ticked in.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCheckBox(grid, 1));
    QCOMPARE(
        TFileData::instance()->selectedFiles("PHOTO"), QStringList({ at("photos/0/pic.png"), at("photos/2/pic.png") }));
    QCOMPARE(groups->index(2, 0).data(TImageModel::SelectedCountRole).toInt(), 2);
    QVERIFY(totals.wait());
    QCOMPARE(labelText(*window, "lab_select"), QString("3"));
}

void tst_ResultForm::rulesUnderAShowFilter()
{
    writePicture(at("a/pic.png"), 64, 40, 1);
    writePicture(at("b/pic.png"), 64, 40, 1);
    writePicture(at("c/pic.png"), 64, 40, 2);
    const QString similar = at("c/pic.png") + "_simlar_80";
    fillStore({ { "PHOTO", { at("a/pic.png"), at("b/pic.png"), similar } } },
        { { "PHOTO", { at("b/pic.png"), at("c/pic.png") } } });
    const auto window = openLoaded();
    QVERIFY(window);
    Answerer answers;
    answers.menu("Show Only Duplicate Files");
    QTest::mouseClick(child<QPushButton>(*window, "btnFilterMenu"), Qt::LeftButton);
    QCOMPARE(window->imageRows()->rowCount(), 2);

    // Deselect clears the group's whole selection, also of the row the filter hides.
    answers.menu("Deselect");
    QTest::mouseClick(child<QPushButton>(*window, "btnMenu"), Qt::LeftButton);
    QTRY_COMPARE(TFileData::instance()->selectedFiles("PHOTO"), QStringList());
    QTRY_COMPARE(window->imageRows()->index(1, 0).data(TImageModel::CheckedRole).toBool(), false);

    // Select All selects exactly the rows shown.
    answers.menu("Select All");
    QTest::mouseClick(child<QPushButton>(*window, "btnMenu"), Qt::LeftButton);
    QTRY_COMPARE(TFileData::instance()->selectedCount("PHOTO"), 2);
    QStringList chosen = TFileData::instance()->selectedFiles("PHOTO");
    chosen.sort();
    QCOMPARE(chosen, QStringList({ at("a/pic.png"), at("b/pic.png") }));
    QTRY_COMPARE(window->groupRows()->index(0, 0).data(TImageModel::SelectedCountRole).toInt(), 2);
    QTRY_COMPARE(labelText(*window, "lab_select"), QString("2"));
    QVERIFY(answers.done());
}

// Ctrl+A in the group list: the grid holds every group's files in the list's order, one section each; a rule
// then leaves every count and check mark as the store has them.
void tst_ResultForm::everyGroupChosenThenARule()
{
    threeGroups();
    const auto window = openLoaded();
    QVERIFY(window);
    auto *list = child<TImageListView>(*window, "listView");
    QSignalSpy shown(window.get(), &ResultForm::imageRowsShown);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(shown.count(), 1);
    QCOMPARE(window->imageRows()->rowCount(), 7);
    const QList<SectionLayout> &sections = child<TImageListView>(*window, "iconView")->sectionLayouts();
    QCOMPARE(sections.size(), 3);
    int first = 0;
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(sections.at(i).key, shownKeys(*window).at(i));
        QCOMPARE(sections.at(i).firstRow, first);
        for (int row = first; row < first + sections.at(i).count; ++row)
            QCOMPARE(window->imageRows()->shownImages().at(row).groupKey, sections.at(i).key);
        first += sections.at(i).count;
    }
    QCOMPARE(first, 7);

    TFileData *store = TFileData::instance();
    for (const char *rule : { "Deselect", "Select Oldest" }) {
        Answerer answers;
        answers.menu(rule);
        QSignalSpy totals(window.get(), &ResultForm::selectionTotalsShown);
        QTest::mouseClick(child<QPushButton>(*window, "btnMenu"), Qt::LeftButton);
        QTRY_VERIFY(totals.count() > 0 && !window->isBusy());
        QVERIFY(answers.done());
        for (const GroupItem &group : window->groupRows()->shownGroups())
            QCOMPARE(group.selectedCount, store->selectedCount(group.key));
        for (const ImageItem &row : window->imageRows()->shownImages())
            QCOMPARE(row.selected, store->selectedFiles(row.groupKey).contains(row.path));
    }
    QCOMPARE(store->selectedCount("PHOTO"), 2);
}

void tst_ResultForm::categoriesSearchAndSort()
{
    threeGroups();
    writeBytes(at("music/song.mp3"), QByteArray(9000, 's'));
    writeBytes(at("music/copy/song.mp3"), QByteArray(9000, 's'));
    for (const char *folder : { "trip", "trip copy" })
        writeBytes(at(QString("%1/note.txt").arg(folder)), QByteArray(10, 't'));
    TFileData *store = TFileData::instance();
    store->addFileGroup("SONG", { at("music/song.mp3"), at("music/copy/song.mp3") });
    store->addFileGroup("GONE", { at("gone/one.dat"), at("gone/two.dat") });
    store->addDirGroup("TRIP", { { at("trip"), 1, 10 }, { at("trip copy"), 1, 10 } });
    const auto window = openLoaded();
    QVERIFY(window);

    const QList<std::pair<const char *, QStringList>> categories
        = { { "btn_document", { "REPORT", "NOTES" } }, { "btn_music", { "SONG" } }, { "btn_image", { "PHOTO" } },
              { "btn_archives", { "TRIP" } }, { "btn_others", { "GONE" } }, { "btn_videos", {} } };
    for (const auto &[button, keys] : categories) {
        QTest::mouseClick(child<QPushButton>(*window, button), Qt::LeftButton);
        QStringList shown = shownKeys(*window);
        shown.sort();
        QStringList expected = keys;
        expected.sort();
        QCOMPARE(shown, expected);
        // The first group is chosen, or the grid is emptied.
        QTRY_COMPARE(window->imageRows()->rowCount() > 0, !keys.isEmpty());
    }

    // Search starts from all rows; an empty text shows all again while the category button stays checked.
    auto *search = child<QLineEdit>(*window, "lineEdit");
    QTest::keyClicks(search, "report");
    QCOMPARE(shownKeys(*window), QStringList({ "REPORT" }));
    search->clear();
    QCOMPARE(window->groupRows()->rowCount(), 6);
    QVERIFY(child<QPushButton>(*window, "btn_videos")->isChecked());

    // Each activation flips the order, also of the item already shown: ascending first.
    auto *sort = child<QComboBox>(*window, "comboBox");
    const auto sizes = [&] {
        QList<qint64> out;
        for (const GroupItem &item : window->groupRows()->shownGroups())
            out << item.size;
        return out;
    };
    emit sort->activated(1);
    QList<qint64> ascending = sizes();
    QVERIFY(std::is_sorted(ascending.begin(), ascending.end()));
    emit sort->activated(1);
    QList<qint64> descending = sizes();
    QVERIFY(std::is_sorted(descending.rbegin(), descending.rend()));
    QVERIFY(ascending.first() < descending.first());
}

void tst_ResultForm::similaritySlider()
{
    for (const char *name : { "a/pic.png", "b/pic.png", "c/pic.png", "d/pic.png" })
        writePicture(at(name), 48, 32, 1);
    fillStore(
        { { "PHOTO",
            { at("a/pic.png"), at("b/pic.png"), at("c/pic.png") + "_simlar_80", at("d/pic.png") + "_simlar_90" } } },
        {});
    const auto window = openLoaded();
    QVERIFY(window);
    // The similarity row is the filter menu's widget action.
    auto *row = qobject_cast<QWidgetAction *>(child<QMenu>(*window, "filterMenu")->actions().constLast());
    QVERIFY(row);
    auto *slider = row->defaultWidget()->findChild<QSlider *>();
    QVERIFY(slider);
    const QList<QLabel *> labels = row->defaultWidget()->findChildren<QLabel *>();
    const auto valueLabel = [&] {
        for (QLabel *label : labels) {
            if (label->text().toInt() > 0)
                return label->text();
        }
        return QString();
    };
    // The preference's threshold before the slider is first moved.
    QCOMPARE(valueLabel(), QString("55"));
    QCOMPARE(std::make_pair(slider->minimum(), slider->maximum()), std::make_pair(55, 100));

    // Moving only updates the label; releasing filters with the checked show mode.
    slider->setValue(85);
    QCOMPARE(valueLabel(), QString("85"));
    QCOMPARE(window->imageRows()->rowCount(), 4);
    emit slider->sliderReleased();
    QCOMPARE(window->imageRows()->rowCount(), 3);
    QCOMPARE(child<TImageListView>(*window, "iconView")->sectionLayouts().first().count, 3);
}

void tst_ResultForm::hideAndIgnore()
{
    threeGroups();
    const auto window = openLoaded();
    QVERIFY(window);
    auto *list = child<TImageListView>(*window, "listView");
    auto *grid = child<TImageListView>(*window, "iconView");
    PxIgnoreListPreferences *prefs = PxPreferences::instance()->ignoreListPreferences;

    // Hiding one file of the two-file REPORT group (its item menu) takes the group out; the group before it
    // is chosen then.
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, {}, list->visualRect(window->groupRows()->index(1, 0)).center());
    QTRY_COMPARE(firstFileKey(*window), QString("REPORT"));
    Answerer answers;
    answers.menu("Ignore this item");
    const QRect cell = grid->visualRect(window->imageRows()->index(1, 0));
    QContextMenuEvent menu(QContextMenuEvent::Mouse, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(grid->viewport(), &menu);
    QCOMPARE(prefs->IgnorePathFile, QStringList({ at("docs/old/a_report.pdf") }));
    QCOMPARE(TFileData::instance()->groupFiles("REPORT"), QStringList());
    QCOMPARE(TFileData::instance()->selectedCount("REPORT"), 0);
    QCOMPARE(shownKeys(*window), QStringList({ "PHOTO", "NOTES" }));
    QTRY_COMPARE(firstFileKey(*window), QString("PHOTO"));
    QVERIFY(QFileInfo::exists(at("docs/old/a_report.pdf")));

    // Ignoring a group appends every file of it, also one the list holds already, and drops it from the store.
    prefs->IgnorePathFile = { at("photos/0/pic.png") };
    answers.menu("Ignore this group");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, headerZone(grid, 0, 65));
    QTRY_COMPARE(prefs->IgnorePathFile.size(), 4);
    QCOMPARE(prefs->IgnorePathFile.count(at("photos/0/pic.png")), 2);
    const GroupTables tables = TFileData::instance()->snapshot();
    QVERIFY(!tables.fileGroups.contains("PHOTO") && !tables.selection.contains("PHOTO"));
    QCOMPARE(shownKeys(*window), QStringList({ "NOTES" }));
    QTRY_COMPARE(firstFileKey(*window), QString("NOTES"));
    QTRY_COMPARE(labelText(*window, "lab_select"), QString("0"));
    QVERIFY(answers.done());
}

void tst_ResultForm::hidingARealNameThatLooksSimilar()
{
    // "x.png_simlar_5" is a real file of its own: hiding it must not touch "x.png" of another group.
    const QString x = tree->write("x.png", "xxxx");
    tree->write("copy/x.png", "xxxx");
    const QString lookalike = tree->write("x.png_simlar_5", "yyyy");
    tree->write("copy/x.png_simlar_5", "yyyy");
    fillStore({ { "LOOKALIKE", { lookalike, at("copy/x.png_simlar_5") } }, { "X", { x, at("copy/x.png") } } },
        { { "LOOKALIKE", { at("copy/x.png_simlar_5") } } });
    const auto window = openLoaded();
    QVERIFY(window);
    QCOMPARE(firstFileKey(*window), QString("LOOKALIKE"));
    window->onBtnHideFileClick(window->imageRows()->index(0, 0));
    QCOMPARE(PxPreferences::instance()->ignoreListPreferences->IgnorePathFile, QStringList({ lookalike }));
    QCOMPARE(TFileData::instance()->groupFiles("X"), QStringList({ x, at("copy/x.png") }));
    QCOMPARE(TFileData::instance()->groupFiles("LOOKALIKE"), QStringList());
}

void tst_ResultForm::olderTotalsNeverReplaceNewer()
{
    threeGroups();
    const auto window = openLoaded();
    QVERIFY(window);
    // The first run is held on the pool until the second has shown its figures; the second starts once the
    // first is inside the held call, which a newer run's cancel cannot stop any more.
    QSemaphore release;
    std::atomic_bool heldStarted { false };
    std::atomic_bool heldDone { false };
    const QString marker = at("photos/1/pic.png");
    ResultForm::setSelectionSizer([&](const QStringList &paths) {
        if (paths.contains(marker)) {
            heldStarted = true;
            release.acquire();
            heldDone = true;
        }
        return std::make_pair(int(paths.size()), qint64(0));
    });
    QSignalSpy totals(window.get(), &ResultForm::selectionTotalsShown);
    window->updateSelectionTotals();
    QTRY_VERIFY(heldStarted);
    TFileData::instance()->removeSelection("PHOTO");
    window->updateSelectionTotals();
    QVERIFY(totals.wait());
    QCOMPARE(labelText(*window, "lab_select"), QString("1"));
    release.release();
    QTRY_VERIFY(heldDone);
    resultsfixtures::waitForPools();
    QTest::qWait(50);
    QCOMPARE(totals.count(), 1);
    QCOMPARE(labelText(*window, "lab_select"), QString("1"));
    QVERIFY(child<QPushButton>(*window, "btn_delete")->isEnabled());
}

// A walk reaches files at paths of 4,096 bytes or more, which no single lookup takes: the window reads their sizes
// and dates from the files themselves, for the rows, the group, the overview and what will be freed; a folder's
// files likewise.
void tst_ResultForm::filesPastALookupsReach_data()
{
    QTest::addColumn<bool>("folders");
    QTest::newRow("files") << false;
    QTest::newRow("folders") << true;
}

void tst_ResultForm::filesPastALookupsReach()
{
    QFETCH(bool, folders);
    const QString top = at("deep");
    const auto removeTree = qScopeGuard([&top] { deeppaths::removeTree(top); });
    const QString folder = top + '/' + deeppaths::folderPart(top, 4300, "b/b.dat");
    const QString suffix = folders ? "" : ".dat";
    const QStringList copies { folder + "/a" + suffix, folder + "/b" + suffix };
    // Each copy: a file, or a folder of two.
    QStringList files;
    for (const QString &copy : copies)
        files << (folders ? QStringList { copy + "/a.dat", copy + "/b.dat" } : QStringList { copy });
    const qint64 copySize = 5000 * (folders ? 2 : 1);
    for (const QString &path : files)
        QVERIFY(deeppaths::write(path, QByteArray(5000, 'd')));
    QVERIFY(QFile::encodeName(copies.at(0)).size() > 4096);
    const QDateTime time(QDate(2024, 5, 6), QTime(7, 8, 9));
    const int fd = deeppaths::openFolder(QFile::encodeName(folder));
    QVERIFY(fd >= 0);
    const timespec times[2] = { { time.toSecsSinceEpoch(), 0 }, { time.toSecsSinceEpoch(), 0 } };
    const QByteArray a = QFile::encodeName("a" + suffix), b = QFile::encodeName("b" + suffix);
    const bool timed = ::utimensat(fd, a.constData(), times, 0) == 0 && ::utimensat(fd, b.constData(), times, 0) == 0;
    ::close(fd);
    QVERIFY(timed);
    if (folders) {
        TFileData::instance()->clear();
        TFileData::instance()->addDirGroup(
            "DEEP", { DirGroupEntry { copies.at(0), 2, copySize }, DirGroupEntry { copies.at(1), 2, copySize } });
        TFileData::instance()->setSelectedFiles("DEEP", { copies.at(1) });
    } else {
        fillStore({ { "DEEP", copies } }, { { "DEEP", { copies.at(1) } } });
    }

    const auto window = openLoaded();
    QVERIFY(window);
    QCOMPARE(labelText(*window, "lab_size"), formatFileSize(copySize));
    QCOMPARE(window->groupRows()->groupItemOf("DEEP").size, 2 * copySize);
    QCOMPARE(window->imageRows()->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const QModelIndex index = window->imageRows()->index(row, 0);
        if (!folders)
            QCOMPARE(index.data(TImageModel::SizeTextRole).toString(), formatFileSize(5000));
        QCOMPARE(index.data(TImageModel::DateRole).toString(), QString("2024/05/06 07:08:09"));
    }
    QTest::mouseClick(child<QPushButton>(*window, "btn_over"), Qt::LeftButton);
    QTRY_COMPARE(labelText(*window, "lab_all_num"), QString::number(files.size()));
    QCOMPARE(labelText(*window, "lab_all_size"), formatFileSize(2 * copySize));
}

void tst_ResultForm::overviewLegend()
{
    threeGroups();
    const auto window = openLoaded();
    QVERIFY(window);
    QTest::mouseClick(child<QPushButton>(*window, "btn_over"), Qt::LeftButton);
    QCOMPARE(child<QStackedWidget>(*window, "stackview_main")->currentIndex(), 1);
    QTRY_COMPARE(labelText(*window, "lab_all_num"), QString("7"));
    const qint64 picture = QFileInfo(at("photos/0/pic.png")).size();
    QCOMPARE(labelText(*window, "lab_images_num"), QString("3"));
    QCOMPARE(labelText(*window, "lab_images_size"), formatFileSize(3 * picture));
    QCOMPARE(labelText(*window, "lab_documents_num"), QString("4"));
    QCOMPARE(labelText(*window, "lab_documents_size"), formatFileSize(2 * 3000 + 2 * 500));
    QCOMPARE(labelText(*window, "lab_all_size"), formatFileSize(3 * picture + 7000));
    QCOMPARE(labelText(*window, "centerSizeLabel"), formatFileSize(3 * picture + 7000));
    // No folder groups: the folder row is reset and gets no slice.
    QCOMPARE(labelText(*window, "lab_folder_num"), QString("0"));
    QCOMPARE(labelText(*window, "lab_folder_size"), QString("0.00MB"));

    // Shown again without a change: not counted again.
    QTest::mouseClick(child<QPushButton>(*window, "btn_all"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(*window, "btn_over"), Qt::LeftButton);
    QCOMPARE(window->findChildren<TPieChart *>().size(), 1);
}

void tst_ResultForm::quickRecountsShowTheLastOnly()
{
    threeGroups();
    const auto window = openLoaded();
    QVERIFY(window);
    ResultForm::setSelectionSizer(
        [](const QStringList &paths) { return std::make_pair(int(paths.size()), qint64(paths.size()) * 10); });
    QSignalSpy totals(window.get(), &ResultForm::selectionTotalsShown);
    // Ten recounts, each over another selection; only the figures of the store as it is last may show.
    TFileData *store = TFileData::instance();
    for (int i = 0; i < 10; ++i) {
        store->setSelectedFiles("NOTES", i % 2 == 0 ? QStringList { at("notes/b_notes.txt") } : QStringList());
        store->setSelectedFiles("REPORT",
            i < 9 ? QStringList { at("docs/old/a_report.pdf") }
                  : QStringList { at("docs/a_report.pdf"), at("docs/old/a_report.pdf") });
        window->updateSelectionTotals();
    }
    QVERIFY(totals.wait());
    resultsfixtures::waitForPools();
    QTest::qWait(50);
    QCOMPARE(totals.count(), 1);
    // PHOTO 2, REPORT 2, NOTES none (the tenth left it out).
    QCOMPARE(totals.first(), (QList<QVariant> { 4, qint64(40) }));
    QCOMPARE(labelText(*window, "lab_select"), QString("4"));
}

void tst_ResultForm::searchKeepsTheGridToListedGroups()
{
    threeGroups();
    const auto window = openLoaded();
    QVERIFY(window);
    auto *list = child<TImageListView>(*window, "listView");
    QCOMPARE(firstFileKey(*window), QString("PHOTO"));

    // The chosen group is no longer listed: its files leave the grid.
    auto *search = child<QLineEdit>(*window, "lineEdit");
    QTest::keyClicks(search, "report");
    QCOMPARE(shownKeys(*window), QStringList({ "REPORT" }));
    QCOMPARE(window->imageRows()->rowCount(), 0);
    QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
    QTest::qWait(50);
    QCOMPARE(window->imageRows()->rowCount(), 0);

    // Still listed: it stays chosen and its files stay.
    search->clear();
    list->selectionModel()->setCurrentIndex(
        window->groupRows()->index(window->groupRows()->shownGroupRowOf("NOTES"), 0),
        QItemSelectionModel::ClearAndSelect);
    QTRY_COMPARE(firstFileKey(*window), QString("NOTES"));
    QTest::keyClicks(search, "notes");
    QCOMPARE(shownKeys(*window), QStringList({ "NOTES" }));
    QCOMPARE(list->currentIndex().data(TImageModel::KeyRole).toString(), QString("NOTES"));
    QTRY_COMPARE(firstFileKey(*window), QString("NOTES"));
    QCOMPARE(window->imageRows()->rowCount(), 2);
}

// A search and its clearing leave the group list in the order its sort box shows: the sort the window opened with,
// one chosen since, and one chosen while the search showed a single group.
void tst_ResultForm::searchKeepsTheSort()
{
    threeGroups();
    // Last in the store, second by selected count: one of three, beside REPORT's one of two.
    for (const char *folder : { "logs", "logs/old", "logs/older" })
        writeBytes(at(QString("%1/c_log.txt").arg(folder)), QByteArray(700, 'l'));
    TFileData::instance()->addFileGroup(
        "LOG", { at("logs/c_log.txt"), at("logs/old/c_log.txt"), at("logs/older/c_log.txt") });
    TFileData::instance()->setSelectedFiles("LOG", { at("logs/old/c_log.txt") });
    const auto window = openLoaded();
    QVERIFY(window);
    auto *sort = child<QComboBox>(*window, "comboBox");
    auto *search = child<QLineEdit>(*window, "lineEdit");
    const auto searchAndClear = [&](const char *text) {
        QTest::keyClicks(search, text);
        QVERIFY(window->groupRows()->rowCount() < 4);
        search->clear();
    };

    // Opened sorted by selected count, most first, as the box says.
    QCOMPARE(sort->currentText(), QString("Selected"));
    const QStringList mostSelected { "PHOTO", "LOG", "REPORT", "NOTES" };
    QCOMPARE(shownKeys(*window), mostSelected);
    searchAndClear("o");
    QCOMPARE(shownKeys(*window), mostSelected);

    // Each activation flips the order: fewest selected first now.
    sort->setCurrentIndex(TImageModel::SortBySelected);
    emit sort->activated(TImageModel::SortBySelected);
    const QStringList fewestSelected { "NOTES", "REPORT", "LOG", "PHOTO" };
    QCOMPARE(shownKeys(*window), fewestSelected);
    searchAndClear("o");
    QCOMPARE(shownKeys(*window), fewestSelected);

    // By name, last first, chosen while only "pic.png" was listed.
    QTest::keyClicks(search, "pic");
    QCOMPARE(shownKeys(*window), QStringList { "PHOTO" });
    sort->setCurrentIndex(TImageModel::SortByName);
    emit sort->activated(TImageModel::SortByName);
    search->clear();
    QCOMPARE(shownKeys(*window), QStringList({ "PHOTO", "LOG", "NOTES", "REPORT" }));
}

void tst_ResultForm::previewOfAFifoNeverWaits()
{
    // A file that became a FIFO after the scan, named like the picture it was.
    writePicture(at("0/pic.png"), 64, 40, 3);
    QDir().mkpath(at("1"));
    QCOMPARE(::mkfifo(QFile::encodeName(at("1/pic.png")).constData(), 0600), 0);
    fillStore({ { "PHOTO", { at("0/pic.png"), at("1/pic.png") } } }, {});
    const auto window = openLoaded();
    QVERIFY(window);
    QTest::mouseClick(child<QPushButton>(*window, "btn_right_flow"), Qt::LeftButton);
    auto *table = child<QTableView>(*window, "tableView");
    auto *preview = child<QLabel>(*window, "labImage");
    const QColor pictureColour = resultsfixtures::picture(4, 4, 3).pixelColor(0, 0);
    const auto shownColour = [&] { return preview->pixmap().toImage().pixelColor(2, 2); };
    QTRY_COMPARE(shownColour(), pictureColour);
    QVERIFY(resultsfixtures::waitForPools(10000));
    QTest::qWait(20);

    const auto rowOf = [&](const QString &path) {
        return window->imageRows()->index(window->imageRows()->shownImageRowOf("PHOTO", path), 0);
    };
    table->setCurrentIndex(rowOf(at("1/pic.png")));
    // A read of the FIFO would wait for a writer for ever, and the pool with it.
    QVERIFY(resultsfixtures::waitForPools(10000));
    QTRY_VERIFY(shownColour() != pictureColour);
    table->setCurrentIndex(rowOf(at("0/pic.png")));
    QTRY_COMPARE(shownColour(), pictureColour);
}

void tst_ResultForm::viewModesAndPreview()
{
    for (int i = 0; i < 3; ++i)
        writePicture(at(QString("%1/pic.png").arg(i)), 240, 160, 10 * i);
    fillStore({ { "PHOTO", { at("0/pic.png"), at("1/pic.png"), at("2/pic.png") } } }, {});
    const auto window = openLoaded();
    QVERIFY(window);
    auto *grid = child<TImageListView>(*window, "iconView");
    auto *cellSize = child<QSlider>(*window, "horizontalSlider");

    QTest::mouseClick(child<QPushButton>(*window, "btn_right_list"), Qt::LeftButton);
    QCOMPARE(grid->viewMode(), TImageListView::DetailView);
    QVERIFY(!cellSize->isVisible());
    const QSize detail = grid->cellSize();
    cellSize->setValue(300);
    QCOMPARE(grid->cellSize(), detail);

    QTest::mouseClick(child<QPushButton>(*window, "btn_right_grid"), Qt::LeftButton);
    QCOMPARE(grid->viewMode(), TImageListView::IconView);
    QCOMPARE(grid->cellSize(), QSize(300, 300));
    QVERIFY(cellSize->isVisible());

    // The file chosen in the grid becomes the table's current row, and its picture the preview.
    QTest::mouseClick(
        grid->viewport(), Qt::LeftButton, {}, grid->visualRect(window->imageRows()->index(1, 0)).center());
    QTest::mouseClick(child<QPushButton>(*window, "btn_right_flow"), Qt::LeftButton);
    QCOMPARE(child<QStackedWidget>(*window, "stackedWidget")->currentIndex(), 1);
    auto *table = child<QTableView>(*window, "tableView");
    QCOMPARE(table->currentIndex().row(), 1);
    auto *preview = child<QLabel>(*window, "labImage");
    const auto shownColour = [&] {
        const QImage image = preview->pixmap().toImage();
        return image.isNull() ? QColor() : image.pixelColor(2, 2);
    };
    const auto baseColour = [](int seed) { return resultsfixtures::picture(4, 4, seed).pixelColor(0, 0); };
    QTRY_COMPARE(shownColour(), baseColour(10));

    // Chosen one after another: only the last one's picture stays.
    table->setCurrentIndex(window->imageRows()->index(0, 0));
    table->setCurrentIndex(window->imageRows()->index(2, 0));
    QTRY_COMPARE(shownColour(), baseColour(20));
    resultsfixtures::waitForPools();
    QTest::qWait(50);
    QCOMPARE(shownColour(), baseColour(20));
}

// The window runs in a child process with Qt's own message output, which writes to standard error as the
// program's does (this test's handler would take the messages into its log); debug lines are filtered, as a
// Release build drops them. The program's filter of the image plug-ins' categories is not installed: what is
// checked is that nothing asks them.
bool tst_ResultForm::isQuietChild()
{
    if (!qEnvironmentVariableIsSet(quietChildVariable))
        return false;
    qInstallMessageHandler(nullptr);
    return true;
}

void tst_ResultForm::runQuietChild()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(quietChildVariable, "1");
    env.insert("QT_LOGGING_RULES", "*.debug=false");
    // The child sets up its own screen, as this process did.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QCoreApplication::applicationFilePath(), { QString::fromLatin1(QTest::currentTestFunction()) });
    QVERIFY(run.waitForFinished(120000));
    QByteArray err = run.readAllStandardError();
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, run.readAllStandardOutput() + err);
    // The offscreen platform's own remark on every window shown; a desktop's platform has no such line.
    err.replace("This plugin does not support propagateSizeHints()\n", "");
    QVERIFY2(err.isEmpty(), err.constData());
}

// The grid, the table and the preview over files named like pictures that are none, a PNG with a colour
// profile libpng complains about and a JPEG named .png: nothing on the terminal.
void tst_ResultForm::falsePicturesShowQuietly()
{
    if (!isQuietChild()) {
        runQuietChild();
        return;
    }
    const cv::Mat photo = fixtures::pattern(320, 240, 5);
    writeBytes(at("note.png"), QByteArray("This is a note, not a picture.\n").repeated(40));
    writeBytes(at("noise.jpg"), QByteArray(4000, '\x9c'));
    writeBytes(at("empty.gif"), QByteArray());
    writeBytes(at("profile.png"), fixtures::pngWithBadProfile(photo));
    writeBytes(at("photo.png"), fixtures::encode(photo, ".jpg"));
    const QStringList files { at("note.png"), at("noise.jpg"), at("empty.gif"), at("profile.png"), at("photo.png") };
    fillStore({ { "PICTURES", files } }, {});
    const auto window = openLoaded();
    QVERIFY(window);
    QVERIFY(resultsfixtures::waitForPools(20000));
    // Each file in the table, and so in the preview, one after another.
    QTest::mouseClick(child<QPushButton>(*window, "btn_right_flow"), Qt::LeftButton);
    auto *table = child<QTableView>(*window, "tableView");
    TImageModel *rows = window->imageRows();
    QHash<QString, QString> resolution;
    for (int row = 0; row < rows->rowCount(); ++row) {
        table->setCurrentIndex(rows->index(row, 0));
        QVERIFY(resultsfixtures::waitForPools(20000));
        QCoreApplication::processEvents();
        const QModelIndex index = rows->index(row, 0);
        resolution.insert(
            index.data(TImageModel::PathRole).toString(), index.data(TImageModel::ResolutionRole).toString());
    }
    QCOMPARE(resolution.size(), files.size());
    for (const QString &path : files) {
        const bool real = path == at("profile.png") || path == at("photo.png");
        QCOMPARE(resolution.value(path), real ? QStringLiteral("320x240") : QStringLiteral("-x-"));
    }
}

// Gzip files, scanned, shown and every group chosen: none is a picture by its name, so no picture reader is asked of
// them (one that tries every format on their bytes has the SVG plug-in say so on the terminal, once per file).
void tst_ResultForm::archivesShowQuietly()
{
    if (!isQuietChild()) {
        runQuietChild();
        return;
    }
    // A gzip member of text, its one block stored.
    const auto gzipOf = [](const QByteArray &text) {
        quint32 crc = 0xffffffffu;
        for (const char c : text) {
            crc ^= quint8(c);
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        const auto little = [](quint32 value, int bytes) {
            QByteArray out;
            for (int i = 0; i < bytes; ++i)
                out += char((value >> (8 * i)) & 0xff);
            return out;
        };
        const quint32 size = quint32(text.size());
        return QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x01", 11) + little(size, 2)
            + little(~size & 0xffff, 2) + text + little(~crc, 4) + little(size, 4);
    };
    for (int i = 0; i < 25; ++i) {
        const QByteArray archive = gzipOf(QByteArray("log line ").append(QByteArray::number(i)).repeated(30 + i));
        for (const char *folder : { "archives", "backup" })
            writeBytes(at(QString("%1/day%2.log.gz").arg(folder).arg(i)), archive);
    }
    PxPreferences::instance()->generalPreferences->hasSimilar = false;
    PxPreferences::instance()->selectionPreferences->scanDupDirectory = false;
    TControlUI *scan = TControlUI::instance();
    QSignalSpy scanned(scan, &TControlUI::onAllComplate);
    scan->startScan({ at("archives"), at("backup") });
    QVERIFY(scanned.wait(120000));
    QCOMPARE(TFileData::instance()->keys().size(), 25);

    const auto window = openLoaded();
    QVERIFY(window);
    QSignalSpy shown(window.get(), &ResultForm::imageRowsShown);
    QTest::keyClick(child<TImageListView>(*window, "listView"), Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(shown.count(), 1);
    QCOMPARE(window->imageRows()->rowCount(), 50);
    QTest::mouseClick(child<QPushButton>(*window, "btn_right_list"), Qt::LeftButton);
    QVERIFY(resultsfixtures::waitForPools(20000));
    QCoreApplication::processEvents();
    QCOMPARE(window->imageRows()->index(0, 0).data(TImageModel::ResolutionRole).toString(), QString("-x-"));
}

void tst_ResultForm::incompleteScanNotice()
{
    ImageCacheManager *cache = ImageCacheManager::instance();
    cache->setLimits(0, 0);
    cache->insert(QStringLiteral("/nowhere.png"), cv::Mat(4, 4, CV_8UC1, cv::Scalar(1)));
    QVERIFY(cache->isDiskCacheFull());
    Answerer answers;
    answers.button(QMessageBox::Ok);
    {
        ResultForm window;
        window.show();
        QTRY_VERIFY(answers.done());
    }
    cache->setMaxCache();
    QCOMPARE(answers.seen.size(), 1);
    const Seen &notice = answers.seen.first();
    QCOMPARE(notice.title, QString("Incomplete scan"));
    QCOMPARE(notice.format, Qt::RichText);
    QVERIFY(notice.text.startsWith("This scan could not complete the image matching process"));
    QVERIFY(!ResultForm::supportAddress().isEmpty());
    QVERIFY(notice.text.endsWith(
        QString("<a href=\"mailto:%1\">%1</a>.").arg(ResultForm::supportAddress().toHtmlEscaped())));
}

FORM_TEST_MAIN(tst_ResultForm)
#include "tst_ResultForm.moc"
