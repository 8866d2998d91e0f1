// Regularity of the gate sequence timer under tag load: 15 loopback gates in the steady state push
// 50 tag frames a second in all (each with a UID of its own) while the gaps between consecutive ticks of
// the main window's ConnectCheckTimer are recorded; beside it the same gaps over an equal window
// without tags, in the same run. The detected-tag grid refreshes seen under the load are timed too.
//
// bench_tag_load_ticks [SECONDS] [TAG_GATES]     (defaults 60 and 15; TAG_GATES 1 puts every tag on
//                                                 the first gate, so one grid takes all the rows)
#include "support/TagBenchDesk.h"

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
// A tick is due one timer interval (1 ms) after the previous one ended; it may come this much later.
constexpr double kTickIntervalMs = 1.0;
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

// Gaps between consecutive ConnectCheckTimer ticks while `work` runs for `ms`.
std::vector<double> tickGaps(TagBenchDesk& desk, qint64 ms, const std::function<void(qint64)>& work)
{
    std::vector<double> gaps;
    qint64 last = -1;
    const QMetaObject::Connection tick =
        QObject::connect(&desk.form().connectCheckTimer(), &QTimer::timeout, [&] {
            const qint64 now = desk.clock().nsecsElapsed();
            if (last >= 0)
                gaps.push_back((now - last) / 1e6);
            last = now;
        });
    QElapsedTimer window;
    window.start();
    TagBenchDesk::pumpUntil(
        [&] {
            work(window.elapsed());
            return false;
        },
        ms);
    QObject::disconnect(tick);
    return gaps;
}

void printGaps(const char* label, const Spread& gaps)
{
    std::printf("%-28s %7zu ticks  gap p50 %7.3f ms  p99 %7.3f ms  max %8.3f ms\n", label, gaps.count, gaps.p50,
                gaps.p99, gaps.max);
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

    const Spread quiet = spreadOf(tickGaps(desk, seconds * 1000LL, [](qint64) {}));

    HandlerTimer refresh(tagSubsystems->gridUpdateTimer());
    refresh.recording = true;
    int pushed = 0;
    int unsent = 0;
    const Spread loaded = spreadOf(tickGaps(desk, seconds * 1000LL, [&](qint64 elapsedMs) {
        // Catch up with the schedule of one tag every 1000 / kTagsPerSecond ms.
        while (pushed + unsent < elapsedMs * kTagsPerSecond / 1000) {
            const auto code = static_cast<std::uint32_t>(100000 + pushed + unsent);
            if (desk.gates().pushTag((pushed + unsent) % tagGates, TagBenchDesk::uid(code), TagBenchDesk::libraryData(code)) >= 0)
                ++pushed;
            else
                ++unsent;
        }
    }));
    refresh.recording = false;
    const Spread refreshes = spreadOf(refresh.runsMs);

    std::printf("%d gates in the steady state, %d s per window, tags from %d gate(s)\n", TagBenchDesk::kGates,
                seconds, tagGates);
    printGaps("no tags:", quiet);
    printGaps("50 tag frames/s:", loaded);
    std::printf("tag frames written %d (%d without a connection), detected-tag list %d, largest grid %d rows\n",
                pushed, unsent, tagSubsystems->tags().count(), desk.largestTagGrid());
    std::printf("GridUpDateTimer refreshes under load: %zu, p50 %.3f ms  p99 %.3f ms  max %.3f ms\n",
                refreshes.count, refreshes.p50, refreshes.p99, refreshes.max);
    std::printf("every tick within %.0f ms of its time under load (gap <= %.0f ms): %s\n", kTargetLateMs,
                kTickIntervalMs + kTargetLateMs,
                loaded.count > 0 && loaded.max <= kTickIntervalMs + kTargetLateMs ? "met" : "NOT met");
    return 0;
}
