#pragma once

#include <QString>

// Where the log lines of this copy of the core go. The program installs its daily log file (TLogger); the
// picture module, a library with a core of its own, installs one that hands its lines to the program's host.
// Until a sink is installed the process's default drops every line, as the log does before it is set up.
class ILogSink
{
public:
    // One line as its caller wrote it: a sink that keeps it makes it one line (QString::simplified). Any
    // thread, at once from several.
    virtual void write(const QString &line) = 0;

protected:
    ~ILogSink() = default;
};

// The sink lives as long as it is installed; nullptr puts the default back. Any thread.
void setLogSink(ILogSink *sink);
// One log line, simplified to a single line; any thread.
void splog_d(const QString &text);
