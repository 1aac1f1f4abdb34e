/*
 * Keeps the reporter's options and user in one mutex-guarded state and feeds two outputs from it.
 * Text for crash notes is handed to CrashSignals ahead of time, since a signal handler could
 * neither take the mutex nor use Qt; events are appended to a file as JSON while the program runs.
 * Events are dropped until init() has succeeded and again after close(), but a user may be set at
 * any time.
 */
#include "CrashReporter.h"

#include "CrashSignals.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <cstdio>
#include <mutex>

namespace
{
struct State {
    std::mutex mutex;
    bool initialised = false;
    CrashReporter::Options options;
    QString user;
    QString email;
};

State &state()
{
    // Built on the first call, which C++ makes thread-safe, so callers need no set-up order.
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
    // Reached only by a value outside the enumerators.
    return "info";
}

// Positions 3 and 4 let the compiler check the arguments against the format string.
void logThrough(const CrashReporter::Options &options, CrashReporter::Level level, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

void logThrough(const CrashReporter::Options &options, CrashReporter::Level level, const char *format, ...)
{
    // Relies on the levels being declared in rising severity. The callers here hold the state
    // mutex, so a logger must not call back into CrashReporter.
    if (!options.logger || (!options.debug && level < CrashReporter::Level::Warning))
        return;
    va_list args;
    va_start(args, format);
    options.logger(level, format, args, options.loggerData);
    va_end(args);
}

// The lines every crash note carries besides the signal, time, process and trace. Caller holds the lock.
void prepareCrashNotes(const State &s)
{
    QByteArray lines;
    auto line = [&lines](const char *name, const QString &value) {
        lines += name;
        lines += ": ";
        // One line each: a line break in a value would read as another field.
        lines += value.toUtf8().replace('\n', ' ');
        lines += '\n';
    };
    line("release", s.options.release);
    line("handler", s.options.handlerPath);
    for (const QString &attachment : s.options.attachments)
        line("attachment", attachment);
    // One of the two is enough to write both lines: an email without an id gives an empty "user: "
    // line first.
    if (!s.user.isEmpty() || !s.email.isEmpty()) {
        line("user", s.user);
        line("email", s.email);
    }
    // prepare() copies both byte arrays, so these temporaries may go afterwards.
    CrashSignals::prepare(QFile::encodeName(s.options.databasePath), lines);
}
} // namespace

bool CrashReporter::init(const Options &options)
{
    State &s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    // An existing folder counts as success. On failure the state is untouched, so an earlier
    // successful init() stays in force.
    if (options.databasePath.isEmpty() || !QDir().mkpath(options.databasePath)) {
        logThrough(
            options, Level::Error, "cannot use the database folder \"%s\"", options.databasePath.toUtf8().constData());
        return false;
    }
    s.options = options;
    // Must come before install(): a crash with no text prepared leaves no note.
    prepareCrashNotes(s);
    // Not a reason to fail: events need no handlers, and the signals that did get one still leave
    // notes.
    if (!CrashSignals::install())
        logThrough(options, Level::Warning, "%s", "a fatal-signal handler could not be installed");
    s.initialised = true;
    logThrough(options, Level::Debug, "crash notes and events go to \"%s\"", options.databasePath.toUtf8().constData());
    return true;
}

void CrashReporter::close()
{
    State &s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    if (s.initialised)
        CrashSignals::uninstall();
    // Options and user stay stored, so a later init() writes the same user into its notes.
    s.initialised = false;
}

bool CrashReporter::isInitialised()
{
    State &s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.initialised;
}

CrashReporter::Options CrashReporter::options()
{
    State &s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.initialised ? s.options : Options();
}

QString CrashReporter::databasePath()
{
    State &s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.initialised ? s.options.databasePath : QString();
}

void CrashReporter::setUser(const QString &id, const QString &email)
{
    State &s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.user = id;
    s.email = email;
    // Before init() there is no folder to prepare for; init() picks up the stored user itself.
    if (s.initialised)
        prepareCrashNotes(s);
}

void CrashReporter::captureMessage(
    Level level, const QString &loggerName, const QString &message, const QJsonObject &tags, const QJsonObject &extra)
{
    State &s = state();
    // Held until the event is written, so events from several threads do not mix within a line.
    const std::lock_guard<std::mutex> lock(s.mutex);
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
    if (!s.user.isEmpty() || !s.email.isEmpty())
        event.insert("user", QJsonObject { { "id", s.user }, { "email", s.email } });
    if (!s.options.attachments.isEmpty())
        event.insert("attachments", QJsonArray::fromStringList(s.options.attachments));

    QFile file(QDir(s.options.databasePath).filePath("events.jsonl"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        logThrough(s.options, Level::Warning, "cannot write event: %s", file.errorString().toUtf8().constData());
        return;
    }
    // Compact JSON escapes line breaks inside strings, so each event stays on one line and the
    // newline below ends it.
    file.write(QJsonDocument(event).toJson(QJsonDocument::Compact));
    file.write("\n");
}
