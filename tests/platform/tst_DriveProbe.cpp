/*
 * Tests how a drive probe classifies the disk behind a path, using a made-up sysfs tree in a
 * temporary folder. The volume asked about is a real folder with a real device number; a link
 * named after that number leads into the made-up tree, so the probe finds whichever disk the test
 * has described there. Each test builds its disks first, links the device to one of them and then
 * asks a new probe. The drive types appear as plain numbers: 0 for a local disk without seek
 * penalty, 1 for a local rotating one, 2 for another bus, 3 for unknown.
 */
#include "IDriveProbe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace
{
// Replaces any earlier content, which the caching test relies on when it turns a flag from 0 to 1.
// False means the file could not be opened or was not taken in full; a folder that could not be
// made shows up the same way. The file is closed, and so flushed, on return.
bool writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Gives the decimal "major:minor" form, such as "8:1", which names the links in sysfs dev/block
// and stands in the third field of a mount table line.
QString devNumber(dev_t dev)
{
    return QStringLiteral("%1:%2").arg(major(dev)).arg(minor(dev));
}
} // namespace

// A fake sysfs in which the device of a real temporary folder is described as any disk we like.
class tst_DriveProbe : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void busAndSeekPenalty_data();
    void busAndSeekPenalty();
    void unknownIsAskedAgainKnownIsCached();
    void anonymousDeviceThroughMountTable();
    void removable_data();
    void removable();
    void removableBelowAVolumeManager();
    void override();

private:
    // Adds a disk under sysfs/devices/<devicePath> with the given rotational flag (empty: no queue file),
    // and optionally a partition below it; returns the folder of the partition or of the disk.
    QString addDisk(const QString &devicePath, const QByteArray &rotational, bool partition);
    // Can be called once per test: the link carries the number of the one real volume, and a
    // second link of that name could not be made.
    void pointDeviceAt(const QString &deviceDir);

    // A pointer, so that init() can put a new, empty tree in its place; the old folder is deleted
    // with it.
    std::unique_ptr<QTemporaryDir> m_sys;
    // Stays the same for the whole run. Only its device number matters to the probe, not what is
    // in it.
    QTemporaryDir m_volume;
    dev_t m_dev = 0;
};

// QtTest runs this before every test function and data row, so no disk or link of one row is left
// for the next.
void tst_DriveProbe::init()
{
    m_sys = std::make_unique<QTemporaryDir>();
    QVERIFY(m_sys->isValid() && m_volume.isValid());
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(m_volume.path()).constData(), &st), 0);
    m_dev = st.st_dev;
}

QString tst_DriveProbe::addDisk(const QString &devicePath, const QByteArray &rotational, bool partition)
{
    const QString disk = m_sys->filePath("devices/" + devicePath);
    QDir().mkpath(disk);
    // The disk folder exists even without the flag, which sets "disk found but nothing to ask"
    // apart from "no such disk".
    if (!rotational.isEmpty())
        writeText(disk + "/queue/rotational", rotational + "\n");
    if (!partition)
        return disk;
    // The disk's own name with a 1 added: ".../sda" gives ".../sda/sda1" and ".../nvme0n1" gives
    // ".../nvme0n1/nvme0n11". The flag files stay with the disk, so from a partition the probe has
    // to climb one level to find them.
    const QString part = disk + "/" + QFileInfo(disk).fileName() + "1";
    writeText(part + "/partition", "1\n");
    return part;
}

// The link is relative, as in "../../devices/...". A failed check here only leaves this helper;
// the test is marked as failed but runs on.
void tst_DriveProbe::pointDeviceAt(const QString &deviceDir)
{
    QDir().mkpath(m_sys->filePath("dev/block"));
    QVERIFY(QFile::link(QDir(m_sys->filePath("dev/block")).relativeFilePath(deviceDir),
        m_sys->filePath("dev/block/" + devNumber(m_dev))));
}

