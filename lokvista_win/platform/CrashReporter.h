#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdarg>

// The program's crash-reporting client. The backend here keeps everything in the database folder:
// message events as JSON lines in "events.jsonl", and a crash note ("crash-<unix time>-<pid>.txt") for
// every fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT), after which the process dies of that
// signal as it would have without us. Nothing is uploaded. Before init() succeeds (or after close())
// events are dropped, as the hosted client does.
class CrashReporter
{
public:
    enum class Level { Debug, Info, Warning, Error, Fatal };

    // The client's own log lines, printf-style; called from any thread the client works on. Warnings
    // and errors always reach it, the rest only with debug output on.
    using LoggerFunction = void (*)(Level level, const char *format, va_list args, void *userData);

    struct Options {
        QString databasePath;
        QString release;
        QString handlerPath; // recorded only: no handler process runs here
        QString dsn; // recorded only; empty: local only. Nothing is sent either way.
        bool systemCrashReporter = false; // recorded; a crash always ends in the signal's default action
        bool debug = false;
        QStringList attachments; // named in every crash note
        LoggerFunction logger = nullptr;
        void *loggerData = nullptr;
    };

    // Must run on the thread that may overflow its stack (the GUI thread): only that thread gets the
    // alternate stack the crash handler runs on. Installs the fatal-signal handlers.
    static bool init(const Options &options);
    // Restores the signal handlers that were there before init().
    static void close();
    static bool isInitialised();
    static Options options();
    static void setUser(const QString &id, const QString &email = QString());
    // level, logger name and message as the hosted client's message event; tags and extra as objects.
    static void captureMessage(Level level, const QString &loggerName, const QString &message,
        const QJsonObject &tags = {}, const QJsonObject &extra = {});
    // Folder of the current database, empty while not initialised.
    static QString databasePath();
};
