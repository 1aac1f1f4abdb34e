#pragma once

#include <QString>

// Where the log lines of this copy of the core go. The program installs its daily log file (TLogger); the
// picture module, a library with a core of its own, installs one that hands its lines to the program's host.
// Until a sink is installed, and after it is released, the process's default drops every line.
class ILogSink
{
public:
    // One line as its caller wrote it: a sink that keeps it makes it one line (QString::simplified). Any
    // thread, at once from several.
    virtual void write(const QString &line) = 0;

protected:
    // A sink that may be installed while it is destroyed calls releaseLogSink(this) first, before any of
    // its members goes: threads may still log while static destructors run.
    ~ILogSink() = default;
};

// The sink lives as long as it is installed; nullptr puts the default back. Any thread.
void setLogSink(ILogSink *sink);
// Puts the default back if sink is installed, then waits for the lines being written at that moment (the
// sink's own included): after it returns, nothing calls into sink. Never from inside a sink's write.
void releaseLogSink(ILogSink *sink);
// One log line, simplified to a single line; any thread. Dropped when no sink is installed.
void splog_d(const QString &text);
