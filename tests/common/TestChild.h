#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <grp.h>
#include <sys/stat.h>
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

// Runs the current test function again in a child: as root, as an unprivileged user whose temporary, home, data,
// settings and runtime folders are its own (extra adds to its environment); where the test does not run as root, as
// itself. The current test fails with the child's output where the child failed, and skips where no process can
// become that user.
inline void runUnprivileged(const char *role, const QProcessEnvironment &extra = QProcessEnvironment())
{
    if (::geteuid() != 0) {
        const ChildRun child = run(role, extra);
        QVERIFY2(child.exitCode == 0, child.output.constData());
        return;
    }
    QTemporaryDir base(QDir::rootPath() + "tmp/lokvista-unprivileged-XXXXXX");
    QVERIFY(base.isValid());
    QCOMPARE(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    QProcessEnvironment environment = extra;
    const std::pair<const char *, const char *> folders[] = { { "TMPDIR", "tmp" }, { "HOME", "home" },
        { "XDG_DATA_HOME", "data" }, { "XDG_CONFIG_HOME", "config" }, { "XDG_RUNTIME_DIR", "runtime" } };
    for (const auto &[variable, name] : folders) {
        const QString folder = base.filePath(QLatin1String(name));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), nobody, nobody), 0);
        environment.insert(QLatin1String(variable), folder);
    }
    const ChildRun child = runAsNobody(role, environment);
    if (child.exitCode == cannotDrop)
        QSKIP("the test cannot run a process as an unprivileged user here");
    QVERIFY2(child.exitCode == 0, child.output.constData());
}
} // namespace testchild
