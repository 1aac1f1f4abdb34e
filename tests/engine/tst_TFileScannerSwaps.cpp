// A tree changed under the scan by someone who may write in it: a folder or a file swapped for a link to a tree
// outside the chosen folder, at the moments that matter. The walk and the reads of its files must never reach
// outside, and never group files by bytes read elsewhere.
#include "ConfigKeys.h"
#include "LogLines.h"
#include "SharedHelpers.h"
#include "TestTree.h"
#include "WalkedFiles.h"
#include "matching/DuplicateFileFinder.h"
#include "scan/TFileScanner.h"
#include "store/TFileData.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>
#include <mutex>

#include <unistd.h>

namespace
{
// The test's change, run by the walk's hook right before the folder of that path is opened; once. The hook
// runs on the walk's workers: g_swap is taken under the lock.
QString g_swapAt;
std::mutex g_swapMutex;
std::function<void()> g_swap;

void beforeFolderOpen(const QString &path)
{
    if (path != g_swapAt)
        return;
    std::function<void()> swap;
    {
        const std::lock_guard<std::mutex> lock(g_swapMutex);
        swap = std::exchange(g_swap, {});
    }
    if (swap)
        swap();
}

// This and pathsOf serve the tests that a build without the walk's hooks skips.
[[maybe_unused]] bool swapDone()
{
    const std::lock_guard<std::mutex> lock(g_swapMutex);
    return !g_swap;
}

void put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

[[maybe_unused]] QStringList pathsOf(const QHash<qint64, QList<FileMeta>> &groups)
{
    QStringList paths;
    for (const QList<FileMeta> &group : groups) {
        for (const FileMeta &file : group)
            paths.append(file.filePath.toString());
    }
    paths.sort();
    return paths;
}

QList<QStringList> matched(const QHash<qint64, QList<FileMeta>> &groups)
{
    TFileData::instance()->clear();
    DuplicateFileFinder finder;
    finder.setConfig(QJsonObject { { "scanMethod", 2 }, { "duplicateSelectHint", 2 } });
    finder.setData(groups);
    finder.start();
    if (!finder.join(120000))
        qFatal("the matcher did not end");
    return sortedGroups(TFileData::instance()->snapshot().fileGroups);
}
} // namespace

