#pragma once

#include <Mirtavel/IKvData.h>
#include <Mirtavel/IKvError.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Mirtavel
{
// One program run as a child process whose standard output, error and input are pipes. Two loops hand
// each chunk of output (up to 4096 raw bytes; lines may straddle chunks) to the handlers, on threads of
// their own, the two possibly at once; a third feeds standard input from the provider. Without a handler
// the output is read and dropped, so the child never blocks on a full pipe.
//
// Order of use: the factory; the environment, working folder, handlers and provider; Launch; then Wait
// (again after a time-out) or Terminate; then release. The loops read the setters' values without a lock.
// A task runs one process in its life, and its child is always reaped, even when the task is released
// while the child runs on.
class KVFOUNDATION_EXPORT IKvTask
{
public:
    static std::shared_ptr<IKvTask> MallocTask();
    // MallocTask and Launch; null when the launch fails.
    static std::shared_ptr<IKvTask> LaunchTask(const std::string &path, const std::vector<std::string> &arguments);

    // argv is the path followed by each argument that is not empty once trimmed, passed as they are: no
    // command line, no quoting, no shell. The path is not searched for in PATH. hideWindow has no meaning
    // here (there are no consoles).
    virtual std::shared_ptr<const IKvError> Launch(
        const std::string &path, const std::vector<std::string> &arguments, bool hideWindow)
        = 0;
    // The child's whole environment; empty means the caller's. A name that is empty or holds "=" fails
    // the launch.
    virtual void SetEnvironment(const std::map<std::string, std::string> &variables) = 0;
    virtual void SetStandardOutputHandler(std::function<void(const std::string &)> handler) = 0;
    virtual void SetStandardErrorHandler(std::function<void(const std::string &)> handler) = 0;
    // Asked for one chunk at a time: an empty buffer writes nothing and is asked again; null closes the
    // child's standard input.
    virtual void SetStandardInputProvider(std::function<std::shared_ptr<const IKvData>()> provider) = 0;
    // Empty: the caller's current folder.
    virtual void SetWorkingDirectory(const std::string &folder) = 0;
    virtual std::string WorkingDirectory() const = 0;
    // KvErrSuccess: the child and both readers have ended; KvErrTimeout: the time ran out (it applies to the
    // child and to each reader in turn); KvErrFailure: nothing to wait for. KvInfiniteTimeOut waits as long
    // as it takes.
    virtual int Wait(unsigned int timeoutMs) = 0;
    // Asks the child's group to stop (SIGINT), kills the group when the child has not ended within 2 s,
    // reaps the child and returns once the readers have ended.
    virtual void Terminate() = 0;
    // From a successful launch until the task has reaped its child; the child itself is not asked.
    virtual bool IsRunning() const = 0;

protected:
    ~IKvTask() = default; // tasks are owned by the factories' shared_ptr
};
} // namespace Mirtavel
