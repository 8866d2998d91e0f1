/*
 * Drives each gate slot through a numbered step machine on connectCheckTimer: connecting, a
 * staggered start-up that reads the reader's version, mode and settings, an idle loop of pings and
 * version checks, and chains for alarm, RF pause, RF resume and shutdown. Each tick walks the
 * active slots that have a link, checking first for a lost connection and then running one step. A
 * command step calls the link, records the expected reply length and code through send, and moves
 * to a wait step. The wait step advances on an accepted reply, steps back on a NACK, and
 * reconnects through ConnectionSupervisor after kReplyLimitMs. Between ticks the timer sleeps
 * until the earliest slot is due, unless the mode is EveryMillisecond, and wake() re-arms it at
 * once when outside events change a slot.
 */
#include "gatecontrol/GateSequence.h"

#include "config/SettingsRecord.h"
#include "counting/CountModel.h"
#include "gatecontrol/ConnectionErrorText.h"
#include "gatecontrol/ConnectionSupervisor.h"
#include "gatecontrol/PingService.h"
#include "gatecontrol/SequenceHost.h"
#include "gatecontrol/TickTable.h"
#include "gatelink/TTComXDlg.h"
#include "gatelink/TcpIpPara.h"

#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// Reply frame layout as LastReply indexes it.
constexpr int kCmd = 2;
// Byte offsets in a reply: command character, length, and the reply code; onAccept reads its data
// at offsets after the code.
constexpr int kLen = 3;
constexpr int kData = 4;

} // namespace

GateSequence::GateSequence(const GateControlContext& context, ConnectionSupervisor& supervisor, PingService& ping,
                           TimerMode mode)
    : m_ctx(context), m_supervisor(supervisor), m_ping(ping), m_mode(mode)
{
    // A sleep of seconds must end on its millisecond, as the 1 ms ticks it replaces would.
    m_ctx.connectCheckTimer.setTimerType(Qt::PreciseTimer);
    // The links call this hook when something happens outside a tick; the destructor clears it so
    // that no call reaches a destroyed sequence.
    m_ctx.links.sequenceWake = [this] { wake(); };
}

GateSequence::~GateSequence()
{
    m_ctx.links.sequenceWake = nullptr;
}

void GateSequence::ConnectCheckTimerTimer()
{
    // Stopped first, because arm restarts it with the interval chosen at the end of the tick.
    m_ctx.connectCheckTimer.stop();
    m_wokenInTick = false;
    if (!linkStart())
        return;
    m_ticking = true;
    for (int slot = 0; slot < LinkShared::kGateSlots; ++slot) {
        if (!m_ctx.settings.gates[slot].active() || !m_ctx.gateLink(slot))
            continue;
        // A re-creation started outside a tick (a ping result, the LAN dialog) is still waiting:
        // acting on its half-made link would start a second one on top of it.
        if (m_supervisor.recreating(slot))
            continue;
        // The loss check runs before the step, so a dropped link is reconnected or restarted
        // before its step acts.
        connectionLossCheck(slot);
        runStep(slot);
    }
    updateRfPauseButton();
    m_ticking = false;
    // What happened during the tick (events pumped by a socket re-creation) is looked at next tick.
    const bool everyTick = m_mode == TimerMode::EveryMillisecond || m_wokenInTick;
    // For example, with no active slot msUntilDue returns the maximum and the sleep is
    // kMaxSleepMs; a slot that is due now gives 0, which is raised to 1 ms.
    arm(everyTick ? 1 : std::clamp<std::uint32_t>(msUntilDue(), 1, kMaxSleepMs));
}

void GateSequence::wake()
{
    if (m_ticking) {
        m_wokenInTick = true;
        return;
    }
    // Before the first start, after the stop at closing and while the network is awaited (checked once
    // a second) the timer keeps its own pace.
    if (m_mode == TimerMode::EveryMillisecond || m_ctx.links.connectionsDeferred || !m_ctx.connectCheckTimer.isActive())
        return;
    // The difference is taken as signed so the test holds across the wrap of the 32-bit tick
    // count. A due tick that is already reached needs no earlier start.
    if (static_cast<std::int32_t>(m_dueTick - m_ctx.ticks.now()) <= 0)
        return;
    // A zero interval fires on the next pass of the event loop and replaces the longer sleep.
    arm(0);
}

