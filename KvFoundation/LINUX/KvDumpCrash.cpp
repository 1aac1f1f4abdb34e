// The crash-report writer. A minidump has no counterpart here: the report is text (signal, code,
// address, the stack as backtrace_symbols_fd gives it, and /proc/self/maps), written under the dump name
// "YYYYMMDD_HHhMMmSSs%2dms_<random>.dmp" of the UTC time, into the log's folder.
//
// UnhandledHandler runs inside a crashed process, on an alternate stack, so it calls only
// async-signal-safe functions: no allocation, no locks, no locale. Everything it needs is prepared when
// it is installed: the folder, the random part of the name, the offset of local time for its log line,
// and backtrace() once, which loads its unwinder then rather than in the handler.
//
// The report is created with O_EXCL|O_NOFOLLOW at 0600 (a new random part when the name exists), so it
// never replaces another file, and never writes through a planted link. Afterwards the handler puts the
// previous action back and lets the signal happen again: the process still dies by it, and a handler
// installed before ours (a crash reporter) still runs.
#include "KvDumpCrash.h"

#include "KvCivilTime.h"
#include "KvLogContext.h"

#include <Mirtavel/IKvFileProvider.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace Mirtavel
{
namespace
{
    constexpr int fatalSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
    constexpr int signalCount = int(sizeof fatalSignals / sizeof fatalSignals[0]);
    constexpr char alphabet[] = "1234567890abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    constexpr int randomLength = 10;

    // Set once at installation, read by the handler.
    const std::string *dumpFolder = nullptr; // never released
    char randomPart[randomLength + 1];
    uint64_t randomState;
    long localOffset; // seconds east of UTC when installed
    struct sigaction previousActions[signalCount];
    alignas(16) char alternateStack[256 * 1024];

    // A fixed buffer written piece by piece: the only text the handler builds. What does not fit is
    // dropped and remembered: a cut path would name another file.
    class SignalText
    {
    public:
        SignalText &operator<<(const char *text)
        {
            while (text && *text)
                put(*text++);
            return *this;
        }
        // Decimal, at least width digits, padded with pad.
        SignalText &number(uint64_t value, int width = 0, char pad = '0')
        {
            char digits[24];
            int count = 0;
            do {
                digits[count++] = char('0' + value % 10);
                value /= 10;
            } while (value);
            for (int i = count; i < width; ++i)
                put(pad);
            while (count > 0)
                put(digits[--count]);
            return *this;
        }
        SignalText &hex(uintptr_t value)
        {
            *this << "0x";
            for (int shift = int(sizeof value * 8) - 4; shift >= 0; shift -= 4)
                put("0123456789abcdef"[(value >> shift) & 0xF]);
            return *this;
        }
        const char *data() const { return m_bytes; }
        size_t size() const { return m_length; }
        bool overflowed() const { return m_overflowed; }
        const char *c_str()
        {
            m_bytes[m_length] = '\0';
            return m_bytes;
        }

    private:
        void put(char c)
        {
            if (m_length + 1 < sizeof m_bytes)
                m_bytes[m_length++] = c;
            else
                m_overflowed = true;
        }

        char m_bytes[PATH_MAX + 512];
        size_t m_length = 0;
        bool m_overflowed = false;
    };

    bool writeAll(int fd, const char *bytes, size_t length)
    {
        while (length > 0) {
            const ssize_t written = ::write(fd, bytes, length);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            bytes += written;
            length -= size_t(written);
        }
        return true;
    }

    void drawRandomPart()
    {
        randomState ^= uint64_t(getpid()) * 0x9E3779B97F4A7C15ull;
        for (int i = 0; i < randomLength; ++i) {
            randomState ^= randomState << 13;
            randomState ^= randomState >> 7;
            randomState ^= randomState << 17;
            randomPart[i] = alphabet[randomState % (sizeof alphabet - 1)];
        }
    }

    void dumpPath(SignalText &path)
    {
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        const KvCivilTime utc = KvCivilTimeOf(now.tv_sec);
        path << dumpFolder->c_str();
        if (!dumpFolder->empty() && dumpFolder->back() != '/')
            path << "/";
        path.number(uint64_t(utc.year), 4).number(utc.month, 2).number(utc.day, 2) << "_";
        path.number(utc.hour, 2) << "h";
        path.number(utc.minute, 2) << "m";
        path.number(utc.second, 2) << "s";
        path.number(uint64_t(now.tv_nsec / 1000000), 2, ' ') << "ms_" << randomPart << ".dmp";
    }

    // One line of the log, as the log itself writes it: "[%c Info] message", line feeds as CR LF.
    void logLine(const char *message, int error)
    {
        static const char *const days[] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };
        static const char *const months[]
            = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
        const KvLogContext *log = KvLogContext::Current();
        if (!log)
            return;
        SignalText text;
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        const KvCivilTime local = KvCivilTimeOf(int64_t(now.tv_sec) + localOffset);
        text << "[" << days[local.weekDay] << " " << months[local.month - 1] << " ";
        text.number(local.day, 2, ' ') << " ";
        text.number(local.hour, 2) << ":";
        text.number(local.minute, 2) << ":";
        text.number(local.second, 2) << " ";
        text.number(uint64_t(local.year)) << " Info] " << message;
        // The text of a system error record of this function.
        const char *description = strerrordesc_np(error);
        text << "File: " << __FILE__ << "\r\nLine number: ";
        text.number(__LINE__) << "\r\nFunction: UnhandledHandler\r\nStatus: Failure \r\nError code: ";
        text.number(uint64_t(error)) << "\r\nError title: Window system last error\r\nError description: ";
        text << "UnhandledHandler failed with error ";
        text.number(uint64_t(error)) << ": " << (description ? description : "Unknown error") << "\r\n\r\n";
        const int fd = ::open(log->Path().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            SignalText notice;
            notice << "failed to open log file " << log->Path().c_str() << ".\n";
            writeAll(STDOUT_FILENO, notice.data(), notice.size());
            return;
        }
        writeAll(fd, text.data(), text.size());
        ::close(fd);
    }

    const char *signalName(int signal)
    {
        switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        }
        return "?";
    }

    bool copyFile(const char *path, int to)
    {
        const int from = ::open(path, O_RDONLY | O_CLOEXEC);
        if (from < 0)
            return true; // nothing to add, no failure of the report
        char buffer[4096];
        bool written = true;
        for (;;) {
            const ssize_t got = ::read(from, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            if (!writeAll(to, buffer, size_t(got))) {
                written = false;
                break;
            }
        }
        ::close(from);
        return written;
    }

    bool writeReport(int fd, int signal, const siginfo_t *info)
    {
        SignalText head;
        head << "Signal: " << signalName(signal) << " (";
        head.number(uint64_t(signal)) << ")\nCode: ";
        if (info && info->si_code < 0)
            head << "-";
        head.number(info ? uint64_t(info->si_code < 0 ? -info->si_code : info->si_code) : 0) << "\nAddress: ";
        head.hex(info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0) << "\nProcess: ";
        head.number(uint64_t(getpid())) << "\nBacktrace:\n";
        if (!writeAll(fd, head.data(), head.size()))
            return false;
        void *frames[64];
        const int depth = backtrace(frames, 64);
        backtrace_symbols_fd(frames, depth, fd);
        const char maps[] = "Memory map:\n";
        return writeAll(fd, maps, sizeof maps - 1) && copyFile("/proc/self/maps", fd);
    }

    void UnhandledHandler(int signal, siginfo_t *info, void *)
    {
        const int savedErrno = errno;
        SignalText path;
        dumpPath(path);
        int fd = -1;
        for (int attempt = 0; attempt < 16; ++attempt) {
            if (path.overflowed()) {
                errno = ENAMETOOLONG;
                break;
            }
            fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0 || errno != EEXIST)
                break;
            drawRandomPart();
            path = SignalText();
            dumpPath(path);
        }
        if (fd < 0) {
            logLine("Failed to create dump file. ", errno);
        } else {
            ::fchmod(fd, 0600); // whatever the umask
            const bool written = writeReport(fd, signal, info);
            const int writeError = errno;
            if (::close(fd) != 0 || !written)
                logLine("Failed write dump file. ", written ? errno : writeError);
        }

        for (int i = 0; i < signalCount; ++i) {
            if (fatalSignals[i] == signal)
                sigaction(signal, &previousActions[i], nullptr);
        }
        // A fault the kernel raised happens again when the handler returns, now with the earlier action
        // and its own details. A signal that was sent (abort, kill) is sent once more; it stays pending
        // until this handler returns.
        if (!info || info->si_code <= 0)
            raise(signal);
        errno = savedErrno;
    }
} // namespace

