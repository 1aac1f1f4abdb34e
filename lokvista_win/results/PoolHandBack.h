#pragma once

#include "PoolFutures.h"
#include "WindowWorkPool.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <utility>

// The one way a window gets its pool work back: on the window's thread, through a QFutureWatcher, and only
// while the result is still wanted. Work comes in lanes, one per kind of run (a list's chunks, a grid's rows,
// the totals, ...): a new run of a lane makes the lane's earlier runs stale and cancels what of them has not
// started, and a stale result, or one that comes while the window is closing, is dropped unread. A lane can
// keep one order per key instead (one group's row rebuilt while another group's is). A result of a window that
// is gone never comes: the watchers go with this object, which the window owns.
//
// The result is taken from its future, not copied: one left there would share its lists with whatever the window
// fills from it, and the first write there would copy them all. GUI thread only; the work runs on
// windowWorkPool().
class PoolHandBack
{
public:
    // One run: its lane (none: a run nothing replaces), its key in the lane, and its place in their order.
    struct Ticket {
        int lane = -1;
        QString key;
        quint64 generation = 0;
    };

    // closing: the window's flag, read at every hand-back; it outlives this object.
    explicit PoolHandBack(const bool &closing);
    // Cancels the lanes' runs that have not started; the others end on the pool and are dropped.
    ~PoolHandBack();
    PoolHandBack(const PoolHandBack &) = delete;
    PoolHandBack &operator=(const PoolHandBack &) = delete;

    // A new run of the lane, or of the lane's key: the earlier ones are stale from now on.
    Ticket start(int lane, const QString &key = QString());
    // The lane's runs are stale, and none replaces them.
    void drop(int lane);
    // The ticket's run is still the newest of its lane (and key), and the window is not closing.
    bool isCurrent(const Ticket &ticket) const;

    // work() on the pool; deliver(result) on the window's thread while the ticket is current.
    template <typename Work, typename Deliver> void run(const Ticket &ticket, Work work, Deliver deliver)
    {
        watch(ticket, pool::run(windowWorkPool(), std::move(work)), std::move(deliver));
    }
    // A run that nothing replaces: dropped only when it comes while the window closes.
    template <typename Work, typename Deliver> void run(Work work, Deliver deliver)
    {
        run(Ticket(), std::move(work), std::move(deliver));
    }

    // A run started elsewhere on the pool (a mapped reduce), handed back as run()'s are.
    template <typename T, typename Deliver> void watch(const Ticket &ticket, const QFuture<T> &future, Deliver deliver)
    {
        if (ticket.lane >= 0 && ticket.key.isEmpty())
            m_lanes[ticket.lane].running = QFuture<void>(future);
        handBack(
            &m_watchers, future, [this, ticket] { return isCurrent(ticket); }, std::move(deliver));
    }

    // For work whose result the application keeps beyond the window (paths for the ignore list): delivered on
    // the GUI thread even when the window is gone by then.
    template <typename Work, typename Deliver> static void runForApplication(Work work, Deliver deliver)
    {
        handBack(
            QCoreApplication::instance(), pool::run(windowWorkPool(), std::move(work)), [] { return true; },
            std::move(deliver));
    }

    // A watcher the window keeps for work of which one run at a time may read: a started read cannot be
    // cancelled, and one per arrow key would decode them all. deliver(result) gets the result of a run that ended
    // while no newer one waited.
    template <typename T, typename Deliver> void drive(QFutureWatcher<T> *watcher, Deliver deliver)
    {
        QObject::connect(watcher, &QFutureWatcherBase::finished, &m_watchers, [this, watcher, deliver]() mutable {
            // A hand-back of a run the watcher has already left behind: the running one's own comes later.
            if (watcher->isRunning())
                return;
            pool::acquireFinished(*watcher);
            const std::function<void()> waiting = m_waiting.take(watcher);
            if (m_closing)
                return;
            if (waiting)
                waiting();
            else if (watcher->future().resultCount() > 0)
                deliver(watcher->future().takeResult());
        });
    }
    // work() on the pool through the driven watcher: now, or once its running run ends, in place of any run that
    // waited for it.
    template <typename T, typename Work> void startOneAtATime(QFutureWatcher<T> *watcher, Work work)
    {
        // The run the watcher leaves behind is freed here: it has ended, and what it wrote is this thread's.
        std::function<void()> begin = [watcher, work] {
            pool::acquireFinished(*watcher);
            watcher->setFuture(pool::run(windowWorkPool(), work));
        };
        if (watcher->isRunning()) {
            m_waiting.insert(watcher, std::move(begin));
            return;
        }
        // A run that ended but whose hand-back has not come yet may still hold an older waiting one: this is newer.
        m_waiting.remove(watcher);
        begin();
    }

private:
    struct Lane {
        quint64 generation = 0;
        QHash<QString, quint64> keys;
        QFuture<void> running;
    };

    template <typename T, typename Wanted, typename Deliver>
    static void handBack(QObject *owner, const QFuture<T> &future, Wanted wanted, Deliver deliver)
    {
        auto *watcher = new pool::FutureWatcher<T>(owner);
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
            [watcher, wanted = std::move(wanted), deliver = std::move(deliver)]() mutable {
                watcher->deleteLater();
                // Taken or dropped, the result goes on this thread: what the work wrote is handed over either way.
                pool::acquireFinished(*watcher);
                if (wanted() && watcher->future().resultCount() > 0)
                    deliver(watcher->future().takeResult());
            });
        watcher->setFuture(future);
    }

    const bool &m_closing;
    QHash<int, Lane> m_lanes;
    QHash<const QObject *, std::function<void()>> m_waiting;
    // The parent of the per-run watchers and the context of the driven ones' hand-backs.
    QObject m_watchers;
};
