#include "titles/BookFile.h"
#include "titles/TitleDatabase.h"

#include "FuzzInputFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Sorted by code with one record per code, every title index naming its own list entry, no plug-in bit.
bool wellFormed(const TitleDatabase& titles)
{
    std::vector<bool> used(static_cast<std::size_t>(titles.count()), false);
    for (int i = 0; i < titles.count(); ++i) {
        const TitleRecord& record = titles.record(i);
        if (record.fromPlugin || !titles.hasTitle(i) || (i > 0 && titles.record(i - 1).code >= record.code))
            return false;
        const auto index = static_cast<std::size_t>(record.titleIndex);
        if (index >= used.size() || used[index])
            return false;
        used[index] = true;
    }
    return true;
}

} // namespace

// Bytes as book.dat: the reader loads them or refuses them whole with a reason, never half; what it loads
// is tidy, and writes back to a file that loads to the same titles.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString folder = writeFuzzInputFile(BookFile::kFileName, data, size);
    if (folder.isEmpty())
        return 0;
    const QString path = folder + QLatin1Char('/') + QLatin1String(BookFile::kFileName);

    TitleDatabase titles;
    const BookFile::Load load = BookFile::Read_BOOK_file(titles, path, nullptr);
    if (!load.loaded) {
        if (load.reason.isEmpty() || titles.count() != 0)
            __builtin_trap();
        return 0;
    }
    if (!wellFormed(titles))
        __builtin_trap();

    if (!BookFile::Write_BOOK_file(titles, path, nullptr))
        __builtin_trap();
    TitleDatabase again;
    if (!BookFile::Read_BOOK_file(again, path, nullptr).loaded || again.count() != titles.count())
        __builtin_trap();
    for (int i = 0; i < titles.count(); ++i) {
        if (again.record(i).code != titles.record(i).code || again.titleOf(i) != titles.titleOf(i))
            __builtin_trap();
    }
    return 0;
}
