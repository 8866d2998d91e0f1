/*
 * Builds an open-addressed hash table over its own copy of the first count codes. Each distinct
 * code sits at the slot its hash picks or at the next free entry after it. A look-up walks from
 * that slot until it reaches a free entry or the code.
 */
#include "titles/OrderedCodeIndex.h"

OrderedCodeIndex::OrderedCodeIndex(const std::vector<TitleRecord>& records, int count)
{
    const auto n = static_cast<std::size_t>(count);
    m_codes.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        m_codes.push_back(records[i].code);
    // The table has at least twice as many entries as codes, and at least 16. For 100 codes, bits
    // grows from 4 to 8, giving 256 entries.
    int bits = 4;
    while ((std::size_t{1} << bits) < 2 * n)
        ++bits;
    m_slotShift = 64 - bits;
    m_table.assign(std::size_t{1} << bits, -1);
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t s = slotOf(m_codes[i]);
        while (m_table[s] >= 0 && m_codes[static_cast<std::size_t>(m_table[s])] != m_codes[i])
            s = (s + 1) & mask;
        // A later record of a run of equal codes stops on the entry already holding that code, so
        // only the first is placed.
        if (m_table[s] < 0)
            m_table[s] = static_cast<std::int32_t>(i);
    }
}

int OrderedCodeIndex::find(std::int64_t code) const
{
    const std::size_t mask = m_table.size() - 1;
    for (std::size_t s = slotOf(code);; s = (s + 1) & mask) {
        const std::int32_t index = m_table[s];
        if (index < 0 || m_codes[static_cast<std::size_t>(index)] == code)
            return index;
    }
}

// The top bits of the code's product with 2^64 / golden ratio, which spreads runs of neighbouring
// codes across the table.
std::size_t OrderedCodeIndex::slotOf(std::int64_t code) const
{
    return static_cast<std::size_t>((static_cast<std::uint64_t>(code) * 0x9E3779B97F4A7C15ULL) >> m_slotShift);
}
