/*
 * Builds the tag log page: two read-only count fields, a grid of rows from a gate link's tag
 * table, and a status label. attach connects a table's signals; a row change from a table not
 * shown switches the whole grid to that table, while total and clear signals from other tables are
 * ignored. m_shown is reset when its table is destroyed, so no later signal reads it.
 */
#include "ui/DebugTagLogView.h"

#include "gatelink/DebugTagTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Read-only field starting at 0, at most 80 pixels wide.
QLineEdit* countField(const QString& name, QWidget* parent)
{
    auto* field = new QLineEdit(QStringLiteral("0"), parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    field->setMaximumWidth(80);
    return field;
}

} // namespace

DebugTagLogView::DebugTagLogView(QWidget* page)
    : QWidget(page), m_grid(new QTableWidget(DebugTagTable::kMinGridRows, DebugTagTable::kColumns, this)),
      m_status(new QLabel(this)), IntEdTags(countField(QStringLiteral("IntEdTags"), this)),
      IntEdTags2(countField(QStringLiteral("IntEdTags2"), this))
{
    setObjectName(QStringLiteral("DebugTagLogView"));
    m_grid->setObjectName(QStringLiteral("TagLogGrid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_status->setObjectName(QStringLiteral("TagLogStatus"));
    auto* fields = new QHBoxLayout;
    fields->addWidget(IntEdTags);
    fields->addWidget(IntEdTags2);
    fields->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(fields);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_status);
    // The view places itself in a new layout on the page it is given.
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(this);
}

void DebugTagLogView::attach(DebugTagTable& table)
{
    // A row from another table redraws the grid from that table; one from the shown table rewrites
    // only that row.
    connect(&table, &DebugTagTable::rowChanged, this, [this, &table](int index) {
        if (m_shown != &table)
            show(table);
        else
            showRow(table, index);
    });
    connect(&table, &DebugTagTable::totalChanged, this, [this, &table] {
        if (m_shown == &table)
            showTotal(table);
    });
    connect(&table, &DebugTagTable::cleared, this, [this, &table] {
        if (m_shown == &table)
            show(table);
    });
    connect(&table, &QObject::destroyed, this, [this, &table] {
        if (m_shown == &table)
            m_shown = nullptr;
    });
}

void DebugTagLogView::show(const DebugTagTable& table)
{
    m_shown = &table;
    // Contents are cleared and the row count set from the table before every row is written again.
    m_grid->clearContents();
    m_grid->setRowCount(table.gridRowCount());
    for (int index = 0; index < table.size(); ++index)
        showRow(table, index);
    showTotal(table);
}

void DebugTagLogView::showRow(const DebugTagTable& table, int index)
{
    // Rows only grow here; each table row goes one grid row down, so showRow never writes row 0,
    // and items are created on first use.
    if (m_grid->rowCount() < table.gridRowCount())
        m_grid->setRowCount(table.gridRowCount());
    for (int column = 0; column < DebugTagTable::kColumns; ++column) {
        QTableWidgetItem* item = m_grid->item(index + 1, column);
        if (!item) {
            item = new QTableWidgetItem;
            m_grid->setItem(index + 1, column, item);
        }
        item->setText(table.cell(index, column));
    }
}

void DebugTagLogView::showTotal(const DebugTagTable& table)
{
    m_status->setText(table.totalText());
    // Both fields show the table's size.
    IntEdTags->setText(QString::number(table.size()));
    IntEdTags2->setText(QString::number(table.size()));
}
