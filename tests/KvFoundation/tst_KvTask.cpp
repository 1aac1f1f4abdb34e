#include "KvFileTestSupport.h"
#include "KvProcessTestSupport.h"
#include "KvTestSupport.h"

#include <Mirtavel/IKvProcessHelper.h>
#include <Mirtavel/IKvTask.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <future>
#include <unistd.h>

using namespace Mirtavel;
using KvTest::nativePath;

namespace
{
constexpr size_t tenMegabytes = 10 * 1000 * 1000;

// Bytes that show a lost, repeated or reordered chunk.
std::string pattern(size_t length, int stream)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 4093 + static_cast<size_t>(stream)) % 251);
    return bytes;
}

std::shared_ptr<const IKvData> bytesOf(const std::string &string)
{
    return IKvData::MallocDataFromUTF8String(string);
}
} // namespace

// Writes the patterns to standard output and error in alternating 64 KiB pieces, so a reader that
// served one stream only would leave the child blocked on the other.
KV_SCENARIO(writeBoth)
{
    const size_t length = arguments.value(0).toULongLong();
    const std::string out = pattern(length, 1), err = pattern(length, 2);
    for (size_t at = 0; at < length; at += 65536) {
        const size_t piece = std::min<size_t>(65536, length - at);
        if (::write(STDOUT_FILENO, out.data() + at, piece) != ssize_t(piece)
            || ::write(STDERR_FILENO, err.data() + at, piece) != ssize_t(piece))
            return 1;
    }
    return 0;
}

class tst_KvTask : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bothStreamsExactly();
    void drainedWithoutHandlers();
    void waitCodes();
    void providerThroughCat();
    void inputEndsWhenChildClosesIt();
    void argumentsArriveWhole();
    void environment();
    void launchFailures();
    void secondLaunch();
    void terminateIgnoringSigint();
    void terminateWithGrandchildHoldingThePipe();
    void releasedWhileChildRuns();
    void cleanupTestCase();

private:
    QTemporaryDir m_dir;
    QString m_sleeper;
};

void tst_KvTask::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_sleeper = KvTest::copySleeper(m_dir.path(), KvTest::uniqueSleeperName());
    QVERIFY(!m_sleeper.isEmpty());
}

void tst_KvTask::bothStreamsExactly()
{
    auto task = IKvTask::MallocTask();
    std::string out, err;
    size_t largestChunk = 0;
    task->SetStandardOutputHandler([&](const std::string &chunk) {
        out += chunk;
        largestChunk = std::max(largestChunk, chunk.size());
    });
    task->SetStandardErrorHandler([&](const std::string &chunk) { err += chunk; });
    const auto launched = task->Launch(nativePath(QCoreApplication::applicationFilePath()),
        { "--kv-scenario", "writeBoth", std::to_string(tenMegabytes) }, true);
    QVERIFY2(launched->Succeed(), launched->FormatText().c_str());
    QVERIFY(task->IsRunning());
    QCOMPARE(task->Wait(KvInfiniteTimeOut), KvErrSuccess);
    QVERIFY(!task->IsRunning());
    QCOMPARE(out.size(), tenMegabytes);
    QVERIFY(out == pattern(tenMegabytes, 1));
    QVERIFY(err == pattern(tenMegabytes, 2));
    QVERIFY(largestChunk <= 4096);
}

void tst_KvTask::drainedWithoutHandlers()
{
    auto task = IKvTask::LaunchTask(nativePath(QCoreApplication::applicationFilePath()),
        { "--kv-scenario", "writeBoth", std::to_string(tenMegabytes) });
    QVERIFY(task);
    QCOMPARE(task->Wait(KvInfiniteTimeOut), KvErrSuccess);
}

void tst_KvTask::waitCodes()
{
    auto task = IKvTask::MallocTask();
    QCOMPARE(task->Wait(0), KvErrFailure);
    task->Terminate(); // nothing to end
    // cat ends when its input does, which the provider holds open until the promise is kept.
    std::promise<void> release;
    auto released = release.get_future().share();
    task->SetStandardInputProvider([released]() -> std::shared_ptr<const IKvData> {
        released.wait();
        return nullptr;
    });
    QVERIFY(task->Launch("/bin/cat", {}, true)->Succeed());
    QCOMPARE(task->Wait(0), KvErrTimeout);
    QCOMPARE(task->Wait(20), KvErrTimeout);
    QVERIFY(task->IsRunning());
    release.set_value();
    QCOMPARE(task->Wait(KvInfiniteTimeOut), KvErrSuccess);
    QCOMPARE(task->Wait(KvInfiniteTimeOut), KvErrFailure);
    QVERIFY(!task->IsRunning());
}

