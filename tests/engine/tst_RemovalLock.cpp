// The removal lock's policy as a waiter tells it: a removal is told as one, whichever user's; a holder that is no
// removal is told as such only once it stays so, never for the moment a real removal looks like one (before it
// listens, as one lets go and the next takes the name).
#include "BoundName.h"
#include "RemovalLockFixtures.h"
#include "removal/RemovalLock.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

#include <unistd.h>

namespace
{
// A socket of this process bound to the lock's name, not listening, as a removal is between its bind and listen.
Fd bindLockName()
{
    return bindAbstractName(RemovalLock::socketName());
}

// What the waiter is told over ms of tries, a try every 20 ms, as the worker tries.
// What the waiter tells, a look every 20 ms for ms. untilAnswered: once a removal has taken the name, until it has
// answered; before its answering thread has greeted (a loaded machine may take a while to run it) the waiter tells
// nothing new, and those first looks are left out.
QList<LockHolder> toldDuring(RemovalLock &waiter, int ms, bool untilAnswered = false)
{
    QList<LockHolder> told;
    QElapsedTimer timer;
    timer.start();
    while (!timer.hasExpired(ms)) {
        if (waiter.tryTake() != RemovalLock::Busy)
            return told << LockHolder { LockHolder::Kind::Unknown, -2, -2 }; // taken: never expected here
        const LockHolder now = waiter.holder();
        const bool nothingNew = untilAnswered && now.kind == LockHolder::Kind::Unknown;
        if (!nothingNew && (told.isEmpty() || told.constLast() != now))
            told << now;
        if (untilAnswered && now.answers())
            break;
        QTest::qWait(20);
    }
    return told;
}

QString kinds(const QList<LockHolder> &told)
{
    QStringList out;
    for (const LockHolder &holder : told)
        out << QStringLiteral("%1/%2/%3").arg(int(holder.kind)).arg(holder.uid).arg(holder.pid);
    return out.join(' ');
}
} // namespace

class tst_RemovalLock : public QObject
{
    Q_OBJECT

    bool m_ownLock = false;

private slots:
    void initTestCase() { m_ownLock = lockfixtures::ownRemovalLock(); }
    void momentsOfARemovalAreNotToldAsSomethingElse();
};

// A removal's moments that a squatter's socket also shows (bound but not listening: before its listen, or the next
// removal's as one lets go) are told as nothing new; a removal is told as soon as it answers, with this process
// and user; a bound socket that stays so is told, after the grace, with its owner.
void tst_RemovalLock::momentsOfARemovalAreNotToldAsSomethingElse()
{
    if (!m_ownLock)
        QSKIP(lockfixtures::lockSkipReason());
    const LockHolder removal { LockHolder::Kind::Answers, qint64(::geteuid()), qint64(::getpid()) };
    RemovalLock waiter;
    {
        // Between its bind and its listen, then the removal itself.
        Fd bound = bindLockName();
        QVERIFY(bound.isOpen());
        QCOMPARE(waiter.tryTake(), RemovalLock::Busy);
        const QList<LockHolder> before = toldDuring(waiter, RemovalLock::notARemovalAfterMs / 4);
        QVERIFY2(before == QList<LockHolder>({ LockHolder {} }), qPrintable(kinds(before)));
    }
    auto holder = std::make_unique<RemovalLock>();
    QCOMPARE(holder->tryTake(), RemovalLock::Held);
    QList<LockHolder> told = toldDuring(waiter, 10000, true);
    QVERIFY2(told == QList<LockHolder>({ removal }), qPrintable(kinds(told)));
    {
        // One removal lets go; until the next one listens, the name is a bound socket's. Then that one answers.
        holder.reset();
        Fd bound = bindLockName();
        QVERIFY(bound.isOpen());
        told = toldDuring(waiter, RemovalLock::notARemovalAfterMs / 2);
        QVERIFY2(told == QList<LockHolder>({ removal }), qPrintable(kinds(told)));
    }
    holder = std::make_unique<RemovalLock>();
    QCOMPARE(holder->tryTake(), RemovalLock::Held);
    told = toldDuring(waiter, 10000, true);
    QVERIFY2(told == QList<LockHolder>({ removal }), qPrintable(kinds(told)));
    holder.reset();

    // A bound socket that stays: told as what it is, with its owner, once the grace is over.
    Fd squatter = bindLockName();
    QVERIFY(squatter.isOpen());
    told = toldDuring(waiter, RemovalLock::notARemovalAfterMs + 600);
    QVERIFY2(
        told == QList<LockHolder>({ removal, LockHolder { LockHolder::Kind::NotListening, qint64(::geteuid()), 0 } }),
        qPrintable(kinds(told)));
    squatter.reset();
    QCOMPARE(waiter.tryTake(), RemovalLock::Held);
}

QTEST_GUILESS_MAIN(tst_RemovalLock)
#include "tst_RemovalLock.moc"
