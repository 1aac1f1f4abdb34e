// Graphics adapters on a fake sysfs tree with a small pci.ids ($KV_SYSTEM_ROOT, a hook of test builds).
#include "KvFileTestSupport.h"
#include "KvTestSupport.h"

#include <Mirtavel/IKvGPUDeviceMgr.h>

#include <QTemporaryDir>
#include <QtTest>

using namespace Mirtavel;
using KvTest::writeFile;

namespace
{
// Shaped as the real database: comments, subsystem lines, a device id that is also a vendor id of
// another vendor, and class lists at the end whose lines look like vendor lines.
const QByteArray pciIds = "# pci.ids fixture\n"
                          "#\tcomment with a tab\n"
                          "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                          "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
                          "\t\t1002 0e3a  Radeon RX 6900 XT\n"
                          "10de  NVIDIA Corporation\n"
                          "\t0a20  GT216 [GeForce GT 220]\n"
                          "\t1002  Not the AMD vendor\n"
                          "8086  Intel Corporation\n"
                          "\t3e92  CoffeeLake-S GT2 [UHD Graphics 630]\n"
                          "C 03  Display controller\n"
                          "\t00  VGA compatible controller\n"
                          "C 10de  Not a vendor\n";

// Holds the text that addDevice() writes into the sysfs attribute files, so ids and classes carry
// their 0x prefix here and no line end. An empty vram means that the file is not made at all, and
// enumeration() expects such an adapter to report 0 bytes.
struct Device {
    QString address;
    QByteArray pciClass;
    QByteArray vendor;
    QByteArray device;
    QByteArray vram; // amdgpu only
};
} // namespace

// Each test gets a fresh device tree from init(), but the manager is one object for the whole
// process and keeps its list from test to test. Qt Test runs the slots in the order declared, so
// emptyBeforeEnumeration() has to stay ahead of the tests that enumerate; the others call
// EnumeratorGPUs() before they read the list.
class tst_KvGPUDeviceMgr : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void emptyBeforeEnumeration();
    void enumeration();
    void namesWithoutTheDatabase();
    void secondEnumeration();
    void unreadableRoot();
    void betterThan_data();
    void betterThan();
    void bestKeepsTheFirstOfEquals();

private:
    void addDevice(const Device &device);
    QString devicesFolder() const { return m_root->filePath("sys/bus/pci/devices"); }

    // Replaced by init() before each test and each data row; the assignment deletes the previous
    // tree from disk.
    std::unique_ptr<QTemporaryDir> m_root;
};

void tst_KvGPUDeviceMgr::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    // Has to point at the new tree before a test enumerates. The manager follows a later change
    // too, which unreadableRoot() relies on.
    qputenv("KV_SYSTEM_ROOT", QFile::encodeName(m_root->path()));
    QVERIFY(QDir().mkpath(devicesFolder()));
    QVERIFY(writeFile(m_root->filePath("usr/share/misc/pci.ids"), pciIds));
}

// As sysfs has them: each address a link to the device's folder elsewhere.
void tst_KvGPUDeviceMgr::addDevice(const Device &device)
{
    const QString real = m_root->filePath("sys/devices/pci0000:00/" + device.address);
    QVERIFY(writeFile(real + "/class", device.pciClass + "\n"));
    QVERIFY(writeFile(real + "/vendor", device.vendor + "\n"));
    QVERIFY(writeFile(real + "/device", device.device + "\n"));
    if (!device.vram.isEmpty())
        QVERIFY(writeFile(real + "/mem_info_vram_total", device.vram + "\n"));
    // Only this link makes the device appear on the bus: secondEnumeration() unplugs an adapter by
    // removing it and leaves the real folder in place. A failed QVERIFY in this helper returns
    // from the helper alone, so the calling test still runs on.
    QVERIFY(QFile::link(real, devicesFolder() + "/" + device.address));
}

void tst_KvGPUDeviceMgr::emptyBeforeEnumeration()
{
    // The manager is made at load and enumerates nothing until asked.
    const auto manager = IKvGPUDeviceMgr::Shared();
    QCOMPARE(manager.get(), IKvGPUDeviceMgr::Shared().get());
    // Holds only while nothing in this process has enumerated yet.
    QCOMPARE(manager->GPUCount(), 0);
    QVERIFY(!manager->GPUAt(0));
    QVERIFY(!manager->BestGPU());
}

