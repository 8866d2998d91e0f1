// Prints W(s), the total width of the detected-tag grid's seven columns at font sizes 0..50, for the
// font the main window gives the grids: the system fixed-pitch family on the grid's default font.
// The output is the table of src/ui/TagFontSize.cpp.

#include "config/SettingsRecord.h"
#include "ui/TagFontSize.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QTableWidget>

#include <cstdio>
#include <numeric>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTableWidget grid;
    QFont font = grid.font();
    font.setFamily(QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    font.setFixedPitch(true);
    const int largestItemDigits = LibraryCodeTable().largestItemDigits;

    std::printf("// %s (%s), %g dpi\n", qPrintable(font.family()), qPrintable(QFontInfo(font).family()),
                QFontMetrics(font).fontDpi());
    for (int size = 0; size <= TagFontSize::kLargest; ++size) {
        int total = 0;
        // A font of size 0 cannot be made; nothing fits in it.
        if (size > 0) {
            font.setPointSize(size);
            const auto widths = TagFontSize::sampleWidths(QFontMetrics(font), largestItemDigits);
            total = std::accumulate(widths.begin(), widths.end(), 0);
        }
        std::printf("%d,%s", total, size % 10 == 9 || size == TagFontSize::kLargest ? "\n" : " ");
    }
    return 0;
}
