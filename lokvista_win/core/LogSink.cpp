#include "LogSink.h"

#include <atomic>
#include <thread>

namespace
{
// Both are constant-initialised and never destroyed: a line may come from any thread at any time of the
// process's life, its static destructors included. Null is the default, which drops every line.
std::atomic<ILogSink *> currentSink { nullptr };
// Lines being handed to a sink now; a sink that goes away waits until none is left.
std::atomic<int> linesInFlight { 0 };

// Counts one line in linesInFlight while it lives; any thread.
class LineInFlight
{
public:
    LineInFlight() { linesInFlight.fetch_add(1); }
    ~LineInFlight() { linesInFlight.fetch_sub(1); }
    LineInFlight(const LineInFlight &) = delete;
    LineInFlight &operator=(const LineInFlight &) = delete;
};
} // namespace

void setLogSink(ILogSink *sink)
{
    currentSink.store(sink);
}

void releaseLogSink(ILogSink *sink)
{
    ILogSink *installed = sink;
    currentSink.compare_exchange_strong(installed, nullptr);
    // Sequentially consistent with the count taken before the sink is read in splog_d: a line either sees
    // null or is counted here. Counted lines may still be inside this sink's write (or a replaced one's).
    while (linesInFlight.load() != 0)
        std::this_thread::yield();
}

void splog_d(const QString &text)
{
    const LineInFlight counted;
    if (ILogSink *sink = currentSink.load())
        sink->write(text);
}
