/*
 * Checks the store of scan results: file groups, folder groups and the selection kept under each
 * group's key. Most slots edit the process-wide TFileData and compare what its text form gives
 * back; one works on a local GroupStore. init() refills the store before each slot and each data
 * row, so rows do not depend on one another, and slots that need other contents clear it first.
 * Groups enter either as path lists or, as a scan writes them, as file numbers over walked names.
 * The last slot runs writers and readers in parallel and checks the totals.
 */
#include "SharedHelpers.h"
#include "store/GroupStore.h"
#include "store/TFileData.h"

#include <QFuture>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

// QTest::addColumn needs a type known to the meta-type system, and applyRemoval_data passes whole
// tables as a column.
Q_DECLARE_METATYPE(GroupTables)

// Each row starts from the same two-group store:
//   "G": /a/x.jpg, /b/x.jpg, /c/x.jpg_simlar_87, /c/y.jpg   selected: /b/x.jpg, /c/x.jpg
//   "D": folders /d1, /d2, /d3                               selected: /d2
class tst_TFileData : public QObject
{
    Q_OBJECT
private:
    // The edit made after the groups are written in scanWrites. It travels through an int column,
    // as the enum is not registered as a meta-type.
    enum Edit { NoEdit, SelectAnother, AppendTyped, RemoveSelected };
    TFileData &store() { return *TFileData::instance(); }
    // Packs the names of one folder the way a walk delivers them: the texts joined without
    // separators, and for each name the offset where it ends. For "x", "y", "z" this gives "xyz"
    // with ends 1, 2, 3. The folder is passed with its trailing slash, because folder and name are
    // simply joined to a path.
    static WalkNames walkOf(const QByteArray &folder, const QList<QByteArray> &names)
    {
        FileNamesPointer files(new FileNames);
        files->folder = folder;
        for (const QByteArray &name : names) {
            files->names.append(name.constData(), size_t(name.size()));
            // Taken after the append, so it is the end of this name and the start of the next.
            files->ends.push_back(quint32(files->names.size()));
        }
        WalkNames walk;
        walk.add(files);
        return walk;
    }
    void fillFixture()
    {
        store().clear();
        store().addFileGroup("G", { "/a/x.jpg", "/b/x.jpg", "/c/x.jpg_simlar_87", "/c/y.jpg" });
        store().addDirGroup("D", { { "/d1", 2, 20 }, { "/d2", 2, 20 }, { "/d3", 2, 20 } });
        // /c/x.jpg is selected by its plain path although the group lists it in the similar form;
        // both stand for the same file.
        store().setSelectedFiles("G", { "/b/x.jpg", "/c/x.jpg" });
        store().setSelectedFiles("D", { "/d2" });
    }

private slots:
    // QTest calls init() before each test function and, for data-driven ones, before each row.
    void init() { fillFixture(); }

    void hasResults()
    {
        store().clear();
        QVERIFY(!store().hasResults());
        // The store accepts a selection for a key without a group, which is why hasResults() has
        // to look at the groups alone.
        store().setSelectedFiles("K", { "/a" });
        QVERIFY2(!store().hasResults(), "a selection alone is no result");
        store().addDirGroup("D", { { "/d1", 1, 1 } });
        QVERIFY(store().hasResults());
        store().clear();
        store().addFileGroup("G", { "/a", "/b" });
        QVERIFY(store().hasResults());
        store().clear();
        // The selection of "K" was set before the clears, so this shows that clear() empties
        // selections along with groups.
        QVERIFY(store().snapshot().selection.isEmpty());
    }

    void addingGroups()
    {
        // Adding under an existing key appends and does not look for doubles: /a/x.jpg is listed
        // twice afterwards.
        store().addFileGroup("G", { "/a/x.jpg", "/e/x.jpg" });
        QCOMPARE(store().groupFiles("G"),
            QStringList({ "/a/x.jpg", "/b/x.jpg", "/c/x.jpg_simlar_87", "/c/y.jpg", "/a/x.jpg", "/e/x.jpg" }));
        store().addDirGroup("D", { { "/d4", 1, 5 } });
        QCOMPARE(store().groupFiles("D"), QStringList({ "/d1", "/d2", "/d3", "/d4" }));
        // Unlike the two calls above, this replaces the whole entry list of the key.
        store().addSimilarGroup("G", { "/s/1.png", "/s/2.png" });
        QCOMPARE(store().groupFiles("G"), QStringList({ "/s/1.png", "/s/2.png" }));
        QCOMPARE(store().groupFiles("nope"), QStringList());
        // Neither appending nor replacing touches the selection, even though the new list no
        // longer contains the selected paths.
        QCOMPARE(store().selectedFiles("G"), QStringList({ "/b/x.jpg", "/c/x.jpg" }));
    }

