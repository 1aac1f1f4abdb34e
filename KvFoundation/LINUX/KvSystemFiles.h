#pragma once

#include <cstddef>
#include <string>

namespace Mirtavel
{
// Where the readers of system facts (os-release, /proc, sysfs, pci.ids) find the machine's files: "" for
// this machine. Test builds read $KV_SYSTEM_ROOT at every call, so a test can point them at a fake tree.
std::string KvSystemRoot();

// The whole of a small file, at most limit bytes (sysfs and /proc files report no size). False when it
// cannot be opened or read. Opened close-on-exec, as every file of the library: a stream of the standard library
// (std::ifstream) opens without it, and a process started meanwhile on another thread would get the descriptor.
bool KvReadSmallFile(const std::string &path, std::string *text, size_t limit = 64 * 1024);
} // namespace Mirtavel
