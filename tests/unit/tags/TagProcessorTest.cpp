/*
 * Drives TagProcessor through a fake host to check what one gate report leads to. TagDetected
 * drops the report when the host is closing, the gate's step isn't ready, or settings ask for
 * counting only. Otherwise it decodes the data, logs and drops codes it can't decode, suppresses a
 * recently seen UID, and appends the detection. Then, depending on the tag being external, the
 * gate's step and the buzzer, it either moves the gate to the alarm step or starts the grid update
 * and buzzer, and it may show the gate's page.
 */
#include "tags/TagProcessor.h"
#include "config/SettingsRecord.h"
#include "gatelink/TagReport.h"
#include "platform/ManualClock.h"
#include "tags/TagProcessorHost.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Clock times count days with a fraction: kNoon lies half a day past a whole number, and kSecond
// is one second on that scale.
constexpr double kNoon = 44287.5;
constexpr double kSecond = 1.0 / 86400.0;

class FakeHost final : public TagProcessorHost
{
public:
    // Every gate starts at step 27, at which a report is recorded and the grid update and buzzer
    // are started.
    FakeHost() { steps.fill(27); }

    bool closing() const override { return closingFlag; }
    int sequenceStep(int gate) const override { return steps[static_cast<std::size_t>(gate)]; }
    void setSequenceStep(int gate, int step) override { steps[static_cast<std::size_t>(gate)] = step; }
    int shownGateSlot() const override { return shownGate; }
    void showGatePage(int gate) override
    {
        shownGate = gate;
        pagesShown.push_back(gate);
    }
    bool buzzerRunning() const override { return buzzer; }
    void startBuzzer() override
    {
        buzzer = true;
        ++buzzerStarts;
    }
    void enableGridUpdate() override { ++gridEnables; }
    void gateTagsCleared(int gate) override { cleared.push_back(gate); }
    void logLine(int gate, const QString& text) override { log.append(QString::number(gate) + u':' + text); }

    bool closingFlag = false;
    std::array<int, 15> steps{};
    int shownGate = 0;
    std::vector<int> pagesShown;
    bool buzzer = false;
    int buzzerStarts = 0;
    int gridEnables = 0;
    std::vector<int> cleared;
    QStringList log;
};

// A report of a tag with this library's codes (the default table entry), unless told otherwise.
TagReport report(std::uint8_t uid, std::uint32_t readerId = 0, std::uint32_t institution = 123456)
{
    TagReport r;
    r.uid = {uid, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xE0};
    // Single-part item code 0x100 + the UID's first byte.
    r.data = {26, 0x20, 0, 0, 0x00, 0x00, 0x01, uid};
    // The institution's top four bits share byte 1 with library type 2 (0x20), and bytes 2 and 3
    // take the rest. For 654321 (0x9FBF1), byte 1 becomes 0x29.
    r.data[1] |= static_cast<std::uint8_t>(institution >> 16);
    r.data[2] = static_cast<std::uint8_t>(institution >> 8);
    r.data[3] = static_cast<std::uint8_t>(institution);
    r.readerId = readerId;
    return r;
}

constexpr std::uint32_t kOtherLibrary = 654321;

class TagProcessorTest : public ::testing::Test
{
protected:
    TagProcessorTest()
    {
        settings.countOnly = false;
        // A UID reported again within 3 seconds is not recorded; see RepeatSuppression.
        settings.repeatAlarmSuppressSeconds = 3;
    }

    const DetectedTagList& tags() const { return processor.tags(); }

    SettingsRecord settings;
    ManualClock clock{kNoon};
    FakeHost host;
    // processor is declared last, so the settings, clock and host it is handed already exist when
    // it is built.
    TagProcessor processor{settings, clock, host};
};

TEST_F(TagProcessorTest, RecordsADecodedDetection)
{
    host.shownGate = -1;
    processor.TagDetected(4, report(9, 1));

    ASSERT_EQ(tags().count(), 1);
    const DetectedTag& tag = tags().TagAt(0);
    EXPECT_EQ(tag.gate, 4);
    EXPECT_EQ(tag.time, kNoon);
    EXPECT_EQ(tag.uid, report(9).uid);
    EXPECT_EQ(tag.industry, 26);
    EXPECT_EQ(tag.libraryType, 2);
    EXPECT_EQ(tag.institution, 123456u);
    EXPECT_EQ(tag.itemCode, 0x109);
    EXPECT_FALSE(tag.external);
    EXPECT_FALSE(tag.alarmHandled);
    EXPECT_EQ(host.pagesShown, std::vector<int>{4});
    // Only the gate that took the report has its alarm selector set, here to 1.
    EXPECT_EQ(processor.alarmSelector(4), 1u);
    EXPECT_EQ(processor.alarmSelector(0), 0u);
    EXPECT_TRUE(host.log.isEmpty());
}

