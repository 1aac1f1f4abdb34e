#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <functional>

#include <grp.h>
#include <unistd.h>

// The current test function (and data row) run again by the test program in a child process, for what a
// test cannot do to its own process: a limit on file sizes, another user's rights, a kill in mid-save. The
// function tells its two roles apart by the variable naming the child's role; paths reach the child in the
// environment, since its own temporary folders are not the parent's.
namespace testchild
{
inline bool inChild(const char *role)
{
    return qEnvironmentVariableIsSet(role);
}

// The child, set up but not started; modifier (may be empty) runs between fork and exec, where only calls
// that are safe there may be made.
inline void prepare(QProcess &child, const char *role, const QProcessEnvironment &extra = QProcessEnvironment(),
    const std::function<void()> &modifier = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    environment.insert(QString::fromLatin1(role), QStringLiteral("1"));
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        function += QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag());
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({ function });
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    if (modifier)
        child.setChildProcessModifier(modifier);
}

struct ChildRun {
    int exitCode = -1; // the child's test result: 0 when every check it made passed
    QByteArray output;
};

// Runs the child to its end (two minutes at most).
inline ChildRun run(const char *role, const QProcessEnvironment &extra = QProcessEnvironment(),
    const std::function<void()> &modifier = {})
{
    QProcess child;
    prepare(child, role, extra, modifier);
    ChildRun result;
    child.start();
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
    }
    result.output = child.readAll();
    if (child.exitStatus() == QProcess::NormalExit)
        result.exitCode = child.exitCode();
    return result;
}
// An unprivileged user, for what root's rights would hide (an access check, another user's files), and the
// exit code of a child that cannot become it.
constexpr uid_t nobody = 65534;
constexpr int cannotDrop = 77;

// run() as nobody: a test run as root checks there what an ordinary user meets.
inline ChildRun runAsNobody(const char *role, const QProcessEnvironment &extra = QProcessEnvironment())
{
    return run(role, extra, [] {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0
            || ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(cannotDrop);
    });
}
} // namespace testchild
