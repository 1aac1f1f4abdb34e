// Fatal signals end in a crash note and then go on to whatever handled them before: the default action,
// so the process still dies of the signal it got (a parent, a core dump and the shell see the real
// cause), or a sanitizer's handler in a checked build, which still reports the fault.
//
// The handler runs on an alternate stack (of the thread that installed it; other threads use their own
// stack) with every fatal signal blocked. It writes the note with open/write only, calls backtrace(),
// which init warmed up so that it does not load its unwinder inside the handler, and
// backtrace_symbols_fd(), which writes without allocating. A second crash while a note is written
// skips the note.
#include "CrashSignals.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace
{
constexpr int fatalSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
constexpr size_t folderCapacity = 4096;
constexpr size_t linesCapacity = 16384;

// Two copies, so prepare() never writes the one a crash may be reading.
struct Prepared {
    char folder[folderCapacity];
    char lines[linesCapacity];
};
Prepared prepared[2];
std::atomic<int> currentPrepared { -1 };
std::mutex prepareMutex;

std::mutex installMutex;
bool installed = false;
struct sigaction previous[sizeof fatalSignals / sizeof fatalSignals[0]];
alignas(16) char alternateStack[64 * 1024];
std::atomic_flag writingNote = ATOMIC_FLAG_INIT;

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
    return "signal";
}

void writeText(int fd, const char *text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text += written;
        left -= size_t(written);
    }
}

// Decimal or hexadecimal digits of value into out (at least 24 bytes); returns out.
char *formatNumber(unsigned long long value, unsigned base, char *out, int minDigits = 1)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value != 0 && n < 23);
    while (n < minDigits && n < 23)
        digits[n++] = '0';
    int i = 0;
    while (n > 0)
        out[i++] = digits[--n];
    out[i] = '\0';
    return out;
}

void writeNumber(int fd, unsigned long long value, int minDigits = 1)
{
    char text[24];
    writeText(fd, formatNumber(value, 10, text, minDigits));
}

