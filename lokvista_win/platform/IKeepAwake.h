#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QDBusConnection;

// Keeps the display and the system awake for the rest of the run: an inhibition of the screen saver on
// the session bus and a "block" inhibitor of idle and sleep from login1 on the system bus. Neither is
// ever withdrawn; both end with the process (its bus connection and its descriptor close).
class IKeepAwake
{
public:
    struct Result {
        bool displayHeld = false; // a screen-saver cookie is held
        bool sleepHeld = false; // a login1 inhibitor descriptor is held
        QStringList problems; // one entry per request that failed: no bus, no service, refused
    };

    virtual ~IKeepAwake() = default;
    // Returns at once; done runs once on the calling thread, when both buses have answered or failed
    // (at once when neither bus is there). Needs the calling thread's event loop.
    virtual void request(
        const QString &application, const QString &reason, const std::function<void(const Result &)> &done)
        = 0;
};

// The machine's (the session and system buses; made on first use, after the application object), or the
// override a test installed.
IKeepAwake &keepAwake();
// nullptr restores the real one; the caller keeps ownership.
void setKeepAwakeOverride(IKeepAwake *fake);
// Over any two connections, for tests.
std::unique_ptr<IKeepAwake> makeDBusKeepAwake(const QDBusConnection &session, const QDBusConnection &system);
