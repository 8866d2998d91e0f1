#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class DetectedTagList;
class QTableWidget;
class QTimer;
class TagGridDelegate;
struct SettingsRecord;

// The detected-tag grids of the gate pages: one object per main window. Rebuilds a gate's grid from the
// detected-tag list (newest first), sizes its columns, picks its font and remembers the column widths
// the operator drags. Connects GridUpDateTimer's timeout to GridUpDateTimerTimer itself.
class TagGridView final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kColumns = 7;
    static constexpr int kGates = 15;
    // Remembered count of a refresh that was overtaken by a further request: matches no list.
    static constexpr int kNoCount = -1;

    struct Hooks
    {
        // The detected-tag grid of a gate page, nullptr for a gate without one.
        std::function<QTableWidget*(int gate)> grid;
        // The title of an item; it may run the look-up plug-in and let other events run meanwhile.
        std::function<QString(std::int64_t code, const QString& codeText)> resolveTitle;
        // The gate whose page is shown, -1 while a log page is shown.
        std::function<int()> shownGateSlot;
        // Timer1 or Timer2 is running: the page layout owns the column widths then.
        std::function<bool()> layoutRunning;
        std::function<double()> horizontalScale;
        // Asks for another full refresh of the active page (Timer1).
        std::function<void()> startTimer1;
    };

    TagGridView(const SettingsRecord& settings, DetectedTagList& tags, QTimer& gridUpdateTimer, Hooks hooks,
                QObject* parent = nullptr);
    ~TagGridView() override;
    Q_DISABLE_COPY_MOVE(TagGridView)

    // Rebuilds the grid of a gate page. While a refresh runs, a further request only keeps
    // GridUpDateTimer running, so its next tick shows what arrived meanwhile.
    void RefreshTagGrid(int gate, QTableWidget* grid);
    // Cuts the gate's grid to its header row, for the clear command.
    void clearGrid(int gate);
    void GridUpDateTimerTimer();
    // The operator's column widths are forgotten: the next refresh sizes the columns from their samples.
    void clearFractions();
    // Font size of the gate's grid for the window's aspect class; a change asks for another layout pass.
    void pickTagFont(int gate, int aspectClass);
    // A mouse button released at `position` (grid client coordinates) after the operator may have
    // dragged a column border.
    void TagGate1GridMouseUp(QTableWidget* grid, QPoint position);

    // Set while a refresh runs; the idle step of the gate sequence waits for it.
    bool busy() const { return m_refreshing; }
    // The list count taken when the last completed refresh began filling rows, kNoCount when a further
    // refresh was asked for while it ran.
    int rememberedCount() const { return m_rememberedCount; }
    // Column widths in 1/10000 of the tag box's client width; 0 = not set.
    const std::array<int, kColumns>& fractions() const { return m_fractions; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Takes a grid over the first time the view works on it: the pages may be built after the view.
    void attach(QTableWidget* grid);
    void writeHeader(QTableWidget* grid);
    void setColumnWidths(QTableWidget* grid);
    // Fills the rows of the gate; false when the list was cut under it while a title was looked up.
    bool fillRows(int gate, QTableWidget* grid);

    const SettingsRecord& m_settings;
    DetectedTagList& m_tags;
    QTimer& m_gridUpdateTimer;
    Hooks m_hooks;
    TagGridDelegate* m_delegate;
    std::vector<QTableWidget*> m_grids;
    std::array<int, kColumns> m_fractions{};
    bool m_refreshing = false;
    bool m_inTimer = false;
    // A refresh was asked for while one ran.
    bool m_requestedMeanwhile = false;
    int m_rememberedCount = 0;
};
