// Child processes with posix_spawn: argv as given, never a shell; the child leads a new process group so
// Terminate can reach what it started; SIGINT and SIGPIPE at their defaults and no blocked signals, so a
// caller that ignores or blocks them does not pass that on. Every child is reaped by its own pid (Wait,
// Terminate, or a waiter thread when the task is released first): never waitpid(-1) or a SIGCHLD handler,
// which would steal the children of other parts of the program.
#include "KvTaskLinux.h"

#include "KvErrorAt.h"
#include "KvPosixFile.h"

#include <Mirtavel/IKvLogConfig.h>
#include <Mirtavel/IKvProcessHelper.h>
#include <Mirtavel/IKvStringHelper.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace Mirtavel
{
namespace
{
    constexpr unsigned int readChunk = 4096;
    // How long a child that was asked to stop gets before its group is killed.
    constexpr int graceMs = 2000;

    // Held from pipe creation to the end of the spawn. The pipes are close-on-exec, so no child of another
    // task inherits them; the lock keeps launches in one order all the same. Never destroyed.
    std::mutex &launchLock()
    {
        static std::mutex *lock = new std::mutex;
        return *lock;
    }

    void closeFd(int *fd)
    {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }

    // Keeps pipe ends off 0-2, so the child's dup2 of one standard stream never overwrites another end.
    int aboveStandardStreams(int fd)
    {
        if (fd < 0 || fd > 2)
            return fd;
        const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
        ::close(fd);
        return moved;
    }

    int pollTimeout(unsigned int timeoutMs)
    {
        return timeoutMs == KvInfiniteTimeOut ? -1 : timeoutMs > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(timeoutMs);
    }
} // namespace

KvTaskLinux::KvTaskLinux()
    : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

KvTaskLinux::~KvTaskLinux()
{
    if (m_pid > 0 && !m_reaped) {
        // Released while the child runs on: a waiter for this pid alone reaps it when it ends.
        const pid_t pid = m_pid;
        try {
            std::thread([pid] {
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
            }).detach();
        } catch (...) {
            IKvLogConfig::Warning("No thread to reap child %d; it stays a zombie once it ends.", static_cast<int>(pid));
        }
        m_reaped = true;
    }
    m_processHeld = false;
    m_stop = true;
    Wake();
    WaitForLoops();
    ClosePipes();
    closeFd(&m_pidfd);
    closeFd(&m_wake);
}

void KvTaskLinux::Wake()
{
    if (m_wake >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    }
}

void KvTaskLinux::ClosePipes()
{
    closeFd(&m_outputRead);
    closeFd(&m_outputWrite);
    closeFd(&m_errorRead);
    closeFd(&m_errorWrite);
    closeFd(&m_inputRead);
    std::lock_guard<std::mutex> guard(m_inputLock);
    closeFd(&m_inputWrite);
}

std::shared_ptr<const IKvError> KvTaskLinux::CreateNonInheritHandlePipe()
{
    int *pairs[3][2]
        = { { &m_outputRead, &m_outputWrite }, { &m_errorRead, &m_errorWrite }, { &m_inputRead, &m_inputWrite } };
    for (auto &pair : pairs) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return KV_ERRNO_ERROR(errno);
        *pair[0] = aboveStandardStreams(fds[0]);
        *pair[1] = aboveStandardStreams(fds[1]);
        if (*pair[0] < 0 || *pair[1] < 0)
            return KV_ERRNO_ERROR(errno);
    }
    return KV_SUCCEED();
}

std::shared_ptr<const IKvError> KvTaskLinux::CreateChildProcess(
    const std::string &path, const std::vector<std::string> &arguments)
{
    std::vector<std::string> argvText { path };
    for (const std::string &argument : arguments) {
        std::string trimmed = IKvStringHelper::Trimmed(argument);
        if (!trimmed.empty())
            argvText.push_back(std::move(trimmed));
    }
    std::vector<std::string> envText;
    for (const auto &[name, value] : m_environment) {
        if (name.empty() || name.find('=') != std::string::npos)
            return KV_ERROR(KvErrFailure, "Error", "The environment variable name \"%s\" is not valid.", name.c_str());
        envText.push_back(name + "=" + value);
    }
    std::vector<char *> argv, envp;
    for (std::string &text : argvText)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    for (std::string &text : envText)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, m_inputRead, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, m_outputWrite, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, m_errorWrite, STDERR_FILENO);
    if (!m_workingDirectory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, m_workingDirectory.c_str());
    sigset_t defaults, none;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int error = ::posix_spawn(
        &pid, path.c_str(), &actions, &attributes, argv.data(), m_environment.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return KV_ERRNO_ERROR(static_cast<unsigned int>(error));
    m_pid = pid;
    m_reaped = false;
    m_processHeld = true;
    return KV_SUCCEED();
}

