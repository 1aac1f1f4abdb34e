// The log file and the crash-report writer. Setting up the log is once per process and a crash ends it,
// so every case runs as a child process; a crashing child runs without AddressSanitizer's own handlers
// of the fatal signals, so ours is the one that meets them.
#include "KvTestSupport.h"

#include <Mirtavel/IKvLogConfig.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Mirtavel;

namespace
{
const QString dumpPattern = QStringLiteral(R"(^\d{8}_\d\dh\d\dm\d\ds(\d{3}|\d\d| \d)ms_[0-9a-zA-Z]{10}\.dmp$)");
const QString linePrefix = QStringLiteral(R"(\[[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3]\d \d\d:\d\d:\d\d \d{4} )");

// A real fault, not a raised signal: the handler must let it happen again after writing.
void crash(const QString &kind)
{
    std::fflush(nullptr);
    if (kind == "abort")
        std::abort();
    if (kind == "raised SIGFPE")
        raise(SIGFPE);
    if (kind == "bus error") {
        // A page of a file past its end.
        char path[] = "/tmp/kv-bus-XXXXXX";
        const int fd = mkstemp(path);
        unlink(path);
        auto *page = static_cast<volatile char *>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
        page[0] = 1;
    }
    auto *page = static_cast<volatile int *>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    *page = 1;
}

void reporter(int signal)
{
    const char text[] = "earlier handler ran\n";
    (void)!write(STDOUT_FILENO, text, sizeof text - 1);
    ::signal(signal, SIG_DFL);
    if (signal != SIGSEGV && signal != SIGBUS)
        raise(signal);
}

QProcessEnvironment crashEnvironment()
{
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS",
        environment.value("ASAN_OPTIONS") + ":handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0");
    return environment;
}

QStringList dumps(const QString &folder)
{
    return QDir(folder).entryList({ "*.dmp" }, QDir::Files | QDir::System);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Somebody else's file, which a link under a name of ours points at.
bool writeVictim(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("precious") == 8;
}

// The log's stem for a point in local time: "%m_%d_%Y %H-%M-%S".
QString logStem(const QDateTime &when)
{
    return when.toString("MM_dd_yyyy HH-mm-ss");
}
} // namespace

// arguments: folder, crash kind ("" for none), "no handler" to set up without the crash writer,
// "reporter" to install an earlier handler first.
KV_SCENARIO(logLines)
{
    const QString folder = arguments.value(0);
    const QString kind = arguments.value(1);
    if (arguments.contains("reporter")) {
        for (int signal : { SIGSEGV, SIGBUS, SIGFPE, SIGABRT })
            ::signal(signal, reporter);
    }
    const bool handler = !arguments.contains("no handler");
    if (!(handler ? IKvLogConfig::InitializeLogConfig(folder.toStdString())
                  : IKvLogConfig::InitializeLogConfig(folder.toStdString(), false)))
        return 1;
    if (IKvLogConfig::InitializeLogConfig("/elsewhere"))
        return 2; // once per process
    std::printf("%s\n", IKvLogConfig::GetLogPathFile().c_str());
    const int warning = IKvLogConfig::Warning(std::string("abc"));
    const int unknown = IKvLogConfig::Printf(IKvLogConfig::LogLevel(7), "seven %d", 7);
    const int debug = IKvLogConfig::Printf(IKvLogConfig::LogDebug, "dé %s", "bug");
    const std::string emptyFormat;
    const int none
        = IKvLogConfig::Info(static_cast<const char *>(nullptr)) + IKvLogConfig::Warning(emptyFormat.c_str());
    const int empty = IKvLogConfig::Fatal("%s", ""); // a format that prints nothing still makes a line
    IKvLogConfig::FlushBuffer();
    std::printf("%d %d %d %d %d\n", warning, unknown, debug, none, empty);
    if (!kind.isEmpty())
        crash(kind);
    return 0;
}

