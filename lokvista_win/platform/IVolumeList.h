#pragma once

#include <QString>
#include <QStringList>

// The mounted volumes of the machine that may hold a program's files: on Linux those that are real, writable
// local block devices (the drive probe tells which of them may be taken away). Tests install a fake with
// setVolumeListOverride.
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
