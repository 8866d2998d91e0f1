/*
 * Builds a shown window of gate tab pages and wires a TagGridView to them through hooks that read
 * the fixture's own fields. A test steers the view by setting shownGate, layoutRunning or resolve,
 * then reads the result from the grid cells. The constructor fills the settings and pages. start()
 * must follow any settings change, because the view is built from the settings as they are at that
 * call. detect() then feeds the shared tag list, and refresh() redraws one gate's grid.
 */
#include "TagGridFixture.h"

#include "platform/DayNumber.h"
#include "tags/LibraryCodeMatch.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TagGridFixture::TagGridFixture()
{
    settings.countOnly = false;
    // Entry 0 is the one every default detect() matches: industry 26 and institution 123, with
    // institution width 6 and nine item-code digits.
    settings.libraryCodes.entries[0] = {26, 2, 123, 6, 9};
    resolve = [](std::int64_t, const QString& codeText) { return QStringLiteral("書名") + codeText; };
    gridUpdateTimer.setInterval(500);
    auto* layout = new QVBoxLayout(&window);
    tabs = new QTabWidget(&window);
    layout->addWidget(tabs);
    pages = std::make_unique<GatePages>(tabs);
    for (int slot = 0; slot < kGateSlots; ++slot)
        pages->ComponentInit(slot);
    window.resize(1000, 700);
}

TagGridFixture::~TagGridFixture() = default;

void TagGridFixture::start()
{
    TagGridView::Hooks hooks;
    hooks.grid = [this](int gate) { return pages->page(gate).tagGrid; };
    // The hook calls the member resolve on each look-up, so a resolver set after start() still
    // takes effect, and every look-up is counted first.
    hooks.resolveTitle = [this](std::int64_t code, const QString& codeText) {
        ++titleRequests;
        return resolve(code, codeText);
    };
    // A test sets -1 here so that no gate page is in front, as TimerTickSkipsLogPages does.
    hooks.shownGateSlot = [this] { return shownGate; };
    hooks.layoutRunning = [this] { return layoutRunning; };
    // A scale of 1 keeps column widths in plain pixels for the width tests.
    hooks.horizontalScale = [] { return 1.0; };
    hooks.startTimer1 = [this] { ++timer1Starts; };
    view = std::make_unique<TagGridView>(settings, tags, gridUpdateTimer, hooks);
    window.show();
    // The width tests read real column and viewport sizes, so the window must be on screen before
    // a test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
}

DetectedTag& TagGridFixture::detect(int gate, std::int64_t itemCode, int industry, int institution,
                                    std::uint8_t codeDigits, int second)
{
    DetectedTag tag;
    tag.gate = static_cast<std::uint8_t>(gate);
    tag.itemCode = itemCode;
    tag.industry = static_cast<std::uint8_t>(industry);
    tag.libraryType = 2;
    tag.institution = static_cast<std::uint32_t>(institution);
    tag.codeDigits = codeDigits;
    // The time of day is 09:05 plus the given second; the first test reads second 7 back as
    // 09:05:07.
    tag.time = DayNumber::fromDateAndTime(QDate(2024, 4, 1), QTime(9, 5, second));
    // UID bytes count up from 0xA0, offset by itemCode % 16: item 42 gives AA AB AC and so on. For
    // -42 the remainder is -10, and the unsigned wrap makes the first byte 0x96.
    for (std::size_t i = 0; i < tag.uid.size(); ++i)
        tag.uid[i] = static_cast<std::uint8_t>(0xA0 + i + static_cast<std::size_t>(itemCode % 16));
    // The match runs before the append, as in tag processing, so the stored tag already carries
    // the external flag the grid reads.
    MatchLibraryCode(tag, settings.libraryCodes);
    tags.append(tag);
    // The reference is to the stored copy, so a test can edit it before refreshing, as the first
    // test does with the UID.
    return tags.TagAt(tags.count() - 1);
}

QTableWidget* TagGridFixture::grid(int gate) const
{
    return pages->page(gate).tagGrid;
}

void TagGridFixture::refresh(int gate)
{
    view->RefreshTagGrid(gate, grid(gate));
}

QString TagGridFixture::cell(int gate, int row, int column) const
{
    // Row 0 is the header row; data row r sits at table row r - 1, with the newest detection
    // first.
    if (row == 0) {
        const QTableWidgetItem* header = grid(gate)->horizontalHeaderItem(column);
        return header ? header->text() : QStringLiteral("<none>");
    }
    const QTableWidgetItem* item = grid(gate)->item(row - 1, column);
    return item ? item->text() : QStringLiteral("<none>");
}

int TagGridFixture::rows(int gate) const
{
    // The header counts as a row, so an empty grid gives 1.
    return grid(gate)->rowCount() + 1;
}

int TagGridFixture::columnsWidth(int gate) const
{
    // This sum is compared with the viewport width in the font test.
    int sum = 0;
    for (int column = 0; column < grid(gate)->columnCount(); ++column)
        sum += grid(gate)->columnWidth(column);
    return sum;
}
