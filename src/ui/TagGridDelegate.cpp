/*
 * Paints the cells of the detected-tag grid. paint reads the title column of the cell's row and
 * hands the cell to TagGate1GridDrawCell, which gets its colours from the static cellStyle. In
 * cellStyle, the missing-title or odd/even colours come first, then the external-tag text colour,
 * and row 0's title colours override both. paint passes the model row plus one, so the first model
 * row is styled as odd row 1.
 */
#include "ui/TagGridDelegate.h"

#include "config/SettingsRecord.h"
#include "ui/CountLayoutRules.h"

#include <QPainter>

namespace {

constexpr int kTitleColumn = 2;

} // namespace

TagGridDelegate::TagGridDelegate(const SettingsRecord& settings, QObject* parent)
    : QStyledItemDelegate(parent), m_settings(settings)
{
}

TagGridDelegate::CellStyle TagGridDelegate::cellStyle(int row, int column, const QString& title,
                                                      const SettingsRecord& settings)
{
    const SettingsColours& colours = settings.colours;
    CellStyle style;
    // The missing-title colours only count when they would look different from a plain row.
    const bool noTitleColoured =
        colours.noTitleText != colours.evenText || colours.noTitleBackground != colours.evenBackground;
    if (title == settings.noTitleMessage && noTitleColoured) {
        style.text = colours.noTitleText;
        style.background = colours.noTitleBackground;
    } else if (row % 2 == 1) {
        style.text = colours.oddText;
        style.background = colours.oddBackground;
    } else {
        style.text = colours.evenText;
        style.background = colours.evenBackground;
    }
    // An empty message marks no row: it would otherwise be found in every title.
    if (!settings.externalTagMessage.isEmpty() && title.contains(settings.externalTagMessage)) {
        style.text = colours.externalTagText;
        // Only the title column turns bold. The external-tag colour still applies to every column
        // of the row.
        style.bold = column == kTitleColumn;
    }
    if (row == 0) {
        style.text = colours.titleText;
        style.background = colours.titleBackground;
        style.bold = false;
    }
    return style;
}

void TagGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QAbstractItemModel* model = index.model();
    const QString title = model->index(index.row(), kTitleColumn).data(Qt::DisplayRole).toString();
    TagGate1GridDrawCell(painter, option.rect, index.row() + 1, index.column(), model->columnCount(), title,
                         index.data(Qt::DisplayRole).toString(), option.font);
}

void TagGridDelegate::TagGate1GridDrawCell(QPainter* painter, const QRect& rect, int row, int column, int columnCount,
                                           const QString& title, const QString& text, const QFont& font) const
{
    // Negative rows, and grids of three or fewer columns, are left entirely unpainted, background
    // included.
    if (row < 0 || columnCount <= 3)
        return;
    const CellStyle style = cellStyle(row, column, title, m_settings);
    painter->save();
    painter->fillRect(rect, CountLayoutRules::toColor(style.background));
    painter->setPen(CountLayoutRules::toColor(style.text));
    QFont cellFont = font;
    cellFont.setBold(style.bold);
    painter->setFont(cellFont);
    // Columns 3 and 4 are centred and all others are left-aligned, with a 2 px inset on each side.
    const Qt::Alignment horizontal = column == 3 || column == 4 ? Qt::AlignHCenter : Qt::AlignLeft;
    painter->drawText(rect.adjusted(2, 0, -2, 0), int(horizontal | Qt::AlignVCenter | Qt::TextSingleLine), text);
    painter->restore();
}
