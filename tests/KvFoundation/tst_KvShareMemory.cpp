// Shared blocks across objects and across processes (forked children, which end with _exit so they never
// release what the parent registered). Every case uses block names of its own, made unique per process.
#include "KvTestSupport.h"

#include <Mirtavel/IKvShareMemory.h>

#include <QFile>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Mirtavel;

namespace
{
QString uniqueStem()
{
    static int count = 0;
    return QStringLiteral("tst_KvShm_%1_%2").arg(getpid()).arg(++count);
}

std::shared_ptr<IKvShareMemory> open(const QString &stem, unsigned int size)
{
    return IKvShareMemory::MallocShareMemory(("Local\\" + stem).toStdString(), size);
}

struct stat statOf(const QString &path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_mode = 0;
    return st;
}

// Runs body in a forked child and returns its exit code (or 128 + the signal that ended it).
template <typename Body> int inChild(Body body)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
} // namespace

KV_SCENARIO(childExitsNormally)
{
    const QString stem = uniqueStem();
    const auto block = open(stem, 4096);
    const QString loadTime = KvTest::sharedObjectPath("KvSharedMemory");
    if (!block || !QFile::exists(loadTime))
        return 1;
    if (inChild([] {
            std::exit(0);
            return 0;
        })
        != 0)
        return 2;
    return QFile::exists(loadTime) && QFile::exists(KvTest::sharedObjectPath(stem)) ? 0 : 3;
}

class tst_KvShareMemory : public QObject
{
    Q_OBJECT

private slots:
    void refusedArguments();
    void objectsShareBytesNotPositions();
    void transfersStopAtTheEnd();
    void lockAcrossProcesses();
    void secondUnlockFails();
    void smallerBlockRefusedBeforeMapping();
    void foreignObjectsRefused_data();
    void foreignObjectsRefused();
    void killedHolderDoesNotBlockTheNextRun();
    void lastUserRemovesTheBlock();
    void forkedChildLeavesTheParentsBlock();
};

void tst_KvShareMemory::refusedArguments()
{
    KvTest::StderrCapture capture;
    QVERIFY(!open(uniqueStem(), 0));
    QVERIFY(!IKvShareMemory::MallocShareMemory("Local\\", 4096));
    QVERIFY(capture.text().contains("KvShareMemoryWin::Could not create file mapping object (22)"));
}

void tst_KvShareMemory::objectsShareBytesNotPositions()
{
    const QString stem = uniqueStem();
    const auto first = open(stem, 4096);
    const auto second = open(stem, 4096);
    QVERIFY(first && second);
    QCOMPARE(first->Name(), ("Local\\" + stem).toStdString());
    QCOMPARE(first->Size(), 4096u);
    // The block is private to the user, whatever the umask.
    QCOMPARE(statOf(KvTest::sharedObjectPath(stem)).st_mode & 07777, mode_t(0600));
    QCOMPARE(statOf(KvTest::sharedObjectPath(stem + "Semaphore")).st_mode & 07777, mode_t(0600));
    QCOMPARE(statOf(KvTest::sharedObjectPath(stem) + ".lock").st_mode & 07777, mode_t(0600));

    char zeros[8] = { 1, 1, 1, 1, 1, 1, 1, 1 };
    QCOMPARE(second->Read(zeros, 8), 8u);
    QCOMPARE(QByteArray(zeros, 8), QByteArray(8, '\0')); // a new block is zeros
    QCOMPARE(first->Write("hello", 5), 5u);
    QCOMPARE(first->Position(), 5u);
    QCOMPARE(second->Position(), 8u);
    second->Seek(0);
    char read[5] = {};
    QCOMPARE(second->Read(read, 5), 5u);
    QCOMPARE(QByteArray(read, 5), QByteArray("hello"));
    second->Seek(100000);
    QCOMPARE(second->Position(), 4096u);
    QCOMPARE(first->Position(), 5u);
}

void tst_KvShareMemory::transfersStopAtTheEnd()
{
    const auto block = open(uniqueStem(), 4096);
    QVERIFY(block);
    block->Seek(4096 - 4);
    QCOMPARE(block->Write("0123456789", 10), 4u);
    QCOMPARE(block->Position(), 4096u);
    QCOMPARE(block->Write("0123456789", 10), 0u);
    block->Seek(4096 - 4);
    char buffer[10] = {};
    QCOMPARE(block->Read(buffer, 10), 4u);
    QCOMPARE(QByteArray(buffer, 4), QByteArray("0123"));
    QCOMPARE(block->Read(buffer, 10), 0u);
}

void tst_KvShareMemory::lockAcrossProcesses()
{
    const QString stem = uniqueStem();
    const auto block = open(stem, 4096);
    QVERIFY(block);
    QCOMPARE(block->Lock(), 0u);
    const auto childTries = [&] {
        return inChild([&] {
            const auto own = open(stem, 4096);
            return !own ? 2 : own->TryLock() ? 1 : 0;
        });
    };
    QCOMPARE(childTries(), 0); // held by the parent
    QVERIFY(block->Unlock() != 0);
    QCOMPARE(childTries(), 1); // free, and left taken by the child's _exit
    QVERIFY(!block->TryLock());
    QVERIFY(block->Unlock() != 0);
    QVERIFY(block->TryLock());
    QVERIFY(block->Unlock() != 0);
}

void tst_KvShareMemory::secondUnlockFails()
{
    const auto block = open(uniqueStem(), 4096);
    QVERIFY(block);
    QVERIFY(block->TryLock());
    QVERIFY(block->Unlock() != 0);
    QCOMPARE(block->Unlock(), 0); // the count never exceeds one
    QVERIFY(block->TryLock());
    QVERIFY(!block->TryLock()); // not re-entrant
    QVERIFY(block->Unlock() != 0);
}