KV_SCENARIO(lineThroughALink)
{
    if (!IKvLogConfig::InitializeLogConfig(arguments.value(0).toStdString(), false))
        return 1;
    const QString log = QString::fromStdString(IKvLogConfig::GetLogPathFile());
    IKvLogConfig::Info("first");
    // Somebody puts a link where the log was: the next line must not go through it.
    if (!QFile::remove(log) || !QFile::link(arguments.value(1), log))
        return 2;
    const int through = IKvLogConfig::Info("second");
    // A log removed while the process runs is simply made again.
    if (!QFile::remove(log))
        return 3;
    const int again = IKvLogConfig::Info("third");
    std::printf("%d %d\n", through, again);
    return 0;
}

class tst_KvLogFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void withoutLogFile();
    void linesIntoTheFile();
    void crashLeavesAReport_data();
    void crashLeavesAReport();
    void noReportWithoutTheWriter();
    void missingFolder();
    void reportThatCannotBeMadeIsLogged();
    void plantedNamesAreNeverWrittenThrough();
    void twoProcessesInOneSecond();
    void lineNeverFollowsALink();

private:
    KvTest::ScenarioResult run(const QStringList &arguments,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
        const QString &scenario = "logLines");
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_KvLogFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

KvTest::ScenarioResult tst_KvLogFile::run(
    const QStringList &arguments, const QProcessEnvironment &environment, const QString &scenario)
{
    return KvTest::runScenario(scenario, arguments, environment);
}

void tst_KvLogFile::withoutLogFile()
{
    KvTest::StderrCapture capture;
    QCOMPARE(IKvLogConfig::GetLogPathFile(), std::string());
    IKvLogConfig::FlushBuffer();
    QCOMPARE(capture.text(), QByteArray("The log isn't initialize.\nThe log isn't initialize.\n"));
}

void tst_KvLogFile::linesIntoTheFile()
{
    const auto result = run({ m_dir->path(), "" });
    QVERIFY2(result.finished && result.exitCode == 0, result.err.constData());
    const QList<QByteArray> out = result.out.split('\n');
    const QString log = QString::fromUtf8(out.value(0));
    QCOMPARE(QFileInfo(log).path(), m_dir->path());
    QVERIFY(QRegularExpression(R"(^\d\d_\d\d_\d{4} \d\d-\d\d-\d\d\.log$)").match(QFileInfo(log).fileName()).hasMatch());
    // Characters of the message and its line feed; nothing written for a null or empty format.
    QCOMPARE(out.value(1), QByteArray("5 8 7 0 1"));
    QCOMPARE(QFileInfo(log).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const QString text = QString::fromUtf8(contents(log));
    const QRegularExpression lines("^" + linePrefix + R"(Warning\] abc\r\n\r\n)" + linePrefix
        + R"(Unknown:\] seven 7\r\n)" + linePrefix + R"(Debug\] dé bug\r\n)" + linePrefix + R"(Fatal\] \r\n$)");
    QVERIFY2(lines.match(text).hasMatch(), qPrintable(text));
    // A debug line also goes to the debugger output; nothing else does once the log is set up.
    QCOMPARE(result.err, QByteArray("dé bug\n"));
    QVERIFY(dumps(m_dir->path()).isEmpty());
}

void tst_KvLogFile::crashLeavesAReport_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("reporter");
    QTest::newRow("segmentation fault") << "fault" << int(SIGSEGV) << false;
    QTest::newRow("bus error") << "bus error" << int(SIGBUS) << false;
    QTest::newRow("abort") << "abort" << int(SIGABRT) << false;
    QTest::newRow("raised SIGFPE") << "raised SIGFPE" << int(SIGFPE) << false;
    QTest::newRow("fault, earlier handler runs too") << "fault" << int(SIGSEGV) << true;
    QTest::newRow("abort, earlier handler runs too") << "abort" << int(SIGABRT) << true;
}

