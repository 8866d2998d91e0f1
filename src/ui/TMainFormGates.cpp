/*
 * Connects the main window to the gate-control layer. It builds GateControl and DailySchedules
 * over the form's shared state. It routes keys and clicks on the connection picture to the key
 * table and the connection supervisor. It opens the RF pause window and the LAN dialog for the tab
 * on show. A gate slot is the current tab index when it is below kSlots, and gate actions end
 * early when there is none. The mouse and button handlers use m_gateControl, so createGateControl
 * has to run before they fire.
 */
#include "ui/TMainForm.h"

#include "gatecontrol/ConnectionSupervisor.h"
#include "gatecontrol/DailySchedules.h"
#include "gatecontrol/GateControl.h"
#include "gatecontrol/GateControlContext.h"
#include "gatecontrol/GateSequence.h"
#include "gatelink/TTComXDlg.h"
#include "ui/CountCsvCommands.h"
#include "ui/CountLayoutRules.h"
#include "ui/CountView.h"
#include "ui/MainFormSubsystems.h"
#include "ui/TGateErrorForm.h"
#include "ui/TRfStopFrom.h"
#include "ui/TSetTCPIPDlg.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

void TMainForm::createGateControl()
{
    // GateControl receives the form's settings, TCP/IP table, link state, sequence, ticks and
    // counts, the form itself, and its connect-check and close timers, so both sides work on the
    // same data.
    const GateControlContext context{m_settings, m_tcpipPara, m_linkShared,      m_sequence, m_ticks,
                                     m_counts,   *this,       ConnectCheckTimer, CloseTimer};
    m_gateControl = std::make_unique<GateControl>(context, m_clock, this);
    m_schedules = std::make_unique<DailySchedules>(m_linkShared, m_linkLog, m_settings);

    connect(Gate1StopButton, &QPushButton::clicked, this, &TMainForm::Gate1StopButtonClick);
    // ConnectionImage's presses and releases reach eventFilter below only through this filter.
    ConnectionImage->installEventFilter(this);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // A key a control of this window would get; a disabled window (during an export) takes none, and
        // the menu bar keeps its own keys while the operator walks it.
        const auto* target = qobject_cast<QWidget*>(watched);
        if (target && target->window() == this && target != menuBar() && isEnabled())
            return FormKeyDown(static_cast<QKeyEvent*>(event));
        // Keys meant for other windows, for the menu bar, or arriving while the window is disabled
        // go to the base handler unchanged.
        return QMainWindow::eventFilter(watched, event);
    }
    if (watched == ConnectionImage) {
        if (event->type() == QEvent::MouseButtonPress) {
            // A press sinks the panel's frame as feedback, and every release removes the frame
            // again, whether or not it counts as a click.
            ConnectionPanel->setFrameShadow(QFrame::Sunken);
            ConnectionPanel->setFrameShape(QFrame::Panel);
        } else if (event->type() == QEvent::MouseButtonRelease) {
            ConnectionPanel->setFrameShape(QFrame::NoFrame);
            // A click: the left button let go over the picture, not a press dragged off it or another button.
            const auto* release = static_cast<QMouseEvent*>(event);
            const bool click = release->button() == Qt::LeftButton &&
                               ConnectionImage->rect().contains(release->position().toPoint());
            // With no gate tab on show, for example on a log page, the click changes only the
            // frame.
            if (click && activeGateSlot() >= 0)
                m_gateControl->supervisor().ConnectionImageClick();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::Gate1StopButtonClick()
{
    const int slot = activeGateSlot();
    if (slot < 0)
        return;
    GateSequence& sequence = m_gateControl->sequence();
    // The pause window reads the slot's current step and starts a pause or a resume through these
    // callbacks. The references they capture stay valid because exec() is modal and returns before
    // this method ends.
    TRfStopFrom form(m_settings.rfPauseSeconds,
                     {[this, slot] { return m_sequence[static_cast<std::size_t>(slot)].step; },
                      [&sequence, slot] { sequence.startRfPause(slot); },
                      [&sequence, slot] { sequence.startRfResume(slot); }},
                     this);
    form.exec();
}

int TMainForm::shownGate() const
{
    return m_countView->shownGate();
}

bool TMainForm::TCPIPOpen(int slot)
{
    const bool confirmed = TSetTCPIPDlg::TCPIPOpen(this, m_tcpipPara, m_settings.autoReconnect, slot,
                                                   [this, slot] { m_gateControl->supervisor().restartSlot(slot); });
    // The form's settings are updated only when the dialog was confirmed. For the relay only the
    // port is copied, because its address is the fixed local one that createLinks sets.
    if (confirmed) {
        // The settings file and the count exports keep what the dialog changed.
        GateSlotSettings& gate = m_settings.gates[slot];
        const TcpIpParaEntry& gateEntry = m_tcpipPara.entry(tagTCPIPPara::GateRow, slot);
        gate.ipAddress = gateEntry.address;
        gate.port = gateEntry.port;
        gate.relayPort = m_tcpipPara.entry(tagTCPIPPara::RelayRow, slot).port;
        m_csvCommands->reports().setGateAddress(slot, gate.ipAddress);
    }
    return confirmed;
}

bool TMainForm::tagViewBusy() const
{
    return m_subsystems->tagViewBusy();
}

bool TMainForm::buzzerRunning() const
{
    return m_subsystems->buzzerRunning();
}

void TMainForm::restartGridUpdateTimer()
{
    m_subsystems->restartGridUpdateTimer();
}

void TMainForm::markAlarmsHandled(int slot)
{
    m_subsystems->markAlarmsHandled(slot);
}

int TMainForm::alarmSelector(int slot) const
{
    return m_subsystems->alarmSelector(slot);
}

int TMainForm::activeGateSlot() const
{
    const int index = PageControl1->currentIndex();
    // Indexes 0 to kSlots-1 are gate slots. Any later page, or -1 when no tab is current, gives
    // -1.
    return index >= 0 && index < kSlots ? index : -1;
}

bool TMainForm::rfPauseButtonEnabled() const
{
    return Gate1StopButton->isEnabled();
}

void TMainForm::setRfPauseButtonEnabled(bool enabled)
{
    Gate1StopButton->setEnabled(enabled);
}

void TMainForm::GateTabCaptionSet(int slot)
{
    m_countView->GateTabCaptionSet(slot);
}

void TMainForm::showConnectionError(const QString& text, int pointSize)
{
    // The error window is built once and kept, and later calls only replace its message.
    if (!m_errorForm) {
        m_errorForm = new TGateErrorForm(
            m_connectionImages[1], CountLayoutRules::toColor(m_settings.colours.windowBackground),
            CountLayoutRules::toColor(m_settings.colours.windowText),
            [this] { m_gateControl->supervisor().errorWindowClosed(); }, this);
    }
    const bool wasShowing = m_errorForm->isVisible();
    m_errorForm->setMessage(text, pointSize);
    // Only a window that is not showing yet is centred, so a message update leaves an open window
    // where it is.
    if (!wasShowing)
        m_errorForm->showCentred();
}

void TMainForm::closeConnectionError()
{
    if (m_errorForm)
        m_errorForm->closeWindow();
}

QStringList TMainForm::activeGateAddresses() const
{
    QStringList addresses;
    // Only active gates contribute, in slot order. With none active the list is empty.
    for (const auto& gate : m_settings.gates)
        if (gate.active())
            addresses << gate.ipAddress;
    return addresses;
}

bool TMainForm::networkReady()
{
    return m_options.networkReady(activeGateAddresses());
}

void TMainForm::recreateLinks()
{
    // deleteLater lets events already queued for an old link finish before it goes. Each entry is
    // nulled so that gateConnected reads false until createLinks fills it again.
    for (TTComXDlg*& link : m_links) {
        if (link)
            link->deleteLater();
        link = nullptr;
    }
    // Cleared before createLinks, which copies this flag into the shared link state.
    m_connectionsDeferred = false;
    createLinks();
}
