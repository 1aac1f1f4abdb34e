// The window's way back from the pool: a lane's newer run replaces the older (by key where the lane is keyed),
// nothing comes while the window closes or once the hand-back is gone, what was replaced before it began is
// cancelled, the application's runs arrive regardless, and a driven watcher reads one run at a time with only
// the newest choice waiting.
#include "PoolHandBack.h"
#include "ResultsFixtures.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPromise>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>

namespace
{
// A pool task that waits until it is let go, so a test decides the order in which runs end.
class Gate
{
public:
    ~Gate() { open(); }
    int pass(int value)
    {
        m_entered.release();
        m_gate.acquire();
        return value;
    }
    bool waitEntered() { return m_entered.tryAcquire(1, 10000); }
    void open()
    {
        if (!m_open.exchange(true))
            m_gate.release(1000);
    }

private:
    QSemaphore m_entered;
    QSemaphore m_gate;
    std::atomic_bool m_open { false };
};

// What reached the window's thread, in order.
struct Delivered {
    QList<int> values;
    std::function<void(int)> sink()
    {
        return [this](int value) { values.append(value); };
    }
};
} // namespace

class tst_PoolHandBack : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void theNewestRunOfALaneWins();
    void keyedLanesOrderEachKeyAlone();
    void replacingCancelsWhatHasNotBegun();
    void nothingComesWhileClosingOrOnceGone();
    void theApplicationsRunsOutliveTheWindow();
    void oneReadAtATimeWithTheNewestWaiting();
};

void tst_PoolHandBack::cleanup()
{
    QVERIFY(resultsfixtures::waitForPools(30000));
    QCoreApplication::processEvents();
}

void tst_PoolHandBack::theNewestRunOfALaneWins()
{
    bool closing = false;
    PoolHandBack handBack(closing);
    Gate gate;
    Delivered delivered;
    const PoolHandBack::Ticket first = handBack.start(0);
    handBack.run(
        first, [&gate] { return gate.pass(1); }, delivered.sink());
    QVERIFY(gate.waitEntered());
    // Another lane is not replaced by the first lane's runs.
    handBack.run(
        handBack.start(1), [] { return 10; }, delivered.sink());
    handBack.run(
        handBack.start(0), [] { return 2; }, delivered.sink());
    QTRY_COMPARE(delivered.values.size(), 2);
    QVERIFY(!handBack.isCurrent(first));
    gate.open();
    QVERIFY(resultsfixtures::waitForPools(10000));
    QTest::qWait(20);
    std::sort(delivered.values.begin(), delivered.values.end());
    QCOMPARE(delivered.values, QList<int>({ 2, 10 }));

    // A lane dropped without a new run: its running one goes nowhere.
    Gate again;
    handBack.run(
        handBack.start(0), [&again] { return again.pass(3); }, delivered.sink());
    QVERIFY(again.waitEntered());
    handBack.drop(0);
    again.open();
    QVERIFY(resultsfixtures::waitForPools(10000));
    QTest::qWait(20);
    QCOMPARE(delivered.values.size(), 2);
}

void tst_PoolHandBack::keyedLanesOrderEachKeyAlone()
{
    bool closing = false;
    PoolHandBack handBack(closing);
    const PoolHandBack::Ticket a1 = handBack.start(0, "a");
    const PoolHandBack::Ticket b1 = handBack.start(0, "b");
    const PoolHandBack::Ticket a2 = handBack.start(0, "a");
    QVERIFY(!handBack.isCurrent(a1));
    QVERIFY(handBack.isCurrent(b1));
    QVERIFY(handBack.isCurrent(a2));
    // The lane's unkeyed runs and its keys keep separate orders.
    const PoolHandBack::Ticket whole = handBack.start(0);
    QVERIFY(handBack.isCurrent(whole));
    QVERIFY(handBack.isCurrent(b1));
    handBack.drop(0);
    QVERIFY(!handBack.isCurrent(whole));
    QVERIFY(handBack.isCurrent(a2));
    // A ticket of a lane never started, and the run nothing replaces.
    QVERIFY(!handBack.isCurrent(PoolHandBack::Ticket { 5, QString(), 1 }));
    QVERIFY(handBack.isCurrent(PoolHandBack::Ticket()));
}

