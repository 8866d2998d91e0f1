#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class ProgressSink;
class QIODevice;
class TitleDatabase;

// The title export file: one line "\"<code>\",\"<title>\"" per record in record order, the title as it
// stands (quotes are not doubled), CP932, CR LF, no header line.
class TitleExport final
{
public:
    static constexpr const char* kCaption = "書名データベースエクスポート中...";

    static QByteArray line(std::int64_t code, const QString& title);

    // Writes the lines; a record whose title index names no title is skipped.
    static bool write(const TitleDatabase& titles, QIODevice& device, ProgressSink* progress);

    // Replaces the file at path with the export: opens the progress window with kCaption over the
    // record count, advances it per record and leaves it shown at its end (the caller holds and closes
    // it). On failure the old file stays and error says why.
    static bool writeFile(const TitleDatabase& titles, const QString& path, ProgressSink* progress, QString* error);
};
