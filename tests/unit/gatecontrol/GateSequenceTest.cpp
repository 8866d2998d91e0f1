/*
 * Drives one GateSequence through SequenceBench tick by tick. Each test places a slot at a given
 * step, feeds gate replies into its link and moves the manual clock. It then checks the slot's
 * SequenceRecord, the transmitted hex in the link log, and the calls recorded by the fake host and
 * ping. Ticks are explicit calls of the connect-check handler, so no timing depends on a running
 * event loop. Case tables build a fresh bench per row, so the rows stay independent.
 */
#include "SequenceBench.h"

#include "counting/CountFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Each int is narrowed to char, so values above 0x7F keep their byte pattern in the array.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray data;
    for (const int value : values)
        data.append(static_cast<char>(value));
    return data;
}

// Reply data for a ROM version request: the code byte 0x90 followed by the version text.
QByteArray romReply(const char* version)
{
    return bytes({0x90}) + QByteArray(version);
}

} // namespace

TEST(GateSequence, VersionCharactersDecideTheWordLayout)
{
    struct Case
    {
        const char* version;
        bool before;
        bool after;
    };
    // Versions starting with 129 and 140 are expected to select the word layout and 135 to clear
    // it. 099 leaves whatever was set, so it is tried from both starting values.
    const Case cases[] = {{"129-01.00", false, true},
                          {"135-01.00", true, false},
                          {"140-01.00", false, true},
                          {"099-01.00", false, false},
                          {"099-01.00", true, true}};
    for (const Case& c : cases) {
        SequenceBench bench;
        bench.record(0).wordLayout = c.before;
        bench.awaitRomVersion();
        // ASSERT stops a case whose set-up did not reach step 3, since the reply would otherwise
        // be read by another step.
        ASSERT_EQ(bench.record(0).step, 3);
        bench.reply(0, '0', romReply(c.version));
        bench.tick();
        EXPECT_EQ(bench.record(0).step, 4) << c.version;
        EXPECT_EQ(bench.record(0).wordLayout, c.after) << c.version;
    }
}

TEST(GateSequence, NackGoesOneStepBackAndResendsAfterTheSlotsDelay)
{
    // Slot 2 of three active slots, with a start delay of 1. The send on the tick at 1200 ms is
    // the one the resend is timed from.
    SequenceBench bench(3);
    bench.connect(2);
    bench.record(2).step = 2;
    bench.record(2).startDelay = 1;
    bench.advance(1200);
    bench.tick();
    ASSERT_EQ(bench.record(2).step, 3);
    bench.reply(2, '1', romReply("135-01.00"));
    bench.tick();
    EXPECT_EQ(bench.record(2).step, 2);
    EXPECT_EQ(bench.logLines(QStringLiteral(":[TX]  NACK 受信")), 1);
    // 100 x 2 + 1000 x 1 ms after the previous send.
    bench.advance(1199);
    bench.tick();
    EXPECT_EQ(bench.record(2).step, 2);
    // One more millisecond completes the gap after the send, so this tick resends and the slot is
    // at step 3 again.
    bench.advance(1);
    bench.tick();
    EXPECT_EQ(bench.record(2).step, 3);
}

TEST(GateSequence, AnswerSurvivesACountFrameThatArrivesBeforeTheTick)
{
    // The gate pushes a visitor count right after its answer, so LastReply holds the 'G' frame
    // when the sequence looks; the answer and its version characters must not be lost.
    const QByteArray countFrame = bytes({0x81}) + QByteArray(36, '\0');
    // '0' accepts the 129 version and sets the word layout. '1' is a NACK, so the slot goes back
    // to step 2 and the layout stays false.
    for (const char answer : {'0', '1'}) {
        SequenceBench bench;
        bench.awaitRomVersion();
        ASSERT_EQ(bench.record(0).step, 3);
        bench.reply(0, answer, romReply("129-01.00"));
        bench.reply(0, 'G', countFrame);
        // Confirms the count frame really displaced the answer, so the case under test is reached.
        ASSERT_EQ(bench.gate(0).LastReply(2), 'G');
        bench.tick();
        EXPECT_EQ(bench.record(0).step, answer == '0' ? 4 : 2) << answer;
        EXPECT_EQ(bench.record(0).wordLayout, answer == '0') << answer;
    }
}

