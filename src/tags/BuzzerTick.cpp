/*
 * Runs one buzzer tick over the detected-tag list, moving idle gates that hold unalarmed records
 * to the alarm step.
 */
#include "tags/BuzzerTick.h"

#include "tags/DetectedTagList.h"

namespace {

constexpr int kIdleStep = 26;
// A gate still expecting its version reply (LEN 10, DATA[0] 0x90) is left for a later tick.
constexpr int kVersionReplyLength = 10;
constexpr std::uint8_t kVersionReplyCode = 0x90;

bool awaitsVersionReply(const SequenceRecord& sequence)
{
    return sequence.expectedLength == kVersionReplyLength && sequence.expectedCode == kVersionReplyCode;
}

} // namespace

bool BuzzerTick(const DetectedTagList& tags, std::array<SequenceRecord, 15>& sequences)
{
    bool pending = false;
    for (int n = tags.count() - 1; n >= 0; --n) {
        const DetectedTag& tag = tags.TagAt(n);
        if (!DetectedTagList::waitingForAlarm(tag))
            continue;
        // tag.gate indexes the 15-entry array directly, so it has to be below 15.
        SequenceRecord& sequence = sequences[tag.gate];
        if (sequence.step == kIdleStep && !awaitsVersionReply(sequence))
            sequence.step = SequenceRecord::kAlarm;
        // pending is set for every waiting record, even one whose gate was left alone, so the
        // timer runs again for it.
        pending = true;
    }
    return pending;
}
