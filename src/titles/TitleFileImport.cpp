#include "titles/TitleFileImport.h"

#include "platform/ProgressSink.h"
#include "titles/OrderedTasks.h"
#include "titles/TitleBlockParser.h"
#include "titles/TitleDatabase.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

const QString kImportCaption = QStringLiteral("書名ファイルの読み込み中...");
constexpr qint64 kBlockSize = 8 * 1024 * 1024;
// Blocks read and handed to the parsing threads ahead of the one being taken.
constexpr std::size_t kBlocksAhead = 3;
constexpr qint64 kProgressLines = 4096;

int clampToInt(qint64 value)
{
    return static_cast<int>(std::min<qint64>(value, std::numeric_limits<int>::max()));
}

// Reads the file in large blocks cut after a line end, so that each block parses on its own and
// no more than a few blocks (plus the longest line) are held.
class TitleFileReader
{
public:
    explicit TitleFileReader(QFile& file) : m_file(file) {}

    // The next block of whole lines, read straight into the block's own storage (which a used block
    // keeps); false at the end of the file or on a read error.
    bool nextBlock(QByteArray& block)
    {
        // The start of a line the last block could not take begins this one; it holds no line end.
        block.resize(m_carry.size());
        std::copy_n(m_carry.constData(), m_carry.size(), block.data());
        for (;;) {
            const qsizetype scanned = block.size();
            if (!m_atEnd) {
                // A small file gets a small block.
                const qint64 want = std::clamp<qint64>(m_file.bytesAvailable(), 1, kBlockSize);
                block.resize(scanned + want);
                const qint64 got = m_file.read(block.data() + scanned, want);
                block.resize(scanned + std::max<qint64>(got, 0));
                if (got <= 0)
                    m_atEnd = true;
            }
            const qsizetype cut = lastLineEnd(block, scanned);
            if (cut >= 0) {
                m_carry.resize(block.size() - cut - 1);
                std::copy_n(block.constData() + cut + 1, m_carry.size(), m_carry.data());
                block.resize(cut + 1);
                return true;
            }
            if (m_atEnd) {
                // The last line has no line end.
                m_carry.clear();
                return !block.isEmpty();
            }
        }
    }

private:
    // Position of the last CR or LF in the block at or after from, or -1. CR and LF never occur inside
    // a two-byte character, so a cut there never splits one.
    static qsizetype lastLineEnd(const QByteArray& block, qsizetype from)
    {
        for (qsizetype i = block.size() - 1; i >= from; --i) {
            const char c = block[i];
            if (c == '\n' || c == '\r')
                return i;
        }
        return -1;
    }

    QFile& m_file;
    QByteArray m_carry;
    bool m_atEnd = false;
};

class Importer
{
public:
    Importer(TitleDatabase& database, ProgressSink* progress, int recordCap)
        : m_database(database), m_progress(progress), m_recordCap(recordCap), m_startedEmpty(database.count() == 0)
    {
    }

    // Takes the lines of a parsed block in order; false when the import ends here.
    bool takeBlock(const ParsedTitleBlock& block)
    {
        if (canAppendWhole(block))
            return appendWhole(block);
        std::size_t next = 0;
        for (const ParsedTitleBlock::Line& line : block.lines) {
            if (!takeLine(block, line, next))
                return false;
        }
        return true;
    }

    TitleImportResult result() const { return m_result; }

private:
    // With no records before the import, no line's code is found among them, and while the records
    // stay within the cap every line is taken: then the block's titles are appended in one piece,
    // exactly as line by line.
    bool canAppendWhole(const ParsedTitleBlock& block) const
    {
        const qint64 after = qint64{m_database.count()} + static_cast<qint64>(block.taken.size());
        return m_startedEmpty && !m_countsExactly && after <= m_recordCap && after <= TitleDatabase::kIndexLimit + 1;
    }

    bool appendWhole(const ParsedTitleBlock& block)
    {
        for (const ParsedTitleBlock::Line& line : block.lines)
            countLine(line);
        if (!m_database.appendAll(block.taken, block.titleText))
            return false;
        m_result.linesTaken += static_cast<qint64>(block.taken.size());
        // A block ends at a line whose code overflows.
        if (!block.lines.empty() && block.lines.back().kind == ParsedTitleBlock::Kind::Overflow)
            return endAtOverflow();
        return true;
    }

    void countLine(const ParsedTitleBlock::Line& line)
    {
        ++m_lineNumber;
        m_position += 2 * qint64{line.length} + 4;
        if (m_progress && m_lineNumber % kProgressLines == 0)
            m_progress->ProgPosition(clampToInt(m_position));
    }

    // Always false: the import ends at the line whose code overflows.
    bool endAtOverflow()
    {
        m_result.outcome = TitleImportResult::Outcome::CodeOverflow;
        m_result.errorLine = m_lineNumber;
        return false;
    }

