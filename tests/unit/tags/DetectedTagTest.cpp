/*
 * Checks the 31-byte record form of DetectedTag and the list that holds detections. write and read
 * must mirror each other byte for byte, and the item code is narrowed to a 61-bit field on the
 * way. DetectedTagList keeps entries in arrival order while it clears gates and marks alarms
 * handled. When a report arrives at full capacity, it drops its oldest block of kGrowth entries.
 */
#include "tags/DetectedTag.h"
#include "tags/DetectedTagList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct LayoutCase
{
    const char* name;
    DetectedTag tag;
    std::vector<std::uint8_t> bytes;
};

// Fills every field with a value whose bytes can be picked out in the expected layouts below.
DetectedTag makeTag(std::int64_t itemCode, bool alarmHandled, bool external)
{
    DetectedTag tag;
    tag.industry = 26;
    tag.libraryType = 2;
    tag.institution = 123456;
    tag.itemCode = itemCode;
    tag.alarmHandled = alarmHandled;
    tag.codeDigits = 11;
    tag.time = 44287.5;
    tag.gate = 14;
    tag.uid = {1, 2, 3, 4, 5, 6, 7, 8};
    tag.external = external;
    return tag;
}

TEST(DetectedTagTest, ThirtyOneByteLayout)
{
    ASSERT_EQ(DetectedTag::kSize, 31u);
    // Tracing the first case: byte 0 is industry 26 (0x1A). Bytes 1-3 hold library type 2 in the
    // top nibble and institution 123456 (0x1E240) in the 20 bits below. Bytes 4-11 hold the item
    // code little-endian, byte 12 the digit count 11, and bytes 13-20 the time as a little-endian
    // double. Byte 21 is gate 14, bytes 22-29 the UID, and byte 30 the external flag.
    const LayoutCase cases[] = {
        {"positive code, flags clear",
         makeTag(0x0102030405, false, false),
         {0x1A, 0x21, 0xE2, 0x40, 0x05, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x00, 0x00,
          0x00, 0xF0, 0x9F, 0xE5, 0x40, 0x0E, 1,    2,    3,    4,    5,    6,    7,    8,    0x00}},
        // -2 fills bits 0-60 only; bit 63 carries the alarm flag, bits 61 and 62 stay clear.
        {"negative code, alarm handled, external",
         makeTag(-2, true, true),
         {0x1A, 0x21, 0xE2, 0x40, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x9F, 0x0B, 0x00, 0x00, 0x00,
          0x00, 0xF0, 0x9F, 0xE5, 0x40, 0x0E, 1,    2,    3,    4,    5,    6,    7,    8,    0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.bytes.size(), DetectedTag::kSize);
        // Pre-filling with 0xEE shows that write sets every one of the 31 bytes.
        std::vector<std::uint8_t> written(DetectedTag::kSize, 0xEE);
        c.tag.write(written.data());
        EXPECT_EQ(written, c.bytes);
        EXPECT_EQ(DetectedTag::read(c.bytes.data()), c.tag);
    }
}

TEST(DetectedTagTest, ItemCodeFieldKeepsLow61BitsSignExtended)
{
    // The field keeps bits 0-60 and copies bit 60 upward. So 1 << 60 comes back as -(1 << 60), and
    // (1 << 61) + 5 loses bit 61 to leave 5. The round trip through write and read must agree with
    // fieldItemCode.
    const struct
    {
        std::int64_t code;
        std::int64_t kept;
    } cases[] = {
        {0, 0},
        {(std::int64_t{1} << 60) - 1, (std::int64_t{1} << 60) - 1},
        {std::int64_t{1} << 60, -(std::int64_t{1} << 60)},
        {(std::int64_t{1} << 61) + 5, 5},
        {-7, -7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(DetectedTag::fieldItemCode(c.code), c.kept);
        DetectedTag tag;
        tag.itemCode = c.code;
        std::uint8_t bytes[DetectedTag::kSize] = {};
        tag.write(bytes);
        EXPECT_EQ(DetectedTag::read(bytes).itemCode, c.kept);
    }
}

DetectedTag tagOf(int gate, double time = 0.0)
{
    DetectedTag tag;
    tag.gate = static_cast<std::uint8_t>(gate);
    tag.time = time;
    return tag;
}

TEST(DetectedTagListTest, ClearGateTagsKeepsTheOthersInOrder)
{
    DetectedTagList list;
    list.append(tagOf(0, 1.0)); // A
    list.append(tagOf(1, 2.0)); // B
    list.append(tagOf(0, 3.0)); // C
    list.append(tagOf(2, 4.0)); // D

    // Both gate-0 entries go, and B and D close up in their old relative order; a gate with no
    // entries removes none.
    EXPECT_EQ(list.ClearGateTags(0), 2);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.TagAt(0), tagOf(1, 2.0));
    EXPECT_EQ(list.TagAt(1), tagOf(2, 4.0));
    EXPECT_EQ(list.ClearGateTags(5), 0);
    EXPECT_EQ(list.count(), 2);

    list.ClearGateTags(1);
    list.ClearGateTags(2);
    EXPECT_EQ(list.count(), 0);
    list.append(tagOf(3, 5.0));
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.TagAt(0), tagOf(3, 5.0));
}

