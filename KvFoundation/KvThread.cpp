/*
 * Runs one function on a std::thread and lets other threads poll or wait for its end. Start moves
 * the callable into the new thread along with a shared End record; the thread marks that record
 * done under its lock, and Wait and IsFinished read it there. An object starts at most once, and
 * until then both of them only log and report that nothing has finished.
 */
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
    if (!m_started) {
        IKvLogConfig::Info(notStarted);
        return;
    }
    // Not joinable here means that Start failed to make the thread.
    if (!m_thread.joinable())
        return;
    // Released by its own function: waiting here would wait for ever on the thread that waits.
    if (m_thread.get_id() == std::this_thread::get_id())
        m_thread.detach();
    else
        m_thread.join();
}

void KvThread::Start()
{
    if (m_started) {
        IKvLogConfig::Info("The thread was started.\n");
        return;
    }
    // Set before the thread exists and kept even if making it fails, so a later Start is refused
    // either way.
    m_started = true;
    auto end = std::make_shared<End>();
    try {
        // The thread owns what it runs: the object may be gone before the function returns.
        m_thread = std::thread(
            [end, function = m_function, argument = m_argument, callable = std::move(m_callable)]() mutable {
                std::exception_ptr exception;
                try {
                    if (function)
                        function(argument);
                    else if (callable)
                        callable();
                } catch (...) {
                    exception = std::current_exception();
                }
                // Whatever the callable captured is destroyed before done is set, so a waiter that
                // sees the end also sees those objects released. If it held the last reference to
                // this KvThread, the destructor runs right here and detaches.
                callable = nullptr;
                std::lock_guard<std::mutex> lock(end->lock);
                end->exception = exception;
                end->done = true;
                end->changed.notify_all();
            });
        m_end = std::move(end);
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
    // A started object without an end record is one whose thread could not be made.
    if (!m_end)
        return KvErrSuccess;
    std::unique_lock<std::mutex> lock(m_end->lock);
    // The predicate is tested before sleeping and after each wake-up, so a finished function
    // answers at once, a spurious wake-up is ignored, and 0 milliseconds makes a plain poll.
    return m_end->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_end->done; })
        ? KvErrSuccess
        : KvErrTimeout;
}
} // namespace Mirtavel