void tst_DriveProbe::busAndSeekPenalty_data()
{
    QTest::addColumn<QString>("devicePath");
    QTest::addColumn<QByteArray>("rotational");
    QTest::addColumn<bool>("partition");
    QTest::addColumn<int>("expected");

    QTest::newRow("nvme ssd partition") << "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1" << QByteArray("0")
                                        << true << 0;
    QTest::newRow("sata hard disk") << "pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0/block/sda"
                                    << QByteArray("1") << true << 1;
    QTest::newRow("scsi host without ata")
        << "pci0000:00/0000:00:10.0/host0/target0:0:0/0:0:0:0/block/sdc" << QByteArray("0") << false << 0;
    QTest::newRow("virtio disk") << "pci0000:00/0000:00:04.0/virtio1/block/vda" << QByteArray("1") << true << 1;
    // The path holds a PCI and a SCSI part as well, yet the USB part must win. The flag of 0 would
    // otherwise give type 0.
    QTest::newRow("usb stick behind a scsi host")
        << "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb" << QByteArray("0") << true
        << 2;
    QTest::newRow("sd card") << "platform/fe320000.mmc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0" << QByteArray("0") << true
                             << 2;
    // Virtual devices with no disk below them count as another bus, whatever their own flag says.
    QTest::newRow("loop device") << "virtual/block/loop0" << QByteArray("0") << false << 2;
    QTest::newRow("raid") << "virtual/block/md0" << QByteArray("0") << false << 2;
    // With no flag to read the answer has to be unknown, not a guess from the bus.
    QTest::newRow("local bus but no queue to ask") << "pci0000:00/nvme/nvme1/nvme1n1" << QByteArray() << false << 3;
}

void tst_DriveProbe::busAndSeekPenalty()
{
    QFETCH(QString, devicePath);
    QFETCH(QByteArray, rotational);
    QFETCH(bool, partition);
    pointDeviceAt(addDisk(devicePath, rotational, partition));
    // There is no file of this name, so the answer can come only from the device link.
    const auto probe = makeSysfsDriveProbe(m_sys->path(), m_sys->filePath("no-mountinfo"));
    QTEST(probe->driveTypeOf(m_volume.path()), "expected");
}

void tst_DriveProbe::unknownIsAskedAgainKnownIsCached()
{
    // dm-crypt over an NVMe partition: no bus of its own, as fast as the disk below.
    const QString nvme = addDisk("pci0000:00/nvme/nvme0/nvme0n1", QByteArray(), true);
    // This flag of its own must not decide: the first answer below is 3 although it reads 0.
    const QString dm = addDisk("virtual/block/dm-0", "0", false);
    QDir().mkpath(dm + "/slaves");
    // The link leads to the partition, not to the whole disk, so the probe has to go down through
    // slaves and then up to the disk that has the flag.
    QVERIFY(QFile::link(nvme, dm + "/slaves/nvme0n1p1"));
    pointDeviceAt(dm);

    const auto probe = makeSysfsDriveProbe(m_sys->path(), m_sys->filePath("no-mountinfo"));
    QCOMPARE(probe->driveTypeOf(m_volume.path()), 3); // the disk below cannot be asked yet
    QVERIFY(writeText(m_sys->filePath("devices/pci0000:00/nvme/nvme0/nvme0n1/queue/rotational"), "0\n"));
    // The same probe now finds the flag, so the earlier 3 was not remembered. From here on the 0
    // is.
    QCOMPARE(probe->driveTypeOf(m_volume.path()), 0);
    QVERIFY(writeText(m_sys->filePath("devices/pci0000:00/nvme/nvme0/nvme0n1/queue/rotational"), "1\n"));
    // The file says 1 by now. Another spelling of the path still gives 0, so the cache goes by
    // device and not by path text.
    QCOMPARE(probe->driveTypeOf(m_volume.filePath(".")), 0); // same device: the cached answer
    // A path that does not exist has no device number, so the cached answer for its parent folder
    // must not be used.
    QCOMPARE(probe->driveTypeOf(m_volume.filePath("missing")), 3);
}

