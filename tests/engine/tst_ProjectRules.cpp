/*
 * Hand-made facts about saved groups are passed to the rules, and the outcome is compared with
 * what each data row expects: which entries stay, which selection comes back and whether it was
 * refused. Small builders make one entry or folder in a given state, and the data functions
 * combine them into groups. The paths that earlier groups already hold are part of a row, so rows
 * do not depend on one another. An entry has a text as saved, a path parsed from it and an
 * identity, and the rules use the three for different things.
 */
#include "project/ProjectRules.h"

#include "GroupEntry.h"

#include <QTest>

using ProjectRules::FileEntryFacts;
using ProjectRules::FolderFacts;
using FileFacts = QList<FileEntryFacts>;
using FolderFactList = QList<FolderFacts>;
// The lists travel through QTest columns as QVariant values, which needs their element types
// declared as metatypes.
Q_DECLARE_METATYPE(FileEntryFacts)
Q_DECLARE_METATYPE(FolderFacts)

// The rules that judge a saved project's groups, fed the facts a reader would measure: no file is read.
class tst_ProjectRules : public QObject
{
    Q_OBJECT

private:
    // An entry that is there as a file; its identity is its real path.
    static FileEntryFacts file(const QString &text, qint64 size, bool selected = false)
    {
        // Parsing takes the similar-image ending off: "s.jpg_simlar_90" keeps that text, but its
        // path and identity become "s.jpg".
        return spelled(text, GroupEntry::parse(text).path, size, selected);
    }
    // An entry that is there under another spelling of identity.
    static FileEntryFacts spelled(const QString &text, const QString &identity, qint64 size, bool selected = false)
    {
        // Two entries with different texts and the same identity stand for one file reached by two
        // names. The path still comes from the text, so only the identity shows that they are one.
        FileEntryFacts facts;
        facts.text = text;
        facts.path = GroupEntry::parse(text).path;
        facts.identity = identity;
        facts.size = size;
        facts.selected = selected;
        return facts;
    }
    static FileEntryFacts gone(const QString &text, bool selected = false)
    {
        FileEntryFacts facts = file(text, 0, selected);
        // An empty identity is what marks an entry as no longer there. It is cleared last because
        // file() has just filled it.
        facts.identity.clear();
        return facts;
    }
    static FileEntryFacts folderNow(const QString &text, bool selected = false)
    {
        // The identity stays filled, so isDir alone tells this entry from a file that is there.
        FileEntryFacts facts = file(text, 0, selected);
        facts.isDir = true;
        return facts;
    }