TEST(GateSequence, DropRepairedByTheLinkBeforeTheTickRestartsTheStartUp)
{
    SequenceBench bench;
    bench.connect(0);
    // The tick from step 26 moves on to 27, which is the state the drop interrupts.
    bench.record(0).step = 26;
    bench.record(0).startDelay = 0;
    bench.tick();
    ASSERT_EQ(bench.record(0).step, 27);
    // The link's own retry reconnects between two ticks: the reader may have restarted.
    bench.gate(0).setConnected(false);
    bench.gate(0).setConnected(true);
    // Although the link reports connected at this tick, the bounce in between restarts the
    // start-up at step 1 with a start delay of 5.
    bench.tick();
    EXPECT_EQ(bench.record(0).step, 1) << "start-up again on the live connection";
    EXPECT_EQ(bench.record(0).startDelay, 5);
    EXPECT_EQ(bench.waits, 0) << "the socket is not re-created";
    // Three further ticks leave it at step 2, so the single drop did not restart it a second time.
    bench.tick(3);
    EXPECT_EQ(bench.record(0).step, 2) << "the drop is counted once";
}

TEST(GateSequence, NoReplyWithinThreeSeconds)
{
    struct Case
    {
        const char* name;
        bool closing;
        bool busy;
        int step;
    };
    // A connected gate is reconnected; during shutdown or while the tag view is busy the reply is given up.
    const Case cases[] = {{"reconnect", false, false, 0}, {"closing", true, false, 4}, {"busy", false, true, 4}};
    for (const Case& c : cases) {
        SequenceBench bench;
        bench.awaitRomVersion();
        ASSERT_EQ(bench.record(0).step, 3);
        // The closing case is staged by starting the close timer with a long interval.
        if (c.closing)
            bench.closeTimer.start(100000);
        bench.host.busy = c.busy;
        // At 2999 ms the reply is still awaited; the 3000th millisecond is the first that ends the
        // wait.
        bench.advance(2999);
        bench.tick();
        EXPECT_EQ(bench.record(0).step, 3) << c.name;
        bench.advance(1);
        bench.tick();
        EXPECT_EQ(bench.record(0).step, c.step) << c.name;
        // Only the reconnect case drops the link. It waits once for a re-created socket, counted
        // in waits, and gets the longer start delay of 5.
        if (c.step == 0) {
            EXPECT_EQ(bench.record(0).startDelay, 5) << "a new connection waits longer";
            EXPECT_TRUE(bench.gate(0).reconnectPending());
            EXPECT_FALSE(bench.gate(0).isConnected());
            EXPECT_EQ(bench.waits, 1);
        }
    }
}

TEST(GateSequence, ModeBytesAreReadOnceAndBitFourClearedForTagReading)
{
    for (const bool countOnly : {false, true}) {
        SequenceBench bench;
        bench.settings.countOnly = countOnly;
        bench.connect(0);
        bench.record(0).step = 4;
        bench.tick();
        ASSERT_EQ(bench.record(0).step, 5);
        // Of the mode bytes, the values 0x01 at index 1 and 0x14 at index 3 are the ones expected
        // back. Without countOnly, bit 4 is cleared (0x14 & ~0x10 = 0x04), and the write logged at
        // the next tick ends with that byte.
        bench.reply(0, '0', bytes({0x00, 0x01, 0x02, 0x14, 0, 0, 0, 0, 0}));
        bench.tick();
        EXPECT_EQ(bench.record(0).step, 6);
        EXPECT_EQ(bench.record(0).m1, 0x01);
        EXPECT_EQ(bench.record(0).m3, countOnly ? 0x14 : 0x04);
        bench.tick();
        EXPECT_TRUE(bench.logged(countOnly ? QStringLiteral("02 00 4E 04 00 00 02 14")
                                           : QStringLiteral("02 00 4E 04 00 00 02 04")));
        // After a reconnect step 4 goes straight to the mode write.
        bench.record(0).step = 4;
        bench.tick();
        EXPECT_EQ(bench.record(0).step, 6);
    }
}

