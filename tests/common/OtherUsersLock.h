#pragma once

#include "removal/RemovalLock.h"

#include <QByteArray>

#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// The removal lock's name held by another user, and the architecture a seccomp filter checks, shared by the tests
// and the overlap benchmark. No Qt Test here: the benchmark links none.
namespace lockfixtures
{
// A process of another user that holds the name of this user's removal lock, bound and listening, until the object
// goes. Needs root to become that user: isValid() is false otherwise.
class OtherUsersLock
{
public:
    explicit OtherUsersLock(uid_t uid = 65534) // nobody
    {
        const QByteArray name = RemovalLock::socketName();
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (std::size_t(name.size()) + 1 > sizeof(address.sun_path))
            return;
        std::memcpy(address.sun_path + 1, name.constData(), std::size_t(name.size()));
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size()));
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
            const int holder = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0
                || holder < 0 || ::bind(holder, reinterpret_cast<const sockaddr *>(&address), length) != 0
                || ::listen(holder, 16) != 0)
                ::_exit(1);
            char byte = 1;
            if (::write(ready[1], &byte, 1) != 1)
                ::_exit(1);
            // Holds the name until the test closes its end of the pipe (or dies).
            while (::read(m_stay[0], &byte, 1) != 0) { }
            ::_exit(0);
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
