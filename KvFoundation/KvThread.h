#pragma once

#include <Mirtavel/IKvThread.h>

#include <atomic>
#include <future>

namespace Mirtavel
{
// The function runs through std::async; the future's result is never taken, so an exception stays in it.
class KvThread final : public IKvThread
{
public:
    KvThread(void (*function)(void *), void *argument);
    explicit KvThread(std::function<void()> function);
    KvThread(const KvThread &) = delete;
    KvThread &operator=(const KvThread &) = delete;
    // Waits for a started function to return.
    ~KvThread();

    void Start() override;
    bool IsStarted() const override { return m_started; }
    bool IsFinished() const override;
    int Wait(unsigned int milliseconds) const override;

private:
    void (*m_function)(void *) = nullptr;
    void *m_argument = nullptr;
    std::future<void> m_result;
    std::function<void()> m_callable;
    std::atomic_bool m_started { false };
};
} // namespace Mirtavel
