/*
 * Tests process lookup, killing and graceful exit against real processes: copies of a sleeper
 * executable that initTestCase puts in a temporary folder. Slots that address one known pid run in
 * the test process itself. Cases that kill by name, by group or with out-of-range ids go through
 * the isolated slot, which runs the scenario of the same name with a case name and the sleeper's
 * path; isolatedCase then does the work and prints its failures. Sleepers are reaped where they
 * are spawned, because cleanupTestCase expects no zombie children.
 */
#include "KvFileTestSupport.h"
#include "KvProcessTestSupport.h"
#include "KvTestSupport.h"

#include <Mirtavel/IKvProcessHelper.h>

#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace Mirtavel;
using KvTest::nativePath;

namespace
{
// Cases that could signal everything should a guard fail. Each runs as the first process of a PID
// namespace (see runIsolated) with fresh sleepers, which must end by the test's own SIGTERM, not by
// anything the call under test sent. Returns the number of failures, each printed.
int isolatedCase(const std::string &which, const std::string &sleeper)
{
    int failures = 0;
    // QVERIFY returns without a value, so it does not suit a function that returns int. A failed
    // check is counted instead and the run goes on, so the later steps still end and reap the
    // sleepers.
    auto check = [&failures](bool ok, const char *what) {
        if (!ok) {
            std::printf("FAILED: %s\n", what);
            ++failures;
        }
    };
    // Keeps what follows the last slash: "/tmp/a/b" gives "b". Without a slash, npos + 1 wraps to
    // 0 and the whole string stays.
    const std::string name = sleeper.substr(sleeper.rfind('/') + 1);
    const pid_t victim = KvTest::spawnProcess({ sleeper, "1000" });
    check(victim > 0, "sleeper started");
    // Polled, because the new process carries this name only once it has executed the sleeper.
    // From here on it is the live bystander that a stray signal would hit.
    check(KvTest::waitUntil([&] { return IKvProcessHelper::GetProcessID(name, true) == uint32_t(victim); }),
        "sleeper seen by name");

    if (which == "guards") {
        // 2147483648 becomes negative as a 32-bit pid_t, and kill() takes a negative number as a
        // process group and 0 as the caller's own group. Such ids must therefore be refused before
        // a signal is sent.
        const uint32_t aboveIntMax = uint32_t(INT_MAX) + 1;
        for (const uint32_t id : { 0u, IKvProcessHelper::ProcessIDNone, aboveIntMax }) {
            check(!IKvProcessHelper::KillProcess(id, false)->Succeed(), "KillProcess(id) refused");
            check(!IKvProcessHelper::KillProcess(id, true)->Succeed(), "KillProcess(id, children) refused");
            check(!IKvProcessHelper::KillProcessChildren(id)->Succeed(), "KillProcessChildren(id) refused");
            check(!IKvProcessHelper::ExitProcessGracefully(id)->Succeed(), "ExitProcessGracefully(id) refused");
        }
        // Pid 1 (this process here) as a group would be kill(-1): it is signalled alone, and init
        // ignores a signal it has no handler for.
        check(IKvProcessHelper::ExitProcessGracefully(1)->Succeed(), "ExitProcessGracefully(1)");
        // An empty string is a substring of every name, so treating it as a pattern would select
        // all processes. The call has to report success without killing; the sleeper's survival is
        // checked at the end.
        check(IKvProcessHelper::KillProcess("", false)->Succeed(), "empty name, substring");
        check(IKvProcessHelper::KillProcess("", true)->Succeed(), "empty name, exact");
        check(IKvProcessHelper::GetProcessID("", false) == IKvProcessHelper::ProcessIDNone, "empty name finds none");
    } else if (which == "byName") {
        // Two processes share the exact name, so the kill below must reach both and not stop at
        // the first match.
        const pid_t twin = KvTest::spawnProcess({ sleeper, "1000" });
        // This name contains the sleeper's name, so a substring match would kill it too, while an
        // exact match must leave it running.
        const std::string otherPath = sleeper + "-other";
        std::remove(otherPath.c_str());
        check(std::system(("cp " + sleeper + " " + otherPath).c_str()) == 0, "second sleeper copied");
        const pid_t other = KvTest::spawnProcess({ otherPath, "1000" });
        check(KvTest::waitUntil([&] { return IKvProcessHelper::ExistProcess(name + "-other", true); }), "other seen");
        check(IKvProcessHelper::KillProcess(name, true)->Succeed(), "kill by exact name");
        // The signal tells who ended the process: SIGKILL comes from the call under test, SIGTERM
        // from the test's own cleanup.
        check(WTERMSIG(KvTest::reap(twin)) == SIGKILL, "twin killed");
        check(KvTest::endedBySigterm(other), "a longer name is no exact match");
        check(WTERMSIG(KvTest::reap(victim)) == SIGKILL, "sleeper killed");
        std::remove(otherPath.c_str());
        // Leaves early because the sleeper was killed and reaped here; the closing check expects
        // it to be still alive.
        return failures;
    } else if (which == "children") {
        // parent (sh) -> child (sh) -> grandchild (sleeper); the parent turns into a sleeper once its
        // child has gone, so it can be seen alive afterwards.
        const pid_t parent = KvTest::spawnProcess(
            { "/bin/sh", "-c", "/bin/sh -c '\"$0\" 1000 & wait' \"$0\" & wait; exec \"$0\" 1000", sleeper });
        // The sleeper's path reaches both shells as $0. These two ids are filled in by the polling
        // below, which reads the tree afresh each time since it may be only half built.
        pid_t child = -1, grandchild = -1;
        check(KvTest::waitUntil([&] {
            const auto children = KvTest::childrenOf(parent);
            if (children.size() != 1)
                return false;
            child = children.front();
            const auto grandchildren = KvTest::childrenOf(child);
            grandchild = grandchildren.size() == 1 ? grandchildren.front() : -1;
            // The grandchild starts as a fork of the shell, so its name is compared too, to wait
            // until it really runs the sleeper.
            return grandchild > 0 && IKvProcessHelper::GetProcessName(uint32_t(grandchild)) == name;
        }),
            "tree built");
        check(IKvProcessHelper::KillProcessChildren(uint32_t(parent))->Succeed(), "KillProcessChildren");
        // exec keeps the pid, so the same id changes its name from the shell's to the sleeper's.
        // That happens only after the shell's wait returned, which shows that the child ended and
        // the parent did not.
        check(KvTest::waitUntil([&] { return IKvProcessHelper::GetProcessName(uint32_t(parent)) == name; }),
            "the parent went on after its child ended");
        // The orphaned grandchild now belongs to this namespace's first process, which can reap it.
        check(KvTest::waitUntil([&] { return KvTest::parentOf(grandchild) == ::getpid(); }), "grandchild adopted");
        check(KvTest::endedBySigterm(grandchild), "the grandchild was not ended");
        check(KvTest::endedBySigterm(parent), "the parent was not ended");
    }
    // Reached by the guards and children cases: had one of their calls killed the sleeper, it
    // would not end by this SIGTERM.
    check(KvTest::endedBySigterm(victim), "the sleeper was still alive");
    return failures;
}
} // namespace

