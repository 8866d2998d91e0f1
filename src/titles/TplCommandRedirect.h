#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// Runs the title plug-in and takes the first block of its standard output as the answer. The user
// interface stays responsive while the plug-in runs; a plug-in that outlives the time limit is
// killed and counts as an empty answer.
class TplCommandRedirect final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kDefaultTimeLimitMs = 5000;
    static constexpr int kBlockSize = 8192;
    static constexpr int kLoopPauseMs = 50;

    explicit TplCommandRedirect(QObject* parent = nullptr);

    // The first output block (at most kBlockSize bytes) decoded from CP932; empty when the program
    // cannot be started, writes nothing or runs out of time.
    QString GrabStdOutText(const QString& program, const QStringList& arguments);

    bool FLoopProcessMessages = false;
    int timeLimitMs = kDefaultTimeLimitMs;
    // Receives one line per plug-in killed for its time and per new kind of start failure.
    std::function<void(const QString&)> log;

private:
    void report(const QString& text);

    // The last start failure reported, so a broken plug-in asked for every row logs it once.
    QString m_lastFailure;
};
