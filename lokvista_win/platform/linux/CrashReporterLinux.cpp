#include "CrashReporter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <QUuid>

namespace
{
struct State {
    QMutex mutex;
    bool initialised = false;
    CrashReporter::Options options;
    QString user;
};

State &state()
{
    static State s;
    return s;
}

const char *levelName(CrashReporter::Level level)
{
    switch (level) {
    case CrashReporter::Level::Debug:
        return "debug";
    case CrashReporter::Level::Info:
        return "info";
    case CrashReporter::Level::Warning:
        return "warning";
    case CrashReporter::Level::Error:
        return "error";
    case CrashReporter::Level::Fatal:
        return "fatal";
    }
    return "info";
}
} // namespace

bool CrashReporter::init(const Options &options)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    if (options.databasePath.isEmpty() || !QDir().mkpath(options.databasePath))
        return false;
    s.options = options;
    s.initialised = true;
    return true;
}

void CrashReporter::close()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.initialised = false;
}

bool CrashReporter::isInitialised()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.initialised;
}

QString CrashReporter::databasePath()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.initialised ? s.options.databasePath : QString();
}

void CrashReporter::setUser(const QString &id)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.user = id;
}

void CrashReporter::captureMessage(
    Level level, const QString &loggerName, const QString &message, const QJsonObject &tags, const QJsonObject &extra)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.initialised)
        return;

    QJsonObject event;
    event.insert("event_id", QUuid::createUuid().toString(QUuid::WithoutBraces));
    event.insert("timestamp", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    event.insert("level", QString::fromLatin1(levelName(level)));
    event.insert("logger", loggerName);
    event.insert("message", QJsonObject { { "formatted", message } });
    event.insert("tags", tags);
    event.insert("extra", extra);
    if (!s.options.release.isEmpty())
        event.insert("release", s.options.release);
    if (!s.user.isEmpty())
        event.insert("user", QJsonObject { { "id", s.user } });

    QFile file(QDir(s.options.databasePath).filePath("events.jsonl"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        if (s.options.logCallback)
            s.options.logCallback(QStringLiteral("[CrashReporter]: cannot write event: %1").arg(file.errorString()));
        return;
    }
    file.write(QJsonDocument(event).toJson(QJsonDocument::Compact));
    file.write("\n");
}
