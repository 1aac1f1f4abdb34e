// The lock, the event and the background thread, across real threads. No case depends on timing: waits
// that must time out wait on something that is released only afterwards.
#include "KvTestSupport.h"

#include <Mirtavel/IKvCriticalSection.h>
#include <Mirtavel/IKvError.h>
#include <Mirtavel/IKvEvent.h>
#include <Mirtavel/IKvThread.h>

#include <QtTest>

#include <atomic>
#include <thread>

using namespace Mirtavel;

namespace
{
// Stands in front of each message the tests expect on captured stderr, so one misuse of a thread
// yields two lines: this one, then the message itself. The captures are compared whole, so the
// newline belongs to the value.
const QByteArray notice = "The log isn't initialize.\n";

// Probes the lock from a second thread, because the owner may enter again and a TryEnter on the
// test's own thread would succeed even while the lock is held. A successful probe leaves at once,
// so asking does not change the lock. The join comes before entered is read, which makes the plain
// bool sufficient.
bool tryEnterFromAnotherThread(const std::shared_ptr<IKvCriticalSection> &lock)
{
    bool entered = false;
    std::thread other([&] {
        entered = lock->TryEnter();
        if (entered)
            lock->Leave();
    });
    other.join();
    return entered;
}

// Has the void pointer signature of the two-argument MallocThread. The argument must point to a
// std::atomic_int that outlives the run.
void addOne(void *counter)
{
    ++*static_cast<std::atomic_int *>(counter);
}
} // namespace

class tst_KvThread : public QObject
{
    Q_OBJECT

private slots:
    void criticalSectionIsReentrantAndExclusive();
    void eventWaits_data();
    void eventWaits();
    void eventReleasesAWaiterOnAnotherThread();
    void threadRunsOnce();
    void threadNotStarted();
    void waitTimesOutAndReleaseBlocks();
    void emptyFunctionAndException();
    void releasedByItsOwnFunction();
};

// Follows the hold count: Enter and TryEnter bring it to 2, the first Leave to 1, which still
// shuts other threads out, and the second to 0, which lets them in.
void tst_KvThread::criticalSectionIsReentrantAndExclusive()
{
    const auto lock = IKvCriticalSection::MallocCriticalSection();
    QVERIFY(tryEnterFromAnotherThread(lock));
    lock->Enter();
    QVERIFY(lock->TryEnter()); // the owner enters again
    QVERIFY(!tryEnterFromAnotherThread(lock));
    lock->Leave();
    QVERIFY(!tryEnterFromAnotherThread(lock)); // still held once
    lock->Leave();
    QVERIFY(tryEnterFromAnotherThread(lock));
}

void tst_KvThread::eventWaits_data()
{
    QTest::addColumn<int>("sets");
    QTest::addColumn<QList<int>>("waits");
    QTest::newRow("fresh event times out") << 0 << QList<int> { KvErrTimeout };
    QTest::newRow("auto-reset: one set, one release") << 1 << QList<int> { KvErrSuccess, KvErrTimeout };
    // Sets are not counted: the first wait takes the event down, however often it was set before,
    // and the second finds nothing.
    QTest::newRow("two sets release one wait") << 2 << QList<int> { KvErrSuccess, KvErrTimeout };
}

void tst_KvThread::eventWaits()
{
    QFETCH(int, sets);
    QFETCH(QList<int>, waits);
    const auto event = IKvEvent::MallocEvent();
    for (int i = 0; i < sets; ++i)
        event->Set();
    QList<int> results;
    for (int i = 0; i < waits.size(); ++i)
        results << event->Wait(0);
    QCOMPARE(results, waits);
}

void tst_KvThread::eventReleasesAWaiterOnAnotherThread()
{
    const auto event = IKvEvent::MallocEvent();
    std::atomic_int result { -2 };
    std::thread waiter([&] { result = event->Wait(KvInfiniteTimeOut); });
    // May run before the waiter has reached its Wait. The event stays up until a wait takes it, so
    // either order releases the thread.
    event->Set();
    waiter.join();
    QCOMPARE(result.load(), KvErrSuccess);
    QCOMPARE(event->Wait(0), KvErrTimeout); // the waiter took it down
}