    void imageAndAllGroups()
    {
        store().addFileGroup("B", { "/t/doc.PDF", "/t/doc2.pdf" });
        // "A" counts as an image group with one picture and one text file, and its upper-case
        // suffix shows that case is ignored. "B" holds documents only and is left out.
        store().addFileGroup("A", { "/t/p.PNG", "/t/q.txt" });
        const QMap<QString, QStringList> images = store().imageGroups();
        QCOMPARE(images.keys(), QStringList({ "A", "G" }));

        const auto all = store().allGroups();
        // The file groups G, B and A plus the folder group D; folder groups come after file
        // groups.
        QCOMPARE(all.size(), 4);
        QCOMPARE(all.last().first, QString("D"));
        QCOMPARE(all.last().second, QStringList({ "/d1", "/d2", "/d3" }));
    }

    void setFileSelected_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("selected");
        // The value setFileSelected() returns: the number of selected paths under the key after
        // the call, not the number changed.
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("after");
        // Tells an absent key from a key with an empty selection, which selectedFiles() alone
        // cannot show.
        QTest::addColumn<bool>("keyPresent");

        // A selection lists its paths in the group's order.
        QTest::newRow("add new path") << "G"
                                      << "/a/x.jpg" << true << 3 << QStringList({ "/a/x.jpg", "/b/x.jpg", "/c/x.jpg" })
                                      << true;
        QTest::newRow("add present path is not doubled")
            << "G"
            << "/b/x.jpg" << true << 2 << QStringList({ "/b/x.jpg", "/c/x.jpg" }) << true;
        QTest::newRow("remove one") << "G"
                                    << "/b/x.jpg" << false << 1 << QStringList({ "/c/x.jpg" }) << true;
        // Deselecting the last path removes the key itself, whereas setSelectedFiles() with an
        // empty list keeps one.
        QTest::newRow("remove the only one drops the key") << "D"
                                                           << "/d2" << false << 0 << QStringList() << false;
        QTest::newRow("absent key, select") << "N"
                                            << "/n" << true << 1 << QStringList({ "/n" }) << true;
        // Deselecting under an unknown key must not create an entry for it.
        QTest::newRow("absent key, deselect") << "N"
                                              << "/n" << false << 0 << QStringList() << false;
        // Paths are compared with case, so this becomes a third selected path. No entry of the
        // group names it, so it is listed after those that have one.
        QTest::newRow("case differs: another path")
            << "G"
            << "/B/X.jpg" << true << 3 << QStringList({ "/b/x.jpg", "/c/x.jpg", "/B/X.jpg" }) << true;
    }
    void setFileSelected()
    {
        QFETCH(QString, key);
        QFETCH(QString, path);
        QFETCH(bool, selected);
        QFETCH(int, count);
        QFETCH(QStringList, after);
        QFETCH(bool, keyPresent);

        QCOMPARE(store().setFileSelected(key, path, selected), count);
        QCOMPARE(store().selectedFiles(key), after);
        QCOMPARE(store().selectedCount(key), count);
        QCOMPARE(store().snapshot().selection.contains(key), keyPresent);
        // Holds in both directions: after the call the path is selected exactly when that was
        // asked for.
        QCOMPARE(store().isSelected(key, path), selected);
    }

    void selectionQueries()
    {
        QVERIFY(store().isSelected("G", "/b/x.jpg"));
        QVERIFY(!store().isSelected("G", "/B/x.jpg"));
        QVERIFY(!store().isSelected("X", "/b/x.jpg"));
        QCOMPARE(store().selectedCount("X"), 0);
        QVERIFY(store().removeSelection("G"));
        // True is returned only when there was a selection to remove, so the second call gives
        // false. The group keeps its four entries.
        QVERIFY(!store().removeSelection("G"));
        QCOMPARE(store().selectedFiles("G"), QStringList());
        QCOMPARE(store().groupFiles("G").size(), 4);

        // A doubled path is kept once, in the group's order.
        store().setSelectedFiles("G", { "/c/x.jpg", "/b/x.jpg", "/c/x.jpg" });
        QCOMPARE(store().selectedFiles("G"), QStringList({ "/b/x.jpg", "/c/x.jpg" }));
        QCOMPARE(store().selectedCount("G"), 2);
    }

    void removeFile_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("path");
        // Whether an entry was removed; a false result must leave group and selection as they
        // were.
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("groupAfter");
        QTest::addColumn<QStringList>("selectionAfter");

        // The similar form of /c/x.jpg goes from the group, but the selection is matched on the plain path.
        QTest::newRow("plain path takes its similar entry too")
            << "G"
            << "/c/x.jpg" << true << QStringList({ "/a/x.jpg", "/b/x.jpg", "/c/y.jpg" }) << QStringList({ "/b/x.jpg" });
        QTest::newRow("selected entry leaves the selection")
            << "G"
            << "/b/x.jpg" << true << QStringList({ "/a/x.jpg", "/c/x.jpg_simlar_87", "/c/y.jpg" })
            << QStringList({ "/c/x.jpg" });
        // The plain path of the entry is /c/x.jpg, so /c/x matches neither that nor the written
        // form.
        QTest::newRow("prefix of an entry is no match")
            << "G"
            << "/c/x" << false << QStringList({ "/a/x.jpg", "/b/x.jpg", "/c/x.jpg_simlar_87", "/c/y.jpg" })
            << QStringList({ "/b/x.jpg", "/c/x.jpg" });
        // Taken as a pattern, the final dot would match the "g" of /c/x.jpg and remove the file.
        QTest::newRow("regex characters are literal")
            << "G"
            << "/c/x.jp." << false << QStringList({ "/a/x.jpg", "/b/x.jpg", "/c/x.jpg_simlar_87", "/c/y.jpg" })
            << QStringList({ "/b/x.jpg", "/c/x.jpg" });
        // Two of three folders remain, enough for a group. The removed one was the only selected
        // one, so the selection key goes.
        QTest::newRow("folder group") << "D"
                                      << "/d2" << true << QStringList({ "/d1", "/d3" }) << QStringList();
        QTest::newRow("unknown key") << "Z"
                                     << "/a/x.jpg" << false << QStringList() << QStringList();
    }
    void removeFile()
    {
        QFETCH(QString, key);
        QFETCH(QString, path);
        QFETCH(bool, result);
        QFETCH(QStringList, groupAfter);
        QFETCH(QStringList, selectionAfter);

        QCOMPARE(store().removeFile(key, path), result);
        QCOMPARE(store().groupFiles(key), groupAfter);
        QCOMPARE(store().selectedFiles(key), selectionAfter);
        // Once the last selected path is gone the key goes too; no empty list is left behind.
        QCOMPARE(store().snapshot().selection.contains(key), !selectionAfter.isEmpty());
    }

    void removeFileDropsSmallGroups()
    {
        store().addFileGroup("P", { "/p/1.jpg", "/p/2.jpg" });
        // The file selected here is the one that stays on disk in this case, so its selection can
        // only vanish together with the group.
        store().setSelectedFiles("P", { "/p/2.jpg" });
        QVERIFY(store().removeFile("P", "/p/1.jpg"));
        QVERIFY(!store().snapshot().fileGroups.contains("P"));
        QVERIFY2(!store().snapshot().selection.contains("P"), "a dropped group takes its whole selection");

        // A file that stands only as similar entries: both go, the group falls under two and is dropped.
        store().addSimilarGroup("S", { "/s/a.png", "/s/b.png_simlar_90", "/s/b.png_simlar_75" });
        QVERIFY(store().removeFile("S", "/s/b.png"));
        QVERIFY(!store().snapshot().fileGroups.contains("S"));

        // Three folders become two and the group stands; the next removal leaves /d2 alone, and
        // the group is dropped together with its selection of /d2.
        QVERIFY(store().removeFile("D", "/d1"));
        QVERIFY(store().removeFile("D", "/d3"));
        QVERIFY(!store().snapshot().dirGroups.contains("D"));
        QVERIFY(!store().snapshot().selection.contains("D"));
    }

    // What a removal, an ignored group or a project opening hands back for the keys it worked on. The result's
    // selection is the worker's: it keeps what failed, even for a group it dropped.
    void applyRemoval_data()
    {
        QTest::addColumn<GroupTables>("result");
        // The keys to be replaced. For a key listed here the result's tables take the place of the
        // store's, and a key missing from the result is lost; keys not listed keep what they had.
        QTest::addColumn<QStringList>("scope");
        QTest::addColumn<QStringList>("groupG");
        QTest::addColumn<QStringList>("selectedG");
        QTest::addColumn<QStringList>("groupD");
        QTest::addColumn<QStringList>("selectedD");
        QTest::addColumn<QStringList>("selectionKeys"); // an empty selection list counts as a key

        // The fixture's contents, expected for whichever key a row leaves alone.
        const QStringList fullG { "/a/x.jpg", "/b/x.jpg", "/c/x.jpg_simlar_87", "/c/y.jpg" };
        const QStringList allD { "/d1", "/d2", "/d3" };
        const QStringList both { "D", "G" };
        const QStringList onlyD { "D" };
        const QStringList onlyG { "G" };
        // /b/x.jpg has been removed from both tables, while /c/x.jpg remains selected.
        GroupTables removedOne;
        removedOne.fileGroups.insert("G", { "/a/x.jpg", "/c/x.jpg_simlar_87", "/c/y.jpg" });
        removedOne.selection.insert("G", { "/c/x.jpg" });
        QTest::newRow("an entry removed, the group stands")
            << removedOne << QStringList { "G" } << removedOne.fileGroups.value("G") << QStringList { "/c/x.jpg" }
            << allD << QStringList { "/d2" } << both;

        // The result equals the fixture, so applying it must change nothing.
        GroupTables failedAll = removedOne;
        failedAll.fileGroups["G"] = fullG;
        failedAll.selection["G"] = QStringList { "/b/x.jpg", "/c/x.jpg" };
        QTest::newRow("every removal failed: the selection stays")
            << failedAll << QStringList { "G" } << fullG << QStringList { "/b/x.jpg", "/c/x.jpg" } << allD
            << QStringList { "/d2" } << both;

        // The result has a selection but no group for "G". A non-empty selection does not outlive
        // its group here, in contrast to the empty one further down.
        GroupTables groupGone;
        groupGone.selection.insert("G", { "/c/x.jpg" });
        QTest::newRow("the group went, its failed selection with it")
            << groupGone << QStringList { "G" } << QStringList() << QStringList() << allD << QStringList { "/d2" }
            << onlyD;

        // A group needs two entries. With a single one, the group and its selection are both
        // dropped.
        GroupTables oneLeft;
        oneLeft.fileGroups.insert("G", { "/a/x.jpg" });
        oneLeft.selection.insert("G", { "/a/x.jpg" });
        QTest::newRow("one entry left: no group") << oneLeft << QStringList { "G" } << QStringList() << QStringList()
                                                  << allD << QStringList { "/d2" } << onlyD;

        // A project's group with one file left opens as no group with an empty selection under its key.
        GroupTables emptySelection;
        emptySelection.selection.insert("G", {});
        QTest::newRow("no group, an empty selection: the empty selection stays")
            << emptySelection << QStringList { "G" } << QStringList() << QStringList() << allD << QStringList { "/d2" }
            << both;

        // The result carries no selection for "D", so the /d2 selected before goes, and only "G"
        // is left as a selection key.
        GroupTables folders;
        folders.dirGroups.insert("D", { { "/d1", 2, 20 }, { "/d3", 2, 20 } });
        QTest::newRow("a folder removed, the folder group stands")
            << folders << QStringList { "D" } << fullG << QStringList { "/b/x.jpg", "/c/x.jpg" }
            << QStringList { "/d1", "/d3" } << QStringList() << onlyG;

        // The folder counterpart of the single-entry case: one folder left, and the selection of
        // the other one is dropped with the group.
        GroupTables foldersGone;
        foldersGone.dirGroups.insert("D", { { "/d1", 2, 20 } });
        foldersGone.selection.insert("D", { "/d2" });
        QTest::newRow("a folder group below two goes with its selection")
            << foldersGone << QStringList { "D" } << fullG << QStringList { "/b/x.jpg", "/c/x.jpg" } << QStringList()
            << QStringList() << onlyG;

        // With both keys in scope nothing of the fixture survives. "D" brings no selection, so "G"
        // is the only selection key.
        GroupTables everything;
        everything.fileGroups.insert("G", { "/n/1", "/n/2" });
        everything.dirGroups.insert("D", { { "/e1", 1, 5 }, { "/e2", 1, 5 } });
        everything.selection.insert("G", { "/n/2" });
        QTest::newRow("every key in scope: the tables become the result's")
            << everything << QStringList { "G", "D" } << QStringList { "/n/1", "/n/2" } << QStringList { "/n/2" }
            << QStringList { "/e1", "/e2" } << QStringList() << onlyG;

        // "Z" is in neither the store nor the result; naming it must neither disturb the other
        // keys nor create one.
        QTest::newRow("keys outside the scope stay")
            << GroupTables() << QStringList { "Z" } << fullG << QStringList { "/b/x.jpg", "/c/x.jpg" } << allD
            << QStringList { "/d2" } << both;
        QTest::newRow("an ignored group: every table loses the key")
            << GroupTables() << QStringList { "G" } << QStringList() << QStringList() << allD << QStringList { "/d2" }
            << onlyD;
    }
    void applyRemoval()
    {
        QFETCH(GroupTables, result);
        QFETCH(QStringList, scope);
        QFETCH(QStringList, selectedG);
        QFETCH(QStringList, selectedD);

        store().applyRemoval(result, scope);
        // QTEST compares with the column of the current row that has the given name, so these
        // columns need no QFETCH.
        QTEST(store().groupFiles("G"), "groupG");
        QCOMPARE(store().selectedFiles("G"), selectedG);
        QTEST(store().groupFiles("D"), "groupD");
        QCOMPARE(store().selectedFiles("D"), selectedD);
        QStringList keys = store().snapshot().selection.keys();
        // The selection is a QHash, whose key order is unspecified; sorting makes the comparison
        // stable.
        keys.sort();
        QTEST(keys, "selectionKeys");
        QVERIFY(!store().snapshot().fileGroups.contains("Z") && !store().snapshot().selection.contains("Z"));
    }

    void retainDirGroups()
    {
        store().addDirGroup("E", { { "/e1", 1, 1 }, { "/e2", 1, 1 } });
        // Names the folder groups to keep. "G" is a file group, so naming it adds no folder group;
        // "D" is not named and goes.
        store().retainDirGroups({ { "E", {} }, { "G", {} } });
        QCOMPARE(store().snapshot().dirGroups.keys(), QStringList({ "E" }));
        // An empty argument means keep none, not keep all.
        store().retainDirGroups({});
        QVERIFY(store().snapshot().dirGroups.isEmpty());
        QCOMPARE(store().snapshot().fileGroups.size(), 1);
        // File groups and selections are out of reach of this call: "D" still has its selection
        // although its folder group is gone.
        QCOMPARE(store().snapshot().selection.size(), 2);
    }

    // Entries come back as they were given, whatever the store made of them: a similar-image form only where it
    // spells the path and percent again, any other text (a path UTF-8 cannot carry, a percent written otherwise) as
    // it stands; a path twice stays twice.
    void entriesKeepTheirText_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("selectedAfter");
        QTest::addColumn<int>("count");

        // The plain and the similar form name one file, so the selection counts one path for two
        // entries.
        QTest::newRow("plain and similar forms of one path: one selected path")
            << QStringList { "/p/a.jpg", "/p/a.jpg_simlar_87", "/q/a.jpg" } << QStringList { "/p/a.jpg" }
            << QStringList { "/p/a.jpg" } << 1;
        QTest::newRow("a path twice is selected once")
            << QStringList { "/p/a", "/p/b", "/p/a" } << QStringList { "/p/a", "/p/a" } << QStringList { "/p/a" } << 1;
        // None of the first three suffixes would be spelled the same again from a number: one has
        // a leading zero, one has no digits, and one exceeds 32 bits. In the fourth entry the last
        // suffix counts, so its path is /p/x_simlar_5.jpg at 7 percent. The selection comes back
        // in entry order, first entry before fourth, although it was given the other way round.
        QTest::newRow("odd similar forms stay as written")
            << QStringList { "/p/a.jpg_simlar_087", "/p/a.jpg_simlar_", "/p/a.jpg_simlar_99999999999",
                   "/p/x_simlar_5.jpg_simlar_7" }
            << QStringList { "/p/x_simlar_5.jpg", "/p/a.jpg_simlar_087" }
            << QStringList { "/p/a.jpg_simlar_087", "/p/x_simlar_5.jpg" } << 2;
        // /p/b has a place in the group and comes first; /elsewhere has none and follows, although
        // it was given first.
        QTest::newRow("a selected path no entry names is kept after the group's")
            << QStringList { "/p/a", "/p/b" } << QStringList { "/elsewhere", "/p/b" }
            << QStringList { "/p/b", "/elsewhere" } << 2;
        // A lone surrogate has no UTF-8 form and would be altered by a conversion. The other
        // entries cover a name without a slash, an empty text and a folder without a name.
        QTest::newRow("text UTF-8 cannot carry, names without a folder") << QStringList { QString(QChar(0xd800)) + "/x",
            "a", "", "/" } << QStringList { "a" } << QStringList { "a" } << 1;
    }
    void entriesKeepTheirText()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, selected);
        QFETCH(QStringList, selectedAfter);
        QFETCH(int, count);

        store().clear();
        store().addFileGroup("K", entries);
        store().setSelectedFiles("K", selected);
        QCOMPARE(store().groupFiles("K"), entries);
        QCOMPARE(store().selectedFiles("K"), selectedAfter);
        QCOMPARE(store().selectedCount("K"), count);
        for (const QString &path : selectedAfter)
            QVERIFY(store().isSelected("K", path));
        // Taken back as text, they stay the same.
        const GroupTables tables = store().snapshot();
        // Sends the store's own text form back in. An entry that was altered on the way out or in
        // would differ in the comparisons below.
        store().applyRemoval(tables, { "K" });
        QCOMPARE(store().groupFiles("K"), entries);
        QCOMPARE(store().selectedFiles("K"), selectedAfter);
    }

    // A group's key is made once: it stays when the first entry (whose MD5 it is) goes.
    void keyStaysWhenTheFirstEntryGoes()
    {
        store().clear();
        // The key is the digest of the first path. After that path is removed the key no longer
        // matches any entry, yet callers still hold it, so it must not be worked out anew.
        const QString key = md5HexUpper("/k/1");
        store().addFileGroup(key, { "/k/1", "/k/2", "/k/3" });
        store().setSelectedFiles(key, { "/k/2" });
        QVERIFY(store().removeFile(key, "/k/1"));
        QCOMPARE(store().keys(), QStringList { key });
        QCOMPARE(store().groupFiles(key), QStringList({ "/k/2", "/k/3" }));
        QCOMPARE(store().selectedFiles(key), QStringList { "/k/2" });
        // The first entry still listed now differs from the one the key was made from.
        QCOMPARE(store().firstListedEntry(key), QString("/k/2"));
    }

    // A selection may name a key with no group: it stays as it is, is taken by a group made under the key later,
    // and outlives that group's replacement.
    void selectionOfAKeyWithoutAGroup()
    {
        store().clear();
        store().setSelectedFiles("K", { "/k/2", "/k/9" });
        QCOMPARE(store().selectedKeys(), QStringList { "K" });
        QCOMPARE(store().selectedFiles("K"), QStringList({ "/k/2", "/k/9" }));
        QCOMPARE(store().selectedCount("K"), 2);
        QVERIFY(!store().hasResults());

        // The waiting selection is kept as a whole: /k/2 now has an entry, while /k/9 has none and
        // still comes back, after it.
        store().addFileGroup("K", { "/k/1", "/k/2" });
        QCOMPARE(store().selectedFiles("K"), QStringList({ "/k/2", "/k/9" }));
        // The replacement lists /k/9 but not /k/2, so the order of the selection turns round while
        // its contents stay.
        store().addSimilarGroup("K", { "/k/9", "/k/3_simlar_80" });
        QCOMPARE(store().groupFiles("K"), QStringList({ "/k/9", "/k/3_simlar_80" }));
        QCOMPARE(store().selectedFiles("K"), QStringList({ "/k/9", "/k/2" }));
        // An empty selection is a selection too.
        store().setSelectedFiles("E", {});
        QVERIFY(store().selectedKeys().contains("E"));
        QVERIFY(store().snapshot().selection.contains("E"));
    }

    // A scan's group arriving under a key that holds only a selection: the key ends with one selection, the group's
    // own where it brings one (an empty one too), else the one that waited; a save writes that one alone.
    void foundGroupMeetsALooseSelection_data()
    {
        QTest::addColumn<bool>("brings"); // the found group carries a selection of its own
        QTest::addColumn<QList<bool>>("selected"); // of /w/a, /w/b
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("group's selection replaces it") << true << QList<bool> { false, true } << QStringList { "/w/b" };
        QTest::newRow("group's empty selection replaces it") << true << QList<bool> { false, false } << QStringList {};
        QTest::newRow("group without one takes it over")
            << false << QList<bool> { false, false } << QStringList { "/w/a", "/w/gone" };
    }

    void foundGroupMeetsALooseSelection()
    {
        QFETCH(bool, brings);
        QFETCH(QList<bool>, selected);
        QFETCH(QStringList, expected);
        // A store of its own, apart from the singleton, so that the entry and selection calls of
        // GroupStore can be checked directly.
        GroupStore groups;
        // /w/a will be an entry of the found group; /w/gone will not, which shows whether a path
        // without an entry is carried over.
        groups.setSelection("K", { "/w/a", "/w/gone" });
        FileNamesPointer names(new FileNames);
        names->folder = "/w/";
        names->names = "ab";
        // End offsets into "ab": the first name is "a", the second "b", giving /w/a and /w/b.
        names->ends = { 1, 2 };
        WalkNames walk;
        walk.add(names);
        // The file numbers in the found groups count from 0 within their walk. The returned base
        // tells the store where this walk's names begin among all it holds.
        const quint32 base = groups.addWalkNames(walk);
        FoundGroups found;
        // Key, start and length of the group's range in files, and whether it brings a selection.
        // The last flag is needed because unset marks alone could mean either an empty selection
        // or none.
        found.groups.push_back({ "K", 0, 2, brings });
        found.files = { 0, 1 };
        // Runs parallel to files: one mark per position.
        found.selected = { selected.at(0), selected.at(1) };
        groups.addFound(std::move(found), base);

        QCOMPARE(groups.entries("K"), QStringList({ "/w/a", "/w/b" }));
        // The key appears once, so the loose selection and the group's own are not both kept.
        QCOMPARE(groups.selectionKeys(), QStringList { "K" });
        QCOMPARE(groups.selection("K"), expected);
        QCOMPARE(groups.tables().selection.value("K"), expected);
        // The tables of chosen keys must agree with the full tables.
        QCOMPARE(groups.tables({ "K" }).selection.value("K"), expected);
    }

    // As the scan writes the store: the first walk's names, the groups found over them, then the second walk's names
    // and its groups, numbered from 0 within each walk. "K" is /a/x and /a/z (first walk, /a/z selected when the
    // first group brings a selection) with /b/q appended (second walk, selected when it brings one); "L" is /b/p
    // and /b/q without one. Then, maybe, an edit through the text form.
    void scanWrites_data()
    {
        QTest::addColumn<QStringList>("loose"); // K's selection before any group is found; empty for none
        QTest::addColumn<bool>("firstBrings");
        QTest::addColumn<bool>("secondBrings");
        QTest::addColumn<int>("edit");
        QTest::addColumn<QStringList>("entriesK");
        QTest::addColumn<QStringList>("selectedK"); // empty: K has no selection entry

        // The entries of "K" once both walks are in: two from the first, then the one appended by
        // the second. /a/y is walked but belongs to no group.
        const QStringList walked { "/a/x", "/a/z", "/b/q" };
        // A part appended without a selection leaves the one that the first part brought.
        QTest::newRow("appended without a selection")
            << QStringList() << true << false << int(NoEdit) << walked << QStringList { "/a/z" };
        // The selection brought later replaces the earlier one and is not merged with it, so /a/z
        // is no longer selected.
        QTest::newRow("appended with one, which replaces")
            << QStringList() << true << true << int(NoEdit) << walked << QStringList { "/b/q" };
        // Neither part brings a selection, so the waiting one stays, including /gone, which no
        // entry names.
        QTest::newRow("loose selection taken over") << QStringList { "/b/q", "/gone" } << false << false << int(NoEdit)
                                                    << walked << QStringList { "/b/q", "/gone" };
        QTest::newRow("loose selection replaced")
            << QStringList { "/a/x" } << true << false << int(NoEdit) << walked << QStringList { "/a/z" };
        // /a/x is selected after /a/z but listed before it, since the order follows the entries
        // and not the clicks.
        QTest::newRow("selected afterwards, in the group's order")
            << QStringList() << true << false << int(SelectAnother) << walked << QStringList { "/a/x", "/a/z" };
        // /t/typed comes in as text and belongs to no walk, so the group then mixes both kinds of
        // entry in one order.
        QTest::newRow("typed path appended afterwards")
            << QStringList() << true << true << int(AppendTyped) << QStringList { "/a/x", "/a/z", "/b/q", "/t/typed" }
            << QStringList { "/b/q" };
        // The removed file was the only selected one, so the whole selection key disappears.
        QTest::newRow("selected walked file removed afterwards")
            << QStringList() << true << false << int(RemoveSelected) << QStringList { "/a/x", "/b/q" } << QStringList();
    }
    void scanWrites()
    {
        QFETCH(QStringList, loose);
        QFETCH(bool, firstBrings);
        QFETCH(bool, secondBrings);
        QFETCH(int, edit);
        QFETCH(QStringList, entriesK);
        QFETCH(QStringList, selectedK);
        store().clear();
        if (!loose.isEmpty())
            store().setSelectedFiles("K", loose);

        FoundGroups first;
        first.groups.push_back({ "K", 0, 2, firstBrings });
        // Numbers 0 and 2 are "x" and "z". Leaving out 1 shows that numbers are looked up and not
        // taken as consecutive.
        first.files = { 0, 2 };
        first.selected = { false, firstBrings };
        // The names go in first, as the inner call supplies the base that the groups are numbered
        // from.
        store().addFound({ &first }, store().addWalkNames(walkOf("/a/", { "x", "y", "z" })));
        FoundGroups second;
        second.groups.push_back({ "L", 0, 2, false });
        second.groups.push_back({ "K", 2, 1, secondBrings });
        // "L" takes positions 0 and 1, which are "p" and "q"; "K" takes position 2, again "q".
        // With the wrong base, number 0 would name /a/x from the first walk.
        second.files = { 0, 1, 1 };
        // /b/q can be selected in "K" while it is unselected in "L": the mark belongs to the
        // position in a group, not to the file.
        second.selected = { false, false, secondBrings };
        store().addFound({ &second }, store().addWalkNames(walkOf("/b/", { "p", "q" })));

        if (edit == SelectAnother)
            QCOMPARE(store().setFileSelected("K", "/a/x", true), 2);
        else if (edit == AppendTyped)
            store().addFileGroup("K", { "/t/typed" });
        else if (edit == RemoveSelected)
            QVERIFY(store().removeFile("K", "/a/z"));

        const QStringList entriesL { "/b/p", "/b/q" };
        QCOMPARE(store().groupFiles("K"), entriesK);
        QCOMPARE(store().groupFiles("L"), entriesL);
        QCOMPARE(store().selectedFiles("K"), selectedK);
        const GroupTables tables = store().snapshot();
        QCOMPARE(tables.fileGroups, (QHash<QString, QStringList> { { "K", entriesK }, { "L", entriesL } }));
        QHash<QString, QStringList> selection;
        // An empty expectation means that the table has no entry for "K", not an entry with an
        // empty list.
        if (!selectedK.isEmpty())
            selection.insert("K", selectedK);
        QCOMPARE(tables.selection, selection);
        QCOMPARE(store().selectedKeys(), selection.keys());
    }

    // Many writers and readers at once, as pool threads of a scan do; run under TSan to see races.
    void concurrentWriters()
    {
        store().clear();
        // Two fixed entries per key keep every group at two or more, so each removal takes one entry.
        for (int k = 0; k < 20; ++k)
            store().addFileGroup(QString::number(k), { "/base/1", "/base/2" });
        // Plain threads: their start and join are visible to ThreadSanitizer, the pool's hand-over is not.
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // The thread number is captured by value, because the loop changes it while the thread
            // runs.
            threads.emplace_back([this, t] {
                for (int i = 0; i < 200; ++i) {
                    // All threads go through the same 20 keys, so they work on the same groups;
                    // the paths contain the thread number and never collide.
                    const QString key = QString::number(i % 20);
                    const QString path = QStringLiteral("/t%1/%2").arg(t).arg(i);
                    // The second path of the pair is the first plus "b". Removing the first must
                    // not take it along, which the entry total would show.
                    store().addFileGroup(key, { path, path + "b" });
                    store().setFileSelected(key, path, true);
                    // The answers of these two reads are not used; they are there to overlap with
                    // the writes of other threads.
                    store().isSelected(key, path);
                    store().groupFiles(key);
                    if (i % 7 == 0)
                        store().removeFile(key, path);
                }
            });
        }
        // The counts below hold only once all writers have finished.
        for (std::thread &thread : threads)
            thread.join();
        // Read back through the store's own locked calls, as any other thread would.
        int entries = 0;
        for (const auto &group : store().allGroups())
            entries += group.second.size();
        // Fixed entries, plus 8 threads x 200 pairs, minus one entry per removal (29 of 200 per thread).
        QCOMPARE(entries, 20 * 2 + 8 * 200 * 2 - 8 * 29);
        int selected = 0;
        for (int k = 0; k < 20; ++k)
            selected += store().selectedCount(QString::number(k));
        // Each round selects one path, and a removal takes the path just selected with it: 1600 -
        // 232 = 1368.
        QCOMPARE(selected, 8 * 200 - 8 * 29);
    }
};

QTEST_GUILESS_MAIN(tst_TFileData)
#include "tst_TFileData.moc"
