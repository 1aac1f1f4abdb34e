/*
 * Decides which pool runs still count: start() raises a lane's or key's counter and copies it into
 * the ticket, and isCurrent() compares the two.
 */
#include "PoolHandBack.h"

PoolHandBack::PoolHandBack(const bool &closing)
    : m_closing(closing)
{
}

PoolHandBack::~PoolHandBack()
{
    for (Lane &lane : m_lanes)
        lane.running.cancel();
}

PoolHandBack::Ticket PoolHandBack::start(int lane, const QString &key)
{
    Lane &runs = m_lanes[lane];
    // Keyed runs have their own counters and cancel nothing: a new run for one key leaves the
    // others, and the lane's unkeyed run, current.
    if (!key.isEmpty())
        return Ticket { lane, key, ++runs.keys[key] };
    // What the replaced run has not begun would hold the pool for nothing.
    runs.running.cancel();
    return Ticket { lane, key, ++runs.generation };
}

void PoolHandBack::drop(int lane)
{
    start(lane);
}

bool PoolHandBack::isCurrent(const Ticket &ticket) const
{
    if (m_closing)
        return false;
    if (ticket.lane < 0)
        return true;
    const auto lane = m_lanes.constFind(ticket.lane);
    if (lane == m_lanes.cend())
        return false;
    return ticket.key.isEmpty() ? lane->generation == ticket.generation
                                : lane->keys.value(ticket.key) == ticket.generation;
}
