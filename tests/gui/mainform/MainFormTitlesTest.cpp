/*
 * Drives the main window with its real tag and title subsystems through title-file import by drop,
 * title export through the save dialog and progress window, count-only mode and the grid-refresh
 * timer, and tests the link-log view on its own. Each test builds a fresh TitleDesk, which writes
 * the three-gate settings, creates and shows the window and reaches its subsystems by downcast.
 * Drops go straight to the window's event handler. Dialogs are answered from zero-delay timers
 * queued before the action, because the action blocks until its dialog closes.
 */
#include "MainFormFixture.h"

#include "gatelink/DebugTagTable.h"
#include "platform/Cp932Codec.h"
#include "platform/FileTimes.h"
#include "ui/DebugTagLogView.h"
#include "ui/TProg.h"
#include "ui/TagSubsystems.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

void dropOn(QWidget& window, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // The event only points at the mime data, so the data must outlive the event call; both end
    // with this function.
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Straight to the window's handler: the application passes drops on only during a real drag.
    static_cast<QObject&>(window).event(&drop);
}

struct TitleDesk
{
    MainFormFixture fixture;
    std::unique_ptr<TMainForm> form;
    TagSubsystems* subsystems = nullptr;

    explicit TitleDesk(bool countOnly = false)
    {
        fixture.realSubsystems = true;
        QStringList settings = threeGateSettings();
        if (countOnly)
            settings.replaceInStrings(QStringLiteral("人数カウントのみ=NO"), QStringLiteral("人数カウントのみ=YES"));
        fixture.writeSettings(settings);
        form = fixture.create();
        // The cast yields null if the window holds other subsystems; tests that use the pointer
        // assert on it first.
        subsystems = dynamic_cast<TagSubsystems*>(&form->subsystems());
        form->show();
    }
};

} // namespace

TEST(MainFormTitles, DroppedCsvFileIsImportedAndCachedWithItsTimeOtherFilesAreNot)
{
    TitleDesk desk;
    ASSERT_NE(desk.subsystems, nullptr);
    // Both files hold one CP932 title row and differ only in extension, so the first drop also
    // shows that the upper-case .CSV is accepted.
    desk.fixture.folder.write(QStringLiteral("titles.CSV"), Cp932Codec::encode(QStringLiteral("\"5\",\"山椒魚\"\r\n")));
    desk.fixture.folder.write(QStringLiteral("titles.txt"), Cp932Codec::encode(QStringLiteral("\"6\",\"檸檬\"\r\n")));

    dropOn(*desk.form, desk.fixture.folder.file(QStringLiteral("titles.CSV")));
    // A reference, so it also sees whatever the later .txt drop might add.
    const TitleDatabase& titles = desk.subsystems->titles();
    const int found = titles.FindTitle(5);
    ASSERT_GE(found, 0);
    EXPECT_EQ(titles.titleOf(found), QStringLiteral("山椒魚"));
    // book.dat carries the dropped file's time, so the next start takes the cache as current.
    EXPECT_EQ(FileTimes::modified(desk.fixture.folder.file(QStringLiteral("book.dat"))),
              FileTimes::modified(desk.fixture.folder.file(QStringLiteral("titles.CSV"))));

    dropOn(*desk.form, desk.fixture.folder.file(QStringLiteral("titles.txt")));
    EXPECT_LT(titles.FindTitle(6), 0);
    desk.form->close();
}

