// The scan's opens share the descriptors the process may use beyond its reserve: where none is free, an open
// waits for one that a reader, a walker or the cache gives back. No file is lost while the budget lets it be
// read, a wait that nothing could end does not begin, and a stop ends every wait.
#include "FolderDescriptors.h"
#include "TestTree.h"
#include "WalkedFiles.h"
#include "matching/DuplicateFileFinder.h"
#include "scan/FoundFiles.h"
#include "scan/TFileScanner.h"
#include "store/TFileData.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// A file's bytes, different for each number; size bytes long.
QByteArray bytesOf(int number, int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = quint32(number) * 2654435761u + 1;
    for (int i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

QList<QStringList> storedGroups()
{
    return sortedGroups(TFileData::instance()->snapshot().fileGroups);
}

#ifdef LV_TEST_HOOKS
// What the walk's hook gives the test: the run's descriptors, whose whole budget it takes before anything is
// opened. Written on the scanner's thread, read on the test's under the lock.
std::mutex g_walkMutex;
std::shared_ptr<DescriptorBudget::Shortfall> g_walkShortfall;
DescriptorBudget::Claim g_walkBudget;

void takeTheWalksBudget(FolderDescriptors &folders)
{
    const std::lock_guard<std::mutex> lock(g_walkMutex);
    g_walkShortfall = folders.budget().sharedShortfall();
    g_walkBudget = folders.budget().claim(folders.budget().capacity());
}

int waitingInTheWalk()
{
    const std::lock_guard<std::mutex> lock(g_walkMutex);
    return g_walkShortfall ? g_walkShortfall->waiting.load() : 0;
}
#endif
} // namespace

class tst_ScanDescriptorBudget : public QObject
{
    Q_OBJECT

private:
    TestTree tree;

    // Small files in groups of three across 30 folders, and four size groups of eight files larger than the
    // whole-content key's first block, which they share within a size group, equal in pairs after it.
    void makeTree() const
    {
        for (int i = 0; i < 180; ++i)
            tree.write(QString("s%1/f%2").arg(i % 30).arg(i), bytesOf(i / 3, 1000 + i / 3));
        for (int size = 0; size < 4; ++size) {
            const QByteArray first = bytesOf(1000 + size, 65536);
            for (int i = 0; i < 8; ++i)
                tree.write(QString("l%1/%2/g%3").arg(i % 3).arg(size).arg(i),
                    first + bytesOf(2000 + size * 10 + i / 2, 40000 + size));
        }
    }

private slots:
    void init()
    {
        TFileData::instance()->clear();
        tree.clear();
    }

    // Eight readers opening the files of 40 folders one after another, as the matcher's do, through a cache of
    // four folders with a budget of a few descriptors: each open needs up to three at once (the root, the
    // folder, the file), and waits for them, never while it holds one. With fewer than a reader needs at once,
    // every open ends, counted as not opened.
    void readersShareATightBudget_data()
    {
        QTest::addColumn<int>("budget");
        QTest::addColumn<bool>("opened");
        QTest::newRow("1: fewer than one open needs") << 1 << false;
        QTest::newRow("2") << 2 << true;
        QTest::newRow("3") << 3 << true;
        QTest::newRow("16") << 16 << true;
    }
    void readersShareATightBudget()
    {
        QFETCH(int, budget);
        QFETCH(bool, opened);
        for (int i = 0; i < 160; ++i)
            tree.write(QString("d%1/f%2").arg(i % 40).arg(i), bytesOf(i, 100));
        const QHash<qint64, QList<FileMeta>> walked = walkedSizeGroups(tree.root());
        QCOMPARE(walked.value(100).size(), 160);
        // The walk's chunks, read through descriptors of the test's budget instead of the walk's.
        const auto folders = std::make_shared<FolderDescriptors>(4, INT_MAX, budget);
        std::vector<FilePath> files;
        for (const FileMeta &meta : walked.value(100)) {
            files.push_back(meta.filePath);
            // The chunk's own member, which the walk set: no copy of it exists.
            const_cast<std::shared_ptr<FolderDescriptors> &>(files.back().folderDescriptors()) = folders;
        }
        constexpr int readers = 8;
        std::atomic_int read { 0 };
        std::atomic_int wrong { 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < readers; ++t) {
            threads.emplace_back([&, t] {
                OpenedFolder folder;
                for (size_t i = size_t(t); i < files.size(); i += readers) {
                    OpenedFile file;
                    if (!files[i].openForReading(file, folder))
                        continue;
                    QByteArray bytes;
                    const QString name = files[i].fileName();
                    if (file.file.readAll(bytes, 1000) && bytes == bytesOf(name.mid(1).toInt(), 100))
                        ++read;
                    else
                        ++wrong;
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
        QCOMPARE(read.load(), opened ? 160 : 0);
        QCOMPARE(folders->budget().shortfall().files.load(), opened ? 0 : 160);
        QCOMPARE(folders->budget().shortfall().waiting.load(), 0);
        qInfo("budget %d: %d opens waited", budget, folders->budget().shortfall().waits.load());
        // Every share came back: none is held by a descriptor that was closed.
        while (folders->giveBack()) { }
        QCOMPARE(folders->budget().claim(budget).count(), budget);
    }

    // The matcher's readers with all but three of the walk's descriptors taken: each mode finds the groups it
    // finds with all of them. A size group of large files that cannot claim a descriptor for each of its files
    // is read with its files closed meanwhile.
    void matchingOnATightBudget_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("sampled") << 0;
        QTest::newRow("whole content") << 2;
    }
    void matchingOnATightBudget()
    {
        QFETCH(int, method);
        makeTree();
        QList<QStringList> groups[2];
        int waits = 0;
        for (const bool tight : { false, true }) {
            TFileData::instance()->clear();
            const QHash<qint64, QList<FileMeta>> walked = walkedSizeGroups(tree.root());
            const std::shared_ptr<FolderDescriptors> folders
                = walked.cbegin()->constFirst().filePath.folderDescriptors();
            const DescriptorBudget::Claim taken
                = tight ? folders->budget().claim(folders->budget().capacity() - 3) : DescriptorBudget::Claim();
            DuplicateFileFinder finder;
            finder.setConfig(QJsonObject { { "scanMethod", method }, { "duplicateSelectHint", 2 } });
            finder.setData(walked);
            finder.start();
            QVERIFY(finder.join(120000));
            groups[tight] = storedGroups();
            QCOMPARE(folders->budget().shortfall().files.load(), 0);
            waits = folders->budget().shortfall().waits.load();
        }
        QCOMPARE(groups[0].size(), 76);
        QCOMPARE(groups[1], groups[0]);
        qInfo("three descriptors: %d opens waited", waits);
    }

    // Opens that wait for a descriptor, in the walk, in the matching and in the keying ahead of it: a stop ends
    // them within the time a user waits for Stop, and the stage ends; a descriptor given back lets them go on
    // to the whole result.
    void opensWaitUntilAGiveBackOrAStop_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<bool>("stop");
        for (const char *stage : { "walk", "matching", "keying ahead" }) {
            QTest::newRow(qPrintable(QString("%1, stopped").arg(stage))) << QString(stage) << true;
            if (QByteArray(stage) != "keying ahead")
                QTest::newRow(qPrintable(QString("%1, given back").arg(stage))) << QString(stage) << false;
        }
    }
    void opensWaitUntilAGiveBackOrAStop()
    {
        QFETCH(QString, stage);
        QFETCH(bool, stop);
        makeTree();
        QElapsedTimer clock;
        if (stage == "walk") {
#ifndef LV_TEST_HOOKS
            QSKIP("the walk's hooks are not built");
#else
            TFileScanner::testWalkStarts = takeTheWalksBudget;
            TFileScanner scanner;
            scanner.setConfig({});
            scanner.roots = { tree.root() };
            std::atomic_int found { 0 };
            connect(
                &scanner, &TFileScanner::filesFound, this,
                [&](const FoundFiles &files, int) { found += int(files.count()); }, Qt::DirectConnection);
            scanner.start();
            QTRY_VERIFY_WITH_TIMEOUT(waitingInTheWalk() > 0, 20000);
            TFileScanner::testWalkStarts = nullptr;
            clock.start();
            if (stop) {
                scanner.stopRequested = true;
                QVERIFY2(scanner.join(2000), "the walk did not end within 2 s of the stop");
            }
            {
                const std::lock_guard<std::mutex> lock(g_walkMutex);
                g_walkBudget.release();
            }
            QVERIFY(scanner.join(60000));
            QCOMPARE(found.load(), stop ? 0 : 212);
            const std::lock_guard<std::mutex> lock(g_walkMutex);
            QCOMPARE(g_walkShortfall->folders.load(), stop ? 1 : 0);
            g_walkShortfall.reset();
#endif
            return;
        }
        const QHash<qint64, QList<FileMeta>> walked = walkedSizeGroups(tree.root());
        const std::shared_ptr<FolderDescriptors> folders = walked.cbegin()->constFirst().filePath.folderDescriptors();
        DescriptorBudget::Claim taken = folders->budget().claim(folders->budget().capacity());
        QVERIFY(taken);
        DuplicateFileFinder finder;
        finder.setConfig(QJsonObject { { "scanMethod", 0 }, { "duplicateSelectHint", 2 } });
        if (stage == "keying ahead") {
            for (const QList<FileMeta> &group : walked)
                finder.prefetchGroup(group);
            finder.flushPrefetch();
            QTRY_VERIFY_WITH_TIMEOUT(folders->budget().shortfall().waiting.load() > 0, 20000);
            clock.start();
            finder.cancelPrefetch();
            QVERIFY2(clock.elapsed() < 2000, "the keying ahead did not end within 2 s of the stop");
            return;
        }
        finder.setData(walked);
        finder.start();
        QTRY_VERIFY_WITH_TIMEOUT(folders->budget().shortfall().waiting.load() > 0, 20000);
        clock.start();
        if (stop) {
            finder.requestStop();
            QVERIFY2(finder.join(2000), "the matching did not end within 2 s of the stop");
        }
        taken.release();
        QVERIFY(finder.join(60000));
        QCOMPARE(storedGroups().size(), stop ? 0 : 76);
        QCOMPARE(folders->budget().shortfall().files.load() > 0, stop);
    }
};

QTEST_GUILESS_MAIN(tst_ScanDescriptorBudget)
#include "tst_ScanDescriptorBudget.moc"