TEST(GateSequence, AisleCountFromByteOrWordLayout)
{
    struct Case
    {
        bool word;
        QByteArray data;
        int aisles;
    };
    // The byte-layout cases differ only in their second byte, 0x06 giving 3 aisles and 0x00 giving
    // 1. The word-layout case expects 7 from its five bytes.
    const Case cases[] = {{false, bytes({0xB4, 0x06}), 3},
                          {false, bytes({0xB4, 0x00}), 1},
                          {true, bytes({0x70, 0x14, 0x01, 0x00, 0x0E}), 7}};
    for (const Case& c : cases) {
        SequenceBench bench;
        bench.connect(0);
        bench.record(0).wordLayout = c.word;
        bench.record(0).step = 12;
        // This tick sends the request from step 12. The next tick reads the reply, lands at 14,
        // stores the count in the count model too and starts timer 1 once.
        bench.tick();
        bench.reply(0, '0', c.data);
        bench.tick();
        EXPECT_EQ(bench.record(0).step, 14);
        EXPECT_EQ(bench.record(0).aisleCount, c.aisles);
        EXPECT_EQ(bench.counts.aisleCount(0), c.aisles);
        EXPECT_EQ(bench.host.timer1Starts, 1);
    }
}

TEST(GateSequence, SteadyStatePingsEveryThreeSecondsAndChecksTheVersionOnceAMinute)
{
    SequenceBench bench;
    bench.connect(0);
    bench.record(0).step = 26;
    // Marks slot 0's check tick now, so the minute until the version check runs from the start of
    // the loop.
    bench.ticks.TickMark(TickTable::kCheck + 0);
    int versionChecks = 0;
    for (int ms = 0; ms < 60500; ++ms) {
        bench.tick();
        SequenceRecord& record = bench.record(0);
        // Step 28 expecting code 0x90 is the version check and gets a ROM reply. Step 28 expecting
        // 0 is a ping wait and gets a ping answer for identifier 1.
        if (record.step == 28 && record.expectedCode == 0x90 && bench.gate(0).ReplyStatus() == 0) {
            ++versionChecks;
            bench.reply(0, '0', romReply("135-01.00"));
        }
        if (record.step == 28 && record.expectedCode == 0) {
            TAsyncPingResult answered;
            answered.identifier = 1;
            bench.supervisor.PingCallback(answered);
        }
        bench.advance(1);
    }
    EXPECT_EQ(versionChecks, 1);
    // Every 3 s and a tick or two: pings from 3 s to 57 s, the version check after 60 s.
    EXPECT_EQ(bench.ping.calls.size(), 19);
    // Identifier 1 belongs to slot 0, and the host is the gate row's loopback address.
    EXPECT_EQ(bench.ping.calls.first(), std::make_pair(1, QStringLiteral("127.0.0.1")));
    EXPECT_NE(bench.record(0).step, 0) << "the healthy gate was never reconnected";
}

TEST(GateSequence, WithoutPingsAHealthyGateWaitsForItsVersionCheck)
{
    SequenceBench bench;
    // Every ping request reports false, as if pinging could not run.
    bench.ping.available = false;
    bench.connect(0);
    bench.record(0).step = 26;
    bench.ticks.TickMark(TickTable::kCheck + 0);
    for (int ms = 0; ms < 20000; ++ms) {
        bench.tick();
        bench.advance(1);
    }
    // 20 s at one try every 3 s gives at least 6 calls.
    EXPECT_GE(bench.ping.calls.size(), 6);
    EXPECT_GE(bench.record(0).step, 26) << "never reconnected for want of a ping answer";
    EXPECT_EQ(bench.waits, 0);
}

TEST(GateSequence, ConnectionWaitTriesEveryThreeSecondsThenListsTheGate)
{
    SequenceBench bench(2);
    // Both slots' connection and reply ticks start now, so the waits below count from time 0.
    bench.ticks.TickMark(TickTable::kConnection + 0);
    bench.ticks.TickMark(TickTable::kConnection + 1);
    bench.ticks.TickMark(TickTable::kReply + 0);
    bench.ticks.TickMark(TickTable::kReply + 1);
    bench.gate(0).RecreateClientSocket();
    // At 3 s a reconnect is pending but no error is shown yet. At 10 s in total, the error names
    // both short names at point size 24 and slot 0 is marked listed.
    bench.advance(3000);
    bench.tick();
    EXPECT_TRUE(bench.gate(0).reconnectPending());
    EXPECT_FALSE(bench.host.errorShown);
    bench.advance(7000);
    bench.tick();
    EXPECT_TRUE(bench.host.errorShown);
    EXPECT_EQ(bench.host.errorText, QStringLiteral("A及び\rBが\r接続されていません!!"));
    EXPECT_EQ(bench.host.errorFont, 24);
    EXPECT_TRUE(bench.record(0).listed);
    bench.gate(0).setConnected(true);
    bench.gate(1).setConnected(true);
    // Once both links connect, one tick starts both slots at step 1.
    bench.tick();
    EXPECT_EQ(bench.record(0).step, 1);
    EXPECT_EQ(bench.record(1).step, 1);
}

