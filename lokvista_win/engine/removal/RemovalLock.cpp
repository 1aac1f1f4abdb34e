#include "RemovalLock.h"

#include "RegularFile.h"
#include "TLogger.h"

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// As many waiters as may connect before a connect finds the queue full (EAGAIN, read as busy); the kernel caps
// it at its own limit.
constexpr int waiterQueue = 128;

struct Address {
    sockaddr_un address {};
    socklen_t length = 0;
};

// The abstract address: a NUL, then the name, with no NUL after it (the length says where it ends). False when
// the name does not fit.
bool abstractAddress(const QByteArray &name, Address &out)
{
    if (name.isEmpty() || std::size_t(name.size()) + 1 > sizeof(out.address.sun_path))
        return false;
    out.address.sun_family = AF_UNIX;
    out.address.sun_path[0] = '\0';
    std::memcpy(out.address.sun_path + 1, name.constData(), std::size_t(name.size()));
    out.length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size()));
    return true;
}

Fd streamSocket()
{
    // Non-blocking: a connect to a holder whose queue is full answers EAGAIN at once instead of waiting for it.
    return Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

// The probe's holder let go of the name (or died): its end of the connection is gone.
bool holderGone(int probe)
{
    pollfd state { probe, 0, 0 };
    return ::poll(&state, 1, 0) != 0;
}
} // namespace

RemovalLock::~RemovalLock() = default;

QByteArray RemovalLock::socketName()
{
    QByteArray name = "quorix-lokvista-removal-" + QByteArray::number(qulonglong(::geteuid()));
#ifdef LV_TEST_HOOKS
    const QByteArray suffix = qgetenv("LV_TEST_LOCK_SUFFIX");
    if (!suffix.isEmpty())
        name += '.' + suffix;
#endif
    return name;
}

QString RemovalLock::displayName()
{
    return QLatin1Char('@') + QString::fromUtf8(socketName());
}

RemovalLock::State RemovalLock::tryTake()
{
    if (m_held)
        return Held;
    if (m_probe.isOpen()) {
        if (!holderGone(m_probe.get()))
            return Busy;
        m_probe.reset();
    }
    const auto failed = [this](const char *step) {
        m_error = errno;
        splog_d(QStringLiteral("[RemovalLock]: %1: %2 failed (%3)")
                    .arg(displayName(), QLatin1String(step), errnoText(m_error)));
        return Failed;
    };
    Address address;
    if (!abstractAddress(socketName(), address)) {
        errno = ENAMETOOLONG;
        return failed("the name");
    }

    Fd own = streamSocket();
    if (!own.isOpen())
        return failed("socket");
    const auto *where = reinterpret_cast<const sockaddr *>(&address.address);
    if (::bind(own.get(), where, address.length) == 0) {
        // Bound is held; listening lets a waiter connect and see whose it is.
        if (::listen(own.get(), waiterQueue) != 0)
            return failed("listen");
        m_fd = std::move(own);
        m_held = true;
        return Held;
    }
    if (errno != EADDRINUSE)
        return failed("bind");

    // Someone holds the name: whose is it?
    Fd probe = streamSocket();
    if (!probe.isOpen())
        return failed("socket");
    if (::connect(probe.get(), where, address.length) != 0) {
        // EAGAIN: the holder's queue is full. ECONNREFUSED: bound but not listening yet, or let go a moment ago.
        // Either way not ours to take now: a later try tells.
        if (errno == EAGAIN || errno == ECONNREFUSED || errno == EINTR)
            return Busy;
        return failed("connect");
    }
    ucred holder {};
    socklen_t size = sizeof holder;
    if (::getsockopt(probe.get(), SOL_SOCKET, SO_PEERCRED, &holder, &size) != 0)
        return failed("SO_PEERCRED");
    if (holder.uid != ::geteuid()) {
        m_holderUid = holder.uid;
        splog_d(QStringLiteral("[RemovalLock]: %1 is held by process %2 of user id %3, not this user's")
                    .arg(displayName())
                    .arg(holder.pid)
                    .arg(holder.uid));
        return OtherUser;
    }
    m_probe = std::move(probe);
    return Busy;
}
