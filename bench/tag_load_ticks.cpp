// Punctuality of the gate sequence timer under tag load: 15 loopback gates in the steady state push
// 50 tag frames a second in all (each with a UID of its own) while every tick of the main window's
// ConnectCheckTimer is compared (to the millisecond tick) with the moment it was armed for; beside it
// the same over an equal window without tags, in the same run. The detected-tag grid refreshes seen
// under the load and after it are timed too.
//
// bench_tag_load_ticks [SECONDS] [TAG_GATES]     (defaults 60 and 15; TAG_GATES 1 puts every tag on
//                                                 the first gate, so one grid takes all the rows)
#include "support/TagBenchDesk.h"

#include "gatecontrol/GateControl.h"
#include "tags/DetectedTagList.h"
#include "ui/TagSubsystems.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kTagsPerSecond = 50;
constexpr qint64 kAfterLoadMs = 2000;
constexpr double kTargetLateMs = 50.0;

struct Spread
{
    std::size_t count = 0;
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

Spread spreadOf(std::vector<double> samples)
{
    Spread spread;
    spread.count = samples.size();
    if (samples.empty())
        return spread;
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double p) {
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(p * static_cast<double>(samples.size())))];
    };
    spread.p50 = at(0.5);
    spread.p99 = at(0.99);
    spread.max = samples.back();
    return spread;
}

// Times every handler run of one timer: its timer events are delivered here first and handed on.
class HandlerTimer final : public QObject
{
public:
    explicit HandlerTimer(QTimer& timer) : m_timer(timer) { timer.installEventFilter(this); }
    ~HandlerTimer() override { m_timer.removeEventFilter(this); }
    HandlerTimer(const HandlerTimer&) = delete;
    HandlerTimer& operator=(const HandlerTimer&) = delete;

    bool recording = false;
    std::vector<double> runsMs;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_timer || event->type() != QEvent::Timer || !recording)
            return false;
        QElapsedTimer run;
        run.start();
        m_timer.event(event);
        runsMs.push_back(run.nsecsElapsed() / 1e6);
        return true;
    }

private:
    QTimer& m_timer;
};

// How late each ConnectCheckTimer tick starts after the moment the sequence armed it for (the timer
// sleeps until a slot can act, or is woken by an event), while `work` runs for `ms`.
class TickLateness final : public QObject
{
public:
    explicit TickLateness(TMainForm& form) : m_form(form) { form.connectCheckTimer().installEventFilter(this); }
    ~TickLateness() override { m_form.connectCheckTimer().removeEventFilter(this); }
    TickLateness(const TickLateness&) = delete;
    TickLateness& operator=(const TickLateness&) = delete;

    std::vector<double> during(qint64 ms, const std::function<void(qint64)>& work)
    {
        m_lateMs.clear();
        m_recording = true;
        QElapsedTimer window;
        window.start();
        TagBenchDesk::pumpUntil(
            [&] {
                work(window.elapsed());
                return false;
            },
            ms);
        m_recording = false;
        return m_lateMs;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_recording && watched == &m_form.connectCheckTimer() && event->type() == QEvent::Timer) {
            const auto late =
                static_cast<std::int32_t>(m_form.ticks().now() - m_form.gateControl().sequence().dueTick());
            m_lateMs.push_back(std::max(0, late));
        }
        return false;
    }

private:
    TMainForm& m_form;
    bool m_recording = false;
    std::vector<double> m_lateMs;
};

void printLateness(const char* label, const Spread& late)
{
    std::printf("%-28s %7zu ticks  late p50 %4.0f ms  p99 %4.0f ms  max %4.0f ms\n", label, late.count, late.p50,
                late.p99, late.max);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int seconds = std::max(1, arguments.size() >= 2 ? arguments[1].toInt() : 60);
    const int tagGates =
        std::clamp(arguments.size() >= 3 ? arguments[2].toInt() : TagBenchDesk::kGates, 1, TagBenchDesk::kGates);

    TagBenchDesk desk;
    if (!desk.start(60000, 5000)) {
        std::fprintf(stderr, "only %d of %d gates passed their start-up sequence\n", desk.gatesUp(),
                     TagBenchDesk::kGates);
        return 1;
    }
    auto* tagSubsystems = dynamic_cast<TagSubsystems*>(&desk.form().subsystems());
    if (!tagSubsystems)
        return 1;

    TickLateness ticks(desk.form());
    const Spread quiet = spreadOf(ticks.during(seconds * 1000LL, [](qint64) {}));

    HandlerTimer refresh(tagSubsystems->gridUpdateTimer());
    refresh.recording = true;
    int pushed = 0;
    int unsent = 0;
    const Spread loaded = spreadOf(ticks.during(seconds * 1000LL, [&](qint64 elapsedMs) {
        // Catch up with the schedule of one tag every 1000 / kTagsPerSecond ms.
        while (pushed + unsent < elapsedMs * kTagsPerSecond / 1000) {
            const auto code = static_cast<std::uint32_t>(100000 + pushed + unsent);
            if (desk.gates().pushTag((pushed + unsent) % tagGates, TagBenchDesk::uid(code),
                                     TagBenchDesk::libraryData(code)) >= 0)
                ++pushed;
            else
                ++unsent;
        }
    }));
    const Spread refreshes = spreadOf(refresh.runsMs);
    const int rowsShownAtEnd = desk.largestTagGrid();
    // The refresh that the load held back comes once the tags stop.
    refresh.runsMs.clear();
    const Spread after = spreadOf(ticks.during(kAfterLoadMs, [](qint64) {}));
    refresh.recording = false;
    const Spread refreshesAfter = spreadOf(refresh.runsMs);
    // The grid of the gate whose page the last tag brought forward, rebuilt once more on its own.
    const int lastGate = std::max(0, pushed - 1) % tagGates;
    QElapsedTimer direct;
    direct.start();
    tagSubsystems->refreshTagGrid(lastGate);
    const double directMs = direct.nsecsElapsed() / 1e6;

    std::printf("%d gates in the steady state, %d s per window, tags from %d gate(s)\n", TagBenchDesk::kGates, seconds,
                tagGates);
    printLateness("no tags:", quiet);
    printLateness("50 tag frames/s:", loaded);
    printLateness("2 s after the last tag:", after);
    std::printf("tag frames written %d (%d without a connection), detected-tag list %d\n", pushed, unsent,
                tagSubsystems->tags().count());
    std::printf("largest detected-tag grid: %d rows when the load stopped, %d rows at the end\n", rowsShownAtEnd,
                desk.largestTagGrid());
    std::printf("GridUpDateTimer refreshes under load: %zu, p50 %.3f ms  p99 %.3f ms  max %.3f ms\n", refreshes.count,
                refreshes.p50, refreshes.p99, refreshes.max);
    std::printf("GridUpDateTimer refreshes in the 2 s after:  %zu, max %.3f ms\n", refreshesAfter.count,
                refreshesAfter.max);
    std::printf("RefreshTagGrid of gate %d after the load: %.3f ms\n", lastGate + 1, directMs);
    std::printf("every tick within %.0f ms of its time under load: %s\n", kTargetLateMs,
                loaded.count > 0 && loaded.max <= kTargetLateMs ? "met" : "NOT met");
    return 0;
}