void GateSequence::arm(std::uint32_t ms)
{
    // m_dueTick lets wake tell whether the armed sleep already ends now.
    m_dueTick = m_ctx.ticks.now() + ms;
    m_ctx.connectCheckTimer.start(static_cast<int>(ms));
}

std::uint32_t GateSequence::msUntilDue() const
{
    std::uint32_t due = std::numeric_limits<std::uint32_t>::max();
    // The loop stops as soon as a slot is due now, since nothing can be sooner.
    for (int slot = 0; slot < LinkShared::kGateSlots && due > 0; ++slot) {
        if (m_ctx.settings.gates[slot].active() && m_ctx.gateLink(slot))
            due = std::min(due, slotMsUntilDue(slot));
    }
    return due;
}

// Only the states whose next action waits for a tick-table mark are given a time; every other one
// acts, or may act, on the next tick.
std::uint32_t GateSequence::slotMsUntilDue(int slot) const
{
    constexpr std::uint32_t kNever = std::numeric_limits<std::uint32_t>::max();
    const SequenceRecord& r = m_ctx.records[static_cast<std::size_t>(slot)];
    const TTComXDlg& link = *m_ctx.gateLink(slot);
    // A slot being re-created, or a running sequence whose link is down, is left to
    // connectionLossCheck on the next tick.
    if (m_supervisor.recreating(slot) || (r.step > 0 && !link.isConnected()))
        return 0;
    if (isWaitStep(r.step))
        return awaitedReply(slot) == ReplyOutcome::None ? m_ctx.ticks.remaining(TickTable::kReply + slot, kReplyLimitMs)
                                                        : 0;
    switch (r.step) {
    case 0:
        // Connected, relaying (relay reset on every tick) or listed in the error window: every tick.
        if (link.isConnected() || relaying() || link.connectionAttempts() > 0 ||
            m_ctx.ticks.TickElapsed(TickTable::kConnection + slot, kFirstConnectMs))
            return 0;
        // These are the two deadlines connectionWait acts on: the first-connect limit, which opens
        // the error window, and the reply limit, which reconnects.
        return std::min(m_ctx.ticks.remaining(TickTable::kConnection + slot, kFirstConnectMs),
                        m_ctx.ticks.remaining(TickTable::kReply + slot, kReplyLimitMs));
    case 2:
        // For example, slot 2 with startDelay 1 waits 100*2 + 1000*1 = 1200 ms after the reply
        // mark set at step 1.
        return m_ctx.ticks.remaining(TickTable::kReply + slot,
                                     static_cast<std::uint32_t>(100 * slot + 1000 * r.startDelay));
    case 27:
        // When quiet, check sends the slot back to 26 at once.
        return quiet() ? 0 : m_ctx.ticks.remaining(TickTable::kIdle + slot, kIdleMs);
    default:
        // Finished shutdowns never need a tick; every other step acts at once.
        return r.step >= SequenceRecord::kShutdownDone ? kNever : 0;
    }
}

bool GateSequence::requestAlarm(int slot)
{
    SequenceRecord& record = m_ctx.records[static_cast<std::size_t>(slot)];
    // Only an idle slot can take an alarm; false tells the caller that nothing was set.
    if (record.step != 26)
        return false;
    record.step = SequenceRecord::kAlarm;
    // The alarm leaves at once rather than on the next tick: a tick waits behind every window repaint
    // already queued (a page brought forward, a grid refreshed), and the gate should sound now.
    if (!m_ticking && m_ctx.connectCheckTimer.isActive() && !m_ctx.links.connectionsDeferred &&
        m_ctx.settings.gates[slot].active() && m_ctx.gateLink(slot) && m_ctx.gateLink(slot)->isConnected()) {
        runStep(slot);
        return true;
    }
    // Otherwise the alarm waits for a tick, brought forward by wake; true is returned either way,
    // since the step is set.
    wake();
    return true;
}

