#pragma once

#include "KvTask.h"

#include <mutex>
#include <sys/types.h>

namespace Mirtavel
{
// The Linux part of a task: pipes, posix_spawn and the child's pid. The parent keeps only its own ends
// of the pipes, so the readers see the end of a stream when the child (and anything it handed the pipe
// to) has closed it. A read end is closed only after its reader returned; the input's write end belongs
// to the writer loop while that runs. An eventfd wakes readers and writer blocked in poll when the task
// is terminated or released, so a grandchild holding a pipe cannot keep them waiting.
class KvTaskLinux final : public KvTask
{
public:
    KvTaskLinux();
    ~KvTaskLinux() override;

    std::shared_ptr<const IKvError> Launch(
        const std::string &path, const std::vector<std::string> &arguments, bool hideWindow) override;
    int Wait(unsigned int timeoutMs) override;
    void Terminate() override;
    bool IsRunning() const override { return m_processHeld; }

private:
    std::shared_ptr<const IKvError> CreateNonInheritHandlePipe();
    std::shared_ptr<const IKvError> CreateChildProcess(
        const std::string &path, const std::vector<std::string> &arguments);
    std::shared_ptr<const IKvError> StartAsyncReadPipe();
    std::shared_ptr<const IKvError> WriteStandardInput(const unsigned char *bytes, unsigned int length);
    // Gives up the child (it has been reaped) and closes what no loop is using any more.
    void CloseAllHandles();
    void ClosePipes();
    int WaitForReaders(unsigned int timeoutMs);

    std::string ReadPipe(int *fd);
    // False once the input is closed or the child has closed its end.
    bool WriteInput(std::shared_ptr<const IKvData> chunk);
    void CloseInput();
    // 1 the child has ended (not yet reaped), 0 the time ran out, -1 the wait failed.
    int WaitForExit(unsigned int timeoutMs);
    void Reap();
    void Wake();

    pid_t m_pid = 0;
    int m_pidfd = -1;
    std::atomic_bool m_processHeld { false };
    bool m_reaped = true;
    int m_outputRead = -1, m_outputWrite = -1;
    int m_errorRead = -1, m_errorWrite = -1;
    int m_inputRead = -1, m_inputWrite = -1;
    int m_wake = -1;
    std::mutex m_inputLock; // m_inputWrite: the writer loop against the close routines
};
} // namespace Mirtavel
