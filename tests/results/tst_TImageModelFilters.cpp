/*
 * Checks a chunked parallel filter against a plain sequential one, then the name, category and
 * show filters of the image model. Each filter test takes its cases from the matching _data slot,
 * fills a fresh model with fixed rows, puts another filter in force, applies the one under test
 * and compares the rows left, in order. The filter set beforehand matters: it makes a result built
 * from the already narrowed rows differ from one built from all rows.
 */
#include "FastParallelFilter.h"
#include "ResultsFixtures.h"
#include "TImageModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <numeric>

// Qt Test runs the private slots as tests; the helpers sit under plain private so that they are
// not run as such.
class tst_TImageModelFilters : public QObject
{
    Q_OBJECT

private:
    static ImageItem image(const QString &path, bool similar, int similarity, bool selected)
    {
        // The fixture supplies a file row for the path; only the three fields that the show filter
        // cases vary are overwritten.
        ImageItem item = resultsfixtures::fileRow(path);
        item.isSimilar = similar;
        item.similarity = similarity;
        item.selected = selected;
        return item;
    }

    // Reads the rows through the public model interface in row order, so a comparison with the
    // result checks order as well as content. A model without rows gives an empty list.
    static QStringList keysOf(const TImageModel &model, int role)
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.index(r, 0).data(role).toString();
        return out;
    }

    // /photos/Holiday.jpg (1), /holiday/notes.pdf (2), /x/HOLIDAY-2.png (1), /x/gone.mp3 (7), /x/d (6)
    static void fillGroups(TImageModel &model)
    {
        using resultsfixtures::groupRow;
        // The word "holiday" is in the file name of rows 1 and 3 but only in the folder of row 2,
        // which tells a name search from a path search.
        model.appendGroups({ groupRow("1", "/photos/Holiday.jpg", 1), groupRow("2", "/holiday/notes.pdf", 2),
            groupRow("3", "/x/HOLIDAY-2.png", 1), groupRow("4", "/x/gone.mp3", 7), groupRow("5", "/x/d", 6) });
    }

    // a exact unselected, b exact selected, c 87 % selected, d 100 % similar unselected, e 55 % unselected
    static void fillImages(TImageModel &model)
    {
        model.setImages({ image("/a", false, 100, false), image("/b", false, 100, true), image("/c", true, 87, true),
            image("/d", true, 100, false), image("/e", true, 55, false) });
    }

private slots:
    void keepsInputOrderAcrossChunks_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("one chunk") << 1000;
        QTest::newRow("a second chunk of one row") << 1001;
        QTest::newRow("three chunks") << 2500;
    }

    void keepsInputOrderAcrossChunks()
    {
        QFETCH(int, count);
        QList<int> items(count);
        std::iota(items.begin(), items.end(), 0);
        // Atomic because the predicate may run on several threads at once.
        std::atomic_int calls { 0 };
        // Keeps the multiples of 3 and the rows next to each chunk border.
        const QList<int> kept = fastParallelFilter(
            items,
            [&calls](int v) {
                ++calls;
                // The border terms matter where the multiple of 3 does not hold: 1000, 1999 and
                // 2000 are kept only through them, so chunks joined in the wrong order or a lost
                // edge row would show.
                return v % 3 == 0 || v % 1000 == 999 || v % 1000 == 0;
            },
            1000);
        QList<int> expected;
        std::copy_if(items.cbegin(), items.cend(), std::back_inserter(expected),
            [](int v) { return v % 3 == 0 || v % 1000 == 999 || v % 1000 == 0; });
        QCOMPARE(kept, expected);
        // Exactly one predicate call per item, and none for the empty list.
        QCOMPARE(calls.load(), count);
    }

    void filterByName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("case-blind") << "holiday" << QStringList { "1", "3" };
        QTest::newRow("upper case finds lower case") << "NOTES" << QStringList { "2" };
        QTest::newRow("the folder part is not searched") << "photos" << QStringList();
        QTest::newRow("empty shows all") << "" << QStringList { "1", "2", "3", "4", "5" };
    }

    void filterByName()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        TImageModel model(TImageModel::ListView, 50);
        // Attached before the rows are added, so it also watches the filling and the filter
        // changes; a broken model rule fails the test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fillGroups(model);
        // The search starts from all rows: a category filter in force is dropped.
        model.filterByType(6);
        // Created after the category filter, so that only the reset from filterByName is counted.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.filterByName(text);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(keysOf(model, TImageModel::KeyRole), keys);
    }

    void filterByType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("images") << 1 << QStringList { "1", "3" };
        QTest::newRow("folders") << 6 << QStringList { "5" };
        QTest::newRow("other and missing") << 7 << QStringList { "4" };
        QTest::newRow("no row has type 8") << 8 << QStringList();
        // Unlike 8, which no row carries either, 9 lifts the restriction instead of matching
        // nothing.
        QTest::newRow("9 is every category") << 9 << QStringList { "1", "2", "3", "4", "5" };
    }

    void filterByType()
    {
        QFETCH(int, type);
        QFETCH(QStringList, keys);
        TImageModel model(TImageModel::ListView, 50);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fillGroups(model);
        // Leaves only row 4, so a result such as row 5 for type 6 proves that the name filter no
        // longer applies.
        model.filterByName("gone");
        model.filterByType(type);
        QCOMPARE(keysOf(model, TImageModel::KeyRole), keys);
    }

    void filterByShow_data()
    {
        QTest::addColumn<int>("showType");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("duplicates, 0") << 0 << 0 << QStringList { "/a", "/b" };
        QTest::newRow("duplicates, 100") << 0 << 100 << QStringList { "/a", "/b" };
        QTest::newRow("selected, 0") << 1 << 0 << QStringList { "/b", "/c" };
        // /c is selected too, but its 87 is below the threshold of 100.
        QTest::newRow("selected, 100") << 1 << 100 << QStringList { "/b" };
        QTest::newRow("all, 0") << 2 << 0 << QStringList { "/a", "/b", "/c", "/d", "/e" };
        QTest::newRow("all, 100: exact rows and 100 % entries") << 2 << 100 << QStringList { "/a", "/b", "/d" };
        // /c with 87 stays and /e with 55 goes.
        QTest::newRow("all, 60") << 2 << 60 << QStringList { "/a", "/b", "/c", "/d" };
        // The expected rows are those left by the earlier call with type 1 and threshold 0; the
        // threshold of 100 would otherwise have removed /c.
        QTest::newRow("type 5 changes nothing") << 5 << 100 << QStringList { "/b", "/c" };
    }

    void filterByShow()
    {
        QFETCH(int, showType);
        QFETCH(int, threshold);
        QFETCH(QStringList, paths);
        TImageModel model(TImageModel::IconView, 300);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fillImages(model);
        // Starts from /b and /c, so the cases that expect /a, /d or /e need rows this call has
        // hidden.
        model.filterByShow(1, 0);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.filterByShow(showType, threshold);
        // One reset is expected in every case, even for type 5, where the rows stay the same.
        QCOMPARE(reset.count(), 1);
        QCOMPARE(keysOf(model, TImageModel::PathRole), paths);
    }
};

QTEST_MAIN(tst_TImageModelFilters)
#include "tst_TImageModelFilters.moc"