KV_SCENARIO(isolated)
{
    // Argument 0 is the case and argument 1 the sleeper's path, in the order the isolated slot
    // passes them.
    return KvTest::runIsolated(arguments.value(1),
        [&](const std::string &sleeper) { return isolatedCase(arguments.value(0).toStdString(), sleeper); });
}

// Qt Test calls the private slots in declaration order, with initTestCase before and
// cleanupTestCase after them, and takes the rows of a test from the slot with the _data suffix.
// The executables live in m_dir, which is removed with the object, so their paths hold for all
// slots.
class tst_KvProcessHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lookups();
    void pathAndName();
    void killById();
    void exitGracefully_data();
    void exitGracefully();
    void isolated_data();
    void isolated();
    void cleanupTestCase();

private:
    QTemporaryDir m_dir;
    QString m_sleeper;
    QString m_name;
};

// A failure here makes Qt Test skip the other tests, so they can rely on the sleeper's path being
// set.
void tst_KvProcessHelper::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_name = KvTest::uniqueSleeperName();
    m_sleeper = KvTest::copySleeper(m_dir.path(), m_name);
    QVERIFY(!m_sleeper.isEmpty());
}

void tst_KvProcessHelper::lookups()
{
    const QString longer = KvTest::copySleeper(m_dir.path(), m_name + "-b");
    // Started in this order, so the table lists them in this order too.
    const pid_t first = KvTest::spawnProcess({ nativePath(m_sleeper), "1000" });
    const pid_t second = KvTest::spawnProcess({ nativePath(m_sleeper), "1000" });
    const pid_t third = KvTest::spawnProcess({ nativePath(longer), "1000" });
    const std::string name = nativePath(m_name);
    QVERIFY(KvTest::waitUntil([&] { return IKvProcessHelper::ExistProcess(name + "-b", true); }));

    QCOMPARE(IKvProcessHelper::GetProcessID(name, true), uint32_t(first));
    QCOMPARE(IKvProcessHelper::GetProcessID(name + "-b", true), uint32_t(third));
    // Without its first three characters the name is still part of all three process names. A
    // substring lookup returns the first in the table; an exact one finds nothing.
    QCOMPARE(IKvProcessHelper::GetProcessID(name.substr(3), false), uint32_t(first));
    QCOMPARE(IKvProcessHelper::GetProcessID(name.substr(3), true), IKvProcessHelper::ProcessIDNone);
    // Finding nothing for the upper-case form shows that even substring matching respects case.
    QCOMPARE(IKvProcessHelper::GetProcessID(nativePath(m_name.toUpper()), false), IKvProcessHelper::ProcessIDNone);
    QVERIFY(!IKvProcessHelper::ExistProcess(name + "-none", false));

    for (const pid_t pid : { first, second, third })
        QVERIFY(KvTest::endedBySigterm(pid));
}

