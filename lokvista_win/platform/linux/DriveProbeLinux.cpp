#include "IDriveProbe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <mutex>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace
{
QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096).trimmed();
}

// The volume's device, as sysfs describes it: /sys/dev/block/MAJ:MIN resolves to a folder under
// /sys/devices whose path names the bus (…/usb2/…/block/sdb, …/nvme/nvme0/nvme0n1, …/virtual/block/dm-0).
class DriveProbeLinux final : public IDriveProbe
{
public:
    DriveProbeLinux(const QString &sysfsRoot, const QString &mountInfoPath)
        : m_sysfsRoot(sysfsRoot)
        , m_canonicalRoot(QFileInfo(sysfsRoot).canonicalFilePath())
        , m_mountInfoPath(mountInfoPath)
    {
    }

    int driveTypeOf(const QString &path) const override
    {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return Unknown;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            const auto it = m_cache.constFind(st.st_dev);
            if (it != m_cache.constEnd())
                return *it;
        }
        const int type = probeDevice(st.st_dev);
        // Like an unanswered query, "unknown" is asked again next time.
        if (type != Unknown) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_cache.insert(st.st_dev, type);
        }
        return type;
    }

    bool isRemovable(const QString &path) const override
    {
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return true;
        const QString deviceDir = deviceDirOf(st.st_dev);
        return deviceDir.isEmpty() || removableDevice(deviceDir, 0);
    }

