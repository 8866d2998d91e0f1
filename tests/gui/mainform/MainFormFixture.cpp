/*
 * Builds a TMainForm in a scratch folder with a controlled clock, a settings file written in CP932
 * with CRLF line ends, and either the fixture's own subsystems or the real ones. Tests set
 * arguments, reportMode, network and realSubsystems before calling create. They can read
 * options.ini back through settingsText to check what the form wrote.
 */
#include "MainFormFixture.h"

#include "platform/Cp932Codec.h"
#include "platform/DayNumber.h"

#include <QDir>

MainFormFixture::MainFormFixture() : clock(DayNumber::fromDateAndTime(QDate(2024, 3, 31), QTime(10, 0)), 1000)
{
    // The docs folder must exist because create passes it as the documents folder.
    QDir().mkpath(folder.file(QStringLiteral("docs")));
}

void MainFormFixture::writeSettings(const QStringList& lines)
{
    // Every line, the last included, ends in CRLF.
    folder.write(QStringLiteral("options.ini"), Cp932Codec::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

QString MainFormFixture::settingsText() const
{
    return Cp932Codec::decode(folder.read(QStringLiteral("options.ini")));
}

std::unique_ptr<TMainForm> MainFormFixture::create()
{
    StartupOptions options;
    options.arguments = arguments;
    options.reportMode = reportMode;
    options.dataFolderOverride = folder.path();
    options.documentsFolder = folder.file(QStringLiteral("docs"));
    options.clock = &clock;
    // The network check ignores its argument and answers with the fixture's network flag.
    options.networkReady = [this](const QStringList&) { return network; };
    // nullptr is passed when realSubsystems is set, and the fixture's own subsystems otherwise.
    options.subsystems = realSubsystems ? nullptr : &subsystems;
    options.prompts = &prompts;
    return std::make_unique<TMainForm>(options);
}

QStringList threeGateSettings(const QStringList& basicExtra)
{
    QStringList lines{QStringLiteral("[基本設定]"), QStringLiteral("人数カウントのみ=NO"),
                      QStringLiteral("WindowLeft=100"), QStringLiteral("WindowTop=40"),
                      QStringLiteral("WindowWidth=700"), QStringLiteral("WindowHeight=560"),
                      QStringLiteral("WindowState=0"), QStringLiteral("終了時人数カウントCSV出力=NO")};
    // The extra lines land inside the first section, before any gate section.
    lines << basicExtra;
    lines << QStringLiteral("[ゲート1]") << QStringLiteral("名称=正面玄関ゲート") << QStringLiteral("略称=正面")
          << QStringLiteral("IPアドレス=127.0.0.1") << QStringLiteral("ポート番号=1");
    lines << QStringLiteral("[ゲート2]") << QStringLiteral("名称=通用口ゲート") << QStringLiteral("略称=通用口")
          << QStringLiteral("通信区分=通信しない") << QStringLiteral("IPアドレス=127.0.0.1");
    // Slots 1, 2 and 4 get sections and slot 3 gets none. The second gate carries one line the
    // others lack, and no port line.
    lines << QStringLiteral("[ゲート4]") << QStringLiteral("名称=閲覧室ゲート") << QStringLiteral("略称=閲覧室")
          << QStringLiteral("IPアドレス=127.0.0.4") << QStringLiteral("ポート番号=1");
    return lines;
}
