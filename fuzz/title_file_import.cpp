#include "FuzzInputFile.h"

#include "platform/Cp932Codec.h"
#include "titles/TitleDatabase.h"
#include "titles/TitleFileImport.h"
#include "titles/TitleLineTokenizer.h"
#include "titles/TitleRecord.h"

#include <QHash>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The titles the import should leave: the database before it, then every taken line in order, the
// last title of a stored code winning, up to the line whose code does not fit 64 bits.
QHash<std::int64_t, QString> expectedTitles(const TitleDatabase& before, const QByteArray& bytes,
                                            const TitleColumns& columns, qint64& errorLine)
{
    QHash<std::int64_t, QString> titles;
    for (int i = 0; i < before.count(); ++i)
        titles.insert(before.record(i).code, before.titleOf(i));
    QString text = Cp932Codec::decode(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    errorLine = 0;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const TitleLine line = TitleLine::tokenize(lines[n], columns);
        if (line.codeOverflow) {
            errorLine = n + 1;
            break;
        }
        if (line.title.isEmpty() || line.code <= 0)
            continue;
        QString title = line.title.toString();
        if (!line.volume.isEmpty())
            title += QChar(0x3000) + line.volume.toString();
        titles.insert(TitleRecord::codeOf(static_cast<std::uint64_t>(line.code)), title.left(1024));
    }
    return titles;
}

} // namespace

// The first byte picks the columns, the second whether the database starts empty or with a few records;
// the rest is a title file imported into it. The result is sorted with one record per code, each with
// the title set last, and a title list of one entry per record.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const TitleColumns columns{1 + data[0] % 4, 1 + (data[0] >> 2) % 4, (data[0] >> 4) % 5};
    const bool startEmpty = (data[1] & 1) != 0;
    const QString folder = writeFuzzInputFile("titles.csv", data + 2, size - 2);
    if (folder.isEmpty())
        return 0;

    TitleDatabase database;
    if (!startEmpty) {
        database.append(3, QStringLiteral("plug-in three"), true);
        database.append(1234, QStringLiteral("file"), false);
        database.append(-5, QStringLiteral("negative"), true);
        database.sortByCode();
        database.TidyTitles(nullptr);
    }

    qint64 expectedErrorLine = 0;
    const QHash<std::int64_t, QString> expected =
        expectedTitles(database, QByteArray(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2)),
                       columns, expectedErrorLine);
    const TitleImportResult result =
        ImportTitleFile(database, folder + QStringLiteral("/titles.csv"), columns, nullptr);

    if (result.errorLine != expectedErrorLine)
        __builtin_trap();
    if (database.count() != expected.size())
        __builtin_trap();
    std::vector<bool> used(static_cast<std::size_t>(database.count()), false);
    for (int i = 0; i < database.count(); ++i) {
        const TitleRecord& record = database.record(i);
        if (i > 0 && database.record(i - 1).code >= record.code)
            __builtin_trap();
        if (!database.hasTitle(i) || used[static_cast<std::size_t>(record.titleIndex)])
            __builtin_trap();
        used[static_cast<std::size_t>(record.titleIndex)] = true;
        if (database.titleOf(i) != expected.value(record.code) || database.FindTitle(record.code) != i)
            __builtin_trap();
    }
    return 0;
}