    // Takes the line; next is the block's entry of taken (and orderedTargets) for the next line that sets a title.
    bool takeLine(const ParsedTitleBlock& block, const ParsedTitleBlock::Line& line, std::size_t& next)
    {
        countLine(line);
        if (line.kind == ParsedTitleBlock::Kind::Overflow)
            return endAtOverflow();
        if (line.kind == ParsedTitleBlock::Kind::Skipped)
            return true;
        const std::size_t k = next++;
        const TitleDatabase::NewTitle& entry = block.taken[k];
        const QStringView title = block.title(entry);

        ++m_result.linesTaken;
        // As the record will hold it, so that codes equal in their stored bits count as one.
        const std::int64_t code = TitleRecord::codeOf(static_cast<std::uint64_t>(entry.code));
        // The parsing thread looked the code up among the records in order before the import; once
        // they were tidied to be counted, the look-up is made here.
        const int target = m_countsExactly || block.orderedTargets.empty() ? findTarget(code) : block.orderedTargets[k];
        if (target >= 0) {
            m_database.replaceTitle(target, title, false);
        } else {
            const int appended = m_database.append(entry.code, title, false);
            if (appended < 0)
                return false;
            if (m_countsExactly)
                m_appendedSinceTidy.emplace(code, appended);
        }
        return withinCap();
    }

    // The record whose title this line replaces, or -1 to append one. Only the records in order
    // before the import are searched: a code repeated within the file is appended again, and since
    // the tidy keeps the title set last for each code, the database ends up the same as if the
    // repeat had been found.
    int findTarget(std::int64_t code) const
    {
        const int found = m_database.findOrdered(code);
        if (found >= 0 || !m_countsExactly)
            return found;
        const auto appended = m_appendedSinceTidy.find(code);
        return appended == m_appendedSinceTidy.end() ? -1 : appended->second;
    }

    // The cap is on distinct codes. Repeats appended again can make the record count overshoot, so
    // the first time it does the records are tidied to count them, and from then on every repeat
    // is found.
    bool withinCap()
    {
        if (m_database.count() <= m_recordCap)
            return true;
        if (m_countsExactly)
            return false;
        m_database.sortByCode();
        m_database.TidyTitles(nullptr);
        m_countsExactly = true;
        return m_database.count() <= m_recordCap;
    }

    TitleDatabase& m_database;
    ProgressSink* m_progress;
    const int m_recordCap;
    const bool m_startedEmpty;
    TitleImportResult m_result{TitleImportResult::Outcome::Read, 0, 0};
    qint64 m_lineNumber = 0;
    qint64 m_position = 0;
    // Set once the records were tidied to count them; the codes appended since then.
    bool m_countsExactly = false;
    std::unordered_map<std::int64_t, int> m_appendedSinceTidy;
};

} // namespace

TitleImportResult ImportTitleFile(TitleDatabase& database, const QString& path, const TitleColumns& columns,
                                  ProgressSink* progress, int recordCap)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {TitleImportResult::Outcome::Unreadable, 0, 0};

    const qint64 fileSize = info.size();
    if (progress) {
        progress->ProgOpen(kImportCaption);
        progress->ProgMax(clampToInt(fileSize));
        progress->ProgPosition(0);
    }
    // A character takes at least one byte of the file.
    database.reserve(clampToInt(std::min<qint64>(fileSize / 16, recordCap) + database.count()), fileSize);
    // The look-ups search only the records in order.
    if (!database.isSorted())
        database.sortByCode();

    // Blocks are decoded and parsed on worker threads, a few ahead, while this thread takes the
    // parsed lines in file order.
    Importer importer(database, progress, recordCap);
    // The parsing threads look the codes up among the records in order before the import (none when the
    // database is empty); the index stays as it is while this thread changes the database.
    const std::shared_ptr<const OrderedCodeIndex> ordered =
        database.count() > 0 ? database.orderedCodeIndex() : nullptr;
    TitleFileReader reader(file);
    OrderedTasks<std::unique_ptr<ParsedTitleBlock>> parsing(kBlocksAhead);
    std::vector<std::unique_ptr<ParsedTitleBlock>> spare;
    bool afterCr = false;
    bool moreBlocks = true;
    for (;;) {
        while (moreBlocks && parsing.hasRoom()) {
            std::unique_ptr<ParsedTitleBlock> block;
            if (spare.empty()) {
                block = std::make_unique<ParsedTitleBlock>();
            } else {
                block = std::move(spare.back());
                spare.pop_back();
            }
            moreBlocks = reader.nextBlock(block->bytes);
            if (!moreBlocks)
                break;
            const bool skipLeadingLf = afterCr;
            afterCr = block->bytes.endsWith('\r');
            parsing.start([block = std::move(block), skipLeadingLf, columns, ordered]() mutable {
                block->parse(skipLeadingLf, columns, ordered.get());
                return std::move(block);
            });
        }
        if (parsing.empty())
            break;
        std::unique_ptr<ParsedTitleBlock> parsed = parsing.takeFirst();
        if (!importer.takeBlock(*parsed))
            break;
        spare.push_back(std::move(parsed));
    }
    // Blocks still being parsed after an early end are waited for and dropped.
    parsing.clear();
    file.close();
    if (progress) {
        progress->ProgPosition(clampToInt(fileSize));
        progress->ProgClose();
    }

    database.sortByCode();
    database.TidyTitles(progress);
    return importer.result();
}
