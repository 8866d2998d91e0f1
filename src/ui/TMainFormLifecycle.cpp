/*
 * Runs the main window from first show to close. On first show it works out display scales,
 * creates a gate link and a relay link for each slot, and starts the connect-check and backup
 * timers and the daily schedules. Closing is a two-step handshake: FormCloseQuery asks the
 * operator and starts the gate shutdown, then CloseTimer polls until it ends and calls close()
 * again, and FormClose stops the timers and writes settings and the exit CSV. The flags m_closing,
 * m_closed and m_shutdownComplete carry this state between the calls. It also restores and saves
 * the window geometry, records count files that could not be read, and lays the window out again
 * after resizes.
 */
#include "ui/TMainForm.h"

#include "config/SettingsCatalogue.h"
#include "gatecontrol/ConnectionSupervisor.h"
#include "gatecontrol/DailySchedules.h"
#include "gatecontrol/GateControl.h"
#include "gatelink/TTComXDlg.h"
#include "platform/Clock.h"
#include "platform/WindowPlacement.h"
#include "reports/CountReports.h"
#include "reports/ExitCsv.h"
#include "ui/CountCsvCommands.h"
#include "ui/CountView.h"
#include "ui/DebugTagLogView.h"
#include "ui/GatePages.h"
#include "ui/LayoutPass.h"
#include "ui/MainFormPrompts.h"
#include "ui/MainFormSubsystems.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QWindow>

void TMainForm::ComponentInit(int slot)
{
    m_pages->ComponentInit(slot);
}

void TMainForm::applyWindowGeometry(const WindowGeometry& geometry)
{
    // Left and top are the corner of the whole window, frame and title bar included, as they are saved:
    // move() on a window that is not on screen yet asks the window manager to put the frame there.
    resize(std::max(geometry.width, 350), std::max(geometry.height, 520));
    move(geometry.left, geometry.top);
    if (geometry.maximised)
        setWindowState(windowState() | Qt::WindowMaximized);
}

WindowGeometry TMainForm::currentWindowGeometry() const
{
    // The corner comes from the frame and the size from the client area, which matches how
    // applyWindowGeometry uses each of them.
    const QRect frame = frameGeometry();
    WindowGeometry geometry;
    geometry.left = frame.left();
    geometry.top = frame.top();
    geometry.width = width();
    geometry.height = height();
    // Saved separately so that a restored window is maximised again on top of its normal size.
    geometry.maximised = isMaximized();
    return geometry;
}

void TMainForm::Read_PC_file()
{
    // The day records the loaded event log covers are rebuilt with the bands and direction of these settings.
    m_counts.setBands(m_settings.startBand, m_settings.endBand);
    m_counts.setCountExits(m_settings.countExits);
    // The load result decides whether the file is listed as unread.
    noteUnreadCountFile(m_countFiles->eventFilePath(), m_countFiles->Read_PC_file());
}

void TMainForm::emptyEventLog()
{
    m_countFiles->emptyEventLog();
}

void TMainForm::Read_DAY_file()
{
    noteUnreadCountFile(m_countFiles->dayFilePath(), m_countFiles->Read_DAY_file());
}

void TMainForm::noteUnreadCountFile(const QString& path, const CountFileLoad& load)
{
    // Only damaged or ignored loads are listed, each as "path (detail)". Other outcomes leave the
    // list unchanged.
    if (load.outcome == CountFileLoad::Outcome::Damaged || load.outcome == CountFileLoad::Outcome::Ignored)
        m_unreadCountFiles << QStringLiteral("%1 (%2)").arg(path, load.detail);
}

void TMainForm::Write_PC_file()
{
    m_countFiles->Write_PC_file();
}

void TMainForm::Write_DAY_file()
{
    m_countFiles->Write_DAY_file();
}

bool TMainForm::gateConnected(int slot) const
{
    // An entry is null before createLinks and while recreateLinks rebuilds, and a null entry reads
    // as not connected.
    return m_links[slot] && m_links[slot]->isConnected();
}

QString TMainForm::gateName(int gate) const
{
    // An out-of-range gate gives an empty name.
    return gate >= 0 && gate < kSlots ? m_settings.gates[gate].name : QString();
}

