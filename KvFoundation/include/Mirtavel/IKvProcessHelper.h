#pragma once

#include <Mirtavel/IKvError.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Mirtavel
{
// Running processes by the name of their executable file, and ending them. Ids are process ids; here the
// name of a process is the last component of its executable's path. Nothing is cached: each call reads
// the process table afresh. Safe to call from any thread.
//
// No call signals anything but the process (or the group) it names: 0, ProcessIDNone and ids above
// INT_MAX are refused with a failure record before any signal, and an empty name matches no process.
class KVFOUNDATION_EXPORT IKvProcessHelper
{
public:
    static const uint32_t ProcessIDNone; // 0xFFFFFFFF

    // exact: the names are equal byte for byte; otherwise name occurs anywhere in the process's name.
    // Letter case counts either way. The first match in the table's order.
    static uint32_t GetProcessID(const std::string &name, bool exact);
    static bool ExistProcess(const std::string &name, bool exact);
    // "" when the process is gone or its executable cannot be read (one line in the library log).
    static std::string GetProcessPathFileName(uint32_t processID);
    static std::string GetProcessName(uint32_t processID);

    // Forced ends (SIGKILL). withChildren ends the direct children first and stops at the first failure.
    static std::shared_ptr<const IKvError> KillProcess(uint32_t processID, bool withChildren);
    static std::shared_ptr<const IKvError> KillProcessChildren(uint32_t processID);
    // Every process whose name matches; no match is a success. The caller is not spared when it matches.
    static std::shared_ptr<const IKvError> KillProcess(const std::string &name, bool exact);
    // Asks the process to stop as Ctrl+C would (SIGINT to its group, or to it alone when it leads none),
    // then gives it 100 ms. Success means the request was sent, not that the process ended.
    static std::shared_ptr<const IKvError> ExitProcessGracefully(uint32_t processID);
};
} // namespace Mirtavel
