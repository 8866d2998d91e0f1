/*
 * Runs the same 70-second scripted scenario for three gates twice, once with the every-millisecond
 * timer and once with the sleeping timer, and requires identical transmit traces. ScriptedGates
 * keeps events on a millisecond multimap and answers each transmitted gate frame and ping found in
 * the log. It also reconnects dropped gates and ticks the sequence only when its due tick comes.
 * The trace records the millisecond of every send and ping, and the test also checks that the
 * script reached each staged behaviour.
 */
#include "SequenceBench.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using TimerMode = GateSequence::TimerMode;

constexpr int kGates = 3;
// Simulated time per run. The ping constants delay ping results, and kReconnectMs is the gap
// before a lost gate comes back.
constexpr std::uint32_t kRunMs = 70000;
constexpr int kPingAnswerMs = 2;
constexpr int kPingTimeoutMs = 2500;
constexpr int kReconnectMs = 30;

// Half-open time range [from, to) in simulated milliseconds.
struct Window
{
    std::uint32_t from;
    std::uint32_t to;
    bool contains(std::uint32_t ms) const { return ms >= from && ms < to; }
};

// Simulated gates that answer whatever the sequence sends, with scripted misbehaviour: gate 1
// refuses its first EEPROM read once (NACK) and stops answering pings for a while, gate 2 is silent
// during its first start-up, gate 0 loses its connection; every gate pushes counts; tags and an RF
// pause move slots from outside. What the sequence sends, and when, is the trace.
class ScriptedGates
{
public:
    explicit ScriptedGates(TimerMode mode) : m_bench(kGates, mode)
    {
        m_bench.settings.connectCheckMinutes = 1;
        for (int slot = 0; slot < kGates; ++slot) {
            // Each gate's reply and connection ticks start at 0.
            m_bench.ticks.TickMark(TickTable::kReply + slot);
            m_bench.ticks.TickMark(TickTable::kConnection + slot);
        }
        at(50, [this] { m_bench.connect(0); });
        at(120, [this] { m_bench.connect(1); });
        at(4200, [this] { m_bench.connect(2); });
        at(33000, [this] { detectTag(0); });
        at(40000, [this] { m_bench.gate(0).setConnected(false); });
        at(45000, [this] { detectTag(2); });
        at(61000, [this] { m_bench.sequence.startRfPause(2); });
        at(63000, [this] { m_bench.sequence.startRfResume(2); });
        // From 10 s on, every 700 ms each connected gate pushes a count frame, giving 86 pushes by
        // 69.5 s.
        for (std::uint32_t ms = 10000; ms < kRunMs; ms += 700)
            at(ms, [this] {
                for (int slot = 0; slot < kGates; ++slot)
                    if (m_bench.gate(slot).isConnected())
                        m_bench.reply(slot, 'G', QByteArray(1, char(0x81)) + QByteArray(36, '\0'));
            });
    }

    QStringList run()
    {
        for (std::uint32_t ms = 0; ms < kRunMs; ++ms) {
            // Events due this millisecond run in insertion order; events they schedule for later
            // times wait for those times.
            const auto due = m_events.equal_range(ms);
            for (auto event = due.first; event != due.second; ++event)
                event->second();
            reconnectLostGates(ms);
            buzzerTick();
            // Casting the difference to signed keeps the comparison right across a wrap of the
            // 32-bit clock. m_ticks counts only the ticks that actually run.
            if (ms == 0 || static_cast<std::int32_t>(m_bench.clock.tickMs() - m_bench.sequence.dueTick()) >= 0) {
                m_bench.tick();
                ++m_ticks;
                // Replies are planned right after each tick, from what that tick logged.
                answerWhatWasSent(ms);
            }
            m_bench.advance(1);
        }
        return m_trace;
    }

    int ticks() const { return m_ticks; }

private:
    void at(std::uint32_t ms, std::function<void()> event) { m_events.emplace(ms, std::move(event)); }

    // A detected tag starts the buzzer, which asks for the gate's alarm on each of its 1 ms ticks
    // until the gate idles at 26; production wakes the sequence at its start and on each tick.
    void detectTag(int slot)
    {
        m_alarmPending[slot] = true;
        m_bench.host.buzzer = true;
        m_bench.shared.wakeSequence();
    }
    // Each millisecond while the buzzer sounds, retries requestAlarm for every pending slot; the
    // buzzer stops once none is pending.
    void buzzerTick()
    {
        if (!m_bench.host.buzzer)
            return;
        bool pending = false;
        for (int slot = 0; slot < kGates; ++slot) {
            if (m_alarmPending[slot] && m_bench.sequence.requestAlarm(slot))
                m_alarmPending[slot] = false;
            pending = pending || m_alarmPending[slot];
        }
        m_bench.host.buzzer = pending;
        m_bench.shared.wakeSequence();
    }