void tst_DriveProbe::anonymousDeviceThroughMountTable()
{
    // btrfs, overlay and tmpfs report a device number that sysfs does not know.
    const QString sda = addDisk("pci0000:00/ata1/host0/target0:0:0/0:0:0:0/block/sda", "1", true);
    QDir().mkpath(m_sys->filePath("class/block"));
    // Stands in for the kernel's name index. No dev/block link is made in this test, so the only
    // way to the disk is the device name from the mount table, here sda1.
    QVERIFY(QFile::link(sda, m_sys->filePath("class/block/sda1")));
    const QString mountInfo = m_sys->filePath("mountinfo");

    // Created before the mount table exists. That it answers 1 further down shows that the table
    // is read on asking, not on creation.
    const auto probe = makeSysfsDriveProbe(m_sys->path(), mountInfo);
    QCOMPARE(probe->driveTypeOf(m_volume.path()), 3); // no mount table: unknown

    // The first line is a decoy with the minor number one higher and a source, sda2, that is not
    // in this sysfs. Only the second line has the number of the volume, and its source /dev/sda1
    // leads to the flag of 1.
    QVERIFY(writeText(mountInfo,
        "21 1 " + devNumber(makedev(major(m_dev), minor(m_dev) + 1)).toLatin1()
            + " / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
              "40 21 "
            + devNumber(m_dev).toLatin1() + " / /data rw shared:5 - btrfs /dev/sda1 rw,space_cache\n"));
    QCOMPARE(probe->driveTypeOf(m_volume.path()), 1);

    // A new probe is needed, as the first one has already cached 1 for this device.
    const auto tmpfs = makeSysfsDriveProbe(m_sys->path(), m_sys->filePath("mountinfo-tmpfs"));
    QVERIFY(writeText(m_sys->filePath("mountinfo-tmpfs"),
        "40 21 " + devNumber(m_dev).toLatin1() + " / /tmp rw shared:5 - tmpfs tmpfs rw\n"));
    QCOMPARE(tmpfs->driveTypeOf(m_volume.path()), 3);
}

void tst_DriveProbe::removable_data()
{
    QTest::addColumn<QString>("devicePath");
    QTest::addColumn<QByteArray>("removableFlag"); // the disk's sysfs "removable"; empty: no such file
    QTest::addColumn<QString>("owner"); // the folder on the disk's way that has a subsystem link; empty: none
    QTest::addColumn<QString>("subsystem");
    QTest::addColumn<bool>("expected");

    QTest::newRow("nvme disk") << "pci0000:00/nvme/nvme0/nvme0n1" << QByteArray("0") << QString() << QString() << false;
    QTest::newRow("sata disk") << "pci0000:00/ata3/host2/target2:0:0/2:0:0:0/block/sda" << QByteArray("0") << QString()
                               << QString() << false;
    // In busAndSeekPenalty() a loop device has type 2, yet here it is fixed: removability is not
    // simply read off the drive type.
    QTest::newRow("loop-mounted disk image")
        << "virtual/block/loop0" << QByteArray("0") << QString() << QString() << false;
    QTest::newRow("usb stick") << "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb"
                               << QByteArray("1") << QString() << QString() << true;
    // The bus overrules the disk's own flag, which is 0 here.
    QTest::newRow("usb disk that says it is fixed")
        << "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdc" << QByteArray("0")
        << QString() << QString() << true;
    QTest::newRow("sd card") << "platform/fe320000.mmc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0" << QByteArray("0")
                             << QString() << QString() << true;
    QTest::newRow("memory stick") << "pci0000:00/0000:00:1c.0/memstick0/memstick0:0/block/mspblk0" << QByteArray("0")
                                  << QString() << QString() << true;
    // Nothing in this path spells the bus name, so the subsystem link on the unit is the only
    // hint.
    QTest::newRow("firewire disk, by its unit's subsystem")
        << "pci0000:00/0000:05:00.0/fw1/fw1.0/host7/target7:0:0/block/sdd" << QByteArray("0") << "fw1.0"
        << "firewire" << true;
    // The reverse of the fixed USB disk: a local bus, but the flag of 1 alone is enough.
    QTest::newRow("sata disk its driver marks removable")
        << "pci0000:00/ata4/host3/target3:0:0/3:0:0:0/block/sde" << QByteArray("1") << QString() << QString() << true;
    // Guards against taking just any subsystem link for a sign of a removable bus.
    QTest::newRow("local disk with a scsi subsystem above")
        << "pci0000:00/ata5/host4/target4:0:0/4:0:0:0/block/sdf" << QByteArray("0") << "host4"
        << "scsi" << false;
}

