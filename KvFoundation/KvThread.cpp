#include "KvThread.h"

#include <Mirtavel/IKvError.h>
#include <Mirtavel/IKvLogConfig.h>

#include <chrono>
#include <thread>

namespace Mirtavel
{
namespace
{
    constexpr char notStarted[] = "The thread doesn't start.\n";
} // namespace

std::shared_ptr<IKvThread> IKvThread::MallocThread(void (*function)(void *), void *argument)
{
    return std::make_shared<KvThread>(function, argument);
}

std::shared_ptr<IKvThread> IKvThread::MallocThread(std::function<void()> function)
{
    return std::make_shared<KvThread>(std::move(function));
}

void IKvThread::Sleep(unsigned int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

KvThread::KvThread(void (*function)(void *), void *argument)
    : m_function(function)
    , m_argument(argument)
{
}

KvThread::KvThread(std::function<void()> function)
    : m_callable(std::move(function))
{
}

KvThread::~KvThread()
{
    if (m_started)
        Wait(KvInfiniteTimeOut);
    else
        IKvLogConfig::Info(notStarted);
}

void KvThread::Start()
{
    if (m_started) {
        IKvLogConfig::Info("The thread was started.\n");
        return;
    }
    m_started = true;
    try {
        m_result = std::async(std::launch::async, [this] {
            if (m_function)
                m_function(m_argument);
            else if (m_callable)
                m_callable();
        });
    } catch (const std::system_error &error) {
        // No thread could be made: the function will never run, so nothing is left to wait for.
        IKvLogConfig::Warning("Failed to start the thread: %s", error.what());
    }
}

bool KvThread::IsFinished() const
{
    if (!m_started) {
        IKvLogConfig::Info(notStarted);
        return false;
    }
    return Wait(0) == KvErrSuccess;
}

int KvThread::Wait(unsigned int milliseconds) const
{
    if (!m_started) {
        IKvLogConfig::Info(notStarted);
        return KvErrFailure;
    }
    if (!m_result.valid())
        return KvErrSuccess;
    return m_result.wait_for(std::chrono::milliseconds(milliseconds)) == std::future_status::ready ? KvErrSuccess
                                                                                                   : KvErrTimeout;
}
} // namespace Mirtavel
