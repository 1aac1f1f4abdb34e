// Child-process output through IKvTask against a plain loop of 4096-byte reads from the same child.
//   bench_pipe [--size-mib N]   (default 256)
// The child is this program started with --child: it writes N MiB to standard output ("stdout"), or to
// both streams in alternating 64 KiB pieces ("both"), or reads its input to the end ("sink").
// Also printed: standard-input throughput through a provider, and how long Wait and Terminate take once
// the child has exited.
#include "KvBench.h"

#include <Mirtavel/IKvTask.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Mirtavel;

extern char **environ;

namespace
{
int child(const std::string &mode, size_t bytes)
{
    if (mode == "sink") {
        std::vector<char> buffer(65536);
        while (::read(STDIN_FILENO, buffer.data(), buffer.size()) > 0) { }
        return 0;
    }
    if (mode == "pid") {
        std::printf("%d\n", int(::getpid()));
        return 0;
    }
    const std::vector<char> block(65536, 'o');
    for (size_t at = 0; at < bytes; at += block.size()) {
        const size_t piece = std::min(block.size(), bytes - at);
        if (::write(STDOUT_FILENO, block.data(), piece) != ssize_t(piece))
            return 1;
        if (mode == "both" && ::write(STDERR_FILENO, block.data(), piece) != ssize_t(piece))
            return 1;
    }
    return 0;
}

std::string self()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return std::string(path, size_t(std::max<ssize_t>(length, 0)));
}

// The peer: posix_spawn with pipes, then poll and 4096-byte reads until both streams end.
size_t plainRead(const std::string &mode, size_t sizeMiB)
{
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    const std::string path = self(), size = std::to_string(sizeMiB);
    char *argv[] = { const_cast<char *>(path.c_str()), const_cast<char *>("--child"), const_cast<char *>(mode.c_str()),
        const_cast<char *>(size.c_str()), nullptr };
    pid_t pid;
    if (::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    size_t total = 0;
    char buffer[4096];
    pollfd fds[2] = { { out[0], POLLIN, 0 }, { err[0], POLLIN, 0 } };
    int open = 2;
    while (open > 0) {
        ::poll(fds, 2, -1);
        for (pollfd &fd : fds) {
            if (fd.fd < 0 || fd.revents == 0)
                continue;
            const ssize_t got = ::read(fd.fd, buffer, sizeof buffer);
            if (got <= 0) {
                ::close(fd.fd);
                fd.fd = -1;
                --open;
            } else {
                total += size_t(got);
            }
        }
    }
    ::waitpid(pid, nullptr, 0);
    return total;
}

size_t taskRead(const std::string &mode, size_t sizeMiB)
{
    std::atomic<size_t> total { 0 };
    auto task = IKvTask::MallocTask();
    task->SetStandardOutputHandler([&](const std::string &chunk) { total += chunk.size(); });
    task->SetStandardErrorHandler([&](const std::string &chunk) { total += chunk.size(); });
    if (!task->Launch(self(), { "--child", mode, std::to_string(sizeMiB) }, true)->Succeed())
        std::abort();
    task->Wait(KvInfiniteTimeOut);
    return total;
}

// Runs the child that prints its pid and exits, waits (without reaping) until it has exited, then times
// what the task's own call takes.
double afterExit(bool terminate)
{
    auto task = IKvTask::MallocTask();
    std::atomic_int pid { 0 };
    task->SetStandardOutputHandler([&](const std::string &chunk) { pid = std::atoi(chunk.c_str()); });
    task->Launch(self(), { "--child", "pid", "0" }, true);
    while (pid == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    siginfo_t info {};
    ::waitid(P_PID, id_t(pid.load()), &info, WEXITED | WNOWAIT);
    return KvBench::seconds([&] {
        if (terminate)
            task->Terminate();
        else
            task->Wait(KvInfiniteTimeOut);
    });
}
} // namespace

int main(int argc, char **argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "--child") == 0)
        return child(argv[2], std::strtoull(argv[3], nullptr, 10) << 20);
    size_t sizeMiB = 256;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--size-mib") == 0)
            sizeMiB = std::strtoul(argv[i + 1], nullptr, 10);

    for (const std::string mode : { "stdout", "both" }) {
        size_t ours = 0, peer = 0;
        const auto [oursTime, peerTime] = KvBench::interleaved(
            3, [&] { ours = taskRead(mode, sizeMiB); }, [&] { peer = plainRead(mode, sizeMiB); });
        const double bytes = double(ours);
        std::printf("%s %zu MiB: ours %.1f MB/s, peer %.1f MB/s, ratio %.2f%s\n", mode.c_str(), sizeMiB,
            bytes / oursTime / 1e6, double(peer) / peerTime / 1e6, peerTime / oursTime,
            ours == peer ? "" : " (BYTE COUNTS DIFFER)");
        std::fflush(stdout);
    }

    // Standard input: 64 KiB buffers from a provider into a child that reads to the end.
    {
        const auto block = IKvData::MallocDataFromUTF8String(std::string(65536, 'i'));
        std::vector<double> times;
        for (int round = 0; round < 3; ++round) {
            size_t sent = 0;
            auto task = IKvTask::MallocTask();
            task->SetStandardInputProvider([&]() -> std::shared_ptr<const IKvData> {
                if (sent >= (sizeMiB << 20))
                    return nullptr;
                sent += block->Length();
                return block;
            });
            times.push_back(KvBench::seconds([&] {
                task->Launch(self(), { "--child", "sink", "0" }, true);
                task->Wait(KvInfiniteTimeOut);
            }));
        }
        std::printf("stdin %zu MiB through a provider: %.1f MB/s\n", sizeMiB,
            double(sizeMiB << 20) / KvBench::median(times) / 1e6);
    }

    std::vector<double> waits, terminates;
    for (int round = 0; round < 15; ++round) {
        waits.push_back(afterExit(false));
        terminates.push_back(afterExit(true));
    }
    std::printf("after the child exited: Wait %.2f ms, Terminate %.2f ms (medians of 15)\n",
        KvBench::median(waits) * 1e3, KvBench::median(terminates) * 1e3);
    return 0;
}