void GateSequence::startRfPause(int slot)
{
    // The step is set whatever state the slot is in; the next tick runs it.
    m_ctx.records[static_cast<std::size_t>(slot)].step = SequenceRecord::kRfPause;
    wake();
}

void GateSequence::startRfResume(int slot)
{
    m_ctx.records[static_cast<std::size_t>(slot)].step = SequenceRecord::kRfResume;
    wake();
}

bool GateSequence::startShutdown()
{
    wake();
    bool shuttingDown = false;
    for (int slot = 0; slot < LinkShared::kGateSlots; ++slot) {
        m_ctx.ticks.TickMark(TickTable::kCheck + slot);
        const TTComXDlg* link = m_ctx.gateLink(slot);
        SequenceRecord& record = m_ctx.records[static_cast<std::size_t>(slot)];
        // Only connected slots past step 11 are shut down; the relay variant is chosen while
        // relaying.
        if (link && link->isConnected() && record.step > 11) {
            shuttingDown = true;
            record.step = relaying() ? SequenceRecord::kShutdownWithRelay : SequenceRecord::kShutdown;
        }
    }
    // With no slot to shut down, nothing else changes and the caller gets false.
    if (!shuttingDown)
        return false;
    // Slots that are not shutting down count as not connected from now on.
    for (int slot = 0; slot < LinkShared::kGateSlots; ++slot) {
        SequenceRecord& record = m_ctx.records[static_cast<std::size_t>(slot)];
        if (record.step >= SequenceRecord::kShutdownWithRelay)
            continue;
        if (TTComXDlg* link = m_ctx.gateLink(slot))
            link->setConnected(false);
        // Setting step 0 drops whatever command these slots were waiting on.
        record.step = 0;
    }
    return true;
}

bool GateSequence::shutdownFinished() const
{
    for (int slot = 0; slot < LinkShared::kGateSlots; ++slot) {
        const int step = m_ctx.records[static_cast<std::size_t>(slot)].step;
        const TTComXDlg* link = m_ctx.gateLink(slot);
        // A slot holds the shutdown open only while it is connected, mid-sequence, and within
        // kShutdownLimitMs of the check mark that startShutdown set. After that limit it no longer
        // counts.
        if (!m_ctx.ticks.TickElapsed(TickTable::kCheck + slot, kShutdownLimitMs) && link && link->isConnected() &&
            step > 9 && step < SequenceRecord::kShutdownDone)
            return false;
    }
    return true;
}

// While the network is not ready the gates wait, checking once a second; once it is, the links
// are made afresh so the gate links open their sockets.
bool GateSequence::linkStart()
{
    if (m_ctx.links.connectionsDeferred) {
        if (!m_ctx.host.networkReady()) {
            // Returning false makes the tick do nothing else; the timer is already armed for the
            // next check.
            arm(kDeferredIntervalMs);
            return false;
        }
        m_ctx.links.connectionsDeferred = false;
        m_ctx.host.recreateLinks();
        for (int slot = 0; slot < LinkShared::kGateSlots; ++slot) {
            if (!m_ctx.settings.gates[slot].active())
                continue;
            // New marks make the connection and reply limits count from the new links.
            m_ctx.ticks.TickMark(TickTable::kReply + slot);
            m_ctx.ticks.TickMark(TickTable::kConnection + slot);
        }
        // The new links are opening their sockets: look again at once.
        m_wokenInTick = true;
    }
    return true;
}

