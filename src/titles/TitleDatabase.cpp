#include "titles/TitleDatabase.h"

#include "platform/ProgressSink.h"
#include "titles/TitleRecordSort.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr int kLinearScanSize = 100;
constexpr int kTidyProgressStep = 65536;

const QString kTidyCaption = QStringLiteral("書名データ整頓中...");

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
    // code, so the code index gives the same answer with a probe or two.
    if (isSorted() && m_orderedUnique)
        return findOrdered(code);
    const TitleRecord* records = m_records.data();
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
        if (records[mid].code == code)
            return mid;
        if (records[mid].code > code)
            hi = mid;
        else
            lo = mid;
    }
}

int TitleDatabase::findOrdered(std::int64_t code) const
{
    // Without a copy of the shared index: a look-up costs no count of its users.
    return currentCodeIndex().find(code);
}

std::shared_ptr<const OrderedCodeIndex> TitleDatabase::orderedCodeIndex() const
{
    currentCodeIndex();
    return m_codeIndex;
}

const OrderedCodeIndex& TitleDatabase::currentCodeIndex() const
{
    if (!m_codeIndex)
        m_codeIndex = std::make_shared<const OrderedCodeIndex>(m_records, m_orderedCount);
    return *m_codeIndex;
}

void TitleDatabase::indexOrderedRecords()
{
    m_orderedCount = count();
    m_orderedUnique = std::adjacent_find(m_records.begin(), m_records.end(), [](const TitleRecord& a, const TitleRecord& b) {
                          return a.code == b.code;
                      }) == m_records.end();
    m_codeIndex.reset();
}

void TitleDatabase::clear()
{
    m_records.clear();
    m_titles.clear();
    m_text.clear();
    m_unusedText = 0;
    m_titleStamps.clear();
    m_nextStamp = 0;
    m_orderedCount = 0;
    m_orderedUnique = true;
    m_codeIndex.reset();
}

void TitleDatabase::reserve(int n, qint64 textLength)
{
    const int wanted = std::clamp(n, 0, kIndexLimit + 1);
    const auto rounded = static_cast<std::size_t>((wanted + kGrowth - 1) / kGrowth * kGrowth);
    m_records.reserve(rounded);
    m_titles.reserve(rounded);
    if (!m_titleStamps.empty())
        m_titleStamps.reserve(rounded);
    if (textLength > 0)
        m_text.reserve(m_text.size() + static_cast<std::size_t>(textLength));
}

std::vector<PagePrefault::Range> TitleDatabase::unfilledRoom()
{
    std::vector<PagePrefault::Range> room;
    const auto add = [&room](auto& storage) {
        using Element = typename std::remove_reference_t<decltype(storage)>::value_type;
        room.push_back({storage.data() + storage.size(), (storage.capacity() - storage.size()) * sizeof(Element)});
    };
    add(m_records);
    add(m_titles);
    add(m_text);
    if (!m_titleStamps.empty())
        add(m_titleStamps);
    return room;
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
    m_titles.push_back(storeText(title));
    stampNewTitles();
    return count() - 1;
}

bool TitleDatabase::appendAll(const std::vector<NewTitle>& titles, std::u16string_view text)
{
    const std::size_t first = m_records.size();
    if (first + titles.size() > static_cast<std::size_t>(kIndexLimit) + 1)
        return false;
    const std::uint64_t textStart = m_text.size();
    m_text.insert(m_text.end(), text.begin(), text.end());
    const std::size_t total = first + titles.size();
    m_records.resize(total);
    m_titles.resize(total);
    for (std::size_t k = 0; k < titles.size(); ++k) {
        const std::size_t i = first + k;
        const NewTitle& title = titles[k];
        const std::int64_t code = TitleRecord::codeOf(static_cast<std::uint64_t>(title.code));
        m_records[i] = TitleRecord{code, false, static_cast<std::int32_t>(i)};
        m_titles[i] = TitleSpan{textStart + title.start, title.length};
    }
    stampNewTitles();
    return true;
}

void TitleDatabase::stampNewTitles()
{
    // While no title was replaced the stamps are the list positions: nothing to store.
    while (!m_titleStamps.empty() && m_titleStamps.size() < m_titles.size())
        m_titleStamps.push_back(m_nextStamp++);
}

void TitleDatabase::replaceTitle(int i, QStringView title, bool fromPlugin)
{
    TitleRecord& record = m_records[static_cast<std::size_t>(i)];
    record.fromPlugin = fromPlugin;
    const auto index = static_cast<std::size_t>(record.titleIndex);
    if (m_titleStamps.empty()) {
        m_titleStamps.resize(m_titles.size());
        std::iota(m_titleStamps.begin(), m_titleStamps.end(), std::uint64_t{0});
        m_nextStamp = m_titles.size();
    }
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
    // In place: a copy of the records with their stamps would be as large again, in memory touched for
    // the first time.
    const CodeThenStampLess less{m_titleStamps.empty() ? nullptr : m_titleStamps.data()};
    // A database that was in order before the latest appends (a book.dat read back, or the records
    // an import merges into) needs only its tail sorted and merged in.
    const auto unsorted = std::is_sorted_until(m_records.begin(), m_records.end(), less);
    if (unsorted != m_records.end()) {
        sortTitleRecords(unsorted, m_records.end(), less.stamps);
        std::inplace_merge(m_records.begin(), unsorted, m_records.end(), less);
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
        if (!m_titleStamps.empty())
            m_titleStamps[next] = m_titleStamps[t];
        ++next;
    }
    m_titles.resize(next);
    if (!m_titleStamps.empty())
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
