#include "platform/PagePrefault.h"

#include <algorithm>
#include <cstdint>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Each range is mapped in this many steps, the ranges taking turns, as the loop fills them side by side.
constexpr std::size_t kSteps = 64;

} // namespace

PagePrefault::PagePrefault(std::vector<Range> ranges) : m_ranges(std::move(ranges))
{
    try {
        m_thread = std::thread([this] { mapAhead(); });
    } catch (const std::system_error&) {
        // The loop maps its pages itself.
    }
}

PagePrefault::~PagePrefault()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void PagePrefault::mapAhead()
{
#ifdef MADV_POPULATE_WRITE
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    for (std::size_t step = 0; step < kSteps; ++step) {
        for (const Range& range : m_ranges) {
            if (m_stop)
                return;
            // Whole pages inside the range only: the pages at its ends may hold other data.
            const auto begin = reinterpret_cast<std::uintptr_t>(range.begin);
            const std::uintptr_t from = (begin + range.bytes * step / kSteps + page - 1) & ~(page - 1);
            const std::uintptr_t to = (begin + range.bytes * (step + 1) / kSteps) & ~(page - 1);
            // A system without this advice refuses it; the loop then maps the pages itself.
            if (to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0)
                return;
        }
    }
#endif
}