TEST(MainFormTitles, ExportWritesTheDatabaseAndHoldsTheProgressWindow)
{
    TitleDesk desk;
    desk.fixture.folder.write(QStringLiteral("titles.csv"),
                              Cp932Codec::encode(QStringLiteral("\"7\",\"五重塔\"\r\n\"12\",\"草枕\"\r\n")));
    dropOn(*desk.form, desk.fixture.folder.file(QStringLiteral("titles.csv")));

    const QString chosen = desk.fixture.folder.file(QStringLiteral("export.CSV"));
    QString proposed;
    // Runs inside the save dialog's own event loop while trigger() below blocks; it notes the
    // proposed file name and accepts the chosen path instead. An ASSERT here leaves only the
    // lambda.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        dialog->selectFile(chosen);
        static_cast<QDialog*>(dialog)->accept();
    });
    // The progress window stays up for 2000 ms of the window's clock.
    QTimer clockDriver;
    // Each 5 ms of real time moves the window's clock 100 ms, so the progress window's 2000 ms
    // pass after about 20 ticks; the timer fires only in the nested loops of trigger().
    QObject::connect(&clockDriver, &QTimer::timeout, [&] { desk.fixture.clock.advanceMs(100); });
    clockDriver.start(5);
    desk.form->findChild<QAction*>(QStringLiteral("CSVB2"))->trigger();
    clockDriver.stop();

    EXPECT_EQ(proposed, QStringLiteral("書名.csv"));
    // The export writes both imported rows back in import order, CP932 with CR LF, byte for byte
    // the same as the dropped file.
    EXPECT_EQ(desk.fixture.folder.read(QStringLiteral("export.CSV")),
              Cp932Codec::encode(QStringLiteral("\"7\",\"五重塔\"\r\n\"12\",\"草枕\"\r\n")));
    EXPECT_TRUE(desk.form->isEnabled());
    EXPECT_FALSE(desk.form->progress().isVisible());
    desk.form->close();
}

TEST(MainFormTitles, CountOnlyModeTakesNoTagsAndOffersNoTitleCommands)
{
    TitleDesk desk(true);
    // Step 27 is past the start-up sequence (the tag alarm test waits for step 26 or more), so the
    // tag is refused for the mode and not because the gate is still starting.
    desk.form->sequence()[0].step = 27;
    TagReport report;
    report.uid = {1, 2, 3, 4, 5, 6, 7, 8};
    // The same twelve bytes as the library tag data used by the alarm test.
    report.data = {0x1A, 0x21, 0xE2, 0x40, 0, 0, 0, 0x2A, 0, 0, 0, 0};
    desk.form->TagDetected(0, report);
    EXPECT_EQ(desk.subsystems->tags().count(), 0);
    EXPECT_FALSE(desk.subsystems->gridUpdateTimer().isActive());
    EXPECT_FALSE(desk.subsystems->buzzerTimer().isActive());
    EXPECT_FALSE(desk.form->findChild<QMenu*>(QStringLiteral("B1"))->menuAction()->isVisible());
    EXPECT_FALSE(desk.form->acceptDrops());
    desk.form->close();
}

TEST(DebugTagLogView, FollowsTheLinkThatReportedLastWithItsCountsAndTotal)
{
    QWidget page;
    auto* view = new DebugTagLogView(&page);
    DebugTagTable first;
    DebugTagTable second;
    view->attach(first);
    view->attach(second);
    TagReport report;
    report.uid = {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01};
    report.data = {26, 0x21, 0xE2, 0x40, 0, 0, 0, 42, 0, 0, 0, 0};

    // Two counts of one UID make one tag with count 2; row 0 is not a tag row, so the tag is in
    // row 1, its UID shown in reverse byte order.
    first.Count(report);
    first.Count(report);
    QTableWidget* grid = view->grid();
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("2"));
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("026,002,123456,000000042"));
    EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("0102030405060708"));
    EXPECT_EQ(view->findChild<QLineEdit*>(QStringLiteral("IntEdTags"))->text(), QStringLiteral("1"));

    // A new first UID byte makes a different tag; counted by the second table, it replaces the
    // first table's row because the view shows the table that reported last.
    report.uid[0] = 0x09;
    second.Count(report);
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("1"));
    EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("0102030405060709"));
    // With one tag the grid keeps its minimum row count.
    EXPECT_EQ(grid->rowCount(), DebugTagTable::kMinGridRows);
}

TEST(MainFormTitles, GridRefreshKeepsItsTimeWhileAlarmsFollowEachOther)
{
    TitleDesk desk;
    QTimer& refresh = desk.subsystems->gridUpdateTimer();
    // Stopped first, so the first restart starts from a known idle state.
    refresh.stop();
    desk.form->restartGridUpdateTimer();
    QTest::qWait(300);
    // A second alarm 300 ms later leaves the refresh due 200 ms from now, not 500 ms: alarms coming
    // faster than the interval would otherwise hold the grid back for good.
    desk.form->restartGridUpdateTimer();
    EXPECT_TRUE(refresh.isActive());
    // 260 rather than 200 leaves room for timer slack after the 300 ms wait.
    EXPECT_LE(refresh.remainingTime(), 260);
    desk.form->close();
}
