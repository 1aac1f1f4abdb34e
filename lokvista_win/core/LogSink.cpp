#include "LogSink.h"

#include <atomic>

namespace
{
class DroppingSink final : public ILogSink
{
public:
    void write(const QString &) override { }
};

DroppingSink defaultSink;
std::atomic<ILogSink *> currentSink { &defaultSink };
} // namespace

void setLogSink(ILogSink *sink)
{
    currentSink.store(sink ? sink : &defaultSink, std::memory_order_release);
}

void splog_d(const QString &text)
{
    ILogSink *sink = currentSink.load(std::memory_order_acquire);
    // Most lines go nowhere before the log is set up (tests, early start-up): not worth simplifying.
    if (sink != &defaultSink)
        sink->write(text.simplified());
}
