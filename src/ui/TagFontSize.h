#pragma once

#include <QString>

#include <array>

class QFontMetrics;

// Column samples of the detected-tag grid and the rule that picks the grid's font size. Pure functions
// over a font's metrics, so the measuring tool and the grid share one definition of a column's width.
namespace TagFontSize {

inline constexpr int kColumns = 7;
inline constexpr int kLargest = 50;
inline constexpr int kSmallest = 11;

// Header text of each column; "資料コード " keeps its trailing space.
QString headerText(int column);

// Width of column j from its sample text and factor. Column 1 fits either its header or n digits "8",
// with n the library code table's largest item-code digit count clamped to 10..20.
int sampleWidth(int column, const QFontMetrics& metrics, int largestItemDigits);
std::array<int, kColumns> sampleWidths(const QFontMetrics& metrics, int largestItemDigits);

// W(s): the seven sample widths added up for the grid's font at size s (0..50), from the measured table.
int tableWidth(int size);

// Start value of the automatic search from the tag box's client width, the horizontal display scale and
// the window's aspect class.
int startSize(int parentClientWidth, double horizontalScale, int aspectClass);

// The font size of the detected-tag grid: the setting when it is not 0, otherwise the largest table size
// whose columns and a scroll bar fit the grid, at least kSmallest.
int pick(int setting, int parentClientWidth, double horizontalScale, int aspectClass, int scrollBarWidth,
         int gridClientWidth);

} // namespace TagFontSize
