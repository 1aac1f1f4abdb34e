#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

// The program's crash-reporting client. The backend here keeps everything in the database folder:
// message events as JSON lines in "events.jsonl". Nothing is uploaded. Before init() succeeds (or after
// close()) events are dropped, as the hosted client does.
class CrashReporter
{
public:
    enum class Level { Debug, Info, Warning, Error, Fatal };

    struct Options {
        QString databasePath;
        QString release;
        QString handlerPath;
        QString dsn; // empty: local only
        bool systemCrashReporter = false;
        bool debug = false;
        QStringList attachments;
        std::function<void(const QString &)> logCallback;
    };

    static bool init(const Options &options);
    static void close();
    static bool isInitialised();
    static void setUser(const QString &id);
    // level, logger name and message as the hosted client's message event; tags and extra as objects.
    static void captureMessage(Level level, const QString &loggerName, const QString &message,
        const QJsonObject &tags = {}, const QJsonObject &extra = {});
    // Folder of the current database, empty while not initialised.
    static QString databasePath();
};
