/*
 * Sets a grid cell's text, creating the item when absent and leaving an item whose text already
 * matches untouched.
 */
#include "ui/GridCell.h"

#include <QTableWidget>

void setGridCell(QTableWidget* grid, int row, int column, const QString& text)
{
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        grid->setItem(row, column, new QTableWidgetItem(text));
        return;
    }
    if (item->text() != text)
        item->setText(text);
}
