#include "LogSink.h"

#include <atomic>

namespace
{
// Null is the process's default, which drops every line; a plain pointer is set before any static
// initializer could log.
std::atomic<ILogSink *> currentSink { nullptr };
} // namespace

void setLogSink(ILogSink *sink)
{
    currentSink.store(sink, std::memory_order_release);
}

void splog_d(const QString &text)
{
    if (ILogSink *sink = currentSink.load(std::memory_order_acquire))
        sink->write(text);
}
