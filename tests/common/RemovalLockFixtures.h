#pragma once

#include "OtherUsersLock.h"
#include "TestChild.h"
#include "removal/RemovalLock.h"

#include <QByteArray>
#include <QTest>

#include <cerrno>
#include <cstddef>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

// The removal lock in tests: a lock of the test program's own, a holder of another user's, and a process in
// which no Unix socket can be made.
namespace lockfixtures
{
// In a build with test hooks, a removal lock of this test process's own from now on (its children inherit it):
// holding it keeps no other test of the sandbox waiting. False in a build without them, where every removal takes
// the computer's one lock and a test that holds it, or asserts on waiting, must skip. Call it once, before any
// removal.
inline bool ownRemovalLock()
{
#ifdef LV_TEST_HOOKS
    qputenv("LV_TEST_LOCK_SUFFIX", qgetenv("LV_TEST_LOCK_SUFFIX") + "-p" + QByteArray::number(::getpid()));
    return true;
#else
    return false;
#endif
}

inline const char *lockSkipReason()
{
    return "holds the removal lock or asserts on waiting: without test hooks the lock is the user's one, shared "
           "with every other test and program of the user";
}

// Runs attempt, which says whether the window did what a test expects of it with no removal running elsewhere.
// With a lock of the test's own (ownRemovalLock()) once. Without test hooks every other test's removal takes the
// computer's one lock, and a window that looks while one runs rightly behaves as with a removal running: the
// attempt is made again once the lock is seen free, a few times, before its failure stands.
template <typename Attempt> bool withNoOtherRemoval(Attempt attempt)
{
#ifdef LV_TEST_HOOKS
    return attempt();
#else
    for (int tries = 0; tries < 10; ++tries) {
        // A removal that holds the lock longer than that is waited for no more: the attempt tells.
        static_cast<void>(QTest::qWaitFor([] { return !RemovalLock::heldByThisUsersRemoval(); }, 120000));
        if (attempt())
            return true;
    }
    return false;
#endif
}

inline const char *socketlessRole()
{
    return "LV_SOCKETLESS_CHILD";
}

inline bool inSocketlessChild()
{
    return testchild::inChild(socketlessRole());
}

// The exit code of a child whose filter cannot be set.
constexpr int cannotFilter = 78;

// The current test function (and data row) run again in a child process that cannot make a Unix socket, as in a
// sandbox that forbids them: socket(AF_UNIX, ...) answers EACCES there, every other call goes through. The
// filter is set between fork and exec and stays through the exec.
inline testchild::ChildRun runWithoutUnixSockets(const QProcessEnvironment &extra = QProcessEnvironment())
{
    return testchild::run(socketlessRole(), extra, [] {
        static const sock_filter code[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, nativeArch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 3),
            // The domain, the first argument's low word on these little-endian machines.
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AF_UNIX, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA)),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        static const sock_fprog program { sizeof code / sizeof code[0], const_cast<sock_filter *>(code) };
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
            || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            ::_exit(cannotFilter);
    });
}
} // namespace lockfixtures
