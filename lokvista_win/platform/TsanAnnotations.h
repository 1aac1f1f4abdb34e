#pragma once

// Debian's Qt is not built with ThreadSanitizer: its locks and its pool's hand-over of tasks synchronise
// where TSan cannot see. Code that relies on them says so through these; outside a TSan build they are
// empty and cost nothing.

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
} // namespace tsan
