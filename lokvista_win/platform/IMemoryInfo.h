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
// Caps the heaps the allocator makes for threads. A scan allocates on a dozen threads at once, and by default
// each gets a heap of its own that keeps what it freed for itself: a tenth of a large scan's peak memory.
// Call it before the threads start.
void limitThreadHeaps();
// Gives the pages the heaps hold free back to the system. After work on a thread of its own that freed much of
// what it made (a project's reading), whose heap would otherwise keep it while other threads' heaps grow.
void returnFreedMemory();
// nullptr restores the real one; the caller keeps ownership.
void setMemoryInfoOverride(IMemoryInfo *fake);
// The Linux reader over another file system root ("/proc/meminfo", "/proc/self/cgroup" and "/sys/fs/cgroup"
// are looked up below root), for tests.
std::unique_ptr<IMemoryInfo> makeLinuxMemoryInfo(const QString &root);
