#pragma once

#include <Mirtavel/IKvThread.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace Mirtavel
{
// The function runs on a std::thread that owns it; an exception it throws is kept in the shared end state
// and reaches nobody. The object may be released by the function itself: the thread then goes on detached.
class KvThread final : public IKvThread
{
public:
    KvThread(void (*function)(void *), void *argument);
    explicit KvThread(std::function<void()> function);
    KvThread(const KvThread &) = delete;
    KvThread &operator=(const KvThread &) = delete;
    // Waits for a started function to return, unless released by that function itself.
    ~KvThread();

    void Start() override;
    bool IsStarted() const override { return m_started; }
    bool IsFinished() const override;
    int Wait(unsigned int milliseconds) const override;

private:
    // Outlives the object when the thread goes on detached.
    struct End {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
        std::exception_ptr exception;
    };

    void (*m_function)(void *) = nullptr;
    void *m_argument = nullptr;
    std::function<void()> m_callable;
    std::shared_ptr<End> m_end;
    std::thread m_thread;
    std::atomic_bool m_started { false };
};
} // namespace Mirtavel
