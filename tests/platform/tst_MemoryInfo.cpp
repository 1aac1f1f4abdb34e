/*
 * Checks how much physical memory the Linux reader reports as available when cgroup v2 limits
 * apply. Each data row is turned into small proc and sys files under a temporary root, and the
 * reader is made over that root. The expected answer is the smallest of MemAvailable and the room
 * left under each limit, where room is memory.max less memory.current.
 */
#include "IMemoryInfo.h"
#include "TestTree.h"

#include <QTest>

// The Linux reader over a made-up /proc and cgroup v2 tree.
class tst_MemoryInfo : public QObject
{
    Q_OBJECT

private slots:
    void underCgroupLimit_data();
    void underCgroupLimit();
};

void tst_MemoryInfo::underCgroupLimit_data()
{
    QTest::addColumn<QString>("cgroup");
    QTest::addColumn<QString>("leafMax");
    QTest::addColumn<QString>("parentMax");
    QTest::addColumn<qint64>("expected");
    const qint64 mib = 1 << 20;
    // MemAvailable is 2000 MiB; the leaf group uses 256 MiB.
    QTest::newRow("no cgroup v2") << ""
                                  << ""
                                  << "" << 2000 * mib;
    QTest::newRow("no limit") << "0::/a/b"
                              << "max"
                              << "max" << 2000 * mib;
    QTest::newRow("own limit") << "0::/a/b" << QString::number(1024 * mib) << "max" << 768 * mib;
    // The limit of a parent group binds its children too: 512 MiB less the 256 MiB in use leaves
    // 256 MiB, although the leaf says "max".
    QTest::newRow("parent's limit is tighter") << "0::/a/b"
                                               << "max" << QString::number(512 * mib) << 256 * mib;
    QTest::newRow("limit above free memory") << "0::/a/b" << QString::number(8000 * mib) << "" << 2000 * mib;
    // 100 MiB less 256 MiB in use is negative. The answer must be 1, because 0 is what a reader
    // without files gives.
    QTest::newRow("already over the limit: known, not unknown")
        << "0::/a/b" << QString::number(100 * mib) << "" << qint64(1);
}

void tst_MemoryInfo::underCgroupLimit()
{
    QFETCH(QString, cgroup);
    QFETCH(QString, leafMax);
    QFETCH(QString, parentMax);
    QFETCH(qint64, expected);
    TestTree root;
    writeFile(root.path("proc/meminfo"),
        "MemTotal:       16000000 kB\nMemFree:         1000 kB\nMemAvailable:    2048000 kB\n");
    if (!cgroup.isEmpty())
        writeFile(root.path("proc/self/cgroup"), cgroup.toUtf8() + "\n");
    // An empty value writes no files for that group, which is another case than a file holding
    // "max".
    if (!leafMax.isEmpty()) {
        writeFile(root.path("sys/fs/cgroup/a/b/memory.max"), leafMax.toUtf8() + "\n");
        writeFile(root.path("sys/fs/cgroup/a/b/memory.current"), QByteArray::number(256 << 20) + "\n");
    }
    if (!parentMax.isEmpty()) {
        writeFile(root.path("sys/fs/cgroup/a/memory.max"), parentMax.toUtf8() + "\n");
        writeFile(root.path("sys/fs/cgroup/a/memory.current"), QByteArray::number(256 << 20) + "\n");
    }
    QCOMPARE(makeLinuxMemoryInfo(root.root())->availablePhysicalBytes(), expected);
    QVERIFY(makeLinuxMemoryInfo(root.path("nowhere"))->availablePhysicalBytes() == 0);
}
QTEST_GUILESS_MAIN(tst_MemoryInfo)
#include "tst_MemoryInfo.moc"