void GateSequence::connectionLossCheck(int slot)
{
    SequenceRecord& record = m_ctx.records[static_cast<std::size_t>(slot)];
    TTComXDlg& link = *m_ctx.gateLink(slot);
    // Taken on every tick, so that only a drop while the sequence runs counts.
    const bool lost = link.takeConnectionLost();
    // Slots still connecting are handled by connectionWait, and nothing is restarted while closing
    // or after shutdown.
    if (record.step <= 0 || m_ctx.host.shutdownComplete() || m_ctx.closeTimer.isActive())
        return;
    if (link.isConnected()) {
        if (!lost)
            return;
        // The link's own retry restored the connection before this check saw the drop. The reader
        // may have restarted, so its start-up runs again, as after a reconnect, on the new connection.
        m_ctx.ticks.TickMark(TickTable::kReply + slot);
        m_supervisor.relayReset(slot);
        record.startDelay = SequenceRecord::kReconnectStartDelay;
        record.step = 0;
        return;
    }
    m_ctx.ticks.TickMark(TickTable::kReply + slot);
    m_supervisor.relayReset(slot);
    // ClientSockReconnect sets the slot back to step 0.
    m_supervisor.ClientSockReconnect(slot);
}

void GateSequence::send(int slot, int length, std::uint8_t code)
{
    SequenceRecord& record = m_ctx.records[static_cast<std::size_t>(slot)];
    // awaitedReply compares replies against these values; a zero length and zero code mark a ping
    // rather than a command.
    record.expectedLength = length;
    record.expectedCode = code;
    // The reply limit counts from the send.
    m_ctx.ticks.TickMark(TickTable::kReply + slot);
}

void GateSequence::runStep(int slot)
{
    SequenceRecord& r = m_ctx.records[static_cast<std::size_t>(slot)];
    TTComXDlg& link = *m_ctx.gateLink(slot);
    const bool countOnly = m_ctx.settings.countOnly;
    if (isWaitStep(r.step)) {
        waitStep(slot);
        return;
    }
    switch (r.step) {
    case 0:
        connectionWait(slot);
        return;
    case 1:
        m_ctx.ticks.TickMark(TickTable::kReply + slot);
        r.step = 2;
        return;
    case 2: {
        // Slots are staggered by 100 ms each, plus one second per unit of startDelay.
        const auto delay = static_cast<std::uint32_t>(100 * slot + 1000 * r.startDelay);
        if (!m_ctx.ticks.TickElapsed(TickTable::kReply + slot, delay))
            return;
        // The relay is re-created here only when there is no grace time or no relay countdown is
        // pending.
        if (relaying() && (m_ctx.settings.hostGraceSeconds == 0 || r.relayCountdown < 0))
            m_supervisor.ServerSockRecreate(slot);
        link.ROM_VERSION_CMD();
        send(slot, 10, 0x90);
        r.step = 3;
        return;
    }
    case 4:
        // Reaching step 4 lowers the start delay by one, undoing one increment that a timeout at
        // step 3 added.
        if (r.startDelay > 0)
            --r.startDelay;
        // Mode bytes that are already known (m1 nonzero) are reused without asking the reader
        // again.
        if (r.m1 == 0) {
            link.DousaModeGet();
            send(slot, 9, 0x00);
            r.step = 5;
        } else {
            r.step = 6;
        }
        return;
    case 6:
    case SequenceRecord::kRfPause:
        link.DousaModeSet(false, 0x00, r.m2, r.m3);
        send(slot, 0, 0x03);
        ++r.step;
        return;
    case 8:
        m_ctx.ticks.TickMark(TickTable::kReply + slot);
        // Steps 9 to 11 are not used; the reply mark is set again before the settings read.
        r.step = 12;
        return;
    case 12:
        link.EEPROM_RD_CMD(39, r.wordLayout);
        // The word layout found at step 3 decides which reply is expected.
        if (r.wordLayout)
            send(slot, 5, 0x70);
        else
            send(slot, 2, 0xB4);
        r.step = 13;
        return;
    case 14:
        r.step = 16;
        return;
    case 16:
        link.GateRmcountvaluCmd2();
        send(slot, 0x25, 0x0B);
        r.step = 17;
        return;
    case 18:
        // Counting only skips the AFI and option reads and goes straight to the read loop.
        if (countOnly) {
            r.step = 22;
        } else if (r.wordLayout) {
            link.EEPROM_RDWR_CMD(0x70, 3, 2);
            send(slot, 7, 0x70);
            r.step = 19;
        } else {
            link.AFI_RDWR_CMD();
            send(slot, 2, 0x51);
            r.step = 19;
        }
        return;
    case 20:
        // With the word layout, the option bit came with step 19's reply, so the second read is
        // skipped.
        if (r.wordLayout) {
            r.step = 22;
        } else {
            link.EEPROM_RD_CMD(7, false);
            send(slot, 2, 0xB4);
            r.step = 21;
        }
        return;
    case 22:
        startReadLoop(slot, 23, 24);
        return;
    case 24:
        // While relaying, the stored mode bytes are written back before idling.
        if (relaying()) {
            link.DousaModeSet(false, r.m1, r.m2, r.m3);
            send(slot, 0, 0x03);
            r.step = 25;
        } else {
            r.step = 26;
        }
        return;
    case 26:
        idle(slot);
        return;
    case 27:
        check(slot);
        return;
    case 29:
    case 32:
    case 37:
    case 43:
        // These are the last steps of the ping/version, alarm, RF pause and RF resume chains, and
        // each returns the slot to idle.
        r.step = 26;
        return;
    case SequenceRecord::kAlarm:
        link.GateSetDispOutStateCmd(m_ctx.host.alarmSelector(slot) == 1 ? 0x7A : 0x79, 0x10, 0x00);
        send(slot, 1, 0x26);
        m_ctx.host.restartGridUpdateTimer();
        r.step = 31;
        return;
    case 35:
        link.TXON_OFF_CMD(false);
        send(slot, 2, 0x9E);
        r.step = 36;
        return;
    case SequenceRecord::kRfResume:
        link.TXON_OFF_CMD(true);
        send(slot, 2, 0x9E);
        r.step = 40;
        return;
    case 41:
        startReadLoop(slot, 42, 43);
        return;
    case SequenceRecord::kShutdownWithRelay:
        if (relaying())
            m_supervisor.relayReset(slot);
        link.DousaModeSet(false, 0x00, r.m2, r.m3);
        send(slot, 0, 0x03);
        r.step = 998;
        return;
    case SequenceRecord::kShutdown:
        // The counts made so far are stored before the gate forgets them.
        m_ctx.counts.counterResetAhead(slot);
        link.GateWmcountvaluCmd(CountRecord{});
        send(slot, 1, 0x28);
        r.step = 1000;
        return;
    case 1003:
        // The restart is sent without waiting for a reply; kShutdownDone ends the slot's sequence.
        link.RESTART_CMD();
        m_ctx.ticks.TickMark(TickTable::kReply + slot);
        r.step = SequenceRecord::kShutdownDone;
        return;
    default:
        return;
    }
}