    // File count and total size are what the rules compare folders by. The path doubles as
    // identity until a row changes it.
    static FolderFacts folder(const QString &path, int files, qint64 size, bool selected = false)
    {
        FolderFacts facts;
        facts.path = path;
        facts.identity = path;
        facts.isDir = true;
        facts.fileCount = files;
        facts.totalSize = size;
        facts.selected = selected;
        return facts;
    }

private slots:
    void judgeFileGroup_data()
    {
        // "placed" holds identities that earlier groups took, and "size" is the sum over the
        // entries that stay, similar ones included. A selection is refused as a whole when no
        // unselected copy would be left beside it.
        QTest::addColumn<FileFacts>("facts");
        QTest::addColumn<QStringList>("placed");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<qint64>("size");

        QTest::newRow("one copy kept, the selection comes back")
            << FileFacts { file("a", 10), file("b", 10, true), file("c", 10, true) } << QStringList()
            << QStringList { "a", "b", "c" } << QStringList { "b", "c" } << false << qint64(30);
        QTest::newRow("every entry selected") << FileFacts { file("a", 10, true), file("b", 10, true) } << QStringList()
                                              << QStringList { "a", "b" } << QStringList() << true << qint64(20);
        QTest::newRow("the kept copy is gone")
            << FileFacts { gone("a"), file("b", 10, true), file("c", 10, true) } << QStringList()
            << QStringList { "b", "c" } << QStringList() << true << qint64(20);
        // The size that two entries share wins over the first entry's: 11 drops out against 10 and
        // 10. What is left, b and c, is all selected, so the selection is refused.
        QTest::newRow("the kept copy changed size")
            << FileFacts { file("a", 11), file("b", 10, true), file("c", 10, true) } << QStringList()
            << QStringList { "b", "c" } << QStringList() << true << qint64(20);
        QTest::newRow("a selected copy gone: the rest still keeps one")
            << FileFacts { file("a", 10), gone("b", true), file("c", 10, true) } << QStringList()
            << QStringList { "a", "c" } << QStringList { "c" } << false << qint64(20);
        // The similar entry stays and counts in the size, 10 + 10 + 3 = 23, but it is another
        // picture. It cannot be the kept copy of b.jpg and c.jpg, so their selection is refused.
        QTest::newRow("only a similar entry left unselected, the kept copy gone")
            << FileFacts { gone("a.jpg"), file("b.jpg", 10, true), file("c.jpg", 10, true), file("s.jpg_simlar_90", 3) }
            << QStringList() << QStringList { "b.jpg", "c.jpg", "s.jpg_simlar_90" } << QStringList() << true
            << qint64(23);
        // A size of 3 beside two of 10 does not drop the similar entry. The entries keep the saved
        // text, while the selection names the path without the ending, "s.jpg".
        QTest::newRow("a similar entry's size is not a copy's")
            << FileFacts { file("a.jpg", 10), file("b.jpg", 10, true), file("s.jpg_simlar_90", 3, true) }
            << QStringList() << QStringList { "a.jpg", "b.jpg", "s.jpg_simlar_90" } << QStringList { "b.jpg", "s.jpg" }
            << false << qint64(23);
        // One entry is no group, so the test stops after comparing the entries and identities; the
        // last three columns of this row are not compared.
        QTest::newRow("no two sizes agree: only the first stays")
            << FileFacts { file("a", 1), file("b", 2, true), file("c", 3) } << QStringList() << QStringList { "a" }
            << QStringList() << false << qint64(1);
        // Counted twice, the file would seem to have a kept copy in "a" while "a2" selects the
        // very same file. The second spelling goes and takes its selection with it.
        QTest::newRow("one file under two spellings")
            << FileFacts { spelled("a", "/id", 10), spelled("a2", "/id", 10, true), file("b", 10, true) }
            << QStringList() << QStringList { "a", "b" } << QStringList { "b" } << false << qint64(20);
        QTest::newRow("a file an earlier group holds")
            << FileFacts { file("a", 10), file("b", 10, true), file("c", 10) } << QStringList { "a" }
            << QStringList { "b", "c" } << QStringList { "b" } << false << qint64(20);
        QTest::newRow("a folder now") << FileFacts { folderNow("a"), file("b", 10), file("c", 10, true) }
                                      << QStringList() << QStringList { "b", "c" } << QStringList { "c" } << false
                                      << qint64(20);
        QTest::newRow("nothing left") << FileFacts { gone("a"), gone("b", true) } << QStringList() << QStringList()
                                      << QStringList() << false << qint64(0);
    }
    void judgeFileGroup()
    {
        QFETCH(FileFacts, facts);
        QFETCH(QStringList, placed);
        QFETCH(QStringList, entries);
        const ProjectRules::FileGroupOutcome outcome
            = ProjectRules::judgeFileGroup(facts, ProjectRules::PlacedPaths(placed));
        // Identities run parallel to the entries, one for each that stays.
        QCOMPARE(outcome.entries, entries);
        QCOMPARE(outcome.identities.size(), entries.size());
        if (entries.size() < 2)
            return; // no group: nothing of it is restored
        QTEST(outcome.selection, "selection");
        QTEST(outcome.selectionRefused, "refused");
        QTEST(outcome.size, "size");
    }

    // Only the similar-image stage writes similar-image entries, and only among pictures: any other group that
    // holds one is refused whole, whatever its selection.
    void similarFormsOnlyAmongPictures_data()
    {
        QTest::addColumn<FileFacts>("facts");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("no similar entry") << FileFacts { file("a.txt", 4), file("b.txt", 4, true) } << true;
        QTest::newRow("pictures only, any case")
            << FileFacts { file("a.JPG", 4, true), file("b.png_simlar_80", 5), file("c.Jpeg_simlar_70", 6) } << true;
        QTest::newRow("a similar form of a text beside a text")
            << FileFacts { file("notes.txt", 4, true), file("other.log_simlar_40", 5) } << false;
        QTest::newRow("a text beside a similar picture")
            << FileFacts { file("notes.txt", 4, true), file("photo.jpg_simlar_40", 5) } << false;
        QTest::newRow("a similar form of a text among pictures")
            << FileFacts { file("a.jpg", 4), file("b.jpg", 4, true), file("c.txt_simlar_40", 5) } << false;
        QTest::newRow("a picture gone beside a text")
            << FileFacts { gone("p.jpg_simlar_90"), file("t.txt", 4, true), file("u.txt", 4) } << false;
        // Named like entries, but each the file it names (the reader resolved them so): no similar-image form.
        FileFacts named { file("x_simlar_5", 4), file("x_simlar_7", 4, true) };
        // Path and identity are set to the whole text, undoing what file() parsed. A path equal to
        // its text is how a file really named this way differs from a similar-image entry.
        for (FileEntryFacts &entry : named)
            entry.path = entry.identity = entry.text;
        QTest::newRow("files really named like entries") << named << true;
    }
    void similarFormsOnlyAmongPictures()
    {
        QFETCH(FileFacts, facts);
        QFETCH(bool, allowed);
        QCOMPARE(ProjectRules::similarFormsAllowed(facts), allowed);
        // The judge has to reach the same verdict as the check on its own, here with nothing
        // placed before. A refused group comes back with no entries at all, not just without its
        // selection.
        const ProjectRules::FileGroupOutcome outcome = ProjectRules::judgeFileGroup(facts, {});
        QCOMPARE(outcome.similarFormRefused, !allowed);
        if (!allowed)
            QVERIFY(outcome.entries.isEmpty() && outcome.selection.isEmpty() && outcome.identities.isEmpty());
    }

