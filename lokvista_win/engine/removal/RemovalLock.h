#pragma once

#include "MachineLock.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <memory>

class HandOverThread;

// Contract: one removal at a time on the computer, whoever runs it; tried without waiting, by one thread. Owns
// the machine lock and, while it holds it, the thread that answers waiters.
//
// A removal judges each group against the disk and then acts; two removals that keep different copies of one
// content would both pass their checks before either acts, and together leave no copy. So every removal run, in
// any process of the program and of any user (root's window beside the user's, two users on one shared tree),
// holds this lock from before it plans until it has finished, and the next one plans against the disk as the
// first left it. The name carries no user id for that reason; see MachineLock for what the name is and what it
// does not reach (another machine, a network namespace of its own).
//
// The policy: a held name is waited for, whoever holds it; nothing is removed without the lock. Any local user
// can bind the name, so the wait tells what holds it (holder()): a removal, with its user id and process, or
// something that is not one. A removal is told as one as soon as it answers; something that does not answer as a
// removal does is told so only once it has stayed that way for notARemovalAfterMs, since a real removal looks so
// for a moment (between its bind and listen, before its answering thread runs, as it lets go).
class RemovalLock
{
public:
    enum State {
        Held, // this object holds the lock
        Busy, // something holds the name: wait, and try again later
        Failed, // the lock cannot be taken here (no socket, the name refused): systemError() says why
    };

    RemovalLock();
    RemovalLock(const RemovalLock &) = delete;
    RemovalLock &operator=(const RemovalLock &) = delete;
    ~RemovalLock();

    // Takes the lock where nobody holds it, without waiting. Anything but Held means the removal must not act.
    State tryTake();
    // After Busy: what holds the name, as the user is told (Unknown until it is known).
    const LockHolder &holder() const { return m_told; }
    // After Failed: the errno of the step that failed.
    int systemError() const { return m_lock.systemError(); }

    // How long a holder must go on not answering as a removal before it is told as something else.
    static constexpr int notARemovalAfterMs = 2000;

    // The socket's name, without the NUL that makes it abstract: the same for every user. A test build
    // (LV_TEST_HOOKS) appends ".$LV_TEST_LOCK_SUFFIX" when that is set, so each test sandbox has a lock of its
    // own; a build for users never reads it.
    static QByteArray socketName();
    // The name as the log and the user read it: "@" and socketName(), as the system's tools show abstract names.
    static QString displayName();

private:
    void tell(const LockHolder &seen);

    MachineLock m_lock;
    std::unique_ptr<HandOverThread> m_answering;
    LockHolder m_told;
    QElapsedTimer m_notAnswering; // valid while what holds the name has not answered as a removal
};
