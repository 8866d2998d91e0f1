#pragma once

class QString;
class QTableWidget;

// Writes a cell of a string grid. Cells keep their items from refresh to refresh and only a changed
// text is written, so a refresh repaints nothing that stayed the same.
void setGridCell(QTableWidget* grid, int row, int column, const QString& text);
