#include "titles/TitleDatabase.h"

#include "platform/ProgressSink.h"

#include <algorithm>

#include <sys/mman.h>

namespace {

constexpr int kLinearScanSize = 100;
// 65535 codes (512 KiB): a few million records then need only a few steps in main memory.
constexpr int kSearchTreeLevels = 16;
constexpr int kTidyProgressStep = 65536;

// Asks for large memory pages under the record array: the halving steps of a big import jump
// across it at random, and with small pages most of their time goes to address translation.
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

bool keyLess(const SortKey& a, const SortKey& b)
{
    return a.code != b.code ? a.code < b.code : a.stamp < b.stamp;
}

} // namespace

QString TitleDatabase::titleOf(int i) const
{
    return hasTitle(i) ? m_titles[static_cast<std::size_t>(record(i).titleIndex)] : QString();
}

bool TitleDatabase::hasTitle(int i) const
{
    const std::int32_t index = record(i).titleIndex;
    return index >= 0 && static_cast<std::size_t>(index) < m_titles.size();
}

int TitleDatabase::FindTitle(std::int64_t code) const
{
    const TitleRecord* records = m_records.data();
    const std::size_t treeSize = m_searchTree.size();
    std::size_t node = 0;
    int lo = 0;
    int hi = count() - 1;
    for (;;) {
        const int n = hi - lo + 1;
        if (n <= kLinearScanSize) {
            for (int i = lo; i <= hi; ++i) {
                if (records[i].code == code)
                    return i;
            }
            return -1;
        }
        const int mid = lo + n / 2;
        std::int64_t midCode;
        if (node < treeSize) {
            midCode = m_searchTree[node];
        } else {
            // Both possible next steps are fetched while this one is compared.
            __builtin_prefetch(&records[lo + (mid - lo + 1) / 2]);
            __builtin_prefetch(&records[mid + (hi - mid + 1) / 2]);
            midCode = records[mid].code;
        }
        if (midCode == code)
            return mid;
        if (midCode > code) {
            hi = mid;
            node = 2 * node + 1;
        } else {
            lo = mid;
            node = 2 * node + 2;
        }
    }
}

void TitleDatabase::rebuildSearchTree()
{
    int levels = 0;
    while (levels < kSearchTreeLevels && (count() >> levels) > kLinearScanSize)
        ++levels;
    m_searchTree.assign((std::size_t{1} << levels) - 1, 0);
    // The same halving as FindTitle, visiting every path down to the tree's depth.
    struct Range
    {
        std::size_t node;
        int lo;
        int hi;
    };
    std::vector<Range> pending{{0, 0, count() - 1}};
    while (!pending.empty()) {
        const Range range = pending.back();
        pending.pop_back();
        const int n = range.hi - range.lo + 1;
        if (range.node >= m_searchTree.size() || n <= kLinearScanSize)
            continue;
        const int mid = range.lo + n / 2;
        m_searchTree[range.node] = m_records[static_cast<std::size_t>(mid)].code;
        pending.push_back({2 * range.node + 1, range.lo, mid});
        pending.push_back({2 * range.node + 2, mid, range.hi});
    }
}

void TitleDatabase::clear()
{
    m_records.clear();
    m_titles.clear();
    m_titleStamps.clear();
    m_searchTree.clear();
}

void TitleDatabase::reserve(int n)
{
    const int wanted = std::clamp(n, 0, kIndexLimit + 1);
    const auto rounded = static_cast<std::size_t>((wanted + kGrowth - 1) / kGrowth * kGrowth);
    m_records.reserve(rounded);
    adviseLargePages(m_records);
    m_titles.reserve(rounded);
    m_titleStamps.reserve(rounded);
}

int TitleDatabase::append(std::int64_t code, const QString& title, bool fromPlugin)
{
    if (count() > kIndexLimit)
        return -1;
    TitleRecord record;
    // Kept as stored, so a code beyond 61 bits compares as it reads back from book.dat.
    record.code = TitleRecord::codeOf(static_cast<std::uint64_t>(code));
    record.fromPlugin = fromPlugin;
    record.titleIndex = static_cast<std::int32_t>(m_titles.size());
    m_records.push_back(record);
    m_titles.push_back(title);
    m_titleStamps.push_back(m_nextStamp++);
    m_searchTree.clear();
    return count() - 1;
}

void TitleDatabase::replaceTitle(int i, const QString& title, bool fromPlugin)
{
    TitleRecord& record = m_records[static_cast<std::size_t>(i)];
    record.fromPlugin = fromPlugin;
    const auto index = static_cast<std::size_t>(record.titleIndex);
    m_titles[index] = title;
    m_titleStamps[index] = m_nextStamp++;
}

void TitleDatabase::sortByCode()
{
    std::vector<SortKey> keys;
    keys.reserve(m_records.size());
    for (const TitleRecord& record : m_records) {
        keys.push_back({record.code, m_titleStamps[static_cast<std::size_t>(record.titleIndex)], record.titleIndex,
                        record.fromPlugin});
    }
    // A database that was in order before the latest appends needs only its tail sorted and merged in.
    const auto unsorted = std::is_sorted_until(keys.begin(), keys.end(), keyLess);
    std::sort(unsorted, keys.end(), keyLess);
    std::inplace_merge(keys.begin(), unsorted, keys.end(), keyLess);
    for (std::size_t i = 0; i < keys.size(); ++i)
        m_records[i] = TitleRecord{keys[i].code, keys[i].fromPlugin, keys[i].titleIndex};
    rebuildSearchTree();
}

void TitleDatabase::TidyTitles(ProgressSink* progress)
{
    const int total = count();
    if (progress) {
        progress->ProgOpen(kTidyCaption);
        progress->ProgMax(total);
        progress->ProgPosition(0);
    }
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

    std::vector<std::int32_t> newIndex(m_titles.size(), -1);
    std::size_t next = 0;
    for (std::size_t t = 0; t < m_titles.size(); ++t) {
        if (!titleKept[t])
            continue;
        newIndex[t] = static_cast<std::int32_t>(next);
        if (next != t) {
            m_titles[next] = std::move(m_titles[t]);
            m_titleStamps[next] = m_titleStamps[t];
        }
        ++next;
    }
    m_titles.resize(next);
    m_titleStamps.resize(next);
    for (TitleRecord& record : m_records)
        record.titleIndex = newIndex[static_cast<std::size_t>(record.titleIndex)];
    rebuildSearchTree();

    if (progress) {
        progress->ProgPosition(total);
        progress->ProgClose();
    }
}