void tst_PoolHandBack::replacingCancelsWhatHasNotBegun()
{
    bool closing = false;
    Delivered delivered;
    QPromise<int> replaced;
    QPromise<int> keyed;
    QPromise<int> last;
    {
        PoolHandBack handBack(closing);
        replaced.start();
        keyed.start();
        last.start();
        handBack.watch(handBack.start(0), replaced.future(), delivered.sink());
        // A keyed run is left alone: another key's run may still want the same pool task.
        handBack.watch(handBack.start(0, "a"), keyed.future(), delivered.sink());
        handBack.start(0, "a");
        QVERIFY(!replaced.future().isCanceled());
        handBack.start(0);
        QVERIFY(replaced.future().isCanceled());
        QVERIFY(!keyed.future().isCanceled());
        // What is running when the hand-back goes is cancelled with it.
        handBack.watch(handBack.start(1), last.future(), delivered.sink());
    }
    QVERIFY(last.future().isCanceled());
    for (QPromise<int> *promise : { &replaced, &keyed, &last }) {
        promise->addResult(1);
        promise->finish();
    }
    QTest::qWait(20);
    QVERIFY(delivered.values.isEmpty());
}

void tst_PoolHandBack::nothingComesWhileClosingOrOnceGone()
{
    bool closing = false;
    Delivered delivered;
    Gate gate;
    auto handBack = std::make_unique<PoolHandBack>(closing);
    handBack->run([&gate] { return gate.pass(1); }, delivered.sink());
    QVERIFY(gate.waitEntered());
    closing = true;
    gate.open();
    QVERIFY(resultsfixtures::waitForPools(10000));
    QTest::qWait(20);
    QVERIFY(delivered.values.isEmpty());

    // Gone while its run is on the pool: the hand-back never comes (the sanitizers see any late touch).
    closing = false;
    Gate later;
    handBack->run(
        handBack->start(0), [&later] { return later.pass(2); }, delivered.sink());
    QVERIFY(later.waitEntered());
    handBack.reset();
    later.open();
    QVERIFY(resultsfixtures::waitForPools(10000));
    QTest::qWait(20);
    QVERIFY(delivered.values.isEmpty());
}

void tst_PoolHandBack::theApplicationsRunsOutliveTheWindow()
{
    Delivered delivered;
    Gate gate;
    {
        bool closing = true;
        PoolHandBack handBack(closing);
        PoolHandBack::runForApplication([&gate] { return gate.pass(7); }, delivered.sink());
        QVERIFY(gate.waitEntered());
    }
    gate.open();
    QTRY_COMPARE(delivered.values, QList<int>({ 7 }));
}

void tst_PoolHandBack::oneReadAtATimeWithTheNewestWaiting()
{
    bool closing = false;
    PoolHandBack handBack(closing);
    QFutureWatcher<int> watcher;
    Delivered delivered;
    handBack.drive(&watcher, delivered.sink());
    QMutex mutex;
    QList<int> read;
    int reading = 0;
    int mostAtOnce = 0;
    Gate gate;
    const auto readOf = [&](int value) {
        return [&, value] {
            {
                const QMutexLocker locker(&mutex);
                read.append(value);
                mostAtOnce = std::max(mostAtOnce, ++reading);
            }
            const int result = value == 1 ? gate.pass(value) : value;
            const QMutexLocker locker(&mutex);
            --reading;
            return result;
        };
    };
    // Three choices while the first is read: the second is never read, and only the third is shown.
    handBack.startOneAtATime(&watcher, readOf(1));
    QVERIFY(gate.waitEntered());
    handBack.startOneAtATime(&watcher, readOf(2));
    handBack.startOneAtATime(&watcher, readOf(3));
    gate.open();
    QTRY_COMPARE(delivered.values, QList<int>({ 3 }));
    QVERIFY(resultsfixtures::waitForPools(10000));
    QTest::qWait(20);
    QCOMPARE(read, QList<int>({ 1, 3 }));
    QCOMPARE(mostAtOnce, 1);
    QCOMPARE(delivered.values, QList<int>({ 3 }));

    // Nothing waiting: the next choice is read at once and shown; while the window closes, not shown.
    handBack.startOneAtATime(&watcher, readOf(4));
    QTRY_COMPARE(delivered.values, QList<int>({ 3, 4 }));
    closing = true;
    handBack.startOneAtATime(&watcher, readOf(5));
    QVERIFY(resultsfixtures::waitForPools(10000));
    QTest::qWait(20);
    QCOMPARE(delivered.values, QList<int>({ 3, 4 }));
}

QTEST_GUILESS_MAIN(tst_PoolHandBack)
#include "tst_PoolHandBack.moc"
