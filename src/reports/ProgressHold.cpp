/*
 * Keeps the progress window up with the main window disabled; the host overload only adapts
 * CountReportHost to the callback form.
 */
#include "reports/ProgressHold.h"

#include "platform/Clock.h"
#include "platform/ProgressSink.h"
#include "reports/CountReportHost.h"

void holdProgressWindow(const Clock& clock, std::uint32_t startTick, ProgressSink& progress, CountReportHost& host)
{
    holdProgressWindow(clock, startTick, progress, [&host](bool enabled) { host.setMainWindowEnabled(enabled); });
}

void holdProgressWindow(const Clock& clock, std::uint32_t startTick, ProgressSink& progress,
                        const std::function<void(bool enabled)>& setMainWindowEnabled)
{
    setMainWindowEnabled(false);
    // When the time has already passed, the main window is disabled and enabled again at once.
    while (ticksSince(startTick, clock.tickMs()) < kMinimumProgressMs)
        progress.keepAlive();
    setMainWindowEnabled(true);
}
