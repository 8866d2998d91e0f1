// RefreshTagGrid of one gate with 10,000 detected tags (no plug-in) against filling the same 10,000 x 7
// texts into a plain QTableWidget once. Runs offscreen.
#include "config/SettingsRecord.h"
#include "platform/DayNumber.h"
#include "tags/DetectedTagList.h"
#include "tags/LibraryCodeMatch.h"
#include "ui/TagGridView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kTags = 10000;
constexpr int kRuns = 20;
constexpr double kTargetMs = 50.0;

// Wall time of one call in milliseconds, read in nanoseconds and divided by 1e6.
double elapsedMs(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// The before() step runs outside the timed part, so preparing each run is not counted. kRuns is
// even, so the median is the mean of sorted entries 9 and 10.
double medianMs(const std::function<void()>& before, const std::function<void()>& work)
{
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run) {
        before();
        runs.push_back(elapsedMs(work));
    }
    std::sort(runs.begin(), runs.end());
    return (runs[kRuns / 2 - 1] + runs[kRuns / 2]) / 2;
}

// Each tag gets its own item code and a time n seconds after the base, because n / 86400 is a
// fraction of a day. Byte i of the UID takes the bits of n shifted by (i % 4) × 8, so a four-byte
// pattern of n repeats along it. The tag is matched against the settings' library code table.
DetectedTag makeTag(int n, const LibraryCodeTable& table)
{
    DetectedTag tag;
    tag.gate = 0;
    tag.industry = 26;
    tag.libraryType = 2;
    tag.institution = 123456;
    tag.itemCode = 100000 + n;
    tag.time = DayNumber::fromDateAndTime(QDate(2024, 4, 1), QTime(9, 0)) + n / 86400.0;
    for (std::size_t i = 0; i < tag.uid.size(); ++i)
        tag.uid[i] = static_cast<std::uint8_t>(n >> (i % 4 * 8));
    MatchLibraryCode(tag, table);
    return tag;
}

// Builds a title from the code text alone, so no title lookup is part of the timing.
QString title(const QString& codeText)
{
    return QStringLiteral("図書館の本 第") + codeText + QStringLiteral("巻");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    SettingsRecord settings;
    settings.countOnly = false;
    DetectedTagList tags;
    for (int n = 0; n < kTags; ++n)
        tags.append(makeTag(n, settings.libraryCodes));

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QGroupBox(QStringLiteral("検知タグ"), &window);
    layout->addWidget(box);
    auto* boxLayout = new QVBoxLayout(box);
    auto* grid = new QTableWidget(box);
    boxLayout->addWidget(grid);
    window.resize(1200, 700);
    window.show();
    // Lets the window be shown and laid out before any timing starts.
    QApplication::processEvents();

    QTimer gridUpdateTimer;
    TagGridView::Hooks hooks;
    // Only gate 0 has a grid and gate 0 is the page shown; the other hooks are fixed or no-ops so
    // only the refresh itself is timed.
    hooks.grid = [grid](int gate) { return gate == 0 ? grid : nullptr; };
    hooks.resolveTitle = [](std::int64_t, const QString& codeText) { return title(codeText); };
    hooks.shownGateSlot = [] { return 0; };
    hooks.layoutRunning = [] { return false; };
    hooks.horizontalScale = [] { return 1.0; };
    hooks.startTimer1 = [] {};
    TagGridView view(settings, tags, gridUpdateTimer, hooks);

    // Timed once, on the empty grid.
    const double firstMs = elapsedMs([&] { view.RefreshTagGrid(0, grid); });
    // Numbering continues after the first kTags, so every appended tag differs from the earlier
    // ones.
    int next = kTags;
    // Each new detection moves every row down by one, so every cell changes.
    const double newDetectionMs =
        medianMs([&] { tags.append(makeTag(next++, settings.libraryCodes)); }, [&] { view.RefreshTagGrid(0, grid); });
    // Nothing is appended before these runs, so each one refreshes a list that has not changed.
    const double unchangedMs = medianMs([] {}, [&] { view.RefreshTagGrid(0, grid); });

    // Reference: the same texts written once into a fresh plain grid.
    QTableWidget plain(box);
    // Copies the text of the first kTags rows and seven columns from the refreshed grid.
    std::vector<QStringList> texts(kTags);
    for (int row = 0; row < kTags; ++row)
        for (int column = 0; column < 7; ++column)
            texts[static_cast<std::size_t>(row)] << grid->item(row, column)->text();
    const double plainMs = elapsedMs([&] {
        // Updates are off while filling, so the grid is not repainted after each item.
        plain.setUpdatesEnabled(false);
        plain.setColumnCount(7);
        plain.setRowCount(kTags);
        for (int row = 0; row < kTags; ++row)
            for (int column = 0; column < 7; ++column)
                plain.setItem(row, column, new QTableWidgetItem(texts[static_cast<std::size_t>(row)][column]));
        plain.setUpdatesEnabled(true);
    });

    std::printf("RefreshTagGrid, %d tags of one gate (median of %d)\n", kTags, kRuns);
    std::printf("  after a new detection  %7.1f ms (target < %.0f ms)\n", newDetectionMs, kTargetMs);
    std::printf("  nothing new            %7.1f ms\n", unchangedMs);
    std::printf("  first fill             %7.1f ms\n", firstMs);
    std::printf("reference: plain QTableWidget filled once with the same %d x 7 texts %7.1f ms\n", kTags, plainMs);
    std::printf("ratio new detection / reference %.2f\n", newDetectionMs / plainMs);
    // The exit status is 0 only when the median time after a new detection is below 50 ms.
    return newDetectionMs < kTargetMs ? 0 : 1;
}
