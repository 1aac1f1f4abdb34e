#pragma once

#include "Fd.h"

#include <QString>

// One removal at a time for the user. A removal judges each group against the disk and then acts; two removals
// that keep different copies of one content would both pass their checks before either acts, and together
// leave no copy. So every removal run, in any process of the program, holds an exclusive lock on one file from
// before it plans until it has finished, and the next one plans against the disk as the first left it.
//
// The file lies in the user's private runtime folder (where none is, beside the preferences): removals of
// another user, or on another machine that shares the folders, are not kept apart by it. The lock goes with the
// descriptor, so a process that dies lets go of it. Owns its descriptor; one thread.
class RemovalLock
{
public:
    enum State {
        Held, // this object holds the lock
        Busy, // another removal holds it
        Unavailable, // no lock file can be opened or locked here: the removal runs without one
    };

    RemovalLock() = default;
    RemovalLock(const RemovalLock &) = delete;
    RemovalLock &operator=(const RemovalLock &) = delete;
    ~RemovalLock();

    // Takes the lock where nobody holds it, without waiting; Busy leaves it to a later try.
    State tryTake();

    static constexpr char fileName[] = "lokvista-removal.lock";
    // Where the lock file is: the private runtime folder, else the folder of the preferences.
    static QString path();

private:
    Fd m_fd; // closing it lets go of the lock
    bool m_held = false;
};
