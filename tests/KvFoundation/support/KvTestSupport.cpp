/*
 * Reruns the test's own executable for scenarios and captures standard error, with small helpers
 * for shared memory paths and locales. Registrars fill a table before main, runScenario() starts
 * the child with a flag and a name, and dispatch() in that child looks the name up and calls the
 * function. The table therefore has to be filled in the same way in parent and child, which using
 * one executable ensures.
 */
#include "KvTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace KvTest
{
namespace
{
    constexpr char scenarioFlag[] = "--kv-scenario";

    QMap<QString, Scenario> &scenarios()
    {
        // Built on first use, so registrars running during static initialization in other source
        // files find a ready table.
        static QMap<QString, Scenario> table;
        return table;
    }
} // namespace

StderrCapture::StderrCapture()
{
    std::fflush(stderr);
    char name[] = "/tmp/kv-stderr-XXXXXX";
    if (const char *tmp = std::getenv("TMPDIR"); tmp && *tmp) {
        QByteArray path = QByteArray(tmp) + "/kv-stderr-XXXXXX";
        m_file = ::mkstemp(path.data());
        // Unlinked at once: the open descriptor keeps the data, and nothing stays behind even
        // after a crash.
        if (m_file >= 0)
            ::unlink(path.constData());
    } else {
        m_file = ::mkstemp(name);
        if (m_file >= 0)
            ::unlink(name);
    }
    m_saved = ::dup(STDERR_FILENO);
    ::dup2(m_file, STDERR_FILENO);
}

StderrCapture::~StderrCapture()
{
    // Flushed before the old descriptor returns, or buffered text would land on the real standard
    // error.
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    ::close(m_file);
}

QByteArray StderrCapture::text() const
{
    std::fflush(stderr);
    QByteArray bytes;
    char buffer[4096];
    ssize_t got;
    off_t at = 0;
    // pread leaves the file offset alone. Descriptor 2 shares that offset, so moving it would make
    // later output overwrite earlier text.
    while ((got = ::pread(m_file, buffer, sizeof buffer, at)) > 0) {
        bytes.append(buffer, got);
        at += got;
    }
    return bytes;
}

ScenarioRegistrar::ScenarioRegistrar(const char *name, Scenario scenario)
{
    scenarios().insert(QString::fromLatin1(name), scenario);
}

ScenarioResult runScenario(const QString &name, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), QStringList { scenarioFlag, name } + arguments);
    ScenarioResult result;
    if (!child.waitForStarted(60000))
        return result;
    child.closeWriteChannel();
    // A child killed here ends by a signal, so exitStatus() is not NormalExit and finished stays
    // false.
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
    }
    result.finished = child.exitStatus() == QProcess::NormalExit;
    result.exitCode = child.exitCode();
    result.out = child.readAllStandardOutput();
    result.err = child.readAllStandardError();
    return result;
}

int dispatch(int argc, char **argv, const std::function<int(int, char **)> &tests)
{
    // Checked before the tests run, so QTest does not see the flag. For example "--kv-scenario
    // read k=1" calls read with the single argument "k=1".
    if (argc >= 3 && std::strcmp(argv[1], scenarioFlag) == 0) {
        const Scenario scenario = scenarios().value(QString::fromLocal8Bit(argv[2]));
        if (!scenario) {
            std::fprintf(stderr, "no scenario %s\n", argv[2]);
            return 127;
        }
        QStringList arguments;
        for (int i = 3; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        const int code = scenario(arguments);
        std::fflush(stdout);
        return code;
    }
    return tests(argc, argv);
}

QString sharedObjectPath(const QString &stem)
{
    QString path = QStringLiteral("/dev/shm/%1.%2").arg(stem).arg(geteuid());
#ifdef KV_TEST_HOOKS
    // Stem "Name", uid 1000 and suffix "t1" give /dev/shm/Name.1000.t1.
    const QByteArray suffix = qgetenv("KV_SHM_SUFFIX");
    if (!suffix.isEmpty())
        path += "." + QString::fromLatin1(suffix);
#endif
    return path;
}

bool testHooks()
{
#ifdef KV_TEST_HOOKS
    return true;
#else
    return false;
#endif
}

bool LocaleFolder::make(const QString &locale, const QString &charmap, QString *error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    QProcess localedef;
    localedef.setProcessChannelMode(QProcess::MergedChannels);
    const QString name = locale + "." + charmap;
    // The slash in the output path makes localedef write a folder there instead of adding to the
    // system's archive.
    localedef.start(QStringLiteral("localedef"), { "-i", locale, "-f", charmap, m_dir.filePath(name) });
    if (!localedef.waitForStarted(30000)) {
        *error = QStringLiteral("localedef cannot be started (Debian package locales)");
        return false;
    }
    localedef.waitForFinished(120000);
    // localedef may exit 1 for mere warnings; what counts is a usable locale folder.
    if (!QFile::exists(m_dir.filePath(name + "/LC_NUMERIC"))) {
        *error = QStringLiteral("localedef made no %1: %2").arg(name, QString::fromLocal8Bit(localedef.readAll()));
        return false;
    }
    return true;
}
} // namespace KvTest
