#include "SharedHelpers.h"
#include "TestTree.h"
#include "matching/DuplicateFileFinder.h"
#include "store/TFileData.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

class tst_DuplicateFolders : public QObject
{
    Q_OBJECT

private:
    TestTree tree;

    QString path(const QString &name) const { return tree.path(name); }

    QString write(const QString &name, const QByteArray &bytes) { return tree.write(name, bytes); }

    // Runs the matcher with the folder pass over the reported files.
    void run(const QStringList &reported, int method = 0, int hint = 2, const QJsonObject &priorities = {})
    {
        QHash<qint64, QList<FileMeta>> groups;
        for (const QString &file : reported) {
            const qint64 size = QFileInfo(file).size();
            groups[size].append(FileMeta { size, file, 0 });
        }
        DuplicateFileFinder finder;
        finder.setConfig(QJsonObject { { "scanMethod", method }, { "scanDupDirectory", true },
            { "duplicateSelectHint", hint }, { "mapPriority", priorities } });
        finder.setData(groups);
        finder.start();
        QVERIFY(finder.join(60000));
    }

    // A and B hold the same three contents under other names.
    QStringList twoEqualFolders()
    {
        return { write("A/x.txt", "xxxx"), write("A/y.txt", "yyyyyy"), write("A/z.txt", "zz"),
            write("B/copy of x.txt", "xxxx"), write("B/y2.txt", "yyyyyy"), write("B/zed", "zz") };
    }

    QStringList folderGroupPaths()
    {
        QStringList paths;
        const QHash<QString, QList<DirGroupEntry>> dirGroups = TFileData::instance()->snapshot().dirGroups;
        for (const QList<DirGroupEntry> &entries : dirGroups) {
            for (const DirGroupEntry &entry : entries)
                paths << entry.path;
        }
        paths.sort();
        return paths;
    }

private slots:
    void init()
    {
        TFileData::instance()->clear();
        tree.clear();
    }

    void equalFoldersWithOtherNames()
    {
        run(twoEqualFolders());
        const GroupTables store = TFileData::instance()->snapshot();
        QCOMPARE(store.dirGroups.size(), 1);
        const QString key = store.dirGroups.constBegin().key();
        const QList<DirGroupEntry> entries = store.dirGroups.constBegin().value();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(key, md5HexUpper(entries.first().path));
        for (const DirGroupEntry &entry : entries) {
            QCOMPARE(entry.fileCount, 3);
            QCOMPARE(entry.totalSize, qint64(12));
        }
        QCOMPARE(folderGroupPaths(), (QStringList { path("A"), path("B") }));
        // Shown once as a folder group: no file group and no selection is left.
        QVERIFY(store.fileGroups.isEmpty());
        QVERIFY(store.selection.isEmpty());
    }

