/*
 * Checks what IKvLogConfig writes to the error stream while no log file is set up, and when it
 * stays silent. The text of each form of call is captured within the test process. Whether a line
 * appears at all can depend on the environment variable KV_DEBUG_OUTPUT or on an attached tracer,
 * so those cases run as scenarios in processes of their own, with the variable removed or set. One
 * scenario has itself traced by a child, with two pipes keeping the two in step.
 */
#include "KvTestSupport.h"

#include <Mirtavel/IKvError.h>
#include <Mirtavel/IKvLogConfig.h>

#include <QtTest>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Mirtavel;

namespace
{
// Expected in front of lines from Info, Warning, Fatal and Printf, but not from DebugPrintf. The
// wording is compared byte for byte, so it has to stay exactly as it is.
const QByteArray notice = "The log isn't initialize.\n";

int viaVaList(const char *format, ...) __attribute__((format(printf, 1, 2)));
int viaVaList(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = IKvLogConfig::Warning(format, args);
    va_end(args);
    return result;
}
// What a debugger sees: a child of this process seizes it (no stop), and the line is written while it is
// attached. The tracer's answer of a moment ago is kept for a second, so the line waits that long.
// 77: tracing is not permitted here.
KV_SCENARIO(lineUnderTracer)
{
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    // ready carries the child's one-byte answer; hold carries no data and keeps the child attached
    // until this process closes its writing end.
    int ready[2], hold[2];
    CHECK(::pipe2(ready, O_CLOEXEC) == 0 && ::pipe2(hold, O_CLOEXEC) == 0);
    const pid_t tracer = ::fork();
    CHECK(tracer >= 0);
    if (tracer == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        // The parent is the scenario process itself. The prctl call made before the fork lets the
        // child attach where the system otherwise allows that only to ancestors.
        const char seized = ::ptrace(PTRACE_SEIZE, ::getppid(), nullptr, nullptr) == 0 ? 'y' : 'n';
        [[maybe_unused]] ssize_t ignored = ::write(ready[1], &seized, 1);
        char none;
        ignored = ::read(hold[0], &none, 1); // until the tracee closes its end; exiting detaches it
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char seized = 'n';
    // This process has closed its copy of the writing end, so a child that dies without answering
    // ends the read with 0 instead of blocking it.
    const bool answered = ::read(ready[0], &seized, 1) == 1;
    if (answered && seized == 'y') {
        QThread::msleep(1100);
        IKvLogConfig::Info("%s", "watched");
    }
    ::close(hold[1]);
    // hold[1] has to be closed before the wait: the child leaves its read only at end of file, and
    // waiting first would block both for good.
    int status = 0;
    ::waitpid(tracer, &status, 0);
    return answered && seized == 'y' ? 0 : 77;
}

KV_SCENARIO(oneLine)
{
    IKvLogConfig::Warning(std::string("seen?"));
    IKvLogConfig::DebugPrintf("%s", "debug");
    return 0;
}
} // namespace

class tst_KvLogConfig : public QObject
{
    Q_OBJECT

private slots:
    void linesWithoutLogFile_data();
    void linesWithoutLogFile();
    void literalZeroTakesTheVariadicForm();
    void nullErrorSendsNothing();
    void silentUnlessWatched();
};

void tst_KvLogConfig::linesWithoutLogFile_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("Info format") << 0 << notice + "x=5\n";
    QTest::newRow("Warning string") << 1 << notice + "abc\n";
    QTest::newRow("Fatal error record") << 2
                                        << notice
            + "File: f\nLine number: 3\nFunction: g\nStatus: Failure \n"
              "Error code: -1\nError title: Error\nError description: bad\n\n";
    QTest::newRow("Printf with a level") << 3 << notice + "lvl 1\n";
    QTest::newRow("va_list form") << 4 << notice + "v 7 w\n";
    QTest::newRow("DebugPrintf keeps one line feed") << 5 << QByteArray("abc\n");
    QTest::newRow("DebugPrintf adds a line feed") << 6 << QByteArray("abc\n");
    QTest::newRow("DebugPrintf string adds nothing") << 7 << QByteArray("abc");
    QTest::newRow("DebugPrintf empty message: notice, then the raw format")
        << 8 << QByteArray("Failed to calc output buffer.\n%s");
}

