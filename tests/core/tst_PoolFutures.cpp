// Pool work handed back through futures: the reduce sees every mapped item once and in order, whatever the pool's
// width; a failing map ends in the future's exception, not on the pool's thread; a run cancelled before it began
// never runs; and a mapped reduce made from a pool's only thread does not wait for itself.
#include "PoolFutures.h"

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <numeric>
#include <stdexcept>

// Drives the pool helpers with small lambdas and checks what comes back: pool::takeResult gives
// the value of a run that succeeded, while waitForFinished and resultCount show how a failed or
// cancelled one ended. Each test builds its own QThreadPool, so a width set in one does not reach
// another. Only reducesInOrder is data-driven, run once per row of its _data function.
class tst_PoolFutures : public QObject
{
    Q_OBJECT

private slots:
    void reducesInOrder_data();
    void reducesInOrder();
    void failingMapEndsInTheFuture();
    void cancelledBeforeItBeganNeverRuns();
    void reduceFromThePoolsOnlyThread();
};

void tst_PoolFutures::reducesInOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("width");
    QTest::newRow("nothing") << 0 << 4;
    QTest::newRow("one item") << 1 << 4;
    QTest::newRow("fewer items than threads") << 3 << 8;
    QTest::newRow("many items, one thread") << 1000 << 1;
    // 10007 does not divide evenly by 6 (1667 each, 5 left over), so a split into equal shares
    // that dropped the remainder would show.
    QTest::newRow("many items, many threads") << 10007 << 6;
}

void tst_PoolFutures::reducesInOrder()
{
    QFETCH(int, count);
    QFETCH(int, width);
    QThreadPool threads;
    threads.setMaxThreadCount(width);
    QList<int> items(count);
    std::iota(items.begin(), items.end(), 0);
    const auto square = [](int item) { return qint64(item) * item; };
    // Appending depends on order, so two swapped results fail the comparison; a sum would hide
    // them.
    const auto append = [](QList<qint64> &all, qint64 one) { all.append(one); };
    QList<qint64> expected;
    for (int item : items)
        expected.append(square(item));

    QFuture<QList<qint64>> later = pool::mappedReduced<QList<qint64>>(&threads, items, square, append);
    QCOMPARE(pool::takeResult(later), expected);
    QCOMPARE(pool::blockingMappedReduced<QList<qint64>>(&threads, items, square, append), expected);
}

void tst_PoolFutures::failingMapEndsInTheFuture()
{
    QThreadPool threads;
    const QList<int> items { 1, 2, 3, 4, 5, 6, 7, 8 };
    QFuture<int> sum = pool::mappedReduced(
        &threads, items,
        [](int item) {
            // Fails in the middle of the list, with good items on both sides, so a partial sum
            // could exist; none may be reported.
            if (item == 5)
                throw std::runtime_error("unreadable");
            return item;
        },
        [](int &total, int one) { total += one; }, 0);
    QVERIFY(QTest::qWaitFor([&sum] { return sum.isFinished(); }, 30000));
    QCOMPARE(sum.resultCount(), 0);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, sum.waitForFinished());

    // The return type is spelled out because a body that only throws would deduce void, not int.
    QFuture<int> alone = pool::run(&threads, []() -> int { throw std::runtime_error("unreadable"); });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, alone.waitForFinished());
}

void tst_PoolFutures::cancelledBeforeItBeganNeverRuns()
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
    // Past this point the only thread is held at the gate, so the next run can only queue.
    QVERIFY(entered.tryAcquire(1, 10000));
    std::atomic_bool ran { false };
    QFuture<int> queued = pool::run(&threads, [&ran] {
        ran = true;
        return 2;
    });
    // Must come before the gate opens, or the freed thread could begin the queued run first.
    queued.cancel();
    gate.release();
    QCOMPARE(pool::takeResult(holding), 1);
    queued.waitForFinished();
    // Drains the pool before ran is read, so a late start cannot slip past the check.
    QVERIFY(threads.waitForDone(10000));
    QVERIFY(!ran);
    QCOMPARE(queued.resultCount(), 0);
}

void tst_PoolFutures::reduceFromThePoolsOnlyThread()
{
    QThreadPool threads;
    threads.setMaxThreadCount(1);
    QList<int> items(500);
    std::iota(items.begin(), items.end(), 1);
    // The outer run occupies the only thread, so the reduce inside it cannot count on another to
    // do the mapping.
    QFuture<int> outer = pool::run(&threads, [&threads, &items] {
        return pool::blockingMappedReduced(
            &threads, items, [](int item) { return item; }, [](int &total, int one) { total += one; }, 0);
    });
    QVERIFY(QTest::qWaitFor([&outer] { return outer.isFinished(); }, 30000));
    // 1 to 500 add up to 125250; a single item missed or counted twice changes the total.
    QCOMPARE(pool::takeResult(outer), 500 * 501 / 2);
}

QTEST_GUILESS_MAIN(tst_PoolFutures)
#include "tst_PoolFutures.moc"