void tst_KvTask::providerThroughCat()
{
    auto task = IKvTask::MallocTask();
    std::vector<std::shared_ptr<const IKvData>> chunks { bytesOf("hello "), IKvData::MallocData(0u),
        bytesOf(std::string(200000, 'x')), bytesOf("world"), nullptr, bytesOf("never") };
    std::atomic_int asked { 0 };
    task->SetStandardInputProvider([&] { return chunks[size_t(asked++)]; });
    std::string out;
    task->SetStandardOutputHandler([&](const std::string &chunk) { out += chunk; });
    QVERIFY(task->Launch("/bin/cat", {}, true)->Succeed());
    QCOMPARE(task->Wait(KvInfiniteTimeOut), KvErrSuccess);
    QCOMPARE(out, "hello " + std::string(200000, 'x') + "world");
    QCOMPARE(asked.load(), 5); // the empty buffer was skipped and the provider asked again; null ended it
}

void tst_KvTask::inputEndsWhenChildClosesIt()
{
    // A child that never reads and exits: once its end of the pipe is closed, the provider is asked no more
    // (it would be asked for ever, bounded here so that a fault ends).
    auto task = IKvTask::MallocTask();
    const auto chunk = bytesOf(std::string(65536, 'x'));
    std::atomic_int asked { 0 };
    task->SetStandardInputProvider(
        [&]() -> std::shared_ptr<const IKvData> { return ++asked < 2000 ? chunk : nullptr; });
    QVERIFY(task->Launch("/bin/true", {}, true)->Succeed());
    QCOMPARE(task->Wait(KvInfiniteTimeOut), KvErrSuccess);
    task.reset(); // every loop has returned
    QVERIFY2(asked.load() < 100, qPrintable(QString::number(asked.load())));
}

void tst_KvTask::argumentsArriveWhole()
{
    QTemporaryDir folder(m_dir.filePath("work-XXXXXX"));
    auto task = IKvTask::MallocTask();
    task->SetWorkingDirectory(nativePath(folder.path()));
    QCOMPARE(task->WorkingDirectory(), nativePath(folder.path()));
    std::string out;
    task->SetStandardOutputHandler([&](const std::string &chunk) { out += chunk; });
    // printf prints each argument it gets between bars, then the folder it runs in.
    QVERIFY(task->Launch("/bin/sh",
                    { "-c", "printf '|%s' \"$@\"; printf '|%s\\n' \"$(pwd)\"", "sh", "a\"; touch X", "   ", " padded\t",
                        "$(touch Y)", "two words" },
                    true)
                ->Succeed());
    QCOMPARE(task->Wait(KvInfiniteTimeOut), KvErrSuccess);
    QCOMPARE(QString::fromStdString(out),
        QStringLiteral("|a\"; touch X|padded|$(touch Y)|two words|%1\n").arg(QDir(folder.path()).canonicalPath()));
    QVERIFY(!QFile::exists(folder.filePath("X")));
    QVERIFY(!QFile::exists(folder.filePath("Y")));
}

void tst_KvTask::environment()
{
    qputenv("KV_TASK_INHERITED", "yes");
    std::string inherited;
    auto task = IKvTask::MallocTask();
    task->SetStandardOutputHandler([&](const std::string &chunk) { inherited += chunk; });
    QVERIFY(task->Launch("/usr/bin/env", {}, true)->Succeed());
    QCOMPARE(task->Wait(KvInfiniteTimeOut), KvErrSuccess);
    QVERIFY(inherited.find("\nKV_TASK_INHERITED=yes\n") != std::string::npos);

    std::string own;
    task = IKvTask::MallocTask();
    task->SetEnvironment({ { "KV_B", "x=y" }, { "KV_A", "1" } });
    task->SetStandardOutputHandler([&](const std::string &chunk) { own += chunk; });
    QVERIFY(task->Launch("/usr/bin/env", {}, true)->Succeed());
    QCOMPARE(task->Wait(KvInfiniteTimeOut), KvErrSuccess);
    QCOMPARE(own, std::string("KV_A=1\nKV_B=x=y\n"));

    for (const char *name : { "", "KV=C" }) {
        task = IKvTask::MallocTask();
        task->SetEnvironment({ { name, "1" } });
        QVERIFY(!task->Launch("/usr/bin/env", {}, true)->Succeed());
        QVERIFY(!task->IsRunning());
    }
}

