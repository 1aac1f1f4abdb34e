#include "IMemoryInfo.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <atomic>

#include <malloc.h>

namespace
{
QByteArray readSmallFile(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

// A cgroup v2 value file: a byte count, or "max" (no limit, -1); -2 when absent or unreadable.
qint64 readCgroupValue(const QString &name)
{
    const QByteArray text = readSmallFile(name).trimmed();
    if (text.isEmpty())
        return -2;
    if (text == "max")
        return -1;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value >= 0 ? value : -2;
}

class MemoryInfoLinux final : public IMemoryInfo
{
public:
    explicit MemoryInfoLinux(const QString &root)
        : root(root)
    {
    }

    qint64 availablePhysicalBytes() const override
    {
        qint64 available = 0;
        const QList<QByteArray> lines = readSmallFile(root + "/proc/meminfo").split('\n');
        for (const QByteArray &line : lines) {
            if (!line.startsWith("MemAvailable:"))
                continue;
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2)
                available = parts.at(1).toLongLong() * 1024; // the kernel writes kB
            break;
        }
        if (available <= 0)
            return 0;
        const qint64 room = cgroupRoom();
        // A group at its limit has no room, which is not the same as not knowing: keep it above 0.
        return room >= 0 ? std::max<qint64>(1, std::min(available, room)) : available;
    }

private:
    // Room left under the tightest memory.max of this process's cgroup and its ancestors; -1 for no limit.
    qint64 cgroupRoom() const
    {
        QString group;
        const QList<QByteArray> lines = readSmallFile(root + "/proc/self/cgroup").split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("0::")) {
                group = QString::fromUtf8(line.mid(3)).trimmed();
                break;
            }
        }
        if (group.isEmpty() || !group.startsWith('/') || group.contains(QLatin1String("..")))
            return -1;
        qint64 room = -1;
        QString dir = group;
        while (true) {
            const QString base = root + "/sys/fs/cgroup" + (dir == "/" ? QString() : dir);
            const qint64 limit = readCgroupValue(base + "/memory.max");
            if (limit >= 0) {
                const qint64 used = std::max<qint64>(0, readCgroupValue(base + "/memory.current"));
                const qint64 left = std::max<qint64>(0, limit - used);
                room = room < 0 ? left : std::min(room, left);
            }
            if (dir == "/")
                break;
            const int slash = dir.lastIndexOf('/');
            dir = slash <= 0 ? QStringLiteral("/") : dir.left(slash);
        }
        return room;
    }

    QString root;
};

std::atomic<IMemoryInfo *> overrideInfo { nullptr };
} // namespace

IMemoryInfo &memoryInfo()
{
    if (IMemoryInfo *fake = overrideInfo.load())
        return *fake;
    static MemoryInfoLinux real { QString() };
    return real;
}

void limitThreadHeaps()
{
    // Threads that share a heap wait on its lock: on eight cores four heaps cost a whole-content scan of a
    // home about a seventh more time for a seventh less peak memory, eight no time for a sixteenth less. Memory is
    // where the scan is closer to its bounds.
    mallopt(M_ARENA_MAX, 4);
}

void returnFreedMemory()
{
    malloc_trim(0);
}

void setMemoryInfoOverride(IMemoryInfo *fake)
{
    overrideInfo.store(fake);
}

std::unique_ptr<IMemoryInfo> makeLinuxMemoryInfo(const QString &root)
{
    return std::make_unique<MemoryInfoLinux>(root);
}
