#include "MachineLock.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// As many waiters as may connect before a connect finds the queue full; the kernel caps it at its own limit.
constexpr int waiterQueue = 128;
// Connections the holder keeps open, so their waiters learn of its end without trying again. Past these it greets
// and closes: such a waiter connects again at its next try.
constexpr std::size_t keptConnections = 64;
// How often one try looks again when the name changed hands while it looked (let go, taken by another).
constexpr int looksPerTry = 3;
// How long a fresh connection waits for the holder's greeting: a holder's answering thread sends it at once, but
// it may need a moment to be scheduled.
constexpr int greetingWaitMs = 50;

struct Address {
    sockaddr_un address {};
    socklen_t length = 0;
    const sockaddr *get() const { return reinterpret_cast<const sockaddr *>(&address); }
};

Fd streamSocket()
{
    // Non-blocking: a connect to a holder whose queue is full answers EAGAIN at once instead of waiting for it.
    return Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
}

// The stream sockets that carry the name in the kernel's socket table, by state. A socket accepted by a listener
// carries its listener's name too, so only a listening one, or a bound one that is neither listening nor
// connected, surely holds it.
struct NameInTable {
    bool listening = false;
    qint64 listeningUid = -1;
    bool bound = false; // neither listening nor connected
    qint64 boundUid = -1;
    bool connected = false;
    qint64 connectedUid = -1;
};

// False where the table cannot be read (no sock_diag here, or it refused).
bool lookUpName(const QByteArray &name, NameInTable &out)
{
    const Fd table(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!table.isOpen())
        return false;
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } ask {};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_UNIX;
    ask.request.udiag_states = ~0U;
    ask.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(table.get(), &ask, sizeof ask, 0, reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel) < 0)
        return false;

    std::vector<char> buffer(32768); // the heap's alignment is a message header's
    for (;;) {
        const ssize_t got = ::recv(table.get(), buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        int left = int(got);
        for (auto *message = reinterpret_cast<nlmsghdr *>(buffer.data()); NLMSG_OK(message, left);
             message = NLMSG_NEXT(message, left)) {
            if (message->nlmsg_type == NLMSG_DONE)
                return true;
            if (message->nlmsg_type == NLMSG_ERROR)
                return false;
            const auto *socket = static_cast<const unix_diag_msg *>(NLMSG_DATA(message));
            if (socket->udiag_type != SOCK_STREAM)
                continue;
            int attributesLeft = int(message->nlmsg_len - NLMSG_LENGTH(sizeof *socket));
            bool named = false;
            qint64 uid = -1;
            for (auto *attribute = reinterpret_cast<rtattr *>(const_cast<unix_diag_msg *>(socket) + 1);
                 RTA_OK(attribute, attributesLeft); attribute = RTA_NEXT(attribute, attributesLeft)) {
                const auto *payload = static_cast<const char *>(RTA_DATA(attribute));
                const auto size = std::size_t(RTA_PAYLOAD(attribute));
                if (attribute->rta_type == UNIX_DIAG_NAME) {
                    named = size == std::size_t(name.size()) + 1 && payload[0] == '\0'
                        && std::memcmp(payload + 1, name.constData(), size - 1) == 0;
                } else if (attribute->rta_type == UNIX_DIAG_UID && size >= sizeof(uid_t)) {
                    uid_t owner = 0;
                    std::memcpy(&owner, payload, sizeof owner);
                    uid = qint64(owner);
                }
            }
            if (!named)
                continue;
            if (socket->udiag_state == TCP_LISTEN) {
                out.listening = true;
                out.listeningUid = uid;
            } else if (socket->udiag_state == TCP_ESTABLISHED) {
                out.connected = true;
                out.connectedUid = uid;
            } else {
                out.bound = true;
                out.boundUid = uid;
            }
        }
    }
}
} // namespace

MachineLock::MachineLock(QByteArray name)
    : m_name(std::move(name))
{
}

MachineLock::~MachineLock() = default;

QByteArray MachineLock::greetingOf(const QByteArray &name)
{
    return name + " holds\n";
}

socklen_t MachineLock::abstractAddress(const QByteArray &name, sockaddr_un &address)
{
    address = sockaddr_un {};
    if (name.isEmpty() || std::size_t(name.size()) + 1 > sizeof(address.sun_path))
        return 0;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.constData(), std::size_t(name.size()));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + std::size_t(name.size()));
}

MachineLock::Answer MachineLock::failed(const char *step)
{
    m_error = errno;
    m_failedStep = step;
    return Answer::Failed;
}

