#pragma once

#include "TsanAnnotations.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentFilter>
#include <QtConcurrent/QtConcurrentMap>

#include <condition_variable>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <utility>

// QtConcurrent on a thread pool, with its hand-overs told to ThreadSanitizer: Debian's Qt hands tasks over
// and waits for them where TSan cannot see. What the caller wrote before a call is seen by every task, and
// what the tasks wrote is seen by the caller once the call has returned. Outside a TSan build these are
// QtConcurrent's own calls.
namespace pool
{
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

template <typename Sequence, typename Keep>
Sequence blockingFiltered(const Sequence &sequence, Keep keep, QThreadPool *threads = QThreadPool::globalInstance())
{
    using Item = decltype(*std::begin(sequence));
    char handover = 0;
    tsan::release(&handover);
    Sequence kept = QtConcurrent::blockingFiltered(threads, sequence, [&](Item item) {
        tsan::acquire(&handover);
        const bool result = keep(item);
        tsan::release(&handover);
        return result;
    });
    tsan::acquire(&handover);
    return kept;
}

namespace detail
{
    // Starts function on threads. The pool is given nothing but the job's address, which it copies where TSan
    // does not look; the job itself is handed over by release and acquire on that address.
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
} // namespace detail

// Tasks of their own on a pool, waited for as a whole. The counting uses std::mutex, which TSan sees, so what a
// task wrote is seen after wait().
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

} // namespace pool
