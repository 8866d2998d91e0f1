/*
 * Checks the title import. TitleLine::tokenize splits one line into code, title and volume
 * columns. ImportTitleFile reads a CP932 file line by line into a TitleDatabase, keeping lines
 * with a title and a positive code, replacing the titles of codes it finds and appending the rest,
 * then sorting and tidying so each code keeps the title read last. Further tests cover the cap on
 * the number of codes, a code too large for 64 bits, line ends, read blocks, the 1024-character
 * title limit, progress and broken input. LiteralImport serves as a reference that the real import
 * is compared with.
 */
#include "TitleProgressLog.h"

#include "platform/Cp932Codec.h"
#include "support/TempFolder.h"
#include "titles/TitleDatabase.h"
#include "titles/TitleFileImport.h"
#include "titles/TitleLineTokenizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace {

using Outcome = TitleImportResult::Outcome;

QString ideographicSpace()
{
    return QString(QChar(0x3000));
}

TEST(TitleLineTokenizer, ReadsCodeTitleAndVolumeColumns)
{
    struct Case
    {
        QString line;
        TitleColumns columns;
        std::int64_t code;
        QString title;
        QString volume;
        bool overflow;
    };
    const TitleColumns standard;
    const QString t = QStringLiteral("T");
    // The code is the last run of digits in its field, with blanks, tabs and apostrophes between
    // digits skipped: "12 34\t5'6" gives 123456 and "ISBN 4-10-123" gives 123, while a field
    // ending in a letter, "12a", gives 0. Leading blanks are cut from a field, but a title keeps
    // its trailing ones. Columns count from 1, a column past the line gives an empty field, and
    // volume column 0 reads no volume. So "\"5,T,2" is one field whose last digits give code 2 and
    // no title.
    const Case cases[] = {
        {QStringLiteral("\"0001234\",\"T\",\"2\""), standard, 1234, t, QStringLiteral("2"), false},
        {QStringLiteral("\"0001234\",\"T\",\"\""), standard, 1234, t, QString(), false},
        {QStringLiteral("0001234,T,"), standard, 1234, t, QString(), false},
        {QStringLiteral("\"資料コード\",\"書名\",\"巻次\""), standard, 0, QStringLiteral("書名"),
         QStringLiteral("巻次"), false},
        {QStringLiteral("0,T,1"), standard, 0, t, QStringLiteral("1"), false},
        {QStringLiteral("\"12\",\"A, B\",\"3\""), standard, 12, QStringLiteral("A, B"), QStringLiteral("3"), false},
        {QStringLiteral("  12,   Title here ,  3"), standard, 12, QStringLiteral("Title here "), QStringLiteral("3"),
         false},
        {QStringLiteral("ISBN 4-10-123,T"), standard, 123, t, QString(), false},
        {QStringLiteral("'0001234,T"), standard, 1234, t, QString(), false},
        {QStringLiteral("12 34\t5'6,T"), standard, 123456, t, QString(), false},
        {QStringLiteral("12a,T"), standard, 0, t, QString(), false},
        {QStringLiteral("\t77\t,\tT\tU\t,\t9"), standard, 77, QStringLiteral("T\tU\t"), QStringLiteral("9"), false},
        // A quote left open makes the following commas part of the field.
        {QStringLiteral("5,\"A,B,C"), standard, 5, QStringLiteral("A,B,C"), QString(), false},
        {QStringLiteral("\"5,T,2"), standard, 2, QString(), QString(), false},
        {QString(), standard, 0, QString(), QString(), false},
        {QStringLiteral(",,,"), standard, 0, QString(), QString(), false},
        {QStringLiteral("5,T,2"), {7, 8, 9}, 0, QString(), QString(), false},
        {QStringLiteral("5,T,2"), {1, 2, 0}, 5, t, QString(), false},
        {QStringLiteral("x,5,T"), {2, 3, 1}, 5, t, QStringLiteral("x"), false},
        {QStringLiteral("9223372036854775807,T"), standard, INT64_MAX, t, QString(), false},
        {QStringLiteral("000009223372036854775807,T"), standard, INT64_MAX, t, QString(), false},
        {QStringLiteral("9223372036854775808,T"), standard, 0, QString(), QString(), true},
        // Only the last run of digits is read, so a long run cut by a letter does not overflow.
        {QStringLiteral("99999999999999999999x12,T"), standard, 12, t, QString(), false},
    };
    for (const Case& c : cases) {
        // When codeOverflow is set, the other fields are not checked. 9223372036854775807 still
        // fits even with leading zeros, while one more sets the flag.
        const TitleLine line = TitleLine::tokenize(c.line, c.columns);
        EXPECT_EQ(line.codeOverflow, c.overflow) << c.line.toStdString();
        if (c.overflow)
            continue;
        EXPECT_EQ(line.code, c.code) << c.line.toStdString();
        EXPECT_EQ(line.title, c.title) << c.line.toStdString();
        EXPECT_EQ(line.volume, c.volume) << c.line.toStdString();
    }
}