TEST(GateSequence, AlarmPatternBySelectorAndMarking)
{
    for (const int selector : {0, 1}) {
        SequenceBench bench;
        bench.connect(0);
        // Selector 1 and selector 0 choose the two alarm patterns checked in the log after the
        // tick.
        bench.host.selector = selector;
        bench.record(0).step = 26;
        ASSERT_TRUE(bench.sequence.requestAlarm(0));
        EXPECT_FALSE(bench.sequence.requestAlarm(0)) << "only taken at 26";
        bench.tick();
        EXPECT_TRUE(
            bench.logged(selector == 1 ? QStringLiteral("47 04 26 7A 10 00") : QStringLiteral("47 04 26 79 10 00")));
        // Sending an alarm restarts the grid update timer once.
        EXPECT_EQ(bench.host.gridRestarts, 1);
        // A reply echoing 0x26 marks slot 0's alarms handled, and the following tick returns the
        // slot to 26.
        bench.reply(0, '0', bytes({0x26}));
        bench.tick();
        EXPECT_EQ(bench.host.alarmsHandled, QList<int>{0});
        bench.tick();
        EXPECT_EQ(bench.record(0).step, 26);
    }
}

TEST(GateSequence, AlarmLeavesAtOnceWhileTheTimerRunsAndOnTheTickOtherwise)
{
    struct Case
    {
        const char* name;
        bool timerRunning;
        bool connected;
        bool sentAtOnce;
    };
    const Case cases[] = {
        {"steady state", true, true, true},
        {"timer stopped (closing)", false, true, false},
        {"link dropped since the last tick", true, false, false},
    };
    for (const Case& c : cases) {
        SequenceBench bench;
        bench.connect(0);
        bench.record(0).step = 26;
        // The first tick at 26 may move the slot on, so it is put back at 26 before the request.
        bench.tick();
        bench.record(0).step = 26;
        if (!c.timerRunning)
            bench.connectCheckTimer.stop();
        bench.gate(0).setConnected(c.connected);
        // Only with the timer running and the link up is the alarm sent inside requestAlarm,
        // leaving the slot at 31. Otherwise it waits at kAlarm for the tick.
        ASSERT_TRUE(bench.sequence.requestAlarm(0)) << c.name;
        EXPECT_EQ(bench.logged(QStringLiteral("47 04 26 79 10 00")), c.sentAtOnce) << c.name;
        EXPECT_EQ(bench.record(0).step, c.sentAtOnce ? 31 : SequenceRecord::kAlarm) << c.name;
    }
}

TEST(GateSequence, ShutdownWritesZeroCountsThenRestartsTheReader)
{
    SequenceBench bench;
    bench.connect(0);
    CountRecord last;
    // A count of 5 makes the zeroing visible.
    last.in[0] = 5;
    bench.counts.setLastValues(0, last, true);
    bench.closeTimer.start(100000);
    bench.record(0).step = SequenceRecord::kShutdown;
    bench.tick();
    // The first shutdown tick sends the zero write.
    EXPECT_TRUE(bench.logged(QStringLiteral("02 00 47 25 28 00 00")));
    bench.reply(0, '0', bytes({0x28}));
    // Two ticks after the 0x28 reply the stored base is zero and the slot waits at 1003. The next
    // tick reaches kShutdownDone and logs the reader restart.
    bench.tick(2);
    EXPECT_EQ(bench.counts.lastValues(0).in[0], 0u);
    EXPECT_EQ(bench.record(0).step, 1003);
    bench.tick();
    EXPECT_EQ(bench.record(0).step, SequenceRecord::kShutdownDone);
    EXPECT_TRUE(bench.logged(QStringLiteral("02 00 4E 01 9D")));
}

