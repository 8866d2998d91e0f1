/*
 * Append fills the last block and adds one when it is full; at capacity the oldest block is
 * rotated to the end and reused, and removal compacts in place.
 */
#include "tags/DetectedTagList.h"

#include <algorithm>

int DetectedTagList::append(const DetectedTag& tag)
{
    int givenUp = 0;
    if (m_count >= kCapacity) {
        // The oldest block goes as a whole and its storage takes the new records.
        std::rotate(m_blocks.begin(), m_blocks.begin() + 1, m_blocks.end());
        m_count -= kGrowth;
        givenUp = kGrowth;
    }
    if (m_count == static_cast<int>(m_blocks.size()) * kGrowth)
        m_blocks.push_back(std::make_unique<Block>());
    TagAt(m_count) = tag;
    ++m_count;
    return givenUp;
}

int DetectedTagList::ClearGateTags(int gate)
{
    int kept = 0;
    for (int n = 0; n < m_count; ++n) {
        if (TagAt(n).gate == gate)
            continue;
        if (kept != n)
            TagAt(kept) = TagAt(n);
        ++kept;
    }
    const int removed = m_count - kept;
    m_count = kept;
    // Blocks past the last one needed are freed: kept = 0 frees all of them, and 8193 keeps two.
    m_blocks.resize(static_cast<std::size_t>((kept + kGrowth - 1) / kGrowth));
    return removed;
}

void DetectedTagList::markAlarmsHandled(int gate)
{
    for (int n = m_count - 1; n >= 0; --n) {
        DetectedTag& tag = TagAt(n);
        if (tag.gate == gate)
            tag.alarmHandled = true;
    }
}
