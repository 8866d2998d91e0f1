/*
 * Checks that TitleExport::writeFile writes the database as CP932 CSV: one quoted code and title
 * per record, in code order, with CRLF line ends. It must replace any earlier file, report
 * progress, and return false with a reason when the path cannot be written.
 */
#include "TitleProgressLog.h"

#include "support/TempFolder.h"
#include "titles/TitleDatabase.h"
#include "titles/TitleExport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(TitleExport, EmptyDatabaseGivesAnEmptyFile)
{
    const TempFolder folder;
    // An earlier export must be replaced, leaving an empty file, not added to.
    folder.write(QStringLiteral("書名.csv"), QByteArrayLiteral("\"1\",\"earlier export\"\r\n"));
    const TitleDatabase titles;
    TitleProgressLog progress;

    QString error;
    ASSERT_TRUE(TitleExport::writeFile(titles, folder.file(QStringLiteral("書名.csv")), &progress, &error))
        << error.toStdString();

    EXPECT_EQ(folder.read(QStringLiteral("書名.csv")), QByteArray());
    EXPECT_TRUE(progress.open);
}

TEST(TitleExport, WritesOneCp932LinePerRecordInCodeOrder)
{
    TitleDatabase titles;
    titles.append(123456789012LL, QStringLiteral("吾輩は猫である"), true);
    titles.append(3, QStringLiteral("A \"B\", C"), false);
    titles.sortByCode();
    const TempFolder folder;
    TitleProgressLog progress;

    ASSERT_TRUE(TitleExport::writeFile(titles, folder.file(QStringLiteral("out.csv")), &progress, nullptr));

    // The title's own quotes and comma are written as they stand, without doubling, and the
    // Japanese title is expected as the CP932 bytes given in hex.
    EXPECT_EQ(folder.read(QStringLiteral("out.csv")), QByteArrayLiteral("\"3\",\"A \"B\", C\"\r\n\"123456789012\",\"") +
                                                          QByteArray::fromHex("8ce1947982cd944c82c582a082e9") +
                                                          QByteArrayLiteral("\"\r\n"));
    EXPECT_EQ(progress.calls.front(), QStringLiteral("open 書名データベースエクスポート中..."));
    EXPECT_EQ(progress.calls.at(1), QStringLiteral("max 2"));
    EXPECT_EQ(progress.positions.back(), 2);
    // The progress is still open when writeFile returns.
    EXPECT_TRUE(progress.open);
}

TEST(TitleExport, UnwritablePathReportsWhy)
{
    const TempFolder folder;
    // A folder in place of the file makes the path unwritable.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("書名.csv")));
    TitleDatabase titles;
    titles.append(1, QStringLiteral("one"), false);

    QString error;
    EXPECT_FALSE(TitleExport::writeFile(titles, folder.file(QStringLiteral("書名.csv")), nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