// These steps only wait for the reply to the last send. On acceptance each moves to the next
// number, except 1000.
bool GateSequence::isWaitStep(int step)
{
    switch (step) {
    case 3:
    case 5:
    case 7:
    case 13:
    case 17:
    case 19:
    case 21:
    case 23:
    case 25:
    case 28:
    case 31:
    case 34:
    case 36:
    case 40:
    case 42:
    case 998:
    case 1000:
    case 1002:
        return true;
    default:
        return false;
    }
}

GateSequence::ReplyOutcome GateSequence::awaitedReply(int slot) const
{
    const SequenceRecord& r = m_ctx.records[static_cast<std::size_t>(slot)];
    const TTComXDlg& link = *m_ctx.gateLink(slot);
    const bool awaited =
        link.ReplyStatus() >= 1 && link.LastReply(kData) == r.expectedCode && link.LastReply(kLen) == r.expectedLength;
    // An answer whose LastReply copy a count frame from the gate replaced before this tick.
    const auto answered = [&](char command) {
        return link.answeredSinceSend(command, r.expectedLength, r.expectedCode);
    };
    // An accept in LastReply wins, then an accept found by answeredSinceSend; a NACK is reported
    // only when neither source accepted.
    if (awaited && link.LastReply(kCmd) == '0')
        return ReplyOutcome::AcceptedLastReply;
    if (answered('0'))
        return ReplyOutcome::AcceptedAnswer;
    if ((awaited && link.LastReply(kCmd) == '1') || answered('1'))
        return ReplyOutcome::Nack;
    return ReplyOutcome::None;
}

