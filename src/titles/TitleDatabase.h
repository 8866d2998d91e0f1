#pragma once

#include "platform/PagePrefault.h"
#include "titles/OrderedCodeIndex.h"
#include "titles/TitleRecord.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class ProgressSink;

// The titles of the library's items: records sorted by item code (after sortByCode), each pointing
// at its own entry of an unsorted title list. The list always has as many entries as there are
// records, and no two records share a title index.
class TitleDatabase
{
public:
    static constexpr int kGrowth = 8192;
    // Record indexes run from 0 to kIndexLimit, so the database holds at most kIndexLimit + 1 records.
    static constexpr int kIndexLimit = 4194304;

    // A title to add with its code; its characters are start..start+length-1 of a text given with it.
    struct NewTitle
    {
        std::int64_t code;
        std::uint64_t start;
        std::int32_t length;
    };

    int count() const { return static_cast<int>(m_records.size()); }
    const TitleRecord& record(int i) const { return m_records[static_cast<std::size_t>(i)]; }
    const std::vector<TitleRecord>& records() const { return m_records; }
    // Title of record i; empty when its title index names no entry of the title list.
    QString titleOf(int i) const { return titleView(i).toString(); }
    // The same title, read in place; valid until the database next changes.
    QStringView titleView(int i) const;
    bool hasTitle(int i) const;

    // Index of a record with the code, or -1. Halving down to 100 records, then a linear scan.
    int FindTitle(std::int64_t code) const;
    // Index of a record with the code among the records the last sortByCode or TidyTitles put in
    // order (records appended since are not searched), or -1. Of several equal codes, any one.
    int findOrdered(std::int64_t code) const;
    // What findOrdered searches, as it stands now: it stays as it is while the database changes.
    std::shared_ptr<const OrderedCodeIndex> orderedCodeIndex() const;
    // No record was appended since the last sortByCode or TidyTitles.
    bool isSorted() const { return m_orderedCount == count(); }

    void clear();
    // Room for n records and titles of textLength characters in all, so a large load grows the
    // storage once.
    void reserve(int n, qint64 textLength = 0);
    // The room reserve made that no record or title fills yet, for a large load to have mapped ahead.
    std::vector<PagePrefault::Range> unfilledRoom();
    // Appends a record and its title at the end (the array is unsorted until sortByCode). Returns
    // the new record's index, or -1 when the database is full.
    int append(std::int64_t code, QStringView title, bool fromPlugin);
    // Appends a record per title, as append would one after the other (plug-in bit clear), with the
    // characters copied in one piece: text holds exactly the titles' characters. Appends nothing and
    // returns false when they do not all fit.
    bool appendAll(const std::vector<NewTitle>& titles, std::u16string_view text);
    // Gives record i a new title (in its own title list entry) and sets its plug-in bit.
    void replaceTitle(int i, QStringView title, bool fromPlugin);
    // Ascending by code; records of one code stay in the order their titles were set.
    void sortByCode();
    // Leaves one record per code: of a run of equal codes, the one appended or replaced last.
    // The progress window is optional.
    void TidyTitles(ProgressSink* progress);

private:
    // Where a title list entry's characters lie in the title text.
    struct TitleSpan
    {
        std::uint64_t start;
        std::int32_t length;
    };

    // Notes the records as put in order; their index follows on the next look-up.
    void indexOrderedRecords();
    const OrderedCodeIndex& currentCodeIndex() const;
    TitleSpan storeText(QStringView title);
    // Gives the entries added to the title list the newest stamps, when stamps are stored.
    void stampNewTitles();
    // Keeps the title list entries marked, in their order; returns each old entry's new index (-1 for
    // an entry that went).
    std::vector<std::int32_t> keepTitles(const std::vector<bool>& kept);
    void removeRepeatedCodes(ProgressSink* progress);
    void packTextIfMostlyUnused();

    std::vector<TitleRecord> m_records;
    // The title list: every title's characters one after the other in one block (a replaced or dropped
    // title leaves its old characters behind until they are most of the block), so a database of
    // millions of titles is a few large allocations instead of one per title.
    std::vector<TitleSpan> m_titles;
    std::vector<char16_t> m_text;
    // Characters of m_text no entry uses any more (replaced titles, titles of records that went).
    std::uint64_t m_unusedText = 0;
    // When each title list entry was last set; orders the records of one code for the tidy. Empty while
    // no title was replaced: then the entries were set in list order, and a large load stores no stamps.
    std::vector<std::uint64_t> m_titleStamps;
    std::uint64_t m_nextStamp = 0;
    // The first m_orderedCount codes are ascending (the records put in order by the last sort or
    // tidy); m_orderedUnique when no two of them are equal.
    int m_orderedCount = 0;
    bool m_orderedUnique = true;
    // Where each of the ordered codes lies; made on the first look-up after a change, so a sort followed
    // by a tidy makes it once.
    mutable std::shared_ptr<const OrderedCodeIndex> m_codeIndex;
};