void tst_KvGPUDeviceMgr::enumeration()
{
    KV_NEEDS_TEST_HOOKS("needs the fake system root ($KV_SYSTEM_ROOT)");
    // Made out of order: the list is in address order. The bridge is no display device.
    addDevice({ "0000:03:00.0", "0x030000", "0x1002", "0x73bf", "17163091968" });
    // The first byte of the class decides: 0x06 here is a bridge and is left out, while 0x030000,
    // 0x030200 and 0x038000 below and above all start with 0x03 and are listed.
    addDevice({ "0000:00:1f.0", "0x060100", "0x8086", "0xa305", {} });
    addDevice({ "0000:00:02.0", "0x030000", "0x8086", "0x3e92", {} });
    addDevice({ "0000:01:00.0", "0x030200", "0x10de", "0x0a20", {} });
    // The device id equals AMD's vendor id. The lookup has to stay among the lines under 10de, or
    // the name would come from the wrong entry.
    addDevice({ "0000:02:00.0", "0x038000", "0x10de", "0x1002", {} });
    const auto manager = IKvGPUDeviceMgr::Shared();
    QVERIFY(!manager->EnumeratorGPUs());
    QCOMPARE(manager->GPUCount(), 4);

    struct Expected {
        const char *name, *vendor, *device;
        qint64 video;
    };
    // Rows follow the addresses 00:02.0, 01:00.0, 02:00.0, 03:00.0. Ids lose the 0x and leading
    // zeros, so 0x0a20 is reported as a20, yet its name is still found under 0a20 in the database.
    // The last memory size does not fit in 32 bits.
    const Expected expected[] = {
        { "Intel Corporation CoffeeLake-S GT2 [UHD Graphics 630]", "8086", "3e92", 0 },
        { "NVIDIA Corporation GT216 [GeForce GT 220]", "10de", "a20", 0 },
        { "NVIDIA Corporation Not the AMD vendor", "10de", "1002", 0 },
        { "Advanced Micro Devices, Inc. [AMD/ATI] Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]", "1002", "73bf",
            17163091968LL },
    };
    for (int i = 0; i < 4; ++i) {
        const auto gpu = manager->GPUAt(i);
        QVERIFY(gpu);
        QCOMPARE(gpu->Name(), std::string(expected[i].name));
        QCOMPARE(gpu->VendorID(), std::string(expected[i].vendor));
        QCOMPARE(gpu->DeviceID(), std::string(expected[i].device));
        QCOMPARE(gpu->DedicatedVideoMemory(), expected[i].video);
        // Nothing here tells the system memory set aside for an adapter.
        QCOMPARE(gpu->DedicatedSystemMemory(), 0);
        QCOMPARE(gpu->SharedSystemMemory(), 0);
    }
    // An index outside 0 to 3 gives a null pointer on either side.
    QVERIFY(!manager->GPUAt(4));
    QVERIFY(!manager->GPUAt(-1));
    // Index 3 wins with 17163091968 bytes against 0 for the other three. Pointers are compared, so
    // the best adapter must be the listed record itself and not a copy.
    QCOMPARE(manager->BestGPU(), manager->GPUAt(3));
}

void tst_KvGPUDeviceMgr::namesWithoutTheDatabase()
{
    KV_NEEDS_TEST_HOOKS("needs the fake system root ($KV_SYSTEM_ROOT)");
    addDevice({ "0000:00:02.0", "0x030000", "0x8086", "0x9bc4", {} }); // a device the fixture lacks
    addDevice({ "0000:01:00.0", "0x030000", "0x1af4", "0x1050", {} }); // a vendor the fixture lacks
    const auto manager = IKvGPUDeviceMgr::Shared();
    QVERIFY(!manager->EnumeratorGPUs());
    // With only the vendor known, the name is the vendor's alone, without a trailing space.
    QCOMPARE(manager->GPUAt(0)->Name(), std::string("Intel Corporation"));
    QCOMPARE(manager->GPUAt(1)->Name(), std::string());
    QCOMPARE(manager->GPUAt(1)->VendorID(), std::string("1af4"));

    QVERIFY(QFile::remove(m_root->filePath("usr/share/misc/pci.ids")));
    // A missing database is no error: the adapters are still listed with their ids. The name found
    // a moment ago turns empty, so names do not outlive the enumeration that read them.
    QVERIFY(!manager->EnumeratorGPUs());
    QCOMPARE(manager->GPUCount(), 2);
    QCOMPARE(manager->GPUAt(0)->Name(), std::string());
    QCOMPARE(manager->GPUAt(0)->DeviceID(), std::string("9bc4"));
}

void tst_KvGPUDeviceMgr::secondEnumeration()
{
    KV_NEEDS_TEST_HOOKS("needs the fake system root ($KV_SYSTEM_ROOT)");
    addDevice({ "0000:00:02.0", "0x030000", "0x8086", "0x3e92", {} });
    addDevice({ "0000:03:00.0", "0x030000", "0x1002", "0x73bf", "1024" });
    const auto manager = IKvGPUDeviceMgr::Shared();
    QVERIFY(!manager->EnumeratorGPUs());
    const auto held = manager->GPUAt(1);
    held->SetName("renamed by the caller");
    QVERIFY(QFile::remove(devicesFolder() + "/0000:00:02.0"));
    QVERIFY(!manager->EnumeratorGPUs());
    // Not doubled; new records, so the one held keeps what it had.
    QCOMPARE(manager->GPUCount(), 1);
    // Holding the old record keeps its memory in use, so a new record cannot land at the same
    // address and the comparison is reliable.
    QVERIFY(manager->GPUAt(0) != held);
    QCOMPARE(held->Name(), std::string("renamed by the caller"));
    // The adapter that was at index 1 has moved to index 0, so an index is good only until the
    // next enumeration.
    QCOMPARE(manager->GPUAt(0)->DedicatedVideoMemory(), 1024);
}