void TMainForm::ShowFatalConnectionError(const QString& caption, const QString& text)
{
    // The flag makes FormCloseQuery skip the operator's confirmation.
    m_fatalError = true;
    m_prompts->showError(this, caption, text);
    // Queued, so close runs only after the error box has returned and the current event is done.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TMainForm::CountValuesReceived(int gate, const CountRecord& record)
{
    m_counts.CountValuesReceived(gate, record);
}

void TMainForm::CountBlocksReceived(int gate, const CountRecord& record, int blocks)
{
    m_counts.CountBlocksReceived(gate, record, blocks);
}

void TMainForm::TagDetected(int gate, const TagReport& report)
{
    // Tags arriving after FormClose has started are dropped.
    if (!m_closing)
        m_subsystems->TagDetected(gate, report);
}

void TMainForm::createLinks()
{
    // The shared state is filled before any link is made, because every link is constructed over
    // it.
    m_linkShared.connectionsDeferred = m_connectionsDeferred;
    m_linkShared.eeprom = m_settings.eeprom;
    m_linkShared.dataFolder = m_dataFolder;
    for (int slot = 0; slot < kSlots; ++slot) {
        auto* gateLink = new TTComXDlg(m_linkShared, slot, this);
        // Slot s gets the gate link at index s and the relay link at kSlots + s.
        auto* relayLink = new TTComXDlg(m_linkShared, kSlots + slot, this);
        m_links[slot] = gateLink;
        m_links[kSlots + slot] = relayLink;
        // Every slot gets its links and status hook, including inactive slots.
        m_debugTagLog->attach(gateLink->debugTags());
        connect(&gateLink->eepromWatch(), &EepromWatch::statusText, this, [this](const QString& text) {
            m_statusText->setText(text);
            StatusBar1->show();
        });
        const GateSlotSettings& gate = m_settings.gates[slot];
        // Inactive gates keep unconnected link objects: no LinkInit, no TCP/IP entries and no tick
        // marks.
        if (!gate.active())
            continue;
        TcpIpParaEntry& gateEntry = m_tcpipPara.entry(tagTCPIPPara::GateRow, slot);
        gateEntry = TcpIpParaEntry{slot, false, static_cast<quint16>(gate.port), gate.ipAddress};
        TcpIpParaEntry& relayEntry = m_tcpipPara.entry(tagTCPIPPara::RelayRow, slot);
        // The relay entry always points at the local host on the gate's relay port, with its relay
        // flag set.
        relayEntry =
            TcpIpParaEntry{kSlots + slot, true, static_cast<quint16>(gate.relayPort), QStringLiteral("127.0.0.1")};
        gateLink->LinkInit(&m_linkLog, slot, false, gateEntry, TTComXDlg::TcpIp);
        relayLink->LinkInit(&m_linkLog, slot, true, relayEntry, TTComXDlg::TcpIp);
        gateLink->setCountFilter(m_settings.countFilter);
        relayLink->setCountFilter(m_settings.countFilter);
        m_ticks.TickMark(TickTable::kReply + slot);
        m_ticks.TickMark(TickTable::kConnection + slot);
    }
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The first show runs FormShow only once. Later shows, such as a restore from minimised, skip
    // it.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    const QScreen* screen = this->screen();
    // A missing screen counts as 96 dpi, giving both scales 1.
    const double x = screen ? screen->logicalDotsPerInchX() / 96.0 : 1.0;
    const double y = screen ? screen->logicalDotsPerInchY() / 96.0 : 1.0;
    m_scaleX = x > 1 ? 1 / x : 1;
    // A vertical factor above 1 also sets scaleX, replacing the horizontal result. For example, at
    // 144 dpi y is 1.5, so scaleX becomes about 0.667 and scaleY 1.5.
    if (y > 1) {
        m_scaleX = 1 / y;
        m_scaleY = y;
    } else {
        m_scaleY = 1;
    }

    createLinks();
    if (!m_settings.countOnly)
        m_subsystems->RefreshTitleDatabase();
    // With connections deferred the first check comes after a second. Otherwise it comes after 1
    // ms, almost at once.
    ConnectCheckTimer.setInterval(m_connectionsDeferred ? 1000 : 1);
    ConnectCheckTimer.start();
    m_countFiles->startBackUpTimer(m_settings.backupIntervalMinutes);
    setAcceptDrops(!m_settings.countOnly);
    m_schedules->start();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // A close after FormClose has run is accepted without asking again.
    if (m_closed) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    m_closed = true;
    event->accept();
}

void TMainForm::closeWithoutQuestion()
{
    m_skipQuestion = true;
    close();
}

bool TMainForm::FormCloseQuery()
{
    // While the shutdown is being polled, repeated closes do not ask again and pass only once the
    // shutdown has finished.
    if (CloseTimer.isActive())
        return m_shutdownComplete;
    // Fatal errors and closeWithoutQuestion skip the confirmation.
    if (!m_fatalError && !m_skipQuestion && !m_prompts->confirmClose(this, windowTitle()))
        return false;
    // False from startShutdown means there is nothing to wait for, so the window closes at once.
    if (!m_gateControl->sequence().startShutdown())
        return true;
    // The close is refused for now. CloseTimerTimer calls close() again once the sequence reports
    // the shutdown finished.
    m_shutdownComplete = false;
    CloseTimer.start();
    return false;
}

void TMainForm::CloseTimerTimer()
{
    // Once complete, further ticks do nothing until the timer is stopped in FormClose.
    if (m_shutdownComplete)
        return;
    m_shutdownComplete = m_gateControl->sequence().shutdownFinished();
    if (m_shutdownComplete)
        close();
}

void TMainForm::FormClose()
{
    // From here on tag reports are dropped and the counts know the window is closing.
    m_closing = true;
    m_counts.setClosing(true);
    for (QTimer* timer : {&m_gateControl->supervisor().severReconnectTimer(), &Timer1, &Timer2, &CloseTimer,
                          &ConnectCheckTimer, m_countFiles->backUpTimer()})
        timer->stop();
    // EEPROM logs are written only when the settings ask for logging before clearing.
    if (m_settings.eeprom.logBeforeClear)
        m_schedules->writeEepromLogs();
    IniFileContext context;
    context.dataFolder = m_dataFolder;
    context.documentsFolder = m_documentsFolder;
    context.clock = &m_clock;
    WriteIniFile(m_settings, context, *this);
    writeExitCsv();
}

void TMainForm::writeExitCsv()
{
    const ExitCsv::Plan plan =
        ExitCsv::plan(m_settings.exitCsv, m_saveFolder, m_settings.countOutputFileName, m_prompts->shiftHeld());
    if (!plan.write)
        return;
    // The report range is set from the current time before the export.
    ExitCsv::applyRange(m_reportRange, m_clock.now(), m_settings.exitCsvRange);
    const QString path = plan.askForPath ? m_prompts->exitCsvSavePath(this, plan.path) : plan.path;
    // An empty path, for example a cancelled save dialog, writes nothing.
    if (!path.isEmpty())
        m_csvCommands->reports().ExportCountFile(path);
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        m_minimised = isMinimized();
}

void TMainForm::FormResize()
{
    // Resizes while the window is still being built come before the count display exists.
    if (!m_countView)
        return;
    // The update timers are stopped here only when no layout pass is pending.
    if (!m_layoutPass->pending()) {
        Timer1.stop();
        Timer2.stop();
    }
    const Qt::WindowStates state = windowState();
    // Any change of window state other than minimising arms a layout pass.
    if (state != m_lastState && !isMinimized()) {
        m_layoutPass->arm();
    }
    const int active = PageControl1->currentIndex();
    // On the log pages the method ends before m_lastState is updated, so a later resize on a count
    // page still sees the state change.
    if (active == kLogTagPage || active == kLinkLogPage)
        return;
    m_lastState = state;
    Timer1.stop();
    Timer2.stop();
    // The window's shape is enforced only in the normal state, never when maximised.
    if (!m_settings.countOnly && m_settings.fitLayout && state == Qt::WindowNoState) {
        const QSize shaped = WindowPlacement::keepShape(size());
        if (shaped != size())
            resize(shaped);
    }
    alignButtons();
    // The timers restart only after the buttons and the count view have been laid out again.
    m_countView->allowForcedPasses();
    m_countView->GraphView();
    Timer1.start();
    Timer2.start();
}

void TMainForm::alignButtons()
{
    // The outer panel fills the client area, so its width is the window's even before it is laid out.
    const int width = this->width() - 2 * OuterPanel->layout()->contentsMargins().left();
    // Vertically centres the buttons in the bar.
    const int top = (m_buttonBar->height() - EndButton->sizeHint().height()) / 2;
    EndButton->resize(EndButton->sizeHint());
    Gate1StopButton->resize(Gate1StopButton->sizeHint());
    Gate1TagClearButton->resize(Gate1TagClearButton->sizeHint());
    // Buttons run right to left: End 10 px from the right edge, then Stop and Tag clear with 8 px
    // gaps. For example, width 800 and End 80 wide put End at x 710, and a Stop 90 wide goes at
    // 612.
    EndButton->move(width - EndButton->width() - 10, top);
    Gate1StopButton->move(EndButton->x() - 8 - Gate1StopButton->width(), top);
    Gate1TagClearButton->move(Gate1StopButton->x() - 8 - Gate1TagClearButton->width(), top);
    const int panelTop = (m_buttonBar->height() - ConnectionPanel->height()) / 2;
    // In count-only mode the connection panel sits next to End, skipping the Stop and Tag clear
    // positions.
    if (m_settings.countOnly)
        ConnectionPanel->move(EndButton->x() - 8 - ConnectionPanel->width(), panelTop);
    else
        ConnectionPanel->move(Gate1TagClearButton->x() - 8 - ConnectionPanel->width(), panelTop);
}
