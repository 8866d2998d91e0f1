/*
 * Fills each gate's detected-tag grid from the shared detection list, newest first, and keeps its
 * row height, header texts and column widths in step with the grid font. RefreshTagGrid is the
 * entry point for a rebuild: it takes the grid over on first use, writes the header, sizes the
 * columns and then fills the rows. m_refreshing, m_requestedMeanwhile and m_rememberedCount tell
 * each GridUpDateTimer tick whether another pass is due. Column widths are held as fractions of
 * the parent's client width. A mouse release near the header row records the widths the operator
 * dragged, and later refreshes scale them back.
 */
#include "ui/TagGridView.h"
#include "ui/GridCell.h"

#include "config/SettingsRecord.h"
#include "platform/DayNumber.h"
#include "tags/DetectedTagList.h"
#include "tags/LibraryCodeMatch.h"
#include "ui/TagFontSize.h"
#include "ui/TagGridDelegate.h"
#include "ui/TagGridHeader.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <numeric>

namespace {

// A match index below kNoMatch indexes table.entries; any other value means the tag matched no
// library code.
constexpr int kNoMatch = kLibraryCodes;
constexpr int kTitleColumn = 2;

// Grid painting stays off while the rows are filled and comes back with one repaint, also after an error.
class PaintPause final
{
public:
    // Updates stay off for the whole fill, and the destructor schedules a single viewport repaint.
    explicit PaintPause(QTableWidget* grid) : m_grid(grid) { m_grid->setUpdatesEnabled(false); }
    ~PaintPause()
    {
        m_grid->setUpdatesEnabled(true);
        m_grid->viewport()->update();
    }
    Q_DISABLE_COPY_MOVE(PaintPause)

private:
    QTableWidget* m_grid;
};

// Clears a flag when the scope ends, also after an error.
class FlagScope final
{
public:
    explicit FlagScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    Q_DISABLE_COPY_MOVE(FlagScope)

private:
    bool& m_flag;
};

int scrollBarWidth(const QWidget* widget)
{
    return widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
}

// Inside the grid's frame, the scroll bar's place included.
int clientWidth(const QTableWidget* grid)
{
    return grid->contentsRect().width();
}

int parentClientWidth(const QTableWidget* grid)
{
    const QWidget* parent = grid->parentWidget();
    // Without a parent, the grid's own outer width is used instead.
    return parent ? parent->contentsRect().width() : grid->width();
}

QString twoDigits(int value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

QString timeText(double time)
{
    // Each field is zero-padded to two digits, e.g. 9:05:03 becomes "09:05:03".
    const QTime clock = DayNumber::toTime(time);
    return twoDigits(clock.hour()) + QLatin1Char(':') + twoDigits(clock.minute()) + QLatin1Char(':') +
           twoDigits(clock.second());
}

// Decimal, with at least `digits` digits after the sign.
QString paddedNumber(std::int64_t value, int digits)
{
    // The sign is handled apart from the padding, e.g. value -42 with digits 4 gives "42", then
    // "0042", then "-0042".
    QString text = QString::number(value < 0 ? -value : value);
    if (text.size() < digits)
        text.prepend(QString(digits - text.size(), QLatin1Char('0')));
    if (value < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString codeText(const DetectedTag& tag, int match, const LibraryCodeTable& table)
{
    int digits = tag.codeDigits;
    // A matched entry can widen the padding: codeDigits 3, itemDigits 6 and itemCode 1234 give
    // "001234".
    if (match < kNoMatch)
        digits = std::max(digits, table.entries[match].itemDigits);
    return paddedNumber(tag.itemCode, digits);
}

QString institutionText(const DetectedTag& tag, int match, const LibraryCodeTable& table)
{
    // Width 1 with no match leaves the number unpadded, e.g. 7 stays "7".
    const int width = match < kNoMatch ? table.entries[match].institutionWidth : 1;
    return paddedNumber(tag.institution, width);
}

QString uidText(const DetectedTag& tag)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString text(16, Qt::Uninitialized);
    // The bytes are written from uid[7] down to uid[0], two uppercase hex digits each, giving 16
    // characters.
    for (int i = 0; i < 8; ++i) {
        const std::uint8_t byte = tag.uid[static_cast<std::size_t>(7 - i)];
        text[2 * i] = QLatin1Char(kHex[byte >> 4]);
        text[2 * i + 1] = QLatin1Char(kHex[byte & 0x0F]);
    }
    return text;
}

} // namespace

TagGridView::TagGridView(const SettingsRecord& settings, DetectedTagList& tags, QTimer& gridUpdateTimer, Hooks hooks,
                         QObject* parent)
    : QObject(parent), m_settings(settings), m_tags(tags), m_gridUpdateTimer(gridUpdateTimer),
      m_hooks(std::move(hooks)), m_delegate(new TagGridDelegate(settings, this))
{
    // The shared timer's timeout is connected here; TagSubsystems only sets its interval.
    connect(&m_gridUpdateTimer, &QTimer::timeout, this, &TagGridView::GridUpDateTimerTimer);
}

TagGridView::~TagGridView() = default;

void TagGridView::attach(QTableWidget* grid)
{
    // Taking over a grid is idempotent per pointer, so every refresh and font pick can call
    // attach.
    if (std::find(m_grids.begin(), m_grids.end(), grid) != m_grids.end())
        return;
    grid->setItemDelegate(m_delegate);
    grid->setHorizontalHeader(new TagGridHeader(*m_delegate, grid));
    grid->horizontalHeader()->show();
    grid->verticalHeader()->hide();
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setWordWrap(false);
    // Row 0 of the grid is the header view; the table's rows are the detections.
    grid->setRowCount(0);
    grid->setColumnCount(kColumns);
    // Both viewports are filtered so that a release over the header or over the rows reaches
    // TagGate1GridMouseUp.
    grid->horizontalHeader()->viewport()->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    m_grids.push_back(grid);
}

void TagGridView::RefreshTagGrid(int gate, QTableWidget* grid)
{
    if (m_settings.countOnly || !grid)
        return;
    // A nested call, for example from events pumped during a title look-up, does no work itself.
    // It only flags the request and makes sure the timer will tick.
    if (m_refreshing) {
        m_requestedMeanwhile = true;
        if (!m_gridUpdateTimer.isActive())
            m_gridUpdateTimer.start();
        return;
    }
    FlagScope refreshing(m_refreshing);
    m_requestedMeanwhile = false;
    attach(grid);
    PaintPause pause(grid);
    // The +1 leaves a pixel between text lines, and the header gets the same height so it lines up
    // as grid row 0.
    const int rowHeight = QFontMetrics(grid->font()).height() + 1;
    if (grid->verticalHeader()->defaultSectionSize() != rowHeight)
        grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    if (grid->horizontalHeader()->maximumHeight() != rowHeight)
        grid->horizontalHeader()->setFixedHeight(rowHeight);
    if (grid->columnCount() != kColumns)
        grid->setColumnCount(kColumns);
    writeHeader(grid);
    setColumnWidths(grid);

    // The count is taken before the fill: detections added during look-ups then differ from it,
    // and the timer keeps running for them.
    const int startCount = m_tags.count();
    bool completed = false;
    try {
        completed = fillRows(gate, grid);
    } catch (const std::exception&) {
        // A failed fill counts as incomplete, so m_rememberedCount keeps its old value and the
        // timer is not stopped for it.
        completed = false;
    }
    // A clear and a new detection during a title look-up can leave the count where this refresh found
    // it; the rows then still need the refresh that was asked for, so the timer must not stop.
    if (m_requestedMeanwhile)
        m_rememberedCount = kNoCount;
    else if (completed)
        m_rememberedCount = startCount;
}

void TagGridView::writeHeader(QTableWidget* grid)
{
    for (int column = 0; column < kColumns; ++column) {
        const QString text = TagFontSize::headerText(column);
        QTableWidgetItem* item = grid->horizontalHeaderItem(column);
        // Items are only created or retitled when their text differs, which avoids needless header
        // repaints.
        if (!item)
            grid->setHorizontalHeaderItem(column, new QTableWidgetItem(text));
        else if (item->text() != text)
            item->setText(text);
    }
}

void TagGridView::setColumnWidths(QTableWidget* grid)
{
    const int parentWidth = parentClientWidth(grid);
    const QFontMetrics metrics(grid->font());
    const bool fixedFont = m_settings.tagFontSize != 0;
    std::array<int, kColumns> widths{};
    for (int column = 0; column < kColumns; ++column) {
        int& fraction = m_fractions[static_cast<std::size_t>(column)];
        int& width = widths[static_cast<std::size_t>(column)];
        // With a fixed font size the sample widths win on every refresh and overwrite any dragged
        // fractions. Example: a sample of 120 px in an 800 px parent stores 1500.
        if (fraction == 0 || fixedFont || parentWidth <= 0) {
            width = TagFontSize::sampleWidth(column, metrics, m_settings.libraryCodes.largestItemDigits);
            fraction = parentWidth > 0 ? width * 10000 / parentWidth : 0;
        } else {
            // A remembered fraction is scaled back, e.g. 1250 in an 800 px parent gives 100 px.
            width = parentWidth * fraction / 10000;
        }
    }
    // The title column takes up the difference so that the columns and a scroll bar fit the grid.
    const int total = std::accumulate(widths.begin(), widths.end(), 0) + scrollBarWidth(grid);
    const int client = clientWidth(grid);
    // Example: columns summing to 700 plus a 17 px scroll bar make 717, and a 690 px client
    // shrinks the title column by 27. With an automatic font a wider client leaves the spare room
    // unused.
    if (client < total || (fixedFont && client > total))
        widths[kTitleColumn] = std::max(0, widths[kTitleColumn] + client - total);
    for (int column = 0; column < kColumns; ++column)
        if (grid->columnWidth(column) != widths[static_cast<std::size_t>(column)])
            grid->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);
}

bool TagGridView::fillRows(int gate, QTableWidget* grid)
{
    const bool showExternal = m_settings.showExternalTags;
    const LibraryCodeTable& table = m_settings.libraryCodes;
    const auto shown = [gate, showExternal](const DetectedTag& tag) {
        return tag.gate == gate && (!tag.external || showExternal);
    };
    // The grid grows to the gate's rows at once rather than a row at a time; it never shrinks here.
    int rows = 0;
    // All the gate's rows are counted first so the table is resized once, not once per row.
    for (int n = 0; n < m_tags.count(); ++n)
        rows += shown(m_tags.TagAt(n)) ? 1 : 0;
    if (grid->rowCount() < rows)
        grid->setRowCount(rows);

    int row = 0;
    // The list's last entry is the newest, so it lands in table row 0, just under the header.
    for (int n = m_tags.count() - 1; n >= 0; --n) {
        // A title look-up lets other events run: the clear command may have cut the list meanwhile.
        if (n >= m_tags.count())
            return false;
        DetectedTag& record = m_tags.TagAt(n);
        if (!shown(record))
            continue;
        const int match = MatchLibraryCode(record, table);
        // The copy is needed because the look-up below may run events that change the list and
        // leave `record` pointing elsewhere.
        const DetectedTag tag = record;
        // The grid can have been cut by clearGrid during an earlier look-up, so it is grown again
        // before writing.
        if (row >= grid->rowCount())
            grid->setRowCount(row + 1);
        const QString code = codeText(tag, match, table);
        setGridCell(grid, row, 0, timeText(tag.time));
        setGridCell(grid, row, 1, code);
        setGridCell(grid, row, 3, QString::number(tag.industry));
        setGridCell(grid, row, 4, QString::number(tag.libraryType));
        setGridCell(grid, row, 5, institutionText(tag, match, table));
        setGridCell(grid, row, 6, uidText(tag));
        // External tags get the configured message and skip the look-up.
        const QString title = tag.external ? m_settings.externalTagMessage : m_hooks.resolveTitle(tag.itemCode, code);
        // The grid was cut while the title was resolved, so the row no longer exists and the fill
        // is abandoned.
        if (row >= grid->rowCount())
            return false;
        setGridCell(grid, row, kTitleColumn, title);
        ++row;
    }
    return true;
}

void TagGridView::clearGrid(int gate)
{
    // Cutting to zero rows is needed because fillRows never shrinks the table.
    if (QTableWidget* grid = m_hooks.grid(gate))
        grid->setRowCount(0);
}

void TagGridView::GridUpDateTimerTimer()
{
    // A tick that starts while another is inside its refresh returns at once.
    if (m_inTimer)
        return;
    FlagScope inTimer(m_inTimer);
    const int gate = m_hooks.shownGateSlot();
    if (gate >= 0)
        RefreshTagGrid(gate, m_hooks.grid(gate));
    // The timer stops only once the last completed refresh saw exactly the current count. While a
    // log page is shown, no refresh runs, so ticking goes on until the counts already match.
    if (m_rememberedCount == m_tags.count())
        m_gridUpdateTimer.stop();
}

void TagGridView::clearFractions()
{
    m_fractions.fill(0);
}

void TagGridView::pickTagFont(int gate, int aspectClass)
{
    QTableWidget* grid = m_hooks.grid(gate);
    if (m_settings.countOnly || !grid)
        return;
    attach(grid);
    const int size = TagFontSize::pick(m_settings.tagFontSize, parentClientWidth(grid), m_hooks.horizontalScale(),
                                       aspectClass, scrollBarWidth(grid), clientWidth(grid));
    // An unchanged size returns early, so no extra layout pass is requested.
    if (grid->font().pointSize() == size)
        return;
    QFont font = grid->font();
    font.setPointSize(size);
    grid->setFont(font);
    // A new font changes row heights and sample widths, so the page layout must run again.
    m_hooks.startTimer1();
}

void TagGridView::TagGate1GridMouseUp(QTableWidget* grid, QPoint position)
{
    if (m_hooks.layoutRunning())
        return;
    // The accepted band reaches 8 px around the header row, e.g. a row height of 17 accepts y from
    // -8 to 25.
    const int bandHeight = grid->verticalHeader()->defaultSectionSize() + 8;
    if (position.x() < -8 || position.x() > clientWidth(grid) || position.y() < -8 || position.y() > bandHeight)
        return;
    const int parentWidth = parentClientWidth(grid);
    if (parentWidth <= 0)
        return;
    for (int column = 0; column < kColumns && column < grid->columnCount(); ++column) {
        const int width = grid->columnWidth(column);
        // Columns 16 px or narrower are treated as collapsed and keep their old fraction. For
        // example, 200 px in an 800 px parent stores 2500.
        if (width > 16)
            m_fractions[static_cast<std::size_t>(column)] = width * 10000 / parentWidth;
    }
}

bool TagGridView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* source = qobject_cast<QWidget*>(watched);
    // The release may come from a viewport or the header inside the grid, so the watched object's
    // parents are searched for a registered grid.
    for (QObject* level = watched; level && source; level = level->parent()) {
        auto* grid = qobject_cast<QTableWidget*>(level);
        if (!grid || std::find(m_grids.begin(), m_grids.end(), grid) == m_grids.end())
            continue;
        const QPoint inGrid = source->mapTo(grid, static_cast<QMouseEvent*>(event)->position().toPoint());
        // Subtracting the frame's offset turns grid coordinates into the client coordinates that
        // TagGate1GridMouseUp expects.
        TagGate1GridMouseUp(grid, inGrid - grid->contentsRect().topLeft());
        break;
    }
    // The release is never consumed, so the header still finishes the operator's drag.
    return false;
}
