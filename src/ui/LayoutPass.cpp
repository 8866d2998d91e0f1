/*
 * Fits the count pages one gate slot per Timer2 tick. It runs from kFirstPassPage down to slot 0
 * and skips slots that have no name or are not enabled. Each laid-out page starts Timer1, which
 * the main window makes single-shot and connects to CountView's fitting; a tick that finds Timer1
 * still active only restarts Timer2 and waits. arm() resets the pass, and Timer2 must then be
 * started. After slot 0, the page labels and digit strips are restored, and finish() goes back to
 * the page shown when the pass began; in count-only mode finish() starts one more pass with other
 * fit factors.
 */
#include "ui/LayoutPass.h"

#include "config/SettingsRecord.h"
#include "ui/CountView.h"

#include <QTabWidget>
#include <QTimer>

LayoutPass::LayoutPass(CountView& view, const SettingsRecord& settings, QTabWidget* pageControl, QTimer& timer1,
                       QTimer& timer2)
    : m_view(view), m_settings(settings), m_pageControl(pageControl), m_timer1(timer1), m_timer2(timer2)
{
    // The view holds the starting fit factors before any pass runs, and it gets them again each
    // time finish() changes them.
    m_view.setFitFactors(m_widthFactor, m_rowAllowance);
}

void LayoutPass::arm()
{
    m_passPage = kFirstPassPage;
    // -1 means no page is remembered; the first tick of the pass records the page then shown.
    m_returnPage = -1;
    m_view.resetLayout();
}

void LayoutPass::Timer2Timer()
{
    // The interval is set back to 1 ms on every tick, so each restart fires on the next turn of
    // the event loop.
    m_timer2.setInterval(1);
    m_timer2.stop();
    const int startPage = m_passPage;
    if (m_returnPage == -1)
        m_returnPage = m_pageControl->currentIndex();

    while (m_passPage >= 0) {
        // The previous page is still being fitted.
        if (m_timer1.isActive()) {
            m_timer2.start();
            return;
        }
        const GateSlotSettings& gate = m_settings.gates[m_passPage];
        if (gate.name.isEmpty() || !gate.enabled) {
            --m_passPage;
            continue;
        }
        layOut(m_passPage);
        break;
    }
    // Trace, with the pass at slot 1, slot 1 disabled and slot 0 enabled: slot 0 is laid out,
    // restorePages runs, the page drops to -1, and the next tick (startPage -1) goes straight to
    // finish() without restoring a second time.
    if (startPage >= 0 && m_passPage <= 0)
        restorePages();
    if (m_passPage < 0) {
        finish();
        return;
    }
    --m_passPage;
    m_timer2.start();
}

void LayoutPass::layOut(int slot)
{
    const int page = m_view.pageOfGate(slot);
    m_view.setActivePage(page);
    m_view.PageLabelSet(page);
    m_view.setDigitStripVisible(false);
    m_view.GateTabCaptionSet(slot);
    m_view.paintBoxesInWindowColour();
    m_view.clearTagColumnFractions();
    m_view.GraphView();
    // Both timers are started: Timer1 fits this page, and Timer2 comes back to wait for it and
    // then take the next slot.
    m_timer1.start();
    m_timer2.start();
}

void LayoutPass::restorePages()
{
    for (int slot = 0; slot < kGateSlots; ++slot) {
        const GateSlotSettings& gate = m_settings.gates[slot];
        if (gate.name.isEmpty())
            continue;
        m_view.PageLabelSet(m_view.pageOfGate(slot));
        if (!gate.enabled)
            m_view.GateTabCaptionSet(slot);
        m_view.setDigitStripVisible(true);
    }
    m_view.PageLabelSet(m_pageControl->currentIndex());
}

void LayoutPass::finish()
{
    if (m_returnPage >= 0) {
        m_view.setActivePage(m_returnPage);
        m_view.PageLabelSet(m_returnPage);
        // The connection picture shows the last page laid out until the returned page claims it again.
        if (m_view.currentGate() >= 0)
            m_view.GateTabCaptionSet(m_view.currentGate());
    }
    // Forgotten once used, so a later resize cannot take the operator back to this page.
    m_returnPage = -1;
    if (!m_settings.countOnly)
        return;
    // Count-only mode runs two passes. After the first, the width factor is not 26, so it is set
    // to 26 with 3.6 and the pass restarts from kFirstPassPage; the second pass finds 26 and
    // settles the allowance at 3.2.
    if (m_widthFactor == 26.0F) {
        m_rowAllowance = 3.2F;
    } else {
        m_widthFactor = 26.0F;
        m_rowAllowance = 3.6F;
        m_passPage = kFirstPassPage;
        m_timer2.start();
    }
    m_view.setFitFactors(m_widthFactor, m_rowAllowance);
}
