/*
 * Tests how TitleStore fills the title database from a CP932 title CSV and the book.dat cache in
 * the data folder, comparing modification stamps to the nanosecond. The fixture wires a store to a
 * temp folder, a manual clock, a progress log and a log sink that collects lines.
 * refreshedAfterRestart builds a second store over an empty database to show what a fresh start
 * would load. The cases cover a cache with the title file's time, plug-in titles kept through an
 * import, a missing title file, neither file, a cache that cannot be replaced, count-only mode and
 * dropped files.
 */
#include "TitleProgressLog.h"

#include "platform/Cp932Codec.h"
#include "platform/FileTimes.h"
#include "platform/ManualClock.h"
#include "support/TempFolder.h"
#include "titles/BookFile.h"
#include "titles/TitleDatabase.h"
#include "titles/TitleStore.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace FileTimes {

// gtest finds this PrintTo through argument-dependent lookup in Stamp's namespace, so a failed
// comparison prints seconds.nanoseconds instead of raw bytes.
void PrintTo(const Stamp& stamp, std::ostream* os)
{
    *os << stamp.seconds << "." << stamp.nanoseconds;
}

} // namespace FileTimes

namespace {

// The two times differ by one nanosecond only, so a comparison at any coarser precision could not
// tell them apart.
constexpr FileTimes::Stamp kTitleTime{1700000000, 123456789};
constexpr FileTimes::Stamp kOtherTime{1700000000, 123456790};

class TitleRefresh : public ::testing::Test
{
protected:
    // Members are built in declaration order, so the clock and the progress log exist before the
    // store is constructed with them.
    TitleRefresh() : clock(46000.5), store(titles, clock, &progress)
    {
        settings.dataFolder = folder.path();
        settings.titleFile = folder.file(QStringLiteral("書名.csv"));
        store.setSettings(settings);
        store.setLogSink([this](const QString& line) { logged.push_back(line); });
    }

    void writeTitleFile(const QString& text, const FileTimes::Stamp& time,
                        const QString& name = QStringLiteral("書名.csv"))
    {
        folder.write(name, Cp932Codec::encode(text));
        // ASSERT inside a void helper leaves only the helper; the calling test goes on after a
        // failed time set.
        ASSERT_TRUE(FileTimes::setModified(folder.file(name), time));
    }

    // A database as a fresh program start has it, refreshed from the folder's files.
    std::map<std::int64_t, QString> refreshedAfterRestart()
    {
        TitleDatabase fresh;
        // Unlike the fixture's store, this one gets no progress sink.
        TitleStore restarted(fresh, clock);
        restarted.setSettings(settings);
        restarted.setLogSink([this](const QString& line) { logged.push_back(line); });
        restarted.RefreshTitleDatabase();
        return contentOf(fresh);
    }

    // Keyed by code, so if a code appeared twice only the last title read would show.
    static std::map<std::int64_t, QString> contentOf(const TitleDatabase& database)
    {
        std::map<std::int64_t, QString> content;
        for (int i = 0; i < database.count(); ++i)
            content[database.record(i).code] = database.titleOf(i);
        return content;
    }

    std::optional<FileTimes::Stamp> bookTime() const { return FileTimes::modified(store.bookFilePath()); }