    // The gate is up again shortly after the program dropped or re-created its connection.
    void reconnectLostGates(std::uint32_t ms)
    {
        // A gate is brought back only after it has been connected once. m_reconnecting keeps one
        // pending reconnect per gate, due kReconnectMs later.
        for (int slot = 0; slot < kGates; ++slot) {
            if (!m_everConnected[slot] && m_bench.gate(slot).isConnected())
                m_everConnected[slot] = true;
            if (m_everConnected[slot] && !m_bench.gate(slot).isConnected() && !m_reconnecting[slot]) {
                m_reconnecting[slot] = true;
                at(ms + kReconnectMs, [this, slot] {
                    m_reconnecting[slot] = false;
                    m_bench.connect(slot);
                });
            }
        }
    }

    void answerWhatWasSent(std::uint32_t ms)
    {
        const QStringList& lines = m_bench.log.lines();
        // m_linesSeen keeps its position across calls, so each log line is traced and answered
        // only once.
        for (; m_linesSeen < lines.size(); ++m_linesSeen) {
            const QString& line = lines[m_linesSeen];
            if (!line.contains(QStringLiteral(":[TX]  ")))
                continue;
            m_trace << QString::number(ms) + QLatin1Char(' ') + line;
            // Only frames sent on a gate link, whose lines contain " C: G<slot>:[TX]  02 ", get a
            // reply.
            for (int slot = 0; slot < kGates; ++slot)
                if (line.contains(QStringLiteral(" C: G%1:[TX]  02 ").arg(slot)))
                    scheduleReply(slot, ms);
        }
        for (; m_pingsSeen < m_bench.ping.calls.size(); ++m_pingsSeen) {
            // Ping identifiers are slot + 1.
            const int slot = m_bench.ping.calls[m_pingsSeen].first - 1;
            m_trace << QStringLiteral("%1 ping %2").arg(ms).arg(slot);
            // Gate 1's pings sent between 20 s and 52 s time out after 2500 ms; all other pings
            // are answered after 2 ms.
            const bool fails = slot == 1 && Window{20000, 52000}.contains(ms);
            at(ms + (fails ? kPingTimeoutMs : kPingAnswerMs), [this, slot, fails] {
                TAsyncPingResult result;
                result.identifier = slot + 1;
                result.errorCode = fails ? TAsyncPingResult::kTimedOut : 0;
                m_bench.supervisor.PingCallback(result);
            });
        }
    }

    void scheduleReply(int slot, std::uint32_t ms)
    {
        const SequenceRecord& record = m_bench.record(slot);
        // Gate 2 ignores everything sent between 1 s and 4.5 s.
        if (slot == 2 && Window{1000, 4500}.contains(ms))
            return;
        char command = '0';
        if (slot == 1 && record.expectedCode == 0xB4 && !m_nacked) {
            m_nacked = true;
            command = '1';
        }
        QByteArray data;
        // The reply starts with the expected code. A 0x90 request gets a ROM version; otherwise
        // the expected length is filled with 0x01 after the code, or no data is sent when no
        // length is expected.
        if (record.expectedCode == 0x90)
            data = QByteArray(1, char(0x90)) + QByteArray("135-01.00");
        else if (record.expectedLength > 0)
            data = QByteArray(1, char(record.expectedCode)) + QByteArray(record.expectedLength - 1, char(0x01));
        // Replies arrive 4, 7 and 10 ms after the send for gates 0, 1 and 2, and only if the link
        // is still up.
        at(ms + 4 + 3 * static_cast<std::uint32_t>(slot), [this, slot, command, data] {
            if (m_bench.gate(slot).isConnected())
                m_bench.reply(slot, command, data);
        });
    }

    SequenceBench m_bench;
    std::multimap<std::uint32_t, std::function<void()>> m_events;
    QStringList m_trace;
    qsizetype m_linesSeen = 0;
    qsizetype m_pingsSeen = 0;
    int m_ticks = 0;
    bool m_nacked = false;
    std::array<bool, kGates> m_everConnected{};
    std::array<bool, kGates> m_reconnecting{};
    std::array<bool, kGates> m_alarmPending{};
};

} // namespace

TEST(SequenceTimerMode, SleepingSendsWhatTheMillisecondTimerSendsAtTheSameTicks)
{
    ScriptedGates everyMs(TimerMode::EveryMillisecond);
    ScriptedGates sleeping(TimerMode::Sleeping);
    // Each ScriptedGates has its own bench; the every-millisecond run supplies the expected trace.
    const QStringList expected = everyMs.run();
    const QStringList actual = sleeping.run();

    // The script reached every behaviour it stages.
    const auto sent = [&expected](const QString& text) { return expected.filter(text).size(); };
    // These counts prove the script reached its NACK, ping results, both alarms, gate 0's pings,
    // and the RF pause and resume.
    EXPECT_GE(sent(QStringLiteral("NACK 受信")), 1);
    EXPECT_GE(sent(QStringLiteral("Ping Result=")), 2);
    EXPECT_EQ(sent(QStringLiteral("47 04 26 7")), 2) << "alarms";
    EXPECT_GE(sent(QStringLiteral("ping 0")), 10);
    EXPECT_EQ(sent(QStringLiteral(" C: G2:[TX]  02 00 4E 02 9E")), 2) << "RF pause and resume";

    EXPECT_EQ(actual, expected);
    // The sleeping timer must tick less than a twentieth as often as the millisecond timer.
    EXPECT_LT(sleeping.ticks() * 20, everyMs.ticks()) << "the sleeping timer hardly sleeps";
}
