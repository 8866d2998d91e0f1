#pragma once

class QString;

// What tag processing needs from the main window: the main window implements it, tests fake it.
class TagProcessorHost
{
public:
    virtual ~TagProcessorHost() = default;

    // The close query has run: gates are being shut down and reports are no longer taken.
    virtual bool closing() const = 0;
    virtual int sequenceStep(int gate) const = 0;
    virtual void setSequenceStep(int gate, int step) = 0;
    // Gate slot of the page on screen, -1 when a log page is shown.
    virtual int shownGateSlot() const = 0;
    // Makes the gate's page the active page and runs the page-change handling.
    virtual void showGatePage(int gate) = 0;
    virtual bool buzzerRunning() const = 0;
    // Enables BuzzerTimer.
    virtual void startBuzzer() = 0;
    // Enables GridUpDateTimer.
    virtual void enableGridUpdate() = 0;
    // The gate's records have left the list: its detected-tag grid goes back to its header row.
    virtual void gateTagsCleared(int gate) = 0;
    // One comment line for the gate's link log.
    virtual void logLine(int gate, const QString& text) = 0;
};
