/*
 * Tests how TagGridView fills a gate's grid from the detected-tag list: cell texts and padding,
 * which detections are listed and in what order, and that rows stay until an explicit clear. They
 * also cover how a refresh that arrives during a title look-up is left to the update timer, when a
 * dragged column width survives, and how a fixed font size sizes the columns. Each test builds a
 * fresh TagGridFixture and calls start(). It then adds detections with detect() and redraws with
 * refresh() or a timer tick before reading cells.
 */
#include "TagGridFixture.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

TEST(TagGridView, RowShowsTheRecordInTheTableForms)
{
    TagGridFixture f;
    f.start();
    // Second 7 shows up as the time 09:05:07, and industry 26 with institution 123 matches entry
    // 0.
    DetectedTag& tag = f.detect(0, 42, 26, 123, 0, 7);
    // The grid shows the UID as overwritten in the stored tag after detect().
    tag.uid = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xFE};
    f.refresh();
    // The second header has a trailing space, just as it appears in the grid.
    const char* headers[] = {"時刻", "資料コード ", "資料名", "業界", "館種", "機関", "UID"};
    for (int column = 0; column < 7; ++column)
        EXPECT_EQ(f.cell(0, 0, column), QString::fromUtf8(headers[column])) << column;
    EXPECT_EQ(f.cell(0, 1, 0), QStringLiteral("09:05:07"));
    // The title is the resolver's prefix plus the code text, already padded to entry 0's nine
    // digits.
    EXPECT_EQ(f.cell(0, 1, 2), QStringLiteral("書名000000042"));
    EXPECT_EQ(f.cell(0, 1, 3), QStringLiteral("26"));
    EXPECT_EQ(f.cell(0, 1, 4), QStringLiteral("2"));
    // The UID column lists the bytes from last to first, so 01 … 07 FE reads FE07060504030201.
    EXPECT_EQ(f.cell(0, 1, 6), QStringLiteral("FE07060504030201"));
}

TEST(TagGridView, CodeAndInstitutionArePaddedByTheMatchingEntry)
{
    const struct
    {
        int institutionWidth;
        int itemDigits;
        int industry; // 26 matches entry 0, 99 matches nothing
        std::uint8_t codeDigits;
        std::int64_t itemCode;
        const char* code;
        const char* institution;
    } cases[] = {
        {6, 9, 26, 0, 42, "000000042", "000123"},
        {1, 9, 26, 0, 42, "000000042", "123"},
        {6, 9, 99, 0, 42, "42", "123"},
        {6, 9, 99, 5, 42, "00042", "123"},
        {6, 3, 26, 11, 577, "00000000577", "000123"},
        {2, 9, 26, 0, 1234567890123, "1234567890123", "123"},
        {6, 9, 26, 0, -42, "-000000042", "000123"},
    };
    // In the cases, width 1 leaves 123 as it is, since padding never cuts digits. Industry 99
    // leaves both fields unpadded unless the tag has its own digit count (5 gives 00042). The
    // tag's 11 digits win over the entry's 3. A 13-digit code prints whole. -42 keeps its sign
    // ahead of nine digits.
    for (const auto& c : cases) {
        TagGridFixture f;
        f.settings.libraryCodes.entries[0].institutionWidth = c.institutionWidth;
        f.settings.libraryCodes.entries[0].itemDigits = c.itemDigits;
        // Without this the unmatched industry-99 cases would not be listed at all.
        f.settings.showExternalTags = true;
        f.settings.externalTagMessage = QStringLiteral("外部");
        f.start();
        // Each case has its own fixture, so entry 0's widths are set before start() builds the
        // view.
        f.detect(0, c.itemCode, c.industry, 123, c.codeDigits);
        f.refresh();
        EXPECT_EQ(f.cell(0, 1, 1), QString::fromUtf8(c.code)) << c.itemCode << " " << c.industry;
        EXPECT_EQ(f.cell(0, 1, 5), QString::fromUtf8(c.institution)) << c.institutionWidth << " " << c.industry;
    }
}

