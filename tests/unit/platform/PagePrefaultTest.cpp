#include "platform/PagePrefault.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(PagePrefault, MapsAheadWithoutTouchingWhatTheMemoryHolds)
{
    // Data before and after the ranges shares their first and last pages.
    std::vector<std::uint32_t> filled;
    filled.reserve(3 * 1024 * 1024);
    filled.assign(1000, 0xA5A5A5A5U);
    std::vector<char> small;
    small.reserve(100);
    {
        const PagePrefault prefault({{filled.data() + filled.size(), (filled.capacity() - filled.size()) * 4},
                                     {small.data(), small.capacity()},
                                     {nullptr, 0}});
        for (std::uint32_t i = 0; filled.size() < filled.capacity(); ++i)
            filled.push_back(i);
    }
    for (std::size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(filled[i], 0xA5A5A5A5U);
    for (std::size_t i = 1000; i < filled.size(); ++i)
        ASSERT_EQ(filled[i], i - 1000);
}

TEST(PagePrefault, StopsWhenTheLoopIsDoneFirst)
{
    std::vector<char> large;
    large.reserve(512 * 1024 * 1024);
    // Ends at once, long before half a gigabyte could be mapped.
    const PagePrefault prefault({{large.data(), large.capacity()}});
}
