#include "ui/TagFontSize.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace TagFontSize {

namespace {

struct ColumnSample
{
    const char* header;
    const char* sample;
    double factor;
};

// Column 1's sample and factor are not used: its width comes from its own rule.
constexpr std::array<ColumnSample, kColumns> kSamples{{
    {"時刻", "22:22:22", 1.1},
    {"資料コード ", "", 1.0},
    {"資料名", "ＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷＷ", 1.0},
    {"業界", " 業界", 1.05},
    {"館種", "館種 ", 1.08},
    {"機関", "888888", 1.1},
    {"UID", "01234567890123456", 1.0},
}};

// W(s) for the grid's font (the system fixed-pitch font at point sizes 0..50, 96 dpi, the library code
// table at its defaults), measured on the offscreen platform with fonts-noto-cjk installed. Regenerate:
//   cmake --build <build> --target wardale-tagfontwidths
//   QT_QPA_PLATFORM=offscreen <build>/tools/tagfontwidths/wardale-tagfontwidths
// clang-format off
constexpr std::array<int, kLargest + 1> kTableWidths{{
       0,   63,  172,  224,  281,  390,  447,  500,  613,  666,
     722,  831,  888,  942, 1051, 1107, 1163, 1273, 1326, 1383,
    1493, 1547, 1604, 1714, 1769, 1823, 1933, 1989, 2043, 2154,
    2209, 2263, 2373, 2428, 2483, 2594, 2650, 2706, 2815, 2868,
    2924, 3035, 3091, 3144, 3256, 3309, 3365, 3476, 3531, 3585,
    3695,
}};
// clang-format on

// Start factor k by aspect class 0..7.
constexpr std::array<int, 8> kStartFactors{15, 14, 16, 16, 16, 17, 17, 17};

} // namespace

QString headerText(int column)
{
    return QString::fromUtf8(kSamples[static_cast<std::size_t>(column)].header);
}

int sampleWidth(int column, const QFontMetrics& metrics, int largestItemDigits)
{
    if (column == 1) {
        const int n = std::clamp(largestItemDigits, 10, 20);
        const double header = metrics.horizontalAdvance(headerText(1)) * 1.05;
        const int digits = metrics.horizontalAdvance(QString(n, QLatin1Char('8'))) + 8;
        return header > digits ? static_cast<int>(header) : digits;
    }
    const ColumnSample& sample = kSamples[static_cast<std::size_t>(column)];
    return static_cast<int>(metrics.horizontalAdvance(QString::fromUtf8(sample.sample)) * sample.factor);
}

std::array<int, kColumns> sampleWidths(const QFontMetrics& metrics, int largestItemDigits)
{
    std::array<int, kColumns> widths{};
    for (int column = 0; column < kColumns; ++column)
        widths[static_cast<std::size_t>(column)] = sampleWidth(column, metrics, largestItemDigits);
    return widths;
}

int tableWidth(int size)
{
    return kTableWidths[static_cast<std::size_t>(std::clamp(size, 0, kLargest))];
}

int startSize(int parentClientWidth, double horizontalScale, int aspectClass)
{
    const int k = kStartFactors[static_cast<std::size_t>(std::clamp(aspectClass, 0, 7))];
    return static_cast<int>(std::trunc(parentClientWidth * (horizontalScale * k) / 1000.0));
}

int pick(int setting, int parentClientWidth, double horizontalScale, int aspectClass, int scrollBarWidth,
         int gridClientWidth)
{
    if (setting != 0)
        return setting;
    int size = std::clamp(startSize(parentClientWidth, horizontalScale, aspectClass), 0, kLargest);
    while (size < kLargest && tableWidth(size + 1) + scrollBarWidth < gridClientWidth)
        ++size;
    while (size > 0 && tableWidth(size) + scrollBarWidth >= gridClientWidth)
        --size;
    return std::max(size, kSmallest);
}

} // namespace TagFontSize
