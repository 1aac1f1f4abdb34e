#pragma once

#include <QString>

#include <memory>

namespace spdlog
{
class logger;
}

// The program's one log front end: a daily file "log_YYYY-MM-DD.log" in the data folder's "Log" folder.
class TLogger
{
public:
    static TLogger &instance();

    // Once at start-up, on the GUI thread, before any worker exists. A failure leaves the program
    // running without a log file.
    void init(const QString &baseDir);
    std::shared_ptr<spdlog::logger> logger() const;

private:
    TLogger() = default;
    std::shared_ptr<spdlog::logger> m_logger;
};

// One log line, simplified to a single line; any thread; dropped before init.
void splog_d(const QString &text);

// Sends a feature-usage event to the crash reporter, at most three per feature ("sentry/<feature>").
void reportFeatureUsage(const QString &feature, const QString &message);
