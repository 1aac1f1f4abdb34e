#pragma once

#include "Fd.h"

#include <QByteArray>
#include <QMetaType>

#include <sys/un.h>

// Who holds a machine lock's name, as a waiter sees it. The user id and process come from the kernel (the
// listener's credentials, or the socket table), never from what the holder says of itself.
struct LockHolder {
    enum class Kind {
        Unknown, // not told: the name changed hands while it was looked at, or nobody looked yet
        Answers, // a holder of this lock: it greeted as one
        Silent, // it listens, but has not greeted as a holder does (yet), or said something else
        NotListening, // a socket bound to the name that refuses every connection
        QueueFull, // it listens, and its queue of waiters is full
    };
    Kind kind = Kind::Unknown;
    qint64 uid = -1; // the owner's user id; -1 where the system does not tell it
    qint64 pid = 0; // the process that listens, where this process can see it; 0 otherwise

    bool answers() const { return kind == Kind::Answers; }
    bool operator==(const LockHolder &other) const
    {
        return kind == other.kind && uid == other.uid && pid == other.pid;
    }
    bool operator!=(const LockHolder &other) const { return !(*this == other); }
};
Q_DECLARE_METATYPE(LockHolder)

// Contract: one lock for every process on the machine (every user, root included), taken without waiting by one
// thread; answerWaiters() runs on a thread of the owner's while it is held. Owns its descriptors, all close-on-exec.
//
// The lock is a name, not a file: an abstract Unix socket address, bound by the holder. Every process of the
// machine finds the same name whatever its environment says, nothing on a disk can stand in its place, and the
// kernel lets go of the name when the holder's descriptor closes, a crash included. Abstract names belong to a
// network namespace: a process in a namespace of its own (unshare -n, some sandboxes) has a name of its own.
//
// Any local user can bind the name, so a waiter tells what holds it. The holder listens, and answerWaiters()
// accepts each waiter and greets it with greeting(); the waiter reads who listens from the kernel (SO_PEERCRED).
// A socket that does not listen, or whose queue is full, is read from the kernel's socket table (sock_diag),
// which gives its owner's user id without a connection. The waiter keeps its connection while the holder keeps
// it: the holder's end closing says the lock was let go, and no new connection is needed meanwhile.
class MachineLock
{
public:
    enum class Answer {
        Held, // this object holds the lock
        Busy, // something holds the name: holder() says what, as far as this look could tell
        Failed, // the lock cannot be taken here (no socket, the name refused): systemError() says why
    };

    // name: the abstract name, without the NUL that makes it abstract.
    explicit MachineLock(QByteArray name);
    MachineLock(const MachineLock &) = delete;
    MachineLock &operator=(const MachineLock &) = delete;
    // The owner stops answerWaiters() (stopAnswering, then its thread's end) before this runs.
    ~MachineLock();

    // Takes the lock where nobody holds it, without waiting; Busy leaves it to a later try. Never "go ahead"
    // without it: anything but Held means the caller must not act.
    Answer tryTake();
    const LockHolder &holder() const { return m_holder; }
    // After Failed: the errno of the step that failed, and the step, for the log.
    int systemError() const { return m_error; }
    const char *failedStep() const { return m_failedStep; }

    // While held, on a thread of the owner's: accepts every waiter and greets it, until stopAnswering(). Lets go
    // of the name as it returns, before the waiters' connections close, so a waiter that sees its connection end
    // finds the name free.
    void answerWaiters();
    // Any thread: makes answerWaiters() return (at once when it has not started yet).
    void stopAnswering();

    const QByteArray &name() const { return m_name; }
    // What a holder of name says to each waiter, and what a waiter takes as the sign of a holder.
    static QByteArray greetingOf(const QByteArray &name);
    // The abstract address of name: a NUL, then the name, with no NUL after it (the length says where it ends).
    // Returns the address's length; 0 when the name is empty or does not fit.
    static socklen_t abstractAddress(const QByteArray &name, sockaddr_un &address);

private:
    enum class Probe { Open, Closed };
    Probe readProbe();
    Answer failed(const char *step);

    QByteArray m_name;
    Fd m_listener; // bound and listening while held; answerWaiters() closes it as it returns
    Fd m_wake; // an eventfd that stopAnswering() writes
    Fd m_probe; // a connection to the holder, kept while it listens
    QByteArray m_heard; // what the holder has said on m_probe
    LockHolder m_holder;
    bool m_held = false;
    int m_error = 0;
    const char *m_failedStep = "";
};
