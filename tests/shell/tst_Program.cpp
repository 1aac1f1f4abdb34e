// The program as a user starts it: QuorixLokvista on an X server of its own (Xvfb), on an empty profile,
// watched by lv_xwatch until its 602 x 452 window is drawn. Then it is closed as a window manager closes
// it, or sent a fatal signal. Keep-awake is seen on a private session bus (ctest runs this test under
// dbus-run-session with LV_PRIVATE_SESSION_BUS set); without that bus the program gets none.
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace
{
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
        return 17;
    }
};

const QString noBus = QStringLiteral("unix:path=/nonexistent/lokvista-bus");
} // namespace

class tst_Program : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstStartShowsTheWindow();
    void startsWithoutABus();
    void fatalSignalLeavesANote_data();
    void fatalSignalLeavesANote();
    void idleStartSaysNothing();

private:
    struct Run {
        QStringList output; // lv_xwatch's lines
        QString dataFolder;
    };
    // Runs the program on an empty profile under lv_xwatch with its arguments; the profile stays in home.
    Run run(const QTemporaryDir &home, const QStringList &watchArguments, const QString &bus,
        const QString &asanOptions = QString());
    static QStringList logLines(const QString &dataFolder);
    // An empty profile in home, the buses at bus.
    static QProcessEnvironment profile(const QTemporaryDir &home, const QString &bus);
    bool privateBus() const { return qEnvironmentVariableIsSet("LV_PRIVATE_SESSION_BUS"); }

    QProcess m_xvfb;
    QString m_display;
    FakeScreenSaver m_screenSaver;
};

void tst_Program::initTestCase()
{
    if (QStandardPaths::findExecutable("Xvfb").isEmpty())
        QSKIP("Xvfb is not installed");
    // The server writes the display number it took to our standard output.
    m_xvfb.start("Xvfb", { "-displayfd", "1", "-screen", "0", "1366x768x24", "-nolisten", "tcp" });
    QVERIFY(m_xvfb.waitForStarted());
    QByteArray number;
    while (!number.contains('\n') && m_xvfb.waitForReadyRead(30000))
        number += m_xvfb.readAllStandardOutput();
    QVERIFY2(number.contains('\n'), "Xvfb gave no display");
    m_display = ':' + QString::fromLatin1(number.trimmed());

    if (privateBus()) {
        QDBusConnection bus
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake services"));
        QVERIFY(bus.isConnected());
        QVERIFY(bus.registerObject("/org/freedesktop/ScreenSaver", &m_screenSaver, QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService("org.freedesktop.ScreenSaver"));
    }
}

void tst_Program::cleanupTestCase()
{
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(10000);
    }
}

QProcessEnvironment tst_Program::profile(const QTemporaryDir &home, const QString &bus)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *sub : { "home", "config", "data", "cache", "runtime" })
        QDir().mkpath(home.filePath(sub));
    QFile::setPermissions(home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("HOME", home.filePath("home"));
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("XDG_CACHE_HOME", home.filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus);
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", bus);
    return env;
}

tst_Program::Run tst_Program::run(
    const QTemporaryDir &home, const QStringList &watchArguments, const QString &bus, const QString &asanOptions)
{
    QProcessEnvironment env = profile(home, bus);
    env.insert("DISPLAY", m_display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    // libxkbcommon-x11 hands strndup a keymap name that is not NUL-terminated within the given length,
    // which a sanitizer build's strict string checks report inside that library.
    env.insert("ASAN_OPTIONS",
        env.value("ASAN_OPTIONS") + ":intercept_strndup=0" + (asanOptions.isEmpty() ? QString() : ":" + asanOptions));
    // The signal handling options are the sanitizers' common ones: a ThreadSanitizer build reads its own variable.
    if (!asanOptions.isEmpty())
        env.insert("TSAN_OPTIONS", env.value("TSAN_OPTIONS") + ":" + asanOptions);

    QProcess watch;
    watch.setProcessEnvironment(env);
    watch.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QSignalSpy finished(&watch, &QProcess::finished);
    watch.start(QStringLiteral(LV_XWATCH),
        QStringList { "--timeout", "120" } + watchArguments + QStringList { "--", QStringLiteral(LV_PROGRAM) });
    // An event loop, not a blocking wait: the fake screen saver answers the program meanwhile.
    if (!finished.wait(300000))
        watch.kill();
    Run result;
    result.output = QString::fromUtf8(watch.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    result.dataFolder = home.filePath("config/Quorix/Quorix Lokvista");
    return result;
}

QStringList tst_Program::logLines(const QString &dataFolder)
{
    QStringList lines;
    const QDir logs(dataFolder + "/Log");
    for (const QString &name : logs.entryList({ "log_*.log" }, QDir::Files, QDir::Name)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly)) {
            for (const QString &line : QString::fromUtf8(file.readAll()).split(QRegularExpression("\r?\n")))
                lines << line.section("]:", 1);
        }
    }
    return lines;
}

