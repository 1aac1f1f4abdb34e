/*
 * Checks that processor and memory facts are read correctly from Linux's cpuinfo and meminfo
 * texts. Each row writes its texts into a temporary proc folder, and a reader made for that root
 * and a given architecture is compared with the expected values field by field. A second test
 * reads the real machine, then replaces the shared reader by a fake and takes it back.
 */
#include "ISystemInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Lets the struct be a column of the test data, which Qt Test stores and fetches by its meta-type.
Q_DECLARE_METATYPE(ProcessorMemoryInfo)

namespace
{
// Two of four processors, as an x86-64 kernel writes them.
const QByteArray x86CpuInfo = R"(processor	: 0
vendor_id	: GenuineIntel
cpu family	: 6
model		: 158
model name	: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz
stepping	: 10
cpu MHz		: 3192.000

processor	: 1
vendor_id	: GenuineIntel
cpu family	: 6
model		: 158
model name	: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz
stepping	: 10

processor	: 2
cpu family	: 6
model		: 158
model name	: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz
stepping	: 10

processor	: 3
cpu family	: 6
model		: 158
model name	: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz
stepping	: 10
)";

// An arm64 kernel names no model and has no family.
const QByteArray armCpuInfo = R"(processor	: 0
BogoMIPS	: 108.00
Features	: fp asimd evtstrm aes pmull sha1 sha2 crc32 cpuid
CPU implementer	: 0x41
CPU architecture: 8
CPU variant	: 0x0
CPU part	: 0xd08
CPU revision	: 3

processor	: 1
BogoMIPS	: 108.00
CPU implementer	: 0x41
CPU part	: 0xd08
CPU revision	: 3
)";

const QByteArray memInfo = R"(MemTotal:       16318480 kB
MemFree:         1234567 kB
MemAvailable:    9465120 kB
Buffers:          123456 kB
)";
} // namespace

class tst_SystemInfo : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void overrideAndMachine();
};

void tst_SystemInfo::read_data()
{
    QTest::addColumn<QByteArray>("cpuinfo");
    QTest::addColumn<QByteArray>("meminfo");
    QTest::addColumn<QString>("architecture");
    QTest::addColumn<ProcessorMemoryInfo>("expected");

    ProcessorMemoryInfo x86;
    x86.cpuName = QStringLiteral("Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz");
    x86.cpuCount = 4;
    // Follows from the architecture passed to the reader, not from cpuinfo: the next row uses the
    // same texts with "i386" and expects another type.
    x86.cpuType = 8664;
    x86.cpuLevel = 6;
    // The model sits above the low byte and the stepping in it: 158 is 0x9E and 10 is 0x0A.
    x86.cpuRevision = (158 << 8) | 10; // 0x9E0A
    // The exact share is 41.997 percent, so cutting off the fraction would give 41 and fail.
    x86.memoryLoad = 42; // 6853360 of 16318480 kB in use, rounded
    // Both sizes are kB divided by 1024 and cut to whole numbers: 16318480 gives 15936.02, and
    // 9465120 gives 9243.3.
    x86.totalMB = 15936;
    x86.availableMB = 9243;
    QTest::newRow("x86-64, four processors") << x86CpuInfo << memInfo << "x86_64" << x86;

    ProcessorMemoryInfo i386 = x86;
    i386.cpuType = 586;
    QTest::newRow("32-bit x86 build") << x86CpuInfo << memInfo << "i386" << i386;

    // Fields not set here keep the struct's defaults, so the row also requires that the reader
    // leave unknown facts at those defaults.
    ProcessorMemoryInfo arm;
    arm.cpuCount = 2;
    arm.memoryLoad = 42;
    arm.totalMB = 15936;
    arm.availableMB = 9243;
    QTest::newRow("arm64: no name, type, family or revision") << armCpuInfo << memInfo << "arm64" << arm;

    // MemFree is present but must not stand in for MemAvailable. The total stays known, while the
    // load and the available size are 0.
    ProcessorMemoryInfo noAvailable = x86;
    noAvailable.memoryLoad = 0;
    noAvailable.availableMB = 0;
    QTest::newRow("meminfo without MemAvailable: load unknown")
        << x86CpuInfo << QByteArray("MemTotal:       16318480 kB\nMemFree: 1 kB\n") << "x86_64" << noAvailable;

    // Missing files are no failure: the reader returns its defaults, with the type still known
    // from the architecture.
    ProcessorMemoryInfo nothing;
    nothing.cpuType = 8664;
    QTest::newRow("no files: only what the build knows") << QByteArray() << QByteArray() << "x86_64" << nothing;
}

void tst_SystemInfo::read()
{
    QFETCH(QByteArray, cpuinfo);
    QFETCH(QByteArray, meminfo);
    QFETCH(QString, architecture);
    QFETCH(ProcessorMemoryInfo, expected);

    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("proc"));
    const auto write = [&root](const char *name, const QByteArray &text) {
        // An empty text means that no file is made, which counts as success. The row without files
        // depends on this.
        if (text.isEmpty())
            return true;
        QFile file(root.filePath(QStringLiteral("proc/") + QLatin1String(name)));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    QVERIFY(write("cpuinfo", cpuinfo));
    QVERIFY(write("meminfo", meminfo));

    // The architecture is passed in, so rows for other processors give the same result on whatever
    // machine runs the test.
    const ProcessorMemoryInfo info = makeLinuxSystemInfo(root.path(), architecture)->read();
    QCOMPARE(info.cpuName, expected.cpuName);
    QCOMPARE(info.cpuCount, expected.cpuCount);
    QCOMPARE(info.cpuType, expected.cpuType);
    QCOMPARE(info.cpuLevel, expected.cpuLevel);
    QCOMPARE(info.cpuRevision, expected.cpuRevision);
    QCOMPARE(info.memoryLoad, expected.memoryLoad);
    QCOMPARE(info.totalMB, expected.totalMB);
    QCOMPARE(info.availableMB, expected.availableMB);
}

void tst_SystemInfo::overrideAndMachine()
{
    // This machine has processors and memory, whatever it is.
    const ProcessorMemoryInfo machine = systemInfo().read();
    QVERIFY(machine.cpuCount > 0);
    QVERIFY(machine.totalMB > 0);
    // Only bounds can be checked here, as the load differs from machine to machine and from moment
    // to moment.
    QVERIFY(machine.memoryLoad >= 0 && machine.memoryLoad <= 100);

    class Fake final : public ISystemInfo
    {
    public:
        ProcessorMemoryInfo read() const override
        {
            ProcessorMemoryInfo info;
            info.cpuCount = 1024;
            return info;
        }
    } fake;
    setSystemInfoOverride(&fake);
    QCOMPARE(systemInfo().read().cpuCount, 1024);
    // The fake lives on this function's stack, so the override is taken back while it still
    // exists. After that the shared reader must give the machine's own count again, read before
    // the fake was set.
    setSystemInfoOverride(nullptr);
    QCOMPARE(systemInfo().read().cpuCount, machine.cpuCount);
}

QTEST_GUILESS_MAIN(tst_SystemInfo)
#include "tst_SystemInfo.moc"
