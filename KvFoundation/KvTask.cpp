// The loops of a child-process task. Each runs on a thread of its own and checks the stop flag between
// chunks. A handler or provider that throws is logged and never called again; the readers go on draining
// so the child cannot block on a full pipe.
#include "KvTask.h"

#include "KvErrorAt.h"
#include "LINUX/KvTaskLinux.h"

#include <Mirtavel/IKvLogConfig.h>

#include <chrono>
#include <exception>
#include <system_error>

namespace Mirtavel
{
std::shared_ptr<IKvTask> IKvTask::MallocTask()
{
    return std::make_shared<KvTaskLinux>();
}

// A failed launch gives null and its error record is dropped; call MallocTask and Launch
// separately to learn the reason.
std::shared_ptr<IKvTask> IKvTask::LaunchTask(const std::string &path, const std::vector<std::string> &arguments)
{
    auto task = MallocTask();
    if (!task->Launch(path, arguments, true)->Succeed())
        return nullptr;
    return task;
}

// The loops use this object's handlers and flag, so they must end before the members go. Nothing
// here sets m_stop, so the wait lasts until the loops end by themselves or were told to stop
// earlier. A derived class's own members are already gone at this point.
KvTask::~KvTask()
{
    WaitForLoops();
}

void KvTask::SetEnvironment(const std::map<std::string, std::string> &variables)
{
    m_environment = variables;
}

// Set this before the launch: the reader thread uses the member by reference without a lock, and
// decides just once, when its loop starts, whether there is a handler.
void KvTask::SetStandardOutputHandler(std::function<void(const std::string &)> handler)
{
    m_outputHandler = std::move(handler);
}

void KvTask::SetStandardErrorHandler(std::function<void(const std::string &)> handler)
{
    m_errorHandler = std::move(handler);
}

void KvTask::SetStandardInputProvider(std::function<std::shared_ptr<const IKvData>()> provider)
{
    m_inputProvider = std::move(provider);
}

void KvTask::SetWorkingDirectory(const std::string &folder)
{
    m_workingDirectory = folder;
}

std::string KvTask::WorkingDirectory() const
{
    return m_workingDirectory;
}

std::shared_ptr<const IKvError> KvTask::AlreadyStarted(const char *function)
{
    return KV_ERROR_AT(
        function, KvErrFailure, "The task was allready started.", "%s", "It can't start the task again.");
}

// A loop that was never started counts as finished. The zero timeout only polls, so this does not
// block.
bool KvTask::Finished(const std::future<void> &loop)
{
    return !loop.valid() || loop.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// Uses wait, not get: the futures stay valid, so this can be called again and the start methods
// still refuse a second loop.
void KvTask::WaitForLoops()
{
    for (std::future<void> *loop : { &m_errorReader, &m_outputReader, &m_inputWriter })
        if (loop->valid())
            loop->wait();
}

void KvTask::ReadLoop(const std::function<void(const std::string &)> &handler, const std::function<std::string()> &read,
    const char *stream)
{
    // Without a handler the loop still reads and discards, which keeps the pipe from filling.
    bool handing = static_cast<bool>(handler);
    if (m_stop)
        return;
    for (;;) {
        const std::string chunk = read();
        // An empty chunk is the end of the stream, so read must block until it has data rather
        // than return empty.
        if (chunk.empty())
            return;
        if (handing) {
            try {
                handler(chunk);
            } catch (const std::exception &e) {
                handing = false;
                IKvLogConfig::Warning("The %s handler threw (%s); the rest is dropped.", stream, e.what());
            } catch (...) {
                handing = false;
                IKvLogConfig::Warning("The %s handler threw; the rest is dropped.", stream);
            }
        }
        // Tested after the handover, so a chunk already read is still delivered when a stop comes.
        // The flag cannot interrupt a read that is blocking.
        if (m_stop)
            return;
    }
}

// Hands the provider's chunks to write until the provider returns null, write returns false or a
// stop is set. Once past the first test, the normal ways out finish with write(nullptr), which
// marks the end of the input.
void KvTask::WriteLoop(const std::function<bool(std::shared_ptr<const IKvData>)> &write)
{
    if (!m_inputProvider || m_stop)
        return;
    try {
        for (;;) {
            if (!m_inputProvider) {
                write(nullptr);
                return;
            }
            auto chunk = m_inputProvider();
            if (!chunk) {
                write(nullptr);
                return;
            }
            // Asking the provider again for a child that has gone would only spin.
            if (!write(chunk) || m_stop)
                break;
        }
    } catch (const std::exception &e) {
        IKvLogConfig::Warning("The standard input provider threw (%s); the input is closed.", e.what());
    } catch (...) {
        IKvLogConfig::Warning("%s", "The standard input provider threw; the input is closed.");
    }
    // Reached after a refused write, a stop or an exception; the null-chunk path has already sent
    // its own end mark and returned.
    write(nullptr);
}

std::shared_ptr<const IKvError> KvTask::StartLoop(std::future<void> &slot, std::function<void()> loop)
{
    try {
        // The async policy is required: a deferred loop would not run until someone waited on it,
        // and Finished would never see it ready. If no thread can be had, the assignment does not
        // happen and the slot stays invalid, so a later start is still possible.
        slot = std::async(std::launch::async, std::move(loop));
    } catch (const std::system_error &e) {
        return KV_ERRNO_ERROR(static_cast<unsigned int>(e.code().value()));
    }
    return KV_SUCCEED();
}

std::shared_ptr<const IKvError> KvTask::AsyncReadStandardOutput(std::function<std::string()> read)
{
    // The future stays valid after its loop has ended, so each task object can start this reader
    // only once. Replacing a running loop's future would also block until that loop ended.
    if (m_outputReader.valid())
        return AlreadyStarted(__func__);
    return StartLoop(
        m_outputReader, [this, read = std::move(read)] { ReadLoop(m_outputHandler, read, "standard output"); });
}

std::shared_ptr<const IKvError> KvTask::AsyncReadStandardError(std::function<std::string()> read)
{
    if (m_errorReader.valid())
        return AlreadyStarted(__func__);
    return StartLoop(
        m_errorReader, [this, read = std::move(read)] { ReadLoop(m_errorHandler, read, "standard error"); });
}

std::shared_ptr<const IKvError> KvTask::AsyncWriteStandardInput(
    std::function<bool(std::shared_ptr<const IKvData>)> write)
{
    if (m_inputWriter.valid())
        return KV_ERROR(KvErrFailure, "Standard input has been redirected.", "%s", "It can't redirection again.");
    // The lambda owns write but holds a plain pointer to the task, which is why the destructor
    // waits.
    return StartLoop(m_inputWriter, [this, write = std::move(write)] { WriteLoop(write); });
}
} // namespace Mirtavel