    // Anything in B beside its matched files makes it more than a copy of A.
    void somethingMoreInTheFolder_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("reported");
        QTest::newRow("file found nowhere else") << "B/unique.txt" << true;
        QTest::newRow("hidden file not walked") << "B/.hidden" << false;
        QTest::newRow("empty subfolder") << "B/sub/" << false;
        QTest::newRow("subfolder with a copy") << "B/sub/x3.txt" << true;
        QTest::newRow("second copy of x") << "B/x again.txt" << true;
        QTest::newRow("hidden git folder") << "B/.git/HEAD" << false;
    }

    void somethingMoreInTheFolder()
    {
        QFETCH(QString, extra);
        QFETCH(bool, reported);
        QStringList files = twoEqualFolders();
        if (extra.endsWith('/')) {
            QVERIFY(QDir().mkpath(path(extra)));
        } else {
            const QByteArray bytes = extra.contains("unique") ? QByteArray("only here") : QByteArray("xxxx");
            const QString file = write(extra, bytes);
            if (reported)
                files << file;
        }
        run(files);
        const GroupTables store = TFileData::instance()->snapshot();
        QVERIFY(store.dirGroups.isEmpty());
        // The file groups stay as they were: x, y and z each in A and B (x also in the extra copy).
        QCOMPARE(store.fileGroups.size(), 3);
        QCOMPARE(store.selection.size(), 3);
    }

    // A hidden file that the walk reported and that has its copy is one of the matched files.
    void hiddenDuplicateWalked()
    {
        QStringList files = twoEqualFolders();
        files << write("A/.settings", "hidden") << write("B/.settings", "hidden");
        run(files);
        QCOMPARE(folderGroupPaths(), (QStringList { path("A"), path("B") }));
        QVERIFY(TFileData::instance()->snapshot().fileGroups.isEmpty());
    }

    void pruningOfWiderGroups_data()
    {
        QTest::addColumn<int>("outsideCopies");
        QTest::addColumn<QList<QStringList>>("left");
        QTest::newRow("one copy outside") << 1 << QList<QStringList> {};
        QTest::newRow("two copies outside") << 2 << QList<QStringList> { { "C/x", "D/x" } };
    }

    // {A/x, B/x, C/x}: C/x alone is dropped; {A/x, B/x, C/x, D/x} keeps {C/x, D/x}.
    void pruningOfWiderGroups()
    {
        QFETCH(int, outsideCopies);
        QFETCH(QList<QStringList>, left);
        QStringList files { write("A/x", "xxxx"), write("A/y", "yy"), write("B/x", "xxxx"), write("B/y", "yy") };
        files << write("C/x", "xxxx") << write("C/other", "other");
        if (outsideCopies > 1)
            files << write("D/x", "xxxx");
        run(files);
        for (QStringList &group : left) {
            for (QString &name : group)
                name = path(name);
        }
        QCOMPARE(folderGroupPaths(), (QStringList { path("A"), path("B") }));
        QCOMPARE(sortedGroups(TFileData::instance()->snapshot().fileGroups), left);
        // No selection outlives its group, and none takes every copy that is left.
        const GroupTables tables = TFileData::instance()->snapshot();
        for (auto it = tables.selection.cbegin(); it != tables.selection.cend(); ++it) {
            QVERIFY(tables.fileGroups.contains(it.key()));
            QVERIFY(it->size() < tables.fileGroups.value(it.key()).size());
        }
    }

    // The rule kept A/x; once A and B leave as a folder group, C/x and D/x must not both stay selected.
    void prunedGroupKeepsACopy_data()
    {
        QTest::addColumn<int>("hint");
        QTest::newRow("by file name") << 2;
        QTest::newRow("newest") << 0;
        QTest::newRow("oldest") << 1;
    }

    void prunedGroupKeepsACopy()
    {
        QFETCH(int, hint);
        QStringList files { write("A/x", "xxxx"), write("A/y", "yy"), write("B/x", "xxxx"), write("B/y", "yy"),
            write("C/x", "xxxx"), write("C/own", "c"), write("D/x", "xxxx"), write("D/own", "dd") };
        // A/x oldest and B/x newest, so whichever date rule runs, the kept copy lies in a pruned folder.
        const QDateTime base = QDateTime::currentDateTime().addDays(-10);
        const QStringList byAge { "A/x", "C/x", "D/x", "B/x" };
        for (int i = 0; i < byAge.size(); ++i) {
            QFile file(path(byAge.at(i)));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(base.addSecs(i * 3600), QFileDevice::FileModificationTime));
        }
        run(files, 0, hint);
        const GroupTables store = TFileData::instance()->snapshot();
        QCOMPARE(store.fileGroups.size(), 1);
        const QString key = store.fileGroups.constBegin().key();
        const QStringList selected = store.selection.value(key);
        QCOMPARE(selected.size(), 1);
        QVERIFY(store.fileGroups.value(key).contains(selected.first()));
    }

    // The only selected path of a group lies outside the folders: the selection goes with the group.
    void selectionOutsideTheFolder()
    {
        const QStringList files { write("A/x", "xxxx"), write("B/x", "xxxx"), write("C/x", "xxxx"),
            write("C/own", "o") };
        run(files, 0, 3, QJsonObject { { path("C"), 1 } });
        QCOMPARE(folderGroupPaths(), (QStringList { path("A"), path("B") }));
        QVERIFY(TFileData::instance()->snapshot().fileGroups.isEmpty());
        QVERIFY(TFileData::instance()->snapshot().selection.isEmpty());
    }

    // Sampled blocks of files of two sizes, or two equal names, give one key; a folder of 20,000 and one of
    // 30,000 bytes are no copies of each other, whatever their keys say.
    void keysOfOtherSizesDoNotMatch_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QByteArray>("small");
        QTest::addColumn<QByteArray>("large");
        QTest::newRow("sampled, zero-filled") << 0 << QByteArray(20000, '\0') << QByteArray(30000, '\0');
        QTest::newRow("name") << 1 << QByteArray("four") << QByteArray("six by");
    }
    void keysOfOtherSizesDoNotMatch()
    {
        QFETCH(int, method);
        QFETCH(QByteArray, small);
        QFETCH(QByteArray, large);
        run({ write("A/data.bin", small), write("C/data.bin", small), write("B/data.bin", large),
                write("D/data.bin", large) },
            method);
        QList<QStringList> groups;
        const QHash<QString, QList<DirGroupEntry>> dirGroups = TFileData::instance()->snapshot().dirGroups;
        for (const QList<DirGroupEntry> &entries : dirGroups) {
            QStringList folders;
            for (const DirGroupEntry &entry : entries)
                folders << entry.path;
            folders.sort();
            groups << folders;
        }
        std::sort(groups.begin(), groups.end());
        QCOMPARE(groups, (QList<QStringList> { { path("A"), path("C") }, { path("B"), path("D") } }));
    }

    // Folders A (x, y) and B (x, x', y): different counts never match; in name mode equal names match.
    void countsAndNames()
    {
        QStringList files { write("A/x", "xxxx"), write("A/y", "yy"), write("B/x", "xxxx"), write("B/x2", "xxxx"),
            write("B/y", "yy") };
        run(files);
        QVERIFY(TFileData::instance()->snapshot().dirGroups.isEmpty());

        init();
        files = QStringList { write("A/n1.txt", "aaaa"), write("A/n2.txt", "bb"), write("B/n1.txt", "cccc"),
            write("B/n2.txt", "dd") };
        run(files, 1);
        QCOMPARE(folderGroupPaths(), (QStringList { path("A"), path("B") }));
    }
};

QTEST_GUILESS_MAIN(tst_DuplicateFolders)
#include "tst_DuplicateFolders.moc"