void tst_DriveProbe::removable()
{
    QFETCH(QString, devicePath);
    QFETCH(QByteArray, removableFlag);
    QFETCH(QString, owner);
    QFETCH(QString, subsystem);
    const QString part = addDisk(devicePath, "0", true);
    const QString disk = QFileInfo(part).path();
    if (!removableFlag.isEmpty())
        QVERIFY(writeText(disk + "/removable", removableFlag + "\n"));
    if (!owner.isEmpty()) {
        QDir().mkpath(m_sys->filePath("bus/" + subsystem));
        // Cuts the path right behind the owner: ".../fw1/fw1.0/host7/..." with "fw1.0" gives
        // ".../fw1/fw1.0". The slashes on both sides make sure that a whole folder name is
        // matched.
        const QString unit = disk.left(disk.indexOf("/" + owner + "/") + owner.size() + 1);
        QVERIFY(QFile::link(m_sys->filePath("bus/" + subsystem), unit + "/subsystem"));
    }
    pointDeviceAt(part);
    const auto probe = makeSysfsDriveProbe(m_sys->path(), m_sys->filePath("no-mountinfo"));
    QTEST(probe->isRemovable(m_volume.path()), "expected");
}

void tst_DriveProbe::removableBelowAVolumeManager()
{
    // dm-crypt over an NVMe partition stays fixed; over a USB stick it goes with the stick.
    const QString nvme = addDisk("pci0000:00/nvme/nvme0/nvme0n1", "0", true);
    const QString stick = addDisk("pci0000:00/usb1/1-1/1-1:1.0/host5/target5:0:0/5:0:0:0/block/sdg", "0", true);
    const QString dm = addDisk("virtual/block/dm-0", "0", false);
    QVERIFY(writeText(dm + "/removable", "0\n"));
    QDir().mkpath(dm + "/slaves");
    QVERIFY(QFile::link(nvme, dm + "/slaves/nvme0n1p1"));
    pointDeviceAt(dm);
    const auto probe = makeSysfsDriveProbe(m_sys->path(), m_sys->filePath("no-mountinfo"));
    QVERIFY(!probe->isRemovable(m_volume.path()));
    // One removable disk among several is enough. The same probe is asked again, so its earlier
    // "fixed" must not have been cached.
    QVERIFY(QFile::link(stick, dm + "/slaves/sdg1"));
    QVERIFY(probe->isRemovable(m_volume.path()));
    // A path whose device cannot be asked is never taken for a fixed disk.
    QVERIFY(probe->isRemovable(m_volume.filePath("missing")));
    // Its sysfs root does not exist, so nothing can be learned about a perfectly good path, and
    // the careful answer is again removable.
    const auto nothing = makeSysfsDriveProbe(m_sys->filePath("none"), m_sys->filePath("no-mountinfo"));
    QVERIFY(nothing->isRemovable(m_volume.path()));
}

void tst_DriveProbe::override()
{
    // Implements only the drive type, so isRemovable() below runs the interface's own default on
    // top of it.
    struct Fake : IDriveProbe {
        int driveTypeOf(const QString &path) const override { return path == "/stick" ? OtherBus : Rotating; }
    } fake;
    // Depends on the machine the test runs on, so only the range is checked. It is kept to show
    // later that the real probe is back.
    const int real = driveProbe().driveTypeOf("/");
    QVERIFY(real >= 0 && real <= 3);
    // Only the address is handed over, so the fake must live until the override is taken back with
    // a null pointer.
    setDriveProbeOverride(&fake);
    QCOMPARE(driveProbe().driveTypeOf("/"), 1);
    // A fake that knows only drive types counts every disk but a local one as removable.
    QVERIFY(!driveProbe().isRemovable("/"));
    QVERIFY(driveProbe().isRemovable("/stick"));
    setDriveProbeOverride(nullptr);
    QCOMPARE(driveProbe().driveTypeOf("/"), real);
}

// The probe needs no window system, so a plain core application is enough.
QTEST_GUILESS_MAIN(tst_DriveProbe)
#include "tst_DriveProbe.moc"