    // Each group as "folders / selection", "!" marking a selection that did not come back.
    void judgeFolderGroup_data()
    {
        QTest::addColumn<FolderFactList>("facts");
        QTest::addColumn<QStringList>("placed");
        QTest::addColumn<QStringList>("groups");

        QTest::newRow("two alike, one selected") << FolderFactList { folder("d1", 2, 100), folder("d2", 2, 100, true) }
                                                 << QStringList() << QStringList { "d1 d2 / d2" };
        QTest::newRow("every folder selected")
            << FolderFactList { folder("d1", 2, 100, true), folder("d2", 2, 100, true) } << QStringList()
            << QStringList { "d1 d2 / !" };
        // Both file count and size must agree. d1 and d3 hold 2 files of 100 bytes, d2 and d4 hold
        // 3 of 100; d5 with 2 files of 99 bytes matches none and disappears.
        QTest::newRow("regrouped by what they hold, in order of the first") << FolderFactList { folder("d1", 2, 100),
            folder("d2", 3, 100, true), folder("d3", 2, 100, true), folder("d4", 3, 100),
            folder("d5", 2, 99) } << QStringList() << QStringList { "d1 d3 / d3", "d2 d4 / d2" };
        // One saved group can split into several. The refusal for d3 and d4 must not cost the
        // first group its selection of d1.
        QTest::newRow("a selection per group, judged on its own") << FolderFactList {
            folder("d1", 2, 100, true), folder("d2", 2, 100), folder("d3", 1, 5, true), folder("d4", 1, 5, true)
        } << QStringList() << QStringList { "d1 d2 / d1", "d3 d4 / !" };
        QTest::newRow("folders without files of their own match nothing")
            << FolderFactList { folder("d1", 0, 0), folder("d2", 0, 0) } << QStringList() << QStringList();
        FolderFacts gone = folder("d2", 2, 100);
        gone.identity.clear();
        FolderFacts file = folder("d3", 2, 100);
        file.isDir = false;
        FolderFacts again = folder("d1 again", 2, 100);
        again.identity = "d1";
        // Four of the five folders fall away, each for a reason of its own, although all report 2
        // files and 100 bytes. d1 alone is no group.
        QTest::newRow("gone, a file now, named twice, or placed before") << FolderFactList { folder("d1", 2, 100), gone,
            file, again, folder("d4", 2, 100) } << QStringList { "d4" } << QStringList();
        // The folder that is gone was the unselected one, so the two left would both be removed;
        // they stay grouped without their selection.
        QTest::newRow("the folders left are all selected") << FolderFactList { folder("d1", 2, 100, true), gone,
            folder("d3", 2, 100, true) } << QStringList() << QStringList { "d1 d3 / !" };
    }
    void judgeFolderGroup()
    {
        QFETCH(FolderFactList, facts);
        QFETCH(QStringList, placed);
        QStringList groups;
        for (const ProjectRules::FolderGroupOutcome &group :
            ProjectRules::judgeFolderGroup(facts, ProjectRules::PlacedPaths(placed))) {
            // The outcome is flattened to one string per group, for example "d1 d3 / d3", so a row
            // can list its expected groups as plain text and their order is compared too.
            QStringList paths;
            for (const DirGroupEntry &entry : group.folders)
                paths.append(entry.path);
            QCOMPARE(group.identities.size(), paths.size());
            groups.append(paths.join(' ') + " / " + (group.selectionRefused ? "!" : group.selection.join(' ')));
        }
        QTEST(groups, "groups");
    }
};

QTEST_GUILESS_MAIN(tst_ProjectRules)
#include "tst_ProjectRules.moc"
