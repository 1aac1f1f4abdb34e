#pragma once

#include "HandOver.h"

#include <QDeadlineTimer>
#include <QThread>

#include <memory>
#include <utility>

// The QThread of every thread of the program and its tests: after join() returns, what it wrote is the caller's.
// Debian's Qt is not instrumented, so after a plain QThread::wait() ThreadSanitizer knows of no order between the
// thread's last writes and the owner's reads (the owner's destructor freeing what the walk filled, say), and reports
// a race whenever the two happen to run close together, as on a loaded machine.
//
// join() is the only wait: QThread's own is hidden, so a wait that forgets to announce does not compile.
// The announcement is made as the thread emits finished, on the thread itself, after run() (and an event loop's
// last slot) has returned and before a waiter can return: whatever a subclass's run() or a worker object moved
// onto the thread wrote is covered. It is published under the same key as handBack::endOf, so a join also takes
// up what a run handed back by its queued end.
class HandOverThread : public QThread
{
public:
    explicit HandOverThread(QObject *parent = nullptr)
        : QThread(parent)
    {
        connect(
            this, &QThread::finished, this, [this] { tsan::release(handBack::keyOf(this)); }, Qt::DirectConnection);
    }

    // QThread::wait, then what the thread wrote is the caller's. False when the deadline passed first.
    bool join(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever))
    {
        const bool ended = QThread::wait(deadline);
        if (ended)
            tsan::acquire(handBack::keyOf(this));
        return ended;
    }
    bool join(unsigned long msecs) { return join(QDeadlineTimer(msecs)); }

    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever)) = delete;
    bool wait(unsigned long msecs) = delete;

    // A thread that runs function once started, as QThread::create makes one.
    template <typename Function> static std::unique_ptr<HandOverThread> create(Function function)
    {
        class Running final : public HandOverThread
        {
        public:
            explicit Running(Function function)
                : m_function(std::move(function))
            {
            }

        private:
            void run() override { m_function(); }
            Function m_function;
        };
        return std::make_unique<Running>(std::move(function));
    }
};
