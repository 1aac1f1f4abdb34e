/*
 * Checks the crash reporter from two sides. Real crashes happen in a child process: main() sees a
 * crash mode among the arguments and runs crashChild() instead of the tests, while the parent
 * waits, then compares how the child died and the note it left in the database folder. What needs
 * no crash (message events, refused options, restored signal handlers, the logger callback) runs
 * in the test process itself. The reporter is one global state with no object to hold, so init()
 * and close() have to pair up in each test, and cleanup() closes whatever a failed check left
 * open.
 */
#include "CrashReporter.h"
#include "TestTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

// The crashing side runs in a child: this same program started as
//   tst_CrashReporter --crash-child <how> <database folder>
//   tst_CrashReporter --crash-child-after-handler <how> <database folder>
namespace
{
// Each level takes at least 1 KiB of stack, so with 8 MiB the fault comes before level 8192.
// Without noinline the compiler could fold several levels into one frame.
__attribute__((noinline)) int overflowStack(int depth)
{
    // Volatile, so the store and the later read must really happen and the array cannot be
    // optimised away.
    volatile char frame[1024];
    frame[0] = char(depth);
    if (depth < 0) // never: it only keeps the compiler from calling the recursion endless
        return 0;
    // Not a tail call: every level keeps its frame.
    return overflowStack(depth + 1) + frame[0];
}

// A handler that was there before the reporter, as a sanitizer's is: it learns whether it got the real
// fault (the bad address) and ends the process in its own way.
void earlierHandler(int signal, siginfo_t *info, void *)
{
    // 16 is the address crashChild() writes to for "segv". Exit code 41 says the fault came
    // through with that address, 40 that the signal arrived but its address was lost, as happens
    // when it is merely raised again.
    if (signal == SIGSEGV)
        _exit(info->si_addr == reinterpret_cast<void *>(uintptr_t(16)) ? 41 : 40);
    // The only other signal this handler is installed for is SIGABRT. Leaving with _exit() also
    // keeps abort() from going on to kill the process itself.
    _exit(50);
}

// Returns only when no crash came about: 3 if the reporter would not start, 4 if the mapping
// failed, 5 if the signal was survived or the kind is unknown. These differ from the codes of
// earlierHandler(), so the parent's failure message shows which step went wrong.
int crashChild(const char *how, const char *database, bool earlier)
{
    // This has to come before init(): the reporter can only pass a signal on to a handler it found
    // in place.
    if (earlier) {
        // The empty braces zero the whole struct, so no further signals are blocked while the
        // handler runs.
        struct sigaction action {
        };
        action.sa_sigaction = earlierHandler;
        // Without SA_SIGINFO the handler is not promised a valid siginfo_t, and the address check
        // in it would read garbage.
        action.sa_flags = SA_SIGINFO;
        sigaction(SIGSEGV, &action, nullptr);
        sigaction(SIGABRT, &action, nullptr);
    }
    // No core file for an expected crash.
    const struct rlimit noCore = { 0, 0 };
    setrlimit(RLIMIT_CORE, &noCore);

    // fatalSignalLeavesNoteAndKills() looks for these very texts in the note, so a change here
    // needs the same change there.
    CrashReporter::Options options;
    options.databasePath = QString::fromLocal8Bit(database);
    options.release = QStringLiteral("9.9.9-test");
    options.handlerPath = QStringLiteral("/opt/lokvista/crashpad_handler");
    options.attachments = { QStringLiteral("/home/someone/Log/log_2026-01-02.log") };
    if (!CrashReporter::init(options))
        return 3;
    // Set after init() on purpose: the note must also carry what became known only while the
    // program was running.
    CrashReporter::setUser(QStringLiteral("user-7"), QStringLiteral("someone@example.org"));

    if (!std::strcmp(how, "segv")) {
        // Not null: the undefined-behaviour checks would stop at a null pointer before the fault.
        // Read through a volatile, so the optimiser cannot see the address is bad and warn about it.
        volatile uintptr_t address = 16;
        *reinterpret_cast<volatile int *>(address) = 1;
    } else if (!std::strcmp(how, "stack")) {
        return overflowStack(0);
    } else if (!std::strcmp(how, "bus")) {
        // A mapping past the end of an empty file: touching it is a bus error.
        const QByteArray path = QByteArray(database) + "/empty";
        // O_TRUNC makes the length 0, so even the first page of the mapping has no file content
        // behind it. The name can go at once, since the open descriptor keeps the file alive. If
        // open() fails, fd is -1, mmap() fails too and the child returns 4.
        const int fd = open(path.constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        unlink(path.constData());
        auto *page = static_cast<volatile char *>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
        return page == MAP_FAILED ? 4 : page[0];
    } else if (!std::strcmp(how, "abort")) {
        std::abort();
    } else if (!std::strcmp(how, "ill")) {
        // No faulting instruction stands behind a raised signal. A handler that just returned
        // would not meet the fault again: the child would run on to the 5 below and the parent
        // would see a normal exit.
        raise(SIGILL);
    } else if (!std::strcmp(how, "fpe")) {
        raise(SIGFPE);
    }
    return 5;
}
} // namespace

namespace
{
// Starts the child and returns at once; waiting is up to the caller. It needs the QCoreApplication
// from main() to find the path of this program.
void startChild(QProcess &child, const QString &mode, const QString &how, const QString &database)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A sanitizer build must leave the fatal signals to the program's own handlers.
    const QString signalsToProgram = QStringLiteral(
        "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:allow_user_segv_handler=1");
    // This replaces an inherited ASAN_OPTIONS, while TSAN_OPTIONS below is kept and extended:
    // "a=1" becomes "a=1:handle_segv=0:...", with the settings needed here last.
    env.insert("ASAN_OPTIONS", signalsToProgram + ":detect_leaks=0");
    const QString tsan = env.value("TSAN_OPTIONS");
    env.insert("TSAN_OPTIONS", tsan.isEmpty() ? signalsToProgram : tsan + ':' + signalsToProgram);
    child.setProcessEnvironment(env);
    // With the program name these make four arguments, the count main() checks for before it takes
    // the crash path.
    child.start(QCoreApplication::applicationFilePath(), { mode, how, database });
}
} // namespace

