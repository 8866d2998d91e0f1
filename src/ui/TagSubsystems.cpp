/*
 * Holds the tag processor, the title database with its resolver and store, the grid view and the
 * buzzer and grid-update timers. It serves the main window through MainFormSubsystems and acts as
 * the processor's TagProcessorHost, passing its requests on to the window. createTitleList must
 * run before any call that reaches m_view. createPluginRunner must run before a title is resolved,
 * since both pointers are used unchecked. Most host calls wake the gate sequence after changing
 * what it waits on.
 */
#include "ui/TagSubsystems.h"

#include "gatecontrol/GateControl.h"
#include "gatecontrol/GateSequence.h"
#include "gatecontrol/SequenceRecord.h"
#include "gatelink/LinkLogModel.h"
#include "platform/Clock.h"
#include "reports/ProgressHold.h"
#include "tags/BuzzerTick.h"
#include "titles/TitleExport.h"
#include "titles/TitleResolver.h"
#include "titles/TitleStore.h"
#include "titles/TplCommandRedirect.h"
#include "ui/GatePage.h"
#include "ui/GatePages.h"
#include "ui/TMainForm.h"
#include "ui/TProg.h"
#include "ui/TagGridView.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableWidget>

TagSubsystems::TagSubsystems(TMainForm& window)
    : m_window(window), m_processor(window.settings(), window.clock(), *this)
{
    // The buzzer timer's timeout is connected here; the grid timer's is connected by TagGridView's
    // constructor.
    BuzzerTimer.setObjectName(QStringLiteral("BuzzerTimer"));
    BuzzerTimer.setInterval(1);
    GridUpDateTimer.setObjectName(QStringLiteral("GridUpDateTimer"));
    GridUpDateTimer.setInterval(kGridUpdateMs);
    connect(&BuzzerTimer, &QTimer::timeout, this, &TagSubsystems::BuzzerTimerTimer);
}

TagSubsystems::~TagSubsystems() = default;

void TagSubsystems::createTitleList()
{
    TagGridView::Hooks hooks;
    // A hook that would return nullptr for a gate without a grid makes the view skip that gate.
    hooks.grid = [this](int gate) { return m_window.pages().page(gate).tagGrid; };
    hooks.resolveTitle = [this](std::int64_t code, const QString& codeText) { return resolveTitle(code, codeText); };
    hooks.shownGateSlot = [this] { return shownGateSlot(); };
    hooks.layoutRunning = [this] { return m_window.layoutRunning(); };
    hooks.horizontalScale = [this] { return m_window.scaleX(); };
    hooks.startTimer1 = [this] { m_window.startTimer1(); };
    // The view works on the processor's own detection list and on the timer this object owns.
    m_view = std::make_unique<TagGridView>(m_window.settings(), m_processor.tags(), GridUpDateTimer, hooks);
}

void TagSubsystems::createPluginRunner()
{
    m_runner = std::make_unique<TplCommandRedirect>();
    m_runner->log = [this](const QString& text) { m_window.linkLog().append(text); };
    m_resolver = std::make_unique<TitleResolver>(m_titles, *m_runner);
}

TitleStore& TagSubsystems::store()
{
    // The store is created once, on first use, with its progress window and link-log sink.
    if (!m_store) {
        m_store = std::make_unique<TitleStore>(m_titles, m_window.clock(), &m_window.progress());
        m_store->setLogSink([this](const QString& text) { m_window.linkLog().append(text); });
    }
    const SettingsRecord& settings = m_window.settings();
    TitleStore::Settings storeSettings;
    storeSettings.dataFolder = m_window.dataFolder();
    storeSettings.titleFile = settings.titleFile.resolved;
    storeSettings.columns = TitleColumns{settings.titleCodeColumn, settings.titleColumn, settings.volumeColumn};
    storeSettings.countOnly = settings.countOnly;
    // Settings are pushed on every call, so a settings change reaches the store without recreating
    // it.
    m_store->setSettings(storeSettings);
    return *m_store;
}

void TagSubsystems::RefreshTitleDatabase()
{
    store().RefreshTitleDatabase();
}

QString TagSubsystems::resolveTitle(std::int64_t code, const QString& codeText)
{
    const SettingsRecord& settings = m_window.settings();
    // The tag view is busy now and a look-up may pump events: idling gates hold still meanwhile.
    m_window.linkShared().wakeSequence();
    // The resolver is given the current plug-in settings before each look-up.
    m_resolver->setSettings({settings.titlePluginProgram, settings.titlePluginArguments, settings.noTitleMessage});
    return m_resolver->ResolveTitle(code, codeText);
}

void TagSubsystems::TagDetected(int gate, const TagReport& report)
{
    m_processor.TagDetected(gate, report);
}

