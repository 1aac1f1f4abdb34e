#pragma once

#include "MachineLock.h"
#include "removal/RemovalLock.h"

#include <QByteArray>

#include <cerrno>

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// The removal lock's name held by another user, and the architecture a seccomp filter checks, shared by the tests
// and the overlap benchmark. No Qt Test here: the benchmark links none.
namespace lockfixtures
{
// A process of another user that holds the removal lock's name until the object goes, in one of the ways a
// socket can hold it. Needs root to become that user: isValid() is false otherwise.
class OtherUsersLock
{
public:
    enum Mode {
        Answering, // listens, and greets each waiter as a removal does
        Silent, // listens, and never accepts
        NotListening, // bound, nothing more
        QueueFull, // listens with the smallest queue, filled by connections of its own
    };

    explicit OtherUsersLock(Mode mode = Answering, uid_t uid = 65534) // nobody
    {
        const QByteArray name = RemovalLock::socketName();
        const QByteArray greeting = MachineLock::greetingOf(name);
        sockaddr_un address {};
        const socklen_t length = MachineLock::abstractAddress(name, address);
        if (length == 0)
            return;
        const auto *where = reinterpret_cast<const sockaddr *>(&address);
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        if (::pipe2(m_stay, O_CLOEXEC) != 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only calls that are safe after a fork: the child never returns into the test. Its copy of the test's
            // end goes, or the pipe would never end.
            ::close(m_stay[1]);
            ::close(ready[0]);
            // The socket made as that user: the socket table names whoever made it.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
                ::_exit(1);
            const int holder = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (holder < 0 || ::bind(holder, where, length) != 0)
                ::_exit(1);
            if (mode != NotListening && ::listen(holder, mode == QueueFull ? 0 : 16) != 0)
                ::_exit(1);
            if (mode == QueueFull) {
                // Connections of its own until the next one would wait: a connect then finds the queue full.
                int queued = 0;
                for (;;) {
                    const int own = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
                    if (own < 0)
                        ::_exit(1);
                    if (::connect(own, where, length) != 0)
                        break;
                    ++queued;
                }
                if (errno != EAGAIN || queued == 0)
                    ::_exit(1);
            }
            char byte = 1;
            if (::write(ready[1], &byte, 1) != 1)
                ::_exit(1);
            // Holds the name until the test closes its end of the pipe (or dies).
            pollfd watched[2] = { { m_stay[0], POLLIN, 0 }, { holder, POLLIN, 0 } };
            const nfds_t count = mode == Answering ? 2 : 1;
            for (;;) {
                if (::poll(watched, count, -1) < 0)
                    continue;
                if (watched[0].revents != 0 && ::read(m_stay[0], &byte, 1) <= 0)
                    ::_exit(0);
                if (count == 2 && watched[1].revents != 0) {
                    // Kept open, so the waiter's connection ends with this process.
                    const int waiter = ::accept4(holder, nullptr, nullptr, SOCK_CLOEXEC);
                    if (waiter >= 0 && ::write(waiter, greeting.constData(), std::size_t(greeting.size())) < 0)
                        ::close(waiter);
                }
            }
        }
        ::close(ready[1]);
        ::close(m_stay[0]);
        char byte = 0;
        m_valid = m_pid > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~OtherUsersLock()
    {
        if (m_stay[1] >= 0)
            ::close(m_stay[1]);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    OtherUsersLock(const OtherUsersLock &) = delete;
    OtherUsersLock &operator=(const OtherUsersLock &) = delete;

    bool isValid() const { return m_valid; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_stay[2] = { -1, -1 };
    bool m_valid = false;
};

#if defined(__x86_64__)
constexpr unsigned nativeArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned nativeArch = AUDIT_ARCH_AARCH64;
#endif

} // namespace lockfixtures