TEST(DetectedTagListTest, MarkAlarmsHandledTouchesOnlyTheGate)
{
    DetectedTagList list;
    for (int gate : {3, 4, 3})
        list.append(tagOf(gate));
    list.markAlarmsHandled(3);
    EXPECT_TRUE(list.TagAt(0).alarmHandled);
    EXPECT_FALSE(list.TagAt(1).alarmHandled);
    EXPECT_TRUE(list.TagAt(2).alarmHandled);
    EXPECT_FALSE(DetectedTagList::waitingForAlarm(list.TagAt(0)));
    EXPECT_TRUE(DetectedTagList::waitingForAlarm(list.TagAt(1)));
}

TEST(DetectedTagListTest, FullListGivesUpItsOldestBlock)
{
    DetectedTagList list;
    int givenUp = 0;
    // Gates cycle through 0 to 14, and each time equals its arrival number, so a time identifies
    // an entry's age.
    for (int n = 0; n < DetectedTagList::kCapacity; ++n)
        givenUp += list.append(tagOf(n % 15, n));
    ASSERT_EQ(givenUp, 0);
    ASSERT_EQ(list.count(), DetectedTagList::kCapacity);

    // The next report makes room for a whole block, so the following ones append at once.
    EXPECT_EQ(list.append(tagOf(0, DetectedTagList::kCapacity)), DetectedTagList::kGrowth);
    EXPECT_EQ(list.count(), DetectedTagList::kCapacity - DetectedTagList::kGrowth + 1);
    // The kGrowth oldest entries, times 0 to kGrowth - 1, were given up, so the oldest one left
    // has time kGrowth.
    EXPECT_EQ(list.TagAt(0).time, DetectedTagList::kGrowth);
    EXPECT_EQ(list.TagAt(list.count() - 1).time, DetectedTagList::kCapacity);
    for (int n = 1; n < DetectedTagList::kGrowth; ++n)
        ASSERT_EQ(list.append(tagOf(0, DetectedTagList::kCapacity + n)), 0);
    EXPECT_EQ(list.count(), DetectedTagList::kCapacity);
    // After kGrowth - 1 more appends the list is full again. The next append gives up the block
    // that starts at time kGrowth, which leaves 2 * kGrowth first.
    EXPECT_EQ(list.append(tagOf(0, 2.0 * DetectedTagList::kCapacity)), DetectedTagList::kGrowth);
    EXPECT_EQ(list.TagAt(0).time, 2.0 * DetectedTagList::kGrowth);

    // Clearing a gate closes the gaps across the whole list, oldest first.
    const int before = list.count();
    const int removed = list.ClearGateTags(7);
    EXPECT_GT(removed, before / 16);
    ASSERT_EQ(list.count(), before - removed);
    for (int n = 1; n < list.count(); ++n) {
        ASSERT_NE(list.TagAt(n).gate, 7);
        ASSERT_LT(list.TagAt(n - 1).time, list.TagAt(n).time);
    }
}

} // namespace
