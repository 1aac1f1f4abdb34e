/*
 * Tests the list model that shows groups of files and the single pictures inside them, mostly by
 * comparing what data() returns and which signals come out. Group rows enter a model through
 * loadAllGroups() or appendGroups(), image rows through buildImageItems() and setImages(); a model
 * in these tests holds one kind or the other. The files on disk are written once, but the store is
 * a single shared object that tests change, so init() refills it before each test function and
 * each of its data rows. Data functions run before that refill, so what they put into the store is
 * gone when the test body starts. Many checks change the filter after a write, because that
 * rebuilds the shown rows from the full ones and reveals a write that reached only one of the two
 * lists.
 */
#include "ResultsFixtures.h"
#include "SharedHelpers.h"
#include "TImageModel.h"
#include "store/TFileData.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace resultsfixtures;

// One store over real files, loaded once:
//   DUP  dup/a.jpg, dup/b.jpg (32 x 20, same bytes)          selected: dup/b.jpg
//   SIM  sim/x.png_simlar_90, sim/y.png_simlar_87             (all similar-image entries)
//   DIR  folders d1, d2 with 300 bytes each                   (a folder group)
//   GONE gone/missing.jpg, dup/a.jpg                          (the first file vanished)
//   REAL real/x.jpg_simlar_5, real/y.jpg_simlar_5              (real files so named), real/x.jpg beside them
//   DOC  doc/r.pdf, doc/r2.pdf                                 selected: both
class tst_TImageModel : public QObject
{
    Q_OBJECT

private:
    // Holds the real files for the whole run and deletes them when the test object is destroyed.
    // Its path differs from run to run, so expected paths are built with at() and never written as
    // literals.
    QTemporaryDir dir;
    // Only joins the names and does not look at the disk, so it also serves for gone/missing.jpg
    // and for entries with a similarity suffix, which are not files.
    QString at(const QString &name) const { return dir.filePath(name); }
    // A fixed time given to dup/a.jpg, so that the date tests can compare with the literal text
    // 2024/05/06 07:08:09 instead of the time the test was run.
    QDateTime fileTime() const { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); }

    // Puts six groups into the store, the number that the rowCount() checks after loadAllGroups()
    // rely on. A group added here changes those counts, and possibly the first rows that
    // loadAllGroupsDropsFilters() expects.
    void fillStore()
    {
        // Emptying comes first because earlier tests remove files, change selections and add
        // groups of their own in the same store.
        TFileData &store = emptyStore();
        store.addFileGroup("DUP", { at("dup/a.jpg"), at("dup/b.jpg") });
        store.setSelectedFiles("DUP", { at("dup/b.jpg") });
        // Neither of these names exists on disk; only sim/x.png and sim/y.png do. That is what
        // makes them similar-image entries, with 90 and 87 as their similarity.
        store.addFileGroup("SIM", { at("sim/x.png_simlar_90"), at("sim/y.png_simlar_87") });
        // The 300 is the total of one folder, 100 + 200 bytes as initTestCase() writes them, so
        // the group as a whole comes to 600.
        store.addDirGroup("DIR", { { at("d1"), 2, 300 }, { at("d2"), 2, 300 } });
        store.addFileGroup("GONE", { at("gone/missing.jpg"), at("dup/a.jpg") });
        // These names have the same form as the SIM entries, but here files with exactly these
        // names exist, so they must be taken as they stand. real/x.jpg also exists, so a wrongly
        // cut suffix would find a real but different file.
        store.addFileGroup("REAL", { at("real/x.jpg_simlar_5"), at("real/y.jpg_simlar_5") });
        store.addFileGroup("DOC", { at("doc/r.pdf"), at("doc/r2.pdf") });
        store.setSelectedFiles("DOC", { at("doc/r.pdf"), at("doc/r2.pdf") });
    }

    // A row of key, whose group /x/name, /y/name the store holds (the row reads its name there).
    static GroupItem row(const QString &key, const QString &name, qint64 size, int fileCount, int selected, int type)
    {
        // The item built below carries no name, so the store has to know the group before a model
        // sorts or filters by name. The call is therefore a needed side effect, and sorting()
        // calls this function for that effect alone.
        TFileData::instance()->addSimilarGroup(key, { "/x/" + name, "/y/" + name });
        GroupItem item;
        item.key = key;
        item.size = size;
        item.fileCount = fileCount;
        item.selectedCount = selected;
        item.type = type;
        return item;
    }

    // Reads the keys through data() in row order, so the result reflects the filter and the sort
    // in force, just as a view would show them.
    static QStringList shownKeys(const TImageModel &model)
    {
        // An empty model gives an empty list, since the loop then does not run.
        QStringList keys;
        for (int r = 0; r < model.rowCount(); ++r)
            keys << model.index(r, 0).data(TImageModel::KeyRole).toString();
        return keys;
    }

    // DUP's two files and SIM's two entries as image rows, DUP first.
    QList<ImageItem> imageRows() const
    {
        // The two numbers are the group index and the type, which the GroupIndexRole and TypeRole
        // checks read back as 0 and 1. The last list names the selected files. Resulting rows: 0
        // is dup/a.jpg, 1 is dup/b.jpg and marked, 2 is sim/x.png at 90, 3 is sim/y.png at 87.
        // Many tests use these row numbers directly.
        QList<ImageItem> rows
            = TImageModel::buildImageItems("DUP", { at("dup/a.jpg"), at("dup/b.jpg") }, 0, 1, { at("dup/b.jpg") });
        rows += TImageModel::buildImageItems("SIM", { at("sim/x.png_simlar_90"), at("sim/y.png_simlar_87") }, 1, 1, {});
        return rows;
    }

