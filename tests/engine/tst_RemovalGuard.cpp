/*
 * Checks the removal's decisions in two stages. A plan is made for a group first, naming the
 * copies that stay, and then a file or folder is verified against that plan just before it would
 * go. Data rows name entries relative to a temporary root, and the expected outcome is a few words
 * looked for in the English refusal sentence, so a change of wording can break a row as well as a
 * change of behaviour. Tests that only look share one tree filled at the start, while those that
 * change the disk build their own. The last test checks a folder's listing against its group
 * entry, with no plan involved.
 */
#include "FailureText.h"
#include "Fifo.h"
#include "FolderEntries.h"
#include "GroupEntry.h"
#include "RegularFile.h"
#include "TestTree.h"
#include "removal/ItemPlace.h"
#include "removal/RemovalGuard.h"
#include "removal/TFileDeleter.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using RemovalGuard::GroupPlan;

// What the guard allows and refuses, judged against real files in a temporary folder:
//   a, b, c, real, real_simlar_5   "same" (four bytes)      big     "other bytes"
//   s                               "xy" (a similar picture) hard    a hard link of a
//   link -> a                       fifo (a FIFO)
//   d1/, d2/ { f "same", g "xy" }   d3/ { f "same", g "xz" }
//   gone, gone2 and b_simlar_90 are never there.
class tst_RemovalGuard : public QObject
{
    Q_OBJECT

private:
    // Filled once in initTestCase and shared by the test functions that only read it. A test that
    // rewrites, removes or links files must use a TestTree of its own, or later rows would see its
    // changes.
    TestTree tree;

    QStringList at(const QStringList &names) const { return tree.paths(names); }
    // The reason's English sentence, as the log has it; empty for None.
    static QString text(RemovalReason reason, const QStringList &values = {})
    {
        return failureText::english(reason, values);
    }
    // A Refusal carries the values its sentence needs, so nothing has to be passed beside it.
    static QString text(const Refusal &refusal) { return failureText::english(refusal.reason, refusal.values); }
    // What the removal hands the guard for a folder: its descriptor and its listing.
    static Refusal verifyFolderAt(const QString &folder, const GroupPlan &plan, RemovalRun &run)
    {
        // O_DIRECTORY makes the open fail on anything that is not a folder, so the listing never
        // starts from a file.
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A failed open comes back as a refusal, so a row or check that expects none fails instead
        // of passing unverified.
        if (fd < 0)
            return RemovalReason::Failed;
        const FolderEntries listing(fd, FolderEntries::WithStatus);
        // The descriptor must stay open until this returns, because the guard is handed it beside
        // the listing made from it. It is closed only afterwards.
        const Refusal reason = RemovalGuard::verifyFolder(fd, listing, plan, run);
        ::close(fd);
        return reason;
    }
    static QStringList names(const QStringList &paths, const QString &root)
    {
        QStringList out;
        // Cuts the root and the slash after it: with the root "/tmp/x", "/tmp/x/a" is cut at 7 and
        // leaves "a". Each path must lie below root; this is not checked.
        for (const QString &path : paths)
            out << path.mid(root.size() + 1);
        return out;
    }

private slots:
    // Qt Test runs this once before the first test function, and skips the test functions if it
    // fails.
    void initTestCase()
    {
        QVERIFY(tree.isValid());
        for (const char *name : { "a", "b", "c", "real", "real_simlar_5", "d1/f", "d2/f", "d3/f" })
            tree.write(name, "same");
        // Eleven bytes against the four of "same", so the size alone tells this file from the
        // others.
        tree.write("big", "other bytes");
        for (const char *name : { "s", "d1/g", "d2/g" })
            tree.write(name, "xy");
        // One byte differs from the "xy" in d1 and d2 while names and sizes are equal, so only
        // reading the bytes can tell d3 from them.
        tree.write("d3/g", "xz");
        // Both names now lead to one inode: "hard" has the bytes of "a" but is no second copy of
        // them.
        QCOMPARE(
            ::link(QFile::encodeName(tree.path("a")).constData(), QFile::encodeName(tree.path("hard")).constData()), 0);
        QVERIFY(QFile::link(tree.path("a"), tree.path("link")));
        // Opening a FIFO for reading normally waits for a writer, so a guard that opened it like a
        // plain file would hang here.
        QVERIFY(makeFifo(tree.path("fifo")));
    }

