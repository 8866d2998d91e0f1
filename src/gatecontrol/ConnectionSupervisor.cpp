/*
 * Re-creates the client socket of a gate link and the server socket of its relay link, paces relay
 * re-creation through a per-slot countdown on SeverReconnectTimer, and turns repeated failed pings
 * into reconnects. Every re-creation runs inside a RecreateGuard and calls the injected wait.
 * While m_recreating is above zero, ping results are queued in m_deferredPings and the relay timer
 * skips its pass; the guard's destructor replays the queue once the last re-creation ends. The
 * per-slot SequenceRecord entries are shared with the gate sequence: ClientSockReconnect puts a
 * slot back to step 0, and the error-window handlers change its listed and acknowledged flags and
 * its tick marks.
 */
#include "gatecontrol/ConnectionSupervisor.h"

#include "config/SettingsRecord.h"
#include "gatecontrol/SequenceHost.h"
#include "gatecontrol/TickTable.h"
#include "gatelink/TTComXDlg.h"
#include "gatelink/TcpIpPara.h"

#include <algorithm>
#include <utility>

// Counts a re-creation in progress, both overall and for its slot, for the whole scope including
// the wait; the destructor hands the end to recreateEnded, which may replay queued pings.
class ConnectionSupervisor::RecreateGuard final
{
public:
    RecreateGuard(ConnectionSupervisor& supervisor, int slot) : m_supervisor(supervisor), m_slot(slot)
    {
        ++m_supervisor.m_recreating;
        ++m_supervisor.m_recreatingSlots[static_cast<std::size_t>(slot)];
    }
    ~RecreateGuard() { m_supervisor.recreateEnded(m_slot); }
    RecreateGuard(const RecreateGuard&) = delete;
    RecreateGuard& operator=(const RecreateGuard&) = delete;

private:
    ConnectionSupervisor& m_supervisor;
    int m_slot;
};

// The relay timer is only connected here; relayReset is what starts it.
ConnectionSupervisor::ConnectionSupervisor(const GateControlContext& context, RecreateWait wait, QObject* parent)
    : QObject(parent), m_ctx(context), m_wait(std::move(wait))
{
    SeverReconnectTimer.setObjectName(QStringLiteral("SeverReconnectTimer"));
    SeverReconnectTimer.setInterval(kSeverReconnectMs);
    connect(&SeverReconnectTimer, &QTimer::timeout, this, &ConnectionSupervisor::SeverReconnectTimerTimer);
}

void ConnectionSupervisor::ClientSockReconnect(int slot)
{
    TTComXDlg* link = m_ctx.gateLink(slot);
    SequenceRecord& record = m_ctx.records[static_cast<std::size_t>(slot)];
    if (!link) {
        record.step = 0;
        return;
    }
    if (!link->isConnected())
        m_ctx.host.GateTabCaptionSet(slot);
    const bool autoReconnect = m_ctx.settings.autoReconnect;
    // Without automatic reconnect, a gate listed in the error window, one without a client socket,
    // or one already waiting on a reconnect is not opened here and waits for the user.
    const bool allowed = autoReconnect || (!record.listed && link->hasClientSocket() && !link->reconnectPending());
    if (allowed) {
        const TcpIpParaEntry& entry = m_ctx.tcpip.entry(tagTCPIPPara::GateRow, slot);
        // A pending reconnect is started over only when the link's endpoint no longer matches the
        // gate row of the TCP/IP settings, so a changed address or port takes effect.
        const bool moved = link->clientPort() != entry.port || link->clientAddress() != entry.address;
        if (link->isOpen() || (link->hasClientSocket() && (!link->reconnectPending() || moved))) {
            recreateClient(*link, slot, true);
            m_ctx.ticks.TickMark(TickTable::kConnection + slot);
            // startDelay feeds the staggered wait of step 2 in the gate sequence, giving the
            // reader time before the version command.
            record.startDelay = SequenceRecord::kReconnectStartDelay;
        } else if (!autoReconnect) {
            link->setReconnectPending(false);
        }
    } else {
        // Reconnecting waits for the user: the gate keeps a closed socket until then.
        recreateClient(*link, slot, false);
        link->setConnectionAttempts(1);
    }
    // Whichever branch ran, the slot goes back to step 0, where the sequence waits for the
    // connection again.
    m_ctx.links.stopwatch.StopwatchStart(LinkShared::kGateSlots + slot);
    record.step = 0;
}

