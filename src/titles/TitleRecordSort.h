#pragma once

#include "titles/TitleRecord.h"

#include <cstdint>
#include <vector>

// Records by code, and records of one code by when their titles were set (stamps, indexed by title
// index; without stamps the titles were set in the order of their indexes). A type of its own rather
// than a function pointer, so a sort compares inline.
struct CodeThenStampLess
{
    const std::uint64_t* stamps;

    bool operator()(const TitleRecord& a, const TitleRecord& b) const
    {
        if (a.code != b.code)
            return a.code < b.code;
        if (!stamps)
            return a.titleIndex < b.titleIndex;
        return stamps[static_cast<std::size_t>(a.titleIndex)] < stamps[static_cast<std::size_t>(b.titleIndex)];
    }
};

// Orders records as CodeThenStampLess does. When the records of each code are already in that order
// among themselves (as appended) it costs a few passes over the records, spread over two threads; any
// other order is still sorted correctly, only more slowly.
void sortTitleRecords(std::vector<TitleRecord>::iterator first, std::vector<TitleRecord>::iterator last,
                      const std::uint64_t* stamps);
