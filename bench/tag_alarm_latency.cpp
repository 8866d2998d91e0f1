// From a tag frame leaving a gate to the alarm request arriving back at that gate, with the main window
// and its real subsystems driving 15 loopback gates in the steady state on the system clock; beside it
// the gate-to-host relay latency of a frame of the same size, measured in the same run.
//
// bench_tag_alarm_latency [TAGS] [TAG_GATES] [GAP_MS]
//     defaults 300, 15 and 100: each tag comes from the next gate (so every tag brings another page
//     forward) GAP_MS after the previous alarm was handled; with TAG_GATES 1 every tag comes from the
//     first gate, so the shown page never changes; with GAP_MS 0 the tags follow each other at once,
//     a burst far beyond a library's entrance in which each tag also waits for the repaints the
//     previous ones caused.
#include "support/RelayLatency.h"
#include "support/TagBenchDesk.h"

#include "gatelink/GateFrame.h"
#include "tags/DetectedTagList.h"
#include "ui/TagSubsystems.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A tag without its alarm by then counts as lost (every tag has a UID of its own, so none is a repeat).
constexpr qint64 kAlarmLimitMs = 5000;
constexpr double kTargetP99Ms = 5.0;

struct Figures
{
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

Figures figuresOf(std::vector<double> samples)
{
    Figures figures;
    if (samples.empty())
        return figures;
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double p) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(p * static_cast<double>(samples.size())))];
    };
    figures.p50 = at(0.5);
    figures.p99 = at(0.99);
    figures.max = samples.back();
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int tags = std::max(1, arguments.size() >= 2 ? arguments[1].toInt() : 300);
    const int tagGates =
        std::clamp(arguments.size() >= 3 ? arguments[2].toInt() : TagBenchDesk::kGates, 1, TagBenchDesk::kGates);
    const int gapMs = std::max(0, arguments.size() >= 4 ? arguments[3].toInt() : 100);

    const QByteArray frame = GateFrame::BuildFrame('D', TagBenchDesk::uid(0) + TagBenchDesk::libraryData(0));
    const std::vector<double> relayed = RelayLatency::Stage().measure(frame);

    TagBenchDesk desk;
    QElapsedTimer startUp;
    startUp.start();
    if (!desk.start(60000, 5000)) {
        std::fprintf(stderr, "only %d of %d gates passed their start-up sequence\n", desk.gatesUp(),
                     TagBenchDesk::kGates);
        return 1;
    }
    std::printf("%d gates in the steady state after %lld ms\n", TagBenchDesk::kGates,
                static_cast<long long>(startUp.elapsed()));
    auto* tagSubsystems = dynamic_cast<TagSubsystems*>(&desk.form().subsystems());
    if (!tagSubsystems)
        return 1;
    DetectedTagList& list = tagSubsystems->tags();

    std::vector<double> latency;
    int lost = 0;
    for (int n = 0; n < tags; ++n) {
        TagBenchDesk::pumpFor(gapMs);
        const int g = n % tagGates;
        const LoopbackGate& gate = desk.gates().gate(g);
        const std::size_t alarmsBefore = gate.alarmCount();
        const int listBefore = list.count();
        const auto code = static_cast<std::uint32_t>(1000 + n);
        const qint64 sent = desk.gates().pushTag(g, TagBenchDesk::uid(code), TagBenchDesk::libraryData(code));
        // The alarm's reply has been taken when the new record is marked handled and nothing waits.
        const bool done = sent >= 0 && TagBenchDesk::pumpUntil(
                                           [&] {
                                               return gate.alarmCount() > alarmsBefore && list.count() > listBefore &&
                                                      list.TagAt(list.count() - 1).alarmHandled &&
                                                      !tagSubsystems->buzzerTimer().isActive();
                                           },
                                           kAlarmLimitMs);
        if (!done) {
            ++lost;
            continue;
        }
        latency.push_back((gate.alarmRead(alarmsBefore) - sent) / 1e6);
    }

    const Figures alarm = figuresOf(latency);
    const Figures relay = figuresOf(relayed);
    std::printf("tag frame of %lld bytes; %zu alarms of %d tags over %d gate(s), %d ms apart (%d without an alarm in "
                "%lld ms)\n",
                static_cast<long long>(frame.size()), latency.size(), tags, tagGates, gapMs, lost,
                static_cast<long long>(kAlarmLimitMs));
    std::printf("tag frame -> alarm request:    p50 %8.3f ms  p99 %8.3f ms  max %8.3f ms\n", alarm.p50, alarm.p99,
                alarm.max);
    std::printf("gate -> relay link -> host:    p50 %8.3f ms  p99 %8.3f ms  max %8.3f ms  (%zu frames)\n",
                relay.p50 / 1000.0, relay.p99 / 1000.0, relay.max / 1000.0, relayed.size());
    std::printf("alarm p99 target <= %.1f ms: %s\n", kTargetP99Ms,
                !latency.empty() && lost == 0 && alarm.p99 <= kTargetP99Ms ? "met" : "NOT met");
    return 0;
}
