#pragma once

#include "Fd.h"

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// One removal at a time for the user. A removal judges each group against the disk and then acts; two removals
// that keep different copies of one content would both pass their checks before either acts, and together
// leave no copy. So every removal run, in any process of the program, holds this lock from before it plans until
// it has finished, and the next one plans against the disk as the first left it.
//
// The lock is a name, not a file: an abstract Unix socket named from the user id, bound by the holder. Every
// process of the user on the machine finds the same name whatever its environment says (runtime folder, home,
// settings folder, how it was started), nothing on a disk can stand in its place, and the kernel lets go of the
// name when the holder's descriptor closes, a crash included. The holder listens, so a waiter can connect and
// read who holds the name (SO_PEERCRED): a holder of another user id is no removal of ours, and the lock is
// refused rather than waited for. The name is per network namespace: removals of another machine, of another
// user, or inside a container with a network namespace of its own are not kept apart by it.
//
// Owns its descriptors; one thread.
class RemovalLock
{
public:
    enum State {
        Held, // this object holds the lock
        Busy, // another removal of this user holds it (or is about to): try again later
        OtherUser, // a process of another user holds the name: holderUid() says whose
        Failed, // the lock cannot be taken here (no socket, the name refused): systemError() says why
    };

    RemovalLock() = default;
    RemovalLock(const RemovalLock &) = delete;
    RemovalLock &operator=(const RemovalLock &) = delete;
    ~RemovalLock();

    // Takes the lock where nobody holds it, without waiting; Busy leaves it to a later try. Never "go ahead"
    // without it: anything but Held means the removal must not act.
    State tryTake();
    // After OtherUser: the user id of the process that holds the name.
    uid_t holderUid() const { return m_holderUid; }
    // After Failed: the errno of the step that failed.
    int systemError() const { return m_error; }

    // The socket's name, without the NUL that makes it abstract: made from the effective user id. A test build
    // (LV_TEST_HOOKS) appends ".$LV_TEST_LOCK_SUFFIX" when that is set, so each test sandbox has a lock of its
    // own; a build for users never reads it.
    static QByteArray socketName();
    // The name as the log and the user read it: "@" and socketName(), as the system's tools show abstract names.
    static QString displayName();

private:
    Fd m_fd; // the bound, listening socket while held: closing it lets go of the name
    // A connection to the current holder, kept while the lock is busy: it ends when the holder lets go, and
    // until then a try needs no new connection (the holder never accepts, so each one would wait in its queue).
    Fd m_probe;
    bool m_held = false;
    uid_t m_holderUid = 0;
    int m_error = 0;
};
