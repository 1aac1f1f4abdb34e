#pragma once

#include <QString>
#include <QStringList>

// The "fixed drives" of the machine: on Linux the mounted volumes that are real, writable local block
// devices. Tests install a fake with setVolumeListOverride.
class IVolumeList
{
public:
    virtual ~IVolumeList() = default;
    // Mount point of the volume that holds path ("/" when nothing better is known).
    virtual QString volumeRootOf(const QString &path) const = 0;
    // Mount points of writable local block-device volumes, in a stable order.
    virtual QStringList fixedVolumeRoots() const = 0;
};

IVolumeList &volumeList();
// nullptr restores the real one; the caller keeps ownership.
void setVolumeListOverride(IVolumeList *fake);