class TitleFileImportTest : public ::testing::Test
{
protected:
    // Encodes the text as CP932, which is how the import reads it, and returns the file's path.
    QString write(const QString& text)
    {
        folder.write(QStringLiteral("titles.csv"), Cp932Codec::encode(text));
        return folder.file(QStringLiteral("titles.csv"));
    }
    // Imports with the default columns into the fixture's database and progress log; the cap
    // defaults to kTitleImportRecordCap.
    TitleImportResult import(const QString& text, int cap = kTitleImportRecordCap)
    {
        return ImportTitleFile(database, write(text), TitleColumns(), &progress, cap);
    }
    QString titleOf(std::int64_t code) const
    {
        const int i = database.FindTitle(code);
        return i < 0 ? QStringLiteral("<none>") : database.titleOf(i);
    }

    TempFolder folder;
    TitleDatabase database;
    TitleProgressLog progress;
};

TEST_F(TitleFileImportTest, TakesLinesWithTitleAndPositiveCode)
{
    // The header's code reads as 0 and is skipped along with the "0" line, and "55" has an empty
    // title, so 2 of the 5 lines are taken.
    const TitleImportResult result = import(QStringLiteral("\"資料コード\",\"書名\",\"巻次\"\r\n"
                                                           "\"0001234\",\"吾輩は猫である\",\"2\"\r\n"
                                                           "\"0000007\",\"こころ\",\"\"\r\n"
                                                           "0,ゼロ,1\r\n"
                                                           "55,,1\r\n"));
    EXPECT_EQ(result.outcome, Outcome::Read);
    EXPECT_EQ(result.linesTaken, 2);
    ASSERT_EQ(database.count(), 2);
    // Code 7 sorts first but keeps title index 1, since its title was stored second. The volume
    // follows the title after an ideographic space.
    EXPECT_EQ(database.record(0), (TitleRecord{7, false, 1}));
    EXPECT_EQ(database.titleOf(0), QStringLiteral("こころ"));
    EXPECT_EQ(database.titleOf(1), QStringLiteral("吾輩は猫である") + ideographicSpace() + QStringLiteral("2"));
}

TEST_F(TitleFileImportTest, ReplacesTitlesOfKnownCodesAndClearsThePluginBit)
{
    database.append(10, QStringLiteral("plug-in answer"), true);
    database.append(20, QStringLiteral("kept"), true);
    database.sortByCode();

    import(QStringLiteral("10,From the file\n30,New\n"));
    ASSERT_EQ(database.count(), 3);
    // A title read from the file clears the plug-in bit; code 20, which is not in the file, keeps
    // both its title and its bit.
    EXPECT_EQ(titleOf(10), QStringLiteral("From the file"));
    EXPECT_FALSE(database.record(database.FindTitle(10)).fromPlugin);
    EXPECT_EQ(titleOf(20), QStringLiteral("kept"));
    EXPECT_TRUE(database.record(database.FindTitle(20)).fromPlugin);
    EXPECT_EQ(titleOf(30), QStringLiteral("New"));
}