    TempFolder folder;
    ManualClock clock;
    TitleProgressLog progress;
    TitleDatabase titles;
    TitleStore::Settings settings;
    TitleStore store;
    std::vector<QString> logged;
};

TEST_F(TitleRefresh, BookFileWithTheTitleFilesTimeIsTakenWithoutReadingTheTitleFile)
{
    writeTitleFile(QStringLiteral("\"1\",\"初版\"\r\n\"2\",\"two\"\r\n"), kTitleTime);
    store.RefreshTitleDatabase();
    EXPECT_EQ(contentOf(titles),
              (std::map<std::int64_t, QString>{{1, QStringLiteral("初版")}, {2, QStringLiteral("two")}}));
    // The cache takes the title file's own modification time, and the following refreshes compare
    // against it.
    EXPECT_EQ(bookTime(), kTitleTime);

    // Other content under the same time: the cache stands for the title file and is taken as it is.
    writeTitleFile(QStringLiteral("\"1\",\"改版\"\r\n"), kTitleTime);
    EXPECT_EQ(refreshedAfterRestart(),
              (std::map<std::int64_t, QString>{{1, QStringLiteral("初版")}, {2, QStringLiteral("two")}}));

    // One nanosecond later is another file: it is merged into what book.dat held and becomes the cache.
    writeTitleFile(QStringLiteral("\"1\",\"改版\"\r\n"), kOtherTime);
    EXPECT_EQ(refreshedAfterRestart(),
              (std::map<std::int64_t, QString>{{1, QStringLiteral("改版")}, {2, QStringLiteral("two")}}));
    EXPECT_EQ(bookTime(), kOtherTime);
    // None of the three refreshes is expected to write a log line.
    EXPECT_TRUE(logged.empty());
}

TEST_F(TitleRefresh, PluginTitlesInBookFileSurviveAnImportThatDoesNotNameThem)
{
    TitleDatabase earlier;
    earlier.append(5, QStringLiteral("from the plug-in"), true);
    earlier.append(1, QStringLiteral("old"), false);
    earlier.sortByCode();
    // The cache is written first so that the title file is imported over it; code 5 carries the
    // plug-in bit and is absent from the CSV.
    ASSERT_TRUE(BookFile::Write_BOOK_file(earlier, store.bookFilePath(), nullptr));
    writeTitleFile(QStringLiteral("\"1\",\"new\"\r\n"), kTitleTime);

    store.RefreshTitleDatabase();

    EXPECT_EQ(contentOf(titles),
              (std::map<std::int64_t, QString>{{1, QStringLiteral("new")}, {5, QStringLiteral("from the plug-in")}}));
    TitleDatabase cached;
    ASSERT_TRUE(BookFile::Read_BOOK_file(cached, store.bookFilePath(), nullptr).loaded);
    EXPECT_EQ(contentOf(cached), contentOf(titles));
}

TEST_F(TitleRefresh, WithoutTitleFileBookFileIsLoadedAndRewrittenWithoutTakingATime)
{
    TitleDatabase earlier;
    earlier.append(9, QStringLiteral("nine"), false);
    ASSERT_TRUE(BookFile::Write_BOOK_file(earlier, store.bookFilePath(), nullptr));
    ASSERT_TRUE(FileTimes::setModified(store.bookFilePath(), kTitleTime));

    store.RefreshTitleDatabase();

    EXPECT_EQ(contentOf(titles), (std::map<std::int64_t, QString>{{9, QStringLiteral("nine")}}));
    ASSERT_TRUE(bookTime().has_value());
    // Rewritten without a title file, the cache gets a new time instead of keeping kTitleTime.
    EXPECT_NE(*bookTime(), kTitleTime);
}

TEST_F(TitleRefresh, WithNeitherFileAnEmptyBookFileIsWritten)
{
    store.RefreshTitleDatabase();
    EXPECT_EQ(titles.count(), 0);
    // Even with zero records the cache file has this exact byte content.
    EXPECT_EQ(folder.read(QStringLiteral("book.dat")), QByteArray::fromHex("01000000000000000d000000"));
}

TEST_F(TitleRefresh, BookFileThatCannotBeReplacedKeepsItsTime)
{
    // A directory named book.dat makes the write fail, so the database is still filled, a line
    // containing "not saved" is logged and the stamp stays as set.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("book.dat")));
    ASSERT_TRUE(FileTimes::setModified(store.bookFilePath(), kOtherTime));
    writeTitleFile(QStringLiteral("\"1\",\"one\"\r\n"), kTitleTime);

    store.RefreshTitleDatabase();

    EXPECT_EQ(contentOf(titles), (std::map<std::int64_t, QString>{{1, QStringLiteral("one")}}));
    EXPECT_EQ(bookTime(), kOtherTime);
    ASSERT_FALSE(logged.empty());
    EXPECT_TRUE(logged.back().contains(QLatin1String("not saved"))) << logged.back().toStdString();
}

TEST_F(TitleRefresh, CountOnlyModeLeavesDatabaseAndFilesAlone)
{
    settings.countOnly = true;
    store.setSettings(settings);
    writeTitleFile(QStringLiteral("\"1\",\"one\"\r\n"), kTitleTime);
    writeTitleFile(QStringLiteral("\"2\",\"two\"\r\n"), kTitleTime, QStringLiteral("drop.csv"));

    store.RefreshTitleDatabase();
    // In this mode the refresh and the drop import both do nothing: no record is added, no
    // book.dat appears and the drop reports false.
    EXPECT_FALSE(store.importDroppedFile(folder.file(QStringLiteral("drop.csv"))));

    EXPECT_EQ(titles.count(), 0);
    EXPECT_FALSE(QFile::exists(store.bookFilePath()));
}

TEST_F(TitleRefresh, DroppedCsvFileIsImportedAndBookFileTakesItsTime)
{
    struct Drop
    {
        const char* name;
        bool imported;
    };
    // Only names ending in .csv, in any letter case, are imported; .txt, .csv.bak and a bare csv
    // are refused and leave no book.dat behind.
    for (const Drop& drop : {Drop{"titles.CSV", true}, Drop{"list.Csv", true}, Drop{"titles.txt", false},
                             Drop{"titles.csv.bak", false}, Drop{"csv", false}}) {
        SCOPED_TRACE(drop.name);
        // A new data folder for each drop keeps a book.dat written by an earlier case from showing
        // up in bookTime.
        const TempFolder dropFolder;
        settings.dataFolder = dropFolder.path();
        store.setSettings(settings);
        titles.clear();
        const QString name = QString::fromUtf8(drop.name);
        dropFolder.write(name, Cp932Codec::encode(QStringLiteral("\"3\",\"three\"\r\n")));
        ASSERT_TRUE(FileTimes::setModified(dropFolder.file(name), kTitleTime));

        EXPECT_EQ(store.importDroppedFile(dropFolder.file(name)), drop.imported);

        EXPECT_EQ(titles.count(), drop.imported ? 1 : 0);
        EXPECT_EQ(bookTime(), drop.imported ? std::optional(kTitleTime) : std::nullopt);
    }
}

} // namespace
