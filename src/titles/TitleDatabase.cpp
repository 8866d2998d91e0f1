#include "titles/TitleDatabase.h"

#include "platform/ProgressSink.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include <sys/mman.h>

namespace {

constexpr int kLinearScanSize = 100;
constexpr int kTidyProgressStep = 65536;

// Slot of a code in the code table: the top bits of its product with 2^64 / golden ratio, which
// spreads runs of neighbouring codes across the table.
std::size_t slotOf(std::int64_t code, int shift)
{
    return static_cast<std::size_t>((static_cast<std::uint64_t>(code) * 0x9E3779B97F4A7C15ULL) >> shift);
}

// Asks for large memory pages under a large array: filling it then takes one page fault per 2 MiB
// instead of one per 4 KiB, and look-ups that land on it at random spend less time on address
// translation.
template <typename T> void adviseLargePages(const std::vector<T>& storage)
{
    constexpr std::uintptr_t kLargePage = 2 * 1024 * 1024;
    const auto begin = reinterpret_cast<std::uintptr_t>(storage.data());
    const std::uintptr_t end = begin + storage.capacity() * sizeof(T);
    const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
    const std::uintptr_t last = end & ~(kLargePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

const QString kTidyCaption = QStringLiteral("書名データ整頓中...");

// A record with the time its title was set, so that one sort orders equal codes by that time.
struct SortKey
{
    std::int64_t code;
    std::uint64_t stamp;
    std::int32_t titleIndex;
    bool fromPlugin;
};

// A type of its own rather than a function pointer, so the sort compares inline.
struct KeyLess
{
    bool operator()(const SortKey& a, const SortKey& b) const
    {
        return a.code != b.code ? a.code < b.code : a.stamp < b.stamp;
    }
};

// A large tail is sorted in two halves at once, one on a thread of its own, then merged.
void sortInTwo(std::vector<SortKey>::iterator first, std::vector<SortKey>::iterator last)
{
    constexpr std::ptrdiff_t kWorthAThread = 65536;
    if (last - first < kWorthAThread) {
        std::sort(first, last, KeyLess());
        return;
    }
    const auto middle = first + (last - first) / 2;
    std::thread other;
    try {
        other = std::thread([first, middle] { std::sort(first, middle, KeyLess()); });
    } catch (const std::system_error&) {
        // No thread to spare: this one sorts both halves.
        std::sort(first, middle, KeyLess());
    }
    std::sort(middle, last, KeyLess());
    if (other.joinable())
        other.join();
    std::inplace_merge(first, middle, last, KeyLess());
}

} // namespace

QStringView TitleDatabase::titleView(int i) const
{
    if (!hasTitle(i))
        return {};
    const TitleSpan span = m_titles[static_cast<std::size_t>(record(i).titleIndex)];
    return QStringView(m_text.data() + span.start, span.length);
}

bool TitleDatabase::hasTitle(int i) const
{
    const std::int32_t index = record(i).titleIndex;
    return index >= 0 && static_cast<std::size_t>(index) < m_titles.size();
}

int TitleDatabase::FindTitle(std::int64_t code) const
{
    // On distinct codes in order the halving and the scan can only end on the one record holding the
    // code, so the code table gives the same answer with a probe or two.
    if (isSorted() && m_orderedUnique)
        return findOrdered(code);
    const std::int64_t* codes = m_codes.data();
    int lo = 0;
    int hi = count() - 1;
    for (;;) {
        const int n = hi - lo + 1;
        if (n <= kLinearScanSize) {
            for (int i = lo; i <= hi; ++i) {
                if (codes[i] == code)
                    return i;
            }
            return -1;
        }
        const int mid = lo + n / 2;
        if (codes[mid] == code)
            return mid;
        if (codes[mid] > code)
            hi = mid;
        else
            lo = mid;
    }
}

int TitleDatabase::findOrdered(std::int64_t code) const
{
    if (!m_codeTableCurrent)
        buildCodeTable();
    if (m_codeTable.empty())
        return -1;
    // At most half the table is in use, so the probe meets a free entry.
    const std::size_t mask = m_codeTable.size() - 1;
    for (std::size_t s = slotOf(code, m_slotShift);; s = (s + 1) & mask) {
        const std::int32_t index = m_codeTable[s];
        if (index < 0)
            return -1;
        if (m_codes[static_cast<std::size_t>(index)] == code)
            return index;
    }
}

void TitleDatabase::indexOrderedRecords()
{
    m_codes.resize(m_records.size());
    for (std::size_t i = 0; i < m_records.size(); ++i)
        m_codes[i] = m_records[i].code;
    m_orderedCount = count();
    m_orderedUnique = std::adjacent_find(m_codes.begin(), m_codes.end()) == m_codes.end();
    m_codeTableCurrent = false;
}

void TitleDatabase::buildCodeTable() const
{
    m_codeTableCurrent = true;
    int bits = 4;
    while ((std::size_t{1} << bits) < 2 * m_codes.size())
        ++bits;
    m_slotShift = 64 - bits;
    m_codeTable.clear();
    m_codeTable.shrink_to_fit();
    m_codeTable.reserve(std::size_t{1} << bits);
    adviseLargePages(m_codeTable);
    m_codeTable.assign(std::size_t{1} << bits, -1);
    const std::size_t mask = m_codeTable.size() - 1;
    for (std::size_t i = 0; i < m_codes.size(); ++i) {
        std::size_t s = slotOf(m_codes[i], m_slotShift);
        while (m_codeTable[s] >= 0 && m_codes[static_cast<std::size_t>(m_codeTable[s])] != m_codes[i])
            s = (s + 1) & mask;
        if (m_codeTable[s] < 0)
            m_codeTable[s] = static_cast<std::int32_t>(i);
    }
}

void TitleDatabase::clear()
{
    m_records.clear();
    m_titles.clear();
    m_text.clear();
    m_unusedText = 0;
    m_titleStamps.clear();
    m_codes.clear();
    m_orderedCount = 0;
    m_orderedUnique = true;
    m_codeTable.clear();
    m_codeTableCurrent = true;
}

void TitleDatabase::reserve(int n, qint64 textLength)
{
    const int wanted = std::clamp(n, 0, kIndexLimit + 1);
    const auto rounded = static_cast<std::size_t>((wanted + kGrowth - 1) / kGrowth * kGrowth);
    m_records.reserve(rounded);
    m_codes.reserve(rounded);
    m_titles.reserve(rounded);
    m_titleStamps.reserve(rounded);
    if (textLength > 0)
        m_text.reserve(m_text.size() + static_cast<std::size_t>(textLength));
    adviseLargePages(m_text);
    adviseLargePages(m_records);
    adviseLargePages(m_codes);
    adviseLargePages(m_titles);
    adviseLargePages(m_titleStamps);
}

TitleDatabase::TitleSpan TitleDatabase::storeText(QStringView title)
{
    const TitleSpan span{m_text.size(), static_cast<std::int32_t>(title.size())};
    m_text.insert(m_text.end(), title.utf16(), title.utf16() + title.size());
    return span;
}

int TitleDatabase::append(std::int64_t code, QStringView title, bool fromPlugin)
{
    if (count() > kIndexLimit)
        return -1;
    TitleRecord record;
    // Kept as stored, so a code beyond 61 bits compares as it reads back from book.dat.
    record.code = TitleRecord::codeOf(static_cast<std::uint64_t>(code));
    record.fromPlugin = fromPlugin;
    record.titleIndex = static_cast<std::int32_t>(m_titles.size());
    m_records.push_back(record);
    m_codes.push_back(record.code);
    m_titles.push_back(storeText(title));
    m_titleStamps.push_back(m_nextStamp++);
    return count() - 1;
}

void TitleDatabase::replaceTitle(int i, QStringView title, bool fromPlugin)
{
    TitleRecord& record = m_records[static_cast<std::size_t>(i)];
    record.fromPlugin = fromPlugin;
    const auto index = static_cast<std::size_t>(record.titleIndex);
    m_titleStamps[index] = m_nextStamp++;
    // The plug-in is asked again at every refresh and mostly answers as before.
    if (titleView(i) == title)
        return;
    m_unusedText += static_cast<std::uint64_t>(m_titles[index].length);
    m_titles[index] = storeText(title);
    packTextIfMostlyUnused();
}

void TitleDatabase::sortByCode()
{
    if (isSorted() && m_orderedUnique)
        return;
    // Records appended in order (a book.dat read back) need no sort keys.
    const auto stampOf = [this](std::size_t i) {
        return m_titleStamps[static_cast<std::size_t>(m_records[i].titleIndex)];
    };
    bool inOrder = true;
    for (std::size_t i = 1; i < m_records.size() && inOrder; ++i) {
        const std::int64_t before = m_records[i - 1].code;
        const std::int64_t code = m_records[i].code;
        inOrder = before < code || (before == code && stampOf(i - 1) < stampOf(i));
    }
    if (!inOrder) {
        std::vector<SortKey> keys;
        keys.reserve(m_records.size());
        adviseLargePages(keys);
        for (const TitleRecord& record : m_records) {
            keys.push_back({record.code, m_titleStamps[static_cast<std::size_t>(record.titleIndex)], record.titleIndex,
                            record.fromPlugin});
        }
        // A database that was in order before the latest appends needs only its tail sorted and merged in.
        const auto unsorted = std::is_sorted_until(keys.begin(), keys.end(), KeyLess());
        sortInTwo(unsorted, keys.end());
        std::inplace_merge(keys.begin(), unsorted, keys.end(), KeyLess());
        for (std::size_t i = 0; i < keys.size(); ++i)
            m_records[i] = TitleRecord{keys[i].code, keys[i].fromPlugin, keys[i].titleIndex};
    }
    indexOrderedRecords();
}

void TitleDatabase::TidyTitles(ProgressSink* progress)
{
    const int total = count();
    if (progress) {
        progress->ProgOpen(kTidyCaption);
        progress->ProgMax(total);
        progress->ProgPosition(0);
    }
    // Distinct codes in order (a book.dat read back) leave nothing to remove.
    if (!isSorted() || !m_orderedUnique)
        removeRepeatedCodes(progress);
    if (progress) {
        progress->ProgPosition(total);
        progress->ProgClose();
    }
}

void TitleDatabase::removeRepeatedCodes(ProgressSink* progress)
{
    // Keep the last record of each run of equal codes, then close the gaps in the title list
    // without changing the order of the titles that stay.
    std::vector<bool> titleKept(m_titles.size(), false);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        if (i + 1 < m_records.size() && m_records[i + 1].code == m_records[i].code)
            continue;
        titleKept[static_cast<std::size_t>(m_records[i].titleIndex)] = true;
        m_records[kept++] = m_records[i];
        if (progress && i % kTidyProgressStep == 0)
            progress->ProgPosition(static_cast<int>(i));
    }
    m_records.resize(kept);

    const std::vector<std::int32_t> newIndex = keepTitles(titleKept);
    for (TitleRecord& record : m_records)
        record.titleIndex = newIndex[static_cast<std::size_t>(record.titleIndex)];
    indexOrderedRecords();
}

std::vector<std::int32_t> TitleDatabase::keepTitles(const std::vector<bool>& kept)
{
    std::vector<std::int32_t> newIndex(m_titles.size(), -1);
    std::size_t next = 0;
    std::uint64_t keptText = 0;
    for (std::size_t t = 0; t < m_titles.size(); ++t) {
        if (!kept[t])
            continue;
        newIndex[t] = static_cast<std::int32_t>(next);
        keptText += static_cast<std::uint64_t>(m_titles[t].length);
        m_titles[next] = m_titles[t];
        m_titleStamps[next] = m_titleStamps[t];
        ++next;
    }
    m_titles.resize(next);
    m_titleStamps.resize(next);
    m_unusedText = m_text.size() - keptText;
    packTextIfMostlyUnused();
    return newIndex;
}

void TitleDatabase::packTextIfMostlyUnused()
{
    // Characters no title uses any more stay until they are the greater part of the block, so a copy
    // of the block costs no more than the appends that made it.
    const std::uint64_t used = m_text.size() - m_unusedText;
    if (m_unusedText <= used)
        return;
    // The used characters are copied into a new block, in list order.
    std::vector<char16_t> packed;
    packed.reserve(static_cast<std::size_t>(used));
    for (TitleSpan& span : m_titles) {
        const std::uint64_t start = packed.size();
        packed.insert(packed.end(), m_text.begin() + static_cast<std::ptrdiff_t>(span.start),
                      m_text.begin() +
                          static_cast<std::ptrdiff_t>(span.start + static_cast<std::uint64_t>(span.length)));
        span.start = start;
    }
    m_text = std::move(packed);
    m_unusedText = 0;
}
