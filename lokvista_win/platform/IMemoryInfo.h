#pragma once

#include <QString>

#include <memory>

// Physical memory as the program may use it. On Linux the kernel's MemAvailable, capped by the room left
// under the cgroup v2 limit of this process (a container otherwise reports the host's memory).
class IMemoryInfo
{
public:
    virtual ~IMemoryInfo() = default;
    // Bytes of physical memory free for this process now; 0 when unknown.
    virtual qint64 availablePhysicalBytes() const = 0;
};

IMemoryInfo &memoryInfo();
// nullptr restores the real one; the caller keeps ownership.
void setMemoryInfoOverride(IMemoryInfo *fake);
// The Linux reader over another file system root ("/proc/meminfo", "/proc/self/cgroup" and "/sys/fs/cgroup"
// are looked up below root), for tests.
std::unique_ptr<IMemoryInfo> makeLinuxMemoryInfo(const QString &root);
