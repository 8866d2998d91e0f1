#pragma once

#include "titles/TitleRecord.h"

#include <QString>

#include <cstdint>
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

    int count() const { return static_cast<int>(m_records.size()); }
    const TitleRecord& record(int i) const { return m_records[static_cast<std::size_t>(i)]; }
    const std::vector<TitleRecord>& records() const { return m_records; }
    // Title of record i; empty when its title index names no entry of the title list.
    QString titleOf(int i) const;
    bool hasTitle(int i) const;

    // Index of a record with the code, or -1. Halving down to 100 records, then a linear scan.
    int FindTitle(std::int64_t code) const;

    void clear();
    // Room for n records and titles, so a large load grows the storage once.
    void reserve(int n);
    // Appends a record and its title at the end (the array is unsorted until sortByCode). Returns
    // the new record's index, or -1 when the database is full.
    int append(std::int64_t code, const QString& title, bool fromPlugin);
    // Gives record i a new title (in its own title list entry) and sets its plug-in bit.
    void replaceTitle(int i, const QString& title, bool fromPlugin);
    // Ascending by code; records of one code stay in the order their titles were set.
    void sortByCode();
    // Leaves one record per code: of a run of equal codes, the one appended or replaced last.
    // The progress window is optional.
    void TidyTitles(ProgressSink* progress);

private:
    void rebuildSearchTree();

    std::vector<TitleRecord> m_records;
    std::vector<QString> m_titles;
    // When each title list entry was last set; orders the records of one code for the tidy.
    std::vector<std::uint64_t> m_titleStamps;
    std::uint64_t m_nextStamp = 0;
    // The codes FindTitle meets in its first halving steps, as a small implicit tree (children of node
    // k at 2k + 1 and 2k + 2), so that those steps stay in the processor cache. Empty when the records
    // changed since the last sort or tidy.
    std::vector<std::int64_t> m_searchTree;
};
