#pragma once

#include <QString>

#include <memory>

// Drive type of the volume that holds a path, as the content hasher wants it: 0 solid state, 1 rotating
// disk (both on a SCSI, ATA, SATA, NVMe or virtio bus), 2 any other bus (USB, card readers, RAID, loop...),
// 3 unknown (no block device behind the path, or the device could not be queried).
class IDriveProbe
{
public:
    enum DriveType { SolidState = 0, Rotating = 1, OtherBus = 2, Unknown = 3 };

    virtual ~IDriveProbe() = default;
    virtual int driveTypeOf(const QString &path) const = 0;
    // Whether the volume that holds path may be taken away with what is on it: a disk on a USB, MMC,
    // memstick or FireWire bus, or one its driver marks removable; also one whose device cannot be asked. A
    // probe that knows only drive types counts every disk but a local one as removable.
    virtual bool isRemovable(const QString &path) const
    {
        const int type = driveTypeOf(path);
        return type != SolidState && type != Rotating;
    }
};

// The machine's probe, or the override a test installed.
IDriveProbe &driveProbe();
// nullptr restores the real probe; the caller keeps ownership.
void setDriveProbeOverride(IDriveProbe *fake);

// A probe that reads sysfsRoot (normally "/sys") and mountInfoPath (normally "/proc/self/mountinfo") in
// place of the real ones, so tests can describe any disk layout. Known answers are cached per device.
std::unique_ptr<IDriveProbe> makeSysfsDriveProbe(const QString &sysfsRoot, const QString &mountInfoPath);
