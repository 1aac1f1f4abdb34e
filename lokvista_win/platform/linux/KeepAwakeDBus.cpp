/*
 * Asks the desktop to keep the display on and the machine from sleeping, through two independent
 * D-Bus calls: the screen saver on the session bus and login1 on the system bus. Each request
 * shares one Pending record between its calls, which counts the open answers and gathers the
 * problems. The callback runs once, after the last answer, so one bus can fail while the other
 * still holds. What was obtained stays in the object's members.
 */
#include "IKeepAwake.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QObject>

#include <atomic>

namespace
{
// Local buses answer at once; a service that hangs must not leave the request open for the default 25 s.
constexpr int callTimeoutMs = 10000;

class KeepAwakeDBus final : public QObject, public IKeepAwake
{
public:
    KeepAwakeDBus(const QDBusConnection &session, const QDBusConnection &system)
        : m_session(session)
        , m_system(system)
    {
    }

    void request(
        const QString &application, const QString &reason, const std::function<void(const Result &)> &done) override
    {
        auto pending = std::make_shared<Pending>();
        pending->done = done;
        // Counts request() itself until both calls are sent, so the first answer cannot finish early.
        pending->open = 1;

        QDBusMessage screenSaver = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("Inhibit"));
        screenSaver << application << reason;
        call(m_session, QStringLiteral("session bus"), screenSaver, pending, [this](const QDBusMessage &reply) {
            const QDBusPendingReply<uint> cookie(reply);
            if (cookie.isError())
                return false;
            m_cookie = cookie.value();
            m_result.displayHeld = true;
            return true;
        });

        QDBusMessage login = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
            QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
            QStringLiteral("Inhibit"));
        // Two locks in one call, sleep and idle; "block" forbids them for as long as the lock is
        // held, where "delay" would only postpone sleep.
        login << QStringLiteral("sleep:idle") << application << reason << QStringLiteral("block");
        call(m_system, QStringLiteral("system bus"), login, pending, [this](const QDBusMessage &reply) {
            const QDBusPendingReply<QDBusUnixFileDescriptor> descriptor(reply);
            // A reply can be free of errors and still carry no usable descriptor, and without one
            // nothing is held.
            if (descriptor.isError() || !descriptor.value().isValid())
                return false;
            // The inhibitor lasts as long as this descriptor stays open: it is kept for the run.
            m_sleepDescriptor = descriptor.value();
            m_result.sleepHeld = true;
            return true;
        });
        // Gives up request()'s own count. With neither bus connected this is the only one, so done
        // runs before request() returns.
        settle(pending);
    }

private:
    // Shared by request() and the reply handlers, so it lives until the last of them lets go.
    struct Pending {
        int open = 0;
        QStringList problems;
        std::function<void(const Result &)> done;
    };

    void call(const QDBusConnection &bus, const QString &busName, const QDBusMessage &message,
        const std::shared_ptr<Pending> &pending, const std::function<bool(const QDBusMessage &)> &take)
    {
        // A bus that is down adds a problem but no count, since no reply will come to settle it.
        if (!bus.isConnected()) {
            pending->problems.append(QStringLiteral("%1 not available (%2)").arg(busName, bus.lastError().message()));
            return;
        }
        ++pending->open;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, callTimeoutMs), this);
        const QString service = message.service();
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, pending, busName, service, take](QDBusPendingCallWatcher *) {
                watcher->deleteLater();
                const QDBusMessage reply = watcher->reply();
                // The order matters: take sees only replies that are not errors, and its false
                // means the reply could not be used.
                if (reply.type() == QDBusMessage::ErrorMessage || !take(reply)) {
                    const QString why = reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage()
                                                                                   : QStringLiteral("no usable reply");
                    pending->problems.append(QStringLiteral("%1 on the %2: %3").arg(service, busName, why));
                }
                settle(pending);
            });
    }

    void settle(const std::shared_ptr<Pending> &pending)
    {
        // With both calls sent the count is 3: request() brings it to 2, the first answer to 1,
        // the second to 0, and only then is done called.
        if (--pending->open > 0)
            return;
        // A copy, so the problems belong to this request alone while the held flags stay in
        // m_result.
        Result result = m_result;
        result.problems = pending->problems;
        if (pending->done)
            pending->done(result);
    }

    QDBusConnection m_session;
    QDBusConnection m_system;
    uint m_cookie = 0;
    QDBusUnixFileDescriptor m_sleepDescriptor;
    Result m_result;
};

std::atomic<IKeepAwake *> overrideKeepAwake { nullptr };
} // namespace

IKeepAwake &keepAwake()
{
    // Checked before the static below, so no bus is contacted while an override is set.
    if (IKeepAwake *fake = overrideKeepAwake.load())
        return *fake;
    static KeepAwakeDBus real { QDBusConnection::sessionBus(), QDBusConnection::systemBus() };
    return real;
}

void setKeepAwakeOverride(IKeepAwake *fake)
{
    overrideKeepAwake.store(fake);
}

std::unique_ptr<IKeepAwake> makeDBusKeepAwake(const QDBusConnection &session, const QDBusConnection &system)
{
    return std::make_unique<KeepAwakeDBus>(session, system);
}