TEST_F(TitleFileImportTest, ACodeReadTwiceKeepsTheTitleReadLast)
{
    // Descending codes leave the appended records out of order, so the look-up misses some of the
    // repeats and they are appended a second time; the tidy must still keep the last one read.
    for (const bool descending : {false, true}) {
        database.clear();
        QString text;
        // Codes 1000 to 1299, with every 7th read again and every 21st read a third time. So code
        // 1021 must end with "third 21" and code 1007 with "second 7".
        for (int i = 0; i < 300; ++i)
            text += QStringLiteral("%1,first %2\n").arg(descending ? 1000 - i : 1000 + i).arg(i);
        for (int i = 0; i < 300; i += 7)
            text += QStringLiteral("%1,second %2\n").arg(descending ? 1000 - i : 1000 + i).arg(i);
        for (int i = 0; i < 300; i += 21)
            text += QStringLiteral("%1,third %2\n").arg(descending ? 1000 - i : 1000 + i).arg(i);
        import(text);

        ASSERT_EQ(database.count(), 300) << descending;
        for (int i = 0; i < 300; ++i) {
            const QString expected = i % 21 == 0  ? QStringLiteral("third %1").arg(i)
                                     : i % 7 == 0 ? QStringLiteral("second %1").arg(i)
                                                  : QStringLiteral("first %1").arg(i);
            ASSERT_EQ(titleOf(descending ? 1000 - i : 1000 + i), expected) << descending << " " << i;
        }
    }
}

TEST_F(TitleFileImportTest, StopsAfterTheLineThatGoesBeyondTheCap)
{
    const TitleImportResult result = import(QStringLiteral("1,a\n2,b\n2,b again\n3,c\n4,d\n5,e\n"), 3);
    EXPECT_EQ(result.outcome, Outcome::Read);
    EXPECT_EQ(result.linesTaken, 5);
    ASSERT_EQ(database.count(), 4);
    EXPECT_EQ(titleOf(2), QStringLiteral("b again"));
    EXPECT_EQ(titleOf(5), QStringLiteral("<none>"));
}

TEST_F(TitleFileImportTest, ACodeBeyond64BitsEndsTheImportAtItsLine)
{
    database.append(500, QStringLiteral("before"), false);
    const TitleImportResult result = import(QStringLiteral("3,a\r\n2,b\r\n\"99999999999999999999\",c\r\n1,d\r\n"));
    EXPECT_EQ(result.outcome, Outcome::CodeOverflow);
    EXPECT_EQ(result.errorLine, 3);
    ASSERT_EQ(database.count(), 3);
    EXPECT_EQ(database.record(0).code, 2);
    EXPECT_EQ(titleOf(500), QStringLiteral("before"));
    EXPECT_EQ(titleOf(1), QStringLiteral("<none>"));
}

// The import taken word for word: every line looks its code up with the halving over the whole
// array, the records it appended out of order included, and a code it misses is appended again.
class LiteralImport
{
public:
    // setAt is the clock value when the title was last set; the tidy keeps, for each code, the
    // record with the largest one.
    struct Record
    {
        std::int64_t code;
        QString title;
        bool fromPlugin;
        std::uint64_t setAt;
    };

