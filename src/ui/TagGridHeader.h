#pragma once

#include <QHeaderView>

class TagGridDelegate;

// Row 0 of a detected-tag grid: it stays in place while the rows scroll, the operator drags column
// borders on it, and its cells are painted by the grid's own cell painter.
class TagGridHeader final : public QHeaderView
{
    Q_OBJECT

public:
    TagGridHeader(const TagGridDelegate& delegate, QWidget* parent);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    const TagGridDelegate& m_delegate;
};