    void planGroup_data()
    {
        QTest::addColumn<QStringList>("group");
        QTest::addColumn<QStringList>("removing");
        QTest::addColumn<bool>("folders");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("refusal"); // a word of the reason; empty when allowed
        // Compared as a list, so the order counts as well as the names.
        QTest::addColumn<QStringList>("kept");
        // How many of the kept entries are plain copies. They stand before the similar ones, so {
        // "a", "s" } with 1 means that "a" is plain and "s" is similar.
        QTest::addColumn<int>("plainKept");

        const QStringList none;
        QTest::newRow("one copy stays") << QStringList { "a", "b", "c" } << QStringList { "b" } << false << false << ""
                                        << QStringList { "a", "c" } << 2;
        // With every entry selected there is no kept copy to look for, so the missing "gone" is no
        // reason to refuse.
        QTest::newRow("the whole group, as asked")
            << QStringList { "a", "gone" } << QStringList { "a", "gone" } << false << true << "" << none << 0;
        QTest::newRow("the kept copy is gone")
            << QStringList { "gone", "b" } << QStringList { "b" } << false << false << "is gone" << none << 0;
        // The link leads to "a", which has the right bytes, and is refused all the same: a link is
        // not a copy.
        QTest::newRow("the kept copy is a link")
            << QStringList { "link", "b" } << QStringList { "b" } << false << false << "a link" << none << 0;
        // A copy that stands: the file that is it under another name is refused alone, right before it would go.
        QTest::newRow("the kept copy is the removed file, hard-linked")
            << QStringList { "hard", "a" } << QStringList { "a" } << false << false << "" << QStringList { "hard" }
            << 1;
        QTest::newRow("the kept copy changed size")
            << QStringList { "big", "a" } << QStringList { "a" } << false << false << "size" << none << 0;
        QTest::newRow("the kept copy is a FIFO")
            << QStringList { "fifo", "a" } << QStringList { "a" } << false << false << "no longer a file" << none << 0;
        QTest::newRow("nothing removed is there: no size to match")
            << QStringList { "big", "gone2" } << QStringList { "gone2" } << false << false << ""
            << QStringList { "big" } << 1;
        // "gone" is missing and "big" has 11 bytes against the 4 of "c". Both drop out of the kept
        // list without a refusal, because "b" is enough.
        QTest::newRow("one bad copy, another stays") << QStringList { "gone", "big", "b", "c" } << QStringList { "c" }
                                                     << false << false << "" << QStringList { "b" } << 1;
        // The entry "s_simlar_80" stands for the file "s". Its 2 bytes are not held against the 4
        // of "a", and it does not count as plain.
        QTest::newRow("a similar entry is kept as its file, whatever its size")
            << QStringList { "a", "s_simlar_80" } << QStringList { "a" } << false << false << "" << QStringList { "s" }
            << 0;
        QTest::newRow("plain copies before similar ones")
            << QStringList { "s_simlar_80", "a", "b" } << QStringList { "b" } << false << false << ""
            << QStringList { "a", "s" } << 1;
        // "b_simlar_90" stands for "b", which is being removed, so it cannot count as a copy that
        // stays.
        QTest::newRow("similar entries go with their path")
            << QStringList { "a", "b_simlar_90", "c" } << QStringList { "b" } << false << false << ""
            << QStringList { "a", "c" } << 2;
        // The whole group is judged by the files behind the entries: only "b" is selected of two
        // entries, yet both stand for "b" and nothing would stay.
        QTest::newRow("the only entry left is the removed file's similar form")
            << QStringList { "b", "b_simlar_90" } << QStringList { "b" } << false << true << "" << none << 0;
        // Here a file of the entry's full name exists, so the entry is that file and not a similar
        // form of "real". It stays as a plain copy, and the group is not whole.
        QTest::newRow("a file really named like an entry stays, as itself")
            << QStringList { "real", "real_simlar_5" } << QStringList { "real" } << false << false << ""
            << QStringList { "real_simlar_5" } << 1;
        QTest::newRow("folders: one stays")
            << QStringList { "d1", "d2" } << QStringList { "d2" } << true << false << "" << QStringList { "d1" } << 1;
        QTest::newRow("folders: the kept one is a file now")
            << QStringList { "a", "d2" } << QStringList { "d2" } << true << false << "no longer a folder" << none << 0;
        QTest::newRow("files: the kept one is a folder now")
            << QStringList { "d1", "a" } << QStringList { "a" } << false << false << "no longer a file" << none << 0;
    }
    void planGroup()
    {
        QFETCH(QStringList, group);
        QFETCH(QStringList, removing);
        QFETCH(bool, folders);
        QFETCH(QString, refusal);
        // A fresh run for each row, so nothing remembered from one group can reach the next.
        RemovalRun run;
        const GroupPlan plan = RemovalGuard::planGroup(
            at(group), at(removing), folders ? RemovalGuard::FolderGroup : RemovalGuard::FileGroup, run);
        // QTEST compares with the column of that name in the current row, which is why "whole",
        // "kept" and "plainKept" are not fetched above.
        QTEST(plan.wholeGroup, "whole");
        // An empty expectation needs its own branch: every string contains the empty one, so
        // contains() would accept a refusal where none is expected.
        if (refusal.isEmpty())
            QVERIFY2(!plan.refusal.refuses(), qPrintable(text(plan.refusal)));
        else
            QVERIFY2(text(plan.refusal).contains(refusal), qPrintable(text(plan.refusal)));
        QTEST(names(plan.keptCopies, tree.root()), "kept");
        QTEST(plan.plainKeptCount, "plainKept");
    }

