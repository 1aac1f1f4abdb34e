#pragma once

#include <Mirtavel/IKvSystemInfo.h>

#include <string>

namespace Mirtavel
{
// The machine's facts, read from the system anew at every question: the object holds only where to read
// them, so making it while the library loads costs nothing and cannot fail.
//
// Architecture: uname's machine. Name: PRETTY_NAME of os-release. Version: the first three numbers of the
// kernel release. Memory: MemTotal of /proc/meminfo. Under a root other than this machine's (tests), the
// two uname fields come from the kernel's own files of them, <root>/proc/sys/kernel/arch and osrelease.
class KvSystemInfoLinux final : public IKvSystemInfo
{
public:
    // An empty root is this machine (or, in test builds, $KV_SYSTEM_ROOT).
    explicit KvSystemInfoLinux(std::string root = std::string())
        : m_root(std::move(root))
    {
    }

    std::string ArchitectureName() const override;
    std::string OSName() const override;
    std::string OSVersion() const override;
    uint64_t PhysicalMemorySize() const override;

private:
    std::string root() const;
    // uname's machine or release, or its file under a fake root; false when neither can be read.
    bool unameField(bool machine, std::string *value) const;

    std::string m_root;
};
} // namespace Mirtavel
