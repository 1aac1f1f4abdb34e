#pragma once

#include <Mirtavel/IKvError.h>

#include <cstdarg>
#include <memory>
#include <string>
#include <type_traits>

namespace Mirtavel
{
// The library's diagnostic lines. While no log file is set up every line goes to the debugger output,
// which is standard error here, behind the notice "The log isn't initialize.". Once set up, every line
// is appended to the run's log file ("[<time> <Level>] <message>", UTF-8, CR LF), which is opened and
// closed for each line, so it can be read, moved or removed while the process runs.
class KVFOUNDATION_EXPORT IKvLogConfig
{
public:
    enum LogLevel : int32_t { LogInfo = 0, LogDebug = 1, LogWarning = 2, LogFatal = 3 };

    // Creates "<folder>/<%m_%d_%Y %H-%M-%S>[_N].log" (a new name when one exists) and, unless told not
    // to, installs the crash-report writer for the same folder. Once per process, before other threads
    // log: false, changing nothing, when the log is already set up. The folder is not created.
    static bool InitializeLogConfig(const std::string &folder, bool installCrashHandler);
    static bool InitializeLogConfig(const std::string &folder);
    // Lines are never buffered; only the notice when the log is not set up.
    static void FlushBuffer();
    // "" (and the notice) when the log is not set up.
    static const std::string GetLogPathFile();

    static int Info(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static int Info(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
    static int Info(const std::string &text);
    static int Info(const std::shared_ptr<const IKvError> &error);

    static int Warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static int Warning(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
    static int Warning(const std::string &text);
    static int Warning(const std::shared_ptr<const IKvError> &error);

    static int Fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static int Fatal(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
    static int Fatal(const std::string &text);
    static int Fatal(const std::shared_ptr<const IKvError> &error);

    static int Printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static int Printf(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
    static int Printf(const std::string &text);
    static int Printf(const std::shared_ptr<const IKvError> &error);
    static int Printf(LogLevel level, const char *format, ...) __attribute__((format(printf, 2, 3)));
    static int Printf(LogLevel level, const char *format, va_list args) __attribute__((format(printf, 2, 0)));
    static int Printf(LogLevel level, const std::string &text);
    static int Printf(LogLevel level, const std::shared_ptr<const IKvError> &error);

    // With a log file, the writing forms return the characters of the message and its line feed, or 0
    // when nothing was written.

    // Debugger output only, never the log file; always 0.
    static int DebugPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
    static int DebugPrintf(const char *format, va_list args) __attribute__((format(printf, 1, 0)));
    static int DebugPrintf(const std::string &text);
    static int DebugPrintf(const std::shared_ptr<const IKvError> &error);

    // A literal 0 converts to va_list (a pointer on this ABI), so Info("%d", 0) would bind to the va_list
    // form and read a null list. A lone integer or null argument is sent to the variadic form instead.
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T> || std::is_null_pointer_v<T>>>
    static int Info(const char *format, T value)
    {
        return Variadic(&IKvLogConfig::Info)(format, value);
    }
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T> || std::is_null_pointer_v<T>>>
    static int Warning(const char *format, T value)
    {
        return Variadic(&IKvLogConfig::Warning)(format, value);
    }
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T> || std::is_null_pointer_v<T>>>
    static int Fatal(const char *format, T value)
    {
        return Variadic(&IKvLogConfig::Fatal)(format, value);
    }
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T> || std::is_null_pointer_v<T>>>
    static int Printf(const char *format, T value)
    {
        return Variadic(&IKvLogConfig::Printf)(format, value);
    }
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T> || std::is_null_pointer_v<T>>>
    static int Printf(LogLevel level, const char *format, T value)
    {
        int (*variadic)(LogLevel, const char *, ...) = &IKvLogConfig::Printf;
        return variadic(level, format, value);
    }
    template <typename T, typename = std::enable_if_t<std::is_integral_v<T> || std::is_null_pointer_v<T>>>
    static int DebugPrintf(const char *format, T value)
    {
        return Variadic(&IKvLogConfig::DebugPrintf)(format, value);
    }

private:
    using VariadicForm = int (*)(const char *, ...);
    static constexpr VariadicForm Variadic(VariadicForm form) { return form; }
};
} // namespace Mirtavel