void tst_KvLogFile::crashLeavesAReport()
{
    QFETCH(QString, kind);
    QFETCH(int, signal);
    QFETCH(bool, reporter);
    QStringList arguments { m_dir->path(), kind };
    if (reporter)
        arguments << "reporter";
    const auto result = run(arguments, crashEnvironment());
    QVERIFY2(!result.finished, result.err.constData());
    QCOMPARE(result.exitCode, signal); // died by the signal itself
    QCOMPARE(result.out.contains("earlier handler ran"), reporter);
    const QStringList reports = dumps(m_dir->path());
    QCOMPARE(reports.size(), 1);
    QVERIFY2(QRegularExpression(dumpPattern).match(reports[0]).hasMatch(), qPrintable(reports[0]));
    const QString report = m_dir->filePath(reports[0]);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(report).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    const QByteArray text = contents(report);
    const char *names[] = { "", "", "", "", "SIGILL", "", "SIGABRT", "SIGBUS", "SIGFPE", "", "", "SIGSEGV" };
    QVERIFY(text.startsWith(QByteArray("Signal: ") + names[signal] + " (" + QByteArray::number(signal) + ")\n"));
    QVERIFY(text.contains("\nBacktrace:\n") && text.contains("\nMemory map:\n") && text.contains("[stack]"));
    // The lines before the crash are in the log.
    QVERIFY(contents(QString::fromUtf8(result.out.split('\n').value(0))).contains("Warning] abc\r\n"));
}

void tst_KvLogFile::noReportWithoutTheWriter()
{
    const auto result = run({ m_dir->path(), "fault", "no handler" }, crashEnvironment());
    QVERIFY(!result.finished);
    QCOMPARE(result.exitCode, int(SIGSEGV));
    QVERIFY(dumps(m_dir->path()).isEmpty());
}

void tst_KvLogFile::missingFolder()
{
    // The log stays set up with its path; every line, and the crash writer's failure, says so on the
    // standard output instead.
    const QString folder = m_dir->filePath("missing");
    const auto result = run({ folder, "fault" }, crashEnvironment());
    QVERIFY(!result.finished);
    QCOMPARE(result.exitCode, int(SIGSEGV));
    const QList<QByteArray> out = result.out.split('\n');
    QVERIFY(out.value(0).startsWith(QFile::encodeName(folder) + "/"));
    QCOMPARE(out.value(1), QByteArray("failed to open log file " + out.value(0) + "."));
    QCOMPARE(result.out.count("failed to open log file"), 7); // 5 lines, the notice-free flush, the crash
    QVERIFY(!QFile::exists(folder));
}

void tst_KvLogFile::reportThatCannotBeMadeIsLogged()
{
    // A folder so deep that the log's name still fits in a path and the report's longer name does not.
    QString folder = m_dir->path();
    while (folder.size() < 4060 - 201)
        folder += "/" + QString(200, 'd');
    folder += "/" + QString(4060 - folder.size() - 1, 'e');
    QCOMPARE(folder.size(), 4060);
    QVERIFY(QDir().mkpath(folder));
    const auto result = run({ folder, "fault" }, crashEnvironment());
    QCOMPARE(result.exitCode, int(SIGSEGV));
    QVERIFY(dumps(folder).isEmpty());
    const QByteArray log = contents(QString::fromUtf8(result.out.split('\n').value(0)));
    QVERIFY2(
        QRegularExpression(linePrefix
            + R"(Info\] Failed to create dump file\. File: \S*KvDumpCrash\.cpp\r\nLine number: \d+\r\n)"
              R"(Function: UnhandledHandler\r\nStatus: Failure \r\nError code: 36\r\nError title: Window system last )"
              R"(error\r\nError description: UnhandledHandler failed with error 36: File name too long\r\n\r\n$)")
            .match(QString::fromUtf8(log))
            .hasMatch(),
        log.right(400).constData());
}

