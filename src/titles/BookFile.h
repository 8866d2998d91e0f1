#pragma once

#include <QString>

#include <cstdint>

class ProgressSink;
class QIODevice;
class TitleDatabase;

// book.dat, the binary cache of the title file in the data folder: format word 1, record count N and
// record size 13 (32-bit signed each), then N entries in record order, each the 13 record bytes, the
// title's byte length B (32-bit signed) and the title as B bytes of UTF-16LE. Little-endian throughout.
class BookFile final
{
public:
    static constexpr const char* kFileName = "book.dat";
    static constexpr std::int32_t kFormat = 1;
    static constexpr std::int32_t kHeaderSize = 12;
    // Stored records may be larger than 13 bytes (their first 13 are the record), up to this size.
    static constexpr std::int32_t kMaxRecordSize = 4096;

    struct Load
    {
        bool loaded = false;
        // Why the file was refused; empty when it was loaded.
        QString reason;
    };

    // Writes the whole database (each record with its current title index and plug-in bit).
    static bool write(const TitleDatabase& titles, QIODevice& device);

    // Replaces the file at path in one step; on failure the old file stays and error says why.
    static bool Write_BOOK_file(const TitleDatabase& titles, const QString& path, QString* error);

    // Empties the database and loads the file: each title becomes list entry i of entry i (the stored
    // index is ignored), plug-in bits are cleared, then the records are sorted and tidied. A file that
    // is missing, unreadable, truncated, has a format word of 0 or less, or counts, sizes or lengths that
    // do not fit it, is refused as a whole and leaves the database empty.
    static Load Read_BOOK_file(TitleDatabase& titles, const QString& path, ProgressSink* progress);
};