TEST_F(TagProcessorTest, IgnoredReportsChangeNothing)
{
    const struct
    {
        const char* name;
        bool closing;
        int step;
        bool countOnly;
    } cases[] = {
        {"closing", true, 27, false},
        {"gate still starting up", false, 25, false},
        {"gate waiting for its connection", false, 0, false},
        {"count-only mode", false, 27, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own settings, host and processor, so nothing recorded in one case
        // carries into the next.
        SettingsRecord caseSettings = settings;
        caseSettings.countOnly = c.countOnly;
        FakeHost caseHost;
        caseHost.closingFlag = c.closing;
        caseHost.steps[2] = c.step;
        caseHost.shownGate = 0;
        TagProcessor p(caseSettings, clock, caseHost);
        p.TagDetected(2, report(1, 7));
        EXPECT_EQ(p.tags().count(), 0);
        EXPECT_TRUE(caseHost.pagesShown.empty());
        EXPECT_EQ(caseHost.steps[2], c.step);
        EXPECT_EQ(caseHost.buzzerStarts, 0);
        EXPECT_EQ(caseHost.gridEnables, 0);
        EXPECT_EQ(p.alarmSelector(2), 0u);
    }
}

TEST_F(TagProcessorTest, RepeatSuppression)
{
    const struct
    {
        const char* name;
        int earlierGate;
        double secondsAgo;
        int othersBetween; // other tags detected after the earlier one
        bool recorded;
    } cases[] = {
        {"same gate, 2 s ago", 1, 2, 0, false},    {"same gate, 4 s ago", 1, 4, 0, true},
        {"other gate, 2 s ago", 5, 2, 0, false},   {"other gate, 4 s ago", 5, 4, 0, true},
        {"20th newest, 2 s ago", 1, 2, 19, false}, {"21st newest, 2 s ago", 1, 2, 20, true},
    };
    // The same UID comes back 2 or 4 seconds after its first report, against a 3-second window,
    // whichever gate it first came from. Only the 20 newest entries are searched, so an earlier
    // copy with 20 others after it is 21st and no longer suppresses.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock caseClock(kNoon);
        FakeHost caseHost;
        TagProcessor p(settings, caseClock, caseHost);
        p.TagDetected(c.earlierGate, report(200));
        for (int n = 0; n < c.othersBetween; ++n)
            p.TagDetected(3, report(static_cast<std::uint8_t>(n)));
        const int before = p.tags().count();
        caseClock.setNow(kNoon + c.secondsAgo * kSecond);
        p.TagDetected(1, report(200));
        EXPECT_EQ(p.tags().count(), before + (c.recorded ? 1 : 0));
    }
}

TEST_F(TagProcessorTest, ExternalTags)
{
    for (bool show : {false, true}) {
        SCOPED_TRACE(show ? "外部タグ表示 YES" : "外部タグ表示 NO");
        SettingsRecord caseSettings = settings;
        caseSettings.showExternalTags = show;
        ManualClock caseClock(kNoon);
        FakeHost caseHost;
        // From step 26, a non-external tag would move the gate to 30, but an external one must
        // leave it there.
        caseHost.steps[6] = 26;
        TagProcessor p(caseSettings, caseClock, caseHost);

        p.TagDetected(6, report(1, 1, kOtherLibrary));
        ASSERT_EQ(p.tags().count(), 1);
        EXPECT_TRUE(p.tags().TagAt(0).external);
        // An external tag never goes to the alarm step itself.
        EXPECT_EQ(caseHost.steps[6], 26);
        // Showing external tags lets the detection show the gate page and start the timers; hiding
        // them leaves only the record.
        EXPECT_EQ(caseHost.pagesShown, show ? std::vector<int>{6} : std::vector<int>{});
        EXPECT_EQ(caseHost.gridEnables, show ? 1 : 0);
        EXPECT_EQ(caseHost.buzzerStarts, show ? 1 : 0);
        EXPECT_EQ(p.alarmSelector(6), show ? 1u : 0u);

        // It still suppresses its repeat.
        caseClock.setNow(kNoon + kSecond);
        p.TagDetected(6, report(1, 1, kOtherLibrary));
        EXPECT_EQ(p.tags().count(), 1);
    }
}