private:
    static QString devNumber(dev_t dev) { return QStringLiteral("%1:%2").arg(major(dev)).arg(minor(dev)); }

    // The sysfs folder of a volume's device; empty when nothing there describes it.
    QString deviceDirOf(dev_t dev) const
    {
        const QString deviceDir = m_sysfsRoot + QStringLiteral("/dev/block/") + devNumber(dev);
        // btrfs, overlay and tmpfs report an anonymous device; the mount table may still name a disk.
        return QFileInfo::exists(deviceDir) ? deviceDir : deviceOfMountSource(dev);
    }

    int probeDevice(dev_t dev) const
    {
        const QString deviceDir = deviceDirOf(dev);
        return deviceDir.isEmpty() ? Unknown : classify(deviceDir, 0);
    }

    // The disk's folder (a partition's is its disk's) and its path below the sysfs root, split.
    QString diskDir(const QString &deviceDir, QStringList *parts) const
    {
        QString dir = QFileInfo(deviceDir).canonicalFilePath();
        if (dir.isEmpty())
            return dir;
        if (QFileInfo::exists(dir + QStringLiteral("/partition")))
            dir = QFileInfo(dir).path();
        QString relative = dir;
        if (!m_canonicalRoot.isEmpty() && relative.startsWith(m_canonicalRoot + QLatin1Char('/')))
            relative = relative.mid(m_canonicalRoot.size());
        *parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        return dir;
    }

    static bool isRemovableBus(const QString &name)
    {
        return name.startsWith(QLatin1String("usb")) || name.startsWith(QLatin1String("mmc"))
            || name.startsWith(QLatin1String("memstick")) || name.startsWith(QLatin1String("firewire"));
    }

    // A disk behind a removable bus (by the name of a folder on its way, or the subsystem a device on its way
    // belongs to: a FireWire unit is named fw1.0), one its driver marks removable, or a device-mapper volume
    // over any such disk.
    bool removableDevice(const QString &deviceDir, int depth) const
    {
        QStringList parts;
        const QString dir = diskDir(deviceDir, &parts);
        if (dir.isEmpty())
            return true;
        if (std::any_of(parts.cbegin(), parts.cend(), isRemovableBus))
            return true;
        const QString devices = m_canonicalRoot + QStringLiteral("/devices/");
        for (QString up = dir; up.startsWith(devices); up = QFileInfo(up).path()) {
            const QFileInfo subsystem(up + QStringLiteral("/subsystem"));
            if (subsystem.isSymLink() && isRemovableBus(QFileInfo(subsystem.symLinkTarget()).fileName()))
                return true;
        }
        if (readSmallFile(dir + QStringLiteral("/removable")) == "1")
            return true;
        const QString name = parts.isEmpty() ? QString() : parts.constLast();
        if (!name.startsWith(QLatin1String("dm-")))
            return false;
        const QFileInfoList slaves
            = QDir(dir + QStringLiteral("/slaves")).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Deeper than any stack of volumes a system builds: a loop in a fake tree.
        if (depth >= 4)
            return true;
        return std::any_of(slaves.cbegin(), slaves.cend(),
            [&](const QFileInfo &slave) { return removableDevice(slave.absoluteFilePath(), depth + 1); });
    }

    QString deviceOfMountSource(dev_t dev) const
    {
        QFile file(m_mountInfoPath);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        const QByteArray wanted = devNumber(dev).toLatin1();
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 3 || fields.at(2) != wanted)
                continue;
            const int separator = fields.indexOf("-");
            if (separator < 0 || separator + 2 >= fields.size())
                continue;
            const QByteArray source = fields.at(separator + 2);
            if (!source.startsWith("/dev/"))
                return {};
            const QString name = QFileInfo(QFile::decodeName(source)).fileName();
            const QString byName = m_sysfsRoot + QStringLiteral("/class/block/") + name;
            if (QFileInfo::exists(byName))
                return byName;
            struct stat st;
            if (::stat(source.constData(), &st) == 0 && S_ISBLK(st.st_mode)) {
                const QString byNumber = m_sysfsRoot + QStringLiteral("/dev/block/") + devNumber(st.st_rdev);
                if (QFileInfo::exists(byNumber))
                    return byNumber;
            }
            return {};
        }
        return {};
    }

    int classify(const QString &deviceDir, int depth) const
    {
        // A partition's queue and bus are its disk's.
        QStringList parts;
        const QString dir = diskDir(deviceDir, &parts);
        if (dir.isEmpty())
            return Unknown;

        static const QRegularExpression scsiHost(QStringLiteral("^host\\d+$"));
        bool localBus = false;
        for (const QString &part : parts) {
            // Removable buses first: a USB-to-SATA bridge also shows an ATA/SCSI host below the USB port.
            if (isRemovableBus(part))
                return OtherBus;
            if (part.startsWith(QLatin1String("nvme")) || part.startsWith(QLatin1String("ata"))
                || part.startsWith(QLatin1String("virtio")) || scsiHost.match(part).hasMatch())
                localBus = true;
        }

        if (!localBus) {
            // A device-mapper volume (LVM, dm-crypt) is no bus of its own: it is as fast as the disks below it.
            const QString name = parts.isEmpty() ? QString() : parts.constLast();
            if (name.startsWith(QLatin1String("dm-")) && depth < 4)
                return classifySlaves(dir, depth);
            return OtherBus;
        }

        const QByteArray rotational = readSmallFile(dir + QStringLiteral("/queue/rotational"));
        if (rotational == "0")
            return SolidState;
        if (rotational == "1")
            return Rotating;
        return Unknown;
    }

    int classifySlaves(const QString &dir, int depth) const
    {
        const QFileInfoList slaves
            = QDir(dir + QStringLiteral("/slaves")).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
        int common = -1;
        for (const QFileInfo &slave : slaves) {
            const int type = classify(slave.absoluteFilePath(), depth + 1);
            if (type == Unknown)
                return Unknown;
            if (common >= 0 && common != type)
                return OtherBus;
            common = type;
        }
        return common < 0 ? OtherBus : common;
    }

    const QString m_sysfsRoot;
    const QString m_canonicalRoot;
    const QString m_mountInfoPath;
    mutable std::mutex m_mutex;
    mutable QHash<dev_t, int> m_cache;
};

std::atomic<IDriveProbe *> overrideProbe { nullptr };
} // namespace

std::unique_ptr<IDriveProbe> makeSysfsDriveProbe(const QString &sysfsRoot, const QString &mountInfoPath)
{
    return std::make_unique<DriveProbeLinux>(sysfsRoot, mountInfoPath);
}

IDriveProbe &driveProbe()
{
    if (IDriveProbe *fake = overrideProbe.load())
        return *fake;
    static DriveProbeLinux real(QStringLiteral("/sys"), QStringLiteral("/proc/self/mountinfo"));
    return real;
}

void setDriveProbeOverride(IDriveProbe *fake)
{
    overrideProbe.store(fake);
}
