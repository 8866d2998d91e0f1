/*
 * Checks TitleRecord's 13-byte layout and TitleDatabase's look-up, replacement and tidy. The
 * record tests write and read fixed byte patterns. The database tests build databases with append,
 * sortByCode and replaceTitle, then check FindTitle, which the tests expect to scan small
 * databases and halve larger ones, so records appended after a sort are searched where they stand.
 * The tidy is compared with a plain reference that removes one duplicate at a time, and its
 * progress calls are checked through a TitleProgressLog.
 */
#include "TitleProgressLog.h"

#include "titles/TitleDatabase.h"
#include "titles/TitleRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

namespace {

using Bytes = std::array<std::uint8_t, TitleRecord::kSize>;

TEST(TitleRecord, LayoutIsCodeWordReservedByteAndIndex)
{
    struct Case
    {
        TitleRecord record;
        Bytes bytes;
    };
    // Bytes 0-7 hold the code's low 61 bits little-endian with fromPlugin as bit 62 (0x40 in byte
    // 7). Byte 8 is zero and bytes 9-12 hold the title index. For example, code -(1<<60) with the
    // plug-in bit sets bits 60 and 62, giving 0x50 in byte 7.
    const Case cases[] = {
        {{1234, false, 7}, {0xD2, 0x04, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0}},
        {{1234, true, 0x01020304}, {0xD2, 0x04, 0, 0, 0, 0, 0, 0x40, 0, 4, 3, 2, 1}},
        // Negative codes keep bits 0-60 only; bit 61 and 63 stay clear.
        {{-1, false, -1}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {{-(std::int64_t{1} << 60), true, 0}, {0, 0, 0, 0, 0, 0, 0, 0x50, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Bytes written{};
        // Filling with 0xAA first shows that write sets every byte, including the reserved byte 8,
        // which it sets to zero.
        written.fill(0xAA);
        c.record.write(written.data());
        EXPECT_EQ(written, c.bytes) << c.record.code;
        EXPECT_EQ(TitleRecord::read(c.bytes.data()), c.record) << c.record.code;
    }
}

TEST(TitleRecord, ReadIgnoresUnusedBitsAndSignExtendsFromBit60)
{
    // Bits 61 and 63 are dropped, bit 62 is fromPlugin and bit 60 is the sign. So 0x1000...0 reads
    // as -(1<<60), and 0x1FFF...FE, with bits 1-60 set, reads as -2. 0x4FFF...F has bit 60 clear,
    // so it is the largest code, carrying the plug-in bit.
    const struct
    {
        std::uint64_t word;
        std::int64_t code;
        bool fromPlugin;
    } cases[] = {
        {0xA000'0000'0000'0005, 5, false}, // bits 61 and 63
        {0x4FFF'FFFF'FFFF'FFFF, (std::int64_t{1} << 60) - 1, true},
        {0x1000'0000'0000'0000, -(std::int64_t{1} << 60), false},
        {0x1FFF'FFFF'FFFF'FFFE, -2, false},
    };
    for (const auto& c : cases) {
        Bytes bytes{};
        for (int i = 0; i < 8; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c.word >> (8 * i));
        // A non-zero reserved byte must not change what is read.
        bytes[8] = 0x77;
        const TitleRecord record = TitleRecord::read(bytes.data());
        EXPECT_EQ(record.code, c.code) << std::hex << c.word;
        EXPECT_EQ(record.fromPlugin, c.fromPlugin) << std::hex << c.word;
        EXPECT_EQ(TitleRecord::codeOf(c.word), c.code);
    }
}

// For size 5, size/2 is 2 and the codes are -4, -2, 0, 2, 4. So code + 1 and the first code minus
// 2 are always absent.
TitleDatabase sortedDatabase(int size)
{
    // Codes -2·size/2 .. spaced by 2, so every odd code is missing.
    TitleDatabase database;
    for (int i = 0; i < size; ++i)
        database.append(2 * (i - size / 2), QString::number(i), false);
    database.sortByCode();
    return database;
}

TEST(TitleDatabase, FindTitleFindsEveryCodeAndNoMissingOneAtAnySize)
{
    // Sizes on both sides of 100 and a few large ones exercise both the scan and the halving, with
    // 0 as the empty database.
    for (const int size : {0, 1, 2, 99, 100, 101, 102, 1000, 4097, 70001}) {
        const TitleDatabase database = sortedDatabase(size);
        for (int i = 0; i < size; ++i) {
            const std::int64_t code = database.record(i).code;
            ASSERT_EQ(database.FindTitle(code), i) << "size " << size << " code " << code;
            ASSERT_EQ(database.FindTitle(code + 1), -1) << "size " << size << " code " << code + 1;
        }
        const std::int64_t below = size > 0 ? database.record(0).code - 2 : 0;
        EXPECT_EQ(database.FindTitle(below), -1) << size;
        // The extreme codes are absent as well and must give -1.
        EXPECT_EQ(database.FindTitle(INT64_MIN), -1) << size;
        EXPECT_EQ(database.FindTitle(INT64_MAX), -1) << size;
    }
}

TEST(TitleDatabase, FindTitleHalvesOnlyAbove100Records)
{
    // A record appended behind the sorted ones is reached by the linear scan of a small database
    // but not by the halving of a larger one.
    for (const auto& [size, found] : {std::tuple{99, true}, std::tuple{200, false}}) {
        // 99 + 1 = 100 records are still scanned, while 200 + 1 = 201 records are halved.
        TitleDatabase database;
        for (int i = 0; i < size; ++i)
            database.append(1000 + i, QStringLiteral("x"), false);
        const int appended = database.append(5, QStringLiteral("y"), false);
        EXPECT_EQ(database.FindTitle(5), found ? appended : -1) << size;
    }
}

TEST(TitleDatabase, RecordsAppendedAfterASortAreSearchedAsTheyStand)
{
    TitleDatabase database;
    for (int i = 0; i < 1000; ++i)
        database.append(1000 + i, QStringLiteral("x"), false);
    database.sortByCode();
    ASSERT_EQ(database.FindTitle(1500), 500);
    // Two more records move the first halving step from record 500 to record 501.
    database.append(5, QStringLiteral("y"), false);
    database.append(6, QStringLiteral("z"), false);
    // Code 1500 lies below 1501, so the search goes on in the lower part and still finds record
    // 500. Code 5 sits behind the sorted codes, where the halving never looks.
    EXPECT_EQ(database.FindTitle(1500), 500);
    EXPECT_EQ(database.FindTitle(1501), 501);
    EXPECT_EQ(database.FindTitle(5), -1);
    database.sortByCode();
    // After the sort, codes 5 and 6 lead, which moves code 1500 from record 500 to record 502.
    EXPECT_EQ(database.FindTitle(5), 0);
    EXPECT_EQ(database.FindTitle(1500), 502);
}

TEST(TitleDatabase, CodesKeepTheir61BitsAsStored)
{
    TitleDatabase database;
    // Bit 61 lies outside the 61 code bits, so (1<<61)+9 is stored as 9.
    database.append((std::int64_t{1} << 61) + 9, QStringLiteral("wide"), false);
    EXPECT_EQ(database.record(0).code, 9);
    EXPECT_EQ(database.FindTitle(9), 0);
}

TEST(TitleDatabase, ReplaceTitleKeepsTheEntryAndSetsThePluginBit)
{
    TitleDatabase database;
    database.append(1, QStringLiteral("a"), false);
    database.append(2, QStringLiteral("b"), false);
    database.replaceTitle(1, QStringLiteral("B"), true);
    EXPECT_EQ(database.titleOf(1), QStringLiteral("B"));
    // The record keeps its code and title index 1; only the title text and the plug-in bit change,
    // and passing false clears the bit again.
    EXPECT_EQ(database.record(1), (TitleRecord{2, true, 1}));
    database.replaceTitle(1, QStringLiteral("C"), false);
    EXPECT_FALSE(database.record(1).fromPlugin);
    EXPECT_EQ(database.titleOf(0), QStringLiteral("a"));
}

// One record together with its title, compared as a whole so that a failing test prints every
// entry through PrintTo.
struct Entry
{
    std::int64_t code;
    QString title;
    bool fromPlugin;
    bool operator==(const Entry&) const = default;
};

std::vector<Entry> entries(const TitleDatabase& database)
{
    std::vector<Entry> result;
    for (int i = 0; i < database.count(); ++i)
        result.push_back({database.record(i).code, database.titleOf(i), database.record(i).fromPlugin});
    return result;
}

void PrintTo(const Entry& e, std::ostream* os)
{
    *os << e.code << ":" << e.title.toStdString() << (e.fromPlugin ? "+" : "");
}

TEST(TitleDatabase, TidyKeepsTheTitleSetLastForEachCode)
{
    struct Step
    {
        std::int64_t code;
        const char* title;
        bool fromPlugin;
        bool replace; // replace the first record found with the code instead of appending
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::vector<Entry> expected;
    };
    const auto e = [](std::int64_t code, const char* title, bool plugin = false) {
        return Entry{code, QString::fromUtf8(title), plugin};
    };
    // In the third case the replacement reaches the record found for code 5, yet it wins over
    // "newer", which was appended later. The tidy goes by when a title was set, not by where the
    // record stands.
    const Case cases[] = {
        {"distinct codes are sorted",
         {{3, "c", false, false}, {-7, "m", true, false}, {1, "a", false, false}},
         {e(-7, "m", true), e(1, "a"), e(3, "c")}},
        {"three of one code: the last appended",
         {{5, "first", false, false}, {5, "second", false, false}, {2, "x", false, false}, {5, "third", true, false}},
         {e(2, "x"), e(5, "third", true)}},
        {"a replaced record set after a later append wins",
         {{5, "old", false, false}, {5, "newer", false, false}, {5, "replaced", false, true}},
         {e(5, "replaced")}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        TitleDatabase database;
        for (const Step& step : c.steps) {
            const QString title = QString::fromUtf8(step.title);
            if (step.replace)
                database.replaceTitle(database.FindTitle(step.code), title, step.fromPlugin);
            else
                database.append(step.code, title, step.fromPlugin);
        }
        database.sortByCode();
        // A null progress pointer is allowed.
        database.TidyTitles(nullptr);
        EXPECT_EQ(entries(database), c.expected) << c.name;
    }
}

// The tidy as one removal at a time: the record before a record of the same code goes, with its title.
std::pair<std::vector<TitleRecord>, std::vector<QString>> removeOneAtATime(std::vector<TitleRecord> records,
                                                                           std::vector<QString> titles)
{
    // Walks from the end: after records[i-1] is erased, the survivor moves into i-1 and is
    // compared with the next record down, so a run of three of one code ends with its last record.
    // The i < size test ends the loop at once for an empty vector, where size - 1 wraps around.
    for (std::size_t i = records.size() - 1; i >= 1 && i < records.size(); --i) {
        if (records[i].code != records[i - 1].code)
            continue;
        const std::int32_t removed = records[i - 1].titleIndex;
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(i - 1));
        // Removing a title shifts every later title down by one, so larger indexes are lowered to
        // match.
        titles.erase(titles.begin() + removed);
        for (TitleRecord& record : records) {
            if (record.titleIndex > removed)
                --record.titleIndex;
        }
    }
    return {records, titles};
}

TEST(TitleDatabase, TidyGivesTheSameRecordsAndTitleListAsRemovingOneAtATime)
{
    std::mt19937 random(20240611);
    TitleDatabase database;
    // Two rounds: the second merges new appends and replacements into a tidy database.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3000; ++i) {
            // 700 codes from -100 to 599 over 3000 lines give many repeats. About a third of the
            // codes already found are replaced rather than appended.
            const std::int64_t code = static_cast<std::int64_t>(random() % 700) - 100;
            const QString title = QStringLiteral("t%1-%2").arg(round).arg(i);
            const int found = database.FindTitle(code);
            if (found >= 0 && random() % 3 == 0)
                database.replaceTitle(found, title, random() % 2 == 0);
            else
                database.append(code, title, random() % 2 == 0);
        }
        database.sortByCode();
        std::vector<QString> titles;
        // Lists the titles in title-index order by finding, for each index, the record that points
        // at it, so the reference can remove titles by index.
        for (int t = 0; t < database.count(); ++t) {
            const auto it = std::find_if(database.records().begin(), database.records().end(),
                                         [t](const TitleRecord& r) { return r.titleIndex == t; });
            titles.push_back(database.titleOf(static_cast<int>(it - database.records().begin())));
        }
        const auto [records, expectedTitles] = removeOneAtATime(database.records(), titles);

        database.TidyTitles(nullptr);
        ASSERT_EQ(database.records(), records) << round;
        for (int i = 0; i < database.count(); ++i)
            ASSERT_EQ(database.titleOf(i), expectedTitles[static_cast<std::size_t>(records[i].titleIndex)]);
        // After the tidy the codes rise strictly, so no duplicate is left.
        for (int i = 1; i < database.count(); ++i)
            ASSERT_LT(database.record(i - 1).code, database.record(i).code);
    }
}

TEST(TitleDatabase, TidyShowsItsProgressFromStartToEnd)
{
    TitleDatabase database;
    // Codes i % 4 give 10 records over 4 codes. The progress maximum is the record count before
    // the tidy, and the last position reaches it.
    for (int i = 0; i < 10; ++i)
        database.append(i % 4, QString::number(i), false);
    database.sortByCode();
    TitleProgressLog progress;
    database.TidyTitles(&progress);

    ASSERT_GE(progress.calls.size(), 4u);
    EXPECT_EQ(progress.calls.front(), QStringLiteral("open 書名データ整頓中..."));
    EXPECT_EQ(progress.calls[1], QStringLiteral("max 10"));
    EXPECT_EQ(progress.positions.front(), 0);
    EXPECT_EQ(progress.positions.back(), 10);
    EXPECT_EQ(progress.calls.back(), QStringLiteral("close"));
    EXPECT_EQ(database.count(), 4);
}

} // namespace
