#pragma once

#include <Mirtavel/IKvCriticalSection.h>

#include <mutex>

namespace Mirtavel
{
class KvCriticalSection final : public IKvCriticalSection
{
public:
    bool TryEnter() override { return m_mutex.try_lock(); }
    void Enter() override { m_mutex.lock(); }
    void Leave() override { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};
} // namespace Mirtavel
