#pragma once

// Which type to use when work or data crosses threads. ThreadSanitizer sees only what it intercepts: the standard
// primitives (std::mutex, std::shared_mutex, std::condition_variable, atomics) and the announcements these types
// make. Debian's Qt is not instrumented, so its locks, a QThread's wait, a queued signal and a pool's hand-over of a
// job order nothing for TSan. tests/common/thread_waits.py refuses Qt's locks in the program and any hand-written
// announcement outside core/.
//
//   a lock                        std::mutex, std::shared_mutex (with std::shared_lock), std::condition_variable
//   a thread of its own           HandOverThread (HandOverThread.h); join() is its only wait
//   a value in a queued signal    Carried<T> (below); also a member another thread reads after a queued end
//   a stage's end                 handBack::endOf / connectEnd (below), or the thread's join()
//   pool work                     pool:: (PoolTasks.h: every start, work waited for or let go; PoolFutures.h: a
//                                 result through a QFuture, and acquireFinished for one read through a watcher)
//   a window's pool work          PoolHandBack (results/): the result on the window's thread while still wanted

#include "TsanAnnotations.h"

#include <QObject>

#include <functional>
#include <type_traits>
#include <utility>

// Owns a value handed between threads in an order TSan cannot see, and tells TSan; not a lock: one thread at a time.
// That order is a queued signal (Qt copies the argument on the sending thread, the slot reads it on the receiving
// one) or a queued end after which another thread reads a member. Every write publishes (construction, copy, move,
// assignment, update) and every read takes up first (read, take, and the destructor, which frees what another
// thread may have written). Nothing else reaches the value, so a hand-over that forgets to announce itself does not
// compile. Outside a TSan build it is the bare value.
template <typename T> class Carried
{
public:
    Carried() { tsan::release(this); }
    Carried(T value) // NOLINT(google-explicit-constructor): a value is carried where it is given
        : m_value(std::move(value))
    {
        tsan::release(this);
    }
    Carried(const Carried &other)
        : m_value(other.read())
    {
        tsan::release(this);
    }
    // The one moved from holds a default value after, as a moved-from container is empty.
    Carried(Carried &&other) noexcept(
        std::is_nothrow_move_constructible_v<T> &&std::is_nothrow_default_constructible_v<T>)
        : m_value(other.take())
    {
        tsan::release(this);
    }
    Carried &operator=(const Carried &other)
    {
        if (this != &other)
            put(other.read());
        return *this;
    }
    Carried &operator=(Carried &&other) noexcept(
        std::is_nothrow_move_assignable_v<T> &&std::is_nothrow_default_constructible_v<T>)
    {
        if (this != &other)
            put(other.take());
        return *this;
    }
    Carried &operator=(T value)
    {
        put(std::move(value));
        return *this;
    }
    ~Carried() { tsan::acquire(this); }

    // What the last writer left, on whichever thread it wrote.
    const T &read() const
    {
        tsan::acquire(const_cast<Carried *>(this));
        return m_value;
    }
    // The value handed out; a default one stays.
    T take()
    {
        tsan::acquire(this);
        T value = std::exchange(m_value, T {});
        tsan::release(this);
        return value;
    }
    // change(T &) in place; the change is published as it returns (or throws).
    template <typename Change> decltype(auto) update(Change &&change)
    {
        tsan::acquire(this);
        const Publish publish { this };
        return std::invoke(std::forward<Change>(change), m_value);
    }

private:
    struct Publish {
        Carried *carrier;
        ~Publish() { tsan::release(carrier); }
    };
    void put(T value)
    {
        tsan::acquire(this);
        m_value = std::move(value);
        tsan::release(this);
    }

    T m_value;
};

// A thread's end as a queued signal, after which the receiver owns what the sender's thread wrote (endOf, connectEnd).
// That is a stage's results, a worker's outcome, its settings the controller writes again. endOf() emits the signal
// after publishing the sender's writes; a slot connected with connectEnd() takes them up before it runs, and so
// does a HandOverThread's join(). Both name the sender the same way, so the pair cannot drift apart.
namespace handBack
{
// The key the sender's hand-over is published under: the object itself, as its QObject (one address whatever
// class the caller holds it as).
inline void *keyOf(const QObject *sender)
{
    return const_cast<QObject *>(sender);
}

// Emits sender's signal with args on the sender's thread, once what that thread wrote is published.
template <typename Sender, typename Class, typename... Params, typename... Args>
void endOf(Sender *sender, void (Class::*signal)(Params...), Args &&...args)
{
    tsan::release(keyOf(sender));
    (static_cast<Class *>(sender)->*signal)(std::forward<Args>(args)...);
}

// connect(sender, signal, receiver, slot, type), the slot running only once what the sender's thread wrote
// before its endOf() is the receiver's.
template <typename Sender, typename Signal, typename Receiver, typename Slot>
QMetaObject::Connection connectEnd(
    const Sender *sender, Signal signal, Receiver *receiver, Slot slot, Qt::ConnectionType type = Qt::AutoConnection)
{
    void *const key = keyOf(sender);
    return QObject::connect(
        sender, signal, receiver,
        [key, receiver, slot](const auto &...args) {
            tsan::acquire(key);
            std::invoke(slot, receiver, args...);
        },
        type);
}
} // namespace handBack