void GateSequence::waitStep(int slot)
{
    SequenceRecord& r = m_ctx.records[static_cast<std::size_t>(slot)];
    TTComXDlg& link = *m_ctx.gateLink(slot);
    const ReplyOutcome outcome = awaitedReply(slot);
    // The count write is awaited twice (1000, then 1002 on the stored reply); leaving 1000 always
    // goes to 1002, as step 1001 does not exist.
    const int next = r.step == 1000 ? 1002 : r.step + 1;
    if (outcome == ReplyOutcome::AcceptedLastReply || outcome == ReplyOutcome::AcceptedAnswer) {
        link.setConnected(true);
        // Steps after 27 renew the idle mark, so the next check waits kIdleMs from the reply.
        if (r.step > 27)
            m_ctx.ticks.TickMark(TickTable::kIdle + slot);
        // onAccept runs before the step moves on, because it switches on the wait step the reply
        // belongs to.
        onAccept(slot, outcome == ReplyOutcome::AcceptedLastReply ? ReplySource::LastReply : ReplySource::Answer);
        r.step = next;
        return;
    }
    if (outcome == ReplyOutcome::Nack) {
        link.setConnected(true);
        // Stepping back to the command step resends the command on the next tick.
        --r.step;
        link.LinkLog(QStringLiteral("NACK 受信"), LogDirection::ToGate);
        return;
    }
    if (!m_ctx.ticks.TickElapsed(TickTable::kReply + slot, kReplyLimitMs))
        return;
    // While closing, after shutdown, with the tag view busy, or with the link already down, a
    // timed-out wait is skipped instead of reconnecting.
    if (m_ctx.closeTimer.isActive() || m_ctx.host.shutdownComplete() || m_ctx.host.tagViewBusy() ||
        !link.isConnected()) {
        r.step = next;
        return;
    }
    // A timeout of the version command raises the start delay by one, capped at kMaxStartDelay.
    if (r.step == 3)
        r.startDelay = std::min(r.startDelay + 1, kMaxStartDelay);
    if (relaying())
        m_supervisor.relayReset(slot);
    // ClientSockReconnect puts the slot back to step 0.
    m_supervisor.ClientSockReconnect(slot);
}

void GateSequence::onAccept(int slot, ReplySource source)
{
    SequenceRecord& r = m_ctx.records[static_cast<std::size_t>(slot)];
    const TTComXDlg& link = *m_ctx.gateLink(slot);
    const auto data = [&link, source](int index) {
        return source == ReplySource::LastReply ? link.LastReply(kData + index) : link.Answer(kData + index);
    };
    switch (r.step) {
    case 3:
        wordLayoutRule(slot, data(1), data(2), data(3));
        return;
    case 5:
        r.m1 = data(1);
        r.m2 = data(2);
        // Counting only keeps the reader's bit 4; otherwise it is cleared for the tag reading.
        r.m3 = m_ctx.settings.countOnly ? data(3) : static_cast<std::uint8_t>(data(3) & ~0x10);
        return;
    case 13: {
        const std::uint8_t b = r.wordLayout ? data(4) : data(1);
        // Bits 1 to 3 of the settings byte give the aisle count, with a minimum of 1: 0x0A gives
        // 5, and 0x01 gives 0 and so 1.
        r.aisleCount = std::max(1, (b >> 1) & 7);
        m_ctx.counts.setAisleCount(slot, r.aisleCount);
        m_ctx.host.startTimer1();
        return;
    }
    case 19:
        if (r.wordLayout) {
            // With the word layout, one reply carries both the AFI and the option bit; otherwise
            // the option comes from step 21's reply.
            r.loopAfi = data(4);
            r.loopOption = (data(6) & 2) != 0;
        } else {
            r.loopAfi = data(1);
        }
        return;
    case 21:
        if (!r.wordLayout)
            r.loopOption = (data(1) & 2) != 0;
        return;
    case 31:
        m_ctx.host.markAlarmsHandled(slot);
        return;
    case 1000:
        // Cleared only once the zeroed count write has been accepted.
        m_ctx.counts.clearLastValues(slot);
        return;
    default:
        return;
    }
}