    void append(std::int64_t code, const QString& title, bool fromPlugin)
    {
        m_records.push_back({code, title, fromPlugin, m_clock++});
    }
    void sortByCode()
    {
        std::stable_sort(m_records.begin(), m_records.end(),
                         [](const Record& a, const Record& b) { return a.code < b.code; });
    }
    // Keeps the import's rules. A line with no title or a code of 0 or less is skipped. A found
    // code has its record overwritten with the plug-in bit cleared and a new setAt; otherwise a
    // record is appended. A miss that a full scan would have found counts as a missed repeat.
    void takeLine(const QString& line)
    {
        const TitleLine parsed = TitleLine::tokenize(line, TitleColumns());
        if (parsed.title.isEmpty() || parsed.code <= 0)
            return;
        const int target = find(parsed.code);
        if (target < 0) {
            missedRepeats += find(parsed.code, true) >= 0 ? 1 : 0;
            append(parsed.code, parsed.title.toString(), false);
        } else {
            m_records[static_cast<std::size_t>(target)] = {parsed.code, parsed.title.toString(), false, m_clock++};
        }
    }
    // Sort and tidy: one record per code, the one whose title was set last.
    std::vector<std::tuple<std::int64_t, QString, bool>> tidied() const
    {
        // std::map keeps one record per code and yields them in rising code order, so the result
        // comes out already sorted.
        std::map<std::int64_t, Record> last;
        for (const Record& record : m_records) {
            const auto [it, added] = last.emplace(record.code, record);
            if (!added && it->second.setAt < record.setAt)
                it->second = record;
        }
        std::vector<std::tuple<std::int64_t, QString, bool>> result;
        for (const auto& [code, record] : last)
            result.emplace_back(code, record.title, record.fromPlugin);
        return result;
    }

    int missedRepeats = 0;

private:
    // Ranges of more than 100 records are halved at lo + n/2, and what is left is scanned; with
    // everyRecord the whole array is scanned. For 1000 records mid is 500; if its code is larger,
    // hi becomes 500 and n becomes 501. Both halves keep mid, yet n still falls each step because
    // it exceeds 100. An empty array gives hi -1 and n 0, so nothing is scanned.
    int find(std::int64_t code, bool everyRecord = false) const
    {
        int lo = 0;
        int hi = static_cast<int>(m_records.size()) - 1;
        for (;;) {
            const int n = hi - lo + 1;
            if (n <= 100 || everyRecord) {
                for (int i = lo; i <= hi; ++i) {
                    if (m_records[static_cast<std::size_t>(i)].code == code)
                        return i;
                }
                return -1;
            }
            const int mid = lo + n / 2;
            const std::int64_t midCode = m_records[static_cast<std::size_t>(mid)].code;
            if (midCode == code)
                return mid;
            if (midCode > code)
                hi = mid;
            else
                lo = mid;
        }
    }

    std::vector<Record> m_records;
    // Counts every append and every replacement, so each one gets a distinct setAt.
    std::uint64_t m_clock = 0;
};

TEST_F(TitleFileImportTest, EndsWithTheSameRecordsAsLookingEveryLineUpInTheWholeArray)
{
    enum class Start
    {
        Empty,
        Tidied,
        SortedThenAppended,
    };
    std::mt19937 random(2305);
    // Each start state runs three rounds: an empty database; 300 distinct codes, sorted and
    // tidied; or those codes sorted with 150 plug-in records appended behind them in no order. The
    // database and the reference both get the same start records.
    for (const Start start : {Start::Empty, Start::Tidied, Start::SortedThenAppended}) {
        for (int round = 0; round < 3; ++round) {
            database.clear();
            LiteralImport literal;
            const auto both = [&](std::int64_t code, const QString& title, bool fromPlugin) {
                database.append(code, title, fromPlugin);
                literal.append(code, title, fromPlugin);
            };
            if (start != Start::Empty) {
                for (int i = 0; i < 300; ++i)
                    both(1000 + 2 * i, QStringLiteral("old %1").arg(i), i % 3 == 0);
                database.sortByCode();
                literal.sortByCode();
                if (start == Start::Tidied)
                    database.TidyTitles(nullptr);
                else
                    for (int i = 0; i < 150; ++i)
                        both(900 + static_cast<int>(random() % 800), QStringLiteral("tail %1").arg(i), true);
            }
            QString text;
            // More lines than a sort of the appended records takes with comparisons alone.
            for (int line = 0; line < 6000; ++line) {
                // Out of 40 kinds, 0 gives code "x", read as 0, 1 gives code 0, and 2 leaves the
                // title empty, so all three lines are skipped. The rest take a code from 900 to
                // 1899.
                const int kind = static_cast<int>(random() % 40);
                const QString code = kind == 0   ? QStringLiteral("x")
                                     : kind == 1 ? QStringLiteral("0")
                                                 : QString::number(900 + random() % 1000);
                const QString line_ = code + (kind == 2 ? QStringLiteral(",") : QStringLiteral(",L%1").arg(line));
                literal.takeLine(line_);
                text += line_ + QStringLiteral("\r\n");
            }
            // The halving misses repeats in the unsorted records, so the two imports take different
            // paths to their ends.
            ASSERT_GT(literal.missedRepeats, 0);
            import(text);

            std::vector<std::tuple<std::int64_t, QString, bool>> imported;
            for (int i = 0; i < database.count(); ++i)
                imported.emplace_back(database.record(i).code, database.titleOf(i), database.record(i).fromPlugin);
            // Compares the code, title and plug-in bit of every record after the real import's own
            // sort and tidy.
            EXPECT_EQ(imported, literal.tidied()) << static_cast<int>(start) << " " << round;
        }
    }
}