void tst_KvLogConfig::linesWithoutLogFile()
{
    QFETCH(int, form);
    const auto error = IKvError::MallocError("f", 3, "g", -1, "Error", "bad");
    // Starts at a value that no row accepts, so a form without a matching case fails the
    // comparison with 0.
    int result = -1;
    KvTest::StderrCapture capture;
    switch (form) {
    case 0:
        result = IKvLogConfig::Info("x=%d", 5);
        break;
    case 1:
        result = IKvLogConfig::Warning(std::string("abc"));
        break;
    case 2:
        result = IKvLogConfig::Fatal(error);
        break;
    case 3:
        result = IKvLogConfig::Printf(IKvLogConfig::LogDebug, "lvl %d", 1);
        break;
    case 4:
        result = viaVaList("v %d %s", 7, "w");
        break;
    case 5:
        result = IKvLogConfig::DebugPrintf("abc\n");
        break;
    case 6:
        result = IKvLogConfig::DebugPrintf("%s", "abc");
        break;
    case 7:
        result = IKvLogConfig::DebugPrintf(std::string("abc"));
        break;
    case 8:
        result = IKvLogConfig::DebugPrintf("%s", "");
        break;
    }
    QCOMPARE(result, 0);
    QTEST(capture.text(), "expected");
}

void tst_KvLogConfig::literalZeroTakesTheVariadicForm()
{
    // 0 converts to the va_list parameter (a pointer here); the call must still print the number.
    KvTest::StderrCapture capture;
    IKvLogConfig::Info("%d", 0);
    IKvLogConfig::Warning("%d", 0);
    IKvLogConfig::Fatal("%d", 0);
    IKvLogConfig::Printf("%d", 0);
    IKvLogConfig::Printf(IKvLogConfig::LogWarning, "%d", 0);
    // DebugPrintf is the one form here without the notice, which is why one "0\n" in the expected
    // text stands alone.
    IKvLogConfig::DebugPrintf("%d", 0);
    IKvLogConfig::Info("%p", nullptr);
    QCOMPARE(capture.text(),
        notice + "0\n" + notice + "0\n" + notice + "0\n" + notice + "0\n" + notice + "0\n" + "0\n" + notice
            + "(nil)\n");
}

void tst_KvLogConfig::nullErrorSendsNothing()
{
    KvTest::StderrCapture capture;
    QCOMPARE(IKvLogConfig::Warning(std::shared_ptr<const IKvError>()), 0);
    QCOMPARE(IKvLogConfig::DebugPrintf(std::shared_ptr<const IKvError>()), 0);
    QCOMPARE(capture.text(), QByteArray());
}

void tst_KvLogConfig::silentUnlessWatched()
{
    // A variable inherited from the caller could switch the output on, so it is removed for the
    // silent and the traced run.
    QProcessEnvironment nobody = QProcessEnvironment::systemEnvironment();
    nobody.remove("KV_DEBUG_OUTPUT");
    const KvTest::ScenarioResult unwatched = KvTest::runScenario("oneLine", {}, nobody);
    QVERIFY(unwatched.finished);
    QCOMPARE(unwatched.exitCode, 0);
    QCOMPARE(unwatched.err, QByteArray());
    QCOMPARE(unwatched.out, QByteArray());

    QProcessEnvironment asked = nobody;
    asked.insert("KV_DEBUG_OUTPUT", "1");
    const KvTest::ScenarioResult shown = KvTest::runScenario("oneLine", {}, asked);
    QCOMPARE(shown.exitCode, 0);
    QCOMPARE(shown.err, notice + "seen?\ndebug\n");

    const KvTest::ScenarioResult traced = KvTest::runScenario("lineUnderTracer", {}, nobody);
    QVERIFY(traced.finished);
    // Has to come before the comparison with 0: code 77 means that the child could not attach,
    // which says nothing about the log.
    if (traced.exitCode == 77)
        QSKIP("a process may not trace another here");
    QCOMPARE(traced.exitCode, 0);
    QCOMPARE(traced.err, notice + "watched\n");
}

KV_TEST_MAIN(tst_KvLogConfig)
#include "tst_KvLogConfig.moc"