// Readers whose version is below x.3.5 keep their settings in words.
void GateSequence::wordLayoutRule(int slot, std::uint8_t first, std::uint8_t second, std::uint8_t third)
{
    SequenceRecord& r = m_ctx.records[static_cast<std::size_t>(slot)];
    // The version bytes are compared as ASCII digits; a first digit below '1' leaves the earlier
    // choice unchanged. For example, '1','2','9' gives the word layout and '1','3','5' does not.
    if (first >= '1')
        r.wordLayout = second < '3' || third < '5';
}

void GateSequence::connectionWait(int slot)
{
    SequenceRecord& r = m_ctx.records[static_cast<std::size_t>(slot)];
    const TTComXDlg& link = *m_ctx.gateLink(slot);
    if (link.isConnected()) {
        // Back on line: once the error window has taken this in, a later loss is announced again.
        r.listed = false;
        m_ctx.host.GateTabCaptionSet(slot);
        r.step = 1;
        return;
    }
    // The error window is recomposed on every tick once the first-connect limit has passed or an
    // attempt has been counted.
    if (m_ctx.ticks.TickElapsed(TickTable::kConnection + slot, kFirstConnectMs) || link.connectionAttempts() > 0) {
        composeErrorWindow();
        return;
    }
    // Before that, each reply limit that passes without a connection re-creates the socket and
    // restarts the limit.
    if (m_ctx.ticks.TickElapsed(TickTable::kReply + slot, kReplyLimitMs)) {
        m_supervisor.relayReset(slot);
        m_supervisor.ClientSockReconnect(slot);
        m_ctx.ticks.TickMark(TickTable::kReply + slot);
        return;
    }
    if (relaying())
        m_supervisor.relayReset(slot);
}

void GateSequence::composeErrorWindow()
{
    // Built afresh for all slots, since the text lists every gate together and compose decides
    // which ones are listed.
    std::array<ConnectionErrorText::Gate, ConnectionErrorText::kSlots> gates;
    std::array<bool, ConnectionErrorText::kSlots> listed{};
    for (int j = 0; j < LinkShared::kGateSlots; ++j) {
        const auto index = static_cast<std::size_t>(j);
        const TTComXDlg* link = m_ctx.gateLink(j);
        const bool connected = link && link->isConnected();
        if (!connected)
            m_ctx.host.GateTabCaptionSet(j);
        ConnectionErrorText::Gate& gate = gates[index];
        gate.active = link && m_ctx.settings.gates[j].active();
        gate.connected = connected;
        gate.tried =
            link && (link->connectionAttempts() > 0 || m_ctx.ticks.TickElapsed(TickTable::kConnection + j, kTriedMs));
        gate.acknowledged = m_ctx.records[index].acknowledged;
        gate.shortName = m_ctx.settings.gates[j].shortName;
        listed[index] = m_ctx.records[index].listed;
    }
    const ConnectionErrorText::Result result = ConnectionErrorText::compose(gates, listed);
    for (int j = 0; j < LinkShared::kGateSlots; ++j)
        m_ctx.records[static_cast<std::size_t>(j)].listed = result.listed[static_cast<std::size_t>(j)];
    if (result.text.isEmpty())
        m_ctx.host.closeConnectionError();
    else
        m_ctx.host.showConnectionError(result.text, ConnectionErrorText::fontSize(result.count));
}

void GateSequence::gateIsUp(int slot)
{
    m_ctx.host.GateTabCaptionSet(slot);
    // Reaching the read loop ends any relay countdown of the slot.
    m_supervisor.relayCountdownDone(slot);
}

