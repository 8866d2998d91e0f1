/*
 * Checks BuzzerTick, which walks the detected-tag list against fifteen gate sequence records and
 * returns whether any tag still waits for its alarm. For each waiting tag whose gate record sits
 * at step 26, it moves that record to step 30. A record at another step, or one expecting a
 * length-10 reply with code 0x90, is left alone, though the tag still counts as pending.
 */
#include "tags/BuzzerTick.h"
#include "tags/DetectedTagList.h"

#include <gtest/gtest.h>

namespace {

// A tag on the given gate with its external and handled flags at their defaults, which BuzzerTick
// counts as waiting.
DetectedTag waiting(int gate)
{
    DetectedTag tag;
    tag.gate = static_cast<std::uint8_t>(gate);
    return tag;
}

// Every record starts at step 26, the only step from which these tests see BuzzerTick move a gate
// on to 30.
std::array<SequenceRecord, 15> idleGates()
{
    std::array<SequenceRecord, 15> sequences{};
    for (auto& s : sequences)
        s.step = 26;
    return sequences;
}

TEST(BuzzerTickTest, WaitingGatesGetTheAlarmWhenIdle)
{
    DetectedTagList tags;
    tags.append(waiting(0));
    tags.append(waiting(3));
    auto sequences = idleGates();
    // Gate 3 is busy at step 28, so this tick moves only gate 0; once gate 3 drops back to 26, the
    // next tick picks it up.
    sequences[3].step = 28;

    EXPECT_TRUE(BuzzerTick(tags, sequences));
    EXPECT_EQ(sequences[0].step, 30);
    EXPECT_EQ(sequences[3].step, 28);

    sequences[3].step = 26;
    EXPECT_TRUE(BuzzerTick(tags, sequences));
    EXPECT_EQ(sequences[3].step, 30);

    // Both alarms answered: nothing waits any more and the buzzer stops.
    tags.markAlarmsHandled(0);
    tags.markAlarmsHandled(3);
    sequences = idleGates();
    EXPECT_FALSE(BuzzerTick(tags, sequences));
    EXPECT_EQ(sequences[0].step, 26);
    EXPECT_EQ(sequences[3].step, 26);
}

TEST(BuzzerTickTest, RecordsThatDoNotWait)
{
    const struct
    {
        const char* name;
        bool external;
        bool handled;
        int expectedLength;
        std::uint8_t expectedCode;
        bool pending;
        int stepAfter;
    } cases[] = {
        {"waiting", false, false, 0, 0, true, 30},
        {"external", true, false, 0, 0, false, 26},
        {"alarm handled", false, true, 0, 0, false, 26},
        {"gate expecting its version reply", false, false, 10, 0x90, true, 26},
        {"other expected reply", false, false, 10, 0x26, true, 30},
        {"version code with another length", false, false, 9, 0x90, true, 30},
    };
    // Each case puts one tag on gate 7. External tags and handled alarms neither count as pending
    // nor move the step. Only the exact pair of length 10 and code 0x90 holds the step while still
    // reporting pending.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DetectedTagList tags;
        DetectedTag tag = waiting(7);
        tag.external = c.external;
        tag.alarmHandled = c.handled;
        tags.append(tag);
        auto sequences = idleGates();
        sequences[7].expectedLength = c.expectedLength;
        sequences[7].expectedCode = c.expectedCode;
        EXPECT_EQ(BuzzerTick(tags, sequences), c.pending);
        EXPECT_EQ(sequences[7].step, c.stepAfter);
    }
}

TEST(BuzzerTickTest, EmptyListStopsTheBuzzer)
{
    DetectedTagList tags;
    auto sequences = idleGates();
    EXPECT_FALSE(BuzzerTick(tags, sequences));
}

} // namespace
