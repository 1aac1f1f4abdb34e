#pragma once

// The raw hand-over announcements to ThreadSanitizer, for core/'s hand-over types alone; empty outside a TSan build.
// Those types (HandOver.h, HandOverThread.h, PoolTasks.h, PoolFutures.h) carry every hand-over that Debian's
// uninstrumented Qt makes where TSan cannot see it (see the table atop HandOver.h).

#if defined(__SANITIZE_THREAD__) && __has_include(<sanitizer/tsan_interface.h>)
#include <sanitizer/tsan_interface.h>
#define LV_TSAN_ANNOTATIONS 1
#endif

namespace tsan
{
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
