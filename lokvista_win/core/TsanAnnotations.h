#pragma once

// Debian's Qt is not built with ThreadSanitizer: its locks and its pool's hand-over of tasks synchronise
// where TSan cannot see. Code that relies on them says so through these; outside a TSan build they are
// empty and cost nothing.

#include <QReadWriteLock>

#if defined(__SANITIZE_THREAD__) && __has_include(<sanitizer/tsan_interface.h>)
#include <sanitizer/tsan_interface.h>
#define LV_TSAN_ANNOTATIONS 1
#endif

namespace tsan
{
// Around taking and releasing a lock; shared for a read lock.
inline void beforeLock([[maybe_unused]] void *lock, [[maybe_unused]] bool shared)
{
#ifdef LV_TSAN_ANNOTATIONS
    __tsan_mutex_pre_lock(lock, shared ? __tsan_mutex_read_lock : 0);
#endif
}
inline void afterLock([[maybe_unused]] void *lock, [[maybe_unused]] bool shared)
{
#ifdef LV_TSAN_ANNOTATIONS
    __tsan_mutex_post_lock(lock, shared ? __tsan_mutex_read_lock : 0, 0);
#endif
}
inline void beforeUnlock([[maybe_unused]] void *lock, [[maybe_unused]] bool shared)
{
#ifdef LV_TSAN_ANNOTATIONS
    __tsan_mutex_pre_unlock(lock, shared ? __tsan_mutex_read_lock : 0);
#endif
}
inline void afterUnlock([[maybe_unused]] void *lock, [[maybe_unused]] bool shared)
{
#ifdef LV_TSAN_ANNOTATIONS
    __tsan_mutex_post_unlock(lock, shared ? __tsan_mutex_read_lock : 0);
#endif
}

// A hand-over: what one thread wrote before release(addr) is seen by another after acquire(addr).
inline void release([[maybe_unused]] void *addr)
{
#ifdef LV_TSAN_ANNOTATIONS
    __tsan_release(addr);
#endif
}
inline void acquire([[maybe_unused]] void *addr)
{
#ifdef LV_TSAN_ANNOTATIONS
    __tsan_acquire(addr);
#endif
}

// Drop-ins for QReadLocker / QWriteLocker that also announce the lock, so a TSan build checks what it guards.
class ReadLocker
{
public:
    explicit ReadLocker(QReadWriteLock *lock)
        : m_lock(lock)
    {
        beforeLock(m_lock, true);
        m_lock->lockForRead();
        afterLock(m_lock, true);
    }
    ~ReadLocker() { unlock(); }
    void unlock()
    {
        if (!m_lock)
            return;
        beforeUnlock(m_lock, true);
        m_lock->unlock();
        afterUnlock(m_lock, true);
        m_lock = nullptr;
    }
    ReadLocker(const ReadLocker &) = delete;
    ReadLocker &operator=(const ReadLocker &) = delete;

private:
    QReadWriteLock *m_lock;
};

class WriteLocker
{
public:
    explicit WriteLocker(QReadWriteLock *lock)
        : m_lock(lock)
    {
        beforeLock(m_lock, false);
        m_lock->lockForWrite();
        afterLock(m_lock, false);
    }
    ~WriteLocker() { unlock(); }
    void unlock()
    {
        if (!m_lock)
            return;
        beforeUnlock(m_lock, false);
        m_lock->unlock();
        afterUnlock(m_lock, false);
        m_lock = nullptr;
    }
    WriteLocker(const WriteLocker &) = delete;
    WriteLocker &operator=(const WriteLocker &) = delete;

private:
    QReadWriteLock *m_lock;
};
} // namespace tsan
