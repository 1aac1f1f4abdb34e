/*
 * Asks QStorageInfo afresh on each call which volume holds a path and which writable,
 * device-backed volumes are mounted. volumeList() hands out an override while one is set, else one
 * shared lister.
 */
#include "IVolumeList.h"

#include <QStorageInfo>

#include <atomic>

namespace
{
class VolumeListLinux final : public IVolumeList
{
public:
    QString volumeRootOf(const QString &path) const override
    {
        const QStorageInfo info(path);
        return info.isValid() ? info.rootPath() : QStringLiteral("/");
    }

    QStringList fixedVolumeRoots() const override
    {
        QStringList roots;
        const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
        for (const QStorageInfo &volume : volumes) {
            // Only real disks count: not tmpfs, overlay, network or FUSE mounts, not read-only media.
            if (!volume.isValid() || !volume.isReady() || volume.isReadOnly())
                continue;
            // A tmpfs names its device "tmpfs" and an NFS mount "host:/share", so neither passes.
            if (!volume.device().startsWith("/dev/"))
                continue;
            // Mounts stacked on one point share a root path.
            if (!roots.contains(volume.rootPath()))
                roots.append(volume.rootPath());
        }
        roots.sort();
        return roots;
    }
};

std::atomic<IVolumeList *> overrideList { nullptr };
} // namespace

IVolumeList &volumeList()
{
    // The override is borrowed, never deleted here.
    if (IVolumeList *fake = overrideList.load())
        return *fake;
    static VolumeListLinux real;
    return real;
}

void setVolumeListOverride(IVolumeList *fake)
{
    overrideList.store(fake);
}
