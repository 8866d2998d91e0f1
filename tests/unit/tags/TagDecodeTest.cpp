/*
 * Checks DecodeTag, which turns twelve bytes of tag data into library fields and an item code, or
 * into nothing when the code can't be held. The first four bytes give industry, library type and
 * institution. The two big-endian words after them give either a single 30-bit code or a two-part
 * code, written as the upper part's digits followed by the lower part's.
 */
#include "tags/TagDecode.h"

#include <gtest/gtest.h>

namespace {

// Tag data of industry 26, library type 2, institution 123456 with the two code words as stored
// (big-endian, flag bits included).
std::array<std::uint8_t, 12> tagData(std::uint32_t upperWord, std::uint32_t lowerWord = 0)
{
    // Byte 0 is the industry. 0x21 puts library type 2 in the top nibble of byte 1, and together
    // with 0xE2 0x40 gives institution 0x1E240 = 123456 in the low 20 bits.
    std::array<std::uint8_t, 12> data{26, 0x21, 0xE2, 0x40};
    for (int i = 0; i < 4; ++i) {
        data[4 + i] = static_cast<std::uint8_t>(upperWord >> (24 - 8 * i));
        data[8 + i] = static_cast<std::uint8_t>(lowerWord >> (24 - 8 * i));
    }
    return data;
}

// Bit 31 of the upper word selects the two-part form. Bit 31 of the lower word makes the lower
// part's leading digit a guard that is dropped, so 7 with guarded 105 gives 7 then 05, that is
// 705.
constexpr std::uint32_t kTwoPart = 0x80000000;
constexpr std::uint32_t kGuard = 0x80000000;

struct DecodeCase
{
    const char* name;
    std::array<std::uint8_t, 12> data;
    std::optional<std::int64_t> itemCode;
    int codeDigits;
};

TEST(TagDecodeTest, ItemCodes)
{
    // Bit 30 of the upper word is ignored in both forms, which is why 0x7FFFFFFF decodes to
    // 0x3FFFFFFF. In the largest case, 9223372032147483647 fits an int64 but equals 2^63 -
    // 4707292161, so its low 61 bits sign-extend to -4707292161.
    const DecodeCase cases[] = {
        {"single part, bit 6 ignored", {26, 0x21, 0xE2, 0x40, 0x40, 0x00, 0x01, 0x00}, 256, 0},
        {"single part ignores the lower word", tagData(1234, 0xFFFFFFFF), 1234, 0},
        {"single part, all 30 bits", tagData(0x7FFFFFFF), 0x3FFFFFFF, 0},
        {"two-part", tagData(kTwoPart | 5, 77), 577, 11},
        {"two-part with guard digit keeps the leading zero", tagData(kTwoPart | 7, kGuard | 105), 705, 11},
        {"guard digit alone leaves the upper part", tagData(kTwoPart | 7, kGuard | 9), 7, 9},
        {"two-part, bit 6 ignored", tagData(kTwoPart | 0x40000000 | 12, 3), 123, 10},
        {"two-part, upper part 0", tagData(kTwoPart, kGuard | 1000000042), 42, 18},
        {"largest two-part code that fits 64 bits", tagData(kTwoPart | 922337203, 2147483647), -4707292161, 19},
        {"64-bit overflow is refused", tagData(kTwoPart | 922337204, 1000000000), std::nullopt, 0},
        {"20 digits are refused", tagData(kTwoPart | 0x3FFFFFFF, 0x7FFFFFFF), std::nullopt, 0},
        // Codes beyond the record's 61-bit field keep their low 61 bits, read back sign-extended.
        {"code with bit 60 set reads back negative", tagData(kTwoPart | 200000000, 1000000000),
         2000000001000000000 - (std::int64_t{1} << 61), 19},
        {"code above 61 bits keeps its low 61 bits", tagData(kTwoPart | 300000000, 1000000000),
         3000000001000000000 - (std::int64_t{1} << 61), 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tag = DecodeTag(c.data);
        ASSERT_EQ(tag.has_value(), c.itemCode.has_value());
        if (!tag)
            continue;
        EXPECT_EQ(tag->itemCode, *c.itemCode);
        EXPECT_EQ(tag->codeDigits, c.codeDigits);
    }
}

TEST(TagDecodeTest, LibraryFields)
{
    const struct
    {
        std::array<std::uint8_t, 4> bytes;
        int industry;
        int libraryType;
        std::uint32_t institution;
    } cases[] = {
        {{26, 0x21, 0xE2, 0x40}, 26, 2, 123456},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 255, 15, 0xFFFFF},
        {{0x00, 0x0A, 0x00, 0x01}, 0, 0, 0xA0001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.institution);
        // Only the first four bytes are set, and the zero code words still decode.
        std::array<std::uint8_t, 12> data{c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]};
        const auto tag = DecodeTag(data);
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->industry, c.industry);
        EXPECT_EQ(tag->libraryType, c.libraryType);
        EXPECT_EQ(tag->institution, c.institution);
    }
}

} // namespace