std::shared_ptr<const IKvError> KvTaskLinux::Launch(
    const std::string &path, const std::vector<std::string> &arguments, bool)
{
    if (m_outputReader.valid() || m_pid > 0)
        return AlreadyStarted("AsyncReadStandardOutput");
    std::shared_ptr<const IKvError> record;
    {
        std::lock_guard<std::mutex> guard(launchLock());
        record = CreateNonInheritHandlePipe();
        if (record->Succeed())
            record = CreateChildProcess(path, arguments);
    }
    if (!record->Succeed()) {
        ClosePipes(); // a later Launch may try again from scratch
        return record;
    }
    // The child has its own copies now; ours would hide the end of its output from the readers.
    closeFd(&m_outputWrite);
    closeFd(&m_errorWrite);
    closeFd(&m_inputRead);
    ::fcntl(m_inputWrite, F_SETFL, ::fcntl(m_inputWrite, F_GETFL) | O_NONBLOCK);
    m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    return StartAsyncReadPipe();
}

std::shared_ptr<const IKvError> KvTaskLinux::StartAsyncReadPipe()
{
    auto record = AsyncReadStandardOutput([this] { return ReadPipe(&m_outputRead); });
    if (!record->Succeed())
        return record;
    record = AsyncReadStandardError([this] { return ReadPipe(&m_errorRead); });
    if (!record->Succeed())
        return record;
    AsyncWriteStandardInput([this](std::shared_ptr<const IKvData> chunk) { return WriteInput(std::move(chunk)); });
    return KV_SUCCEED();
}

std::string KvTaskLinux::ReadPipe(int *fd)
{
    // Only this reader's thread touches *fd until it has returned.
    if (*fd < 0)
        return std::string();
    pollfd waits[2] = { { *fd, POLLIN, 0 }, { m_wake, POLLIN, 0 } };
    for (;;) {
        const int ready = ::poll(waits, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return std::string();
        if (waits[0].revents != 0)
            break; // data, or the end of the stream
        if (waits[1].revents != 0)
            return std::string(); // terminated or released: stop waiting for a stream that may never end
    }
    std::string chunk(readChunk, '\0');
    for (;;) {
        const ssize_t got = ::read(*fd, chunk.data(), readChunk);
        if (got < 0 && errno == EINTR)
            continue;
        chunk.resize(got > 0 ? static_cast<size_t>(got) : 0);
        return chunk;
    }
}

void KvTaskLinux::CloseInput()
{
    std::lock_guard<std::mutex> guard(m_inputLock);
    closeFd(&m_inputWrite);
}

bool KvTaskLinux::WriteInput(std::shared_ptr<const IKvData> chunk)
{
    if (!chunk) {
        CloseInput(); // the child sees the end of its input
        return false;
    }
    if (chunk->Length() == 0)
        return true;
    // Other failures drop the chunk and the next one is asked for; a closed pipe takes nothing more.
    const auto written = WriteStandardInput(chunk->Bytes(), chunk->Length());
    if (written->Succeed())
        return true;
    if (written->Code() == EPIPE || written->Code() == ECANCELED)
        return false;
    std::lock_guard<std::mutex> guard(m_inputLock);
    return m_inputWrite >= 0;
}

std::shared_ptr<const IKvError> KvTaskLinux::WriteStandardInput(const unsigned char *bytes, unsigned int length)
{
    int fd;
    {
        std::lock_guard<std::mutex> guard(m_inputLock);
        fd = m_inputWrite;
    }
    if (fd < 0)
        return KV_ERROR(
            KvErrFailure, "No standard input pipe exist", "%s", "Please create child process input pipe first.");
    // A child that closed its input gives EPIPE; the SIGPIPE that comes with it is blocked in this thread
    // and taken back below, so it never ends the caller's process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    while (length > 0) {
        pollfd waits[2] = { { fd, POLLOUT, 0 }, { m_wake, POLLIN, 0 } };
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return KV_ERRNO_ERROR(errno);
        }
        if (waits[1].revents != 0 && m_stop)
            return KV_ERRNO_ERROR(ECANCELED);
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0) {
            const int error = errno;
            if (error == EINTR || error == EAGAIN)
                continue;
            if (error == EPIPE) {
                const timespec now { 0, 0 };
                while (sigtimedwait(&pipeSignal, nullptr, &now) == SIGPIPE) { }
            }
            return KV_ERRNO_ERROR(error);
        }
        bytes += written;
        length -= static_cast<unsigned int>(written);
    }
    return KV_SUCCEED();
}