void tst_Program::firstStartShowsTheWindow()
{
    QTemporaryDir home;
    const QString bus = privateBus() ? qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") : noBus;
    const Run run = this->run(home, { "--close" }, bus);

    QCOMPARE(run.output.size(), 3);
    QVERIFY(run.output.at(0).startsWith("expose_ms "));
    QCOMPARE(run.output.at(2), QStringLiteral("exit 0"));
    QVERIFY(QFileInfo(run.dataFolder + "/sentrydb").isDir());
    QVERIFY(QFileInfo(run.dataFolder + "/Log").isDir());

    const QStringList lines = logLines(run.dataFolder);
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.first(), "[Main]: The program is starting to run [4.0.0]" + QString(62, '.'));
    const QStringList systemLines { "Global Thread Pool Max Thread Count: ", "buildAbi: ", "kernelType: ",
        "kernelVersion: ", "prettyProductName: ", "CPU Info: ", "CPU Count: ", "CPU Type: ", "CPU Level: ",
        "CPU Version: ", "Memory used (%%): ", "Memory (MB): ", "Available memory (MB): " };
    int at = -1;
    for (const QString &start : systemLines) {
        const int next
            = lines.indexOf(QRegularExpression("^\\[MainWindows\\]: " + QRegularExpression::escape(start) + ".*"));
        QVERIFY2(next > at, qPrintable(start));
        at = next;
    }
    QVERIFY(lines.contains("[MainWindows]: Program is exit" + QString(57, '.')));
    // The window's destructor wrote the preferences on the way out.
    QVERIFY(QFileInfo(run.dataFolder + "/preferences.cfg").size() > 0);

    if (privateBus()) {
        QCOMPARE(m_screenSaver.calls.size(), 1);
        QVERIFY(m_screenSaver.calls.first().startsWith("Quorix Lokvista | "));
    }
}

void tst_Program::startsWithoutABus()
{
    QTemporaryDir home;
    const Run run = this->run(home, { "--close" }, noBus);
    QCOMPARE(run.output.size(), 3);
    QCOMPARE(run.output.at(2), QStringLiteral("exit 0"));
    const QStringList lines = logLines(run.dataFolder);
    QVERIFY(lines.indexOf(QRegularExpression("^\\[MainWindows\\]: Keep awake not granted: session bus not available.*"))
        >= 0);
}

void tst_Program::fatalSignalLeavesANote_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGSEGV") << int(SIGSEGV) << "SIGSEGV";
    QTest::newRow("SIGABRT") << int(SIGABRT) << "SIGABRT";
}

void tst_Program::fatalSignalLeavesANote()
{
    QFETCH(int, signal);
    QFETCH(QString, name);
    QTemporaryDir home;
    // A sanitizer build would report the fault itself: the program's own handler is what is tested.
    const Run run = this->run(home, { "--signal", QString::number(signal) }, noBus,
        "detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigill=0:handle_sigfpe=0");

    QCOMPARE(run.output.size(), 3);
    QCOMPARE(run.output.at(2), QStringLiteral("signal %1").arg(signal));
    const QStringList notes = QDir(run.dataFolder + "/sentrydb").entryList({ "crash-*.txt" }, QDir::Files);
    QCOMPARE(notes.size(), 1);
    QFile note(run.dataFolder + "/sentrydb/" + notes.first());
    QVERIFY(note.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(note.readAll());
    QVERIFY2(text.startsWith(QStringLiteral("signal: %1 (%2)").arg(name).arg(signal)), qPrintable(text.left(200)));
    QVERIFY(text.contains("release: 4.0.0"));
    const QString trace = text.section("trace:\n", 1);
    QVERIFY2(trace.count('\n') >= 3, qPrintable(text));
    QVERIFY(trace.contains("QuorixLokvista"));
}

void tst_Program::idleStartSaysNothing()
{
    // Started as a user starts it and left alone for six seconds: no line on either channel. The program's
    // diagnostics go to its log file; the libraries' debugger output has nobody watching. No update server
    // is set up, as in a build without one.
    QTemporaryDir home;
    QProcessEnvironment env = profile(home, noBus);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KV_UPDATE_BASE_QUORIX", QString());
    env.insert("KV_UPDATE_BASE_ZERPANI", QString());
    env.remove("KV_DEBUG_OUTPUT");
    // A Release build compiles its debug lines out (QT_NO_DEBUG_OUTPUT); a test build filters them instead.
    env.insert("QT_LOGGING_RULES", "*.debug=false");
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(LV_PROGRAM), QStringList());
    QVERIFY(program.waitForStarted(60000));
    QTest::qWait(6000);
    QCOMPARE(program.state(), QProcess::Running);
    const QByteArray out = program.readAllStandardOutput();
    const QByteArray err = program.readAllStandardError();
    program.kill();
    program.waitForFinished(60000);
    QVERIFY2(out.isEmpty(), out.constData());
    QVERIFY2(err.isEmpty(), err.constData());
}

QTEST_GUILESS_MAIN(tst_Program)
#include "tst_Program.moc"
