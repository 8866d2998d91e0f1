#include "MainFormFixture.h"

#include "platform/Cp932Codec.h"
#include "support/GateSimProcess.h"
#include "tags/DetectedTagList.h"
#include "ui/TagSubsystems.h"

#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Industry 26, library type 2, institution 123456 (the default library code), single-part item code 42.
const QString kLibraryData = QStringLiteral("1A21E2400000002A00000000");
// The same tag data from institution 999: another library's item.
const QString kExternalData = QStringLiteral("1A2003E70000002A00000000");

QList<QByteArray> alarms(GateSimProcess& sim)
{
    QList<QByteArray> found;
    for (const QByteArray& frame : sim.frames(0, QStringLiteral("RX")))
        if (frame.size() > 4 && frame[2] == 'G' && static_cast<quint8>(frame[4]) == 0x26)
            found << frame;
    return found;
}

struct TagDesk
{
    GateSimProcess sim;
    MainFormFixture fixture;
    std::unique_ptr<TMainForm> form;
    TagSubsystems* tags = nullptr;

    bool start(const QStringList& basicExtra)
    {
        if (!sim.start(1))
            return false;
        fixture.realSubsystems = true;
        // "書名ファイル" without a folder names a file in the Documents folder.
        fixture.folder.write(QStringLiteral("docs/書名.csv"), Cp932Codec::encode(QStringLiteral("\"42\",\"銀河鉄道の夜\"\r\n")));
        QStringList lines{QStringLiteral("[基本設定]"), QStringLiteral("人数カウントのみ=NO"),
                          QStringLiteral("終了時人数カウントCSV出力=NO"), QStringLiteral("連続警告音抑止時間[秒]=3")};
        lines << basicExtra;
        lines << QStringLiteral("[ゲート1]") << QStringLiteral("名称=正面") << QStringLiteral("IPアドレス=127.0.0.1")
              << QStringLiteral("ポート番号=") + QString::number(sim.port(0)) << QStringLiteral("中継ポート番号=0");
        fixture.writeSettings(lines);
        form = fixture.create();
        tags = dynamic_cast<TagSubsystems*>(&form->subsystems());
        if (!tags)
            return false;
        form->show();
        // The gate takes tags once its start-up sequence has ended; the test's clock stands still after that.
        return sim.waitFor(
            [&] {
                fixture.clock.advanceMs(20);
                return form->sequence()[0].step >= 26;
            },
            10000);
    }
};

} // namespace

TEST(MainFormTagAlarm, LibraryTagSoundsTheAlarmWithTheChosenPatternOnceAndShowsItsTitle)
{
    TagDesk desk;
    ASSERT_TRUE(desk.start({})) << desk.sim.errorOutput().toStdString();

    EXPECT_TRUE(desk.sim.command(QStringLiteral("tag 0 D 0102030405060708 ") + kLibraryData + QStringLiteral(" id=01"))
                    .startsWith(QStringLiteral("ok")));
    ASSERT_TRUE(desk.sim.waitFor([&] { return !alarms(desk.sim).isEmpty(); }, 5000));
    // ID byte 1 selects the first pattern.
    EXPECT_EQ(alarms(desk.sim).constFirst(), GateSimProcess::hex("02 00 47 04 26 7A 10 00 03 00 0D"));

    // The gate's reply marks the record handled; nothing waits any more, so the buzzer stops at its next tick.
    ASSERT_TRUE(desk.sim.waitFor([&] { return desk.tags->tags().count() == 1 && desk.tags->tags().TagAt(0).alarmHandled; },
                                 5000));
    EXPECT_TRUE(desk.sim.waitFor([&] { return !desk.tags->buzzerTimer().isActive(); }, 2000));

    // The grid (its header apart) shows the item with its title from the title file.
    QTableWidget* grid = desk.form->findChild<QTableWidget*>(QStringLiteral("TagGate1Grid"));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(desk.sim.waitFor([&] { return grid->item(0, 2) && !grid->item(0, 2)->text().isEmpty(); }, 3000));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("000000042"));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("銀河鉄道の夜"));

    // The same tag again within the suppression time: no second alarm.
    desk.sim.command(QStringLiteral("tag 0 D 0102030405060708 ") + kLibraryData);
    desk.sim.waitFor([] { return false; }, 600);
    EXPECT_EQ(alarms(desk.sim).size(), 1);
    EXPECT_EQ(desk.tags->tags().count(), 1);
    desk.form->close();
}

TEST(MainFormTagAlarm, ExternalTagIsKeptButSoundsNothingUnlessShown)
{
    TagDesk desk;
    ASSERT_TRUE(desk.start({QStringLiteral("外部タグ表示=NO")})) << desk.sim.errorOutput().toStdString();

    desk.sim.command(QStringLiteral("tag 0 D 1112131415161718 ") + kExternalData);
    ASSERT_TRUE(desk.sim.waitFor([&] { return desk.tags->tags().count() == 1; }, 5000));
    desk.sim.waitFor([] { return false; }, 600);
    EXPECT_TRUE(desk.tags->tags().TagAt(0).external);
    EXPECT_TRUE(alarms(desk.sim).isEmpty());
    EXPECT_FALSE(desk.tags->buzzerTimer().isActive());

    // A library tag still sounds the alarm, with the second pattern for ID byte 0.
    desk.sim.command(QStringLiteral("tag 0 D 0102030405060708 ") + kLibraryData);
    ASSERT_TRUE(desk.sim.waitFor([&] { return !alarms(desk.sim).isEmpty(); }, 5000));
    EXPECT_EQ(alarms(desk.sim).constFirst(), GateSimProcess::hex("02 00 47 04 26 79 10 00 03 FF 0D"));
    desk.form->close();
}

TEST(MainFormTagAlarm, DeleteKeyClearsTheShownGatesTags)
{
    TagDesk desk;
    ASSERT_TRUE(desk.start({})) << desk.sim.errorOutput().toStdString();
    desk.sim.command(QStringLiteral("tag 0 D 0102030405060708 ") + kLibraryData);
    ASSERT_TRUE(desk.sim.waitFor([&] { return desk.tags->tags().count() == 1; }, 5000));
    QTableWidget* grid = desk.form->findChild<QTableWidget*>(QStringLiteral("TagGate1Grid"));
    ASSERT_TRUE(desk.sim.waitFor([&] { return grid->rowCount() >= 1; }, 3000));

    QTest::keyClick(desk.form.get(), Qt::Key_Delete);
    EXPECT_EQ(desk.tags->tags().count(), 0);
    EXPECT_EQ(grid->rowCount(), 0);
    desk.form->close();
}
