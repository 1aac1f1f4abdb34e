#pragma once

#include <Mirtavel/IKvTask.h>

#include <atomic>
#include <future>

namespace Mirtavel
{
// The platform-independent part of a task: its settings and the three loops. The platform part supplies
// the loops' read and write functions and decides when they may end.
class KvTask : public IKvTask
{
public:
    KvTask() = default;
    KvTask(const KvTask &) = delete;
    KvTask &operator=(const KvTask &) = delete;

    void SetEnvironment(const std::map<std::string, std::string> &variables) override;
    void SetStandardOutputHandler(std::function<void(const std::string &)> handler) override;
    void SetStandardErrorHandler(std::function<void(const std::string &)> handler) override;
    void SetStandardInputProvider(std::function<std::shared_ptr<const IKvData>()> provider) override;
    void SetWorkingDirectory(const std::string &folder) override;
    std::string WorkingDirectory() const override;

    virtual ~KvTask();

protected:
    // Each starts its loop on a thread of its own. read returns the next chunk, "" at the end; write takes
    // the next chunk, or null for the end of the input.
    std::shared_ptr<const IKvError> AsyncReadStandardOutput(std::function<std::string()> read);
    std::shared_ptr<const IKvError> AsyncReadStandardError(std::function<std::string()> read);
    // write answers false once the child takes no more input (it closed its end): the loop then ends.
    std::shared_ptr<const IKvError> AsyncWriteStandardInput(std::function<bool(std::shared_ptr<const IKvData>)> write);

    static std::shared_ptr<const IKvError> AlreadyStarted(const char *function);
    static bool Finished(const std::future<void> &loop);
    // Waits until every loop that was started has returned: standard error, output, then input.
    void WaitForLoops();

    std::map<std::string, std::string> m_environment;
    std::function<void(const std::string &)> m_outputHandler;
    std::function<void(const std::string &)> m_errorHandler;
    std::function<std::shared_ptr<const IKvData>()> m_inputProvider;
    std::future<void> m_outputReader;
    std::future<void> m_errorReader;
    std::future<void> m_inputWriter;
    std::atomic_bool m_stop { false };
    std::string m_workingDirectory;

private:
    // Starts loop on a thread of its own, its future kept in slot.
    static std::shared_ptr<const IKvError> StartLoop(std::future<void> &slot, std::function<void()> loop);
    void ReadLoop(const std::function<void(const std::string &)> &handler, const std::function<std::string()> &read,
        const char *stream);
    void WriteLoop(const std::function<bool(std::shared_ptr<const IKvData>)> &write);
};
} // namespace Mirtavel
