// The pool's helpers (PoolTasks.h, PoolFutures.h): a blocking map reaches every item once, in place, whatever the
// pool's width and from another pool's thread too; a task group's wait, or its end, comes after every task it
// started; the reduce sees every mapped item once and in order; a failing map ends in the future's exception, not on
// the pool's thread; a run cancelled before it began never runs; items run in turn each get their own future, which
// finishes with its item; what a piece of work holds goes before its future finishes; and what the future hand-back
// relies on of Qt's non-public QFutureInterface still holds.
#include "PoolFutures.h"

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

class tst_Pool : public QObject
{
    Q_OBJECT

private slots:
    void blockingMapReachesEveryItemOnce_data();
    void blockingMapReachesEveryItemOnce();
    void taskGroupWaitsForEveryTask_data();
    void taskGroupWaitsForEveryTask();
    void reducesInOrder_data();
    void reducesInOrder();
    void failingMapEndsInTheFuture();
    void cancelledBeforeItBeganNeverRuns();
    void reduceFromThePoolsOnlyThread();
    void itemsInTurnFinishEachWithItsItem();
    void workIsLetGoBeforeItsFutureFinishes_data();
    void workIsLetGoBeforeItsFutureFinishes();
    void qtFutureStateAsThePoolUsesIt();
};

namespace
{
enum class Shape { Run, MappedReduced, InTurn };

// Counts its live copies, so a test sees when the one a future stores is freed.
struct Counted {
    explicit Counted(std::atomic<int> *live)
        : live(live)
    {
        ++*live;
    }
    Counted(const Counted &other)
        : live(other.live)
    {
        ++*live;
    }
    Counted &operator=(const Counted &) = default;
    ~Counted() { --*live; }
    std::atomic<int> *live;
};
} // namespace
Q_DECLARE_METATYPE(Shape)

void tst_Pool::blockingMapReachesEveryItemOnce_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("range");
    QTest::addColumn<bool>("fromAPool");
    QTest::newRow("nothing") << 0 << 4 << false << false;
    QTest::newRow("fewer items than threads") << 3 << 8 << false << false;
    QTest::newRow("many items, many threads") << 10007 << 6 << false << false;
    QTest::newRow("a range of many items") << 10007 << 6 << true << false;
    QTest::newRow("from another pool's thread") << 500 << 2 << false << true;
}

void tst_Pool::blockingMapReachesEveryItemOnce()
{
    QFETCH(int, count);
    QFETCH(int, width);
    QFETCH(bool, range);
    QFETCH(bool, fromAPool);
    QThreadPool threads;
    threads.setMaxThreadCount(width);
    std::vector<qint64> items(static_cast<size_t>(count));
    std::iota(items.begin(), items.end(), 0);
    const auto square = [](qint64 &item) { item *= item; };
    const auto mapAll = [&] {
        if (range)
            pool::blockingMap(items.data(), items.data() + items.size(), square, &threads);
        else
            pool::blockingMap(items, square, &threads);
    };
    if (fromAPool) {
        // As a rule run on the results window's pool maps its groups on the global one.
        QThreadPool caller;
        QFuture<bool> outer = pool::run(&caller, [&] {
            mapAll();
            return true;
        });
        QVERIFY(QTest::qWaitFor([&outer] { return outer.isFinished(); }, 30000));
        QVERIFY(pool::takeResult(outer));
    } else {
        mapAll();
    }
    // Squared once each: a missed item keeps its value, one mapped twice is squared again.
    for (int i = 0; i < count; ++i)
        QCOMPARE(items[size_t(i)], qint64(i) * i);
}

void tst_Pool::taskGroupWaitsForEveryTask_data()
{
    QTest::addColumn<int>("tasks");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rounds");
    QTest::addColumn<bool>("byItsEnd");
    QTest::newRow("nothing started") << 0 << 2 << 1 << false;
    QTest::newRow("more tasks than threads") << 40 << 3 << 1 << false;
    QTest::newRow("started again after a wait") << 8 << 4 << 3 << false;
    QTest::newRow("its end waits") << 40 << 3 << 1 << true;
}

