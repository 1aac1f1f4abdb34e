#pragma once

#include "LogSink.h"

#include <QString>

#include <memory>

namespace spdlog
{
class logger;
}

// The program's one log front end: a daily file "log_YYYY-MM-DD.log" in the data folder's "Log" folder,
// installed as the process's log sink (splog_d) once it is set up. It goes with the static destructors, while
// threads may still log: from then on their lines are dropped.
class TLogger : public ILogSink
{
public:
    static TLogger &instance();

    // Once at start-up, on the GUI thread, before any worker exists. A failure leaves the program
    // running without a log file.
    void init(const QString &baseDir);
    std::shared_ptr<spdlog::logger> logger() const;
    void write(const QString &line) override;

private:
    friend class ReleasedSink<TLogger>;
    TLogger() = default;
    ~TLogger() = default;
    std::shared_ptr<spdlog::logger> m_logger;
};

// Sends a feature-usage event to the crash reporter, at most three per feature ("sentry/<feature>").
void reportFeatureUsage(const QString &feature, const QString &message);