void tst_KvProcessHelper::pathAndName()
{
    const QString doomed = KvTest::copySleeper(m_dir.path(), m_name + "-doomed");
    const pid_t pid = KvTest::spawnProcess({ nativePath(m_sleeper), "1000" });
    const pid_t orphaned = KvTest::spawnProcess({ nativePath(doomed), "1000" });
    QVERIFY(KvTest::waitUntil(
        [&] { return IKvProcessHelper::GetProcessName(uint32_t(orphaned)) == nativePath(m_name + "-doomed"); }));
    QCOMPARE(IKvProcessHelper::GetProcessPathFileName(uint32_t(pid)), nativePath(m_sleeper));
    QCOMPARE(IKvProcessHelper::GetProcessName(uint32_t(pid)), nativePath(m_name));
    // An executable removed while it runs still gives its own name.
    QVERIFY(QFile::remove(doomed));
    // Linux appends " (deleted)" to the /proc link of a removed executable. The path must come
    // back without that suffix, and so must the name, or the exact lookup below would miss the
    // process.
    QCOMPARE(IKvProcessHelper::GetProcessPathFileName(uint32_t(orphaned)), nativePath(doomed));
    QCOMPARE(IKvProcessHelper::GetProcessID(nativePath(m_name + "-doomed"), true), uint32_t(orphaned));

    QVERIFY(KvTest::endedBySigterm(pid));
    QVERIFY(KvTest::endedBySigterm(orphaned));
    // No process can have this id (pids stay below 2^22), unlike a reaped pid that may be reused.
    const uint32_t nobody = INT_MAX;
    KvTest::StderrCapture capture;
    QCOMPARE(IKvProcessHelper::GetProcessPathFileName(nobody), std::string());
    QCOMPARE(IKvProcessHelper::GetProcessName(nobody), std::string());
    // One message for each of the two calls: a failed GetProcessName is reported under
    // GetProcessPathFileName as well. Error 2 is ENOENT.
    QCOMPARE(capture.text().count("GetProcessPathFileName failed with error 2"), 2);
}

void tst_KvProcessHelper::killById()
{
    const pid_t pid = KvTest::spawnProcess({ nativePath(m_sleeper), "1000" });
    // The sleeper has no children, so asking for them too must still kill the process itself.
    const auto killed = IKvProcessHelper::KillProcess(uint32_t(pid), true);
    QVERIFY(killed->Succeed());
    QCOMPARE(killed->Function(), std::string("KillProcess"));
    QCOMPARE(WTERMSIG(KvTest::reap(pid)), SIGKILL);
    // INT_MAX is still a positive pid, unlike the ids above it that are refused, so the expected
    // result is the system's own ESRCH.
    const auto gone = IKvProcessHelper::KillProcess(uint32_t(INT_MAX), false); // a pid no process can have
    QCOMPARE(gone->Code(), ESRCH);
    // Aimed at the test process itself, so it must follow the reap above; having no children
    // counts as success.
    QVERIFY(IKvProcessHelper::KillProcessChildren(uint32_t(::getpid()))->Succeed()); // none left to end
}

void tst_KvProcessHelper::exitGracefully_data()
{
    QTest::addColumn<bool>("ownGroup");
    QTest::newRow("leads its group") << true;
    QTest::newRow("in ours, signalled alone") << false;
}

// Both rows expect death by SIGINT. In the second row the sleeper shares the test's group, so a
// signal to the whole group would hit the test program as well.
void tst_KvProcessHelper::exitGracefully()
{
    QFETCH(bool, ownGroup);
    const pid_t pid = KvTest::spawnProcess({ nativePath(m_sleeper), "1000" }, ownGroup);
    QVERIFY(pid > 0);
    const auto record = IKvProcessHelper::ExitProcessGracefully(uint32_t(pid));
    QVERIFY2(record->Succeed(), record->FormatText().c_str());
    QCOMPARE(WTERMSIG(KvTest::reap(pid)), SIGINT);
}

// The values must be spelled as isolatedCase compares them; another text would match no branch and
// run only the steps common to the cases.
void tst_KvProcessHelper::isolated_data()
{
    QTest::addColumn<QString>("which");
    QTest::newRow("guards: 0, none, above INT_MAX, group of 1, empty name") << "guards";
    QTest::newRow("kill by name") << "byName";
    QTest::newRow("direct children only") << "children";
}

void tst_KvProcessHelper::isolated()
{
    QFETCH(QString, which);
    const auto result = KvTest::runScenario(QStringLiteral("isolated"), { which, m_sleeper });
    // Exit code 77 marks a case that could not run here and is skipped, with the child's output as
    // the reason. Other non-zero codes fail and show both streams, including the FAILED lines.
    if (result.finished && result.exitCode == 77)
        QSKIP(result.out.constData());
    QVERIFY2(result.finished && result.exitCode == 0, (result.out + result.err).constData());
}

void tst_KvProcessHelper::cleanupTestCase()
{
    // A child that ended but was not waited for stays a zombie, so zero shows that the slots
    // before this one reaped what they started.
    QCOMPARE(KvTest::zombiesOf(::getpid()), 0);
}

KV_TEST_MAIN(tst_KvProcessHelper)
#include "tst_KvProcessHelper.moc"