void tst_Pool::taskGroupWaitsForEveryTask()
{
    QFETCH(int, tasks);
    QFETCH(int, width);
    QFETCH(int, rounds);
    QFETCH(bool, byItsEnd);
    QThreadPool threads;
    threads.setMaxThreadCount(width);
    std::vector<int> done(static_cast<size_t>(tasks), 0);
    {
        pool::TaskGroup group(&threads);
        for (int round = 1; round <= rounds; ++round) {
            for (int i = 0; i < tasks; ++i) {
                group.start([&done, i, round] {
                    // Long enough that a wait which did not wait would find tasks still running.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    done[size_t(i)] = round;
                });
            }
            if (byItsEnd)
                break;
            group.wait();
            for (int i = 0; i < tasks; ++i)
                QCOMPARE(done[size_t(i)], round);
        }
    }
    if (byItsEnd) {
        for (int i = 0; i < tasks; ++i)
            QCOMPARE(done[size_t(i)], 1);
    }
}

void tst_Pool::reducesInOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("width");
    QTest::newRow("nothing") << 0 << 4;
    QTest::newRow("one item") << 1 << 4;
    QTest::newRow("fewer items than threads") << 3 << 8;
    QTest::newRow("many items, one thread") << 1000 << 1;
    QTest::newRow("many items, many threads") << 10007 << 6;
}

void tst_Pool::reducesInOrder()
{
    QFETCH(int, count);
    QFETCH(int, width);
    QThreadPool threads;
    threads.setMaxThreadCount(width);
    QList<int> items(count);
    std::iota(items.begin(), items.end(), 0);
    const auto square = [](int item) { return qint64(item) * item; };
    const auto append = [](QList<qint64> &all, qint64 one) { all.append(one); };
    QList<qint64> expected;
    for (int item : items)
        expected.append(square(item));

    QFuture<QList<qint64>> later = pool::mappedReduced<QList<qint64>>(&threads, items, square, append);
    QCOMPARE(pool::takeResult(later), expected);
    QCOMPARE(pool::blockingMappedReduced<QList<qint64>>(&threads, items, square, append), expected);
}

void tst_Pool::failingMapEndsInTheFuture()
{
    QThreadPool threads;
    const QList<int> items { 1, 2, 3, 4, 5, 6, 7, 8 };
    QFuture<int> sum = pool::mappedReduced(
        &threads, items,
        [](int item) {
            if (item == 5)
                throw std::runtime_error("unreadable");
            return item;
        },
        [](int &total, int one) { total += one; }, 0);
    QVERIFY(QTest::qWaitFor([&sum] { return sum.isFinished(); }, 30000));
    QCOMPARE(sum.resultCount(), 0);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, sum.waitForFinished());

    QFuture<int> alone = pool::run(&threads, []() -> int { throw std::runtime_error("unreadable"); });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, alone.waitForFinished());
}

void tst_Pool::cancelledBeforeItBeganNeverRuns()
{
    QThreadPool threads;
    threads.setMaxThreadCount(1);
    QSemaphore entered;
    QSemaphore gate;
    QFuture<int> holding = pool::run(&threads, [&] {
        entered.release();
        gate.acquire();
        return 1;
    });
    QVERIFY(entered.tryAcquire(1, 10000));
    std::atomic_bool ran { false };
    QFuture<int> queued = pool::run(&threads, [&ran] {
        ran = true;
        return 2;
    });
    queued.cancel();
    gate.release();
    QCOMPARE(pool::takeResult(holding), 1);
    queued.waitForFinished();
    QVERIFY(threads.waitForDone(10000));
    QVERIFY(!ran);
    QCOMPARE(queued.resultCount(), 0);
}

void tst_Pool::reduceFromThePoolsOnlyThread()
{
    QThreadPool threads;
    threads.setMaxThreadCount(1);
    QList<int> items(500);
    std::iota(items.begin(), items.end(), 1);
    QFuture<int> outer = pool::run(&threads, [&threads, &items] {
        return pool::blockingMappedReduced(
            &threads, items, [](int item) { return item; }, [](int &total, int one) { total += one; }, 0);
    });
    QVERIFY(QTest::qWaitFor([&outer] { return outer.isFinished(); }, 30000));
    QCOMPARE(pool::takeResult(outer), 500 * 501 / 2);
}

