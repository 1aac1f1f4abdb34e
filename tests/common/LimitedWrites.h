#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

// A full disk as a writer meets it, without mounting anything: the test program runs the current test
// function (and data row) again in a child process whose files cannot grow past a few bytes. SIGXFSZ is
// ignored there, so a write past the limit fails with EFBIG as it would with ENOSPC instead of killing
// the child. The function tells its two roles apart with inLimitedChild(); paths reach the child in the
// environment, since its own temporary folders are not the parent's.
namespace limitedwrites
{
inline const char *childVariable()
{
    return "LV_LIMITED_WRITES_CHILD";
}

inline bool inLimitedChild()
{
    return qEnvironmentVariableIsSet(childVariable());
}

struct ChildRun {
    int exitCode = -1; // the child's test result: 0 when every check it made passed
    QByteArray output;
};

inline ChildRun runInLimitedChild(qint64 maxFileBytes, const QProcessEnvironment &extra = QProcessEnvironment())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    environment.insert(QString::fromLatin1(childVariable()), QStringLiteral("1"));
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        function += QLatin1Char(':') + QString::fromUtf8(QTest::currentDataTag());

    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({ function });
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const rlim_t limit = rlim_t(maxFileBytes);
    // Runs between fork and exec: only calls that are safe there.
    child.setChildProcessModifier([limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit bound {
        };
        ::getrlimit(RLIMIT_FSIZE, &bound);
        bound.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &bound);
    });
    ChildRun run;
    child.start();
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
    }
    run.output = child.readAll();
    if (child.exitStatus() == QProcess::NormalExit)
        run.exitCode = child.exitCode();
    return run;
}
} // namespace limitedwrites
