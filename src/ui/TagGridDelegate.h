#pragma once

#include <QStyledItemDelegate>

struct SettingsRecord;

// Paints the cells of every detected-tag grid. Row numbers are those of the grid as the operator sees
// it: row 0 is the header (drawn by TagGridHeader), row 1 the newest detection; the table's data row i
// is grid row i + 1.
class TagGridDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    struct CellStyle
    {
        quint32 text = 0;
        quint32 background = 0;
        bool bold = false;
    };

    TagGridDelegate(const SettingsRecord& settings, QObject* parent);

    // Colours and weight of a cell from its row and its row's title text.
    static CellStyle cellStyle(int row, int column, const QString& title, const SettingsRecord& settings);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // One cell: its background, then its text on one line, vertically centred, centred in the industry
    // and library type columns and left-aligned elsewhere. Grids of 3 columns or fewer are not drawn.
    void TagGate1GridDrawCell(QPainter* painter, const QRect& rect, int row, int column, int columnCount,
                              const QString& title, const QString& text, const QFont& font) const;

private:
    const SettingsRecord& m_settings;
};
