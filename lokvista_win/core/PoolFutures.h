#pragma once

#include "PoolTasks.h"
#include "TsanAnnotations.h"

#include <QFuture>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QList>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// Pool work whose result returns through a QFuture; any thread may start it, and takeResult() brings all it wrote.
// As QtConcurrent's run and mappedReduced, with both hand-overs told to ThreadSanitizer. QtConcurrent builds its task
// (a copy of the work and what it captured, its own counters) on the caller's thread and starts it through Qt's
// pool, where TSan cannot see, so every read of that task on a pool thread is a race to TSan. Here the pool gets the
// work through pool::detail::startJob (PoolTasks.h), and a result is released under its future's key once stored.
//
// The result is handed back through Qt's QFutureInterface, which Qt does not document, because QPromise cannot do
// one thing the hand-back needs: finish its future without holding a typed reference to it (see detail::fulfil).
// What this relies on of Qt 6.4, each held by tst_Pool's qtFutureStateAsThePoolUsesIt, so that a Qt update that
// changes it fails there first:
// - every copy of a future, typed or not, reaches one shared state, whose mutex is one address (handOverKey());
// - an untyped copy (QFutureInterface<void>, QFuture<void>) holds the state but not its result: the result is freed
//   by the last typed copy to go, even while an untyped one lives, and never by an untyped one; finishing through an
//   untyped copy finishes the typed future with its result.
namespace pool
{
// The address every copy of a future shares (its state's mutex), under which its result is handed over.
template <typename T> void *handOverKey(const QFuture<T> &future)
{
    return &QFutureInterfaceBase::get(future).mutex();
}

// The result of a future of run(), runInTurn() or mappedReduced(), once it has finished, with what the work wrote
// before. The future must hold a result (resultCount() > 0 after it finished).
template <typename T> T takeResult(QFuture<T> future)
{
    future.waitForFinished();
    tsan::acquire(handOverKey(future));
    return future.takeResult();
}

// What the work of the watcher's future wrote, its result included, is the calling thread's from here on: for a
// result read where Qt's own future state holds it, which no value of ours could carry (a watcher's finished
// signal, a watcher given a new future in place of an ended one). The future must have finished.
template <typename T> void acquireFinished(const QFutureWatcher<T> &watcher)
{
    tsan::acquire(handOverKey(watcher.future()));
}

// A QFutureWatcher for this header's futures (one thread); its destructor first acquires what the work wrote.
// Its future's result, taken or not, may be freed by the watcher's own end, on the watcher's thread.
template <typename T> class FutureWatcher : public QFutureWatcher<T>
{
public:
    using QFutureWatcher<T>::QFutureWatcher;
    ~FutureWatcher() override { acquireFinished(*this); }
};

namespace detail
{
    // On a pool thread: stores what work returns (or what it threw) unless the future was cancelled first, hands it
    // over and finishes the future; work and promise are let go of. The release comes after the store: the result
    // itself is written here. What the work holds (often a copy that shares the caller's data) goes before the
    // finish, run or not: a caller that keeps its own copy until the hand-back is then the last to let go, after its
    // acquire, and writes its data in place only from there on. The future is finished through an untyped copy, once
    // this thread holds no typed one: the last typed copy frees the result, and after the finish that is the taker's
    // to do.
    template <typename T, typename Work> void fulfil(QFutureInterface<T> &promise, Work &work)
    {
        {
            Work mine = std::move(work);
            if (!promise.isCanceled()) {
                try {
                    promise.reportResult(mine());
                } catch (...) {
                    promise.reportException(std::current_exception());
                }
            }
        }
        tsan::release(&promise.mutex());
        QFutureInterface<void> finishing(promise);
        {
            const QFutureInterface<T> letGo(std::move(promise));
        }
        finishing.reportFinished();
    }

    // A started promise for a future of Result.
    template <typename Result> QFutureInterface<Result> startedPromise()
    {
        QFutureInterface<Result> promise;
        promise.reportStarted();
        return promise;
    }
} // namespace detail

// work() on threads, its result through the future, as QtConcurrent::run. A future cancelled before the work
// started never runs it; the work is let go of before the future finishes (see detail::fulfil()).
template <typename Work>
auto run(QThreadPool *threads, Work work) -> QFuture<std::decay_t<std::invoke_result_t<Work &>>>
{
    using Result = std::decay_t<std::invoke_result_t<Work &>>;
    QFutureInterface<Result> promise = detail::startedPromise<Result>();
    QFuture<Result> future = promise.future();
    detail::startJob(threads, [promise, work = std::move(work)]() mutable { detail::fulfil(promise, work); });
    return future;
}

// work(item) for each item in turn, on one job on threads: for work smaller than what starting a job costs. Each
// item's result comes through a future of its own (in the items' order), which finishes as soon as its item is
// done, as run()'s does: a future cancelled before its turn skips its item, and an item is let go of before its
// future finishes. work itself goes with the job, after the last one.
template <typename Item, typename Work>
auto runInTurn(QThreadPool *threads, const QList<Item> &items, Work work)
    -> QList<QFuture<std::decay_t<std::invoke_result_t<Work &, const Item &>>>>
{
    using Result = std::decay_t<std::invoke_result_t<Work &, const Item &>>;
    struct Turn {
        Item item;
        QFutureInterface<Result> promise;
    };
    std::vector<Turn> turns;
    turns.reserve(size_t(items.size()));
    QList<QFuture<Result>> futures;
    futures.reserve(items.size());
    for (const Item &item : items) {
        turns.push_back(Turn { item, detail::startedPromise<Result>() });
        futures.append(turns.back().promise.future());
    }
    detail::startJob(threads, [turns = std::move(turns), work = std::move(work)]() mutable {
        for (Turn &turn : turns) {
            auto one = [item = std::move(turn.item), &work] { return std::invoke(work, item); };
            detail::fulfil(turn.promise, one);
        }
    });
    return futures;
}

// map(item) for every item of sequence on threads, several at once, and reduce(result, mapped) in the items' order
// on one thread at a time, as QtConcurrent::mappedReduced with OrderedReduce | SequentialReduce. Cancelling the
// future stops the mapping; it then holds no result. The sequence and the functions are let go of before the future
// finishes, as run()'s work is.
template <typename Result, typename Sequence, typename Map, typename Reduce>
QFuture<Result> mappedReduced(
    QThreadPool *threads, Sequence sequence, Map map, Reduce reduce, Result initial = Result())
{
    struct Inputs {
        Sequence sequence;
        Map map;
        Reduce reduce;
    };
    auto inputs = std::make_shared<Inputs>(Inputs { std::move(sequence), std::move(map), std::move(reduce) });
    QFutureInterface<Result> promise = detail::startedPromise<Result>();
    QFuture<Result> future = promise.future();
    detail::startJob(threads, [threads, promise, inputs, initial]() mutable {
        // Untyped: a helper that ends after the finish must not free the result.
        const QFuture<void> cancel(promise.future());
        auto work = [threads, inputs = std::move(inputs), initial, cancel] {
            return detail::mapReduce(threads, inputs->sequence, inputs->map, inputs->reduce, initial,
                [cancel] { return cancel.isCanceled(); });
        };
        detail::fulfil(promise, work);
    });
    return future;
}
} // namespace pool
