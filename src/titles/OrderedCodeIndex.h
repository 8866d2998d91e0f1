#pragma once

#include "titles/TitleRecord.h"

#include <cstdint>
#include <vector>

// Where each code of a run of records in code order lies: the first record holding it, found with a
// probe or two into a table placed by the code's hash instead of a chain of dependent steps through
// the halving. It keeps its own copy of the codes and never changes once built, so the threads that
// parse a title file can look codes up while the database takes the lines parsed before.
class OrderedCodeIndex
{
public:
    // The first count records, ascending by code.
    OrderedCodeIndex(const std::vector<TitleRecord>& records, int count);

    // Index of the first of those records holding the code, or -1.
    int find(std::int64_t code) const;

private:
    std::size_t slotOf(std::int64_t code) const;

    std::vector<std::int64_t> m_codes;
    // Record indexes, -1 for a free entry; at most half of them used, so a probe meets a free entry.
    std::vector<std::int32_t> m_table;
    int m_slotShift = 64;
};
