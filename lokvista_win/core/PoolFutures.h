#pragma once

#include "PoolTasks.h"
#include "TsanAnnotations.h"

#include <QFuture>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// Pool work whose result comes back through a QFuture, as QtConcurrent's run and mappedReduced give it, with both
// hand-overs told to ThreadSanitizer. QtConcurrent builds its task (a copy of the work and what it captured, its own
// counters) on the caller's thread and starts it through Qt's pool, where TSan does not look, so every read of that
// task on a pool thread is a race to TSan. Here the pool gets the work through pool::detail::startJob, and a result
// is released under its future's key once stored: whoever takes it with takeResult() sees all the work wrote.
namespace pool
{
// The address every copy of a future shares (its state's mutex), under which its result is handed over.
template <typename T> void *handOverKey(const QFuture<T> &future)
{
    return &QFutureInterfaceBase::get(future).mutex();
}

// The result of a future of run() or mappedReduced(), once it has finished, with what the work wrote before.
// The future must hold a result (resultCount() > 0 after it finished).
template <typename T> T takeResult(QFuture<T> future)
{
    future.waitForFinished();
    tsan::acquire(handOverKey(future));
    return future.takeResult();
}

// A QFutureWatcher for futures of run() and mappedReduced(). Its future's result, taken or not, may be freed by the
// watcher's own end, on the watcher's thread: what the work wrote is acquired first.
template <typename T> class FutureWatcher : public QFutureWatcher<T>
{
public:
    using QFutureWatcher<T>::QFutureWatcher;
    ~FutureWatcher() override { tsan::acquire(handOverKey(this->future())); }
};

// A QRunnable of our own on a pool. start() hands it over: what its constructor and the caller wrote before is seen
// by work(), and so by its destructor when the pool deletes it on the pool's thread.
class Task : public QRunnable
{
public:
    void run() final
    {
        tsan::acquire(this);
        work();
    }
    static void start(QThreadPool *threads, Task *task, int priority = 0)
    {
        tsan::release(task);
        threads->start(task, priority);
    }

protected:
    virtual void work() = 0;
};

// On a pool thread: stores what work returns (or what it threw) unless the future was cancelled first, hands it
// over and finishes the future; work and promise are let go of. The release comes after the store: the result itself
// is written here. What the work holds (often a copy that shares the caller's data) goes before the finish, run or
// not: a caller that keeps its own copy until the hand-back is then the last to let go, after its acquire, and
// writes its data in place only from there on. The future is finished through an untyped copy, once this thread
// holds no typed one: the last typed copy frees the result, and after the finish that is the taker's to do.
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

namespace detail
{

    // Maps the items in chunks on the calling thread and on helpers it starts on threads, then reduces the mapped
    // items in their order on the calling thread. The caller only waits for chunks someone has taken, so a pool busy
    // with the caller itself never stalls it. stop() ends the mapping early (a cancelled future).
    template <typename Result, typename Sequence, typename Map, typename Reduce>
    Result mapReduce(QThreadPool *threads, const Sequence &sequence, const Map &map, const Reduce &reduce,
        Result result, std::function<bool()> stop)
    {
        using Item = std::remove_reference_t<decltype(*std::cbegin(sequence))>;
        using Mapped = std::decay_t<std::invoke_result_t<const Map &, Item &>>;
        struct Shared {
            std::vector<Item *> items;
            std::vector<std::optional<Mapped>> mapped;
            const Map *map = nullptr;
            std::function<bool()> stop;
            qsizetype chunkSize = 1;
            qsizetype chunks = 0;
            std::atomic<qsizetype> next { 0 };
            std::mutex mutex;
            std::condition_variable ready;
            std::vector<bool> done;
            std::exception_ptr failure;

            // A helper that starts after every chunk was taken touches nothing but next.
            void drain()
            {
                for (qsizetype chunk = next++; chunk < chunks; chunk = next++) {
                    std::exception_ptr failed;
                    try {
                        const qsizetype end = std::min(qsizetype(items.size()), (chunk + 1) * chunkSize);
                        for (qsizetype i = chunk * chunkSize; i < end && !stop(); ++i)
                            mapped[i].emplace(std::invoke(*map, *items[i]));
                    } catch (...) {
                        failed = std::current_exception();
                    }
                    std::lock_guard<std::mutex> lock(mutex);
                    done[chunk] = true;
                    if (failed && !failure)
                        failure = failed;
                    ready.notify_all();
                }
            }
        };
        auto shared = std::make_shared<Shared>();
        for (auto it = std::cbegin(sequence); it != std::cend(sequence); ++it)
            shared->items.push_back(&*it);
        const qsizetype count = qsizetype(shared->items.size());
        const int width = std::max(1, threads->maxThreadCount());
        shared->mapped.resize(count);
        shared->map = &map;
        shared->stop = stop ? std::move(stop) : [] { return false; };
        shared->chunkSize = std::max<qsizetype>(1, count / (width * 4));
        shared->chunks = (count + shared->chunkSize - 1) / shared->chunkSize;
        shared->done.assign(shared->chunks, false);
        for (qsizetype helper = 1; helper < std::min<qsizetype>(width, shared->chunks); ++helper)
            detail::startJob(threads, [shared] { shared->drain(); });
        shared->drain();

        for (qsizetype chunk = 0; chunk < shared->chunks; ++chunk) {
            {
                std::unique_lock<std::mutex> lock(shared->mutex);
                shared->ready.wait(lock, [&] { return bool(shared->done[chunk]); });
                if (shared->failure)
                    std::rethrow_exception(shared->failure);
            }
            const qsizetype end = std::min(count, (chunk + 1) * shared->chunkSize);
            for (qsizetype i = chunk * shared->chunkSize; i < end; ++i) {
                if (shared->mapped[i]) {
                    std::invoke(reduce, result, *shared->mapped[i]);
                    shared->mapped[i].reset();
                }
            }
        }
        return result;
    }
} // namespace detail

// work() on threads, its result through the future, as QtConcurrent::run. A future cancelled before the work
// started never runs it; the work is let go of before the future finishes (see fulfil()).
template <typename Work>
auto run(QThreadPool *threads, Work work) -> QFuture<std::decay_t<std::invoke_result_t<Work &>>>
{
    using Result = std::decay_t<std::invoke_result_t<Work &>>;
    QFutureInterface<Result> promise;
    promise.reportStarted();
    QFuture<Result> future = promise.future();
    detail::startJob(threads, [promise, work = std::move(work)]() mutable { fulfil(promise, work); });
    return future;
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
    QFutureInterface<Result> promise;
    promise.reportStarted();
    QFuture<Result> future = promise.future();
    detail::startJob(threads, [threads, promise, inputs, initial]() mutable {
        // Untyped: a helper that ends after the finish must not free the result.
        const QFutureInterface<void> cancel(promise);
        auto work = [threads, inputs = std::move(inputs), initial, cancel] {
            return detail::mapReduce(threads, inputs->sequence, inputs->map, inputs->reduce, initial,
                [cancel] { return cancel.isCanceled(); });
        };
        fulfil(promise, work);
    });
    return future;
}

// mappedReduced() with the calling thread taking its share and waiting for the result.
template <typename Result, typename Sequence, typename Map, typename Reduce>
Result blockingMappedReduced(
    QThreadPool *threads, const Sequence &sequence, const Map &map, const Reduce &reduce, Result initial = Result())
{
    return detail::mapReduce(threads, sequence, map, reduce, std::move(initial), nullptr);
}
} // namespace pool