bool KvCrashDumpFolderIsSet()
{
    return dumpFolder != nullptr;
}

void KvInstallCrashHandler(const std::string &folder)
{
    if (dumpFolder)
        return;
    dumpFolder = new std::string(folder);
    std::string part = IKvFileProvider::CreateRandomString(randomLength);
#ifdef KV_TEST_HOOKS
    // Lets a test know the names in advance, to plant files under them.
    if (const char *fixed = std::getenv("KV_DUMP_RANDOM_PART"); fixed && std::strlen(fixed) == randomLength)
        part = fixed;
#endif
    std::memcpy(randomPart, part.data(), randomLength);
    randomPart[randomLength] = '\0';
    randomState = (uint64_t(std::random_device {}()) << 32) ^ std::random_device {}() ^ 0x2545F4914F6CDD1Dull;

    const time_t now = time(nullptr);
    tm local {};
    localOffset = localtime_r(&now, &local) ? local.tm_gmtoff : 0;

    void *frames[4];
    backtrace(frames, 4);

    // A stack overflow leaves no stack to run a handler on.
    stack_t current {};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t alternate {};
        alternate.ss_sp = alternateStack;
        alternate.ss_size = sizeof alternateStack;
        sigaltstack(&alternate, nullptr);
    }
    struct sigaction action {
    };
    action.sa_sigaction = UnhandledHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < signalCount; ++i)
        sigaction(fatalSignals[i], &action, &previousActions[i]);
}
} // namespace Mirtavel