void tst_KvShareMemory::smallerBlockRefusedBeforeMapping()
{
    // Mapping past the end of the existing block would kill the process with SIGBUS at the first touch.
    const QString stem = uniqueStem();
    const auto small = open(stem, 4096);
    QVERIFY(small);
    KvTest::StderrCapture capture;
    const auto larger = open(stem, 8192);
    QVERIFY(!larger);
    QVERIFY(capture.text().contains("KvShareMemoryWin::Could not map view of file("));
    const auto smaller = open(stem, 100); // a smaller view of a larger block is fine
    QVERIFY(smaller);
    QCOMPARE(smaller->Size(), 100u);
}

void tst_KvShareMemory::foreignObjectsRefused_data()
{
    QTest::addColumn<QString>("object"); // "", "Semaphore" or ".lock"
    QTest::addColumn<bool>("otherOwner"); // else a mode other than 0600
    QTest::newRow("block readable by all") << "" << false;
    QTest::newRow("lock readable by all") << "Semaphore" << false;
    QTest::newRow("register writable by all") << ".lock" << false;
    QTest::newRow("block of another user") << "" << true;
    QTest::newRow("lock of another user") << "Semaphore" << true;
    QTest::newRow("register of another user") << ".lock" << true;
}

void tst_KvShareMemory::foreignObjectsRefused()
{
    // Another user could make the objects in advance, to read or forge the bytes or hold the lock for
    // ever. A live user keeps them from being taken for stale, so they must be refused.
    QFETCH(QString, object);
    QFETCH(bool, otherOwner);
    if (otherOwner && geteuid() != 0)
        QSKIP("only root can give an object to another user");
    const QString stem = uniqueStem();
    auto live = open(stem, 4096);
    QVERIFY(live);
    const QString path
        = object == ".lock" ? KvTest::sharedObjectPath(stem) + ".lock" : KvTest::sharedObjectPath(stem + object);
    const QByteArray file = QFile::encodeName(path);
    if (otherOwner)
        QCOMPARE(::chown(file.constData(), 65534, 65534), 0);
    else
        QCOMPARE(::chmod(file.constData(), object == ".lock" ? 0666 : 0644), 0);
    KvTest::StderrCapture capture;
    QVERIFY(!open(stem, 4096));
    QVERIFY(capture.text().contains("KvShareMemoryWin::Could not "));
    // The last user takes the objects along, the planted one too; the name is then free again.
    live.reset();
    QVERIFY(!QFile::exists(path));
    QVERIFY(open(stem, 4096));
}

void tst_KvShareMemory::killedHolderDoesNotBlockTheNextRun()
{
    // POSIX objects outlive their processes: a holder that died would leave the lock taken and its bytes
    // behind for every later run.
    const QString stem = uniqueStem();
    int ready[2];
    QCOMPARE(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const auto block = open(stem, 4096);
        if (block && block->Lock() == 0)
            block->Write("old bytes", 9);
        const char byte = block ? 1 : 0;
        (void)!write(ready[1], &byte, 1);
        for (;;)
            pause();
    }
    ::close(ready[1]);
    char byte = 0;
    QCOMPARE(read(ready[0], &byte, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(byte, char(1));
    QCOMPARE(kill(holder, SIGKILL), 0);
    int status = 0;
    QCOMPARE(waitpid(holder, &status, 0), holder);
    QVERIFY(QFile::exists(KvTest::sharedObjectPath(stem))); // left behind

    const auto block = open(stem, 4096);
    QVERIFY(block);
    QVERIFY(block->TryLock());
    char read[9] = {};
    QCOMPARE(block->Read(read, 9), 9u);
    QCOMPARE(QByteArray(read, 9), QByteArray(9, '\0'));
    QVERIFY(block->Unlock() != 0);
}

void tst_KvShareMemory::lastUserRemovesTheBlock()
{
    const QString stem = uniqueStem();
    auto first = open(stem, 4096);
    auto second = open(stem, 4096);
    QVERIFY(first && second);
    first->Write("kept", 4);
    first.reset();
    QVERIFY(QFile::exists(KvTest::sharedObjectPath(stem)));
    char read[4] = {};
    QCOMPARE(second->Read(read, 4), 4u);
    QCOMPARE(QByteArray(read, 4), QByteArray("kept"));
    second.reset();
    QVERIFY(!QFile::exists(KvTest::sharedObjectPath(stem)));
    QVERIFY(!QFile::exists(KvTest::sharedObjectPath(stem + "Semaphore")));
    QVERIFY(!QFile::exists(KvTest::sharedObjectPath(stem) + ".lock"));
}

void tst_KvShareMemory::forkedChildLeavesTheParentsBlock()
{
    // A child shares the parent's registration; one that exits normally releases the library's globals,
    // and must not take the parent's block along as if it were the last user. (In a process of its own:
    // the leak checker of a child that exits would count the parent's live objects.)
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    // Its load-time block is its own: the child's exit would otherwise find other users of it.
    environment.insert("KV_SHM_SUFFIX", environment.value("KV_SHM_SUFFIX") + "-" + QString::number(getpid()));
    const auto result = KvTest::runScenario("childExitsNormally", {}, environment);
    QVERIFY2(result.finished && result.exitCode == 0, result.err.constData());
}

KV_TEST_MAIN(tst_KvShareMemory)
#include "tst_KvShareMemory.moc"
