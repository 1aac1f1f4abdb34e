/*
 * Feeds small hand-built tables to the rules that decide which entries stay in a group and in its
 * selection, then compares the answers and the tables left behind. Rows come from the _data slots,
 * which Qt Test runs before the slot of the same name; QFETCH and QTEST look columns up by name,
 * so the names on both sides must match. The rules that drop entries change the tables they are
 * given and also return flags, so their tests look at both. No state passes from one slot to
 * another.
 */
#include "GroupEntry.h"
#include "GroupRules.h"

#include <QTest>

using Table = QHash<QString, QStringList>;
using FolderTable = QHash<QString, QList<DirGroupEntry>>;

// The rules over the store's tables, as pure functions: no file is read, so the paths need not exist.
class tst_GroupRules : public QObject
{
    Q_OBJECT

private slots:
    // An entry belongs to a path if it is that path, or that path followed by "_simlar_" and a
    // number. The rows below the first two are near misses and paths that would upset a careless
    // pattern.
    void isEntryOf_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        QTest::newRow("the path itself") << "/a/x.jpg"
                                         << "/a/x.jpg" << true;
        QTest::newRow("its similar form") << "/a/x.jpg_simlar_87"
                                          << "/a/x.jpg" << true;
        // The marker alone is not enough: digits must follow it, otherwise the entry counts as
        // some other file.
        QTest::newRow("a form without a number") << "/a/x.jpg_simlar_"
                                                 << "/a/x.jpg" << false;
        // This entry starts with the path and ends like a similar form, so a check of the two ends
        // alone would accept it. The marker has to follow the path directly, and here a "2" stands
        // between.
        QTest::newRow("a longer name") << "/a/x.jpg2_simlar_87"
                                       << "/a/x.jpg" << false;
        QTest::newRow("another file's form") << "/a/y.jpg_simlar_87"
                                             << "/a/x.jpg" << false;
        // Read as a regular expression, "(1)" is a group that matches a bare "1", so the path
        // would no longer match its own text.
        QTest::newRow("pattern characters stay text") << "/a/x(1).jpg_simlar_5"
                                                      << "/a/x(1).jpg" << true;
        // An unescaped dot would match the "a" in "xajpg" and join two unrelated files.
        QTest::newRow("a dot is no wildcard") << "/a/xajpg_simlar_5"
                                              << "/a/x.jpg" << false;
        // Guards against building a pattern with QString::arg, where a "%1" that came from the
        // path could be taken for a place marker by a later arg.
        QTest::newRow("%1 in a path") << "/a/%1.jpg_simlar_5"
                                      << "/a/%1.jpg" << true;
        QTest::newRow("case counts") << "/a/X.jpg_simlar_5"
                                     << "/a/x.jpg" << false;
    }
    void isEntryOf()
    {
        QFETCH(QString, entry);
        QFETCH(QString, path);
        QTEST(GroupEntry::isEntryOf(entry, path), "expected");
    }

    // The first occurrence fixes the place: the second "b" and the second "a" are skipped, which
    // gives b, a, c. A sorted result would fail here, and so would one that kept the last
    // occurrences.
    void eachPathOnce()
    {
        QCOMPARE(GroupRules::eachPathOnce({ "b", "a", "b", "c", "a" }), QStringList({ "b", "a", "c" }));
        QCOMPARE(GroupRules::eachPathOnce({}), QStringList());
    }

    // A group is covered when no entry of it would remain outside the selection. Order does not
    // matter, and a similar form counts as selected when its plain path is.
    void selectionCoversGroup_data()
    {
        QTest::addColumn<QStringList>("group");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<bool>("covers");
        QTest::newRow("one copy kept") << QStringList { "a", "b", "c" } << QStringList { "b", "c" } << false;
        QTest::newRow("every copy") << QStringList { "a", "b" } << QStringList { "b", "a" } << true;
        // The stray "z" is ignored, so the rule cannot be a comparison of sizes or of equal sets.
        QTest::newRow("more than the group") << QStringList { "a", "b" } << QStringList { "a", "b", "z" } << true;
        // "p_simlar_90" is not in the selection as it stands; it is covered because "p" is.
        QTest::newRow("similar forms by their path")
            << QStringList { "a", "p_simlar_90" } << QStringList { "a", "p" } << true;
        QTest::newRow("a form's path not selected")
            << QStringList { "a", "p_simlar_90" } << QStringList { "a" } << false;
        QTest::newRow("nothing selected") << QStringList { "a", "b" } << QStringList {} << false;
        // "All entries are selected" holds trivially for a group without entries, so this case
        // needs an answer of its own.
        QTest::newRow("an empty group is never covered") << QStringList {} << QStringList { "a" } << false;
    }
    void selectionCoversGroup()
    {
        QFETCH(QStringList, group);
        QFETCH(QStringList, selection);
        QTEST(GroupRules::selectionCoversGroup(group, selection), "covers");
    }

    // The answer is true when at least one entry outside the selection satisfies the predicate.
    // Being unselected and being a copy must meet in the same entry.
    void selectionLeavesCopy_data()
    {
        QTest::addColumn<QStringList>("group");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QStringList>("copies"); // what the predicate calls a copy
        QTest::addColumn<bool>("leaves");
        QTest::newRow("the kept entry is a copy")
            << QStringList { "a", "b" } << QStringList { "b" } << QStringList { "a", "b" } << true;
        // "a" is kept but is no copy, and "b" is a copy but is selected, so nothing usable
        // remains.
        QTest::newRow("the kept entry is no copy")
            << QStringList { "a", "b" } << QStringList { "b" } << QStringList { "b" } << false;
        // "a" and "b" are kept and the predicate accepts "b" alone; one such entry is enough.
        QTest::newRow("two kept, one a copy")
            << QStringList { "a", "b", "c" } << QStringList { "c" } << QStringList { "b", "c" } << true;
        QTest::newRow("everything selected")
            << QStringList { "a", "b" } << QStringList { "a", "b" } << QStringList { "a", "b" } << false;
    }
    void selectionLeavesCopy()
    {
        QFETCH(QStringList, group);
        QFETCH(QStringList, selection);
        QFETCH(QStringList, copies);
        // The predicate looks into this row's list, so a row can decide freely which entries count
        // as copies.
        QTEST(GroupRules::selectionLeavesCopy(
                  group, selection, [&copies](const QString &entry) { return copies.contains(entry); }),
            "leaves");
    }

    // dropPath: whichever table holds the key, the path and its forms go, a group below two goes with its
    // selection, otherwise only the path itself leaves the selection.
    void dropPath_data()
    {
        QTest::addColumn<Table>("files");
        QTest::addColumn<QStringList>("folders"); // of key "K" when not empty
        QTest::addColumn<Table>("selection");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Table>("filesAfter");
        QTest::addColumn<QStringList>("foldersAfter");
        QTest::addColumn<Table>("selectionAfter");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("gone");

        QTest::newRow("one of three") << Table { { "K", { "a", "b", "c" } } } << QStringList {}
                                      << Table { { "K", { "b", "c" } } } << "b" << Table { { "K", { "a", "c" } } }
                                      << QStringList {} << Table { { "K", { "c" } } } << true << false;
        // One entry would remain, which is below two. The key itself must vanish: a "K" left with
        // an empty list would not equal the empty table expected here.
        QTest::newRow("two: the group and its selection go")
            << Table { { "K", { "a", "b" } } } << QStringList {} << Table { { "K", { "b" } } } << "b" << Table {}
            << QStringList {} << Table {} << true << true;
        // The group loses both "x" and "x_simlar_87", while the selection loses the exact text "x"
        // and keeps the form. Two entries remain, so the group stays.
        QTest::newRow("forms go from the group, only the path from the selection")
            << Table { { "K", { "a", "x_simlar_87", "x", "c" } } } << QStringList {}
            << Table { { "K", { "x", "x_simlar_87" } } } << "x" << Table { { "K", { "a", "c" } } } << QStringList {}
            << Table { { "K", { "x_simlar_87" } } } << true << false;
        // An emptied selection loses its key as well, although the group goes on with two entries.
        QTest::newRow("the last selected path leaves the selection")
            << Table { { "K", { "a", "b", "c" } } } << QStringList {} << Table { { "K", { "c" } } } << "c"
            << Table { { "K", { "a", "b" } } } << QStringList {} << Table {} << true << false;
        QTest::newRow("folder group") << Table {} << QStringList { "/d1", "/d2", "/d3" } << Table { { "K", { "/d2" } } }
                                      << "/d2" << Table {} << QStringList { "/d1", "/d3" } << Table {} << true << false;
        // "/d1" is selected and is not the dropped path, yet it leaves the selection because its
        // whole group goes.
        QTest::newRow("folder group below two")
            << Table {} << QStringList { "/d1", "/d2" } << Table { { "K", { "/d1" } } } << "/d2" << Table {}
            << QStringList {} << Table {} << true << true;
        // The selection does change here, but "changed" stays false: the flag speaks of the group
        // tables.
        QTest::newRow("unknown key: the selection still loses the path")
            << Table {} << QStringList {} << Table { { "K", { "a", "b" } } } << "a" << Table {} << QStringList {}
            << Table { { "K", { "b" } } } << false << false;
        QTest::newRow("a path not in the group")
            << Table { { "K", { "a", "b" } } } << QStringList {} << Table {} << "z" << Table { { "K", { "a", "b" } } }
            << QStringList {} << Table {} << false << false;
    }
    void dropPath()
    {
        QFETCH(Table, files);
        QFETCH(QStringList, folders);
        QFETCH(Table, selection);
        QFETCH(QString, path);
        // The loop makes the key "K" through operator[], so a row without folders leaves this
        // table empty and "K" can then be found in the file table alone.
        FolderTable dirGroups;
        for (const QString &folder : folders)
            dirGroups["K"].append(DirGroupEntry { folder, 1, 10 });

        // The three tables are local copies made by QFETCH and are changed in place, so the
        // comparisons below must come after this call.
        const GroupRules::Dropped dropped = GroupRules::dropPath(files, dirGroups, selection, "K", path);
        QTEST(files, "filesAfter");
        // value() gives an empty list for a missing key, so this comparison does not tell a
        // removed folder group from an empty one.
        QTEST(GroupRules::folderPaths(dirGroups).value("K"), "foldersAfter");
        QTEST(selection, "selectionAfter");
        QTEST(dropped.changed, "changed");
        QTEST(dropped.groupGone, "gone");
    }

    // The folder pass takes a duplicate folder's files out of their groups, from the selection too.
    void dropWithSelection_data()
    {
        QTest::addColumn<Table>("groups");
        QTest::addColumn<Table>("selection");
        QTest::addColumn<Table>("groupsAfter");
        QTest::addColumn<Table>("selectionAfter");
        QTest::addColumn<bool>("gone");

        // The predicate takes "/x/1" from both tables: four entries become three, and three
        // selected paths become two.
        QTest::newRow("the selection keeps two paths")
            << Table { { "K", { "/x/1", "/y/1", "/z/1", "/w/1" } } } << Table { { "K", { "/x/1", "/y/1", "/z/1" } } }
            << Table { { "K", { "/y/1", "/z/1", "/w/1" } } } << Table { { "K", { "/y/1", "/z/1" } } } << false;
        // Here a selection of one path is removed, unlike in dropPath, where a single remaining
        // path stays selected. The group still has two entries and is kept.
        QTest::newRow("a selection left with one path goes, the group stays")
            << Table { { "K", { "/x/1", "/y/1", "/z/1" } } } << Table { { "K", { "/x/1", "/y/1" } } }
            << Table { { "K", { "/y/1", "/z/1" } } } << Table {} << false;
        QTest::newRow("a group left with one entry goes with its selection")
            << Table { { "K", { "/x/1", "/y/1" } } } << Table { { "K", { "/y/1" } } } << Table {} << Table {} << true;
        // "/x/2" satisfies the predicate too, but it sits under "L" and the call names "K". The
        // selection of "L" also stays, though it holds one path: the limits apply to the named
        // key.
        QTest::newRow("other keys stay") << Table { { "K", { "/x/1", "/y/1" } }, { "L", { "/x/2", "/y/2" } } }
                                         << Table { { "L", { "/y/2" } } } << Table { { "L", { "/x/2", "/y/2" } } }
                                         << Table { { "L", { "/y/2" } } } << true;
    }
    void dropWithSelection()
    {
        QFETCH(Table, groups);
        QFETCH(Table, selection);
        const auto inX = [](const QString &path) { return path.startsWith("/x/"); };
        // This line makes the change as well as checking the flag, so it has to stand before the
        // two table comparisons.
        QTEST(GroupRules::dropWithSelection(groups, selection, "K", inX).groupGone, "gone");
        QTEST(groups, "groupsAfter");
        QTEST(selection, "selectionAfter");
    }

    void dropEntriesKeepsOtherGroups()
    {
        // One table goes through three calls in turn: "A" falls from three entries to two and
        // stays, "B" falls from two to one and goes, and an absent key changes nothing. "C" shows
        // that matching entries of an unnamed group are left alone.
        Table groups { { "A", { "/x/1", "/y/1", "/z/1" } }, { "B", { "/x/2", "/y/2" } }, { "C", { "/x/3", "/y/3" } } };
        const auto inX = [](const QString &path) { return path.startsWith("/x/"); };
        QVERIFY(!GroupRules::dropEntries<QString>(groups, "A", inX).groupGone);
        QVERIFY(GroupRules::dropEntries<QString>(groups, "B", inX).groupGone);
        QVERIFY(!GroupRules::dropEntries<QString>(groups, "missing", inX).changed);
        QCOMPARE(groups, (Table { { "A", { "/y/1", "/z/1" } }, { "C", { "/x/3", "/y/3" } } }));
    }

    // "K" keeps its single path, so no lower limit of two applies here; "L" is emptied and loses
    // its key. The call with "none" must not create that key.
    void unselect()
    {
        Table selection { { "K", { "a", "b" } }, { "L", { "c" } } };
        GroupRules::unselect(selection, "K", [](const QString &path) { return path == "a"; });
        GroupRules::unselect(selection, "L", [](const QString &) { return true; });
        GroupRules::unselect(selection, "none", [](const QString &) { return true; });
        QCOMPARE(selection, (Table { { "K", { "b" } } }));
    }

    // The results window and the statistics see one table: a folder group stands as its folder paths, in
    // their order, and wins over a file group that has the same key.
    void snapshotViews()
    {
        GroupTables tables;
        tables.fileGroups = Table { { "F", { "/a", "/b" } }, { "SAME", { "/x", "/y" } } };
        // "/d2" stands before "/d1" on purpose: a view that sorted its paths would fail.
        tables.dirGroups["D"] = { DirGroupEntry { "/d2", 1, 10 }, DirGroupEntry { "/d1", 1, 10 } };
        tables.dirGroups["SAME"] = { DirGroupEntry { "/f1", 2, 20 }, DirGroupEntry { "/f2", 2, 20 } };
        // A folder group without folders is not filtered out; both views show its key with an
        // empty list.
        tables.dirGroups["EMPTY"] = {};
        QCOMPARE(
            tables.folderPaths(), (Table { { "D", { "/d2", "/d1" } }, { "SAME", { "/f1", "/f2" } }, { "EMPTY", {} } }));
        // "SAME" yields the folders "/f1" and "/f2" and neither "/x" nor "/y", so the lists are
        // replaced, not joined.
        QCOMPARE(tables.mergedGroups(),
            (Table {
                { "F", { "/a", "/b" } }, { "D", { "/d2", "/d1" } }, { "SAME", { "/f1", "/f2" } }, { "EMPTY", {} } }));
    }
};

// The class lives in a .cpp file, so the moc output has to be included below for its Q_OBJECT code
// to be compiled.
QTEST_GUILESS_MAIN(tst_GroupRules)
#include "tst_GroupRules.moc"