void GateSequence::startReadLoop(int slot, int nextWithLoop, int nextWithout)
{
    SequenceRecord& r = m_ctx.records[static_cast<std::size_t>(slot)];
    gateIsUp(slot);
    if (m_ctx.settings.countOnly) {
        r.step = nextWithout;
        return;
    }
    // The option bit becomes 0x20 in the second argument, and the AFI read at step 19 is passed
    // last.
    m_ctx.gateLink(slot)->ReadLoopCommand(0x00, r.loopOption ? 0x20 : 0x00, 0x00, 0x0C, r.loopAfi);
    send(slot, 1, 0xF2);
    r.step = nextWithLoop;
}

void GateSequence::idle(int slot)
{
    SequenceRecord& r = m_ctx.records[static_cast<std::size_t>(slot)];
    // While the tag view or the buzzer is busy, the slot stays idle and clears its expectations,
    // so no reply is awaited.
    if (quiet()) {
        r.expectedLength = 0;
        r.expectedCode = 0;
        return;
    }
    TTComXDlg* relay = m_ctx.relayLink(slot);
    // The relay starts listening on the relay row's port only once the gate has a client socket.
    if (relaying() && m_ctx.gateLink(slot)->hasClientSocket() && relay && !relay->isListening()) {
        relay->setServerPort(m_ctx.tcpip.entry(tagTCPIPPara::RelayRow, slot).port);
        relay->ServerListen();
    }
    m_ctx.ticks.TickMark(TickTable::kIdle + slot);
    // After a command reply (nonzero expectations) the check mark restarts, so the next version
    // check counts from it; after a ping it does not.
    if (r.expectedLength != 0 || r.expectedCode != 0)
        m_ctx.ticks.TickMark(TickTable::kCheck + slot);
    r.step = 27;
}

void GateSequence::check(int slot)
{
    SequenceRecord& r = m_ctx.records[static_cast<std::size_t>(slot)];
    if (quiet()) {
        r.expectedLength = 0;
        r.expectedCode = 0;
        r.step = 26;
        return;
    }
    if (!m_ctx.ticks.TickElapsed(TickTable::kIdle + slot, kIdleMs))
        return;
    TTComXDlg& link = *m_ctx.gateLink(slot);
    // Minutes are converted to milliseconds: 5 minutes gives 300000 ms.
    const auto checkMs = static_cast<std::uint32_t>(m_ctx.settings.connectCheckMinutes) * 60000u;
    bool waiting = true;
    // A version check is sent once the check interval has passed, except when relaying with
    // counting only, which always pings.
    if (!(relaying() && m_ctx.settings.countOnly) && m_ctx.ticks.TickElapsed(TickTable::kCheck + slot, checkMs)) {
        link.ROM_VERSION_CMD();
        send(slot, 10, 0x90);
        m_ctx.ticks.TickMark(TickTable::kCheck + slot);
    } else {
        // dataSeen is cleared so that PingCallback only counts data arriving after this ping.
        link.setDataSeen(false);
        waiting = m_ping.ExecuteAsync(slot + 1, m_ctx.tcpip.entry(tagTCPIPPara::GateRow, slot).address, kPingTimeoutMs);
        send(slot, 0, 0x00);
    }
    m_ctx.ticks.TickMark(TickTable::kIdle + slot);
    // Without a ping the gate waits for its next check; at 28 the 3 s limit would reconnect it.
    r.step = waiting ? 28 : 26;
}

void GateSequence::updateRfPauseButton()
{
    const int shown = m_ctx.host.activeGateSlot();
    bool enabled = false;
    if (shown >= 0 && shown < LinkShared::kGateSlots) {
        const int step = m_ctx.records[static_cast<std::size_t>(shown)].step;
        // The button is enabled only while the shown slot is between idle (26) and the end of its
        // alarm chain (32).
        enabled = step >= 26 && step <= 32;
    }
    // The setter is called only when the state changes.
    if (m_ctx.host.rfPauseButtonEnabled() != enabled)
        m_ctx.host.setRfPauseButtonEnabled(enabled);
}

bool GateSequence::relaying() const
{
    return m_ctx.settings.relayServer;
}

bool GateSequence::quiet() const
{
    return m_ctx.host.tagViewBusy() || m_ctx.host.buzzerRunning();
}