class tst_CrashReporter : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after every test function and data row, so also after those that never
    // started the reporter in this process. close() therefore has to accept being called with
    // nothing open.
    void cleanup() { CrashReporter::close(); }
    void eventsAreJsonLines();
    void noDatabaseNoInit();
    void fatalSignalLeavesNoteAndKills_data();
    void fatalSignalLeavesNoteAndKills();
    void earlierHandlerStillGetsTheSignal_data();
    void earlierHandlerStillGetsTheSignal();
    void closeRestoresPreviousHandlers();
    void loggerGetsWarningsAlwaysDebugOnlyWhenAsked();

private:
    TestTree tree;
};

// The local backend: message events as JSON lines in the database folder, nothing uploaded.
void tst_CrashReporter::eventsAreJsonLines()
{
    const QString database = tree.path("sentrydb");
    // One of three messages that frame the reporter's lifetime. This one and "late" fall outside
    // init() and close() and must leave no trace, hence the single event expected below.
    CrashReporter::captureMessage(CrashReporter::Level::Info, "early", "before init");
    CrashReporter::Options options;
    options.databasePath = database;
    options.release = "4.0.0";
    QVERIFY(CrashReporter::init(options));
    QCOMPARE(CrashReporter::databasePath(), database);
    CrashReporter::setUser("user-1");
    CrashReporter::captureMessage(
        CrashReporter::Level::Warning, "Feature", "text", QJsonObject { { "k", "v" } }, QJsonObject { { "e", 1 } });
    CrashReporter::close();
    QVERIFY(!CrashReporter::isInitialised());
    QVERIFY(CrashReporter::databasePath().isEmpty());
    CrashReporter::captureMessage(CrashReporter::Level::Error, "late", "after close");

    QList<QJsonObject> written;
    // A file that ends in a newline gives an empty last piece, which is skipped. A broken line
    // would still be appended, as an empty object, and so fail the checks below.
    for (const QByteArray &line : readFile(database + "/events.jsonl").split('\n')) {
        if (!line.isEmpty())
            written.append(QJsonDocument::fromJson(line).object());
    }
    QCOMPARE(written.size(), 1);
    const QJsonObject &event = written.constFirst();
    QCOMPARE(event.value("level").toString(), "warning");
    QCOMPARE(event.value("logger").toString(), "Feature");
    QCOMPARE(event.value("message").toObject().value("formatted").toString(), "text");
    QCOMPARE(event.value("tags").toObject().value("k").toString(), "v");
    QCOMPARE(event.value("extra").toObject().value("e").toInt(), 1);
    QCOMPARE(event.value("release").toString(), "4.0.0");
    QCOMPARE(event.value("user").toObject().value("id").toString(), "user-1");
    QCOMPARE(event.value("event_id").toString().size(), 36);
}

