/*
 * Checks the view's geometry, its thumbnail requests and its painting against exact numbers. Most
 * tests build a View fixture of a given model mode, view mode and size, fill it with made-up
 * files, show it, then read back rectangles, scroll values, painted strings or pixels. The refresh
 * tests use a recording model instead, so they can see which rows the view asks for. The expected
 * positions rest on a few sizes: icon cells of 160 with gaps of 10 under headers of 30, compact
 * rows every 62 pixels and detail rows every 310. Language 1 is set at the start and restored
 * after the language loop, since the empty-view picture depends on it.
 */
#include "LanguageGlobals.h"
#include "SharedHelpers.h"
#include "ViewFixtures.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>

using namespace viewfixtures;

// Layout, scrolling, the idle thumbnail refresh and painting of the custom view.
class tst_TImageListView : public QObject
{
    Q_OBJECT

private:
    // Records what the view asks of the model instead of loading anything.
    class RecordingModel : public TImageModel
    {
    public:
        RecordingModel()
            : TImageModel(IconView, 300)
        {
        }
        // The base versions are not called, so a test can compare the exact rows and ranges in the
        // order in which the view sent them.
        void requestThumbnail(int row) override { requested << row; }
        void cancelLoadTasksOutside(std::pair<int, int> range) override { cancelled << range; }
        QList<int> requested;
        QList<std::pair<int, int>> cancelled;
    };

    // Calls the model's handler for a finished load directly, so the row with this path gets a
    // plain 120 by 90 picture without waiting for a real load.
    static void putThumbnail(TImageModel &model, const QString &path)
    {
        QImage picture(120, 90, QImage::Format_RGB32);
        picture.fill(QColor("#6a9f5b"));
        model.onImageLoadTaskFinash(-1, false, path, picture);
    }

private slots:
    void initTestCase()
    {
        // The empty-view picture's name comes from the language switch.
        switchLanguage(1);
    }