// UTC calendar date of a day count since 1970-01-01 (the proleptic Gregorian calendar), without the
// C library's time functions, which are not safe in a signal handler.
void civilFromDays(long long days, long long *year, unsigned *month, unsigned *day)
{
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = (long long)yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

void writeUtcTime(int fd, long long seconds)
{
    long long year = 0;
    unsigned month = 0;
    unsigned day = 0;
    const long long days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const long long secondOfDay = seconds - days * 86400;
    civilFromDays(days, &year, &month, &day);
    writeNumber(fd, (unsigned long long)year, 4);
    writeText(fd, "-");
    writeNumber(fd, month, 2);
    writeText(fd, "-");
    writeNumber(fd, day, 2);
    writeText(fd, "T");
    writeNumber(fd, (unsigned long long)(secondOfDay / 3600), 2);
    writeText(fd, ":");
    writeNumber(fd, (unsigned long long)(secondOfDay / 60 % 60), 2);
    writeText(fd, ":");
    writeNumber(fd, (unsigned long long)(secondOfDay % 60), 2);
    writeText(fd, "Z");
}

int openNote(const Prepared &text, long long seconds, pid_t pid)
{
    char path[folderCapacity + 64];
    char number[24];
    size_t length = std::strlen(text.folder);
    std::memcpy(path, text.folder, length);
    auto append = [&path, &length](const char *part) {
        const size_t n = std::strlen(part);
        if (length + n < sizeof path) {
            std::memcpy(path + length, part, n);
            length += n;
        }
    };
    append("/crash-");
    append(formatNumber((unsigned long long)seconds, 10, number));
    append("-");
    append(formatNumber((unsigned long long)pid, 10, number));
    append(".txt");
    path[length] = '\0';
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

void writeNote(int signal, const siginfo_t *info)
{
    const int index = currentPrepared.load();
    if (index < 0)
        return;
    const Prepared &text = prepared[index];
    struct timespec now {
    };
    ::clock_gettime(CLOCK_REALTIME, &now);
    const pid_t pid = ::getpid();
    int fd = openNote(text, now.tv_sec, pid);
    const bool toFile = fd >= 0;
    if (!toFile)
        fd = STDERR_FILENO;

    writeText(fd, "signal: ");
    writeText(fd, signalName(signal));
    writeText(fd, " (");
    writeNumber(fd, (unsigned long long)signal);
    writeText(fd, ")\n");
    if (info && signal != SIGABRT) {
        char hex[24];
        writeText(fd, "address: 0x");
        writeText(fd, formatNumber((unsigned long long)(uintptr_t)info->si_addr, 16, hex));
        writeText(fd, "\n");
    }
    writeText(fd, "time: ");
    writeUtcTime(fd, now.tv_sec);
    writeText(fd, "\npid: ");
    writeNumber(fd, (unsigned long long)pid);
    writeText(fd, "\n");
    writeText(fd, text.lines);
    writeText(fd, "trace:\n");
    void *frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, fd);
    if (toFile)
        ::close(fd);
}

void onFatalSignal(int signal, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    if (!writingNote.test_and_set())
        writeNote(signal, info);

    struct sigaction next {
    };
    next.sa_handler = SIG_DFL;
    sigemptyset(&next.sa_mask);
    for (size_t i = 0; i < sizeof fatalSignals / sizeof fatalSignals[0]; ++i) {
        // An ignored fatal signal would let a raised one pass: it ends in the default action instead.
        if (fatalSignals[i] == signal && previous[i].sa_handler != SIG_IGN)
            next = previous[i];
    }
    ::sigaction(signal, &next, nullptr);
    errno = savedErrno;
    // A fault (the kernel's code above 0) comes again when the instruction runs again on return, now
    // with its real address for the next handler; a sent signal (abort, kill) must be sent again.
    if (!info || info->si_code <= 0)
        ::raise(signal);
}

void ensureAlternateStack()
{
    stack_t current {};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)
        && current.ss_size >= sizeof alternateStack)
        return; // the thread has one of its own (a sanitizer's, say): keep it
    stack_t ours {};
    ours.ss_sp = alternateStack;
    ours.ss_size = sizeof alternateStack;
    ::sigaltstack(&ours, nullptr);
}
} // namespace

namespace CrashSignals
{
void prepare(const QByteArray &folder, const QByteArray &lines)
{
    std::lock_guard<std::mutex> lock(prepareMutex);
    const int next = currentPrepared.load() == 0 ? 1 : 0;
    Prepared &text = prepared[next];
    const size_t folderLength = std::min<size_t>(size_t(folder.size()), folderCapacity - 1);
    std::memcpy(text.folder, folder.constData(), folderLength);
    text.folder[folderLength] = '\0';
    const size_t linesLength = std::min<size_t>(size_t(lines.size()), linesCapacity - 1);
    std::memcpy(text.lines, lines.constData(), linesLength);
    text.lines[linesLength] = '\0';
    currentPrepared.store(next);
}

bool install()
{
    std::lock_guard<std::mutex> lock(installMutex);
    ensureAlternateStack();
    if (installed)
        return true;
    // backtrace() loads the unwinder on its first call; that must not happen in the handler.
    void *frame[1];
    ::backtrace(frame, 1);

    struct sigaction action {
    };
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : fatalSignals)
        sigaddset(&action.sa_mask, signal);
    bool ok = true;
    for (size_t i = 0; i < sizeof fatalSignals / sizeof fatalSignals[0]; ++i) {
        // What uninstall() puts back when the kernel refused to say.
        previous[i] = {};
        previous[i].sa_handler = SIG_DFL;
        ok = ::sigaction(fatalSignals[i], &action, &previous[i]) == 0 && ok;
    }
    installed = true;
    return ok;
}

void uninstall()
{
    std::lock_guard<std::mutex> lock(installMutex);
    if (!installed)
        return;
    for (size_t i = 0; i < sizeof fatalSignals / sizeof fatalSignals[0]; ++i)
        ::sigaction(fatalSignals[i], &previous[i], nullptr);
    installed = false;
}
} // namespace CrashSignals