bool TagSubsystems::tagViewBusy() const
{
    return m_view && m_view->busy();
}

void TagSubsystems::restartGridUpdateTimer()
{
    // Like enableGridUpdate, this starts the timer only when it is idle.
    enableGridUpdate();
}

void TagSubsystems::enableGridUpdate()
{
    // A running timer keeps its phase: restarting it on every alarm would hold the grid back for as
    // long as tags keep coming faster than its interval.
    if (!GridUpDateTimer.isActive())
        GridUpDateTimer.start();
}

void TagSubsystems::markAlarmsHandled(int gate)
{
    m_processor.tags().markAlarmsHandled(gate);
}

int TagSubsystems::alarmSelector(int gate) const
{
    return static_cast<int>(m_processor.alarmSelector(gate));
}

void TagSubsystems::BuzzerTimerTimer()
{
    // Stopping first and restarting only when BuzzerTick returns true keeps one tick at a time,
    // however long a tick takes.
    BuzzerTimer.stop();
    if (BuzzerTick(m_processor.tags(), m_window.sequence()))
        BuzzerTimer.start();
    m_window.linkShared().wakeSequence();
}

void TagSubsystems::startBuzzer()
{
    BuzzerTimer.start();
    // Idling gates hold still while the buzzer runs.
    m_window.linkShared().wakeSequence();
}

void TagSubsystems::pickTagFont(int gate, int aspectClass)
{
    // The view checks count-only mode too; this check also skips the page lookup.
    if (!m_window.settings().countOnly)
        m_view->pickTagFont(gate, aspectClass);
}

void TagSubsystems::refreshTagGrid(int gate)
{
    if (!m_window.settings().countOnly)
        m_view->RefreshTagGrid(gate, m_window.pages().page(gate).tagGrid);
}

void TagSubsystems::clearTagColumnFractions()
{
    m_view->clearFractions();
}

void TagSubsystems::ClearGateTags(int gate)
{
    m_processor.ClearGateTags(gate);
}

void TagSubsystems::gateTagsCleared(int gate)
{
    // Cutting the rows first matters because the refresh that follows only ever grows the table.
    m_view->clearGrid(gate);
    refreshTagGrid(gate);
}

void TagSubsystems::CSVB2Click()
{
    QFileDialog dialog(&m_window);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(m_window.saveDialogFolder());
    dialog.setNameFilters({QStringLiteral("CSVファイル (*.CSV *.csv)")});
    dialog.setDefaultSuffix(QStringLiteral("CSV"));
    // The last chosen path is offered again, starting from the default file name.
    dialog.selectFile(m_lastExportName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    m_lastExportName = path;
    const Clock& clock = m_window.clock();
    // The start tick goes to holdProgressWindow together with a callback that enables or disables
    // the main window.
    const std::uint32_t start = clock.tickMs();
    TProg& progress = m_window.progress();
    QString error;
    const bool written = TitleExport::writeFile(m_titles, path, &progress, &error);
    holdProgressWindow(clock, start, progress, [this](bool enabled) { m_window.setEnabled(enabled); });
    progress.ProgClose();
    if (!written)
        QMessageBox::warning(&m_window, m_window.windowTitle(), error);
}

void TagSubsystems::WMDropFiles(const QStringList& files)
{
    if (m_window.settings().countOnly || files.isEmpty())
        return;
    // Only the first dropped file is imported.
    store().importDroppedFile(files.constFirst());
}

bool TagSubsystems::closing() const
{
    return m_window.isClosing();
}

int TagSubsystems::sequenceStep(int gate) const
{
    return m_window.sequence()[static_cast<std::size_t>(gate)].step;
}

void TagSubsystems::setSequenceStep(int gate, int step)
{
    // The alarm is the sequence's to take: only a gate idling at its idle step takes it.
    if (step == SequenceRecord::kAlarm) {
        m_window.gateControl().sequence().requestAlarm(gate);
        return;
    }
    // Any other step is written directly, and the sequence is woken to act on it.
    m_window.sequence()[static_cast<std::size_t>(gate)].step = step;
    m_window.linkShared().wakeSequence();
}

int TagSubsystems::shownGateSlot() const
{
    return m_window.activeGateSlot();
}

void TagSubsystems::showGatePage(int gate)
{
    // The page comes forward right after the alarm has left: repainting the window first would hold
    // the alarm back by the length of a repaint. The page control's change signal runs the page-change
    // handling.
    QTimer::singleShot(kPageForwardDelayMs, this, [this, gate] {
        if (!m_window.isClosing())
            m_window.pageControl()->setCurrentIndex(gate);
    });
}

void TagSubsystems::logLine(int gate, const QString& text)
{
    // Lines are prefixed with the gate's name, "name: text".
    m_window.linkLog().append(m_window.gateName(gate) + QStringLiteral(": ") + text);
}
