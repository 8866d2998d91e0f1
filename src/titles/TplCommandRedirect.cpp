#include "titles/TplCommandRedirect.h"

#include "platform/Cp932Codec.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kStartLimitMs = 1000;
constexpr int kKillWaitMs = 1000;

// Handles events (process output and exit among them) until the timer has run out.
void waitUntil(const QTimer& timer)
{
    while (timer.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void keepFirstBlock(QByteArray& block, const QByteArray& output)
{
    const qsizetype room = TplCommandRedirect::kBlockSize - block.size();
    if (room > 0)
        block.append(output.left(room));
}

} // namespace

TplCommandRedirect::TplCommandRedirect(QObject* parent) : QObject(parent) {}

QString TplCommandRedirect::GrabStdOutText(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Nothing to say to the plug-in, and its error output is never part of the answer: neither pipe
    // exists, so a chatty plug-in cannot stall on a full one.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // Its own process group, so a plug-in killed for its time takes its helpers with it.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(kStartLimitMs)) {
        const QString failure =
            QStringLiteral("書名取得プラグインを起動できません: %1 (%2)").arg(program, process.errorString());
        if (failure != m_lastFailure)
            report(failure);
        m_lastFailure = failure;
        return {};
    }
    m_lastFailure.clear();

    QTimer limit;
    limit.setSingleShot(true);
    limit.start(timeLimitMs);
    QTimer pause;
    pause.setSingleShot(true);
    QByteArray block;
    while (process.state() != QProcess::NotRunning && limit.isActive()) {
        if (FLoopProcessMessages) {
            pause.start(kLoopPauseMs);
            waitUntil(pause);
        }
        keepFirstBlock(block, process.readAllStandardOutput());
        if (process.state() != QProcess::NotRunning && limit.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    if (process.state() != QProcess::NotRunning) {
        ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
        process.kill();
        process.waitForFinished(kKillWaitMs);
        report(QStringLiteral("書名取得プラグインが %1 ms 以内に終わらないため停止しました: %2")
                   .arg(timeLimitMs)
                   .arg(program));
        return {};
    }
    // Output written just before the exit is still in the pipe; it belongs to the answer too.
    keepFirstBlock(block, process.readAllStandardOutput());
    return Cp932Codec::decode(block);
}

void TplCommandRedirect::report(const QString& text)
{
    if (log)
        log(text);
}
