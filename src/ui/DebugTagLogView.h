#pragma once

#include <QWidget>

class DebugTagTable;
class QLabel;
class QLineEdit;
class QTableWidget;

// The hidden "検知タグログ" page: the tags a gate link has reported, with their read counts. The grid
// follows the link that reported last; the total fields and the status panel show that link's total.
class DebugTagLogView final : public QWidget
{
    Q_OBJECT

public:
    explicit DebugTagLogView(QWidget* page);

    // Follows a gate link's table for the life of the link.
    void attach(DebugTagTable& table);

    QTableWidget* grid() const { return m_grid; }

private:
    void show(const DebugTagTable& table);
    void showRow(const DebugTagTable& table, int index);
    void showTotal(const DebugTagTable& table);

    QTableWidget* m_grid;
    QLabel* m_status;
    QLineEdit* IntEdTags;
    QLineEdit* IntEdTags2;
    const DebugTagTable* m_shown = nullptr;
};