    // Every picture the view loads, the empty-view one in each language the language switch names.
    void picturesArePresent_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name :
            { "unchkImage.png", "chkImage.png", "selected_del.png", "tipsBg_normal.png", "tipsBg_selected.png" })
            QTest::newRow(name) << QString(name);
        const QString before = noSelectionLiteBgName;
        // Each switch changes the global picture name, and the row takes the name as it is at that
        // moment, so the later check does not depend on the current language.
        for (int code = 1; code <= 7; ++code) {
            switchLanguage(code);
            QTest::newRow(qPrintable(noSelectionLiteBgName)) << noSelectionLiteBgName;
        }
        // The name is global and later tests paint with it, so the loop must leave it as it found
        // it; the comparison confirms that.
        switchLanguage(1);
        QCOMPARE(noSelectionLiteBgName, before);
    }

    void picturesArePresent()
    {
        QFETCH(QString, name);
        // A QImage is null both when the resource is absent and when it cannot be decoded, so this
        // covers the two cases.
        QVERIFY(!QImage(":/resource/" + name).isNull());
    }

    void newViewAndModes()
    {
        // This view has no model and is not shown: it starts at 300 by 300 and a mode switch
        // leaves that alone. The shown view below takes its size from the mode instead, with the
        // full viewport width in the two row modes.
        TImageListView fresh;
        QCOMPARE(fresh.cellSize(), QSize(300, 300));
        fresh.setViewMode(TImageListView::CompactView);
        QCOMPARE(fresh.cellSize(), QSize(300, 300));

        View v(TImageModel::ListView, TImageListView::CompactView, QSize(400, 300));
        QVERIFY(v.show());
        QCOMPARE(v.view.cellSize(), QSize(400, 60));
        v.view.setViewMode(TImageListView::DetailView);
        QCOMPARE(v.view.cellSize(), QSize(400, 300));
        v.view.setViewMode(TImageListView::IconView);
        QCOMPARE(v.view.cellSize(), QSize(160, 160));
    }

    void setItemSize_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QSize>("cell");
        QTest::newRow("icon view takes it") << int(TImageListView::IconView) << QSize(200, 200);
        QTest::newRow("detail view ignores it") << int(TImageListView::DetailView) << QSize(400, 300);
        QTest::newRow("compact view ignores it") << int(TImageListView::CompactView) << QSize(400, 60);
    }

    void setItemSize()
    {
        QFETCH(int, mode);
        QFETCH(QSize, cell);
        View v(TImageModel::IconView, TImageListView::ViewMode(mode), QSize(400, 300));
        QVERIFY(v.show());
        v.view.setItemSize(200);
        QCOMPARE(v.view.cellSize(), cell);
        // Goes through another mode first, so that an icon view really changes mode on its way
        // back. The 200 set above is lost on the way and the cell returns to 160.
        v.view.setViewMode(mode == TImageListView::IconView ? TImageListView::DetailView : TImageListView::IconView);
        v.view.setViewMode(TImageListView::IconView);
        QCOMPARE(v.view.cellSize(), QSize(160, 160));
    }

    void groupedWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QPoint>>("cells");
        // A column takes 170 pixels, a gap of 10 and a cell of 160. Two need 2 * 170 = 340, so 339
        // has room for one; at 150 not even one fits, yet one column remains. The first cell
        // starts at y = 40, below the header of 30 and a gap of 10, and rows follow every 170.
        QTest::newRow("339: one per row") << 339 << QList<QPoint> { { 10, 40 }, { 10, 210 }, { 10, 380 } };
        QTest::newRow("340: two per row") << 340 << QList<QPoint> { { 10, 40 }, { 180, 40 }, { 10, 210 } };
        QTest::newRow("150: still one per row") << 150 << QList<QPoint> { { 10, 40 }, { 10, 210 }, { 10, 380 } };
    }

    void groupedWidths()
    {
        QFETCH(int, width);
        QFETCH(QList<QPoint>, cells);
        View v(TImageModel::IconView, TImageListView::IconView, QSize(width, 400));
        v.setFiles(files("A", 3));
        QVERIFY(v.show());
        const SectionLayout &section = v.view.sectionLayouts().at(0);
        QCOMPARE(section.headerRect, QRect(0, 0, width, 30));
        QList<QPoint> corners;
        for (const QRect &cell : section.itemRects) {
            QCOMPARE(cell.size(), QSize(160, 160));
            corners << cell.topLeft();
        }
        QCOMPARE(corners, cells);
    }

    void sectionsFollowEachOther()
    {
        View v(TImageModel::IconView, TImageListView::IconView, QSize(340, 400));
        v.setFiles(files("A", 5) + files("B", 1));
        QVERIFY(v.show());
        const QList<SectionLayout> &layouts = v.view.sectionLayouts();
        QCOMPARE(layouts.size(), 2);
        QCOMPARE(layouts.at(0).itemRects.last(), QRect(10, 380, 160, 160));
        // Three rows, then the next header 10 pixels below the third.
        QCOMPARE(layouts.at(1).headerRect.top(), 380 + 160 + 10);
        QCOMPARE(layouts.at(1).firstRow, 5);
        // The second header starts at 550 and takes 30, then come a gap of 10 and one row of 170,
        // its own trailing gap included: 760 in total.
        QCOMPARE(v.view.contentHeight(), 550 + 30 + 10 + 170);
        QCOMPARE(v.view.verticalScrollBar()->maximum(), 760 - 400);
        QCOMPARE(v.view.verticalScrollBar()->pageStep(), 400);

        // Clearing the sections drops the layout and the content height at once, without a call to
        // doItemsLayout().
        v.view.setSections({});
        QVERIFY(v.view.sectionLayouts().isEmpty());
        QCOMPARE(v.view.contentHeight(), 0);
    }

    void indexAt_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("row");
        // Icon view, 340 wide: section A (3 files) at 0..379, header of B at 380, its cell at 420.
        QTest::newRow("icon: a cell") << int(TImageListView::IconView) << 0 << QPoint(200, 100) << 1;
        // A header, a gap and empty space give an invalid index, which the test turns into -1. For
        // x = 175, the first cell ends at 169 and the second starts at 180; for y = 205, the first
        // row ends at 199 and the next starts at 210.
        QTest::newRow("icon: a header") << int(TImageListView::IconView) << 0 << QPoint(200, 10) << -1;
        QTest::newRow("icon: the gap between cells") << int(TImageListView::IconView) << 0 << QPoint(175, 100) << -1;
        QTest::newRow("icon: below the cells of a row") << int(TImageListView::IconView) << 0 << QPoint(20, 205) << -1;
        QTest::newRow("icon: the next header, scrolled")
            << int(TImageListView::IconView) << 300 << QPoint(20, 90) << -1;
        // Points are in viewport coordinates, so the scroll value is added: 300 + 130 = 430,
        // inside the cell of B that starts at 420. The row above it gives 390, which is in B's
        // header.
        QTest::newRow("icon: the next section's cell, scrolled")
            << int(TImageListView::IconView) << 300 << QPoint(20, 130) << 3;
        // y = 450 is level with B's single cell, but x = 250 falls in the second column, which has
        // no cell there.
        QTest::newRow("icon: past the end") << int(TImageListView::IconView) << 0 << QPoint(250, 450) << -1;
        // Compact rows of 60 with 2 between, starting 2 down: the gaps belong to the row before.
        QTest::newRow("compact: the leading gap") << int(TImageListView::CompactView) << 0 << QPoint(5, 0) << 0;
        QTest::newRow("compact: second row") << int(TImageListView::CompactView) << 0 << QPoint(5, 64) << 1;
        // Row 0 covers 2 to 61 and row 1 starts at 64, so 62 and 63 still count as row 0.
        QTest::newRow("compact: the gap after row 0") << int(TImageListView::CompactView) << 0 << QPoint(5, 62) << 0;
        // 40 + 30 = 70 in the content, which is in row 1.
        QTest::newRow("compact: scrolled") << int(TImageListView::CompactView) << 40 << QPoint(5, 30) << 1;
        QTest::newRow("compact: past the end") << int(TImageListView::CompactView) << 0 << QPoint(5, 300) << -1;
        QTest::newRow("detail: second row") << int(TImageListView::DetailView) << 0 << QPoint(30, 320) << 1;
    }

    void indexAt()
    {
        QFETCH(int, mode);
        QFETCH(int, scroll);
        QFETCH(QPoint, point);
        QFETCH(int, row);
        View v(TImageModel::IconView, TImageListView::ViewMode(mode), QSize(340, 200));
        v.setFiles(files("A", 3) + files("B", 1));
        QVERIFY(v.show());
        v.view.verticalScrollBar()->setValue(scroll);
        const QModelIndex index = v.view.indexAt(point);
        QCOMPARE(index.isValid() ? index.row() : -1, row);
        // The rectangle is widened by 10 because a compact gap belongs to a row without being
        // inside its rectangle: y = 62 lies one pixel below row 0.
        if (row >= 0)
            QVERIFY(v.view.visualRect(index).adjusted(-10, -10, 10, 10).contains(point));
    }

    void visibleRange_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // Compact: step 62, 300 high: first + (300 / 62 + 2) rows.
        QTest::newRow("compact, top") << int(TImageListView::CompactView) << 100 << 0 << 0 << 6;
        // 620 / 62 = 10 is the first row, and 300 / 62 + 2 = 6 more give 16.
        QTest::newRow("compact, scrolled") << int(TImageListView::CompactView) << 100 << 620 << 10 << 16;
        // Eight rows are 498 high, so the scroll bar stops at 198 and the first row is 198 / 62 =
        // 3. Adding 6 gives 9, which is cut to 8. That is the row count and not the last row, so
        // in this mode the end can lie one past the model.
        QTest::newRow("compact, near the end: the row count") << int(TImageListView::CompactView) << 8 << 200 << 3 << 8;
        // The step is 310, so the first row is 1, and 300 / 310 + 2 gives two more.
        QTest::newRow("detail") << int(TImageListView::DetailView) << 100 << 310 << 1 << 3;
        // Icon, 340 x 300: two cells a row, rows of 170 from 40.
        QTest::newRow("icon, top") << int(TImageListView::IconView) << 100 << 0 << 0 << 3;
        // The viewport covers 400 to 699. The icon rows at 380 and 550 reach into it and the one
        // at 720 does not, which leaves files 4 to 7. Here the end is the last visible row itself.
        QTest::newRow("icon, scrolled: only rows on screen") << int(TImageListView::IconView) << 100 << 400 << 4 << 7;
        QTest::newRow("icon, empty model") << int(TImageListView::IconView) << 0 << 0 << 0 << 0;
    }

    void visibleRange()
    {
        QFETCH(int, mode);
        QFETCH(int, rows);
        QFETCH(int, scroll);
        QFETCH(int, first);
        QFETCH(int, last);
        View v(TImageModel::IconView, TImageListView::ViewMode(mode), QSize(340, 300));
        v.setFiles(files("A", rows));
        QVERIFY(v.show());
        v.view.verticalScrollBar()->setValue(scroll);
        QCOMPARE(v.view.visibleRange(), std::make_pair(first, last));

        // A view without a model must answer both questions as well, with an empty range and an
        // invalid index.
        TImageListView bare;
        QCOMPARE(bare.visibleRange(), std::make_pair(0, 0));
        QVERIFY(!bare.indexAt(QPoint(10, 10)).isValid());
    }

    void scrollRangesAndScrollTo()
    {
        View v(TImageModel::IconView, TImageListView::CompactView, QSize(340, 300));
        v.setFiles(files("A", 100));
        QVERIFY(v.show());
        QScrollBar *bar = v.view.verticalScrollBar();
        // 100 rows of 62 and the leading gap of 2 make 6202, less the viewport height of 300.
        QCOMPARE(bar->maximum(), 62 * 100 + 2 - 300);
        v.view.scrollTo(v.at(10));
        // Row 10 spans 622..681: its bottom meets the viewport's.
        QCOMPARE(bar->value(), 681 - 299);
        // Row 2 starts at 2 + 2 * 62 = 126, above the current position of 382, so its top is
        // brought to the top of the viewport. Row 3, at 188 to 247, is then in full view and the
        // next call moves nothing.
        v.view.scrollTo(v.at(2));
        QCOMPARE(bar->value(), 126);
        v.view.scrollTo(v.at(3));
        QCOMPARE(bar->value(), 126);

        // Removing rows outside IconView relays out at once.
        QVERIFY(v.model.removeRows(0, 96));
        QCOMPARE(bar->maximum(), 0);
    }

    void idleRefresh()
    {
        RecordingModel model;
        TImageListView view;
        // A frame or a visible scroll bar would narrow the viewport below the 340 pixels that two
        // columns need, and the rows expected below would change.
        view.setFrameShape(QFrame::NoFrame);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(340, 300);
        view.setModel(&model);
        view.setViewMode(TImageListView::IconView);
        const QList<ImageItem> rows = files("A", 40);
        model.setImages(rows);
        view.setSections(resultsfixtures::sectionsOf(rows));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Lays the cells out now, so that the scroll bar has its range before the test moves it.
        view.doItemsLayout();
        QTimer *timer = view.idleTimer();
        QCOMPARE(timer->interval(), TImageListView::idleRefreshMs);
        QVERIFY(timer->isSingleShot());

        // Every 1-pixel step starts the timer again, and nothing is asked for before it fires.
        model.requested.clear();
        // Stopped before the first step and again after each one, so an active timer can only come
        // from the scroll that has just happened.
        timer->stop();
        for (int step = 1; step <= 5; ++step) {
            view.verticalScrollBar()->setValue(600 + step);
            QVERIFY(timer->isActive());
            timer->stop();
        }
        QVERIFY(model.requested.isEmpty());
        QVERIFY(model.cancelled.isEmpty());

        view.verticalScrollBar()->setValue(610);
        // Emits timeout() by name through the meta-object, which runs the connected refresh now
        // without waiting for the interval.
        QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        const std::pair<int, int> range = view.visibleRange();
        // The viewport covers 610 to 909. Icon rows start at 40 + 170 * n, so those at 550, 720
        // and 890 show, with two files each: 6 to 11. The last row belongs to the range, as the
        // six requests show.
        QCOMPARE(range, std::make_pair(6, 11));
        QCOMPARE(model.cancelled, (QList<std::pair<int, int>> { range }));
        QCOMPARE(model.requested, (QList<int> { 6, 7, 8, 9, 10, 11 }));
    }

    void emptyModelRefreshAsksRowZero()
    {
        RecordingModel model;
        TImageListView view;
        view.setModel(&model);
        view.setViewMode(TImageListView::IconView);
        view.refreshThumbnails();
        QCOMPARE(model.cancelled, (QList<std::pair<int, int>> { std::make_pair(0, 0) }));
        // The empty range is (0, 0) and its end is included, so row 0 is requested although it
        // does not exist. A model has to cope with that row.
        QCOMPARE(model.requested, QList<int> { 0 });
    }

    void paintCompactRows()
    {
        View v(TImageModel::ListView, TImageListView::CompactView, QSize(420, 200));
        QList<GroupItem> groups;
        for (int i = 0; i < 3; ++i) {
            GroupItem item = resultsfixtures::groupRow(QString("G%1").arg(i), QString("/p/photo%1.jpg").arg(i));
            // Row 1 gets counts above a thousand, to show that both numbers go through
            // formatCount(). The check that "1500" is absent shows that the plain number is not
            // painted.
            item.fileCount = i == 1 ? 1500 : 2;
            item.selectedCount = i == 1 ? 1499 : 1;
            item.size = 2048;
            groups << item;
        }
        v.model.appendGroups(groups);
        QVERIFY(v.show());
        v.view.selectionModel()->select(v.at(1), QItemSelectionModel::Select);

        const QStringList texts = stringsOf(textsOf(v.view));
        QCOMPARE(texts.count("Loading"), 3);
        QVERIFY(texts.contains(formatCount(1500)));
        QVERIFY(texts.contains(formatCount(1499)));
        QVERIFY(!texts.contains("1500"));
        QVERIFY(texts.contains("photo1.jpg"));
        QVERIFY(texts.contains(formatFileSize(2048)));

        const QImage image = v.view.viewport()->grab().toImage();
        const QRect selected = v.view.visualRect(v.at(1));
        // Sampled 3 pixels below the top of the row, so the colour is that of the row's
        // background.
        QCOMPARE(image.pixelColor(selected.left() + 200, selected.top() + 3), QColor("#3b99fc"));
        const QRect plain = v.view.visualRect(v.at(0));
        QCOMPARE(image.pixelColor(plain.left() + 200, plain.top() + 3), QColor(Qt::white));

        // An empty group list stays white.
        QVERIFY(v.model.removeRows(0, 3));
        // QImage equality also compares the pixel format, so both images are brought to RGB32.
        QImage white(v.view.viewport()->size(), QImage::Format_RGB32);
        white.fill(Qt::white);
        QCOMPARE(v.view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32), white);
    }

    void paintBadgesAndLoading()
    {
        View v(TImageModel::IconView, TImageListView::IconView, QSize(700, 420));
        QList<ImageItem> rows = files("A", 4);
        rows[1].isSimilar = true;
        rows[1].similarity = 87;
        rows[2].similarity = 87; // an exact duplicate keeps "100%" whatever its number
        rows += files("D", 2, 2);
        // At 700 wide there are four columns: A fills one row, and D's header at 210 puts its
        // cells at 250 to 409. The six cells fit into the height of 420, so they are painted
        // without scrolling.
        v.setFiles(rows);
        for (int row : { 0, 1, 2, 4 })
            putThumbnail(v.model, rows.at(row).path);
        QVERIFY(v.show());

        const QStringList texts = stringsOf(textsOf(v.view));
        // These are rows 0 and 2. Row 3 would make a third if an image got its badge before its
        // picture.
        QCOMPARE(texts.count("100%"), 2);
        QCOMPARE(texts.count("87%"), 1);
        // Row 3 (an image) and row 5 (a document) have no picture yet; the document with one has no badge.
        QCOMPARE(texts.count("Loading..."), 2);
    }

    void paintHeaderCheckBox()
    {
        View v(TImageModel::IconView, TImageListView::IconView, QSize(520, 420));
        QList<ImageItem> rows = files("A", 2) + files("B", 2);
        rows[0].selected = rows[1].selected = true;
        rows[2].selected = true;
        v.setFiles(rows);
        QVERIFY(v.show());
        const QImage image = v.view.viewport()->grab().toImage();
        // Samples a point inside the header's box. For the first header, 520 wide at the top, that
        // is (490, 19). The shift by the scroll value turns content coordinates into viewport
        // ones.
        auto boxColour = [&](int section) {
            const QRect header
                = v.view.sectionLayouts().at(section).headerRect.translated(0, -v.view.verticalScrollBar()->value());
            return image.pixelColor(header.right() - 40 + 11, header.top() + 8 + 11);
        };
        QCOMPARE(boxColour(0), QColor("#3b99fc"));
        // One of B's two files is checked, and a section that is partly checked shows the same box
        // colour as an unchecked one.
        QCOMPARE(boxColour(1), QColor(Qt::white));
    }

    void paintElision()
    {
        View v(TImageModel::IconView, TImageListView::IconView, QSize(520, 420));
        QList<ImageItem> rows = files("A", 2);
        rows[0].fileName = "a_very_long_file_name_that_cannot_fit_into_one_cell.jpg";
        rows[0].path = "/g/A/" + rows[0].fileName;
        const QString title = "a group title far longer than the header of a section has room for, truly.jpg";
        v.setFiles(rows, { title });
        QVERIFY(v.show());
        QStringList texts = stringsOf(textsOf(v.view));
        const QString ellipsis(QChar(0x2026));
        // File names lose their end, while group titles and detail paths lose their middle and
        // keep the file extension.
        QVERIFY(std::any_of(texts.cbegin(), texts.cend(),
            [&](const QString &t) { return t.startsWith("a_very") && t.endsWith(ellipsis); }));
        QVERIFY(std::any_of(texts.cbegin(), texts.cend(), [&](const QString &t) {
            return t.startsWith("a group") && t.contains(ellipsis) && t.endsWith("truly.jpg");
        }));

        v.view.setViewMode(TImageListView::DetailView);
        v.view.doItemsLayout();
        const QString longPath = "/home/someone/a/folder/deep/down/in/the/tree/where/nobody/looks/" + rows[0].fileName;
        rows[0].path = longPath;
        // The model has its own copy of the rows, so the longer path shows up only after the list
        // is set again.
        v.model.setImages(rows);
        v.view.doItemsLayout();
        texts = stringsOf(textsOf(v.view));
        QVERIFY(std::any_of(texts.cbegin(), texts.cend(),
            [&](const QString &t) { return t.startsWith("/home/") && t.contains(ellipsis) && t.endsWith(".jpg"); }));
        QVERIFY(texts.contains("Date Created:"));
        QVERIFY(texts.contains("Resolution:"));
    }

    void paintEmptyView()
    {
        // This is the picture of language 1, so the test relies on that language being active when
        // the view paints.
        const QImage picture(":/resource/noSelection_LiteBG.png");
        QVERIFY(!picture.isNull());
        View v(TImageModel::IconView, TImageListView::IconView, QSize(600, 400));
        QVERIFY(v.show());
        const QImage image = v.view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QImage expected(picture.size(), QImage::Format_ARGB32);
        expected.fill(Qt::white);
        // The temporary painter is destroyed at the end of this statement, so painting on the
        // image has finished before its pixels are read.
        QPainter(&expected).drawImage(0, 0, picture);
        // The picture is centred in the 600 by 400 viewport, around (300, 200).
        const QPoint corner(300 - picture.width() / 2, 200 - picture.height() / 2);
        const QImage shown = image.copy(QRect(corner, picture.size()));
        // Keeps the largest difference of a colour channel over the whole picture. Up to 2 is
        // accepted, which leaves room for rounding when transparent pixels are blended with white.
        int worst = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QRgb a = shown.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                worst = std::max(
                    { worst, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b)) });
            }
        }
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
        // Around it, white.
        QCOMPARE(image.pixelColor(corner - QPoint(2, 2)), QColor(Qt::white));
    }
};

QTEST_MAIN(tst_TImageListView)
#include "tst_TImageListView.moc"
