#pragma once

#include "gatecontrol/GateControlContext.h"

#include <cstdint>

class ConnectionSupervisor;
class PingService;

// The start-up and connection-check sequence of the 15 gate slots, one step per slot and tick of
// ConnectCheckTimer. Other subsystems move a slot to the fixed steps of SequenceRecord.
class GateSequence final
{
public:
    static constexpr int kReplyLimitMs = 3000;
    static constexpr int kIdleMs = 3000;
    // A gate that has not finished its shutdown after 100 minutes no longer holds the close.
    static constexpr std::uint32_t kShutdownLimitMs = 6000000;
    static constexpr int kPingTimeoutMs = 2500;
    static constexpr int kFirstConnectMs = 10000;
    static constexpr int kTriedMs = 5000;
    static constexpr int kDeferredIntervalMs = 1000;
    static constexpr int kMaxStartDelay = 20;
    // Longest sleep of the timer: a deadline that moved nearer without a wake (the clock jumped, a
    // mark set back) is still seen within this time.
    static constexpr std::uint32_t kMaxSleepMs = 50;

    // Sleeping: after each tick the timer sleeps until the earliest moment a slot can act, and
    // wake() brings the tick forward. EveryMillisecond ticks every millisecond, whatever is due.
    enum class TimerMode
    {
        Sleeping,
        EveryMillisecond
    };

    GateSequence(const GateControlContext& context, ConnectionSupervisor& supervisor, PingService& ping,
                 TimerMode mode = TimerMode::Sleeping);
    ~GateSequence();
    GateSequence(const GateSequence&) = delete;
    GateSequence& operator=(const GateSequence&) = delete;

    void ConnectCheckTimerTimer();
    // Something outside the tick may let a slot act before the timer is due: tick at once.
    void wake();
    // The tick at which ConnectCheckTimer runs next.
    std::uint32_t dueTick() const { return m_dueTick; }

    // Entry points of the tag processing, buzzer, RF pause and close query.
    // An alarm is taken only while the slot idles at step 26; returns whether it was.
    bool requestAlarm(int slot);
    void startRfPause(int slot);
    void startRfResume(int slot);
    // The close query: connected gates past step 11 go to their shutdown steps and every other slot
    // counts as not connected at step 0; true when a gate shuts down (the close then waits).
    bool startShutdown();
    // Whether every connected gate has finished its shutdown or had its 100 minutes.
    bool shutdownFinished() const;

private:
    bool linkStart();
    void connectionLossCheck(int slot);
    void runStep(int slot);
    void send(int slot, int length, std::uint8_t code);
    static bool isWaitStep(int step);
    void waitStep(int slot);
    // Where an accepted reply is read: LastReply, or the answer kept since the send.
    enum class ReplySource
    {
        LastReply,
        Answer
    };
    enum class ReplyOutcome
    {
        None,
        AcceptedLastReply,
        AcceptedAnswer,
        Nack
    };
    ReplyOutcome awaitedReply(int slot) const;
    void onAccept(int slot, ReplySource source);
    void connectionWait(int slot);
    void composeErrorWindow();
    // Version characters DATA[1..3] of the ROM version reply.
    void wordLayoutRule(int slot, std::uint8_t first, std::uint8_t second, std::uint8_t third);
    void gateIsUp(int slot);
    // Steps 22 and 41: gate is up, then the read loop unless counting only.
    void startReadLoop(int slot, int nextWithLoop, int nextWithout);
    void idle(int slot);
    void check(int slot);
    void updateRfPauseButton();
    bool relaying() const;
    bool quiet() const;
    void arm(std::uint32_t ms);
    // Milliseconds until the earliest slot can act without an outside event; 0 when one can now.
    std::uint32_t msUntilDue() const;
    std::uint32_t slotMsUntilDue(int slot) const;

    GateControlContext m_ctx;
    ConnectionSupervisor& m_supervisor;
    PingService& m_ping;
    TimerMode m_mode;
    bool m_ticking = false;
    bool m_wokenInTick = false;
    std::uint32_t m_dueTick = 0;
};