// The codes 5000 down to 4601, titled "pass n", once per pass: 400 codes and their repeats, which leave
// the appended records out of order for the look-up.
QString descendingPasses(int passes)
{
    QString text;
    for (int pass = 0; pass < passes; ++pass) {
        for (int i = 0; i < 400; ++i)
            text += QStringLiteral("%1,pass %2\n").arg(5000 - i).arg(pass);
    }
    return text;
}

TEST_F(TitleFileImportTest, TheCapCountsCodesNotTheRepeatsOfThem)
{
    // Descending codes leave the appended records out of order for the look-up; their repeats
    // must not count against the cap.
    QString text = descendingPasses(3);
    text += QStringLiteral("1,one too many\n2,two too many\n");
    const TitleImportResult result = import(text, 400);
    // Three passes give 1200 lines but only 400 codes, which reach the cap of 400. "1" is the
    // 401st code and its line is still taken, giving 1201 lines and 401 records, and "2" is not
    // read. Code 4601 was read last in pass 2.
    EXPECT_EQ(result.linesTaken, 1201);
    ASSERT_EQ(database.count(), 401);
    EXPECT_EQ(titleOf(4601), QStringLiteral("pass 2"));
    EXPECT_EQ(titleOf(1), QStringLiteral("one too many"));
    EXPECT_EQ(titleOf(2), QStringLiteral("<none>"));
}

TEST_F(TitleFileImportTest, CodesKnownBeforeTheImportAreFoundAgainAfterTheRecordsWereCounted)
{
    // The cap is reached through repeats: the records are put in order and tidied to count them, so
    // the records known before the import move, and every later line must find them where they are now.
    for (int i = 0; i < 100; ++i)
        database.append(4001 + i, QStringLiteral("old"), false);
    database.sortByCode();
    database.TidyTitles(nullptr);
    QString text = descendingPasses(2);
    for (int i = 0; i < 10; ++i)
        text += QStringLiteral("%1,new\n").arg(4001 + i);
    text += QStringLiteral("1,one too many\n2,two too many\n");
    const TitleImportResult result = import(text, 500);
    // 100 known codes plus the 400 new ones from two passes of 800 lines make 500, the cap. The
    // ten "new" lines hit known codes and add none, and "1" is the 501st code, so 800 + 10 + 1 =
    // 811 lines are taken.
    EXPECT_EQ(result.linesTaken, 811);
    ASSERT_EQ(database.count(), 501);
    EXPECT_EQ(titleOf(4001), QStringLiteral("new"));
    EXPECT_EQ(titleOf(4010), QStringLiteral("new"));
    // 4011 was not among the "new" lines, so it keeps its old title.
    EXPECT_EQ(titleOf(4011), QStringLiteral("old"));
    EXPECT_EQ(titleOf(4601), QStringLiteral("pass 1"));
    EXPECT_EQ(titleOf(1), QStringLiteral("one too many"));
    EXPECT_EQ(titleOf(2), QStringLiteral("<none>"));
}

