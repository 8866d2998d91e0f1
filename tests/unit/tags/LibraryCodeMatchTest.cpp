/*
 * Checks MatchLibraryCode, which scans the table's entries in order and stops at the first vacant
 * entry. It returns the index of the first entry whose industry, library type and institution
 * equal the tag's, or 32 when none does. It also rewrites the tag's external flag to say whether
 * it matched.
 */
#include "tags/LibraryCodeMatch.h"
#include "tags/DetectedTag.h"

#include <gtest/gtest.h>

namespace {

DetectedTag tagOf(int industry, int libraryType, std::uint32_t institution)
{
    DetectedTag tag;
    tag.industry = static_cast<std::uint8_t>(industry);
    tag.libraryType = static_cast<std::uint8_t>(libraryType);
    tag.institution = institution;
    return tag;
}

TEST(LibraryCodeMatchTest, FirstMatchingEntryBeforeAVacantOne)
{
    LibraryCodeTable table; // entry 0 is (26, 2, 123456), the rest vacant
    table.entries[1] = {27, 3, 5, 1, 9};
    table.entries[2] = {27, 3, 5, 1, 12}; // same codes again: the first one wins
    table.entries[4] = {30, 1, 1, 1, 9};  // behind the vacant entry 3: never consulted

    const struct
    {
        const char* name;
        DetectedTag tag;
        int index;
    } cases[] = {
        {"default entry", tagOf(26, 2, 123456), 0},         {"other institution", tagOf(26, 2, 123457), 32},
        {"other library type", tagOf(26, 3, 123456), 32},   {"other industry", tagOf(25, 2, 123456), 32},
        {"first of two equal entries", tagOf(27, 3, 5), 1}, {"entry behind a vacant one", tagOf(30, 1, 1), 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from both flag values shows that the flag is set from the result, not kept.
        for (bool externalBefore : {false, true}) {
            DetectedTag tag = c.tag;
            tag.external = externalBefore;
            EXPECT_EQ(MatchLibraryCode(tag, table), c.index);
            EXPECT_EQ(tag.external, c.index == 32);
        }
    }
}

} // namespace
