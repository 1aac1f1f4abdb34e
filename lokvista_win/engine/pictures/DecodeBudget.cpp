/*
 * Keeps one process-wide count of bytes under a mutex; takers sleep until it has room.
 */
#include "DecodeBudget.h"

#include <condition_variable>
#include <mutex>

namespace
{
std::mutex budgetMutex;
std::condition_variable budgetFreed;
qint64 budgetHeld = 0;
} // namespace

DecodeBudget::DecodeBudget(qint64 heldBytes, qint64 pixels)
    : held(DecodeShare::of(heldBytes, pixels))
{
    take(held);
}

DecodeBudget::~DecodeBudget()
{
    give(held);
}

void DecodeBudget::take(qint64 share)
{
    std::unique_lock<std::mutex> lock(budgetMutex);
    // With a budget of 100 and 70 held, a share of 40 waits until at most 60 is held; without the
    // zero test, a share of 150 would wait for ever.
    budgetFreed.wait(lock, [share] { return budgetHeld == 0 || budgetHeld + share <= budget; });
    budgetHeld += share;
}

void DecodeBudget::give(qint64 share)
{
    {
        const std::lock_guard<std::mutex> lock(budgetMutex);
        budgetHeld -= share;
    }
    // Wakes all waiters, since their shares differ and a single one woken might still not fit.
    budgetFreed.notify_all();
}

qint64 DecodeBudget::inFlight()
{
    const std::lock_guard<std::mutex> lock(budgetMutex);
    return budgetHeld;
}