// The zero write makes the gate forget what it counted, so the counts must be on disk before it goes out,
// after every count it still reports, and with the zeroed base once it has taken the write.
TEST(GateSequence, ShutdownStoresTheCountsBeforeTheGateForgetsThem)
{
    TempFolder temp;
    SequenceBench bench;
    CountFiles files(bench.counts, bench.clock, temp.path());
    const auto entries = [](std::int32_t in) {
        CountRecord record;
        record.in[0] = in;
        return record;
    };
    struct Stored
    {
        int events = 0;
        std::int32_t lastIn = -1;
    };
    // Reads the count files into a fresh model on each call, so each check sees only what is on
    // disk.
    const auto stored = [&] {
        CountModel model(bench.clock);
        CountFiles reader(model, bench.clock, temp.path());
        reader.Read_PC_file();
        return Stored{model.eventCount(), model.lastValues(0).in[0]};
    };
    bench.connect(0);
    // With a base of 10 and a received 15, the first shutdown tick must already have stored that
    // one event with 15.
    bench.counts.setLastValues(0, entries(10), true);
    bench.counts.CountValuesReceived(0, entries(15));
    bench.closeTimer.start(100000);
    bench.record(0).step = SequenceRecord::kShutdown;

    bench.tick();
    ASSERT_TRUE(bench.logged(QStringLiteral("02 00 47 25 28 00 00")));
    EXPECT_EQ(stored().events, 1);
    EXPECT_EQ(stored().lastIn, 15);

    // A count arriving while the write is outstanding is stored at once as a second event.
    bench.counts.CountValuesReceived(0, entries(17));
    EXPECT_EQ(stored().events, 2);
    EXPECT_EQ(stored().lastIn, 17);

    bench.reply(0, '0', bytes({0x28}));
    // After the gate takes the write, the stored base becomes 0 and no event is added.
    bench.tick(2);
    EXPECT_EQ(bench.record(0).step, 1003);
    EXPECT_EQ(stored().events, 2);
    EXPECT_EQ(stored().lastIn, 0);
}

TEST(GateSequence, SilentGateStillFinishesItsShutdown)
{
    SequenceBench bench;
    bench.connect(0);
    bench.closeTimer.start(100000);
    bench.record(0).step = SequenceRecord::kShutdown;
    bench.tick();
    // With no reply at all, three ticks 3000 ms later still reach kShutdownDone.
    bench.advance(3000);
    bench.tick(3);
    EXPECT_EQ(bench.record(0).step, SequenceRecord::kShutdownDone);
}

TEST(GateSequence, DeferredStartWaitsForTheNetwork)
{
    SequenceBench bench;
    bench.shared.connectionsDeferred = true;
    // While the network is not ready, the tick keeps polling at 1000 ms and recreates no link.
    bench.host.ready = false;
    bench.tick();
    EXPECT_EQ(bench.connectCheckTimer.interval(), 1000);
    EXPECT_TRUE(bench.connectCheckTimer.isActive());
    EXPECT_EQ(bench.host.linkRecreations, 0);
    bench.host.ready = true;
    // Once ready, the links are recreated once and deferral ends. The timer drops to 1 ms and the
    // connection tick is stamped with the current time.
    bench.tick();
    EXPECT_EQ(bench.host.linkRecreations, 1);
    EXPECT_FALSE(bench.shared.connectionsDeferred);
    EXPECT_EQ(bench.connectCheckTimer.interval(), 1);
    EXPECT_EQ(bench.ticks.stamp(TickTable::kConnection), bench.clock.tickMs());
}

TEST(GateSequence, RfPauseButtonFollowsTheShownGate)
{
    struct Case
    {
        int shown;
        int step;
        bool enabled;
    };
    // The button is expected on for the shown slot 0 at steps 26 and 32. It is off at 13 and 33,
    // and off when no slot is shown (-1).
    const Case cases[] = {{0, 26, true}, {0, 32, true}, {0, 13, false}, {0, 33, false}, {-1, 26, false}};
    for (const Case& c : cases) {
        SequenceBench bench;
        bench.connect(0);
        bench.host.busy = true; // keeps the idle steps where they are
        bench.host.activeSlot = c.shown;
        bench.record(0).step = c.step;
        // Starting from the opposite value forces the first tick to change it. The second tick
        // must leave it alone, so rfChanges stays 1.
        bench.host.rfEnabled = !c.enabled;
        bench.tick();
        EXPECT_EQ(bench.host.rfEnabled, c.enabled) << c.step;
        bench.tick();
        EXPECT_EQ(bench.host.rfChanges, 1) << "set only when it differs";
    }
}
