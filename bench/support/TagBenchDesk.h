#pragma once

#include "LoopbackGateThread.h"

#include "platform/Cp932Codec.h"
#include "platform/SystemClock.h"
#include "ui/MainFormPrompts.h"
#include "ui/StartupOptions.h"
#include "ui/TMainForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <memory>

// The main window with its real subsystems on the system clock, in a data folder of its own, driving
// 15 loopback gates (on a thread of this process) through their start-up sequence into the steady state.
class TagBenchDesk final
{
public:
    static constexpr int kGates = 15;

    TagBenchDesk() : m_gates(m_clock) { m_clock.start(); }
    TagBenchDesk(const TagBenchDesk&) = delete;
    TagBenchDesk& operator=(const TagBenchDesk&) = delete;
    ~TagBenchDesk()
    {
        if (m_form) {
            m_form->closeWithoutQuestion();
            pumpUntil([this] { return !m_form->isVisible(); }, 10000);
        }
    }

    // Starts the window and waits (at most startLimitMs) until every gate has passed its start-up
    // sequence; the window then runs settleMs longer so the first pings are behind it.
    bool start(int startLimitMs, int settleMs)
    {
        if (!m_folder.isValid() || !QDir(m_folder.path()).mkpath(QStringLiteral("docs")))
            return false;
        if (!m_gates.start(kGates))
            return false;
        QFile titles(m_folder.filePath(QStringLiteral("docs/書名.csv")));
        if (!titles.open(QIODevice::WriteOnly) ||
            titles.write(Cp932Codec::encode(QStringLiteral("\"42\",\"銀河鉄道の夜\"\r\n"))) < 0)
            return false;
        titles.close();
        QFile ini(m_folder.filePath(QStringLiteral("options.ini")));
        if (!ini.open(QIODevice::WriteOnly) || ini.write(optionsIni()) < 0)
            return false;
        ini.close();

        StartupOptions options;
        options.dataFolderOverride = m_folder.path();
        options.documentsFolder = m_folder.filePath(QStringLiteral("docs"));
        options.clock = &SystemClock::instance();
        options.networkReady = [](const QStringList&) { return true; };
        options.prompts = &m_prompts;
        m_form = std::make_unique<TMainForm>(options);
        m_form->show();
        const bool up = pumpUntil([this] { return gatesUp() == kGates; }, startLimitMs);
        pumpFor(settleMs);
        return up;
    }

    int gatesUp() const
    {
        int up = 0;
        for (int i = 0; i < m_gates.count(); ++i)
            up += m_gates.gate(i).readLoopRunning() ? 1 : 0;
        return up;
    }

    TMainForm& form() { return *m_form; }
    LoopbackGateThread& gates() { return m_gates; }
    const QElapsedTimer& clock() const { return m_clock; }

    // The largest row count of the gate pages' detected-tag grids.
    int largestTagGrid() const
    {
        int rows = 0;
        for (const QTableWidget* grid : m_form->findChildren<QTableWidget*>())
            if (grid->objectName().startsWith(QLatin1String("TagGate1Grid")))
                rows = std::max(rows, grid->rowCount());
        return rows;
    }

    // A tag of this library (the default library code) with item code n and a UID of its own.
    static QByteArray uid(std::uint32_t n)
    {
        QByteArray bytes(8, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>(n >> (8 * i));
        bytes[7] = static_cast<char>(0xE0);
        return bytes;
    }
    static QByteArray libraryData(std::uint32_t n)
    {
        QByteArray data = QByteArray::fromHex("1A21E240");
        for (int shift = 24; shift >= 0; shift -= 8)
            data.append(static_cast<char>((shift == 24 ? (n >> shift) & 0x3F : n >> shift) & 0xFF));
        return data + QByteArray(4, '\0');
    }

    // Runs the event loop as the program does, sleeping while nothing happens, until done() holds or
    // limitMs passed; done() is asked at least every 10 ms.
    template <typename Predicate> static bool pumpUntil(Predicate done, qint64 limitMs)
    {
        QTimer wake;
        wake.start(10);
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > limitMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
    static void pumpFor(qint64 ms)
    {
        pumpUntil([] { return false; }, ms);
    }

private:
    class YesPrompts final : public MainFormPrompts
    {
    public:
        bool confirmClose(QWidget*, const QString&) override { return true; }
        QString exitCsvSavePath(QWidget*, const QString&) override { return {}; }
        bool shiftHeld() const override { return false; }
        void showError(QWidget*, const QString&, const QString&) override {}
    };

    QByteArray optionsIni() const
    {
        QStringList lines{QStringLiteral("[基本設定]"), QStringLiteral("人数カウントのみ=NO"),
                          QStringLiteral("終了時人数カウントCSV出力=NO"), QStringLiteral("中継サーバー=OFF"),
                          QStringLiteral("連続警告音抑止時間[秒]=3")};
        for (int i = 0; i < kGates; ++i)
            lines << QStringLiteral("[ゲート%1]").arg(i + 1) << QStringLiteral("名称=ゲート%1").arg(i + 1)
                  << QStringLiteral("略称=G%1").arg(i + 1) << QStringLiteral("IPアドレス=127.0.0.1")
                  << QStringLiteral("ポート番号=%1").arg(m_gates.gate(i).port()) << QStringLiteral("中継ポート番号=0");
        return Cp932Codec::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    }

    QElapsedTimer m_clock;
    QTemporaryDir m_folder;
    YesPrompts m_prompts;
    LoopbackGateThread m_gates;
    std::unique_ptr<TMainForm> m_form;
};
