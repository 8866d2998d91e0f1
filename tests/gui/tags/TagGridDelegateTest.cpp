/*
 * Tests TagGridDelegate twice: cellStyle as a pure mapping from row, column, title text and
 * settings to text colour, background and bold, then a painted grid from TagGridFixture whose
 * grabbed pixels must show the same colours.
 */
#include "TagGridFixture.h"

#include "ui/TagGridDelegate.h"

#include <QHeaderView>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Each colour field gets its own number from 1 to 9, so a result names the field it came from.
SettingsRecord colouredSettings()
{
    SettingsRecord settings;
    SettingsColours& c = settings.colours;
    c.evenText = 1;
    c.evenBackground = 2;
    c.oddText = 3;
    c.oddBackground = 4;
    c.titleText = 5;
    c.titleBackground = 6;
    c.noTitleText = 7;
    c.noTitleBackground = 8;
    c.externalTagText = 9;
    settings.noTitleMessage = QStringLiteral("書名なし");
    settings.externalTagMessage = QStringLiteral("外部のIC");
    return settings;
}

} // namespace

TEST(TagGridDelegate, CellStyleFollowsTheRowAndItsTitle)
{
    const QString noTitle = QStringLiteral("書名なし");
    // The external cases use the message wrapped in brackets and followed by 検知, as the grid
    // writes it.
    const QString external = QStringLiteral("【外部のICを検知】");
    const struct
    {
        const char* name;
        int row;
        int column;
        QString title;
        bool noTitleLikeEven; // missing-title colours set equal to the even-row colours
        quint32 text;
        quint32 background;
        bool bold;
    } cases[] = {
        {"even row", 2, 0, QStringLiteral("本"), false, 1, 2, false},
        {"odd row", 1, 2, QStringLiteral("本"), false, 3, 4, false},
        {"missing title", 1, 0, noTitle, false, 7, 8, false},
        {"missing title like even rows", 1, 0, noTitle, true, 3, 4, false},
        {"external, title column", 1, 2, external, false, 9, 4, true},
        {"external, other column", 2, 5, external, false, 9, 2, false},
        {"header", 0, 2, QStringLiteral("資料名"), false, 5, 6, false},
    };
    for (const auto& c : cases) {
        SettingsRecord settings = colouredSettings();
        // When the missing-title colours equal the even-row colours, the odd row keeps its odd
        // colours 3 and 4 rather than turning even-coloured.
        if (c.noTitleLikeEven) {
            settings.colours.noTitleText = settings.colours.evenText;
            settings.colours.noTitleBackground = settings.colours.evenBackground;
        }
        const auto style = TagGridDelegate::cellStyle(c.row, c.column, c.title, settings);
        EXPECT_EQ(style.text, c.text) << c.name;
        EXPECT_EQ(style.background, c.background) << c.name;
        EXPECT_EQ(style.bold, c.bold) << c.name;
    }
    // With the external message cleared, an ordinary title cell on an even row keeps the even text
    // colour 1.
    SettingsRecord noMessage = colouredSettings();
    noMessage.externalTagMessage.clear();
    EXPECT_EQ(TagGridDelegate::cellStyle(2, 2, QStringLiteral("本"), noMessage).text, 1u)
        << "an empty external message marks no row";
}

TEST(TagGridDelegate, GridIsPaintedInTheRowColours)
{
    TagGridFixture f;
    SettingsColours& colours = f.settings.colours;
    colours.titleBackground = settingsColour(0, 0, 200);
    colours.oddBackground = settingsColour(0, 200, 0);
    colours.evenBackground = settingsColour(200, 200, 0);
    colours.externalTagText = settingsColour(230, 0, 0);
    f.settings.showExternalTags = true;
    f.start();
    f.detect(0, 1);
    f.detect(0, 2, 99); // external, row 1
    f.refresh();
    QTableWidget* grid = f.grid(0);
    // Pixels right of the texts show the cell backgrounds.
    const int x = grid->columnWidth(0) - 3;
    // The header is a widget of its own, so its grab starts at y 0 with the header and uses the
    // title background.
    const QImage header = grid->horizontalHeader()->grab().toImage();
    EXPECT_EQ(header.pixelColor(x, 3), QColor(0, 0, 200));
    const QImage rows = grid->viewport()->grab().toImage();
    const int rowHeight = grid->rowHeight(0);
    // The viewport grab starts at the first data row, row 1, so its middle is at half a row
    // height.
    EXPECT_EQ(rows.pixelColor(x, rowHeight / 2), QColor(0, 200, 0)) << "row 1 is odd";
    EXPECT_EQ(rows.pixelColor(x, rowHeight + rowHeight / 2), QColor(200, 200, 0)) << "row 2 is even";
    // The external message in row 1 is written in the external colour on the odd background.
    const QRect title = grid->visualItemRect(grid->item(0, 2));
    // More than 10 pixels in the external text colour inside the title cell show the message was
    // drawn in it, while a corner pixel still shows the odd-row background.
    int externalPixels = 0;
    for (int x = title.left(); x <= title.right(); ++x)
        for (int y = title.top(); y <= title.bottom(); ++y)
            externalPixels += rows.pixelColor(x, y) == QColor(230, 0, 0) ? 1 : 0;
    EXPECT_GT(externalPixels, 10);
    EXPECT_EQ(rows.pixelColor(title.right() - 2, title.top() + 1), QColor(0, 200, 0));
}