void ConnectionSupervisor::recreateClient(TTComXDlg& link, int slot, bool open)
{
    // The guard must outlive m_wait: the wait may let events run, and a ping result arriving then
    // is deferred instead of acting on this half-made link.
    const RecreateGuard guard(*this, slot);
    link.clearFirstConnection();
    link.RecreateClientSocket();
    link.setConnected(false);
    m_wait(kRecreateWaitMs);
    // The endpoint is read after the wait and set before ClientOpen, so the socket opens on the
    // gate row's current address and port.
    const TcpIpParaEntry& entry = m_ctx.tcpip.entry(tagTCPIPPara::GateRow, slot);
    link.setClientEndpoint(entry.address, entry.port);
    if (open)
        link.ClientOpen();
    // The pending flag records whether an open was started, and the next ClientSockReconnect
    // checks it before opening again.
    link.setReconnectPending(open);
    link.setOpen(false);
}

void ConnectionSupervisor::ServerSockRecreate(int slot)
{
    TTComXDlg* relay = m_ctx.relayLink(slot);
    if (!relay)
        return;
    // An open relay that is still listening is left alone unless host auto-disconnect is set; a
    // closed relay stops listening only when it is set.
    const bool autoDisconnect = m_ctx.settings.hostAutoDisconnect;
    if (relay->isOpen()) {
        if (!autoDisconnect && relay->isListening())
            return;
        const RecreateGuard guard(*this, slot);
        relay->RecreateServerSocket();
        m_wait(kRecreateWaitMs);
    } else if (relay->isListening() && autoDisconnect) {
        relay->ServerStopListening();
    }
}

void ConnectionSupervisor::relayReset(int slot)
{
    // With a grace of zero the relay is re-created at once; otherwise the slot's countdown is set
    // and each timer pass lowers it. For example, a grace of 3 reaches zero, and is re-created, on
    // the third pass.
    const int grace = m_ctx.settings.hostGraceSeconds;
    if (grace == 0) {
        ServerSockRecreate(slot);
        return;
    }
    m_ctx.records[static_cast<std::size_t>(slot)].relayCountdown = grace;
    if (!SeverReconnectTimer.isActive())
        SeverReconnectTimer.start();
}

void ConnectionSupervisor::SeverReconnectTimerTimer()
{
    // A pass during a re-creation is skipped; the timer stays active, so the next interval tries
    // again.
    if (m_recreating > 0)
        return;
    // Stopped while the slots are walked, because each re-creation waits, and started again at the
    // end so the next interval counts from the end of this pass.
    SeverReconnectTimer.stop();
    for (int slot = 0; slot < LinkShared::kGateSlots; ++slot) {
        SequenceRecord& record = m_ctx.records[static_cast<std::size_t>(slot)];
        if (record.relayCountdown > 0)
            --record.relayCountdown;
        // A countdown of zero is re-created on every pass until relayCountdownDone sets it to -1,
        // which means no countdown is pending.
        if (record.relayCountdown == 0)
            ServerSockRecreate(slot);
    }
    SeverReconnectTimer.start();
}

void ConnectionSupervisor::relayCountdownDone(int slot)
{
    m_ctx.records[static_cast<std::size_t>(slot)].relayCountdown = -1;
    if (!SeverReconnectTimer.isActive())
        return;
    // The timer stops only when no slot has a countdown of zero or more.
    const bool nonePending = std::all_of(m_ctx.records.begin(), m_ctx.records.end(),
                                         [](const SequenceRecord& record) { return record.relayCountdown < 0; });
    if (nonePending)
        SeverReconnectTimer.stop();
}

void ConnectionSupervisor::PingCallback(const TAsyncPingResult& result)
{
    m_ctx.links.wakeSequence();
    // The identifier is the slot plus one, as check passes it to ExecuteAsync; any identifier
    // outside the gate slots is dropped.
    const int slot = result.identifier - 1;
    if (slot < 0 || slot >= LinkShared::kGateSlots)
        return;
    // Queued rather than dropped: recreateEnded replays these results after the last re-creation.
    if (m_recreating > 0) {
        m_deferredPings.append(result);
        return;
    }
    SequenceRecord& record = m_ctx.records[static_cast<std::size_t>(slot)];
    TTComXDlg* link = m_ctx.gateLink(slot);
    // Only a ping sent from check is handled: step 28 with the zero length and code that send
    // records for a ping. A version check at step 28 has nonzero expectations and is judged by the
    // wait step instead.
    const bool waiting = record.step == 28 && record.expectedLength == 0 && record.expectedCode == 0;
    if (!link || !waiting)
        return;
    // Data seen since check cleared the flag counts as success even when the ping failed; step 26
    // returns the slot to idle.
    if (result.errorCode == 0 || link->dataSeen()) {
        if (link->isOpen()) {
            link->setIdlePingRounds(0);
            record.step = 26;
        }
        return;
    }
    link->LinkLog(QStringLiteral("Ping Result=") + QString::number(result.errorCode), LogDirection::ToGate);
    // Each failed round renews the reply mark, so the wait at step 28 does not time out and
    // reconnect before kFailedPingsBeforeReconnect rounds are used up.
    if (link->idlePingRounds() < kFailedPingsBeforeReconnect) {
        link->setIdlePingRounds(link->idlePingRounds() + 1);
        m_ctx.ticks.TickMark(TickTable::kReply + slot);
        return;
    }
    if (m_ctx.settings.relayServer)
        relayReset(slot);
    ClientSockReconnect(slot);
    link->setIdlePingRounds(0);
}