TEST(TagGridView, ListsTheGatesDetectionsNewestFirstWithExternalsOnlyWhenShown)
{
    // Gate 0 gets items 1, 3 and 4, and item 3 is external. Item 2 belongs to gate 1 and never
    // appears on gate 0's grid.
    for (const bool showExternal : {false, true}) {
        TagGridFixture f;
        f.settings.showExternalTags = showExternal;
        f.start();
        f.detect(0, 1);
        f.detect(1, 2);
        f.detect(0, 3, 99); // another library's tag
        f.detect(0, 4);
        f.refresh();
        QString codes; // last digit of each row's item code, row 1 first
        for (int row = 1; row < f.rows(0); ++row)
            codes += f.cell(0, row, 1).right(1);
        EXPECT_EQ(codes, showExternal ? QStringLiteral("431") : QStringLiteral("41")) << showExternal;
        if (showExternal) {
            // The external row shows the configured message in the title column instead of a
            // looked-up title.
            EXPECT_EQ(f.cell(0, 2, 2), f.settings.externalTagMessage);
        }
        // Titles are asked for this library's items only.
        EXPECT_EQ(f.titleRequests, 2);
    }
}

TEST(TagGridView, GridKeepsItsRowsUntilTheClearCommandCutsIt)
{
    TagGridFixture f;
    f.start();
    f.detect(0, 1);
    f.detect(0, 2);
    f.refresh();
    // A header plus two data rows.
    EXPECT_EQ(f.rows(0), 3);
    f.tags.ClearGateTags(0);
    f.refresh();
    EXPECT_EQ(f.rows(0), 3) << "a refresh never shrinks the grid";
    // Only clearGrid empties the grid, and the header texts stay.
    f.view->clearGrid(0);
    f.refresh();
    EXPECT_EQ(f.rows(0), 1);
    EXPECT_EQ(f.cell(0, 0, 2), QStringLiteral("資料名"));
}

TEST(TagGridView, RefreshDuringATitleLookUpLeavesTheTimerToShowTheNewDetection)
{
    TagGridFixture f;
    f.start();
    f.detect(0, 1);
    bool nested = false;
    // The first look-up adds item 2 and refreshes from inside the resolver. The view reports busy,
    // skips that redraw and leaves the update timer running.
    f.resolve = [&](std::int64_t, const QString& codeText) {
        if (!nested) {
            nested = true;
            EXPECT_TRUE(f.view->busy());
            f.detect(0, 2);
            f.refresh(); // a tick or a detection while the plug-in is asked
            EXPECT_TRUE(f.gridUpdateTimer.isActive());
        }
        return codeText;
    };
    f.refresh();
    // After the outer refresh returns, the grid still shows only item 1 while the timer waits to
    // draw item 2.
    EXPECT_FALSE(f.view->busy());
    EXPECT_TRUE(f.gridUpdateTimer.isActive());
    EXPECT_EQ(f.cell(0, 1, 1), QStringLiteral("000000001"));
    // The tick redraws with item 2 on top.
    f.view->GridUpDateTimerTimer();
    EXPECT_EQ(f.cell(0, 1, 1), QStringLiteral("000000002"));
    EXPECT_EQ(f.cell(0, 2, 1), QStringLiteral("000000001"));
    EXPECT_FALSE(f.gridUpdateTimer.isActive()) << "a refresh with no new detection stops the timer";
}

// The clear command during a title look-up, followed by a new detection, leaves the list count where the
// last refresh saw it; the timer must still run until the grid shows the new detection.
TEST(TagGridView, ClearDuringATitleLookUpIsRedrawnByTheNextTick)
{
    TagGridFixture f;
    f.start();
    f.detect(0, 1);
    f.refresh();
    bool cleared = false;
    f.resolve = [&](std::int64_t, const QString& codeText) {
        if (!cleared) {
            cleared = true;
            f.tags.ClearGateTags(0);
            f.view->clearGrid(0);
            f.refresh();
            f.detect(0, 2);
        }
        return codeText;
    };
    // The timer is running before the tick. The first tick's look-up clears the list and the grid
    // and then adds item 2, all before that tick finishes.
    f.gridUpdateTimer.start();
    f.view->GridUpDateTimerTimer();
    // If the timer stopped here, item 2 would never be drawn, so the test ends.
    ASSERT_TRUE(f.gridUpdateTimer.isActive());
    f.view->GridUpDateTimerTimer();
    // A header plus item 2 only; the cleared item 1 is gone.
    EXPECT_EQ(f.rows(0), 2);
    EXPECT_EQ(f.cell(0, 1, 1), QStringLiteral("000000002"));
    EXPECT_FALSE(f.gridUpdateTimer.isActive());
}

