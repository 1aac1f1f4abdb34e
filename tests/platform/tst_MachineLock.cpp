// The machine lock as a waiter meets it: what holds the name is told by what it does (answers, listens without
// answering, does not listen, has its queue full), whose it is from the kernel; and a holder's end lets the
// waiter take the name at its next try.
#include "BoundName.h"
#include "Fd.h"
#include "MachineLock.h"

#include <QTest>

#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace
{
QByteArray lockName()
{
    return "lokvista-machine-lock-test." + QByteArray::number(::getpid()) + '.' + QTest::currentTestFunction() + '.'
        + QByteArray(QTest::currentDataTag()).replace(' ', '_');
}

struct Bound {
    Fd socket;
    sockaddr_un address {};
    socklen_t length = 0;
    const sockaddr *where() const { return reinterpret_cast<const sockaddr *>(&address); }
};

// A socket of this process bound to the abstract name, as anyone's could be, with the address waiters connect to.
Bound bindName(const QByteArray &name)
{
    Bound bound;
    bound.length = MachineLock::abstractAddress(name, bound.address);
    bound.socket = bindAbstractName(name);
    return bound;
}

// A holder that answers waiters on a thread of its own until it goes.
class AnsweringHolder
{
public:
    explicit AnsweringHolder(const QByteArray &name)
        : m_lock(name)
    {
        m_held = m_lock.tryTake() == MachineLock::Answer::Held;
        if (m_held)
            m_answering = std::thread([this] { m_lock.answerWaiters(); });
    }
    ~AnsweringHolder()
    {
        if (m_answering.joinable()) {
            m_lock.stopAnswering();
            m_answering.join();
        }
    }
    bool isHeld() const { return m_held; }

private:
    MachineLock m_lock;
    bool m_held = false;
    std::thread m_answering;
};

// Tries until the holder is told as expected (a listener's greeting may take a moment on a loaded machine), for
// a few seconds at most; then what it was told last.
LockHolder holderSeenBy(MachineLock &waiter, LockHolder::Kind expected)
{
    for (int i = 0; i < 300; ++i) {
        if (waiter.tryTake() != MachineLock::Answer::Busy)
            return LockHolder {};
        if (waiter.holder().kind == expected)
            break;
        QTest::qWait(10);
    }
    return waiter.holder();
}
} // namespace

class tst_MachineLock : public QObject
{
    Q_OBJECT

private slots:
    void tellsWhatHoldsTheName_data();
    void tellsWhatHoldsTheName();
    void aWaiterTakesTheNameOnceLetGo();
};

void tst_MachineLock::tellsWhatHoldsTheName_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("pidKnown");
    QTest::newRow("a holder of the lock") << "answers" << int(LockHolder::Kind::Answers) << true;
    QTest::newRow("listening, never accepting") << "silent" << int(LockHolder::Kind::Silent) << true;
    QTest::newRow("listening, saying something else") << "other words" << int(LockHolder::Kind::Silent) << true;
    QTest::newRow("bound, not listening") << "bound" << int(LockHolder::Kind::NotListening) << false;
    QTest::newRow("listening, its queue full") << "full" << int(LockHolder::Kind::QueueFull) << false;
}

void tst_MachineLock::tellsWhatHoldsTheName()
{
    QFETCH(QString, holder);
    QFETCH(int, kind);
    QFETCH(bool, pidKnown);
    const QByteArray name = lockName();
    std::unique_ptr<AnsweringHolder> answering;
    Bound squatter;
    std::vector<Fd> queued;
    Fd talker;
    if (holder == "answers") {
        answering = std::make_unique<AnsweringHolder>(name);
        QVERIFY(answering->isHeld());
    } else {
        squatter = bindName(name);
        QVERIFY(squatter.socket.isOpen());
        if (holder != "bound")
            QCOMPARE(::listen(squatter.socket.get(), 0), 0);
        for (int i = 0; holder == "full" && i < 8; ++i) {
            queued.emplace_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
            if (::connect(queued.back().get(), squatter.where(), squatter.length) != 0) {
                QCOMPARE(errno, EAGAIN);
                break;
            }
        }
    }
    MachineLock waiter(name);
    if (holder == "other words") {
        // It accepts the waiter's connection and says something of its own.
        QCOMPARE(waiter.tryTake(), MachineLock::Answer::Busy);
        talker = Fd(::accept4(squatter.socket.get(), nullptr, nullptr, SOCK_CLOEXEC));
        QVERIFY(talker.isOpen());
        const QByteArray words = name + " is mine\n";
        QCOMPARE(::write(talker.get(), words.constData(), std::size_t(words.size())), ssize_t(words.size()));
    }
    const LockHolder seen = holderSeenBy(waiter, LockHolder::Kind(kind));
    QCOMPARE(int(seen.kind), kind);
    QCOMPARE(seen.uid, qint64(::geteuid()));
    QCOMPARE(seen.pid, pidKnown ? qint64(::getpid()) : 0);
    // Nothing was taken; the name is still the squatter's or the holder's.
    QCOMPARE(waiter.tryTake(), MachineLock::Answer::Busy);
}

// The waiter keeps its connection to the holder while it waits; the holder's end closes it, after the name went,
// so the next try takes the name, whoever held it.
void tst_MachineLock::aWaiterTakesTheNameOnceLetGo()
{
    const QByteArray name = lockName();
    auto holder = std::make_unique<AnsweringHolder>(name);
    QVERIFY(holder->isHeld());
    MachineLock waiter(name);
    QCOMPARE(int(holderSeenBy(waiter, LockHolder::Kind::Answers).kind), int(LockHolder::Kind::Answers));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(waiter.tryTake(), MachineLock::Answer::Busy);
    holder.reset();
    QCOMPARE(waiter.tryTake(), MachineLock::Answer::Held);
    // And the name is now the waiter's: a third finds it held.
    MachineLock third(name);
    QCOMPARE(third.tryTake(), MachineLock::Answer::Busy);
}

QTEST_GUILESS_MAIN(tst_MachineLock)
#include "tst_MachineLock.moc"
