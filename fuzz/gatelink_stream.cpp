// Arbitrary gate and host bytes, in arbitrary chunk sizes, through a gate link's receive path:
// ring, assembler, relay decision, checksum test and dispatch, with the link log attached; tag
// reports go on through tag processing and the title look-up. The assembler's frames are also
// checked against a plain byte-by-byte walk of the framing rules.
#include "config/SettingsRecord.h"
#include "gatelink/EepromWatchFlags.h"
#include "gatelink/FrameAssembler.h"
#include "gatelink/FrameSink.h"
#include "gatelink/GateReportSink.h"
#include "gatelink/HostRelay.h"
#include "gatelink/LinkLogModel.h"
#include "gatelink/LinkLogger.h"
#include "gatelink/LinkReceiver.h"
#include "gatelink/LinkShared.h"
#include "gatelink/ResponseDispatcher.h"
#include "platform/ManualClock.h"
#include "tags/LibraryCodeMatch.h"
#include "tags/TagProcessor.h"
#include "tags/TagProcessorHost.h"
#include "titles/TitleDatabase.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// A gate in its steady state: every report is taken, alarms and refreshes are only noted.
class SteadyGates final : public TagProcessorHost
{
public:
    bool closing() const override { return false; }
    int sequenceStep(int gate) const override { return steps[static_cast<std::size_t>(gate)]; }
    void setSequenceStep(int gate, int step) override { steps[static_cast<std::size_t>(gate)] = step; }
    int shownGateSlot() const override { return shown; }
    void showGatePage(int gate) override { shown = gate; }
    bool buzzerRunning() const override { return buzzer; }
    void startBuzzer() override { buzzer = true; }
    void enableGridUpdate() override {}
    void gateTagsCleared(int) override {}
    void logLine(int, const QString&) override {}

    std::array<int, TagProcessor::kGates> steps{};
    int shown = 0;
    bool buzzer = false;
};

// Tag reports run through tag processing, and each new record's title is looked up as the grid would.
class TagSink final : public GateReportSink
{
public:
    // gates is declared before processor, so it is already built when processor receives it.
    TagSink(const SettingsRecord& settings, const Clock& clock) : settings(settings), processor(settings, clock, gates)
    {
        gates.steps.fill(27);
        // Three titled codes, sorted and tidied before any report arrives, give FindTitle a ready
        // table to search.
        for (const std::int64_t code : {std::int64_t{42}, std::int64_t{705}, std::int64_t{123456789012}})
            titles.append(code, QStringLiteral("title"), false);
        titles.sortByCode();
        titles.TidyTitles(nullptr);
    }
    void CountValuesReceived(int, const CountRecord&) override {}
    void CountBlocksReceived(int, const CountRecord&, int) override {}
    void TagDetected(int gate, const TagReport& report) override
    {
        // Only list entries from the earlier count onward are looked up, so tags already in the
        // list are not looked up again on later reports.
        const int before = processor.tags().count();
        processor.TagDetected(gate, report);
        const DetectedTagList& list = processor.tags();
        for (int n = before; n < list.count(); ++n) {
            DetectedTag tag = list.TagAt(n);
            if (MatchLibraryCode(tag, settings.libraryCodes) < 32)
                found += titles.FindTitle(tag.itemCode) >= 0;
        }
    }

    const SettingsRecord& settings;
    SteadyGates gates;
    TagProcessor processor;
    TitleDatabase titles;
    int found = 0;
};

class FlakyHost final : public HostRelay
{
public:
    bool hostConnected() const override { return connected; }
    void sendToHost(const std::uint8_t*, int length) override { relayedBytes += length; }
    bool connected = false;
    long relayedBytes = 0;
};

// Indexed by header >> 6 (0 to 3) plus 0 or 2 from bit 0x10 of the first byte, so 0 to 5, where
// the last entry is 0.
constexpr char kCommands[] = {'O', 'N', 'x', 'G', 'b', 0};

class FrameList final : public FrameSink
{
public:
    void FrameCompleted(const std::uint8_t* frame, int length) override { frames.emplace_back(frame, frame + length); }
    std::vector<std::vector<std::uint8_t>> frames;
};