TEST_F(TitleFileImportTest, AnyLineEndSeparatesLines)
{
    // The overflowing code on the fourth line shows how the lines were counted.
    for (const QString& end : {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")}) {
        database.clear();
        const TitleImportResult result = import(QStringLiteral("1,a") + end + QStringLiteral("2,b") + end + end +
                                                QStringLiteral("99999999999999999999,c") + end + QStringLiteral("4,d"));
        EXPECT_EQ(result.errorLine, 4) << end.size();
        EXPECT_EQ(database.count(), 2);
    }
    database.clear();
    import(QStringLiteral("1,a\r2,b\n3,c\r\n4,d"));
    // CR, LF and CRLF mixed in one file each end a line once, giving four records.
    EXPECT_EQ(database.count(), 4);
    EXPECT_EQ(titleOf(4), QStringLiteral("d"));
}

TEST_F(TitleFileImportTest, CrLfAcrossTheReadBlockCountsAsOneLineEnd)
{
    // The first line ends with CR as the last byte of the first 8 MiB block, its LF starts the next.
    const int blockSize = 8 * 1024 * 1024;
    QByteArray bytes = "1,";
    bytes += QByteArray(blockSize - 1 - bytes.size(), 'x');
    bytes += "\r\n2,b\r\n99999999999999999999,c\r\n";
    ASSERT_EQ(bytes.indexOf('\r'), blockSize - 1);
    folder.write(QStringLiteral("big.csv"), bytes);

    const TitleImportResult result =
        ImportTitleFile(database, folder.file(QStringLiteral("big.csv")), TitleColumns(), nullptr);
    EXPECT_EQ(result.errorLine, 3);
    ASSERT_EQ(database.count(), 2);
    EXPECT_EQ(titleOf(1).size(), 1024);
}

TEST_F(TitleFileImportTest, ALineLongerThanTwoReadBlocksIsTakenWhole)
{
    QByteArray bytes = "1,a\n2,";
    bytes += QByteArray(2 * 8 * 1024 * 1024 + 5, 'y');
    bytes += "\n3,c";
    folder.write(QStringLiteral("long.csv"), bytes);

    const TitleImportResult result =
        ImportTitleFile(database, folder.file(QStringLiteral("long.csv")), TitleColumns(), nullptr);
    EXPECT_EQ(result.linesTaken, 3);
    ASSERT_EQ(database.count(), 3);
    EXPECT_EQ(titleOf(2), QString(1024, u'y'));
    EXPECT_EQ(titleOf(3), QStringLiteral("c"));
}

TEST_F(TitleFileImportTest, TitlesWithVolumeAreCutAt1024Characters)
{
    const QString longTitle(1020, QChar(0x6F22));
    import(QStringLiteral("1,") + longTitle + QStringLiteral(",123456\n2,") + QString(5000, QLatin1Char('a')) +
           QStringLiteral("\n"));
    // 1020 characters, an ideographic space and the volume "123456" make 1027 characters; the cut
    // at 1024 leaves "123". A title without a volume is cut the same way.
    EXPECT_EQ(titleOf(1), longTitle + ideographicSpace() + QStringLiteral("123"));
    EXPECT_EQ(titleOf(2), QString(1024, QLatin1Char('a')));
}

TEST_F(TitleFileImportTest, ShowsReadingThenTidyingAndClosesBoth)
{
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("%1,Title\r\n").arg(10000 + i);
    const TitleImportResult result = import(text);
    EXPECT_EQ(result.linesTaken, 5000);
    const qint64 fileSize = QFileInfo(folder.file(QStringLiteral("titles.csv"))).size();

    // Lines such as "10000,Title" have 11 characters, so the test looks for position 4096 × (2 ×
    // 11 + 4) = 106496.
    ASSERT_GE(progress.calls.size(), 6u);
    EXPECT_EQ(progress.calls[0], QStringLiteral("open 書名ファイルの読み込み中..."));
    EXPECT_EQ(progress.calls[1], QStringLiteral("max %1").arg(fileSize));
    // Each line moves the position by twice its length in characters plus 4.
    EXPECT_NE(std::find(progress.positions.begin(), progress.positions.end(), 4096 * (2 * 11 + 4)),
              progress.positions.end());
    const auto tidy =
        std::find(progress.calls.begin(), progress.calls.end(), QStringLiteral("open 書名データ整頓中..."));
    ASSERT_NE(tidy, progress.calls.end());
    // The reading dialog ends at the file size and is closed before the tidy dialog opens, and the
    // tidy's own close is the last call.
    EXPECT_EQ(*(tidy - 2), QStringLiteral("position %1").arg(fileSize));
    EXPECT_EQ(*(tidy - 1), QStringLiteral("close"));
    EXPECT_EQ(progress.calls.back(), QStringLiteral("close"));
}

TEST_F(TitleFileImportTest, NothingHappensWithoutAFile)
{
    database.append(1, QStringLiteral("a"), false);
    folder.write(QStringLiteral("sub/inside.csv"), "2,b\n");
    for (const QString& path :
         {folder.file(QStringLiteral("missing.csv")), folder.file(QStringLiteral("sub")), QString()}) {
        // A missing file, a folder and an empty path each give NoFile, with no progress shown and
        // the database left untouched; the file inside the folder is not read.
        EXPECT_EQ(ImportTitleFile(database, path, TitleColumns(), &progress).outcome, Outcome::NoFile);
        EXPECT_TRUE(progress.calls.empty());
        EXPECT_EQ(database.count(), 1);
    }
    // An empty but existing file counts as Read: nothing is added and the progress ends closed.
    EXPECT_EQ(import(QString()).outcome, Outcome::Read);
    EXPECT_EQ(database.count(), 1);
    EXPECT_FALSE(progress.open);
}

TEST_F(TitleFileImportTest, InvalidCp932BytesBecomeReplacementCharacters)
{
    // A lead byte without a valid second byte becomes one U+FFFD and the next byte is kept, as the
    // blank after it shows. A byte that starts no character, and a lead byte cut off by a line end
    // or the end of the file, each give one U+FFFD.
    folder.write(QStringLiteral("bad.csv"), QByteArray("1,A\x81\x20"
                                                       "B\xFF\n2,\x82\xA0\x82\r\n3,\x83"));
    ImportTitleFile(database, folder.file(QStringLiteral("bad.csv")), TitleColumns(), nullptr);
    const QString replacement(QChar(0xFFFD));
    EXPECT_EQ(titleOf(1), QStringLiteral("A") + replacement + QStringLiteral(" B") + replacement);
    EXPECT_EQ(titleOf(2), QStringLiteral("あ") + replacement);
    EXPECT_EQ(titleOf(3), replacement);
}

TEST_F(TitleFileImportTest, BinaryJunkReadsWithoutHarm)
{
    std::mt19937 random(7);
    // Random bytes of sizes from 1 byte to 3 MiB must still be read. Whatever records come out
    // must be in rising code order with titles of at most 1024 characters, and the progress must
    // end closed.
    for (const int size : {1, 100, 70000, 3 * 1024 * 1024}) {
        QByteArray junk(size, '\0');
        for (char& c : junk)
            c = static_cast<char>(random());
        folder.write(QStringLiteral("junk.bin"), junk);
        database.clear();
        const TitleImportResult result =
            ImportTitleFile(database, folder.file(QStringLiteral("junk.bin")), TitleColumns(), &progress);
        EXPECT_NE(result.outcome, Outcome::NoFile);
        for (int i = 1; i < database.count(); ++i)
            ASSERT_LT(database.record(i - 1).code, database.record(i).code);
        for (int i = 0; i < database.count(); ++i)
            ASSERT_LE(database.titleOf(i).size(), 1024);
    }
    EXPECT_FALSE(progress.open);
}

} // namespace
