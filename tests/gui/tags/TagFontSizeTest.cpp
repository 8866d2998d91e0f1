/*
 * Checks TagFontSize against the real grid font: its width table must equal measured sample widths
 * in the system fixed-pitch family, the automatic pick must be the largest table size that fits
 * the client width with a scroll bar, and the start size must follow the aspect class.
 */
#include "ui/TagFontSize.h"

#include "config/SettingsRecord.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <numeric>

// The table must describe the font the grids really get (the main window gives them the system
// fixed-pitch family); a font change on the machine shows up here first.
TEST(TagFontSize, TableMatchesTheGridFont)
{
    QTableWidget grid;
    QFont font = grid.font();
    font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    font.setFixedPitch(true);
    for (const int size : {11, 14, 20, 33, 50}) {
        font.setPointSize(size);
        // Sample widths are measured for the longest item code of a default code table; their sum
        // must equal the table entry for that point size.
        const auto widths = TagFontSize::sampleWidths(QFontMetrics(font), LibraryCodeTable().largestItemDigits);
        EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), TagFontSize::tableWidth(size)) << size;
    }
}

TEST(TagFontSize, AutomaticSizeIsTheLargestThatFitsTheGrid)
{
    constexpr int scrollBar = 16;
    // With setting 0, size fits (width plus scroll bar below the client) and size plus one does
    // not, across widths and aspect classes 0, 4 and 7.
    for (const int client : {900, 1200, 1500, 2501, 3000}) {
        for (const int aspectClass : {0, 4, 7}) {
            const int size = TagFontSize::pick(0, client + 20, 1.0, aspectClass, scrollBar, client);
            EXPECT_LT(TagFontSize::tableWidth(size) + scrollBar, client) << client << " " << aspectClass;
            EXPECT_GE(TagFontSize::tableWidth(size + 1) + scrollBar, client) << client << " " << aspectClass;
        }
    }
    const struct
    {
        int setting;
        int client;
        int size;
    } cases[] = {
        {0, 200, TagFontSize::kSmallest}, // nothing fits: the smallest readable size
        {0, 20000, TagFontSize::kLargest},
        {14, 200, 14},
        {30, 5000, 30},
    };
    // A nonzero setting comes back unchanged even when it does not fit, as 14 at 200 shows.
    for (const auto& c : cases)
        EXPECT_EQ(TagFontSize::pick(c.setting, c.client, 1.0, 3, scrollBar, c.client), c.size) << c.client;
}

TEST(TagFontSize, StartValueFollowsTheAspectClass)
{
    const int expected[] = {15, 14, 16, 16, 16, 17, 17, 17};
    for (int aspectClass = 0; aspectClass < 8; ++aspectClass)
        EXPECT_EQ(TagFontSize::startSize(1000, 1.0, aspectClass), expected[aspectClass]) << aspectClass;
    EXPECT_EQ(TagFontSize::startSize(1234, 0.75, 0), 13); // 13.88 truncated
}
