// IKvProcessHelper over /proc and kill(2). Ids reach kill only after the guard: kill reads 0 as the
// caller's own group, -1 as every process the caller may signal, and other negative values as groups, so
// an id that is not one single positive pid must never get that far.
#include "KvErrorAt.h"
#include "LINUX/KvProcTable.h"

#include <Mirtavel/IKvFileProvider.h>
#include <Mirtavel/IKvLogConfig.h>
#include <Mirtavel/IKvProcessHelper.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <thread>
#include <vector>

namespace Mirtavel
{
const uint32_t IKvProcessHelper::ProcessIDNone = 0xFFFFFFFF;

namespace
{
    bool matches(const std::string &processName, const std::string &name, bool exact)
    {
        if (name.empty())
            return false; // as a substring it would match every process, the caller included
        return exact ? processName == name : processName.find(name) != std::string::npos;
    }

    // A failure record for an id that names no single process; null for a usable one.
    std::shared_ptr<const IKvError> refused(uint32_t processID, const char *function)
    {
        if (processID == 0 || processID == IKvProcessHelper::ProcessIDNone || processID > INT_MAX)
            return KV_ERRNO_ERROR_AT(function, EINVAL);
        return nullptr;
    }

    std::shared_ptr<const IKvError> sendKill(uint32_t processID, const char *function)
    {
        if (auto refusal = refused(processID, function))
            return refusal;
        if (::kill(static_cast<pid_t>(processID), SIGKILL) != 0)
            return KV_ERRNO_ERROR_AT(function, errno);
        return KV_SUCCEED_AT(function);
    }
} // namespace

uint32_t IKvProcessHelper::GetProcessID(const std::string &name, bool exact)
{
    uint32_t found = ProcessIDNone;
    const int error = KvVisitProcesses([&](const KvProcEntry &entry) {
        if (!matches(entry.name, name, exact))
            return true;
        found = entry.pid;
        return false;
    });
    if (error != 0)
        IKvLogConfig::Info(KV_ERRNO_ERROR(error));
    return found;
}

bool IKvProcessHelper::ExistProcess(const std::string &name, bool exact)
{
    return GetProcessID(name, exact) != ProcessIDNone;
}

std::string IKvProcessHelper::GetProcessPathFileName(uint32_t processID)
{
    errno = 0;
    const std::string path = KvExecutableOf(processID);
    if (path.empty())
        IKvLogConfig::Info(KV_ERRNO_ERROR(errno ? errno : ESRCH));
    return path;
}

std::string IKvProcessHelper::GetProcessName(uint32_t processID)
{
    const std::string path = GetProcessPathFileName(processID);
    return path.empty() ? std::string() : IKvFileProvider::LastPathComponent(path);
}

std::shared_ptr<const IKvError> IKvProcessHelper::KillProcess(uint32_t processID, bool withChildren)
{
    if (auto refusal = refused(processID, __func__))
        return refusal;
    if (withChildren) {
        auto children = KillProcessChildren(processID);
        if (!children->Succeed())
            return children;
    }
    return sendKill(processID, __func__);
}

std::shared_ptr<const IKvError> IKvProcessHelper::KillProcessChildren(uint32_t processID)
{
    if (auto refusal = refused(processID, __func__))
        return refusal;
    std::vector<uint32_t> children;
    const int error = KvVisitProcesses([&](const KvProcEntry &entry) {
        if (KvParentOf(entry.pid) == static_cast<long>(processID))
            children.push_back(entry.pid);
        return true;
    });
    if (error != 0)
        return KV_ERRNO_ERROR(error);
    for (const uint32_t child : children) {
        auto record = sendKill(child, "KillProcess");
        if (!record->Succeed())
            return record;
    }
    return KV_SUCCEED();
}

std::shared_ptr<const IKvError> IKvProcessHelper::KillProcess(const std::string &name, bool exact)
{
    std::shared_ptr<const IKvError> failure;
    const int error = KvVisitProcesses([&](const KvProcEntry &entry) {
        if (!matches(entry.name, name, exact))
            return true;
        auto record = sendKill(entry.pid, "KillProcess");
        if (record->Succeed())
            return true;
        failure = record;
        return false;
    });
    if (error != 0)
        return KV_ERRNO_ERROR(error);
    return failure ? failure : KV_SUCCEED();
}

std::shared_ptr<const IKvError> IKvProcessHelper::ExitProcessGracefully(uint32_t processID)
{
    if (auto refusal = refused(processID, __func__))
        return refusal;
    const auto pid = static_cast<pid_t>(processID);
    // The group of 1 would be kill(-1): every process. Only a pid above 1 is signalled as a group.
    int result = ::kill(pid > 1 ? -pid : pid, SIGINT);
    if (result != 0 && errno == ESRCH && pid > 1)
        result = ::kill(pid, SIGINT); // it leads no group of its own
    if (result != 0)
        return KV_ERRNO_ERROR(errno);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return KV_SUCCEED();
}
} // namespace Mirtavel
