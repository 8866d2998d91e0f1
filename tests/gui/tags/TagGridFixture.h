#pragma once

#include "config/SettingsRecord.h"
#include "tags/DetectedTagList.h"
#include "ui/GatePages.h"
#include "ui/TagGridView.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QTabWidget;
class QTableWidget;

// A window with the 15 gate pages and the detected-tag view on their grids. Library code entry 0 is
// (26, 2, 123) with institution width 6 and 9 item-code digits; titles are "書名" + the code text
// unless a test puts its own resolver in.
class TagGridFixture
{
public:
    TagGridFixture();
    ~TagGridFixture();

    // Builds the view over the current settings and shows the window; call after changing them.
    void start();
    // Appends a detection the way tag processing does (the external flag from the library code table).
    DetectedTag& detect(int gate, std::int64_t itemCode, int industry = 26, int institution = 123,
                        std::uint8_t codeDigits = 0, int second = 0);
    QTableWidget* grid(int gate) const;
    void refresh(int gate = 0);
    // Text of grid row `row` (row 1 = newest detection), "<none>" for a missing cell.
    QString cell(int gate, int row, int column) const;
    int rows(int gate) const;
    int columnsWidth(int gate) const;

    SettingsRecord settings;
    DetectedTagList tags;
    QTimer gridUpdateTimer;
    QWidget window;
    QTabWidget* tabs = nullptr;
    std::unique_ptr<GatePages> pages;
    std::unique_ptr<TagGridView> view;
    std::function<QString(std::int64_t, const QString&)> resolve;
    int titleRequests = 0;
    int shownGate = 0;
    bool layoutRunning = false;
    int timer1Starts = 0;
};