void ConnectionSupervisor::recreateEnded(int slot)
{
    --m_recreatingSlots[static_cast<std::size_t>(slot)];
    // The replay is queued only when the total reaches zero. It goes through the event loop so
    // that it runs after the code that started the re-creation has returned.
    if (--m_recreating > 0 || m_deferredPings.isEmpty())
        return;
    // After the tick that re-created the socket, as if the wait had held the results back.
    QMetaObject::invokeMethod(this, &ConnectionSupervisor::replayDeferredPings, Qt::QueuedConnection);
}

void ConnectionSupervisor::replayDeferredPings()
{
    // The list is emptied before the replay, so a result deferred again by a re-creation during it
    // lands in the new list, not in the one being walked.
    const QList<TAsyncPingResult> results = std::exchange(m_deferredPings, {});
    for (const TAsyncPingResult& result : results)
        PingCallback(result);
}

// Only slots listed in the error window are changed. With automatic reconnect the sequence
// reconnects them itself, so their step and timers are left as they are.
void ConnectionSupervisor::ConnectionImageClick()
{
    m_ctx.links.wakeSequence();
    for (int slot = 0; slot < LinkShared::kGateSlots; ++slot) {
        SequenceRecord& record = m_ctx.records[static_cast<std::size_t>(slot)];
        if (!record.listed)
            continue;
        record.listed = false;
        record.acknowledged = false;
        if (m_ctx.settings.autoReconnect)
            continue;
        record.step = 0;
        if (TTComXDlg* link = m_ctx.gateLink(slot))
            link->setConnectionAttempts(0);
        restartTimers(slot);
    }
}

void ConnectionSupervisor::errorWindowClosed()
{
    m_ctx.links.wakeSequence();
    for (int slot = 0; slot < LinkShared::kGateSlots; ++slot) {
        SequenceRecord& record = m_ctx.records[static_cast<std::size_t>(slot)];
        // Every slot shown in the window counts as acknowledged once the window is closed.
        record.acknowledged = record.listed;
        const TTComXDlg* link = m_ctx.gateLink(slot);
        if (!link || link->isConnected())
            continue;
        // A disconnected gate that has tried, or whose connection mark is over 5 s old, gets its
        // connection mark moved back by kTimerRestartMs.
        if (link->connectionAttempts() > 0 || m_ctx.ticks.TickElapsed(TickTable::kConnection + slot, 5000))
            m_ctx.ticks.TickMarkBack(TickTable::kConnection + slot, kTimerRestartMs);
    }
}

void ConnectionSupervisor::restartSlot(int slot)
{
    m_ctx.links.wakeSequence();
    if (m_ctx.settings.relayServer)
        ServerSockRecreate(slot);
    // Released before the reconnect, so that a gate the error window listed connects with its new
    // settings at once instead of keeping a closed socket.
    ConnectionImageClick();
    ClientSockReconnect(slot);
    // ClientSockReconnect may have set one attempt in its closed-socket branch. Resetting it keeps
    // connectionWait from sending the slot straight back to the error window.
    if (TTComXDlg* link = m_ctx.gateLink(slot))
        link->setConnectionAttempts(0);
    // Marked now: the new socket has the full 3 s of the connection wait before it is judged, and
    // without automatic reconnect a judgement while it connects would give the gate up.
    for (const int entry : {TickTable::kConnection, TickTable::kIdle, TickTable::kReply})
        m_ctx.ticks.TickMark(entry + slot);
}

void ConnectionSupervisor::restartTimers(int slot)
{
    // All three of the slot's marks are moved by the same amount; this is used when the error
    // window releases a slot.
    m_ctx.ticks.TickMarkBack(TickTable::kConnection + slot, kTimerRestartMs);
    m_ctx.ticks.TickMarkBack(TickTable::kIdle + slot, kTimerRestartMs);
    m_ctx.ticks.TickMarkBack(TickTable::kReply + slot, kTimerRestartMs);
}