// The framing rules one byte at a time, as the gate protocol states them.
class ReferenceAssembler
{
public:
    // An empty chunk counts as an idle pass: after a nonempty chunk sets idle to 100, one hundred
    // empty chunks bring it to 0, and the 101st drops any frame in progress.
    void run(const std::uint8_t* bytes, std::size_t count)
    {
        if (count == 0) {
            if (idle > 0)
                --idle;
            else
                inFrame = false;
            return;
        }
        idle = 100;
        for (std::size_t i = 0; i < count; ++i)
            take(bytes[i]);
    }
    std::vector<std::vector<std::uint8_t>> frames;

private:
    void take(std::uint8_t b)
    {
        // Outside a frame only 0x02 matters; until the fourth byte arrives, the CR is expected at
        // position 7.
        if (!inFrame) {
            if (b == 0x02) {
                frame.assign(1, b);
                crPosition = 7;
                inFrame = true;
            }
            return;
        }
        const int position = static_cast<int>(frame.size());
        // The fourth byte gives the CR position as its value plus 6: a value of 5 puts the CR at
        // position 11, which makes a 12-byte frame.
        if (position == 3) {
            frame.push_back(b);
            crPosition = b + 6;
        } else if (position == crPosition && b == 0x0D) {
            frame.push_back(b);
            frames.push_back(frame);
            inFrame = false;
        } else if (position > crPosition) {
            inFrame = false;
        } else {
            frame.push_back(b);
        }
    }

    std::vector<std::uint8_t> frame;
    bool inFrame = false;
    int crPosition = 7;
    int idle = 100;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte carries option bits and the second the ring start, so at least two are
    // needed.
    if (size < 2)
        return 0;
    ManualClock clock(45000.5, 0xFFFFFF00u);
    LinkShared shared(clock);
    SettingsRecord settings;
    settings.countOnly = false;
    // Bit 0x10 also adds 2 to the command index below, so both vary together.
    settings.showExternalTags = (data[0] & 0x10) != 0;
    TagSink sink(settings, clock);
    shared.sink = &sink;
    LinkLogModel log;
    LinkLogger logger(clock);
    logger.setTarget((data[0] & 0x01) ? &log : nullptr);
    EepromWatchFlags watch;
    watch.busy = (data[0] & 0x02) != 0;
    ResponseDispatcher dispatcher(shared, logger, watch);
    FlakyHost host;
    LinkReceiver gateLink(shared, logger, watch);
    // Only the gate link gets the host relay and dispatcher; relayLink is given none here.
    gateLink.setRoute(&host, &dispatcher);
    gateLink.setCountFilter((data[0] & 0x04) != 0);
    LinkReceiver relayLink(shared, logger, watch);
    // Start the rings anywhere, so that chunks cross their end.
    gateLink.ring().reset(data[1] * 64);
    ReceiveRing ring;
    // The checked ring starts at the same offset as the gate link's, so both assemblers meet the
    // wrap at the same bytes.
    ring.reset(data[1] * 64);
    FrameAssembler assembler;
    FrameList assembled;
    bool guard = false;
    ReferenceAssembler reference;

    // After the two option bytes come chunks, each a header whose low 6 bits give a length of 0 to
    // 63, clipped to what is left; header 0xC5 sends 5 bytes with the host connected, command
    // index 3 or 5, and to the relay link when the first byte has bit 0x08.
    std::size_t at = 2;
    while (at < size) {
        const std::uint8_t header = data[at++];
        const std::size_t length = std::min<std::size_t>(header & 0x3F, size - at);
        dispatcher.state().lastCommand = kCommands[(header >> 6) + ((data[0] >> 3) & 0x02)];
        host.connected = (header & 0x40) != 0;
        const bool toRelay = (header & 0x80) && (data[0] & 0x08);
        // A zero-length chunk gives the gate link an assembly pass without new bytes and gives the
        // reference an idle pass.
        if (length == 0) {
            gateLink.Assemble();
        } else if (toRelay) {
            relayLink.ReceiveBytes(data + at, static_cast<int>(length));
        } else {
            gateLink.ReceiveBytes(data + at, static_cast<int>(length));
        }
        if (!toRelay) {
            ring.Append(data + at, static_cast<int>(length));
            assembler.Assemble(ring, guard, assembled);
            reference.run(data + at, length);
        }
        at += length;
    }
    // The assembler must give exactly the frames of the byte-by-byte walk, in the same order.
    if (assembled.frames != reference.frames)
        __builtin_trap();
    std::uint8_t words[512];
    dispatcher.GateEepromReplyRead(data[0], data[1], words);
    std::uint16_t w1 = 0, w2 = 0, w3 = 0;
    dispatcher.CountModeReplyRead(w1, w2, w3);
    return 0;
}
