/*
 * Each entry holds a clock stamp: marking reads the clock's millisecond tick, and the checks
 * measure the current tick against that stamp.
 */
#include "gatecontrol/TickTable.h"

#include "platform/Clock.h"

TickTable::TickTable(const Clock& clock) : m_clock(clock) {}

void TickTable::TickMark(int entry)
{
    m_ticks[entry] = m_clock.tickMs();
}

bool TickTable::TickElapsed(int entry, std::uint32_t ms) const
{
    return ticksSince(m_ticks[entry], m_clock.tickMs()) >= ms;
}

void TickTable::TickMarkBack(int entry, std::uint32_t ms)
{
    m_ticks[entry] = m_clock.tickMs() - ms;
}

std::uint32_t TickTable::remaining(int entry, std::uint32_t ms) const
{
    const std::uint32_t passed = ticksSince(m_ticks[entry], m_clock.tickMs());
    // With ms 3000 and 1200 passed this gives 1800; past ms it stays 0.
    return passed >= ms ? 0 : ms - passed;
}

std::uint32_t TickTable::now() const
{
    return m_clock.tickMs();
}