void tst_CrashReporter::noDatabaseNoInit()
{
    // Refusing must also leave the reporter closed, not half started.
    QVERIFY(!CrashReporter::init(CrashReporter::Options {}));
    QVERIFY(!CrashReporter::isInitialised());
}

void tst_CrashReporter::fatalSignalLeavesNoteAndKills_data()
{
    // "how" selects the branch in crashChild(); the other two columns are the signal it must die
    // of and that signal's name in the note.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");

    QTest::newRow("bad address") << "segv" << SIGSEGV << "SIGSEGV";
    // The signal is the same as for a bad address, but here no room is left on the normal stack,
    // so a handler without an alternate stack could not even begin.
    QTest::newRow("stack overflow: the handler has its own stack") << "stack" << SIGSEGV << "SIGSEGV";
    QTest::newRow("mapping past the end of a file") << "bus" << SIGBUS << "SIGBUS";
    QTest::newRow("abort") << "abort" << SIGABRT << "SIGABRT";
    QTest::newRow("illegal instruction") << "ill" << SIGILL << "SIGILL";
    QTest::newRow("arithmetic") << "fpe" << SIGFPE << "SIGFPE";
}

void tst_CrashReporter::fatalSignalLeavesNoteAndKills()
{
    QFETCH(QString, how);
    QFETCH(int, signal);
    QFETCH(QString, name);

    // A new folder for each row, so the count of exactly one note below holds.
    QTemporaryDir database;
    QVERIFY(database.isValid());
    QProcess child;
    startChild(child, "--crash-child", how, database.path());
    QVERIFY(child.waitForStarted());
    // Must be read while the child is known to QProcess: once it has finished, processId() gives
    // 0.
    const qint64 pid = child.processId();
    QVERIFY(child.waitForFinished(120000));

    // On Unix, QProcess reports the signal number as exit code after a crash. A handler that only
    // called _exit(11) would show up as NormalExit here, so the two checks together prove that the
    // signal itself killed the child.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(child.exitCode(), signal); // it died of the signal itself

    const QStringList notes = QDir(database.path()).entryList({ "crash-*.txt" }, QDir::Files);
    QCOMPARE(notes.size(), 1);
    // For pid 4321 this accepts crash-<digits>-4321.txt, which ties the note to this very child.
    QVERIFY(QRegularExpression(QStringLiteral("^crash-\\d+-%1\\.txt$").arg(pid)).match(notes.first()).hasMatch());
    QFile file(QDir(database.path()).filePath(notes.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString note = QString::fromUtf8(file.readAll());
    const QStringList lines = note.split('\n');

    // For abort this is "signal: SIGABRT (6)", and it has to be the very first line.
    QCOMPARE(lines.value(0), QStringLiteral("signal: %1 (%2)").arg(name).arg(signal));
    // The multiline option lets ^ and $ match at each line of the note, not just at its two ends.
    QVERIFY2(
        QRegularExpression("^time: \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$", QRegularExpression::MultilineOption)
            .match(note)
            .hasMatch(),
        qPrintable(note));
    QVERIFY(lines.contains(QStringLiteral("pid: %1").arg(pid)));
    QVERIFY(lines.contains("release: 9.9.9-test"));
    QVERIFY(lines.contains("handler: /opt/lokvista/crashpad_handler"));
    QVERIFY(lines.contains("attachment: /home/someone/Log/log_2026-01-02.log"));
    QVERIFY(lines.contains("user: user-7"));
    QVERIFY(lines.contains("email: someone@example.org"));

    // The trace names this program's frames.
    const int trace = lines.indexOf("trace:");
    // Rules out -1, for no trace at all; index 0 is already taken by the signal line.
    QVERIFY(trace > 0);
    // Every non-blank line after "trace:" counts as a frame, so anything added to the note behind
    // the trace would be counted too.
    const QStringList frames = lines.mid(trace + 1).filter(QRegularExpression("\\S"));
    QVERIFY2(frames.size() >= 3, qPrintable(note));
    QVERIFY2(!frames.filter("tst_CrashReporter").isEmpty(), qPrintable(note));
}

void tst_CrashReporter::earlierHandlerStillGetsTheSignal_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("exitCode");
    // The codes come from earlierHandler(); 40 in place of 41 would mean the signal arrived
    // without its original address.
    QTest::newRow("a fault reaches it with its own address") << "segv" << 41;
    QTest::newRow("abort reaches it") << "abort" << 50;
}

void tst_CrashReporter::earlierHandlerStillGetsTheSignal()
{
    QFETCH(QString, how);
    QTemporaryDir database;
    QProcess child;
    startChild(child, "--crash-child-after-handler", how, database.path());
    QVERIFY(child.waitForFinished(120000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QTEST(child.exitCode(), "exitCode");
    // The earlier handler ends the process and does not come back, so a note can exist only if the
    // reporter wrote it before passing the signal on.
    QCOMPARE(QDir(database.path()).entryList({ "crash-*.txt" }, QDir::Files).size(), 1);
}

void tst_CrashReporter::closeRestoresPreviousHandlers()
{
    // With a null new action sigaction() only reads. What it finds need not be the default action,
    // as QtTest or a sanitizer may have handlers of their own, so the test compares with this
    // state and not with SIG_DFL.
    struct sigaction before[2];
    sigaction(SIGSEGV, nullptr, &before[0]);
    sigaction(SIGABRT, nullptr, &before[1]);

    QTemporaryDir database;
    CrashReporter::Options options;
    options.databasePath = database.path();
    QVERIFY(CrashReporter::init(options));
    struct sigaction during;
    sigaction(SIGSEGV, nullptr, &during);
    // The alternate stack is used only by handlers installed with this flag, so both the flag and
    // the stack queried below are needed to survive a stack overflow.
    QVERIFY(during.sa_flags & SA_ONSTACK);
    QVERIFY(during.sa_sigaction != before[0].sa_sigaction);
    stack_t alternate;
    QCOMPARE(sigaltstack(nullptr, &alternate), 0);
    QVERIFY(!(alternate.ss_flags & SS_DISABLE));

    CrashReporter::close();
    struct sigaction after[2];
    sigaction(SIGSEGV, nullptr, &after[0]);
    sigaction(SIGABRT, nullptr, &after[1]);
    // The flags matter as much as the pointer: the same function put back without SA_SIGINFO would
    // be called in another way.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(after[i].sa_sigaction == before[i].sa_sigaction);
        QCOMPARE(after[i].sa_flags, before[i].sa_flags);
    }
}

namespace
{
// Filled by capture() and never emptied by it, so a test clears it where it starts counting.
QStringList logged;

void capture(CrashReporter::Level level, const char *format, va_list args, void *userData)
{
    // Longer messages are cut to 255 bytes, still with a terminating zero.
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    // Gives "<level> <user data> <text>", such as "3 tag cannot use...". The two strings go in
    // through one arg() call, so a "%3" inside the first would not be taken for a place marker.
    logged.append(QStringLiteral("%1 %2 %3")
                      .arg(int(level))
                      .arg(QString::fromUtf8(static_cast<const char *>(userData)), QString::fromUtf8(text)));
}
} // namespace

void tst_CrashReporter::loggerGetsWarningsAlwaysDebugOnlyWhenAsked()
{
    QTemporaryDir dir;
    QFile inTheWay(dir.filePath("db"));
    QVERIFY(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    // Static, because cleanup() may close the reporter after this function has returned, and the
    // reporter was given only a pointer. An array rather than a literal, as the callback takes its
    // data as a non-const pointer.
    static char tag[] = "tag";

    CrashReporter::Options options;
    options.logger = capture;
    options.loggerData = tag;
    options.databasePath = dir.filePath("db"); // a file: no folder can be made there
    logged.clear();
    QVERIFY(!CrashReporter::init(options));
    // Debug output was not asked for, yet the reason for the failure must reach the logger.
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged.first(), QStringLiteral("3 tag cannot use the database folder \"%1\"").arg(options.databasePath));

    options.databasePath = dir.filePath("sentrydb");
    logged.clear();
    QVERIFY(CrashReporter::init(options));
    QVERIFY(logged.isEmpty());
    CrashReporter::close();

    options.debug = true;
    QVERIFY(CrashReporter::init(options));
    // The list has not been cleared since the quiet run, so this count also shows that the close()
    // before it logged nothing.
    QCOMPARE(logged.size(), 1);
    QVERIFY(logged.first().startsWith("0 tag "));
    CrashReporter::close();
}

int main(int argc, char **argv)
{
    // Checked before any Qt application exists, so a child goes straight to its crash and cannot
    // start the tests, and with them more children.
    if (argc == 4 && !std::strcmp(argv[1], "--crash-child"))
        return crashChild(argv[2], argv[3], false);
    if (argc == 4 && !std::strcmp(argv[1], "--crash-child-after-handler"))
        return crashChild(argv[2], argv[3], true);
    QCoreApplication app(argc, argv);
    tst_CrashReporter test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_CrashReporter.moc"