void tst_KvThread::threadRunsOnce()
{
    std::atomic_int counter { 0 };
    const auto thread = IKvThread::MallocThread(&addOne, &counter);
    QVERIFY(!thread->IsStarted());
    thread->Start();
    QVERIFY(thread->IsStarted());
    QCOMPARE(thread->Wait(KvInfiniteTimeOut), KvErrSuccess);
    QVERIFY(thread->IsFinished());
    // Starts capturing only after the first run, so the text compared belongs to the second Start.
    // That call reports and returns without running addOne again, which is why the counter stays
    // at 1.
    KvTest::StderrCapture capture;
    thread->Start();
    QCOMPARE(capture.text(), notice + "The thread was started.\n");
    QVERIFY(thread->IsStarted());
    QCOMPARE(thread->Wait(KvInfiniteTimeOut), KvErrSuccess);
    QCOMPARE(counter.load(), 1);
}

void tst_KvThread::threadNotStarted()
{
    // Declared outside the block so that it outlives the thread, whose release writes the third
    // notice.
    KvTest::StderrCapture capture;
    {
        const auto thread = IKvThread::MallocThread([] {});
        QVERIFY(!thread->IsFinished());
        QCOMPARE(thread->Wait(0), KvErrFailure);
    }
    // Asked twice, then released: three notices.
    const QByteArray line = notice + "The thread doesn't start.\n";
    QCOMPARE(capture.text(), line + line + line);
}

void tst_KvThread::waitTimesOutAndReleaseBlocks()
{
    const auto go = IKvEvent::MallocEvent();
    std::atomic_bool returned { false };
    auto thread = IKvThread::MallocThread([&] {
        go->Wait(KvInfiniteTimeOut);
        // Keeps the function busy after go is set. A release that did not block would then find
        // returned still false.
        IKvThread::Sleep(200);
        returned = true;
    });
    thread->Start();
    // The function cannot pass go before the Set below, so this times out however slow the machine
    // is.
    QCOMPARE(thread->Wait(50), KvErrTimeout);
    QVERIFY(!thread->IsFinished());
    go->Set();
    thread.reset(); // blocks until the function has returned
    QVERIFY(returned);
}

void tst_KvThread::emptyFunctionAndException()
{
    KvTest::StderrCapture capture;
    // Calling an empty std::function would throw std::bad_function_call; a thread made from one
    // must finish like any other, with nothing on stderr.
    const auto empty = IKvThread::MallocThread(std::function<void()>());
    empty->Start();
    QCOMPARE(empty->Wait(KvInfiniteTimeOut), KvErrSuccess);
    const auto nullFunction = IKvThread::MallocThread(nullptr, nullptr);
    nullFunction->Start();
    QCOMPARE(nullFunction->Wait(KvInfiniteTimeOut), KvErrSuccess);
    // An exception stays in the thread object; it reaches nobody and the thread counts as finished.
    const auto throwing = IKvThread::MallocThread([] { throw std::runtime_error("lost"); });
    throwing->Start();
    QCOMPARE(throwing->Wait(KvInfiniteTimeOut), KvErrSuccess);
    QVERIFY(throwing->IsFinished());
    QCOMPARE(capture.text(), QByteArray());
}

void tst_KvThread::releasedByItsOwnFunction()
{
    // The last reference goes inside the function: the worker must not wait for itself, and the function
    // still runs to its end.
    const auto go = IKvEvent::MallocEvent();
    // Stands in for a Wait on the thread, whose object is gone by then. It is set after finished,
    // so a successful wait guarantees that the flag is already visible.
    const auto done = IKvEvent::MallocEvent();
    std::atomic_bool finished { false };
    std::shared_ptr<IKvThread> self;
    // The function captures self by reference, so the assignment must be complete before Start
    // lets the worker run and reset it.
    self = IKvThread::MallocThread([&] {
        go->Wait(KvInfiniteTimeOut);
        self.reset();
        finished = true;
        done->Set();
    });
    self->Start();
    go->Set(); // from here on only the worker touches self
    QCOMPARE(done->Wait(60000), KvErrSuccess);
    QVERIFY(finished);
}

QTEST_GUILESS_MAIN(tst_KvThread)
#include "tst_KvThread.moc"
