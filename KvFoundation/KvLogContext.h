#pragma once

#include <Mirtavel/IKvCriticalSection.h>
#include <Mirtavel/IKvLogConfig.h>

#include <cstdarg>
#include <memory>
#include <string>

namespace Mirtavel
{
// The process's log file, made once by InitializeLogConfig and never destroyed: lines may come from any
// thread until the very end of the process, the crash writer's included.
class KvLogContext final
{
public:
    KvLogContext(std::string path, std::shared_ptr<IKvCriticalSection> lock);
    KvLogContext(const KvLogContext &) = delete;
    KvLogContext &operator=(const KvLogContext &) = delete;

    // Null until the log is set up.
    static KvLogContext *Current();
    static bool Initialize(const std::string &folder, bool installCrashHandler);

    const std::string &Path() const { return m_path; }
    // One line "[<time> <Level>] <message>" appended to the file; nothing for a null or empty format.
    // The characters of the message and its line feed, 0 when nothing was written, -1 when the write
    // failed.
    int WriteLogLine(IKvLogConfig::LogLevel level, const char *format, va_list args)
        __attribute__((format(printf, 3, 0)));
    int WriteLogLineFormat(IKvLogConfig::LogLevel level, const char *format, ...) __attribute__((format(printf, 3, 4)));

    // "Info", "Debug", "Warning", "Fatal", or "Unknown:" for any other value.
    static const char *LevelWord(IKvLogConfig::LogLevel level);

private:
    std::string m_path;
    std::shared_ptr<IKvCriticalSection> m_lock;
};
} // namespace Mirtavel