    // Right before a file goes, against a plan made a moment earlier; "what" changes the disk in between.
    void verifyFile_data()
    {
        QTest::addColumn<QStringList>("group");
        QTest::addColumn<QString>("removed");
        // Handed to verifyFile as it is; true in the rows where the removed file is in the group
        // as a similar entry.
        QTest::addColumn<bool>("similar");
        // A verb and its file names separated by spaces, which verifyFile below takes apart by
        // position.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("refusal"); // a word of the reason; empty when the file may go

        QTest::newRow("same bytes") << QStringList { "a", "b" } << "b" << false << ""
                                    << "";
        // Bytes of one size may never have matched (a sampled scan reads a few blocks): no change is claimed. The
        // scan matched the two at one size, so another size now is a change since.
        QTest::newRow("the removed file changed, same size") << QStringList { "a", "b" } << "b" << false << "rewrite b"
                                                             << "bytes differ from those";
        QTest::newRow("the kept copy changed, same size") << QStringList { "a", "b" } << "b" << false << "rewrite a"
                                                          << "bytes differ from those";
        QTest::newRow("the kept copy changed its size") << QStringList { "a", "b" } << "b" << false << "grow a"
                                                        << "no longer matches";
        // The file was opened before it went: its bytes are still read, and the removal finds it gone.
        QTest::newRow("the removed file went meanwhile") << QStringList { "a", "b" } << "b" << false << "remove b"
                                                         << "";
        QTest::newRow("the kept copy went meanwhile") << QStringList { "a", "b" } << "b" << false << "remove a"
                                                      << "the copy that is kept is gone";
        // Removing the kept copy's other name would remove nothing, or the kept copy with it.
        QTest::newRow("the kept copy became a hard link of the removed file")
            << QStringList { "a", "b" } << "b" << false << "hard-link b as a"
            << "the very item that is kept";
        // "s.jpg" holds "xy" and "a" holds "same", so a comparison of bytes would refuse this row.
        QTest::newRow("a similar form's picture is not compared")
            << QStringList { "a", "s.jpg_simlar_80" } << "s.jpg" << true << ""
            << "";
        // Leaving out the comparison does not leave out the look at the kept copy, which must
        // still be there.
        QTest::newRow("a similar form's picture, its kept copy gone")
            << QStringList { "a", "s.jpg_simlar_80" } << "s.jpg" << true << "remove a"
            << "is gone";
        // Only a picture stands beside a similar picture: any other file needs a plain copy of its bytes.
        QTest::newRow("a similar form's other file is compared")
            << QStringList { "a", "n.txt_simlar_80" } << "n.txt" << true << ""
            << "bytes differ from those";
        // The two files differ in bytes; the row passes because both the removed file and the kept
        // one are pictures.
        QTest::newRow("a picture kept only as a similar picture")
            << QStringList { "q.jpg", "p.jpg_simlar_40" } << "q.jpg" << false << ""
            << "";
        QTest::newRow("another file kept only as a similar picture")
            << QStringList { "notes.txt", "p.jpg_simlar_40" } << "notes.txt" << false << ""
            << "same bytes";
        // Neither name is a picture's, so the similar entry cannot stand in for a plain copy.
        QTest::newRow("another file kept only as a similar form of another file")
            << QStringList { "notes.txt", "other.log_simlar_40" } << "notes.txt" << false << ""
            << "same bytes";
        QTest::newRow("cancelled before comparing") << QStringList { "a", "b" } << "b" << false << "cancel"
                                                    << "cancelled";
    }
    void verifyFile()
    {
        QFETCH(QStringList, group);
        QFETCH(QString, removed);
        QFETCH(bool, similar);
        QFETCH(QString, what);
        QFETCH(QString, refusal);
        TestTree own;
        for (const QString &name : group) {
            // Splits an entry into its file and whether it is similar: "s.jpg_simlar_80" makes the
            // file "s.jpg" with "xy", a plain entry one with "same". No file gets the entry's full
            // name, which would turn it into a plain copy.
            const GroupEntry::Parsed entry = GroupEntry::parse(name);
            own.write(entry.path, entry.similar ? "xy" : "same");
        }
        QStringList entries = own.paths(group);
        // Set before the plan is made, yet the plan must still come out without a refusal. It is
        // verifyFile that has to answer with the cancellation.
        std::atomic_bool cancel { what == "cancel" };
        RemovalRun run;
        run.cancel = &cancel;
        const GroupPlan plan = RemovalGuard::planGroup(entries, { own.path(removed) }, RemovalGuard::FileGroup, run);
        // A refused plan or a whole group would make the row pointless, since verifyFile checks
        // nothing for a whole group.
        QVERIFY2(!plan.refusal.refuses() && !plan.wholeGroup, qPrintable(text(plan.refusal)));

        // Opened as the removal opens it, before the disk changes.
        const RegularFile file(own.path(removed), RegularFile::RefuseLinks);
        QVERIFY(file.isOpen());
        // "diff" is four bytes like "same", so only the content changes. The text for "grow" has
        // 14 bytes and changes the size too. "cancel" and the empty string match no branch and
        // leave the disk alone.
        if (what.startsWith("rewrite "))
            own.write(what.section(' ', 1), "diff");
        else if (what.startsWith("grow "))
            own.write(what.section(' ', 1), "same, and more");
        else if (what.startsWith("remove "))
            QVERIFY(QFile::remove(own.path(what.section(' ', 1))));
        else if (what.startsWith("hard-link ")) {
            // In "hard-link b as a" the fields count from 0, so field 3 is the kept name "a" and
            // field 1 the existing file "b".
            const QString kept = own.path(what.section(' ', 3));
            // link() fails if the new name already exists, so the kept copy has to go first.
            QVERIFY(QFile::remove(kept));
            QCOMPARE(::link(QFile::encodeName(own.path(what.section(' ', 1, 1))).constData(),
                         QFile::encodeName(kept).constData()),
                0);
        }
        const QString reason = text(RemovalGuard::verifyFile(file, own.path(removed), similar, plan, run));
        if (refusal.isEmpty())
            QVERIFY2(reason.isEmpty(), qPrintable(reason));
        else
            QVERIFY2(reason.contains(refusal, Qt::CaseInsensitive), qPrintable(reason));
    }