TEST_F(TagProcessorTest, AlarmStepOrTimers)
{
    const struct
    {
        const char* name;
        int step;
        bool buzzerRunning;
        int stepAfter;
    } cases[] = {
        {"idle gate, buzzer stopped: alarm step", 26, false, 30},
        {"idle gate, buzzer running: timers", 26, true, 26},
        {"gate checking: timers", 27, false, 27},
        {"gate waiting for a reply: timers", 28, false, 28},
        {"gate sounding an alarm: timers", 31, false, 31},
    };
    // Only an idle gate with the buzzer stopped moves to step 30, and then neither timer starts.
    // In every other case the step stays, and enableGridUpdate and startBuzzer each run once,
    // startBuzzer even when the buzzer already runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost caseHost;
        caseHost.steps[3] = c.step;
        caseHost.buzzer = c.buzzerRunning;
        // Gate 3's page is already showing, so no page change is expected.
        caseHost.shownGate = 3;
        TagProcessor p(settings, clock, caseHost);
        p.TagDetected(3, report(1, 1));
        EXPECT_EQ(p.tags().count(), 1);
        EXPECT_EQ(caseHost.steps[3], c.stepAfter);
        const int timerStarts = c.stepAfter == 30 ? 0 : 1;
        EXPECT_EQ(caseHost.gridEnables, timerStarts);
        EXPECT_EQ(caseHost.buzzerStarts, timerStarts);
        EXPECT_TRUE(caseHost.pagesShown.empty());
        EXPECT_EQ(p.alarmSelector(3), 1u);
    }
}

TEST_F(TagProcessorTest, UndecodableCodeIsLoggedAndNotRecorded)
{
    TagReport r = report(1);
    // 0xBF sets the two-part bit and bit 30, leaving an upper part of 0x3FFFFFFF, and the lower
    // part is 0x7FFFFFFF. Together that makes 20 digits, which DecodeTag refuses.
    r.data[4] = 0xBF; // two-part code of 20 digits
    r.data[5] = r.data[6] = r.data[7] = 0xFF;
    r.data[8] = 0x7F;
    r.data[9] = r.data[10] = r.data[11] = 0xFF;
    processor.TagDetected(2, r);
    EXPECT_EQ(tags().count(), 0);
    EXPECT_TRUE(host.pagesShown.empty());
    ASSERT_EQ(host.log.size(), 1);
    EXPECT_TRUE(host.log[0].startsWith(u"2:"));
    // The log line starts with the gate and ends with the UID bytes in reverse order.
    EXPECT_TRUE(host.log[0].endsWith(u"E066554433221101"));
}

TEST_F(TagProcessorTest, ClearGateTagsLeavesTheOtherGatesAndTellsTheHost)
{
    processor.TagDetected(0, report(0xA));
    processor.TagDetected(1, report(0xB));
    processor.TagDetected(0, report(0xC));
    processor.ClearGateTags(0);
    ASSERT_EQ(tags().count(), 1);
    EXPECT_EQ(tags().TagAt(0).uid, report(0xB).uid);
    EXPECT_EQ(host.cleared, std::vector<int>{0});
}

TEST_F(TagProcessorTest, FullListLogsTheDetectionsGivenUp)
{
    DetectedTag old;
    old.gate = 1;
    old.time = kNoon - 1;
    // Filling through the list directly bypasses TagDetected. The one report then finds the list
    // full, gives up kGrowth entries and logs that count under its own gate.
    for (int n = 0; n < DetectedTagList::kCapacity; ++n)
        processor.tags().append(old);
    processor.TagDetected(2, report(1));
    EXPECT_EQ(tags().count(), DetectedTagList::kCapacity - DetectedTagList::kGrowth + 1);
    EXPECT_EQ(tags().TagAt(tags().count() - 1).gate, 2);
    ASSERT_EQ(host.log.size(), 1);
    EXPECT_TRUE(host.log[0].startsWith(u"2:"));
    EXPECT_TRUE(host.log[0].contains(QString::number(DetectedTagList::kGrowth)));
}

} // namespace
