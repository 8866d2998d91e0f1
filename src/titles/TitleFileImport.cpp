#include "titles/TitleFileImport.h"

#include "platform/Cp932BlockDecoder.h"
#include "platform/ProgressSink.h"
#include "titles/TitleDatabase.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

const QString kImportCaption = QStringLiteral("書名ファイルの読み込み中...");
constexpr qint64 kBlockSize = 8 * 1024 * 1024;
constexpr int kMaxTitleLength = 1024;
constexpr qint64 kProgressLines = 4096;

int clampToInt(qint64 value)
{
    return static_cast<int>(std::min<qint64>(value, std::numeric_limits<int>::max()));
}

// Reads the file in large blocks cut after a line end, so that each block decodes at once and
// no more than one block (plus the longest line) is held. The byte and text buffers are reused.
class TitleFileReader
{
public:
    explicit TitleFileReader(QFile& file) : m_file(file) {}

    // The next block of whole lines, decoded; false at the end of the file or on a read error.
    bool nextBlock(QString& text)
    {
        for (;;) {
            const qsizetype cut = lastLineEnd();
            if (cut >= 0 || m_atEnd) {
                if (m_used == 0)
                    return false;
                const qsizetype take = cut >= 0 ? cut + 1 : m_used;
                Cp932BlockDecoder::decode(m_bytes.data(), take, text);
                std::copy(m_bytes.begin() + take, m_bytes.begin() + m_used, m_bytes.begin());
                m_used -= take;
                m_scanned = m_used;
                return true;
            }
            // A small file gets a small buffer.
            const qint64 want = std::clamp<qint64>(m_file.bytesAvailable(), 1, kBlockSize);
            if (m_bytes.size() < static_cast<std::size_t>(m_used + want))
                m_bytes.resize(static_cast<std::size_t>(m_used + want));
            const qint64 got = m_file.read(m_bytes.data() + m_used, want);
            if (got <= 0)
                m_atEnd = true;
            else
                m_used += got;
        }
    }

private:
    // Position of the last CR or LF of the unread bytes, or -1. CR and LF never occur inside a
    // two-byte character, so a cut there never splits one.
    qsizetype lastLineEnd()
    {
        for (qsizetype i = m_used - 1; i >= m_scanned; --i) {
            const char c = m_bytes[static_cast<std::size_t>(i)];
            if (c == '\n' || c == '\r')
                return i;
        }
        m_scanned = m_used;
        return -1;
    }

    QFile& m_file;
    std::vector<char> m_bytes;
    qsizetype m_used = 0;
    qsizetype m_scanned = 0;
    bool m_atEnd = false;
};

class Importer
{
public:
    Importer(TitleDatabase& database, const TitleColumns& columns, ProgressSink* progress, int recordCap)
        : m_database(database), m_columns(columns), m_progress(progress), m_recordCap(recordCap)
    {
    }

    // Takes the lines of a decoded block; false when the import ends here.
    bool takeBlock(const QString& text)
    {
        const QChar* data = text.constData();
        const qsizetype size = text.size();
        qsizetype start = 0;
        if (m_afterCr && size > 0 && data[0] == u'\n')
            start = 1;
        m_afterCr = false;
        while (start < size) {
            qsizetype end = start;
            while (end < size && data[end] != u'\n' && data[end] != u'\r')
                ++end;
            if (!takeLine(QStringView(data + start, end - start)))
                return false;
            if (end >= size)
                break;
            if (data[end] == u'\r') {
                if (end + 1 < size && data[end + 1] == u'\n')
                    ++end;
                else if (end + 1 == size)
                    m_afterCr = true;
            }
            start = end + 1;
        }
        return true;
    }

    TitleImportResult result() const { return m_result; }
    qint64 position() const { return m_position; }

private:
    bool takeLine(QStringView line)
    {
        ++m_lineNumber;
        m_position += 2 * line.size() + 4;
        if (m_progress && m_lineNumber % kProgressLines == 0)
            m_progress->ProgPosition(clampToInt(m_position));

        const TitleLine parsed = TitleLine::tokenize(line, m_columns);
        if (parsed.codeOverflow) {
            m_result.outcome = TitleImportResult::Outcome::CodeOverflow;
            m_result.errorLine = m_lineNumber;
            return false;
        }
        if (parsed.title.isEmpty() || parsed.code <= 0)
            return true;
        QStringView title = parsed.title;
        if (!parsed.volume.isEmpty()) {
            m_joined.clear();
            m_joined.append(parsed.title).append(QChar(0x3000)).append(parsed.volume);
            title = m_joined;
        }
        title = title.left(kMaxTitleLength);

        ++m_result.linesTaken;
        // As the record will hold it, so that codes equal in their stored bits count as one.
        const std::int64_t code = TitleRecord::codeOf(static_cast<std::uint64_t>(parsed.code));
        const int target = findTarget(code);
        if (target >= 0) {
            m_database.replaceTitle(target, title, false);
        } else {
            const int appended = m_database.append(parsed.code, title, false);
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
    const TitleColumns m_columns;
    ProgressSink* m_progress;
    const int m_recordCap;
    TitleImportResult m_result{TitleImportResult::Outcome::Read, 0, 0};
    qint64 m_lineNumber = 0;
    qint64 m_position = 0;
    bool m_afterCr = false;
    // Set once the records were tidied to count them; the codes appended since then.
    bool m_countsExactly = false;
    std::unordered_map<std::int64_t, int> m_appendedSinceTidy;
    // Title and volume of the line being taken, joined; reused from line to line.
    QString m_joined;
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

    Importer importer(database, columns, progress, recordCap);
    TitleFileReader reader(file);
    QString text;
    while (reader.nextBlock(text)) {
        if (!importer.takeBlock(text))
            break;
    }
    file.close();
    if (progress) {
        progress->ProgPosition(clampToInt(fileSize));
        progress->ProgClose();
    }

    database.sortByCode();
    database.TidyTitles(progress);
    return importer.result();
}