MachineLock::Answer MachineLock::tryTake()
{
    if (m_held)
        return Answer::Held;
    if (m_probe.isOpen()) {
        if (readProbe() == Probe::Open)
            return Answer::Busy;
        // Its holder let go, or never was one: look again.
        m_probe.reset();
    }
    Address address;
    address.length = abstractAddress(m_name, address.address);
    if (address.length == 0) {
        errno = ENAMETOOLONG;
        return failed("the name");
    }
    m_holder = LockHolder {};
    for (int look = 0; look < looksPerTry; ++look) {
        Fd own = streamSocket();
        if (!own.isOpen())
            return failed("socket");
        if (::bind(own.get(), address.get(), address.length) == 0) {
            // Bound is held; listening lets a waiter connect, be greeted, and see whose it is.
            if (::listen(own.get(), waiterQueue) != 0)
                return failed("listen");
            Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
            if (!wake.isOpen())
                return failed("eventfd");
            m_listener = std::move(own);
            m_wake = std::move(wake);
            m_held = true;
            return Answer::Held;
        }
        if (errno != EADDRINUSE)
            return failed("bind");

        Fd probe = streamSocket();
        if (!probe.isOpen())
            return failed("socket");
        if (::connect(probe.get(), address.get(), address.length) == 0) {
            ucred listener {};
            socklen_t size = sizeof listener;
            if (::getsockopt(probe.get(), SOL_SOCKET, SO_PEERCRED, &listener, &size) != 0)
                return failed("SO_PEERCRED");
            m_holder = LockHolder { LockHolder::Kind::Silent, qint64(listener.uid), qint64(listener.pid) };
            pollfd greeting { probe.get(), POLLIN, 0 };
            (void)::poll(&greeting, 1, greetingWaitMs);
            m_probe = std::move(probe);
            m_heard.clear();
            if (readProbe() == Probe::Open)
                return Answer::Busy;
            m_probe.reset();
            continue;
        }
        const int refused = errno;
        if (refused == EINTR)
            continue;
        if (refused != EAGAIN && refused != ECONNREFUSED)
            return failed("connect");
        NameInTable table;
        if (!lookUpName(m_name, table)) {
            // Nothing more to tell than the refusal itself.
            m_holder.kind = refused == EAGAIN ? LockHolder::Kind::QueueFull : LockHolder::Kind::NotListening;
            return Answer::Busy;
        }
        if (refused == EAGAIN && table.listening) {
            m_holder = LockHolder { LockHolder::Kind::QueueFull, table.listeningUid, 0 };
            return Answer::Busy;
        }
        if (refused == ECONNREFUSED && table.bound) {
            m_holder = LockHolder { LockHolder::Kind::NotListening, table.boundUid, 0 };
            return Answer::Busy;
        }
        // It listens now, or the name was let go (what carries it is no listener, or nothing): look again. A
        // socket that bound the name and then connected elsewhere looks like the second on every look.
        if (refused == ECONNREFUSED && table.connected && !table.listening)
            m_holder = LockHolder { LockHolder::Kind::NotListening, table.connectedUid, 0 };
    }
    return Answer::Busy;
}

MachineLock::Probe MachineLock::readProbe()
{
    const QByteArray greeting = greetingOf(m_name);
    char said[256];
    // Bounded: a holder that keeps talking is no holder of this lock, and this try ends anyway.
    for (int read = 0; read < 16; ++read) {
        const ssize_t got = ::recv(m_probe.get(), said, sizeof said, MSG_DONTWAIT);
        if (got > 0) {
            // Enough to tell the greeting from anything longer.
            const qsizetype room = greeting.size() + 1 - m_heard.size();
            if (room > 0)
                m_heard.append(said, qMin(qsizetype(got), room));
            m_holder.kind = m_heard == greeting ? LockHolder::Kind::Answers : LockHolder::Kind::Silent;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Probe::Open;
        return Probe::Closed;
    }
    return Probe::Open;
}

void MachineLock::answerWaiters()
{
    const QByteArray greeting = greetingOf(m_name);
    std::vector<Fd> kept;
    std::vector<pollfd> watched;
    for (;;) {
        watched.assign({ { m_listener.get(), POLLIN, 0 }, { m_wake.get(), POLLIN, 0 } });
        for (const Fd &waiter : kept)
            watched.push_back({ waiter.get(), POLLRDHUP, 0 });
        if (::poll(watched.data(), nfds_t(watched.size()), -1) < 0) {
            // Only stopAnswering() ends it: leaving here would let go of the name while the owner still acts.
            if (errno != EINTR) {
                eventfd_t stop = 0;
                if (::eventfd_read(m_wake.get(), &stop) == 0)
                    break;
                ::usleep(100 * 1000);
            }
            continue;
        }
        if (watched[1].revents != 0)
            break;
        // A waiter that went (cancelled, or ended) needs its connection no more.
        for (std::size_t i = watched.size(); i-- > 2;) {
            if (watched[i].revents != 0)
                kept.erase(kept.begin() + std::ptrdiff_t(i - 2));
        }
        if (watched[0].revents == 0)
            continue;
        Fd waiter(::accept4(m_listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!waiter.isOpen()) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The connection stays queued: wait a little rather than spin, still stoppable.
                pollfd wake { m_wake.get(), POLLIN, 0 };
                if (::poll(&wake, 1, 100) > 0)
                    break;
            }
            continue;
        }
        // A fresh connection's buffer takes the few bytes at once; a waiter that cannot read them reads none.
        (void)::send(waiter.get(), greeting.constData(), std::size_t(greeting.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (kept.size() < keptConnections)
            kept.push_back(std::move(waiter));
    }
    // The name first: a waiter woken by its connection's end must find it free.
    m_listener.reset();
    kept.clear();
}

void MachineLock::stopAnswering()
{
    if (!m_wake.isOpen())
        return;
    const eventfd_t one = 1;
    (void)::eventfd_write(m_wake.get(), one);
}
