/*
 * Implements an event that resets itself: Wait() consumes the flag Set() raises, so two Set()
 * calls before any Wait() release one waiter.
 */
#include "KvEvent.h"

#include <Mirtavel/IKvError.h>

#include <chrono>

namespace Mirtavel
{
std::shared_ptr<IKvEvent> IKvEvent::MallocEvent()
{
    return std::make_shared<KvEvent>();
}

int KvEvent::Wait(unsigned int milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto signalled = [this] { return m_signalled; };
    if (milliseconds == KvInfiniteTimeOut)
        m_signal.wait(lock, signalled);
    else if (!m_signal.wait_for(lock, std::chrono::milliseconds(milliseconds), signalled))
        return KvErrTimeout;
    m_signalled = false;
    return KvErrSuccess;
}

void KvEvent::Set()
{
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_signalled = true;
    }
    // Notified after the unlock, so the woken thread need not queue for the mutex.
    m_signal.notify_one();
}
} // namespace Mirtavel
