/*
 * Paints the fixed header row of a detected-tag grid through the grid's own delegate, so header
 * cells follow the same style rules as grid row 0. Each section then gets a right and a bottom
 * border line.
 */
#include "ui/TagGridHeader.h"

#include "ui/TagGridDelegate.h"

#include <QPainter>

TagGridHeader::TagGridHeader(const TagGridDelegate& delegate, QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_delegate(delegate)
{
    // The header only shows column names and offers border drags, so clicking, highlighting and
    // moving sections are all turned off.
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionsMovable(false);
}

void TagGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const QString text = model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    // The delegate styles a cell from its row's title, so every section gets column 2's header
    // text here.
    const QString title = model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString();
    m_delegate.TagGate1GridDrawCell(painter, rect, 0, logicalIndex, count(), title, text, font());
    // The border between header cells is where the operator grabs a column.
    painter->save();
    painter->setPen(palette().color(QPalette::Mid));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}