int KvTaskLinux::WaitForExit(unsigned int timeoutMs)
{
    if (m_pidfd >= 0) {
        pollfd wait { m_pidfd, POLLIN, 0 };
        for (;;) {
            const int ready = ::poll(&wait, 1, pollTimeout(timeoutMs));
            if (ready < 0 && errno == EINTR)
                continue;
            return ready < 0 ? -1 : ready;
        }
    }
    // Kernels without pidfd: ask without reaping, a few milliseconds apart.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        siginfo_t info {};
        if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return errno == EINTR ? 0 : -1;
        if (info.si_pid == m_pid)
            return 1;
        if (timeoutMs != KvInfiniteTimeOut && std::chrono::steady_clock::now() >= deadline)
            return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void KvTaskLinux::Reap()
{
    if (m_pid <= 0 || m_reaped)
        return;
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
    m_reaped = true;
}

void KvTaskLinux::CloseAllHandles()
{
    m_processHeld = false;
    closeFd(&m_pidfd);
    if (Finished(m_outputReader))
        closeFd(&m_outputRead);
    if (Finished(m_errorReader))
        closeFd(&m_errorRead);
    if (Finished(m_inputWriter))
        CloseInput();
}

int KvTaskLinux::WaitForReaders(unsigned int timeoutMs)
{
    if (!m_outputReader.valid())
        return KvErrFailure;
    for (std::future<void> *reader : { &m_outputReader, &m_errorReader }) {
        if (!reader->valid())
            continue;
        if (timeoutMs == KvInfiniteTimeOut)
            reader->wait();
        else if (reader->wait_for(std::chrono::milliseconds(timeoutMs)) != std::future_status::ready)
            return KvErrTimeout;
    }
    return KvErrSuccess;
}

int KvTaskLinux::Wait(unsigned int timeoutMs)
{
    if (!m_processHeld)
        return KvErrFailure;
    const int exited = WaitForExit(timeoutMs);
    if (exited == 0)
        return KvErrTimeout;
    Reap();
    CloseAllHandles();
    if (exited < 0)
        return KvErrFailure;
    const int readers = WaitForReaders(timeoutMs);
    CloseAllHandles(); // the read ends of readers that have returned
    return readers;
}

void KvTaskLinux::Terminate()
{
    if (!m_processHeld)
        return;
    auto graceful = IKvProcessHelper::ExitProcessGracefully(static_cast<uint32_t>(m_pid));
    if (!graceful->Succeed()) {
        IKvLogConfig::Info("Not exit process gracefully, error: %s", graceful->FormatText().c_str());
        IKvProcessHelper::KillProcess(static_cast<uint32_t>(m_pid), true);
    }
    // A child that ignores SIGINT would keep Terminate waiting for ever: after the grace time the whole
    // group is killed. The unreaped child keeps its pid, and so its group id, from being reused meanwhile.
    WaitForExit(graceMs);
    if (::kill(-m_pid, SIGKILL) != 0)
        ::kill(m_pid, SIGKILL);
    Reap();
    CloseAllHandles();
    m_stop = true;
    Wake();
    WaitForReaders(KvInfiniteTimeOut);
    CloseAllHandles();
}
} // namespace Mirtavel