TEST(TagGridView, TimerTickSkipsLogPages)
{
    TagGridFixture f;
    f.start();
    f.detect(0, 1);
    // -1 matches no gate page. The tick then draws nothing but keeps the timer running for the
    // pending detection.
    f.shownGate = -1;
    f.gridUpdateTimer.start();
    f.view->GridUpDateTimerTimer();
    EXPECT_EQ(f.cell(0, 1, 1), QStringLiteral("<none>"));
    EXPECT_TRUE(f.gridUpdateTimer.isActive()) << "the detection is still to be shown";
    f.shownGate = 0;
    f.view->GridUpDateTimerTimer();
    EXPECT_EQ(f.rows(0), 2);
    EXPECT_FALSE(f.gridUpdateTimer.isActive());
}

TEST(TagGridView, DraggedWidthIsKeptOnlyWhenReleasedOnTheHeaderBand)
{
    const struct
    {
        const char* name;
        bool onHeader;
        bool layoutRunning;
        bool kept;
    } cases[] = {
        {"header band", true, false, true},
        {"below the band", false, false, false},
        {"during a layout pass", true, true, false},
    };
    for (const auto& c : cases) {
        TagGridFixture f;
        f.start();
        // Twelve detections give enough rows that a release three rows down lands on a data row.
        for (int i = 0; i < 12; ++i)
            f.detect(0, i);
        f.refresh();
        QTableWidget* grid = f.grid(0);
        // This is the width from the first refresh, before any fraction was stored;
        // clearFractions() must bring it back.
        const int sampled = grid->columnWidth(5);
        // Later refreshes size the column from its fraction of the tag box, which may round a pixel off.
        f.refresh();
        const int original = grid->columnWidth(5);
        const int dragged = original + 40;
        // The width is set directly, then a left-button release is sent ten pixels into column 5.
        // The release goes either on the header viewport or three rows down in the table.
        grid->setColumnWidth(5, dragged);
        // With layoutRunning true, the release comes during a layout pass, so the width is not
        // kept.
        f.layoutRunning = c.layoutRunning;
        const int x = grid->columnViewportPosition(5) + 10;
        if (c.onHeader)
            QTest::mouseRelease(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(x, 4));
        else
            QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(x, 3 * grid->rowHeight(0)));
        f.layoutRunning = false;
        f.refresh();
        // Two refreshes show the width holds over repeated redraws, within a pixel of fraction
        // rounding.
        f.refresh();
        if (c.kept)
            EXPECT_NEAR(grid->columnWidth(5), dragged, 1) << c.name;
        else
            EXPECT_EQ(grid->columnWidth(5), original) << c.name;
        // Clearing the stored fractions returns the column to the width of the very first refresh.
        f.view->clearFractions();
        f.refresh();
        EXPECT_EQ(grid->columnWidth(5), sampled) << c.name << ": a layout pass forgets the dragged width";
    }
}

TEST(TagGridView, FixedFontSizeFillsTheGridExactly)
{
    TagGridFixture f;
    f.settings.tagFontSize = 14;
    f.start();
    // Sixty rows force the vertical scroll bar that the width check relies on.
    for (int i = 0; i < 60; ++i)
        f.detect(0, i);
    // The first pick at size 14 applies the font and starts timer 1 once. Picking again with the
    // same font starts it no more.
    f.view->pickTagFont(0, 3);
    EXPECT_EQ(f.grid(0)->font().pointSize(), 14);
    EXPECT_EQ(f.timer1Starts, 1);
    f.view->pickTagFont(0, 3);
    EXPECT_EQ(f.timer1Starts, 1) << "an unchanged font asks for no further pass";
    // Narrower than 800 the other six columns alone fill the grid at this size.
    for (const int width : {1000, 1400, 800}) {
        f.window.resize(width, 700);
        // Lets the resize reach the grid before the refresh sizes the columns.
        QApplication::processEvents();
        QTableWidget* grid = f.grid(0);
        f.refresh();
        QApplication::processEvents();
        const int scrollBar = grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
        // At 1000, 1400 and 800 pixels wide, the columns plus the scroll bar fill the grid's
        // content rect exactly.
        EXPECT_EQ(f.columnsWidth(0) + scrollBar, grid->contentsRect().width()) << width;
        ASSERT_TRUE(grid->verticalScrollBar()->isVisible());
        EXPECT_EQ(f.columnsWidth(0), grid->viewport()->width()) << width << ": the columns end at the scroll bar";
    }
}
