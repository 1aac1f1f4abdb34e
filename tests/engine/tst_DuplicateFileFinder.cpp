#include "ConfigKeys.h"
#include "DeepPaths.h"
#include "OpenDescriptors.h"
#include "SharedHelpers.h"
#include "SparseFiles.h"
#include "TestTree.h"
#include "WalkedFiles.h"
#include "matching/DuplicateFileFinder.h"
#include "matching/GroupItemAutoSelector.h"
#include "matching/Xxh3.h"
#include "removal/TImageDeleteWorker.h"
#include "scan/TFileScanner.h"
#include "store/TFileData.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator gen(seed);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(gen.generate() & 0xff);
    return bytes;
}

QByteArray xxh3Key(const QByteArray &bytes)
{
    return QByteArray::number(qulonglong(XXH3_64bits(bytes.constData(), size_t(bytes.size()))), 16)
        .rightJustified(16, '0');
}

// The walk's size groups for these files.
QHash<qint64, QList<FileMeta>> sizeGroupsOf(const QStringList &paths)
{
    QHash<qint64, QList<FileMeta>> groups;
    for (const QString &path : paths) {
        const qint64 size = QFileInfo(path).size();
        groups[size].append(FileMeta { size, path, 0 });
    }
    return groups;
}

// Groups of the store, each sorted, in sorted order: comparable whatever the hash order.
QList<QStringList> storedGroups()
{
    return sortedGroups(TFileData::instance()->snapshot().fileGroups);
}
} // namespace

class tst_DuplicateFileFinder : public QObject
{
    Q_OBJECT

private:
    TestTree tree;
    QString path(const QString &name) const { return tree.path(name); }

    // Runs one matcher pass over the files and waits for it.
    void runFinder(DuplicateFileFinder &finder, const QStringList &paths, int method)
    {
        finder.setConfig(QJsonObject { { "scanMethod", method }, { "duplicateSelectHint", 2 } });
        finder.setData(sizeGroupsOf(paths));
        finder.start();
        QVERIFY(finder.join(120000));
    }

private slots:
    void init()
    {
        TFileData::instance()->clear();
        tree.clear();
    }

    void sampledKey_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("walkedSize");
        QTest::addColumn<QList<qint64>>("offsets"); // empty: the whole file as it is now

