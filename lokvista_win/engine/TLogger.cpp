/*
 * Opens a daily spdlog file, feeds it the lines that arrive through the log sink, and separately
 * sends capped feature-usage events to the crash reporter. Until init() has succeeded, write()
 * drops its lines; the usage counter lives in the user's settings and needs no logger.
 */
#include "TLogger.h"

#include "CrashReporter.h"
#include "SharedConstants.h"

#include <QDebug>
#include <QDir>
#include <QSettings>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/spdlog.h>

TLogger &TLogger::instance()
{
    static ReleasedSink<TLogger> logger;
    return logger;
}

void TLogger::init(const QString &baseDir)
{
    const QString logDir = baseDir + QStringLiteral("/Log");
    if (!QDir(logDir).exists() && !QDir().mkpath(logDir))
        qDebug() << "Failed to create writable directory:" << logDir;

    const std::string fileName = QStringLiteral("%1/log.log").arg(logDir).toUtf8().toStdString();
    // Refused before the sink exists: spdlog would open (and leave behind) a file for a logger it then rejects.
    if (spdlog::get("m_logger")) {
        qDebug() << "Log init failed: "
                 << "logger with name 'm_logger' already exists";
        return;
    }
    try {
        // The daily sink names the file log_YYYY-MM-DD.log, appends to an existing one and starts a new
        // one at midnight; old files are kept.
        auto logger = spdlog::daily_logger_mt("m_logger", fileName, 0, 0);
        // Applies to loggers already registered, so it has to follow the creation above.
        spdlog::set_formatter(
            std::make_unique<spdlog::pattern_formatter>("[%H:%M:%S.%e]:%v", spdlog::pattern_time_type::local, "\r\n"));
        // write() logs at info level, so each line is flushed at once.
        logger->flush_on(spdlog::level::info);
        // Set before the sink is installed, so the first line routed here finds a logger.
        m_logger = logger;
        setLogSink(this);
    } catch (const spdlog::spdlog_ex &e) {
        qDebug() << "Log init failed: " << e.what();
    }
}

std::shared_ptr<spdlog::logger> TLogger::logger() const
{
    return m_logger;
}

void TLogger::write(const QString &line)
{
    const std::shared_ptr<spdlog::logger> logger = m_logger;
    if (!logger)
        return;
    // Line breaks and runs of spaces become one space, keeping a message on one line: "a\r\n  b"
    // is logged as "a b".
    const QByteArray bytes = line.simplified().toUtf8();
    // Passed as plain text, not as a format string, so braces in a path stay as they are.
    logger->info(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

void reportFeatureUsage(const QString &feature, const QString &message)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, appBrand, appDisplayName);
    const QString key = QStringLiteral("sentry/%1").arg(feature);
    const int count = settings.value(key, 0).toInt();
    // Stored counts 0, 1 and 2 send; the fourth call reads 3 and stops, even after a restart.
    if (count >= 3) {
        qDebug() << "Sentry log skipped due to max send count:" << feature;
        return;
    }
    const QString text = QStringLiteral("User used feature: %1. msg: %2").arg(feature, message);
    CrashReporter::captureMessage(CrashReporter::Level::Info, feature, text, QJsonObject { { "feature", feature } },
        QJsonObject { { "message", message } });
    settings.setValue(key, count + 1);
}
