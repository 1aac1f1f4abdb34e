#pragma once

// The log lines written while it lives, from any thread: the log sink from its making on, released when it
// goes, as the program's log is.
#include "LogSink.h"

#include <QMutex>
#include <QStringList>

#include <utility>

class LogLines
{
public:
    // Installed once it is whole: a line written while its constructors run would meet a sink half made.
    LogLines() { install(); }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    // Makes it the installed sink again, after another one was.
    void install() { setLogSink(&m_sink); }
    // The lines so far, which are forgotten.
    QStringList taken() { return m_sink.taken(); }

private:
    class Recorder : public ILogSink
    {
    public:
        void write(const QString &line) override
        {
            const QMutexLocker locker(&m_mutex);
            m_lines.append(line);
        }
        QStringList taken()
        {
            const QMutexLocker locker(&m_mutex);
            return std::exchange(m_lines, {});
        }

    private:
        QMutex m_mutex;
        QStringList m_lines;
    };
    ReleasedSink<Recorder> m_sink;
};
