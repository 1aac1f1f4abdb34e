/*
 * Takes the removal lock without blocking and keeps a thread answering waiters while it is held;
 * each Busy result passes the current holder through tell, which decides when holder() changes.
 */
#include "RemovalLock.h"

#include "ErrnoText.h"
#include "HandOverThread.h"
#include "TLogger.h"

RemovalLock::RemovalLock()
    : m_lock(socketName())
{
}

RemovalLock::~RemovalLock()
{
    if (m_answering) {
        // The thread works on m_lock through a raw pointer, so it is told to stop and then joined
        // before the members are destroyed.
        m_lock.stopAnswering();
        m_answering->join();
    }
}

QByteArray RemovalLock::socketName()
{
    QByteArray name = "quorix-lokvista-removal";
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
    switch (m_lock.tryTake()) {
    case MachineLock::Answer::Held:
        if (!m_answering) {
            m_answering = HandOverThread::create([lock = &m_lock] { lock->answerWaiters(); });
            m_answering->start();
        }
        return Held;
    case MachineLock::Answer::Busy:
        tell(m_lock.holder());
        return Busy;
    case MachineLock::Answer::Failed:
        break;
    }
    splog_d(QStringLiteral("[RemovalLock]: %1: %2 failed (%3)")
                .arg(displayName(), QLatin1String(m_lock.failedStep()), errnoText(m_lock.systemError())));
    return Failed;
}

void RemovalLock::tell(const LockHolder &seen)
{
    if (seen.answers()) {
        m_notAnswering.invalidate();
        m_told = seen;
        return;
    }
    // A look that could tell nothing changes nothing; one that saw no removal counts towards telling so.
    if (seen.kind == LockHolder::Kind::Unknown)
        return;
    if (!m_notAnswering.isValid())
        m_notAnswering.start();
    // Timed from the first look in a row that did not answer: with looks at 0, 1500 and 2100 ms
    // only the third is told, and holder() keeps its earlier value until then.
    if (m_notAnswering.hasExpired(notARemovalAfterMs))
        m_told = seen;
}
