#pragma once

#include "tags/TagProcessor.h"
#include "tags/TagProcessorHost.h"
#include "titles/TitleDatabase.h"
#include "ui/MainFormSubsystems.h"

#include <QObject>
#include <QTimer>

#include <memory>

class TagGridView;
class TitleResolver;
class TitleStore;
class TMainForm;
class TplCommandRedirect;

// Detected tags and titles in the main window: tag processing, the alarm and buzzer, the title
// database with its cache and plug-in, and the detected-tag grids. The main window calls in at its
// places of start-up, from the gate links and from its commands.
class TagSubsystems final : public QObject, public MainFormSubsystems, private TagProcessorHost
{
    Q_OBJECT

public:
    static constexpr int kGridUpdateMs = 500;
    // Long enough for the alarm step's command to leave on the sequence's next ticks.
    static constexpr int kPageForwardDelayMs = 10;

    explicit TagSubsystems(TMainForm& window);
    ~TagSubsystems() override;
    Q_DISABLE_COPY_MOVE(TagSubsystems)

    DetectedTagList& tags() { return m_processor.tags(); }
    TitleDatabase& titles() { return m_titles; }
    TagGridView& view() { return *m_view; }
    QTimer& buzzerTimer() { return BuzzerTimer; }
    QTimer& gridUpdateTimer() { return GridUpDateTimer; }

    // MainFormSubsystems
    void createTitleList() override;
    void createPluginRunner() override;
    void RefreshTitleDatabase() override;
    void TagDetected(int gate, const TagReport& report) override;
    bool tagViewBusy() const override;
    void restartGridUpdateTimer() override;
    void markAlarmsHandled(int gate) override;
    int alarmSelector(int gate) const override;
    bool buzzerRunning() const override { return BuzzerTimer.isActive(); }
    void pickTagFont(int gate, int aspectClass) override;
    void refreshTagGrid(int gate) override;
    void clearTagColumnFractions() override;
    void ClearGateTags(int gate) override;
    void CSVB2Click() override;
    void WMDropFiles(const QStringList& files) override;

private:
    // TagProcessorHost
    bool closing() const override;
    int sequenceStep(int gate) const override;
    void setSequenceStep(int gate, int step) override;
    int shownGateSlot() const override;
    void showGatePage(int gate) override;
    void startBuzzer() override;
    void enableGridUpdate() override;
    void gateTagsCleared(int gate) override;
    void logLine(int gate, const QString& text) override;

    void BuzzerTimerTimer();
    TitleStore& store();
    QString resolveTitle(std::int64_t code, const QString& codeText);

    TMainForm& m_window;
    TagProcessor m_processor;
    TitleDatabase m_titles;
    std::unique_ptr<TplCommandRedirect> m_runner;
    std::unique_ptr<TitleResolver> m_resolver;
    std::unique_ptr<TitleStore> m_store;
    std::unique_ptr<TagGridView> m_view;
    QTimer BuzzerTimer;
    QTimer GridUpDateTimer;
    QString m_lastExportName = QStringLiteral("書名.csv");
};
