/*
 * Writes bytes to standard error when someone is watching and drops them otherwise. The
 * environment variable is asked at each non-empty call; failing that, the answer from /proc is
 * taken from two atomics shared by the threads and renewed once it is tracerRecheckNs old. A write
 * that fails ends the output without a report.
 */
#include "KvDebugOutput.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace Mirtavel
{
namespace
{
    // A debugger may attach at any time, but reading /proc for every line would cost three system calls:
    // the answer is kept for a second.
    constexpr long long tracerRecheckNs = 1000000000LL;

    long long monotonicNs()
    {
        timespec now {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    }

    // "TracerPid:\t<pid>" of /proc/self/status, non-zero while a debugger (or strace) is attached.
    bool tracerAttached()
    {
        const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        char buffer[4096];
        size_t used = 0;
        for (;;) {
            const ssize_t got = ::read(fd, buffer + used, sizeof buffer - 1 - used);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            used += static_cast<size_t>(got);
            if (used == sizeof buffer - 1)
                break;
        }
        ::close(fd);
        buffer[used] = '\0';
        // The leading line feed ties the match to the start of a line, and strtol skips the tab
        // before the number.
        const char *line = std::strstr(buffer, "\nTracerPid:");
        if (!line)
            return false;
        return std::strtol(line + std::strlen("\nTracerPid:"), nullptr, 10) != 0;
    }

    // The value -1 means not checked yet, so the first check reads /proc whatever the clock says.
    std::atomic<long long> checkedAt { -1 };
    std::atomic<bool> traced { false };

    bool watched()
    {
        if (const char *asked = std::getenv("KV_DEBUG_OUTPUT"); asked && std::strcmp(asked, "1") == 0)
            return true;
        const long long now = monotonicNs();
        const long long then = checkedAt.load(std::memory_order_acquire);
        if (then < 0 || now - then >= tracerRecheckNs) {
            // Stored before the time: a thread that sees the new time through the acquire load
            // also sees this answer. Two threads may both find the old one expired, and each then
            // reads /proc.
            traced.store(tracerAttached(), std::memory_order_relaxed);
            checkedAt.store(now, std::memory_order_release);
        }
        return traced.load(std::memory_order_relaxed);
    }
} // namespace

void KvDebugOutput(std::string_view bytes)
{
    if (bytes.empty() || !watched())
        return;
    const char *data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= static_cast<size_t>(written);
    }
}
} // namespace Mirtavel
