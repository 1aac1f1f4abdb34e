#include "IKeepAwake.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QtTest>

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

// Runs on a private session bus of its own (ctest starts it under dbus-run-session and sets
// LV_PRIVATE_SESSION_BUS); main() points the system bus at the same daemon, where this test plays both
// the screen saver and login1. Without that bus only the no-bus case runs.
namespace
{
const char *screenSaverService = "org.freedesktop.ScreenSaver";
const char *loginService = "org.freedesktop.login1";

class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    QStringList calls;

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        calls.append(application + " | " + reason);
        return 4711;
    }
};

class FakeLogin : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    QStringList calls;
    int readEnd = -1; // the inhibitor's descriptor as login1 would hand it out
    bool refuse = false;

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why, const QString &mode)
    {
        calls.append(QStringList { what, who, why, mode }.join(" | "));
        if (refuse) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Permission denied"));
            return {};
        }
        return QDBusUnixFileDescriptor(readEnd);
    }
};
} // namespace

class tst_KeepAwake : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noBus();
    void busWithoutServices();
    void bothGrantedThroughTheMachinesBuses();
    void descriptorKeptWhileTheObjectLives();
    void refusedInhibitorIsOneProblem();

private:
    IKeepAwake::Result requestAndWait(IKeepAwake &keepAwake);
    // A connected socket pair, not a pipe: a send with MSG_NOSIGNAL to an end nobody holds fails with
    // EPIPE and raises no SIGPIPE, which the test framework's crash handler would otherwise catch.
    static bool descriptorPair(int ends[2]) { return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0; }
    bool privateBus() const { return qEnvironmentVariableIsSet("LV_PRIVATE_SESSION_BUS"); }
    // The services live on a connection of their own, so calls to them cross the bus.
    QDBusConnection services() const { return QDBusConnection(QStringLiteral("fake services")); }

    FakeScreenSaver m_screenSaver;
    FakeLogin m_login;
};

void tst_KeepAwake::initTestCase()
{
    if (!privateBus())
        return;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake services"));
    QVERIFY(bus.isConnected());
    QVERIFY(bus.registerObject("/org/freedesktop/ScreenSaver", &m_screenSaver, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerObject("/org/freedesktop/login1", &m_login, QDBusConnection::ExportAllSlots));
}

IKeepAwake::Result tst_KeepAwake::requestAndWait(IKeepAwake &keepAwake)
{
    IKeepAwake::Result result;
    bool done = false;
    keepAwake.request(QStringLiteral("Quorix Lokvista"), QStringLiteral("Scanning"), [&](const IKeepAwake::Result &r) {
        result = r;
        done = true;
    });
    [&] { QTRY_VERIFY(done); }();
    return result;
}

void tst_KeepAwake::noBus()
{
    const QDBusConnection none
        = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/lokvista-bus"), QStringLiteral("none"));
    QVERIFY(!none.isConnected());
    const auto keepAwake = makeDBusKeepAwake(none, none);
    const IKeepAwake::Result result = requestAndWait(*keepAwake);
    QVERIFY(!result.displayHeld);
    QVERIFY(!result.sleepHeld);
    QCOMPARE(result.problems.size(), 2);
    QVERIFY(result.problems.at(0).startsWith("session bus not available"));
    QVERIFY(result.problems.at(1).startsWith("system bus not available"));
}

void tst_KeepAwake::busWithoutServices()
{
    if (!privateBus())
        QSKIP("needs the private bus ctest starts");
    const IKeepAwake::Result result
        = requestAndWait(*makeDBusKeepAwake(QDBusConnection::sessionBus(), QDBusConnection::systemBus()));
    QVERIFY(!result.displayHeld);
    QVERIFY(!result.sleepHeld);
    QCOMPARE(result.problems.size(), 2);
    QVERIFY(result.problems.filter(screenSaverService).size() == 1);
    QVERIFY(result.problems.filter(loginService).size() == 1);
}

void tst_KeepAwake::bothGrantedThroughTheMachinesBuses()
{
    if (!privateBus())
        QSKIP("needs the private bus ctest starts");
    QVERIFY(services().registerService(screenSaverService));
    QVERIFY(services().registerService(loginService));
    int ends[2];
    QVERIFY(descriptorPair(ends));
    m_login.readEnd = ends[0];
    m_screenSaver.calls.clear();
    m_login.calls.clear();

    // The machine's own keep-awake: main() pointed the system bus at this daemon.
    const IKeepAwake::Result result = requestAndWait(keepAwake());
    QVERIFY2(result.problems.isEmpty(), qPrintable(result.problems.join("; ")));
    QVERIFY(result.displayHeld);
    QVERIFY(result.sleepHeld);
    QCOMPARE(m_screenSaver.calls, QStringList { "Quorix Lokvista | Scanning" });
    QCOMPARE(m_login.calls, QStringList { "sleep:idle | Quorix Lokvista | Scanning | block" });

    close(ends[0]);
    close(ends[1]);
    QVERIFY(services().unregisterService(screenSaverService));
    QVERIFY(services().unregisterService(loginService));
}

void tst_KeepAwake::descriptorKeptWhileTheObjectLives()
{
    if (!privateBus())
        QSKIP("needs the private bus ctest starts");
    QVERIFY(services().registerService(loginService));
    int ends[2];
    QVERIFY(descriptorPair(ends));
    m_login.readEnd = ends[0];

    auto keepAwake = makeDBusKeepAwake(QDBusConnection::sessionBus(), QDBusConnection::systemBus());
    QVERIFY(requestAndWait(*keepAwake).sleepHeld);
    // login1 holds the inhibitor until every copy of the descriptor is closed: with ours gone, the
    // kept one still holds the other end open...
    close(ends[0]);
    QCOMPARE(send(ends[1], "x", 1, MSG_NOSIGNAL), ssize_t(1));
    // ...and once the object is gone nothing does (the service's own copy may take a moment to go).
    keepAwake.reset();
    QTRY_VERIFY(send(ends[1], "x", 1, MSG_NOSIGNAL) < 0 && errno == EPIPE);
    close(ends[1]);
    QVERIFY(services().unregisterService(loginService));
}

void tst_KeepAwake::refusedInhibitorIsOneProblem()
{
    if (!privateBus())
        QSKIP("needs the private bus ctest starts");
    QVERIFY(services().registerService(screenSaverService));
    QVERIFY(services().registerService(loginService));
    m_login.refuse = true;
    const IKeepAwake::Result result
        = requestAndWait(*makeDBusKeepAwake(QDBusConnection::sessionBus(), QDBusConnection::systemBus()));
    m_login.refuse = false;
    QVERIFY(result.displayHeld);
    QVERIFY(!result.sleepHeld);
    QCOMPARE(result.problems, QStringList { "org.freedesktop.login1 on the system bus: Permission denied" });
    QVERIFY(services().unregisterService(screenSaverService));
    QVERIFY(services().unregisterService(loginService));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet("LV_PRIVATE_SESSION_BUS") && qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    QCoreApplication app(argc, argv);
    tst_KeepAwake test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_KeepAwake.moc"