        QTest::newRow("12288 whole") << qint64(12288) << qint64(12288) << QList<qint64> {};
        QTest::newRow("12289 sampled") << qint64(12289) << qint64(12289) << QList<qint64> { 0, 4096, 8193 };
        QTest::newRow("1 MB + 1") << qint64(1000001) << qint64(1000001) << QList<qint64> { 0, 497952, 995905 };
        QTest::newRow("1 byte") << qint64(1) << qint64(1) << QList<qint64> {};
        // Grown since the walk: sampled over the walked size.
        QTest::newRow("grown") << qint64(50000) << qint64(20000) << QList<qint64> { 0, 7952, 15904 };
        // Shrunk since the walk: sampled over its size now.
        QTest::newRow("shrunk") << qint64(20000) << qint64(50000) << QList<qint64> { 0, 7952, 15904 };
        // Walked small, now large: read whole as it is now.
        QTest::newRow("grown from small") << qint64(30000) << qint64(12000) << QList<qint64> {};
    }

    void sampledKey()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, walkedSize);
        QFETCH(QList<qint64>, offsets);

        const QByteArray bytes = randomBytes(size, quint32(size));
        const QString file = writeFile(path("f.bin"), bytes);
        QByteArray sampled;
        for (const qint64 offset : offsets)
            sampled += bytes.mid(offset, 4096);
        const QByteArray expected = xxh3Key(offsets.isEmpty() ? bytes : sampled);

        for (int driveType : { 0, 2 }) {
            const QByteArray key = DuplicateFileFinder::calculateFileHash(file, walkedSize, driveType);
            QCOMPARE(key, expected);
        }
        QVERIFY(QRegularExpression("^[0-9a-f]{16}$").match(QString::fromLatin1(expected)).hasMatch());
    }

    void wholeKeyAndUnreadable()
    {
        const QByteArray big = randomBytes(3 * 1024 * 1024 + 17, 7);
        QCOMPARE(DuplicateFileFinder::hashWholeFile(writeFile(path("big"), big), 0), xxh3Key(big));
        QCOMPARE(DuplicateFileFinder::hashWholeFile(writeFile(path("small"), "abc"), 2), xxh3Key("abc"));

        const QString empty = writeFile(path("empty"), {});
        QVERIFY(DuplicateFileFinder::hashWholeFile(empty, 0).isEmpty());
        QVERIFY(DuplicateFileFinder::calculateFileHash(empty, 0, 0).isEmpty());
        QVERIFY(DuplicateFileFinder::hashWholeFile(path("missing"), 0).isEmpty());
        QVERIFY(DuplicateFileFinder::calculateFileHash(path("missing"), 100, 0).isEmpty());
        QVERIFY(DuplicateFileFinder::hashWholeFile(tree.root(), 0).isEmpty());
    }

    // A file cut short and grown again while it is hashed gets some key or none, but never ends the process.
    void fileChangingWhileHashed()
    {
        const QByteArray bytes = randomBytes(2 * 1024 * 1024, 3);
        const QString file = writeFile(path("moving"), bytes);
        std::atomic_bool done { false };
        std::thread cutter([&] {
            const QByteArray name = QFile::encodeName(file);
            for (int i = 0; !done; ++i) {
                (void)::truncate(name.constData(), i % 2 ? 100 : bytes.size());
                std::this_thread::yield();
            }
        });
        for (int i = 0; i < 200; ++i) {
            const QByteArray whole = DuplicateFileFinder::hashWholeFile(file, 0);
            const QByteArray sampled = DuplicateFileFinder::calculateFileHash(file, bytes.size(), 0);
            QVERIFY(whole.isEmpty() || whole.size() == 16);
            QVERIFY(sampled.isEmpty() || sampled.size() == 16);
        }
        done = true;
        cutter.join();
    }

    void groupsByMethod_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("outsideSamplesGrouped");
        QTest::newRow("sampled") << 0 << true;
        QTest::newRow("whole content") << 2 << false;
    }

    // Two files of 100 KB that differ in one byte outside the three sampled blocks.
    void groupsByMethod()
    {
        QFETCH(int, method);
        QFETCH(bool, outsideSamplesGrouped);

        const QByteArray a = randomBytes(100000, 11);
        QByteArray b = a;
        b[30000] = char(b[30000] ^ 0x5a);
        const QStringList files { writeFile(path("a.bin"), a), writeFile(path("b.bin"), b),
            writeFile(path("c.bin"), a) };

        DuplicateFileFinder finder;
        QSignalSpy found(&finder, &DuplicateFileFinder::onFindItem);
        runFinder(finder, files, method);

        const QList<QStringList> expected
            = outsideSamplesGrouped ? QList<QStringList> { files } : QList<QStringList> { { files[0], files[2] } };
        QCOMPARE(storedGroups(), expected);
        const QList<QVariant> last = found.constLast();
        QCOMPARE(last.at(0).toInt(), expected.first().size());
        QCOMPARE(last.at(1).toLongLong(), expected.first().size() * qint64(100000));
        // The automatic selection by file name keeps one copy.
        const QString key = md5HexUpper(files[0]);
        QCOMPARE(TFileData::instance()->selectedCount(key), expected.first().size() - 1);
    }

    void emptyFiles_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<int>("groups");
        QTest::newRow("sampled") << 0 << 0;
        QTest::newRow("name") << 1 << 1;
        QTest::newRow("whole content") << 2 << 0;
    }

    void emptyFiles()
    {
        QFETCH(int, method);
        QFETCH(int, groups);
        QDir(tree.root()).mkpath("x");
        QDir(tree.root()).mkpath("y");
        const QStringList files { writeFile(path("x/e.txt"), {}), writeFile(path("y/e.txt"), {}) };
        DuplicateFileFinder finder;
        runFinder(finder, files, method);
        QCOMPARE(storedGroups().size(), groups);
    }

    // Name mode: equal names of equal size meet, case matters, and sizes are never crossed.
    void nameMode()
    {
        QDir(tree.root()).mkpath("x");
        QDir(tree.root()).mkpath("y");
        const QStringList files { writeFile(path("x/a.txt"), "one"), writeFile(path("y/a.txt"), "two"),
            writeFile(path("y/A.txt"), "two"), writeFile(path("x/b.txt"), "1234"), writeFile(path("y/b.txt"), "12") };
        DuplicateFileFinder finder;
        runFinder(finder, files, 1);
        QCOMPARE(storedGroups(), (QList<QStringList> { { files[0], files[1] } }));
    }

    // Files above the first-block size that share it, in a group small enough to stay open and in one
    // so large that its files are opened again: only equal files meet.
    void sharedFirstBlock_data()
    {
        QTest::addColumn<int>("copies");
        QTest::newRow("few files") << 3;
        QTest::newRow("many files") << 40;
    }

    void sharedFirstBlock()
    {
        QFETCH(int, copies);
        const QByteArray base = randomBytes(300000, 5);
        QStringList equal;
        QStringList all;
        for (int i = 0; i < copies; ++i)
            equal << writeFile(path(QString("same%1").arg(i)), base);
        all = equal;
        for (int i = 0; i < copies; ++i) {
            QByteArray other = base;
            other[100000 + i] = char(other[100000 + i] ^ 1);
            all << writeFile(path(QString("other%1").arg(i)), other);
        }
        DuplicateFileFinder finder;
        runFinder(finder, all, 2);
        std::sort(equal.begin(), equal.end());
        QCOMPARE(storedGroups(), (QList<QStringList> { equal }));
        QVERIFY(finder.uniqueImages.isEmpty());
    }

    // Images with no equal file go to the similar-image stage; unreadable ones and other files do not.
    void uniqueImages_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("sampled") << 0;
        QTest::newRow("whole content") << 2;
    }

    void uniqueImages()
    {
        QFETCH(int, method);
        const QStringList pair { writeFile(path("p1.jpg"), randomBytes(40000, 1)),
            writeFile(path("p2.JPG"), randomBytes(40000, 2)) };
        const QString lone = writeFile(path("lone.png"), randomBytes(777, 3));
        const QString text = writeFile(path("t1.txt"), randomBytes(40000, 4));
        const QStringList dup { writeFile(path("d1.jpg"), randomBytes(500, 9)),
            writeFile(path("d2.jpg"), randomBytes(500, 9)) };
        QStringList files = pair + dup;
        files << lone << text;

        DuplicateFileFinder finder;
        QHash<qint64, QList<FileMeta>> groups = sizeGroupsOf(files);
        // A vanished image in a size group of its own, and one beside the pair.
        groups[123].append(FileMeta { 123, path("gone.jpg"), 0 });
        groups[40000].append(FileMeta { 40000, path("gone2.jpg"), 0 });
        finder.setConfig(QJsonObject { { "scanMethod", method } });
        finder.setData(groups);
        finder.start();
        QVERIFY(finder.join(60000));

        QStringList unique = finder.uniqueImages;
        unique.sort();
        QStringList expected = pair;
        expected << lone << path("gone.jpg");
        expected.sort();
        QCOMPARE(unique, expected);
        QCOMPARE(storedGroups(), (QList<QStringList> { dup }));
    }

    void selectionHint_data()
    {
        QTest::addColumn<int>("hint");
        QTest::addColumn<bool>("hasSelection");
        QTest::addColumn<int>("selected");
        QTest::newRow("by file name") << 2 << true << 1;
        QTest::newRow("no selection") << 8 << false << 0;
        QTest::newRow("priority, empty map") << 3 << true << 1;
    }

    void selectionHint()
    {
        QFETCH(int, hint);
        QFETCH(bool, hasSelection);
        QFETCH(int, selected);
        const QStringList files { writeFile(path("a.dat"), "same"), writeFile(path("a (1).dat"), "same") };
        DuplicateFileFinder finder;
        finder.setConfig(QJsonObject { { "scanMethod", 0 }, { "duplicateSelectHint", hint } });
        finder.setData(sizeGroupsOf(files));
        finder.start();
        QVERIFY(finder.join(60000));
        // A group is kept in path order, whatever order the walk reported it in: "a (1).dat" comes first.
        const QString key = md5HexUpper(files[1]);
        const GroupTables tables = TFileData::instance()->snapshot();
        QCOMPARE(tables.selection.contains(key), hasSelection);
        QCOMPARE(tables.selection.value(key).size(), selected);
        if (selected)
            QCOMPARE(tables.selection.value(key), QStringList { files[1] });
    }

    void configKeepsValuesOfWrongType()
    {
        const QStringList files { writeFile(path("n1"), "abc"), writeFile(path("n2"), "abd") };
        DuplicateFileFinder finder;
        finder.setConfig(QJsonObject { { "scanMethod", 1 } });
        finder.setConfig(QJsonObject { { "scanMethod", "2" }, { "scanDupDirectory", 1 } });
        finder.setData(sizeGroupsOf(files));
        finder.start();
        QVERIFY(finder.join(60000));
        // Still name mode: "n1" and "n2" are different names, and no folder pass ran.
        QVERIFY(storedGroups().isEmpty());
        QCOMPARE(TFileData::instance()->dirGroupCount(), 0);
    }

    // A stop while a large file is hashed ends the hash between blocks: nothing is grouped.
    void stopDuringLargeFile()
    {
        if (!sparseFilesFree(tree.root()))
            QSKIP("this file system cannot hold sparse files");
        const qint64 size = qint64(4) << 30;
        QStringList files;
        for (const char *name : { "sparse1", "sparse2" }) {
            QFile file(path(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(size));
            files << QFileInfo(file).absoluteFilePath();
        }
        DuplicateFileFinder finder;
        QSignalSpy progress(&finder, &DuplicateFileFinder::progressUpdated);
        QSignalSpy finished(&finder, &DuplicateFileFinder::scanFinished);
        finder.setConfig(QJsonObject { { "scanMethod", 2 }, { "scanDupDirectory", true } });
        finder.setData(sizeGroupsOf(files));
        finder.start();
        QTest::qWait(150);
        finder.stopRequested = true;
        QVERIFY(finder.join(60000));
        QCOMPARE(finished.size(), 1);
        QVERIFY(storedGroups().isEmpty());
        QCOMPARE(progress.constLast(), (QList<QVariant> { 0, 0.0 }));
        for (const QList<QVariant> &report : std::as_const(progress))
            QCOMPARE(report.at(0).toInt(), 0); // no folder pass after a stop
    }

    // A stop that lands before the thread got to run is not forgotten. It is pressed before start() here:
    // pressed right after, a loaded machine may have run the whole two-file match first.
    void stopBeforeRunBegins()
    {
        const QStringList files { writeFile(path("s1"), "same"), writeFile(path("s2"), "same") };
        DuplicateFileFinder finder;
        QSignalSpy progress(&finder, &DuplicateFileFinder::progressUpdated);
        finder.setConfig(QJsonObject { { "scanMethod", 0 } });
        finder.setData(sizeGroupsOf(files));
        finder.requestStop();
        finder.start();
        QVERIFY(finder.join(60000));
        QVERIFY(storedGroups().isEmpty());
        QCOMPARE(progress.constLast(), (QList<QVariant> { 0, 0.0 }));
        // The next run, handed its data again, matches as usual.
        finder.setData(sizeGroupsOf(files));
        finder.start();
        QVERIFY(finder.join(60000));
        QCOMPARE(storedGroups().size(), 1);
    }

    // Every size group is reported; the last report is 100 %.
    void progressReports()
    {
        QStringList files;
        for (int i = 0; i < 60; ++i) {
            files << writeFile(path(QString("a%1").arg(i)), randomBytes(100 + i, i));
            files << writeFile(path(QString("b%1").arg(i)), randomBytes(100 + i, i));
        }
        DuplicateFileFinder finder;
        QSignalSpy progress(&finder, &DuplicateFileFinder::progressUpdated);
        QSignalSpy found(&finder, &DuplicateFileFinder::onFindItem);
        QSignalSpy finished(&finder, &DuplicateFileFinder::scanFinished);
        runFinder(finder, files, 0);
        QCOMPARE(storedGroups().size(), 60);
        QCOMPARE(progress.constLast(), (QList<QVariant> { 0, 100.0 }));
        QCOMPARE(found.constLast().at(0).toInt(), 120);
        QCOMPARE(finished.size(), 1);
    }

    // The walk's files are read through their folders' descriptors; a run lets them all go at its end, though
    // the files themselves are still held.
    void walkedFilesLeaveNoFolderOpen()
    {
        for (int i = 0; i < 40; ++i) {
            writeFile(path(QString("f%1/a%2").arg(i % 8).arg(i)), randomBytes(200 + i, i));
            writeFile(path(QString("g%1/b%2").arg(i % 5).arg(i)), randomBytes(200 + i, i));
        }
        writeFile(path("f0/lone"), randomBytes(200, 999));
        const QHash<qint64, QList<FileMeta>> groups = walkedSizeGroups(tree.root());
        const std::shared_ptr<FolderDescriptors> folders = groups.value(200).constFirst().filePath.folderDescriptors();
        QVERIFY(folders);
        QVERIFY(folders->held() > 0);
        // The folders with files, and the root the walk opened the others beneath (it holds no file itself).
        QCOMPARE(descriptorsUnder(tree.root()), folders->held() + 1);
        for (const int method : { 0, 2 }) {
            TFileData::instance()->clear();
            DuplicateFileFinder finder;
            finder.setConfig(QJsonObject { { "scanMethod", method }, { "duplicateSelectHint", 2 } });
            finder.setData(groups);
            finder.start();
            QVERIFY(finder.join(60000));
            QCOMPARE(storedGroups().size(), 40);
            QCOMPARE(folders->held(), 0);
            QCOMPARE(descriptorsUnder(tree.root()), 0);
        }
    }

    // The selection a scan stores comes from what the walk and the reads saw of each file; it is the one the
    // rules give from the disk, for every hint.
    void selectionFromTheReads_data()
    {
        QTest::addColumn<int>("hint");
        for (int hint = 0; hint <= 8; ++hint)
            QTest::addRow("hint %d", hint) << hint;
    }
    void selectionFromTheReads()
    {
        QFETCH(int, hint);
        const QByteArray bytes = randomBytes(5000, 7);
        const QDateTime base(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
        const QList<std::pair<QString, int>> files { { "keep/a.jpg", 30 }, { "dup/a (1).jpg", 90 },
            { "x/copy of a.jpg", 60 }, { "dup/b.jpg", 90 }, { "keep/z.jpg", 10 } };
        for (const auto &[name, seconds] : files) {
            QFile file(writeFile(path(name), bytes));
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Milliseconds too, so a time kept to the second would order these otherwise.
            QVERIFY(file.setFileTime(base.addMSecs(seconds * 1000 + seconds % 7), QFileDevice::FileModificationTime));
        }
        QMap<QString, int> priorities;
        priorities.insert(path("keep"), 1);
        priorities.insert(path("dup"), 2);
        QJsonObject map;
        for (auto it = priorities.cbegin(); it != priorities.cend(); ++it)
            map.insert(it.key(), it.value());

        for (const bool walked : { false, true }) {
            TFileData::instance()->clear();
            DuplicateFileFinder finder;
            finder.setConfig(
                QJsonObject { { "scanMethod", 2 }, { "duplicateSelectHint", hint }, { "mapPriority", map } });
            finder.setData(walked ? walkedSizeGroups(tree.root())
                                  : sizeGroupsOf(tree.paths(QStringList {
                                      "keep/a.jpg", "dup/a (1).jpg", "x/copy of a.jpg", "dup/b.jpg", "keep/z.jpg" })));
            finder.start();
            QVERIFY(finder.join(60000));
            const GroupTables tables = TFileData::instance()->snapshot();
            QCOMPARE(tables.fileGroups.size(), 1);
            const QStringList group = tables.fileGroups.cbegin().value();
            QCOMPARE(group.size(), 5);
            const QStringList expected = GroupItemAutoSelector::selectByHint(group, hint, priorities);
            QCOMPARE(tables.selection.contains(tables.fileGroups.cbegin().key()), hint != 8);
            QCOMPARE(tables.selection.value(tables.fileGroups.cbegin().key()), expected);
            QVERIFY(hint == 8 || !expected.isEmpty());
        }
    }

    // Files deeper than the kernel looks up in one call (4,096 bytes and more), each with a short twin. Where the
    // folders on the way hold no file, the walk lists the deep ones below the root; where they do, through the
    // folder above, and the matcher reads each file through the walk's folders, opened again beneath the root
    // where the cache has let them go. Each deep copy can then be removed, checked against its twin, by each
    // method.
    void deepPathsGroupedAndRemoved_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("filesOnTheWay"); // a file of its own size in every folder on the way
        QTest::addColumn<bool>("letGo"); // the cache lets every folder go before the matcher reads
        QTest::addColumn<int>("removal");
        QTest::newRow("sampled, to the trash") << 0 << false << false << int(TFileDeleter::MoveToTrash);
        QTest::newRow("whole content, for good") << 2 << false << false << int(TFileDeleter::RemovePermanently);
        QTest::newRow("whole content, folders opened again, moved")
            << 2 << true << true << int(TFileDeleter::MoveToFolder);
    }
    void deepPathsGroupedAndRemoved()
    {
        QFETCH(int, method);
        QFETCH(bool, filesOnTheWay);
        QFETCH(bool, letGo);
        QFETCH(int, removal);
        tree.becomeHome(); // the trash on the files' volume
        const auto removeDeep = qScopeGuard([this] { deeppaths::removeTree(path("deep")); });
        QList<QStringList> expected;
        QStringList deepFiles;
        int wayFiles = 0;
        for (const int length : { 4096, 4200, 5000 }) {
            const QString base = path(QString("deep/%1").arg(length));
            const QString folder = deeppaths::folderPart(base, length, "copy.bin");
            const QString deep = base + '/' + folder + "/copy.bin";
            QCOMPARE(QFile::encodeName(deep).size(), length);
            const QByteArray bytes = randomBytes(1000 + length, quint32(length));
            QVERIFY(deeppaths::write(deep, bytes));
            const QString twin = writeFile(path(QString("twins/%1.bin").arg(length)), bytes);
            deepFiles.append(deep);
            expected.append(QStringList { deep, twin });
            std::sort(expected.last().begin(), expected.last().end());
            QString way = base;
            for (const QString &name : folder.split('/')) {
                way += '/' + name;
                if (filesOnTheWay) {
                    ++wayFiles;
                    QVERIFY(deeppaths::write(way + "/w", randomBytes(wayFiles, quint32(wayFiles))));
                }
            }
        }
        std::sort(expected.begin(), expected.end());

        std::shared_ptr<const WalkRecord> record;
        const QHash<qint64, QList<FileMeta>> groups = walkedSizeGroups(tree.root(), &record);
        QStringList walked;
        for (const QList<FileMeta> &files : groups) {
            for (const FileMeta &file : files)
                walked.append(file.filePath.toString());
        }
        QCOMPARE(walked.size(), 6 + wayFiles);
        for (const QStringList &pair : std::as_const(expected))
            QVERIFY2(walked.contains(pair.first()) && walked.contains(pair.last()), qPrintable(pair.join('\n')));
        if (letGo) {
            const std::shared_ptr<FolderDescriptors> folders
                = groups.cbegin()->constFirst().filePath.folderDescriptors();
            QVERIFY(folders);
            while (folders->giveBack()) { }
            QCOMPARE(folders->held(), 0);
        }
        DuplicateFileFinder finder;
        finder.setConfig(QJsonObject { { "scanMethod", method }, { "duplicateSelectHint", 2 } });
        finder.setData(groups);
        finder.start();
        QVERIFY(finder.join(60000));
        QCOMPARE(storedGroups(), expected);

        const GroupTables tables = TFileData::instance()->snapshot();
        QHash<QString, QStringList> entries;
        for (auto it = tables.fileGroups.cbegin(); it != tables.fileGroups.cend(); ++it) {
            for (const QString &deep : std::as_const(deepFiles)) {
                if (it.value().contains(deep))
                    entries.insert(it.key(), { deep });
            }
        }
        QCOMPARE(entries.size(), 3);
        TImageDeleteWorker worker(tables, entries, removal, path("moved"));
        worker.setWalkRecord(record);
        worker.doDelete();
        QVERIFY2(worker.failures().isEmpty(), qPrintable(worker.failures().value(0).message));
        QCOMPARE(worker.removedCount(), 3);
        for (const QString &deep : std::as_const(deepFiles))
            QVERIFY(!deeppaths::exists(deep));
        for (const int length : { 4096, 4200, 5000 })
            QVERIFY(QFile::exists(path(QString("twins/%1.bin").arg(length))));
        if (removal == TFileDeleter::MoveToFolder)
            QCOMPARE(QDir(path("moved")).entryList(QDir::Files).size(), 3);
        if (removal == TFileDeleter::MoveToTrash)
            QCOMPARE(QDir(path("data/Trash/files")).entryList(QDir::Files).size(), 3);
    }
};

QTEST_GUILESS_MAIN(tst_DuplicateFileFinder)
#include "tst_DuplicateFileFinder.moc"
