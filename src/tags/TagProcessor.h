#pragma once

#include "tags/DetectedTagList.h"

#include <array>
#include <cstdint>

class Clock;
class TagProcessorHost;
struct SettingsRecord;
struct TagReport;

// Turns the gates' tag reports into detected-tag records: drops repeats, decodes the library data,
// classifies the tag as this library's or external, and asks for the alarm and the grid refresh.
class TagProcessor final
{
public:
    static constexpr int kGates = 15;
    // How many of the newest records, of all gates, a report is compared with for repeats.
    static constexpr int kRepeatWindow = 20;
    // The gate has finished its start-up sequence once it reaches the idle step. Reports at the idle step
    // are taken too: every gate holds there while BuzzerTimer runs, and a tag passing then must not be lost.
    static constexpr int kIdleStep = 26;
    static constexpr int kFirstReportStep = kIdleStep;

    // The settings are read on every report, so they may be filled after construction.
    TagProcessor(const SettingsRecord& settings, const Clock& clock, TagProcessorHost& host);

    void TagDetected(int gate, const TagReport& report);
    // Removes the gate's records and has its grid cut back to the header row.
    void ClearGateTags(int gate);
    // The reader ID of the gate's last report taken up for display; chooses the alarm pattern.
    std::uint32_t alarmSelector(int gate) const { return m_alarmSelectors[static_cast<std::size_t>(gate)]; }

    const DetectedTagList& tags() const { return m_tags; }
    DetectedTagList& tags() { return m_tags; }

private:
    bool isRepeat(const TagReport& report) const;
    void announce(int gate, const TagReport& report, bool external);

    const SettingsRecord& m_settings;
    const Clock& m_clock;
    TagProcessorHost& m_host;
    DetectedTagList m_tags;
    std::array<std::uint32_t, kGates> m_alarmSelectors{};
};