void tst_KvLogFile::plantedNamesAreNeverWrittenThrough()
{
    // Links under the names the next seconds would give the log and the reports, pointing at a file of
    // somebody else's. The log takes the next "_1", the report a new random part; the file stays as it was.
    const QString victim = m_dir->filePath("victim");
    const QString folder = m_dir->filePath("logs");
    QVERIFY(writeVictim(victim) && QDir().mkpath(folder));
    const QString random = "Planted123";
    const QByteArray target = QFile::encodeName(victim);
    const auto plant = [&](const QString &name) {
        return ::symlink(target.constData(), QFile::encodeName(folder + "/" + name).constData()) == 0;
    };
    // Planted until the names of the next 20 s are taken when the program starts, however slow the machine.
    const QDateTime start = QDateTime::currentDateTime();
    QDateTime local = start;
    while (local < QDateTime::currentDateTime().addSecs(20)) {
        QVERIFY2(local < start.addSecs(600), "planting a second's names takes longer than a second");
        QVERIFY(plant(logStem(local) + ".log"));
        const QString stamp = local.toUTC().toString("yyyyMMdd_HH'h'mm'm'ss's'");
        for (int ms = 0; ms < 1000; ++ms)
            QVERIFY(plant(stamp + QString("%1").arg(ms, 2, 10, QChar(' ')) + "ms_" + random + ".dmp"));
        local = local.addSecs(1);
    }
    auto environment = crashEnvironment();
    environment.insert("KV_DUMP_RANDOM_PART", random);
    const auto result = run({ folder, "fault" }, environment);
    QCOMPARE(result.exitCode, int(SIGSEGV));
    QCOMPARE(contents(victim), QByteArray("precious"));
    const QString log = QString::fromUtf8(result.out.split('\n').value(0));
    QVERIFY2(log.endsWith("_1.log"), qPrintable(log));
    QVERIFY(QFileInfo(log).isFile() && !QFileInfo(log).isSymLink());
    QVERIFY(contents(log).contains("Warning] abc"));
    QStringList reports;
    for (const QFileInfo &entry : QDir(folder).entryInfoList({ "*.dmp" }, QDir::Files | QDir::System)) {
        if (!entry.isSymLink())
            reports << entry.fileName();
    }
    QCOMPARE(reports.size(), 1);
    QVERIFY(QRegularExpression(dumpPattern).match(reports[0]).hasMatch());
    QVERIFY(!reports[0].contains(random));
}

void tst_KvLogFile::twoProcessesInOneSecond()
{
    // Started together, with the same random part: two logs ("_1" when they share a second) and two
    // reports (a new random part when they share a millisecond).
    auto environment = crashEnvironment();
    environment.insert("KV_DUMP_RANDOM_PART", "SameRandom");
    QProcess first, second;
    for (QProcess *child : { &first, &second }) {
        child->setProcessEnvironment(environment);
        child->start(QCoreApplication::applicationFilePath(), { "--kv-scenario", "logLines", m_dir->path(), "fault" });
    }
    for (QProcess *child : { &first, &second }) {
        QVERIFY(child->waitForFinished(120000));
        QCOMPARE(child->exitStatus(), QProcess::CrashExit);
    }
    const QStringList logs = QDir(m_dir->path()).entryList({ "*.log" });
    QCOMPARE(logs.size(), 2);
    if (logs[0].left(19) == logs[1].left(19))
        QVERIFY(logs[0].endsWith("_1.log") || logs[1].endsWith("_1.log"));
    QCOMPARE(dumps(m_dir->path()).size(), 2);
}

void tst_KvLogFile::lineNeverFollowsALink()
{
    const QString victim = m_dir->filePath("victim");
    const QString folder = m_dir->filePath("logs");
    QVERIFY(writeVictim(victim) && QDir().mkpath(folder));
    const auto result = run({ folder, victim }, QProcessEnvironment::systemEnvironment(), "lineThroughALink");
    QVERIFY2(result.finished && result.exitCode == 0, result.err.constData());
    QVERIFY(result.out.startsWith("failed to open log file " + QFile::encodeName(folder)));
    QVERIFY(result.out.endsWith("0 6\n"));
    QCOMPARE(contents(victim), QByteArray("precious"));
    const QStringList logs = QDir(folder).entryList({ "*.log" });
    QCOMPARE(logs.size(), 1);
    QVERIFY(QRegularExpression("^" + linePrefix + R"(Info\] third\r\n$)")
                .match(QString::fromUtf8(contents(folder + "/" + logs[0])))
                .hasMatch());
}

KV_TEST_MAIN(tst_KvLogFile)
#include "tst_KvLogFile.moc"
