#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Mirtavel
{
// The process table as /proc shows it, entry by entry in listing order. The visitor returns false to stop.
// Returns 0, or the errno of opening /proc.
struct KvProcEntry {
    uint32_t pid = 0;
    std::string name; // last component of the executable, else the status Name
    // False when name is the status Name: cut to 15 characters, and set by the process itself at will.
    bool fromExecutable = false;
};
int KvVisitProcesses(const std::function<bool(const KvProcEntry &)> &visitor);

// Field 4 of /proc/<pid>/stat; -1 when the process is gone.
long KvParentOf(uint32_t pid);

// The executable's path (" (deleted)" cut); "" and errno set when it cannot be read.
std::string KvExecutableOf(uint32_t pid);
} // namespace Mirtavel