class tst_TFileScannerSwaps : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir sandbox;
    QString root;
    QString outside;
    QString park;

    // The same names inside and outside, other bytes: outside, f00 and f01 are equal; inside they differ.
    void makeTrees()
    {
        root = sandbox.filePath("root");
        outside = sandbox.filePath("outside");
        park = sandbox.filePath("park");
        QDir(root).removeRecursively();
        QDir(outside).removeRecursively();
        QDir(park).removeRecursively();
        QDir().mkpath(park);
        put(root + "/top.dat", "top file");
        for (const QString &folder : { QStringLiteral("d"), QStringLiteral("p/d") }) {
            put(root + '/' + folder + "/f00.dat", "inside 00");
            put(root + '/' + folder + "/f01.dat", "inside 01");
            put(outside + '/' + folder + "/f00.dat", "same  out");
            put(outside + '/' + folder + "/f01.dat", "same  out");
            put(outside + '/' + folder + "/OUT.dat", "outside file");
        }
    }

    // Moves the item (relative to root) away and puts a link to target (relative to outside) in its stead.
    bool swapForLink(const QString &item, const QString &target)
    {
        return QDir().rename(root + '/' + item, park + '/' + QString(item).replace('/', '_'))
            && ::symlink(QFile::encodeName(outside + '/' + target).constData(),
                   QFile::encodeName(root + '/' + item).constData())
            == 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(sandbox.isValid());
        TFileScanner::testBeforeFolderOpen = beforeFolderOpen;
    }
    void cleanupTestCase() { TFileScanner::testBeforeFolderOpen = nullptr; }

    // Between a folder's listing and its subfolder's open, the subfolder (or its parent) becomes a link to the
    // tree outside, or another folder: the walk skips it with a log line and hands on nothing from outside.
    void walkSkipsWhatWasSwapped_data()
    {
        QTest::addColumn<QString>("openedFolder"); // whose open the change comes before
        QTest::addColumn<QString>("swapped");
        QTest::addColumn<bool>("byAnotherFolder");
        QTest::addColumn<bool>("toItself"); // moved out of the tree, a link to it put in its place
        QTest::newRow("a folder for a link, its parent held") << "d"
                                                              << "d" << false << false;
        QTest::newRow("a folder for a link, its parent not held") << "p/d"
                                                                  << "p/d" << false << false;
        QTest::newRow("the parent for a link, after its listing") << "p/d"
                                                                  << "p" << false << false;
        // The folder reached through the link is the very one listed: only the way to it tells.
        QTest::newRow("the parent moved out, a link to it in its place") << "p/d"
                                                                         << "p" << false << true;
        QTest::newRow("a folder for another folder") << "d"
                                                     << "d" << true << false;
    }
    void walkSkipsWhatWasSwapped()
    {
#ifndef LV_TEST_HOOKS
        QSKIP("needs the walk's test hook (a build with LV_TEST_HOOKS)");
#else
        QFETCH(QString, openedFolder);
        QFETCH(QString, swapped);
        QFETCH(bool, byAnotherFolder);
        QFETCH(bool, toItself);
        makeTrees();
        g_swapAt = root + '/' + openedFolder;
        std::atomic_bool changed { false };
        // On the walk's worker, which waits for it: nothing else touches the tree meanwhile.
        g_swap = [&] {
            if (byAnotherFolder) {
                changed = QDir().rename(root + '/' + swapped, park + "/moved") && QDir().mkpath(root + '/' + swapped);
                put(root + '/' + swapped + "/f00.dat", "new folder");
            } else if (toItself) {
                const QString moved = park + "/moved";
                changed = QDir().rename(root + '/' + swapped, moved)
                    && ::symlink(
                           QFile::encodeName(moved).constData(), QFile::encodeName(root + '/' + swapped).constData())
                        == 0;
            } else {
                changed = swapForLink(swapped, swapped);
            }
        };
        LogLines log;
        const QStringList paths = pathsOf(walkedSizeGroups(root));
        QVERIFY2(swapDone(), "the walk never opened the folder");
        QVERIFY(changed);
        QVERIFY2(!paths.join('\n').contains("OUT"), qPrintable(paths.join('\n')));
        // What was walked before the change is all there; nothing of the swapped folder is.
        QVERIFY(paths.contains(root + "/top.dat"));
        for (const QString &path : paths)
            QVERIFY2(!path.startsWith(root + '/' + openedFolder + '/'), qPrintable(path));
        const QString skipped = log.taken().filter("[TFileScanner]: skipped a folder").join('\n');
        QVERIFY2(skipped.contains(root + '/' + openedFolder), qPrintable(skipped));
#endif
    }

    // Between the walk and the reads: a file becomes a link to a file outside of its size and other bytes, or a
    // folder becomes a link to a folder outside whose two files are equal where the walked ones differ. Reads
    // through the walk's descriptor see the folder walked; a folder opened again must be the one walked. No
    // false group, and no byte from outside.
    void readsOnlyWhatWasWalked_data()
    {
        QTest::addColumn<QString>("swapped");
        QTest::addColumn<QString>("target"); // relative to the outside tree
        QTest::addColumn<bool>("heldFolders"); // the walk's descriptors still hold the folders
        QTest::addColumn<bool>("honestGroup"); // the group of the walked bytes stays; else no group at all
        QTest::newRow("a file for a link, its folder held") << "d/f01.dat"
                                                            << "d/f00.dat" << true << true;
        QTest::newRow("a file for a link, its folder opened again") << "d/f01.dat"
                                                                    << "d/f00.dat" << false << true;
        QTest::newRow("a held folder for a link") << "d"
                                                  << "d" << true << true;
        QTest::newRow("a folder opened again for a link") << "d"
                                                          << "d" << false << false;
        QTest::newRow("a parent opened again for a link") << "p"
                                                          << "p" << false << false;
    }
    void readsOnlyWhatWasWalked()
    {
        QFETCH(QString, swapped);
        QFETCH(QString, target);
        QFETCH(bool, heldFolders);
        QFETCH(bool, honestGroup);
        makeTrees();
        // Inside, d/f00 and p/d/f01 hold the outside files' bytes: a read through a swapped link would group them.
        put(root + "/d/f00.dat", "same  out");
        put(root + "/p/d/f01.dat", "same  out");
        const QHash<qint64, QList<FileMeta>> groups = walkedSizeGroups(root);
        const QList<QStringList> before = matched(groups);
        const QList<QStringList> honest { { root + "/d/f00.dat", root + "/p/d/f01.dat" } };
        QCOMPARE(before, honest);

        const QHash<qint64, QList<FileMeta>> again = walkedSizeGroups(root);
        if (!heldFolders) {
            const std::shared_ptr<FolderDescriptors> folders = again.value(9).constFirst().filePath.folderDescriptors();
            while (folders->giveBack()) { }
        }
        QVERIFY(swapForLink(swapped, target));
        const QList<QStringList> after = matched(again);
        QCOMPARE(after, honestGroup ? honest : QList<QStringList>());
    }
};

QTEST_GUILESS_MAIN(tst_TFileScannerSwaps)
#include "tst_TFileScannerSwaps.moc"