void tst_Pool::itemsInTurnFinishEachWithItsItem()
{
    QThreadPool threads;
    QSemaphore gate;
    std::atomic<int> ran { 0 };
    const QList<int> items { 1, 2, 3, 4, 5 };
    QList<QFuture<int>> futures = pool::runInTurn(&threads, items, [&](int item) {
        ++ran;
        if (item == 2)
            gate.acquire(); // holds the turns after it
        if (item == 4)
            throw std::runtime_error("unreadable");
        return item * 10;
    });
    QCOMPARE(futures.size(), items.size());
    // The first is handed back while the second still holds the job.
    QCOMPARE(pool::takeResult(futures[0]), 10);
    QVERIFY(!futures[1].isFinished());
    futures[2].cancel();
    gate.release();
    QCOMPARE(pool::takeResult(futures[1]), 20);
    futures[2].waitForFinished();
    QCOMPARE(futures[2].resultCount(), 0);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, futures[3].waitForFinished());
    QCOMPARE(pool::takeResult(futures[4]), 50);
    // The cancelled item was skipped, not run.
    QCOMPARE(ran.load(), 4);
    QVERIFY(pool::runInTurn(&threads, QList<int>(), [](int item) { return item; }).isEmpty());
}

void tst_Pool::workIsLetGoBeforeItsFutureFinishes_data()
{
    QTest::addColumn<Shape>("shape");
    QTest::newRow("run") << Shape::Run;
    QTest::newRow("mapped reduce") << Shape::MappedReduced;
    QTest::newRow("items in turn") << Shape::InTurn;
}

// A caller that keeps its own copy of what the work holds until the hand-back may then write it in place: the pool
// must have let go of its copy by the time the future has finished, not a moment after.
void tst_Pool::workIsLetGoBeforeItsFutureFinishes()
{
    QFETCH(Shape, shape);
    QThreadPool threads;
    threads.setMaxThreadCount(4);
    auto held = std::make_shared<int>(7);
    const std::weak_ptr<int> watch = held;
    QFuture<int> future;
    int expected = 7;
    switch (shape) {
    case Shape::Run:
        future = pool::run(&threads, [held = std::move(held)] { return *held; });
        break;
    case Shape::MappedReduced:
        future = pool::mappedReduced(
            &threads, QList<int>(100, 1), [held = std::move(held)](int item) { return item * *held; },
            [](int &total, int one) { total += one; }, 0);
        expected = 700;
        break;
    case Shape::InTurn: {
        QList<std::shared_ptr<int>> items { std::move(held) };
        future = pool::runInTurn(&threads, items, [](const std::shared_ptr<int> &item) { return *item; }).at(0);
        break;
    }
    }
    QCOMPARE(pool::takeResult(future), expected);
    QVERIFY(watch.expired());
}

// What PoolFutures.h relies on of Qt's non-public QFutureInterface (its header says why): should a Qt update change
// it, this fails before a pool result is freed on the wrong thread or not at all.
void tst_Pool::qtFutureStateAsThePoolUsesIt()
{
    std::atomic<int> live { 0 };
    QFutureInterface<Counted> promise;
    promise.reportStarted();
    QFuture<Counted> typed = promise.future();
    promise.reportResult(Counted(&live));
    QCOMPARE(live.load(), 1);

    // Every copy, typed or not, reaches one state and so one hand-over key.
    auto finishing = std::make_unique<QFutureInterface<void>>(promise);
    const QFuture<void> view(typed);
    QCOMPARE(pool::handOverKey(view), pool::handOverKey(typed));
    QCOMPARE(pool::handOverKey(QFuture<Counted>(typed)), pool::handOverKey(typed));
    QCOMPARE(pool::handOverKey(promise.future()), pool::handOverKey(typed));

    // The pool lets go of its typed copy, then finishes through the untyped one: the result stays the taker's.
    {
        const QFutureInterface<Counted> letGo(std::move(promise));
    }
    QCOMPARE(live.load(), 1);
    finishing->reportFinished();
    QVERIFY(typed.isFinished());
    QVERIFY(view.isFinished());
    QCOMPARE(typed.resultCount(), 1);
    QCOMPARE(live.load(), 1);

    // The last typed copy frees the result, though untyped ones live on; they free nothing more when they go.
    typed = QFuture<Counted>();
    QCOMPARE(live.load(), 0);
    finishing.reset();
    QCOMPARE(live.load(), 0);
}

QTEST_GUILESS_MAIN(tst_Pool)
#include "tst_Pool.moc"
