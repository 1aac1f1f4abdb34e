#pragma once

#include "TsanAnnotations.h"

#include <QRunnable>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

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

// All pool work starts here (any thread), each hand-over told to ThreadSanitizer; PoolFutures.h builds on it.
// Debian's Qt hands a job to a pool thread, and waits for it, where TSan cannot see. Here: the start every job goes
// through (detail::startJob, Task::start), the project's map-reduce, and the work that returns no future: work the
// caller waits for (blockingMap, blockingMappedReduced, TaskGroup), where what the caller wrote before is seen by the
// work and what the work wrote is seen once the wait is over, and work nobody waits for (detach, Task). PoolFutures.h
// adds the work whose result comes back through a QFuture. Outside a TSan build the announcements cost nothing.
namespace pool
{
namespace detail
{
    // Starts function on threads. The pool is given nothing but the job's address, which it copies where TSan
    // cannot see; the job itself is handed over by release and acquire on that address.
    inline void startJob(QThreadPool *threads, std::function<void()> function)
    {
        auto *job = new std::function<void()>(std::move(function));
        tsan::release(job);
        threads->start([job] {
            tsan::acquire(job);
            (*job)();
            delete job;
        });
    }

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
            startJob(threads, [shared] { shared->drain(); });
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

// function(item) for every item, in place, several at once on threads; returns when every item is done. Unlike
// blockingMappedReduced it waits for a thread of threads to take the work: called on a thread of threads itself, it
// stalls until another is free (for good, on a pool's only thread). This wraps QtConcurrent's blocking map, which is
// sound where its future forms were not (see PoolFutures.h): the kernel QtConcurrent builds holds nothing of ours but
// the wrapper below, two references. The items and function stay the caller's and are reached only inside an item's
// call, between its acquire and its release, ordered with the caller's own use by the release before the call and the
// acquire after it. What TSan cannot see are the kernel's own hand-overs (built on this thread, read on the pool's
// before their first item, destroyed by the last thread to leave it), and tests/tsan.supp names only the kernel's
// frames, none of which holds an access of ours. A future form's task owns the caller's work with what it captured, and
// then its result: a pool thread reads and frees those before and after any code of ours could announce it.
template <typename Sequence, typename Function>
void blockingMap(Sequence &&sequence, Function function, QThreadPool *threads = QThreadPool::globalInstance())
{
    using Item = decltype(*std::begin(sequence));
    char handover = 0;
    tsan::release(&handover);
    QtConcurrent::blockingMap(threads, std::forward<Sequence>(sequence), [&](Item item) {
        tsan::acquire(&handover);
        function(item);
        tsan::release(&handover);
    });
    tsan::acquire(&handover);
}

template <typename Iterator, typename Function>
void blockingMap(Iterator begin, Iterator end, Function function, QThreadPool *threads = QThreadPool::globalInstance())
{
    using Item = decltype(*begin);
    char handover = 0;
    tsan::release(&handover);
    QtConcurrent::blockingMap(threads, begin, end, [&](Item item) {
        tsan::acquire(&handover);
        function(item);
        tsan::release(&handover);
    });
    tsan::acquire(&handover);
}

// map(item) for every item of sequence, several at once on threads with the calling thread taking its share, and
// reduce(result, mapped) in the items' order on the calling thread, as QtConcurrent's mappedReduced with
// OrderedReduce | SequentialReduce, waited for. A map that throws ends the call with its exception.
template <typename Result, typename Sequence, typename Map, typename Reduce>
Result blockingMappedReduced(
    QThreadPool *threads, const Sequence &sequence, const Map &map, const Reduce &reduce, Result initial = Result())
{
    return detail::mapReduce(threads, sequence, map, reduce, std::move(initial), nullptr);
}

// Owns a set of pool tasks, thread-safe; wait() and the destructor return once all have ended, with all they wrote.
// The counting uses std::mutex, which TSan sees through.
class TaskGroup
{
public:
    explicit TaskGroup(QThreadPool *threads = QThreadPool::globalInstance())
        : m_threads(threads)
    {
    }
    TaskGroup(const TaskGroup &) = delete;
    TaskGroup &operator=(const TaskGroup &) = delete;
    ~TaskGroup() { wait(); }

    void start(std::function<void()> function)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_pending;
        }
        detail::startJob(m_threads, [this, function = std::move(function)] {
            function();
            std::lock_guard<std::mutex> lock(m_mutex);
            if (--m_pending == 0)
                m_idle.notify_all();
        });
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return m_pending == 0; });
    }

private:
    QThreadPool *m_threads;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_pending = 0;
};

// A task nobody waits for (freeing memory away from a caller who need not wait for it).
inline void detach(std::function<void()> function, QThreadPool *threads = QThreadPool::globalInstance())
{
    detail::startJob(threads, std::move(function));
}

// A QRunnable the pool owns and deletes once run; work() and its destructor see all written before start().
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

} // namespace pool