    // The two files differ in size and both are selected, so no copy stays to compare with. The
    // folder d3 is not even part of this file group, and still nothing is refused.
    void verifyWholeGroupChecksNothing()
    {
        RemovalRun run;
        const GroupPlan plan
            = RemovalGuard::planGroup(at({ "a", "big" }), at({ "a", "big" }), RemovalGuard::FileGroup, run);
        QVERIFY(plan.wholeGroup);
        const RegularFile file(tree.path("a"));
        QCOMPARE(RemovalGuard::verifyFile(file, tree.path("a"), false, plan, run).reason, RemovalReason::None);
        QCOMPARE(verifyFolderAt(tree.path("d3"), plan, run).reason, RemovalReason::None);
    }

    void verifyFolder_data()
    {
        QTest::addColumn<QStringList>("group");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("each file has its twin") << QStringList { "d1", "d2" } << "d2"
                                                << "";
        // Both folders hold two files of 6 bytes in total and their "f" is equal; the one
        // different byte in "g" is enough to refuse.
        QTest::newRow("a file differs") << QStringList { "d1", "d3" } << "d3"
                                        << "no longer matches";
        // d3 is the first kept folder and does not match, but d1 does: one kept folder with the
        // same files is enough.
        QTest::newRow("one of two kept folders holds the files") << QStringList { "d3", "d1", "d2" } << "d2"
                                                                 << "";
    }
    void verifyFolder()
    {
        QFETCH(QStringList, group);
        QFETCH(QString, removed);
        QFETCH(QString, refusal);
        RemovalRun run;
        const GroupPlan plan = RemovalGuard::planGroup(at(group), at({ removed }), RemovalGuard::FolderGroup, run);
        QVERIFY2(!plan.refusal.refuses(), qPrintable(text(plan.refusal)));
        const QString reason = text(verifyFolderAt(tree.path(removed), plan, run));
        if (refusal.isEmpty())
            QVERIFY2(reason.isEmpty(), qPrintable(reason));
        else
            QVERIFY2(reason.contains(refusal), qPrintable(reason));
    }