private slots:
    void initTestCase()
    {
        // A failed check here makes Qt Test skip the test functions, which could not give a useful
        // result without the files.
        QVERIFY(dir.isValid());
        writePicture(at("dup/a.jpg"), 32, 20, 1, fileTime());
        // Copied rather than drawn again, so both files have the same bytes and the group's size
        // is exactly twice that of one file. dup/a.jpg must have been written before this line.
        QVERIFY(QFile::copy(at("dup/a.jpg"), at("dup/b.jpg")));
        // Written without a suffix, so the entries sim/x.png_simlar_90 and sim/y.png_simlar_87
        // resolve to these files and not to files of their own name.
        writePicture(at("sim/x.png"), 40, 30, 2);
        writePicture(at("sim/y.png"), 40, 30, 3);
        // Both folders get 100 + 200 = 300 bytes, matching the folder sizes that fillStore()
        // states.
        writeBytes(at("d1/f1"), QByteArray(100, 'a'));
        writeBytes(at("d1/f2"), QByteArray(200, 'b'));
        writeBytes(at("d2/f1"), QByteArray(100, 'a'));
        writeBytes(at("d2/f2"), QByteArray(200, 'b'));
        // 50 bytes here against 10 in real/x.jpg: the different sizes show which of the two files
        // a row was built from. The content is plain bytes and no picture, so no resolution can be
        // read from it.
        writeBytes(at("real/x.jpg_simlar_5"), QByteArray(50, 'r'));
        writeBytes(at("real/y.jpg_simlar_5"), QByteArray(50, 'r'));
        writeBytes(at("real/x.jpg"), QByteArray(10, 'x'));
        writeBytes(at("doc/r.pdf"), QByteArray(70, 'p'));
        writeBytes(at("doc/r2.pdf"), QByteArray(70, 'p'));
    }

    // Qt Test calls this before every test function and once more for each data row, so no case
    // sees the store changes of the case before it.
    void init() { fillStore(); }

    // One row for each group of the store, with the values its group row must show. Path, type and
    // size follow from the group's first file, except for the folder group, whose size is a sum.
    void groupRows_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("type");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("fileCount");
        QTest::addColumn<int>("selectedCount");

        // Sizes of encoded pictures depend on the encoder, so they are read from disk instead of
        // being written as numbers. initTestCase() has already run when a data function is called.
        const qint64 jpg = QFileInfo(at("dup/a.jpg")).size();
        const qint64 png = QFileInfo(at("sim/x.png")).size();
        QTest::newRow("duplicates") << "DUP" << at("dup/a.jpg") << 1 << 2 * jpg << 2 << 1;
        // The expected size is the size of x.png times the two entries; the size of y.png does not
        // enter it.
        QTest::newRow("all similar: the path without suffix, every entry counted")
            << "SIM" << at("sim/x.png") << 1 << 2 * png << 2 << 0;
        // Folder sizes are added, 300 + 300 = 600, and the count is the number of folders, 2, not
        // the four files inside them.
        QTest::newRow("folder group: type 6, folder sizes summed") << "DIR" << at("d1") << 6 << qint64(600) << 2 << 0;
        // The second file, dup/a.jpg, is an existing picture, yet the row shows type 7 and size 0,
        // because the first file alone decides both. The vanished file still counts among the two.
        QTest::newRow("vanished first file") << "GONE" << at("gone/missing.jpg") << 7 << qint64(0) << 2 << 0;
        // Had the suffix been cut off, the path would be real/x.jpg and the size 2 x 10 = 20. As
        // the file itself, it gives 2 x 50 = 100.
        QTest::newRow("a real file named like an entry is itself, not x.jpg")
            << "REAL" << at("real/x.jpg_simlar_5") << 7 << qint64(100) << 2 << 0;
        // 2 x 70 = 140 bytes, with both files selected in fillStore().
        QTest::newRow("documents") << "DOC" << at("doc/r.pdf") << 2 << qint64(140) << 2 << 2;
    }

    // Loads all groups and looks at one of them, found by its key, so the check does not depend on
    // where the sort put the row.
    void groupRows()
    {
        QFETCH(QString, key);
        QFETCH(QString, path);
        QFETCH(int, type);
        QFETCH(qint64, size);
        QFETCH(int, fileCount);
        QFETCH(int, selectedCount);

        TImageModel model(TImageModel::ListView, 50);
        model.loadAllGroups(TImageModel::SortByName);
        QCOMPARE(model.rowCount(), 6);
        const int r = model.shownGroupRowOf(key);
        QVERIFY(r >= 0);
        const QModelIndex index = model.index(r, 0);
        QCOMPARE(index.data(TImageModel::PathRole).toString(), path);
        QCOMPARE(index.data(TImageModel::NameRole).toString(), QFileInfo(path).fileName());
        QCOMPARE(index.data(TImageModel::TypeRole).toInt(), type);
        // The role returns text, so the expected byte count goes through the same formatting
        // before it is compared.
        QCOMPARE(index.data(TImageModel::SizeTextRole).toString(), formatFileSize(size));
        QCOMPARE(index.data(TImageModel::FileCountRole).toInt(), fileCount);
        QCOMPARE(index.data(TImageModel::SelectedCountRole).toInt(), selectedCount);
        // shownGroupRowOf() searches the rows a filter lets through, groupRowOf() the full list.
        // With no filter, both must find the group.
        QCOMPARE(model.groupRowOf(key) >= 0, true);
    }

    // Each row asks one model for one role in one column. groupRow chooses between the DUP group
    // row and the image row of dup/a.jpg.
    void roles_data()
    {
        QTest::addColumn<bool>("groupRow");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");

        const QString a = at("dup/a.jpg");
        // An invalid QVariant, which is how an item model says that it has nothing for a role. It
        // differs from an empty text or a false value, and the comparison in roles() tells them
        // apart.
        const QVariant none;
        QTest::newRow("group path") << true << 0 << int(TImageModel::PathRole) << QVariant(a);
        QTest::newRow("group key") << true << 0 << int(TImageModel::KeyRole) << QVariant("DUP");
        QTest::newRow("group files") << true << 0 << int(TImageModel::FilesRole)
                                     << QVariant(QStringList { a, at("dup/b.jpg") });
        QTest::newRow("group name") << true << 0 << int(TImageModel::NameRole) << QVariant("a.jpg");
        // A group row cannot be checked, but it answers this role with false, unlike date,
        // resolution and similarity, where it returns nothing.
        QTest::newRow("group checked is false") << true << 0 << int(TImageModel::CheckedRole) << QVariant(false);
        QTest::newRow("group date: none") << true << 0 << int(TImageModel::DateRole) << none;
        QTest::newRow("group resolution: none") << true << 0 << int(TImageModel::ResolutionRole) << none;
        QTest::newRow("group similarity: none") << true << 0 << int(TImageModel::SimilarityRole) << none;
        QTest::newRow("group role 268: none") << true << 0 << 268 << none;
        QTest::newRow("group display: none") << true << 0 << int(Qt::DisplayRole) << none;
        // A group row has its data in column 0; the same role that gives a path there gives
        // nothing in column 1.
        QTest::newRow("group column 1: none") << true << 1 << int(TImageModel::PathRole) << none;

        QTest::newRow("image path") << false << 0 << int(TImageModel::PathRole) << QVariant(a);
        QTest::newRow("image key") << false << 0 << int(TImageModel::KeyRole) << QVariant("DUP");
        // Image rows are shown in several columns, and the model's own roles must answer in the
        // others too, so that a click in column 5 can still be traced to its group.
        QTest::newRow("image key in column 5") << false << 5 << int(TImageModel::KeyRole) << QVariant("DUP");
        QTest::newRow("image files: none") << false << 0 << int(TImageModel::FilesRole) << none;
        QTest::newRow("image name") << false << 0 << int(TImageModel::NameRole) << QVariant("a.jpg");
        QTest::newRow("image type") << false << 0 << int(TImageModel::TypeRole) << QVariant(1);
        QTest::newRow("image date") << false << 0 << int(TImageModel::DateRole) << QVariant("2024/05/06 07:08:09");
        QTest::newRow("image resolution") << false << 0 << int(TImageModel::ResolutionRole) << QVariant("32x20");
        QTest::newRow("image not checked") << false << 0 << int(TImageModel::CheckedRole) << QVariant(false);
        QTest::newRow("image not similar") << false << 0 << int(TImageModel::SimilarEntryRole) << QVariant(false);
        QTest::newRow("image group index") << false << 0 << int(TImageModel::GroupIndexRole) << QVariant(0);
        // A file that stands in its group under its plain name counts as fully alike, so it gets
        // 100 and not an empty value.
        QTest::newRow("image similarity 100") << false << 0 << int(TImageModel::SimilarityRole) << QVariant(100);
        QTest::newRow("image file count: none") << false << 0 << int(TImageModel::FileCountRole) << none;
        QTest::newRow("image role 269: none") << false << 0 << 269 << none;
        // Qt::CheckStateRole would draw a check box wherever it returns a value, so column 0 alone
        // may answer it. The value is compared as an int.
        QTest::newRow("check state column 0") << false << 0 << int(Qt::CheckStateRole) << QVariant(int(Qt::Unchecked));
        QTest::newRow("check state column 1: none") << false << 1 << int(Qt::CheckStateRole) << none;
        QTest::newRow("column 0 display: none") << false << 0 << int(Qt::DisplayRole) << none;
        QTest::newRow("column 1 path") << false << 1 << int(Qt::DisplayRole) << QVariant(a);
        QTest::newRow("column 2 size") << false << 2 << int(Qt::DisplayRole)
                                       << QVariant(formatFileSize(QFileInfo(a).size()));
        QTest::newRow("column 3 date") << false << 3 << int(Qt::DisplayRole) << QVariant("2024/05/06 07:08:09");
        // The empty icon only marks the expected type. QIcon has no equality operator, so roles()
        // takes another branch for these rows and asks for a non-null icon.
        QTest::newRow("column 4 icon") << false << 4 << int(Qt::DecorationRole) << QVariant(QIcon());
        QTest::newRow("column 5 icon") << false << 5 << int(Qt::DecorationRole) << QVariant(QIcon());
        QTest::newRow("column 3 icon: none") << false << 3 << int(Qt::DecorationRole) << none;
    }

    // Builds both models in each run and asks the one that the data row names.
    void roles()
    {
        QFETCH(bool, groupRow);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, expected);

        TImageModel groups(TImageModel::ListView, 50);
        groups.loadAllGroups(TImageModel::SortByName);
        TImageModel images(TImageModel::IconView, 300);
        images.setImages(imageRows());
        // The group row is found by key since the name sort decides its place; for the image
        // model, row 0 is known to be dup/a.jpg from imageRows().
        const QModelIndex index
            = groupRow ? groups.index(groups.shownGroupRowOf("DUP"), column) : images.index(0, column);
        const QVariant value = index.data(role);
        // Icons are checked by type and by not being null. Comparing the variants would not work,
        // because the expected icon is an empty one.
        if (expected.metaType() == QMetaType::fromType<QIcon>()) {
            QCOMPARE(value.metaType(), expected.metaType());
            QVERIFY(!value.value<QIcon>().isNull());
        } else {
            QCOMPARE(value, expected);
        }
    }

    // Shows when a name ending in a similarity suffix is split and when it is kept. A file that
    // exists under the full name stays whole; otherwise the suffix is cut off and its number
    // becomes the similarity.
    void similarAndMissingRows()
    {
        TImageModel images(TImageModel::IconView, 300);
        QList<ImageItem> rows = imageRows();
        // These become rows 4 and 5, behind the four of imageRows(). The first name exists on
        // disk, the second exists neither with its suffix nor without it.
        rows += TImageModel::buildImageItems("REAL", { at("real/x.jpg_simlar_5"), at("gone/missing.jpg_simlar_70") }, 2,
            7, { at("real/x.jpg_simlar_5") });
        images.setImages(rows);
        // sim/y.png_simlar_87 is split into the path sim/y.png and the similarity 87.
        const QModelIndex similar = images.index(3, 0);
        QCOMPARE(similar.data(TImageModel::PathRole).toString(), at("sim/y.png"));
        QCOMPARE(similar.data(TImageModel::SimilarEntryRole).toBool(), true);
        QCOMPARE(similar.data(TImageModel::SimilarityRole).toInt(), 87);

        // The number 5 in the name must not be read as a similarity, so the row reports 100 and is
        // not a similar entry. Its 50 bytes are not a picture, hence the resolution text -x-.
        const QModelIndex real = images.index(4, 0);
        QCOMPARE(real.data(TImageModel::PathRole).toString(), at("real/x.jpg_simlar_5"));
        QCOMPARE(real.data(TImageModel::SimilarEntryRole).toBool(), false);
        QCOMPARE(real.data(TImageModel::SimilarityRole).toInt(), 100);
        QCOMPARE(real.data(TImageModel::CheckedRole).toBool(), true);
        QCOMPARE(real.data(TImageModel::SizeTextRole).toString(), QString("50 B"));
        QCOMPARE(real.data(TImageModel::ResolutionRole).toString(), QString("-x-"));

        // The suffix is cut and the 70 kept even though gone/missing.jpg does not exist. Details
        // that need the file come back as an empty date and -x-, so a vanished file still gets a
        // row.
        const QModelIndex missing = images.index(5, 0);
        QCOMPARE(missing.data(TImageModel::PathRole).toString(), at("gone/missing.jpg"));
        QCOMPARE(missing.data(TImageModel::SimilarityRole).toInt(), 70);
        QCOMPARE(missing.data(TImageModel::DateRole).toString(), QString());
        QCOMPARE(missing.data(TImageModel::ResolutionRole).toString(), QString("-x-"));
    }

    void flags()
    {
        TImageModel images(TImageModel::IconView, 300);
        images.setImages(imageRows());
        QCOMPARE(int(images.flags(QModelIndex())), 0);
        // 49 is Qt's selectable (1) + user-checkable (16) + enabled (32). Column 3 has 33, the
        // same without the check box, and an invalid index has no flags.
        QCOMPARE(int(images.flags(images.index(0, 0))), 49);
        QCOMPARE(int(images.flags(images.index(0, 3))), 33);
    }

    // Besides the main order, the rows test what decides between equal values, so most sets
    // contain two groups that tie on the sorted value.
    void sorting_data()
    {
        QTest::addColumn<QList<GroupItem>>("rows");
        QTest::addColumn<TImageModel::SortRole>("role");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QStringList>("keys");

        // The rows' names are their groups' in the store, which each test run fills anew (sorting()).
        const QList<GroupItem> names { row("a", "a.jpg", 1, 2, 0, 1), row("B", "B.jpg", 1, 2, 0, 1),
            row("c", "c.jpg", 1, 2, 0, 1) };
        // Case-sensitive order goes by character code: B is 66 and a is 97, so B comes first.
        QTest::newRow("name ascending, case-sensitive: B before a")
            << names << TImageModel::SortByName << false << QStringList { "B", "a", "c" };
        QTest::newRow("name descending") << names << TImageModel::SortByName << true << QStringList { "c", "a", "B" };

        // Sizes are 10, 30, 20 and counts 3, 3, 5. Groups one and two tie at count 3 and differ in
        // their selected files, 1 against 2.
        const QList<GroupItem> counts { row("one", "1", 10, 3, 1, 1), row("two", "2", 30, 3, 2, 2),
            row("three", "3", 20, 5, 0, 5) };
        QTest::newRow("size ascending") << counts << TImageModel::SortBySize << false
                                        << QStringList { "one", "three", "two" };
        QTest::newRow("count descending, ties by selected")
            << counts << TImageModel::SortByCount << true << QStringList { "three", "two", "one" };
        // Ascending turns the tie rule round as well: with count 3 each, one (1 selected) now
        // stands before two (2 selected).
        QTest::newRow("count ascending, ties by selected")
            << counts << TImageModel::SortByCount << false << QStringList { "one", "two", "three" };

        // img3 and img5 share type 1, so the larger count, 5, puts img5 first when descending.
        const QList<GroupItem> types { row("img3", "1", 1, 3, 0, 1), row("img5", "2", 1, 5, 0, 1),
            row("doc", "3", 1, 2, 0, 2) };
        QTest::newRow("type descending, ties by count")
            << types << TImageModel::SortByType << true << QStringList { "doc", "img5", "img3" };

        // The first two tie at one selected file, and the count of 4 puts s1n4 before s1n2.
        const QList<GroupItem> selected { row("s1n2", "1", 1, 2, 1, 1), row("s1n4", "2", 1, 4, 1, 1),
            row("s3n2", "3", 1, 2, 3, 1) };
        QTest::newRow("selected descending, ties by count")
            << selected << TImageModel::SortBySelected << true << QStringList { "s3n2", "s1n4", "s1n2" };
        // An unknown sort value must leave the rows as they were appended and not fall back to one
        // of the known orders.
        QTest::newRow("a role outside 0 to 4 keeps the order")
            << selected << TImageModel::SortRole(7) << true << QStringList { "s1n2", "s1n4", "s3n2" };
    }

    void sorting()
    {
        QFETCH(QList<GroupItem>, rows);
        QFETCH(TImageModel::SortRole, role);
        QFETCH(bool, descending);
        QFETCH(QStringList, keys);

        // init() has emptied the store since the data function ran, so the groups are registered
        // again before the model reads their names. Names are rebuilt from the keys, which gives
        // the name set the same names as before; the other sets do not sort by name.
        for (const GroupItem &item : rows)
            row(item.key, item.key + ".jpg", item.size, item.fileCount, item.selectedCount, item.type);
        TImageModel model(TImageModel::ListView, 50);
        model.appendGroups(rows);
        model.sortGroups(role, descending);
        QCOMPARE(shownKeys(model), keys);
        // The full rows keep their order and are still found by key.
        for (const GroupItem &item : rows)
            QCOMPARE(model.shownGroups().at(model.shownGroupRowOf(item.key)).key, item.key);
    }

    // The highlight and the current index stay on their group; the sort is a layout change.
    void sortMovesTheHighlightWithItsGroup()
    {
        // A selection model keeps persistent indexes, and these follow their rows only if the
        // model updates them while it sorts. Otherwise the highlight would stay at row 0 and end
        // up on another group.
        TImageModel model(TImageModel::ListView, 50);
        model.appendGroups({ row("a", "a", 1, 2, 0, 1), row("b", "b", 3, 2, 0, 1), row("c", "c", 2, 2, 0, 1) });
        QItemSelectionModel selection(&model);
        selection.setCurrentIndex(model.index(0, 0), QItemSelectionModel::ClearAndSelect);
        // Both spies are created after the rows are in place, so they count only what the sort and
        // the later steps send.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);

        // Sizes are a = 1, b = 3, c = 2, so the descending order is b, c, a and group a moves from
        // row 0 to row 2.
        model.sortGroups(TImageModel::SortBySize, true);
        QCOMPARE(shownKeys(model), QStringList({ "b", "c", "a" }));
        QCOMPARE(layout.count(), 1);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(selection.currentIndex().data(TImageModel::KeyRole).toString(), QString("a"));
        QCOMPARE(selection.selectedIndexes().size(), 1);
        QCOMPARE(selection.selectedIndexes().first().row(), 2);

        // A count written by key lands on its group wherever it now stands.
        model.setSelectedCount(QString("a"), 2);
        // Group a now stands at row 2. Row 0, where it was before the sort, belongs to b and must
        // keep its count of 0.
        QCOMPARE(model.index(2, 0).data(TImageModel::SelectedCountRole).toInt(), 2);
        QCOMPARE(model.index(0, 0).data(TImageModel::SelectedCountRole).toInt(), 0);
    }

    // Lists which combinations of model, column and role accept a new mark. Row -1 stands for an
    // invalid index.
    void setDataRefusals_data()
    {
        QTest::addColumn<bool>("groupModel");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("group rows take no check") << true << 0 << 0 << int(TImageModel::CheckedRole) << false;
        QTest::newRow("check state on column 1") << false << 0 << 1 << int(Qt::CheckStateRole) << false;
        QTest::newRow("display role") << false << 0 << 0 << int(Qt::DisplayRole) << false;
        QTest::newRow("invalid index") << false << -1 << 0 << int(TImageModel::CheckedRole) << false;
        QTest::newRow("check state on column 0") << false << 0 << 0 << int(Qt::CheckStateRole) << true;
        // The model's own CheckedRole is accepted in every column tested here, while
        // Qt::CheckStateRole is tied to column 0, where the check box is drawn.
        QTest::newRow("checked role on column 4") << false << 0 << 4 << int(TImageModel::CheckedRole) << true;
    }

    // A refused write must leave no trace: setData() returns false and neither signal is sent. An
    // accepted one sends each signal exactly once.
    void setDataRefusals()
    {
        QFETCH(bool, groupModel);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(bool, accepted);

        TImageModel groups(TImageModel::ListView, 50);
        groups.loadAllGroups(TImageModel::SortByName);
        TImageModel images(TImageModel::IconView, 300);
        images.setImages(imageRows());
        TImageModel &model = groupModel ? groups : images;
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy selected(&model, &TImageModel::onItemSelectedChange);

        const QModelIndex index = row < 0 ? QModelIndex() : model.index(row, column);
        // Qt::Checked is 2 and is sent as an int under both roles, so the model has to treat it as
        // set and not compare it with 1. The last argument comes back as the fifth argument of
        // onItemSelectedChange.
        QCOMPARE(model.setData(index, QVariant(int(Qt::Checked)), role, true), accepted);
        QCOMPARE(changed.count(), accepted ? 1 : 0);
        QCOMPARE(selected.count(), accepted ? 1 : 0);
        if (accepted) {
            // One mark lies behind both roles, so writing through either must be visible through
            // the other.
            QCOMPARE(images.index(0, 0).data(TImageModel::CheckedRole).toBool(), true);
            QCOMPARE(images.index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
            // The signal carries the group key besides the path, because a path alone does not say
            // which group is meant when a file stands in two of them.
            const QList<QVariant> args = selected.takeFirst();
            QCOMPARE(args.at(0).toString(), QString("DUP"));
            QCOMPARE(args.at(1).toString(), at("dup/a.jpg"));
            QCOMPARE(args.at(2).toBool(), true);
            QCOMPARE(args.at(3).toInt(), 0);
            QCOMPARE(args.at(4).toBool(), true);
        }
    }

    // Setting a mark that is already set returns false and sends no dataChanged. Whether
    // onItemSelectedChange is still sent depends on the last argument: with false it stays silent,
    // with true it is sent once.
    void setDataUnchanged()
    {
        TImageModel images(TImageModel::IconView, 300);
        images.setImages(imageRows());
        QSignalSpy changed(&images, &QAbstractItemModel::dataChanged);
        QSignalSpy selected(&images, &TImageModel::onItemSelectedChange);
        // Row 1 (dup/b.jpg) is selected already.
        QVERIFY(!images.setData(images.index(1, 0), true, TImageModel::CheckedRole, false));
        QCOMPARE(selected.count(), 0);
        QVERIFY(!images.setData(images.index(1, 0), true, TImageModel::CheckedRole, true));
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().at(4).toBool(), true);
        QCOMPARE(changed.count(), 0);
    }

    // A mark set while a filter hides some rows is still there when the filter changes.
    void checkSurvivesFilterChange()
    {
        // Rows a filter shows are built from the full rows, so a mark written only to the shown
        // row would be lost at the next filterByShow().
        TImageModel images(TImageModel::IconView, 300);
        images.setImages(imageRows());
        images.filterByShow(1, 0); // selected only: dup/b.jpg
        QCOMPARE(images.rowCount(), 1);
        // Shown row 0 is dup/b.jpg here, which is row 1 of the full list. The write has to find
        // the full row by key and path, not by the shown row number.
        QVERIFY(images.setData(images.index(0, 0), false, TImageModel::CheckedRole, true));
        images.filterByShow(0, 0); // exact duplicates: both dup rows
        QCOMPARE(images.rowCount(), 2);
        QVERIFY(images.setData(images.index(0, 0), true, TImageModel::CheckedRole, true));
        // With a limit of 0 nothing is hidden, so all four rows are back. dup/a.jpg must be marked
        // and dup/b.jpg unmarked, the reverse of how imageRows() built them.
        images.filterByShow(2, 0);
        QCOMPARE(images.rowCount(), 4);
        QCOMPARE(images.index(0, 0).data(TImageModel::CheckedRole).toBool(), true);
        QCOMPARE(images.index(1, 0).data(TImageModel::CheckedRole).toBool(), false);
    }

    // One file standing in two groups has a mark per group.
    void samePathInTwoGroups()
    {
        // The rows are G1 with a and b at 0 and 1, then G2 with a and x.png at 2 and 3. The same
        // path is found at 0 or at 2 depending on the key, so a lookup by path alone would mix the
        // two up.
        const QString a = at("dup/a.jpg");
        TImageModel images(TImageModel::IconView, 300);
        QList<ImageItem> rows = TImageModel::buildImageItems("G1", { a, at("dup/b.jpg") }, 0, 1, {});
        rows += TImageModel::buildImageItems("G2", { a, at("sim/x.png") }, 1, 1, {});
        images.setImages(rows);
        QCOMPARE(images.imageRowOf("G1", a), 0);
        QCOMPARE(images.imageRowOf("G2", a), 2);
        QCOMPARE(images.shownImageRowOf("G2", a), 2);

        QVERIFY(images.setData(images.index(2, 0), true, TImageModel::CheckedRole, true));
        images.filterByShow(2, 0);
        QCOMPARE(images.index(0, 0).data(TImageModel::CheckedRole).toBool(), false);
        QCOMPARE(images.index(2, 0).data(TImageModel::CheckedRole).toBool(), true);
        // Only the marked row is left. Had the mark also reached G1, there would be two.
        images.filterByShow(1, 0);
        QCOMPARE(images.rowCount(), 1);
        QCOMPARE(images.index(0, 0).data(TImageModel::KeyRole).toString(), QString("G2"));
    }

    // A batch leaves the model as one removal per run of shown rows, never a reset: the current row, the
    // selection and every lookup follow, and rows a filter hides go from the full list too.
    void batchedRemovalKeepsItsBookkeeping_data()
    {
        QTest::addColumn<QList<int>>("gone"); // of K's ten files
        QTest::addColumn<QList<QList<int>>>("runs"); // the rows each removal reported, in order
        QTest::newRow("one run") << QList<int> { 2, 3, 4 } << QList<QList<int>> { { 3, 5 } };
        // Shown rows: 1 to 5 hold f0 to f4, 6 to 9 hold f6 to f9 (f5 hidden).
        QTest::newRow("scattered, the hidden one too")
            << QList<int> { 9, 0, 5, 6, 7, 2 } << QList<QList<int>> { { 1, 1 }, { 3, 3 }, { 6, 7 }, { 9, 9 } };
        // An empty list of paths means the whole group. f4 and f6 are neighbours on screen because
        // f5 is hidden, so the nine shown files leave as one run, rows 1 to 9.
        QTest::newRow("the whole group") << QList<int> {} << QList<QList<int>> { { 1, 9 } };
    }

    // Removes files of group K from a filtered model and then compares the signals, the shown
    // rows, the lookups, the selection and the full list with what each should be afterwards.
    void batchedRemovalKeepsItsBookkeeping()
    {
        QFETCH(QList<int>, gone);
        QFETCH(QList<QList<int>>, runs);
        // A, then K's ten files (K/f5 is a similar entry a filter hides), then B.
        QList<ImageItem> rows { fileRow("/a", "A") };
        for (int i = 0; i < 10; ++i) {
            rows.append(fileRow(QString("/k/f%1").arg(i), "K"));
            // f5 is made a similar entry at 60 so that the filter below, with its limit of 61,
            // hides it while it stays in the full list.
            if (i == 5) {
                rows.last().isSimilar = true;
                rows.last().similarity = 60;
            }
        }
        rows.append(fileRow("/b", "B"));
        TImageModel images(TImageModel::IconView, 300);
        images.setImages(rows);
        // Watches each signal from here on and fails the test if the model breaks the item-model
        // rules, for example if rowCount() does not fit an announced removal.
        QAbstractItemModelTester tester(&images, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Only the rows at 60 % are hidden: K/f5 is shown again when the filter goes.
        images.filterByShow(2, 61);
        // /a, nine of K's ten files and /b make 11 shown rows.
        QCOMPARE(images.rowCount(), 11);
        // One selected row lies before the removed block and one after it. /a must stay in place,
        // and /b must move up with its row and remain current.
        QItemSelectionModel selection(&images);
        const int bRow = images.shownImageRowOf("B", "/b");
        selection.setCurrentIndex(images.index(bRow, 0), QItemSelectionModel::ClearAndSelect);
        selection.select(images.index(0, 0), QItemSelectionModel::Select);

        QSignalSpy removed(&images, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&images, &QAbstractItemModel::modelReset);
        QStringList paths;
        for (int i : gone)
            paths << QString("/k/f%1").arg(i);
        images.removeImages("K", paths);
        // Runs are told last-shown-row numbers as they are when each removal happens.
        QList<QList<int>> told;
        for (const QList<QVariant> &signal : std::as_const(removed))
            told.append({ signal.at(1).toInt(), signal.at(2).toInt() });
        QList<QList<int>> expected;
        // Each removal shifts the rows behind it, so the later runs are expected at lower numbers.
        // For the scattered case, 1-1, 3-3, 6-7, 9-9 become 1-1, 2-2, 4-5, 5-5, which also
        // requires the runs to be removed from front to back.
        int shift = 0;
        for (const QList<int> &run : std::as_const(runs)) {
            expected.append({ run.at(0) - shift, run.at(1) - shift });
            shift += run.at(1) - run.at(0) + 1;
        }
        QCOMPARE(told, expected);
        QCOMPARE(reset.count(), 0);

        QStringList left;
        for (int i = 0; i < 10; ++i) {
            const QString path = QString("/k/f%1").arg(i);
            // An empty list in gone means that everything was removed, so nothing of K is left
            // over in that case.
            if (!gone.isEmpty() && !gone.contains(i))
                left << path;
        }
        QStringList shown;
        for (int r = 0; r < images.rowCount(); ++r)
            shown << images.index(r, 0).data(TImageModel::PathRole).toString();
        QStringList expectedShown = QStringList { "/a" } + left + QStringList { "/b" };
        // f5 may still be in the full list, but the filter keeps it off the screen, so it does not
        // belong in the expected shown rows.
        expectedShown.removeAll("/k/f5");
        QCOMPARE(shown, expectedShown);
        // Lookups answer for the new rows.
        for (int r = 0; r < shown.size(); ++r)
            QCOMPARE(images.shownImageRowOf(images.shownImages().at(r).groupKey, shown.at(r)), r);
        // The paths must be gone from the full list as well. For the whole group this list is
        // empty, and the final row count covers that case.
        for (const QString &path : std::as_const(paths))
            QCOMPARE(images.imageRowOf("K", path), -1);
        QCOMPARE(selection.currentIndex().data(TImageModel::PathRole).toString(), QString("/b"));
        QVERIFY(selection.isSelected(images.index(0, 0)));
        QCOMPARE(selection.selectedIndexes().size(), 2);

        // The hidden file left the full list only when it was asked for.
        images.filterByShow(2, 0);
        QCOMPARE(images.imageRowOf("K", "/k/f5") >= 0, !gone.isEmpty() && !gone.contains(5));
        // The 2 are /a and /b. After the scattered removal, f1, f3, f4 and f8 are left, which
        // makes 6 rows.
        QCOMPARE(images.rowCount(), 2 + int(left.size()));
    }

    void removeGroupsInOneBatch()
    {
        TImageModel groups(TImageModel::ListView, 50);
        QList<GroupItem> rows;
        for (const char *key : { "A", "B", "C", "D", "E" })
            rows.append(groupRow(key, QString("/%1.txt").arg(key).toLower(), 2));
        TFileData::instance()->addSimilarGroup("D", { "/hidden.txt", "/twin/hidden.txt" });
        groups.appendGroups(rows);
        QAbstractItemModelTester tester(&groups, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Several filters follow one another and each replaces the one before. Only the last is in
        // force when the groups are removed, so stale row lookups from the earlier ones would show
        // up below.
        groups.filterByName(".txt");
        groups.filterByName("a.txt");
        groups.filterByName("");
        groups.filterByName("t"); // D ("hidden.txt") stays, all do
        QItemSelectionModel selection(&groups);
        selection.setCurrentIndex(groups.index(groups.shownGroupRowOf("C"), 0), QItemSelectionModel::ClearAndSelect);
        QSignalSpy removed(&groups, &QAbstractItemModel::rowsRemoved);
        // A and B are neighbours and leave as one run, E as a second, hence two signals for three
        // groups. The unknown key is skipped and not counted.
        QCOMPARE(groups.removeGroups({ "A", "B", "E", "NONE" }), 3);
        QCOMPARE(removed.count(), 2);
        QCOMPARE(shownKeys(groups), QStringList({ "C", "D" }));
        QCOMPARE(selection.currentIndex().data(TImageModel::KeyRole).toString(), QString("C"));
        QCOMPARE(groups.shownGroupRowOf("D"), 1);
        QCOMPARE(groups.groupRowOf("E"), -1);

        // A group a filter hides goes quietly from the full list.
        groups.filterByName("c.txt");
        // Clearing the spy drops the two signals of the batch above, so that the count of 0 speaks
        // for the hidden group alone.
        removed.clear();
        QVERIFY(groups.removeGroup("D"));
        QCOMPARE(removed.count(), 0);
        groups.filterByName("");
        QCOMPARE(shownKeys(groups), QStringList({ "C" }));
    }

    // The model has four rows. A range that is not wholly inside it is refused as a whole: row 3
    // with count 2 would end past row 3, so not even row 3 is removed.
    void removeRowsBounds_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("removed");
        QTest::newRow("count 0") << 0 << 0 << false;
        QTest::newRow("negative row") << -1 << 1 << false;
        QTest::newRow("past the end") << 3 << 2 << false;
        QTest::newRow("the last row") << 3 << 1 << true;
        QTest::newRow("all rows") << 0 << 4 << true;
    }

    void removeRowsBounds()
    {
        QFETCH(int, row);
        QFETCH(int, count);
        QFETCH(bool, removed);
        TImageModel images(TImageModel::IconView, 300);
        images.setImages(imageRows());
        QCOMPARE(images.removeRows(row, count), removed);
        // The refused calls must leave all four rows in place; the accepted ones leave 3 or 0.
        QCOMPARE(images.rowCount(), removed ? 4 - count : 4);
        // The full list lost the same rows: a filter cannot bring them back.
        images.filterByShow(2, 0);
        QCOMPARE(images.rowCount(), removed ? 4 - count : 4);
    }

    // Each row gives a group's entries, the file to remove and the entries that should be left. An
    // empty remainder means that the row itself has to disappear, as one file alone is no longer a
    // group.
    void removeGroupFile_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QStringList>("left");

        QTest::newRow("two files: the row goes")
            << QStringList { "dup/a.jpg", "dup/b.jpg" } << "dup/a.jpg" << QStringList();
        QTest::newRow("three files: two stay, the first takes the row") << QStringList { "dup/a.jpg", "dup/b.jpg",
            "doc/r.pdf" } << "dup/a.jpg" << QStringList { "dup/b.jpg", "doc/r.pdf" };
        // Removing sim/x.png also takes its entry with the suffix, so two of the four entries go
        // and not just one.
        QTest::newRow("the file's similar-image entries go with it")
            << QStringList { "sim/x.png", "sim/x.png_simlar_90", "dup/a.jpg", "dup/b.jpg" } << "sim/x.png"
            << QStringList { "dup/a.jpg", "dup/b.jpg" };
        // The row follows the store, whose rule reads entries as text (TFileData::removeFile).
        QTest::newRow("an entry spelled as the file's similar form goes with it")
            << QStringList { "real/x.jpg", "real/x.jpg_simlar_5", "real/y.jpg_simlar_5", "dup/a.jpg" } << "real/x.jpg"
            << QStringList { "real/y.jpg_simlar_5", "dup/a.jpg" };
    }

    // Takes one file out of a group in the store and then in the model, and checks both the
    // changed row and an untouched neighbour.
    void removeGroupFile()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, removed);
        QFETCH(QStringList, left);

        QStringList files;
        for (const QString &entry : entries)
            files << at(entry);
        // The six groups from init() are dropped, so the model holds just K and OTHER and the row
        // counts below are easy to follow.
        TFileData &store = emptyStore();
        store.addFileGroup("K", files);
        // A second group, so that the row lookups can be checked after K's row has gone or
        // changed.
        store.addFileGroup("OTHER", { at("doc/r.pdf"), at("doc/r2.pdf") });
        TImageModel model(TImageModel::ListView, 50);
        model.loadAllGroups(TImageModel::SortByName);
        // The window takes the file from the store first; the row follows what the store holds then.
        store.removeFile("K", at(removed));
        // Swapping this call with the one above would let the model read a group that still
        // contains the file.
        model.removeGroupFile("K", at(removed));

        QCOMPARE(model.shownGroupRowOf("OTHER") >= 0, true);
        QCOMPARE(model.shownGroups().at(model.shownGroupRowOf("OTHER")).key, QString("OTHER"));
        QCOMPARE(model.groupRowOf("OTHER") >= 0, true);
        const int r = model.shownGroupRowOf("K");
        if (left.isEmpty()) {
            // Both lookups must give -1, or a later access by key would land on another group's
            // row.
            QCOMPARE(r, -1);
            QCOMPARE(model.groupRowOf("K"), -1);
            QCOMPARE(model.rowCount(), 1);
            return;
        }
        QStringList expected;
        for (const QString &entry : left)
            expected << at(entry);
        const QModelIndex index = model.index(r, 0);
        QCOMPARE(index.data(TImageModel::FilesRole).toStringList(), expected);
        QCOMPARE(index.data(TImageModel::FileCountRole).toInt(), int(left.size()));
        QCOMPARE(index.data(TImageModel::PathRole).toString(), expected.first());
        // The first remaining file's size is multiplied by the number of entries. With dup/b.jpg
        // and doc/r.pdf left, this is twice the size of dup/b.jpg, whatever the size of the PDF.
        QCOMPARE(index.data(TImageModel::SizeTextRole).toString(),
            formatFileSize(QFileInfo(expected.first()).size() * left.size()));
        // Mirrored into the full row: a filter change shows the same.
        model.filterByName(QString());
        QCOMPARE(model.index(model.shownGroupRowOf("K"), 0).data(TImageModel::FileCountRole).toInt(), int(left.size()));
    }

    // Without a filter the full and the shown rows are one list: a removal takes the rows from both, and a path
    // standing twice in a group loses its first row only, as a lookup by path finds it.
    void removeImagesWithoutAFilter()
    {
        using resultsfixtures::fileRow;
        // Rows 0 to 7 are f0 to f7, row 8 is f2 again and row 9 is /b in group B.
        QList<ImageItem> rows;
        for (int i = 0; i < 8; ++i)
            rows.append(fileRow(QString("/k/f%1").arg(i), "K"));
        rows.append(fileRow("/k/f2", "K"));
        rows.append(fileRow("/b", "B"));
        TImageModel images(TImageModel::IconView, 300);
        QAbstractItemModelTester tester(&images, QAbstractItemModelTester::FailureReportingMode::QtTest);
        images.setImages(rows);
        // Six paths are given but four rows go: f0, the first f2, f3 and f6. /b belongs to another
        // group, so it does not match under K, and naming f2 twice does not take its second row.
        QCOMPARE(images.removeImages("K", { "/k/f0", "/k/f2", "/k/f3", "/k/f6", "/b", "/k/f2" }), 4);
        const QStringList left { "/k/f1", "/k/f4", "/k/f5", "/k/f7", "/k/f2", "/b" };
        QStringList shown;
        for (const ImageItem &row : images.shownImages())
            shown << row.path;
        QCOMPARE(shown, left);
        // A filter's rebuild from the full rows brings nothing back.
        images.filterByShow(2, 0);
        shown.clear();
        for (const ImageItem &row : images.shownImages())
            shown << row.path;
        QCOMPARE(shown, left);
        // The remaining f2 was row 8 and is now row 4. The lookup must have moved on to it when
        // the first f2 was removed.
        QCOMPARE(images.shownImageRowOf("K", "/k/f2"), 4);
    }

    void removeGroupKeepsOtherRowsFound()
    {
        TImageModel model(TImageModel::ListView, 50);
        model.loadAllGroups(TImageModel::SortByName);
        QVERIFY(model.removeGroup("DIR"));
        // The key is unknown after the first removal, so the second call returns false and changes
        // nothing.
        QVERIFY(!model.removeGroup("DIR"));
        // Checks by key that each remaining group is still found at its own row, since the rows
        // behind DIR have moved up by one.
        for (const QString &key : QStringList { "DUP", "SIM", "GONE", "REAL", "DOC" }) {
            const int full = model.groupRowOf(key);
            QVERIFY(full >= 0);
            QCOMPARE(model.shownGroups().at(model.shownGroupRowOf(key)).key, key);
        }
        QCOMPARE(model.rowCount(), 5);
    }

    // Rules write the store; the rows follow, shown or hidden by a filter.
    void refreshFromStore()
    {
        TImageModel images(TImageModel::IconView, 300);
        images.setImages(imageRows());
        images.filterByShow(0, 0); // only the two exact duplicates
        TFileData &store = *TFileData::instance();
        // The selection moves from b.jpg to a.jpg, so both shown rows change. The mark for
        // sim/y.png lands on a row that the filter hides.
        store.setSelectedFiles("DUP", { at("dup/a.jpg") });
        store.setSelectedFiles("SIM", { at("sim/y.png") });
        QSignalSpy changed(&images, &QAbstractItemModel::dataChanged);
        images.refreshCheckStates();
        // Two changes for the two shown rows; the hidden row gets its mark without a signal.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(images.index(0, 0).data(TImageModel::CheckedRole).toBool(), true);
        QCOMPARE(images.index(1, 0).data(TImageModel::CheckedRole).toBool(), false);
        images.filterByShow(2, 0);
        // Row 3 is sim/y.png. Its mark shows up only if the refresh also wrote the full rows.
        QCOMPARE(images.index(3, 0).data(TImageModel::CheckedRole).toBool(), true);

        TImageModel groups(TImageModel::ListView, 50);
        // Loaded after the store got its SIM selection, so this model starts with 1 for SIM and
        // still 2 for DOC.
        groups.loadAllGroups(TImageModel::SortByName);
        const QModelIndex sim = groups.index(groups.shownGroupRowOf("SIM"), 0);
        const QModelIndex doc = groups.index(groups.shownGroupRowOf("DOC"), 0);
        store.removeSelection("DOC");
        QSignalSpy counts(&groups, &QAbstractItemModel::dataChanged);
        // SIM already has the right count and the invalid index is skipped, so DOC, going from 2
        // to 0, causes the only signal.
        groups.refreshSelectedCounts({ sim, doc, QModelIndex() });
        QCOMPARE(counts.count(), 1);
        QCOMPARE(sim.data(TImageModel::SelectedCountRole).toInt(), 1);
        QCOMPARE(doc.data(TImageModel::SelectedCountRole).toInt(), 0);
    }

    // A rule over many groups: marks and counts written in one pass, the rows a filter hides included, and
    // told to the views as one span.
    void marksAndCountsOfManyGroups()
    {
        TFileData &store = resultsfixtures::emptyStore();
        const auto key = [](int g) { return QString("G%1").arg(g); };
        // File 1 of group 7, for example, is /p/7/odd_1.jpg. Files 0 and 2 are named even, so each
        // group has exactly one odd name among its three.
        const auto file
            = [](int g, int f) { return QString("/p/%1/%2_%3.jpg").arg(g).arg(f % 2 ? "odd" : "even").arg(f); };
        QList<ImageItem> rows;
        QList<GroupItem> groupRows;
        QHash<QString, int> counts;
        for (int g = 0; g < 200; ++g) {
            for (int f = 0; f < 3; ++f)
                rows.append(resultsfixtures::fileRow(file(g, f), key(g)));
            // Groups with an odd number get the odd name, which lets the name filter below hide
            // exactly half of the 200.
            groupRows.append(resultsfixtures::groupRow(key(g), file(g, g % 2)));
            store.setSelectedFiles(key(g), { file(g, 1) });
            // The counts run through 1, 2 and 3, so a count written to a neighbouring group would
            // be noticed.
            counts.insert(key(g), 1 + g % 3);
        }
        TImageModel images(TImageModel::IconView, 300);
        QAbstractItemModelTester imagesTester(&images, QAbstractItemModelTester::FailureReportingMode::QtTest);
        images.setImages(rows);
        QSignalSpy marks(&images, &QAbstractItemModel::dataChanged);
        images.refreshCheckStates();
        // The marks lie at rows 1, 4, 7 and so on. One signal spanning them all spares the views
        // 200 separate updates, at the price of including unchanged rows.
        QCOMPARE(marks.count(), 1);
        for (int row = 0; row < images.rowCount(); ++row)
            QCOMPARE(images.index(row, 0).data(TImageModel::CheckedRole).toBool(), row % 3 == 1);
        // The full rows hold the marks too: a filter rebuilt from them shows exactly the marked ones.
        images.filterByShow(1, 0);
        QCOMPARE(images.rowCount(), 200);
        QCOMPARE(images.shownImages().first().path, file(0, 1));

        TImageModel groups(TImageModel::ListView, 50);
        QAbstractItemModelTester groupsTester(&groups, QAbstractItemModelTester::FailureReportingMode::QtTest);
        groups.appendGroups(groupRows);
        groups.filterByName("odd");
        QCOMPARE(groups.rowCount(), 100);
        QSignalSpy changed(&groups, &QAbstractItemModel::dataChanged);
        // 100 groups are shown and 100 are hidden, and the counts have to reach both halves. Only
        // the shown half needs to be told to the views.
        groups.setSelectedCounts(counts);
        QCOMPARE(changed.count(), 1);
        groups.filterByName(QString());
        QCOMPARE(groups.rowCount(), 200);
        for (const GroupItem &item : groups.shownGroups())
            QCOMPARE(item.selectedCount, counts.value(item.key));
    }

    void shownFileGroups()
    {
        TImageModel images(TImageModel::IconView, 300);
        images.setImages(imageRows());
        // The limit of 88 keeps sim/x.png at 90 and hides sim/y.png at 87. Exact duplicates count
        // as 100 and stay.
        images.filterByShow(2, 88);
        const QList<std::pair<QString, QStringList>> groups = images.shownFileGroups();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).first, QString("DUP"));
        QCOMPARE(groups.at(0).second, QStringList({ at("dup/a.jpg"), at("dup/b.jpg") }));
        // The hidden file is missing from its group, which is still returned although one path is
        // left. The path comes without the similarity suffix.
        QCOMPARE(groups.at(1).second, QStringList({ at("sim/x.png") }));
    }

    void loadAllGroupsDropsFilters()
    {
        TImageModel model(TImageModel::ListView, 50);
        model.loadAllGroups(TImageModel::SortByName);
        // DOC is the only group of type 2.
        model.filterByType(2);
        QCOMPARE(model.rowCount(), 1);
        model.loadAllGroups(TImageModel::SortBySelected);
        // Loading again must forget the type filter, or one row would be left here instead of six.
        QCOMPARE(model.rowCount(), 6);
        // The groups with the most selected files come first: DOC with 2, then DUP with 1.
        QCOMPARE(model.index(0, 0).data(TImageModel::KeyRole).toString(), QString("DOC"));
        QCOMPARE(model.index(1, 0).data(TImageModel::KeyRole).toString(), QString("DUP"));
    }

    // Every change the models make is announced as the item-model contract wants.
    void contract()
    {
        // Most steps below compare nothing themselves. The testers attached to both models do the
        // checking and fail the test on a wrongly announced change.
        TImageModel groups(TImageModel::ListView, 50);
        QAbstractItemModelTester groupTester(&groups, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QStringList keys = TFileData::instance()->keys();
        const QList<TFileData::GroupFacts> facts = TFileData::instance()->factsOf(keys);
        QList<GroupItem> chunk;
        // facts holds one entry for each key in the same order, so the two lists are read with the
        // same index.
        for (qsizetype i = 0; i < keys.size(); ++i)
            chunk << TImageModel::buildGroupItem(keys.at(i), facts.at(i));
        groups.appendGroups(chunk.mid(0, 4));
        // Appending nothing must not announce an insertion, since a range whose end lies before
        // its start is invalid.
        groups.appendGroups({});
        groups.appendGroups(chunk.mid(4));
        QCOMPARE(groups.rowCount(), 6);
        groups.loadAllGroups(TImageModel::SortByCount);
        // Runs through every sort role in both directions, relying on the roles being consecutive
        // numbers from name to selected.
        for (int role = TImageModel::SortByName; role <= TImageModel::SortBySelected; ++role) {
            groups.sortGroups(TImageModel::SortRole(role), false);
            groups.sortGroups(TImageModel::SortRole(role), true);
        }
        groups.filterByName("A");
        groups.filterByType(1);
        groups.filterByType(9);
        // This overload takes a shown row number, unlike the one by key used in
        // sortMovesTheHighlightWithItsGroup().
        groups.setSelectedCount(0, 3);
        groups.refreshSelectedCounts({ groups.index(0, 0), groups.index(1, 0) });
        // By key first: which group a row number holds depends on the hash order of the fixture's keys.
        QVERIFY(groups.removeGroup("DOC"));
        // Unlike in removeGroupFile(), the store has not been changed beforehand, so the group
        // still has both entries there when the model looks.
        groups.removeGroupFile("REAL", at("real/x.jpg_simlar_5"));
        QVERIFY(groups.removeRows(0, 1));

        TImageModel images(TImageModel::IconView, 300);
        QAbstractItemModelTester imageTester(&images, QAbstractItemModelTester::FailureReportingMode::QtTest);
        images.setImages(imageRows());
        images.filterByShow(0, 0);
        // A show value other than the 0, 1 and 2 used elsewhere, to see that an unknown filter
        // also changes the rows in an orderly way.
        images.filterByShow(5, 0);
        images.filterByShow(2, 90);
        QVERIFY(images.setData(images.index(0, 0), true, TImageModel::CheckedRole, true));
        QVERIFY(images.removeRows(1, 1));
        images.setImages(imageRows());
        // A picture handed back for a row that a reset has since taken away.
        images.setImages(imageRows().mid(0, 1));
        // Row 3 was sim/y.png while four rows were loaded, but only row 0 is left. The late
        // picture has to be dropped, as writing to row 3 would reach past the end of the list.
        images.onImageLoadTaskFinash(3, false, at("sim/y.png"), QImage(8, 8, QImage::Format_RGB32));
        // Here both the row and the path still fit, so the picture has a row to go to.
        images.onImageLoadTaskFinash(0, false, at("dup/a.jpg"), QImage(8, 8, QImage::Format_RGB32));
        // Going from one row to none must also be announced properly.
        images.setImages({});
    }
};

// Supplies main() with an application object, which icons and pictures need. Because the class
// with Q_OBJECT is defined in this .cpp, the moc output has to be included after it, or the
// program would not link.
QTEST_MAIN(tst_TImageModel)
#include "tst_TImageModel.moc"
