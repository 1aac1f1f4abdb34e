#pragma once

#include <Mirtavel/KvFoundationExport.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Mirtavel
{
// The machine the process runs on: processor architecture, system name and version, installed memory.
// Every answer is read from the system at the time of the call; nothing is cached, so any thread may ask.
class KVFOUNDATION_EXPORT IKvSystemInfo
{
public:
    static std::shared_ptr<const IKvSystemInfo> Shared();

    // "512 bytes" below 1024; else the whole number of KB, MB or GB (cut, not rounded), then the exact
    // count: "1 KB(1,536 bytes)". The separators follow the user's locale, as FormatWithCommas.
    static std::string FormatSize(int64_t bytes);
    // Thousands separators of the user's locale ($LC_ALL, $LC_NUMERIC, $LANG); the C locale's (none) when
    // that locale is not installed.
    static std::string FormatWithCommas(int64_t value);

    // "x86_64", "arm", "arm64", "ia64", "i386" or "unknown": the machine's, not the process's.
    virtual std::string ArchitectureName() const = 0;
    // The distribution's own name for itself; "Window version unknown." when it gives none.
    virtual std::string OSName() const = 0;
    // The kernel's "major.minor.patch"; "0.0.0" when it cannot be read.
    virtual std::string OSVersion() const = 0;
    // Bytes; 0 when it cannot be read.
    virtual uint64_t PhysicalMemorySize() const = 0;

    std::string FormatPhysicalMemorySize() const;

protected:
    ~IKvSystemInfo() = default;
};
} // namespace Mirtavel
