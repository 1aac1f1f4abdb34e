// The log file. Set up once: its name is taken exclusively (O_EXCL, the next "_N" when it exists), so a
// file or link planted under the name is never written through. Each line opens the file again with
// O_NOFOLLOW, appends the whole line with one write and closes it; line feeds are stored as CR LF and
// the time is strftime's "%c" in the C locale.
#include "KvLogContext.h"

#include "KvFormat.h"
#include "LINUX/KvDumpCrash.h"
#include "LINUX/KvPosixFile.h"

#include <Mirtavel/IKvDateTime.h>
#include <Mirtavel/IKvFileProvider.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Mirtavel
{
namespace
{
    std::atomic<KvLogContext *> current { nullptr };

    // Characters as the wide print counts them: one per code point.
    int characters(const std::string &text)
    {
        int count = 0;
        for (unsigned char c : text)
            count += (c & 0xC0) != 0x80;
        return count;
    }

    class Entered
    {
    public:
        explicit Entered(IKvCriticalSection &lock)
            : m_lock(lock)
        {
            m_lock.Enter();
        }
        ~Entered() { m_lock.Leave(); }
        Entered(const Entered &) = delete;
        Entered &operator=(const Entered &) = delete;

    private:
        IKvCriticalSection &m_lock;
    };

    int openLine(const std::string &path)
    {
        return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    }

    // The first of name.log, name_1.log, ... that can be created anew. Any other failure (a missing
    // folder) keeps that path: lines then report that the file cannot be opened.
    std::string createLogFile(const std::string &folder, const std::string &name)
    {
        const std::string base = IKvFileProvider::AppendPathComponent(folder, name);
        std::string path = base + ".log";
        for (unsigned n = 1; n < 100000; ++n) {
            KvPosixFile file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (file.valid() || errno != EEXIST)
                break;
            path = base + "_" + std::to_string(n) + ".log";
        }
        return path;
    }
} // namespace

KvLogContext::KvLogContext(std::string path, std::shared_ptr<IKvCriticalSection> lock)
    : m_path(std::move(path))
    , m_lock(std::move(lock))
{
}

KvLogContext *KvLogContext::Current()
{
    return current.load(std::memory_order_acquire);
}

bool KvLogContext::Initialize(const std::string &folder, bool installCrashHandler)
{
    if (Current())
        return false;
    const auto now = IKvDateTime::Now();
    const std::string name = now->DateString("%m_%d_%Y") + " " + now->TimeString("%H-%M-%S");
    auto lock = IKvCriticalSection::MallocCriticalSection();
    // Never deleted: lines may be written until the process ends.
    current.store(new KvLogContext(createLogFile(folder, name), std::move(lock)), std::memory_order_release);
    if (installCrashHandler && !KvCrashDumpFolderIsSet())
        KvInstallCrashHandler(folder);
    return true;
}

const char *KvLogContext::LevelWord(IKvLogConfig::LogLevel level)
{
    switch (level) {
    case IKvLogConfig::LogInfo:
        return "Info";
    case IKvLogConfig::LogDebug:
        return "Debug";
    case IKvLogConfig::LogWarning:
        return "Warning";
    case IKvLogConfig::LogFatal:
        return "Fatal";
    }
    return "Unknown:";
}

int KvLogContext::WriteLogLineFormat(IKvLogConfig::LogLevel level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = WriteLogLine(level, format, args);
    va_end(args);
    return result;
}

int KvLogContext::WriteLogLine(IKvLogConfig::LogLevel level, const char *format, va_list args)
{
    // Held from the open to the close, so lines of different threads never interleave.
    const Entered entered(*m_lock);
    KvPosixFile file(openLine(m_path));
    if (!file.valid()) {
        std::printf("failed to open log file %s.\n", m_path.c_str());
        std::fflush(stdout);
        return 0;
    }
    if (!format || !*format)
        return 0;
    const std::string message = KvVFormat(format, args);
    const std::string text
        = "[" + IKvDateTime::Now()->Format(std::string()) + " " + LevelWord(level) + "] " + message + "\n";
    std::string line;
    line.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\n')
            line += '\r';
        line += c;
    }
    const int error = KvWriteFully(file.fd(), line.data(), line.size());
    if (level == IKvLogConfig::LogDebug)
        IKvLogConfig::DebugPrintf("%s", message.c_str());
    return error ? -1 : characters(message) + 1;
}
} // namespace Mirtavel
