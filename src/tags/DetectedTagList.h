#pragma once

#include "tags/DetectedTag.h"

#include <array>
#include <memory>
#include <vector>

// The detections of all gates in arrival order (newest last), for the whole run. Records leave only
// gate by gate (ClearGateTags) or, at the capacity, oldest first so that the newest stay in view.
class DetectedTagList
{
public:
    static constexpr int kGrowth = 8192;
    static constexpr int kCapacity = 1048576;

    int count() const { return m_count; }
    // Record n, 0 = oldest.
    const DetectedTag& TagAt(int n) const { return (*m_blocks[n / kGrowth])[n % kGrowth]; }
    DetectedTag& TagAt(int n) { return (*m_blocks[n / kGrowth])[n % kGrowth]; }

    // Appends a record; a full list first gives up its oldest kGrowth records. Returns how many
    // records were given up (0 almost always).
    int append(const DetectedTag& tag);
    // Removes every record of the gate slot; the others keep their order. Returns how many went.
    int ClearGateTags(int gate);
    // Sets the alarm-handled flag of every record of the gate slot.
    void markAlarmsHandled(int gate);
    // A record that is not external and has not had its alarm yet.
    static bool waitingForAlarm(const DetectedTag& tag) { return !tag.external && !tag.alarmHandled; }

private:
    // Storage grows block by block, so a long list is never copied to grow or to give up its oldest.
    using Block = std::array<DetectedTag, kGrowth>;
    std::vector<std::unique_ptr<Block>> m_blocks;
    int m_count = 0;
};
