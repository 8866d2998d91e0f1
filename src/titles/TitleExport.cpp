/*
 * Writes each record that has a title as a quoted line, gathering lines in a buffer of about 1 MiB
 * before each device write. It wraps that in a whole-file replacement that drives a progress
 * window.
 */
#include "titles/TitleExport.h"

#include "platform/Cp932Codec.h"
#include "platform/ProgressSink.h"
#include "platform/SafeFile.h"
#include "titles/TitleDatabase.h"

#include <QIODevice>

namespace {

constexpr qsizetype kWriteChunk = 1 << 20;
// The bar moves in steps of this many records: a redraw per record would cost more than the writing.
constexpr int kProgressStep = 4096;

} // namespace

QByteArray TitleExport::line(std::int64_t code, const QString& title)
{
    QByteArray text = QByteArrayLiteral("\"");
    text += QByteArray::number(static_cast<qlonglong>(code));
    text += "\",\"";
    text += Cp932Codec::encode(title);
    text += "\"\r\n";
    return text;
}

bool TitleExport::write(const TitleDatabase& titles, QIODevice& device, ProgressSink* progress)
{
    QByteArray chunk;
    // The extra 4096 bytes give room for the line that takes the chunk past kWriteChunk before it
    // is flushed.
    chunk.reserve(kWriteChunk + 4096);
    for (int i = 0; i < titles.count(); ++i) {
        if (titles.hasTitle(i))
            chunk += line(titles.record(i).code, titles.titleOf(i));
        if (chunk.size() >= kWriteChunk) {
            if (device.write(chunk) != chunk.size())
                return false;
            chunk.resize(0);
        }
        // The position counts records, skipped ones included. After record 4096 it shows 4096.
        if (progress && (i + 1) % kProgressStep == 0)
            progress->ProgPosition(i + 1);
    }
    // The last, partly filled chunk is written here, even when it is empty.
    if (device.write(chunk) != chunk.size())
        return false;
    if (progress)
        progress->ProgPosition(titles.count());
    return true;
}

bool TitleExport::writeFile(const TitleDatabase& titles, const QString& path, ProgressSink* progress, QString* error)
{
    if (progress) {
        progress->ProgOpen(QString::fromUtf8(kCaption));
        progress->ProgMax(titles.count());
    }
    return SafeFile::replace(
        path, [&titles, progress](QIODevice& device) { return write(titles, device, progress); }, error);
}
