/*
 * Checks BookFile, which writes a TitleDatabase to book.dat and reads it back, and the start-up
 * path in TitleStore that falls back to the title file when book.dat is damaged. The file is a
 * header of three little-endian int32 words (format, record count, record size), then one entry
 * per title. Each entry is a record of code word, reserved byte and title index, followed by the
 * title as a byte length and UTF-16LE text. BookBytes assembles such files by hand, contentOf
 * reduces a database to its code and title pairs, and badFiles lists damaged files with the text
 * each refusal must contain.
 */
#include "titles/BookFile.h"
#include "platform/FileTimes.h"
#include "platform/LittleEndian.h"
#include "platform/ManualClock.h"
#include "support/TempFolder.h"
#include "titles/TitleDatabase.h"
#include "titles/TitleStore.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// book.dat bytes put together field by field.
class BookBytes
{
public:
    BookBytes& i32(std::int32_t v)
    {
        std::uint8_t b[4];
        LittleEndian::putI32(b, v);
        m_bytes.append(reinterpret_cast<const char*>(b), 4);
        return *this;
    }
    BookBytes& header(std::int32_t format, std::int32_t count, std::int32_t recordSize)
    {
        return i32(format).i32(count).i32(recordSize);
    }
    // A record of recordSize bytes: code word, reserved byte, title index, then padding.
    BookBytes& record(std::uint64_t word, std::int32_t titleIndex, int recordSize = 13)
    {
        // All 64 bits of the code word go out little-endian, so a test can set any bit in it,
        // kPluginBit included.
        for (int i = 0; i < 8; ++i)
            m_bytes.append(static_cast<char>(word >> (8 * i)));
        m_bytes.append('\0');
        i32(titleIndex);
        // Bytes past the first 13 are filled with 0x5a rather than zeros, so only the first 13 can
        // be what the reader uses.
        m_bytes.append(QByteArray(recordSize - 13, '\x5a'));
        return *this;
    }
    BookBytes& title(const QString& text)
    {
        // The length word counts bytes, two per UTF-16 unit, and each unit follows low byte first.
        i32(static_cast<std::int32_t>(text.size() * 2));
        for (const QChar c : text)
            m_bytes.append(static_cast<char>(c.unicode() & 0xff)).append(static_cast<char>(c.unicode() >> 8));
        return *this;
    }
    BookBytes& raw(const QByteArray& bytes)
    {
        m_bytes.append(bytes);
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Bit 62 of a stored code word, which the writer sets for titles appended with the plug-in flag.
constexpr std::uint64_t kPluginBit = std::uint64_t{1} << 62;

struct Loaded
{
    std::int64_t code;
    QString title;
};

std::vector<Loaded> contentOf(const TitleDatabase& titles)
{
    std::vector<Loaded> content;
    for (int i = 0; i < titles.count(); ++i)
        content.push_back({titles.record(i).code, titles.titleOf(i)});
    return content;
}

bool operator==(const Loaded& a, const Loaded& b)
{
    return a.code == b.code && a.title == b.title;
}

// gtest calls PrintTo to show Loaded values in failure messages.
void PrintTo(const Loaded& l, std::ostream* os)
{
    *os << l.code << ":" << l.title.toStdString();
}

TEST(BookFile, WritesEachRecordWithItsIndexPluginBitAndUtf16Title)
{
    TitleDatabase titles;
    titles.append(20, QStringLiteral("ab"), false);
    titles.append(-5, QStringLiteral("日"), true);
    // Sorting puts -5 first, but each record keeps the title index from its append order: 1 for 日
    // and 0 for ab.
    titles.sortByCode();

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(BookFile::write(titles, buffer));

    // -5 in 61 bits is 0x1FFFFFFFFFFFFFFB. Adding bit 62 makes 0x5FFFFFFFFFFFFFFB, whose top byte
    // is the 0x5f below, and 日 is U+65E5, stored as e5 65.
    const std::vector<std::uint8_t> expected = {
        0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x0d, 0x00, 0x00, 0x00,
        // -5 as 61 bits with the plug-in bit, reserved byte, title index 1, 2 bytes of title
        0xfb, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x5f, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xe5,
        0x65,
        // 20, title index 0, "ab"
        0x14, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x61,
        0x00, 0x62, 0x00};
    const QByteArray written = buffer.data();
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), expected);
}

