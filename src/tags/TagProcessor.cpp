/*
 * TagDetected drops a report when closing, when the gate is below the report step, in count-only
 * mode, or when it is a repeat; it then decodes the report, stamps a record with the current time,
 * classifies it, appends it and announces it. announce shows the gate's page and then either sends
 * an idle gate straight to the alarm step or enables the grid refresh and BuzzerTimer.
 */
#include "tags/TagProcessor.h"

#include "config/SettingsRecord.h"
#include "gatecontrol/SequenceRecord.h"
#include "gatelink/TagReport.h"
#include "platform/Clock.h"
#include "tags/LibraryCodeMatch.h"
#include "tags/TagDecode.h"
#include "tags/TagProcessorHost.h"

#include <QString>

#include <algorithm>

namespace {

constexpr double kSecondsPerDay = 86400.0;

// The UID as the link log shows it: 16 upper-case hex digits, byte 7 first.
QString uidText(const std::array<std::uint8_t, 8>& uid)
{
    QString text;
    for (auto it = uid.rbegin(); it != uid.rend(); ++it)
        text += QStringLiteral("%1").arg(static_cast<uint>(*it), 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

} // namespace

TagProcessor::TagProcessor(const SettingsRecord& settings, const Clock& clock, TagProcessorHost& host)
    : m_settings(settings), m_clock(clock), m_host(host)
{
}

void TagProcessor::TagDetected(int gate, const TagReport& report)
{
    if (m_host.closing() || m_host.sequenceStep(gate) < kFirstReportStep || m_settings.countOnly)
        return;
    if (isRepeat(report))
        return;
    const std::optional<DecodedTag> decoded = DecodeTag(report.data);
    if (!decoded) {
        m_host.logLine(
            gate,
            QStringLiteral("資料コードが64ビット整数に収まらないタグを無視しました UID: %1").arg(uidText(report.uid)));
        return;
    }

    DetectedTag tag;
    tag.industry = decoded->industry;
    tag.libraryType = decoded->libraryType;
    tag.institution = decoded->institution;
    tag.itemCode = decoded->itemCode;
    tag.codeDigits = decoded->codeDigits;
    tag.time = m_clock.now();
    tag.gate = static_cast<std::uint8_t>(gate);
    tag.uid = report.uid;
    MatchLibraryCode(tag, m_settings.libraryCodes);

    // The repeat check runs before the append, so a new record never matches itself.
    const int givenUp = m_tags.append(tag);
    if (givenUp > 0)
        m_host.logLine(gate, QStringLiteral("検知タグが上限に達したため古い検知 %1 件を破棄しました").arg(givenUp));

    // External tags are always recorded, but they are shown and announced only when
    // showExternalTags is set.
    if (!tag.external || m_settings.showExternalTags)
        announce(gate, report, tag.external);
}

bool TagProcessor::isRepeat(const TagReport& report) const
{
    // The setting is converted from seconds to a fraction of a day to match the records'
    // day-number times: 3 seconds gives 3/86400, about 0.0000347 days.
    const double window = m_settings.repeatAlarmSuppressSeconds / kSecondsPerDay;
    const double now = m_clock.now();
    const int oldest = std::max(0, m_tags.count() - kRepeatWindow);
    for (int n = m_tags.count() - 1; n >= oldest; --n) {
        const DetectedTag& earlier = m_tags.TagAt(n);
        if (earlier.uid == report.uid && earlier.time + window >= now)
            return true;
    }
    return false;
}

void TagProcessor::announce(int gate, const TagReport& report, bool external)
{
    if (m_host.shownGateSlot() != gate)
        m_host.showGatePage(gate);
    m_alarmSelectors[static_cast<std::size_t>(gate)] = report.readerId;
    // An external tag, a gate that is not idle or a buzzer that is already running falls through
    // to the grid refresh and BuzzerTimer.
    if (!external && m_host.sequenceStep(gate) == kIdleStep && !m_host.buzzerRunning()) {
        // The alarm step sends the alarm and restarts the grid refresh itself.
        m_host.setSequenceStep(gate, SequenceRecord::kAlarm);
        return;
    }
    m_host.enableGridUpdate();
    m_host.startBuzzer();
}

void TagProcessor::ClearGateTags(int gate)
{
    m_tags.ClearGateTags(gate);
    m_host.gateTagsCleared(gate);
}
