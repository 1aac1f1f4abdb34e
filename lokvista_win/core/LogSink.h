#pragma once

#include <QString>

#include <type_traits>

template <class S> class ReleasedSink;

// Where this copy of the core's log lines go; write() must be thread-safe, and the installer owns the sink.
// The program installs its daily log file (TLogger); the picture module, a library with a core of its own,
// installs one that hands its lines to the program's host. With no sink installed every line is dropped.
class ILogSink
{
public:
    // One line as its caller wrote it: a sink that keeps it makes it one line (QString::simplified). Any
    // thread, at once from several.
    virtual void write(const QString &line) = 0;

protected:
    // Virtual as every sink class is the base of its ReleasedSink; never deleted through this interface.
    virtual ~ILogSink() = default;

private:
    // Only ReleasedSink can name this and so override it: a sink class on its own stays abstract, and no sink
    // can be made that forgets its release. Never called.
    template <class S> friend class ReleasedSink;
    struct MadeByReleasedSink {
    };
    virtual void releasedOnDestruction(MadeByReleasedSink) = 0;
};

// The sink lives as long as it is installed; nullptr puts the default back. Any thread.
void setLogSink(ILogSink *sink);
// Puts the default back if sink is installed, then waits for the lines being written at that moment (the
// sink's own included): after it returns, nothing calls into sink. Never from inside a sink's write.
void releaseLogSink(ILogSink *sink);
// One log line, simplified to a single line; any thread. Dropped when no sink is installed.
void splog_d(const QString &text);

// The only way to make a sink S (an ILogSink): its destructor uninstalls it and waits until no thread is inside.
// Threads may still log while static destructors run, so the release comes in the most-derived destructor (final),
// whose body runs before S's destructor and its members'; one in a base class destructor would come after them.
template <class S> class ReleasedSink final : public S
{
    static_assert(std::is_base_of_v<ILogSink, S>, "a log sink derives from ILogSink");

public:
    using S::S;
    ReleasedSink() = default;
    ~ReleasedSink() { releaseLogSink(this); }
    ReleasedSink(const ReleasedSink &) = delete;
    ReleasedSink &operator=(const ReleasedSink &) = delete;

private:
    void releasedOnDestruction(ILogSink::MadeByReleasedSink) final { }
};