TEST(BookFile, WriteReplacesALongerFileWithNothingAfterTheLastEntry)
{
    const TempFolder folder;
    const QString path = folder.file(QStringLiteral("book.dat"));
    // A longer file already in place shows that writing truncates: only 31 bytes remain, the
    // header, one record and the title.
    folder.write(QStringLiteral("book.dat"), QByteArray(4096, '\x7f'));
    TitleDatabase titles;
    titles.append(7, QStringLiteral("x"), false);

    QString error;
    ASSERT_TRUE(BookFile::Write_BOOK_file(titles, path, &error)) << error.toStdString();
    EXPECT_EQ(folder.read(QStringLiteral("book.dat")),
              BookBytes().header(1, 1, 13).record(7, 0).title(QStringLiteral("x")).bytes());
}

TEST(BookFile, ReadTakesTitlesInFileOrderIgnoringStoredIndexesAndPluginBits)
{
    const TempFolder folder;
    // Out of order, every stored index 9, plug-in bits set, one code twice, bytes after the last entry,
    // and 20-byte records of which the first 13 count.
    folder.write(QStringLiteral("book.dat"), BookBytes()
                                                 .header(1, 4, 20)
                                                 .record(30 | kPluginBit, 9, 20)
                                                 .title(QStringLiteral("三十"))
                                                 .record(10, 9, 20)
                                                 .title(QStringLiteral("ten"))
                                                 .record(30, 9, 20)
                                                 .title(QStringLiteral("thirty"))
                                                 .record(0x1ffffffffffffffeULL | kPluginBit, 9, 20)
                                                 .title(QString())
                                                 .raw(QByteArray(40, '\xff'))
                                                 .bytes());
    // The entry already in the database must not survive a successful read.
    TitleDatabase titles;
    titles.append(99, QStringLiteral("gone"), false);

    const BookFile::Load load = BookFile::Read_BOOK_file(titles, folder.file(QStringLiteral("book.dat")), nullptr);

    ASSERT_TRUE(load.loaded) << load.reason.toStdString();
    // The result comes out ordered by code, and the later of the two code-30 entries replaces the
    // earlier one. 0x1ffffffffffffffe with the plug-in bit reads as -2 once bit 62 is dropped and
    // bit 60 is sign-extended.
    EXPECT_EQ(contentOf(titles),
              (std::vector<Loaded>{{-2, QString()}, {10, QStringLiteral("ten")}, {30, QStringLiteral("thirty")}}));
    // The stored indexes were all 9; the reader hands out its own, each of 0, 1 and 2 exactly
    // once.
    std::vector<bool> indexUsed(3, false);
    for (const TitleRecord& record : titles.records()) {
        EXPECT_FALSE(record.fromPlugin);
        ASSERT_TRUE(record.titleIndex >= 0 && record.titleIndex < 3);
        EXPECT_FALSE(indexUsed[static_cast<std::size_t>(record.titleIndex)]);
        indexUsed[static_cast<std::size_t>(record.titleIndex)] = true;
    }
}

TEST(BookFile, WrittenDatabaseReadsBackTheSame)
{
    TitleDatabase titles;
    // Codes past 32 bits, negative codes, CJK text, quotes and commas, and a 1024-character title
    // must all come back unchanged.
    titles.append(4000000000123LL, QStringLiteral("吾輩は猫である　上"), true);
    titles.append(1, QStringLiteral("A \"quoted\", title"), false);
    titles.append(-1, QString(1024, QChar(0x3042)), false);
    titles.sortByCode();
    const TempFolder folder;
    const QString path = folder.file(QStringLiteral("book.dat"));
    ASSERT_TRUE(BookFile::Write_BOOK_file(titles, path, nullptr));

    TitleDatabase loaded;
    ASSERT_TRUE(BookFile::Read_BOOK_file(loaded, path, nullptr).loaded);
    EXPECT_EQ(contentOf(loaded), contentOf(titles));

    // Titles that are all empty hold no characters at all.
    TitleDatabase untitled;
    untitled.append(7, QString(), false);
    ASSERT_TRUE(BookFile::Write_BOOK_file(untitled, path, nullptr));
    ASSERT_TRUE(BookFile::Read_BOOK_file(loaded, path, nullptr).loaded);
    EXPECT_EQ(contentOf(loaded), contentOf(untitled));
}

struct BadFile
{
    const char* what;
    QByteArray bytes;
    const char* reason;
};