    // A folder to remove must still hold what was matched, judged from its listing before any byte is read.
    void folderEntriesStillMatch_data()
    {
        QTest::addColumn<QString>("change"); // made to the folder "copy" after it was matched
        QTest::addColumn<QString>("refusal"); // a word of the reason; empty when the folder may go
        QTest::newRow("as matched") << ""
                                    << "";
        QTest::newRow("a file added") << "add"
                                      << "changed since it was matched: it holds 3 files";
        // "g" grows from 2 bytes to 3, so the folder holds 4 + 3 = 7 bytes where 6 were matched.
        // The count of files stays 2.
        QTest::newRow("a file grew") << "grow"
                                     << "2 files of 7 bytes, the group entry 2 files of 6 bytes";
        QTest::newRow("a subfolder made") << "subfolder"
                                          << "it holds a subfolder, sub.";
        QTest::newRow("a hidden file added") << "hidden"
                                             << "it holds a hidden file, .h.";
    }
    void folderEntriesStillMatch()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        TestTree own;
        own.write("copy/f", "same");
        own.write("copy/g", "xy");
        // Two files of 4 + 2 = 6 bytes, as written just above and before the change is made.
        const DirGroupEntry matched { own.path("copy"), 2, 6 };
        QDir copy(own.path("copy"));
        if (change == "add")
            own.write("copy/h", "z");
        else if (change == "grow")
            own.write("copy/g", "xyz");
        else if (change == "subfolder")
            QVERIFY(copy.mkdir("sub"));
        else if (change == "hidden")
            own.write("copy/.h");
        // Listed only after the change, since the listing has to show the folder as the removal
        // would find it.
        const FolderEntries listing(own.path("copy"));
        QStringList values;
        // The call fills values while the same list is passed on to text(). This works because
        // text() takes it by reference and reads it after the call has returned; taken by value,
        // it could be copied while still empty.
        const QString reason = text(TFileDeleter::entriesStillMatch(listing.entries(), &matched, &values), values);
        if (refusal.isEmpty())
            QVERIFY2(reason.isEmpty(), qPrintable(reason));
        else
            QVERIFY2(reason.contains(refusal), qPrintable(reason));
    }
};

// Runs the tests with a core application, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_RemovalGuard)
#include "tst_RemovalGuard.moc"