void tst_KvGPUDeviceMgr::unreadableRoot()
{
    KV_NEEDS_TEST_HOOKS("needs the fake system root ($KV_SYSTEM_ROOT)");
    addDevice({ "0000:00:02.0", "0x030000", "0x8086", "0x3e92", {} });
    const auto manager = IKvGPUDeviceMgr::Shared();
    QVERIFY(!manager->EnumeratorGPUs());
    QCOMPARE(manager->GPUCount(), 1);
    qputenv("KV_SYSTEM_ROOT", QFile::encodeName(m_root->filePath("nothing-here")));
    // Success returns a null pointer and failure an error record, hence the negated checks
    // elsewhere.
    const auto failed = manager->EnumeratorGPUs();
    QVERIFY(failed);
    QCOMPARE(failed->Code(), -1);
    QCOMPARE(failed->Title(), std::string("Error"));
    QCOMPARE(failed->Text(), std::string("Failed to create DXGI factory"));
    QCOMPARE(failed->Function(), std::string("EnumeratorGPUs"));
    QCOMPARE(manager->GPUCount(), 0); // emptied, also on failure
    QVERIFY(!manager->BestGPU());
}

// Each list is video, dedicated system and shared system memory, compared in that order; a later
// size counts only when the earlier ones are equal. So 2, 0, 0 beats 1, 9, 9 despite the smaller
// sum.
void tst_KvGPUDeviceMgr::betterThan_data()
{
    QTest::addColumn<QList<qint64>>("mine");
    QTest::addColumn<QList<qint64>>("other");
    QTest::addColumn<bool>("better");
    QTest::newRow("more video memory") << QList<qint64> { 2, 0, 0 } << QList<qint64> { 1, 9, 9 } << true;
    QTest::newRow("less video memory") << QList<qint64> { 1, 9, 9 } << QList<qint64> { 2, 0, 0 } << false;
    QTest::newRow("equal video, more dedicated system")
        << QList<qint64> { 1, 2, 0 } << QList<qint64> { 1, 1, 9 } << true;
    QTest::newRow("equal video and dedicated, more shared")
        << QList<qint64> { 1, 1, 2 } << QList<qint64> { 1, 1, 1 } << true;
    QTest::newRow("all equal") << QList<qint64> { 1, 1, 1 } << QList<qint64> { 1, 1, 1 } << false;
    // Read as unsigned, -1 would be the largest size and the answer would flip to true.
    QTest::newRow("signed: a negative size is less")
        << QList<qint64> { -1, 0, 0 } << QList<qint64> { 0, 0, 0 } << false;
}

void tst_KvGPUDeviceMgr::betterThan()
{
    QFETCH(QList<qint64>, mine);
    QFETCH(QList<qint64>, other);
    QFETCH(bool, better);
    // Indexes three sizes without a check, so a data row must supply all three.
    const auto make = [](const QList<qint64> &sizes) {
        auto gpu = IKvGPUDeviceInfo::MallocGPUDeviceInfo();
        gpu->SetDedicatedVideoMemory(sizes[0]);
        gpu->SetDedicatedSystemMemory(sizes[1]);
        gpu->SetSharedSystemMemory(sizes[2]);
        return gpu;
    };
    QCOMPARE(make(mine)->IsBetterThan(make(other)), better);
    // Any adapter beats none, even the row whose video memory is -1.
    QVERIFY(make(mine)->IsBetterThan(nullptr));
}

void tst_KvGPUDeviceMgr::bestKeepsTheFirstOfEquals()
{
    KV_NEEDS_TEST_HOOKS("needs the fake system root ($KV_SYSTEM_ROOT)");
    addDevice({ "0000:01:00.0", "0x030000", "0x1002", "0x73bf", "4096" });
    addDevice({ "0000:02:00.0", "0x030000", "0x1002", "0x73bf", "4096" });
    const auto manager = IKvGPUDeviceMgr::Shared();
    QVERIFY(!manager->EnumeratorGPUs());
    // Neither of two equal adapters is better than the other, so the lower address stays the best.
    // The records hold the same values, and only the pointer comparison tells which was chosen.
    QCOMPARE(manager->BestGPU(), manager->GPUAt(0));
    // A record made directly starts with empty strings and zero memory, untouched by the
    // enumeration above.
    const auto fresh = IKvGPUDeviceInfo::MallocGPUDeviceInfo();
    QCOMPARE(fresh->Name(), std::string());
    QCOMPARE(fresh->VendorID(), std::string());
    QCOMPARE(fresh->DedicatedVideoMemory(), 0);
}

KV_TEST_MAIN(tst_KvGPUDeviceMgr)
#include "tst_KvGPUDeviceMgr.moc"