// Each damaged file comes with a fragment of the reason text the reader must give. The huge count
// and huge record size are refused with their own values named, not as failing to fit the file.
// Entries are numbered from 1 in the messages.
std::vector<BadFile> badFiles()
{
    // One valid 13-byte record with a two-character title, placed after headers that are
    // themselves wrong.
    const QByteArray oneEntry = BookBytes().record(5, 0).title(QStringLiteral("ok")).bytes();
    return {
        {"empty", QByteArray(), "shorter than its format word"},
        {"format word 0", BookBytes().header(0, 1, 13).raw(oneEntry).bytes(), "format word 0"},
        {"negative format word", BookBytes().header(-1, 1, 13).raw(oneEntry).bytes(), "format word -1"},
        {"header cut short", BookBytes().i32(1).i32(1).bytes(), "shorter than its header"},
        {"negative count", BookBytes().header(1, -1, 13).raw(oneEntry).bytes(), "record count -1"},
        {"huge count", BookBytes().header(1, 0x7fffffff, 13).raw(oneEntry).bytes(), "record count 2147483647"},
        {"count beyond the file", BookBytes().header(1, 1000, 13).raw(oneEntry).bytes(), "do not fit the file"},
        {"record size below 13", BookBytes().header(1, 1, 12).raw(oneEntry).bytes(), "record size 12"},
        {"huge record size", BookBytes().header(1, 1, 0x40000000).raw(oneEntry).bytes(), "record size 1073741824"},
        {"negative title length", BookBytes().header(1, 1, 13).record(5, 0).i32(-2).raw("abcd").bytes(),
         "title length -2"},
        {"odd title length", BookBytes().header(1, 1, 13).record(5, 0).i32(3).raw("abcd").bytes(), "title length 3"},
        {"title past the end", BookBytes().header(1, 1, 13).record(5, 0).i32(0x7ffffffe).raw("abcd").bytes(),
         "runs past the end"},
        {"second entry cut short",
         BookBytes().header(1, 2, 13).record(5, 0).title(QString(10, QLatin1Char('x'))).raw("12345").bytes(),
         "entry 2 runs past the end"},
    };
}

TEST(BookFile, DamagedFilesAreRefusedWholeWithTheirReason)
{
    for (const BadFile& bad : badFiles()) {
        SCOPED_TRACE(bad.what);
        const TempFolder folder;
        folder.write(QStringLiteral("book.dat"), bad.bytes);
        TitleDatabase titles;
        // A prior entry shows that a refused file empties the database rather than leaving old or
        // partial content.
        titles.append(1, QStringLiteral("before"), false);

        const BookFile::Load load = BookFile::Read_BOOK_file(titles, folder.file(QStringLiteral("book.dat")), nullptr);

        EXPECT_FALSE(load.loaded);
        EXPECT_TRUE(load.reason.contains(QLatin1String(bad.reason))) << load.reason.toStdString();
        EXPECT_EQ(titles.count(), 0);
    }
}

TEST(BookFile, DamagedFileMakesTheStartUpReadTheTitleFileAndReplaceIt)
{
    // Both files get this one modification time, and at the end the rewritten book.dat must carry
    // the same time.
    const FileTimes::Stamp titleTime{1700000000, 5};
    for (const BadFile& bad : badFiles()) {
        SCOPED_TRACE(bad.what);
        const TempFolder folder;
        folder.write(QStringLiteral("book.dat"), bad.bytes);
        folder.write(QStringLiteral("titles.csv"), QByteArrayLiteral("\"42\",\"answer\"\r\n"));
        for (const char* name : {"book.dat", "titles.csv"})
            ASSERT_TRUE(FileTimes::setModified(folder.file(QLatin1String(name)), titleTime));
        const ManualClock clock(46000.5);
        TitleDatabase titles;
        TitleStore store(titles, clock);
        store.setSettings({folder.path(), folder.file(QStringLiteral("titles.csv")), {}, false});
        std::vector<QString> logged;
        store.setLogSink([&logged](const QString& line) { logged.push_back(line); });

        // One refresh logs the refusal reason once, loads the single title-file entry 42, answer,
        // and leaves a book.dat that reads back without error.
        store.RefreshTitleDatabase();

        ASSERT_EQ(logged.size(), 1u);
        EXPECT_TRUE(logged[0].contains(QLatin1String(bad.reason))) << logged[0].toStdString();
        EXPECT_EQ(contentOf(titles), (std::vector<Loaded>{{42, QStringLiteral("answer")}}));
        TitleDatabase cached;
        EXPECT_TRUE(BookFile::Read_BOOK_file(cached, folder.file(QStringLiteral("book.dat")), nullptr).loaded);
        EXPECT_EQ(FileTimes::modified(folder.file(QStringLiteral("book.dat"))), titleTime);
    }
}

TEST(BookFile, MissingFileIsRefused)
{
    const TempFolder folder;
    TitleDatabase titles;
    const BookFile::Load load = BookFile::Read_BOOK_file(titles, folder.file(QStringLiteral("book.dat")), nullptr);
    EXPECT_FALSE(load.loaded);
    EXPECT_FALSE(load.reason.isEmpty());
    // A failed read must not create the file it looked for.
    EXPECT_FALSE(QFile::exists(folder.file(QStringLiteral("book.dat"))));
}

} // namespace
