// The writing forms of IKvLogConfig. Every form funnels into writeLine/writeText/writeError, the one
// place that decides between the log file and the debugger output.
#include "KvFormat.h"
#include "KvLogContext.h"
#include "LINUX/KvDebugOutput.h"

#include <Mirtavel/IKvLogConfig.h>

namespace Mirtavel
{
namespace
{
    constexpr std::string_view notice = "The log isn't initialize.\n";

    // The 0 says that the arguments come as a va_list, so the compiler checks only the format
    // string. The attribute sits on a separate declaration because GCC rejects it on a definition.
    int writeLine(IKvLogConfig::LogLevel level, const char *format, va_list args) __attribute__((format(printf, 2, 0)));
    // The list is consumed on exactly one of the two paths; a caller must not read from it again
    // afterwards.
    int writeLine(IKvLogConfig::LogLevel level, const char *format, va_list args)
    {
        if (KvLogContext *log = KvLogContext::Current())
            return log->WriteLogLine(level, format, args);
        // Repeated before every message that finds no log, not just the first.
        KvDebugOutput(notice);
        return IKvLogConfig::DebugPrintf(format, args);
    }

    // The text and error forms print "%s\n": their entry is followed by an empty line in the file.
    int writeText(IKvLogConfig::LogLevel level, const std::string &text)
    {
        // The text travels as an argument, never as the format, so a percent sign in it is written
        // as it stands.
        if (KvLogContext *log = KvLogContext::Current())
            return log->WriteLogLineFormat(level, "%s\n", text.c_str());
        KvDebugOutput(notice);
        // No line break is needed here, since DebugPrintf adds a missing one: "ready" goes out as
        // "ready\n".
        return IKvLogConfig::DebugPrintf("%s", text.c_str());
    }

    int writeError(IKvLogConfig::LogLevel level, const std::shared_ptr<const IKvError> &error)
    {
        // Without an error there is no message, so this returns before the log is looked up and
        // not even the notice appears.
        if (!error)
            return 0;
        if (KvLogContext *log = KvLogContext::Current())
            return log->WriteLogLineFormat(level, "%s\n", error->FormatText().c_str());
        KvDebugOutput(notice);
        // The line break in the format keeps the result from being empty, so an error with no text
        // prints a blank line instead of the failure message in DebugPrintf.
        return IKvLogConfig::DebugPrintf("%s\n", error->FormatText().c_str());
    }
} // namespace

bool IKvLogConfig::InitializeLogConfig(const std::string &folder, bool installCrashHandler)
{
    return KvLogContext::Initialize(folder, installCrashHandler);
}

// The crash handler is on by default; call the two-argument form with false to leave it out.
bool IKvLogConfig::InitializeLogConfig(const std::string &folder)
{
    return InitializeLogConfig(folder, true);
}

void IKvLogConfig::FlushBuffer()
{
    // Every line is written and closed at once: there is never anything to flush.
    if (!KvLogContext::Current())
        KvDebugOutput(notice);
}

// An empty string means that no log is open, so test for it before using the result as a path.
const std::string IKvLogConfig::GetLogPathFile()
{
    if (const KvLogContext *log = KvLogContext::Current())
        return log->Path();
    KvDebugOutput(notice);
    return std::string();
}

// Makes the four overloads of one name: variadic, va_list, plain text and error. The level is
// given as a bare enumerator, which resolves because the bodies are members of IKvLogConfig.
#define KV_LOG_FORMS(Name, level)                                                                                      \
    int IKvLogConfig::Name(const char *format, ...)                                                                    \
    {                                                                                                                  \
        va_list args;                                                                                                  \
        va_start(args, format);                                                                                        \
        const int result = writeLine(level, format, args);                                                             \
        va_end(args);                                                                                                  \
        return result;                                                                                                 \
    }                                                                                                                  \
    int IKvLogConfig::Name(const char *format, va_list args)                                                           \
    {                                                                                                                  \
        return writeLine(level, format, args);                                                                         \
    }                                                                                                                  \
    int IKvLogConfig::Name(const std::string &text)                                                                    \
    {                                                                                                                  \
        return writeText(level, text);                                                                                 \
    }                                                                                                                  \
    int IKvLogConfig::Name(const std::shared_ptr<const IKvError> &error)                                               \
    {                                                                                                                  \
        return writeError(level, error);                                                                               \
    }

// Printf without a level writes at LogInfo, just as Info does.
KV_LOG_FORMS(Info, LogInfo)
KV_LOG_FORMS(Warning, LogWarning)
KV_LOG_FORMS(Fatal, LogFatal)
KV_LOG_FORMS(Printf, LogInfo)
#undef KV_LOG_FORMS

int IKvLogConfig::Printf(LogLevel level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is held in a variable so that va_end runs before the return.
    const int result = writeLine(level, format, args);
    va_end(args);
    return result;
}

int IKvLogConfig::Printf(LogLevel level, const char *format, va_list args)
{
    return writeLine(level, format, args);
}
// Only a std::string lands here. A string literal picks the variadic form and is read as a format,
// so its percent signs count.
int IKvLogConfig::Printf(LogLevel level, const std::string &text)
{
    return writeText(level, text);
}
int IKvLogConfig::Printf(LogLevel level, const std::shared_ptr<const IKvError> &error)
{
    return writeError(level, error);
}

// Goes to the debugger output even while a log file is open; the write helpers above also use it
// as their fallback.
int IKvLogConfig::DebugPrintf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // This picks the va_list overload, since a matching parameter beats the ellipsis, and so does
    // not call itself.
    const int result = DebugPrintf(format, args);
    va_end(args);
    return result;
}

int IKvLogConfig::DebugPrintf(const char *format, va_list args)
{
    // A null format never reaches the formatter; it becomes an empty text and takes the branch
    // below.
    std::string text = format ? KvVFormat(format, args) : std::string();
    // An empty result is reported as a failure, whatever made it empty, and the raw format is
    // shown in place of the text.
    if (text.empty()) {
        KvDebugOutput("Failed to calc output buffer.\n");
        KvDebugOutput(format ? format : "");
        return 0;
    }
    // The text has at least one character here, which back() requires.
    if (text.back() != '\n')
        text += '\n';
    KvDebugOutput(text);
    // The return value is 0 on every path, not a count of characters.
    return 0;
}

// Writes the text untouched: unlike the format overloads, it adds no line break and lets an empty
// text through without a failure message.
int IKvLogConfig::DebugPrintf(const std::string &text)
{
    KvDebugOutput(text);
    return 0;
}

int IKvLogConfig::DebugPrintf(const std::shared_ptr<const IKvError> &error)
{
    if (!error)
        return 0;
    return DebugPrintf("%s\n", error->FormatText().c_str());
}
} // namespace Mirtavel
