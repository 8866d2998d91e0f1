#include "titles/BookFile.h"

#include "platform/LittleEndian.h"
#include "platform/PagePrefault.h"
#include "platform/SafeFile.h"
#include "titles/OrderedTasks.h"
#include "titles/TitleDatabase.h"
#include "titles/TitleRecord.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace {

// Records per run of entries put together on a worker thread, and runs under way at a time.
constexpr int kRunRecords = 65536;
constexpr std::size_t kRunsAhead = 3;
constexpr std::int32_t kRecordSize = static_cast<std::int32_t>(TitleRecord::kSize);

BookFile::Load refused(const QString& reason)
{
    return {false, reason};
}

// UTF-16LE bytes at any alignment as a title, in a buffer reused from entry to entry.
QStringView titleFrom(const std::uint8_t* bytes, std::int32_t byteLength, std::u16string& buffer)
{
    const auto length = static_cast<std::size_t>(byteLength / 2);
    buffer.resize(length);
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(buffer.data(), bytes, static_cast<std::size_t>(byteLength));
    } else {
        for (std::size_t i = 0; i < length; ++i)
            buffer[i] = LittleEndian::u16(bytes + 2 * i);
    }
    return QStringView(buffer.data(), static_cast<qsizetype>(length));
}

void putTitle(std::uint8_t* out, QStringView title)
{
    // An empty title may have no characters to point at.
    if (title.isEmpty())
        return;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, title.utf16(), static_cast<std::size_t>(title.size()) * 2);
    } else {
        for (qsizetype i = 0; i < title.size(); ++i)
            LittleEndian::putU16(out + 2 * i, title[i].unicode());
    }
}

// The entries of records first..last-1 as the file holds them.
QByteArray entries(const TitleDatabase& titles, int first, int last)
{
    // Titles lie in the order they were set, not in code order: while the run's size is added up, each
    // title's characters are asked for, so that they are at hand when the entries are put together.
    qsizetype size = 0;
    for (int i = first; i < last; ++i) {
        const QStringView title = titles.titleView(i);
        __builtin_prefetch(title.utf16());
        size += kRecordSize + 4 + 2 * title.size();
    }
    QByteArray run(size, Qt::Uninitialized);
    auto* entry = reinterpret_cast<std::uint8_t*>(run.data());
    for (int i = first; i < last; ++i) {
        const QStringView title = titles.titleView(i);
        const auto length = static_cast<std::int32_t>(title.size() * 2);
        titles.record(i).write(entry);
        LittleEndian::putI32(entry + kRecordSize, length);
        putTitle(entry + kRecordSize + 4, title);
        entry += kRecordSize + 4 + length;
    }
    return run;
}

// Loads the entries of a whole file image; on refusal the database may hold the entries before the fault.
BookFile::Load parse(const std::uint8_t* data, qint64 size, TitleDatabase& titles)
{
    if (size < 4)
        return refused(QStringLiteral("shorter than its format word"));
    const std::int32_t format = LittleEndian::i32(data);
    if (format <= 0)
        return refused(QStringLiteral("format word %1").arg(format));
    if (size < BookFile::kHeaderSize)
        return refused(QStringLiteral("shorter than its header"));
    const std::int32_t count = LittleEndian::i32(data + 4);
    const std::int32_t recordSize = LittleEndian::i32(data + 8);
    if (count < 0 || count > TitleDatabase::kIndexLimit)
        return refused(QStringLiteral("record count %1 outside 0..%2").arg(count).arg(TitleDatabase::kIndexLimit));
    if (recordSize < kRecordSize || recordSize > BookFile::kMaxRecordSize)
        return refused(QStringLiteral("record size %1 outside %2..%3")
                           .arg(recordSize)
                           .arg(kRecordSize)
                           .arg(BookFile::kMaxRecordSize));
    // Every entry holds at least its record and its length word, so the count is checked before any room is taken.
    const qint64 entryHead = qint64{recordSize} + 4;
    if (qint64{count} * entryHead > size - BookFile::kHeaderSize)
        return refused(QStringLiteral("%1 entries of at least %2 bytes do not fit the file").arg(count).arg(entryHead));

    // The titles take at most the bytes the entries' heads leave.
    titles.reserve(count, (size - BookFile::kHeaderSize - qint64{count} * entryHead) / 2);
    const PagePrefault prefault(titles.unfilledRoom());
    std::u16string buffer;
    qint64 position = BookFile::kHeaderSize;
    for (std::int32_t i = 0; i < count; ++i) {
        if (size - position < entryHead)
            return refused(QStringLiteral("entry %1 runs past the end of the file").arg(i + 1));
        const TitleRecord record = TitleRecord::read(data + position);
        const std::int32_t length = LittleEndian::i32(data + position + recordSize);
        position += entryHead;
        if (length < 0 || length % 2 != 0)
            return refused(QStringLiteral("entry %1: title length %2").arg(i + 1).arg(length));
        if (length > size - position)
            return refused(
                QStringLiteral("entry %1: title of %2 bytes runs past the end of the file").arg(i + 1).arg(length));
        titles.append(record.code, titleFrom(data + position, length, buffer), false);
        position += length;
    }
    return {true, {}};
}

} // namespace

bool BookFile::write(const TitleDatabase& titles, QIODevice& device)
{
    QByteArray header(kHeaderSize, Qt::Uninitialized);
    auto* head = reinterpret_cast<std::uint8_t*>(header.data());
    LittleEndian::putI32(head, kFormat);
    LittleEndian::putI32(head + 4, titles.count());
    LittleEndian::putI32(head + 8, kRecordSize);
    if (device.write(header) != header.size())
        return false;
    // The entries are put together on worker threads, a few runs of records ahead (gathering the titles
    // of records in code order is most of the work), and written here in order.
    OrderedTasks<QByteArray> building(kRunsAhead);
    int next = 0;
    for (;;) {
        while (next < titles.count() && building.hasRoom()) {
            const int first = next;
            next = static_cast<int>(std::min<qint64>(qint64{next} + kRunRecords, titles.count()));
            building.start([&titles, first, last = next] { return entries(titles, first, last); });
        }
        if (building.empty())
            return true;
        const QByteArray run = building.takeFirst();
        if (device.write(run) != run.size())
            return false;
    }
}

bool BookFile::Write_BOOK_file(const TitleDatabase& titles, const QString& path, QString* error)
{
    return SafeFile::replace(
        path, [&titles](QIODevice& device) { return write(titles, device); }, error);
}

BookFile::Load BookFile::Read_BOOK_file(TitleDatabase& titles, const QString& path, ProgressSink* progress)
{
    titles.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refused(QStringLiteral("cannot be opened: %1").arg(file.errorString()));
    const qint64 size = file.size();
    // A mapped file is read once, by the loop that builds the titles; reading it whole is the fallback.
    const std::uint8_t* data = size > 0 ? file.map(0, size) : nullptr;
    QByteArray bytes;
    if (!data) {
        bytes = file.readAll();
        if (bytes.size() != size)
            return refused(QStringLiteral("read failed: %1").arg(file.errorString()));
        data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    }
    const Load load = parse(data, size, titles);
    file.close();
    if (!load.loaded) {
        titles.clear();
        return load;
    }
    titles.sortByCode();
    titles.TidyTitles(progress);
    return load;
}
