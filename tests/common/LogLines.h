#pragma once

// The log lines written while it lives, from any thread: the log sink from its making on, released when it
// goes, as the program's log is.
#include "LogSink.h"

#include <QMutex>
#include <QStringList>

#include <utility>

class LogLines final : public ILogSink
{
public:
    LogLines() { setLogSink(this); }
    ~LogLines() { releaseLogSink(this); }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    void write(const QString &line) override
    {
        const QMutexLocker locker(&m_mutex);
        m_lines.append(line);
    }
    // The lines so far, which are forgotten.
    QStringList taken()
    {
        const QMutexLocker locker(&m_mutex);
        return std::exchange(m_lines, {});
    }

private:
    QMutex m_mutex;
    QStringList m_lines;
};