void tst_KvTask::launchFailures()
{
    QVERIFY(!IKvTask::LaunchTask(nativePath(m_dir.filePath("no-such-program")), {}));
    auto task = IKvTask::MallocTask();
    const auto missing = task->Launch(nativePath(m_dir.filePath("no-such-program")), {}, true);
    QCOMPARE(missing->Code(), ENOENT);
    QVERIFY(!task->IsRunning());
    QCOMPARE(task->Wait(0), KvErrFailure);
    // A failed launch leaves nothing behind, so the task can still be launched.
    task->SetWorkingDirectory(nativePath(m_dir.filePath("no-such-folder")));
    QVERIFY(!task->Launch("/bin/true", {}, true)->Succeed());
    task->SetWorkingDirectory(std::string());
    QVERIFY(task->Launch("/bin/true", {}, true)->Succeed());
    QCOMPARE(task->Wait(KvInfiniteTimeOut), KvErrSuccess);
}

void tst_KvTask::secondLaunch()
{
    auto task = IKvTask::LaunchTask("/bin/true", {});
    QVERIFY(task);
    const size_t children = KvTest::childrenOf(::getpid()).size();
    const auto again = task->Launch(nativePath(m_sleeper), { "1000" }, true);
    QCOMPARE(again->Title(), std::string("The task was allready started."));
    QCOMPARE(again->Text(), std::string("It can't start the task again."));
    QCOMPARE(KvTest::childrenOf(::getpid()).size(), children);
    QCOMPARE(task->Wait(KvInfiniteTimeOut), KvErrSuccess);
    QCOMPARE(task->Launch("/bin/true", {}, true)->Title(), std::string("The task was allready started."));
}

void tst_KvTask::terminateIgnoringSigint()
{
    auto task = IKvTask::MallocTask();
    std::atomic_bool started { false };
    task->SetStandardOutputHandler([&](const std::string &) { started = true; });
    // The shell and its sleeper both ignore SIGINT; only the kill that follows can end them.
    QVERIFY(task->Launch("/bin/sh", { "-c", "trap '' INT; \"$0\" 1000 & echo up; wait", nativePath(m_sleeper) }, true)
                ->Succeed());
    QVERIFY(KvTest::waitUntil([&] { return started.load(); }));
    const auto children = KvTest::childrenOf(::getpid());
    QCOMPARE(children.size(), size_t(1));
    const pid_t group = children.front();
    QVERIFY(KvTest::groupAlive(group));
    QElapsedTimer timer;
    timer.start();
    task->Terminate();
    // A bound against waiting for ever, not a speed target: the grace time is 2 s.
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!task->IsRunning());
    // The shell is reaped by then; the sleeper, no child of ours, has its SIGKILL and ends when it next runs.
    QVERIFY(KvTest::waitUntil([&] { return !KvTest::groupAlive(group); }));
    QCOMPARE(task->Wait(KvInfiniteTimeOut), KvErrFailure);
}

void tst_KvTask::terminateWithGrandchildHoldingThePipe()
{
    const QString name = KvTest::uniqueSleeperName("-setsid");
    const QString sleeper = KvTest::copySleeper(m_dir.path(), name);
    auto task = IKvTask::MallocTask();
    // The grandchild leaves the group in a session of its own and keeps the output pipes open.
    QVERIFY(task->Launch("/bin/sh", { "-c", "setsid \"$0\" 1000 & wait", nativePath(sleeper) }, true)->Succeed());
    uint32_t grandchild = IKvProcessHelper::ProcessIDNone;
    QVERIFY(KvTest::waitUntil([&] {
        grandchild = IKvProcessHelper::GetProcessID(nativePath(name), true);
        return grandchild != IKvProcessHelper::ProcessIDNone;
    }));
    task->Terminate();
    QVERIFY(!task->IsRunning());
    QVERIFY(KvTest::processState(pid_t(grandchild)) != 'Z'); // still running: only the group was ended
    QVERIFY(IKvProcessHelper::KillProcess(grandchild, false)->Succeed());
}

void tst_KvTask::releasedWhileChildRuns()
{
    auto task = IKvTask::LaunchTask(nativePath(m_sleeper), { "1000" });
    QVERIFY(task);
    const auto children = KvTest::childrenOf(::getpid());
    QCOMPARE(children.size(), size_t(1));
    const pid_t child = children.front();
    task.reset(); // returns while the child runs on
    // Alive, in whatever state: still starting under load it may be in uninterruptible sleep ('D').
    const char state = KvTest::processState(child);
    QVERIFY2(state != 0 && state != 'Z' && state != 'X', std::string(1, state).c_str());
    ::kill(child, SIGKILL);
    // Reaped by the task's waiter: the entry goes rather than staying a zombie of ours.
    QVERIFY(KvTest::waitUntil([&] { return KvTest::processState(child) == 0; }));
}

void tst_KvTask::cleanupTestCase()
{
    QCOMPARE(KvTest::zombiesOf(::getpid()), 0);
}

KV_TEST_MAIN(tst_KvTask)
#include "tst_KvTask.moc"
