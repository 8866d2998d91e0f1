// Start-up with a full title database: book.dat of 4,000,000 records (12-digit codes, titles of 5 to 40
// Japanese characters) is read back into the database (loaded, sorted, tidied) next to reading the same
// file's bytes and copying them once; the write of book.dat is shown too.
#include "titles/BookFile.h"
#include "titles/TitleDatabase.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kRecords = 4000000;
constexpr int kRuns = 3;
// Read_BOOK_file passes when its best wall time is at most 1000 ms and at most twice the
// reference's.
constexpr double kTargetMs = 1000.0;
constexpr double kTargetRatio = 2.0;

struct Timing
{
    // Starts huge, so the first run's figure always replaces it under std::min.
    double wallMs = 1e300;
    // Processor time of this process: what the figure would be on an idle machine.
    double cpuMs = 1e300;
};

double cpuNowMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Best of kRuns.
Timing best(const std::function<void()>& work)
{
    // The wall and processor minima are kept apart and may come from different runs.
    Timing timing;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = cpuNowMs();
        work();
        timing.cpuMs = std::min(timing.cpuMs, cpuNowMs() - cpuStart);
        timing.wallMs = std::min(timing.wallMs, timer.nsecsElapsed() / 1e6);
    }
    return timing;
}

// Fills the database in no particular code order, as an import of a catalogue export does.
void fill(TitleDatabase& titles)
{
    std::uint64_t seed = 88172645463325252ULL;
    // A xorshift step with shifts 13, 7 and 17 from a fixed seed, so every run builds the same
    // titles.
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    titles.reserve(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        // The multiplier is odd, not a multiple of 5 and has digit sum 43, so it shares no factor
        // with 900000000000, and every i below 4,000,000 gives a different code; i = 1 gives
        // 102654435761 and i = 2 gives 105308871522.
        const std::int64_t code =
            100000000000LL + static_cast<std::int64_t>((std::uint64_t{2654435761u} * i) % 900000000000ULL);
        const int length = 5 + static_cast<int>(next() % 36);
        QString title(length, Qt::Uninitialized);
        for (int c = 0; c < length; ++c) {
            const std::uint64_t r = next();
            // Mostly kanji, some hiragana.
            title[c] = r % 4 == 0 ? QChar(static_cast<char16_t>(0x3041 + r / 4 % 83))
                                  : QChar(static_cast<char16_t>(0x4E00 + r / 4 % 20000));
        }
        titles.append(code, title, false);
    }
    // Sorting comes after all appends, so the write starts from a table in code order.
    titles.sortByCode();
}

} // namespace

int main()
{
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString path = folder.filePath(QLatin1String(BookFile::kFileName));

    TitleDatabase titles;
    fill(titles);

    bool written = true;
    // The && keeps one failed run of the three from being hidden by a later good one.
    const Timing write = best([&] { written = BookFile::Write_BOOK_file(titles, path, nullptr) && written; });
    if (!written) {
        std::fprintf(stderr, "book.dat could not be written\n");
        return 1;
    }
    const qint64 fileSize = QFileInfo(path).size();

    // The copy lives outside the lambda, so its contents outlive each run and the copy is not
    // discarded as unused.
    std::vector<char> copy;
    const Timing reference = best([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = file.readAll();
        copy.resize(static_cast<std::size_t>(bytes.size()));
        std::memcpy(copy.data(), bytes.constData(), copy.size());
    });

    bool loaded = true;
    int count = 0;
    const Timing read = best([&] {
        // A fresh database each run, so every read starts from empty.
        TitleDatabase database;
        loaded = BookFile::Read_BOOK_file(database, path, nullptr).loaded && loaded;
        count = database.count();
    });
    // Every written record must come back, and the fill's codes are all distinct.
    if (!loaded || count != titles.count()) {
        std::fprintf(stderr, "book.dat did not load back (%d of %d records)\n", count, titles.count());
        return 1;
    }

    std::printf("book.dat: %d records, %.1f MB (best of %d runs)\n", count, fileSize / 1e6, kRuns);
    std::printf("  %-44s %10s %10s\n", "", "wall ms", "cpu ms");
    std::printf("  %-44s %10.1f %10.1f\n", "reference: read the file's bytes, copy once", reference.wallMs,
                reference.cpuMs);
    std::printf("  %-44s %10.1f %10.1f\n", "Read_BOOK_file: loaded, sorted, tidied", read.wallMs, read.cpuMs);
    std::printf("  %-44s %10.1f %10.1f\n", "Write_BOOK_file", write.wallMs, write.cpuMs);
    std::printf("  Read_BOOK_file / reference: %.2f x wall, %.2f x cpu (targets <= %.0f ms, <= %.1f x)\n",
                read.wallMs / reference.wallMs, read.cpuMs / reference.cpuMs, kTargetMs, kTargetRatio);
    // Only wall time decides; processor time is printed for judging a busy machine.
    const bool met = read.wallMs <= kTargetMs && read.wallMs <= kTargetRatio * reference.wallMs;
    std::printf("  targets %s\n", met ? "met" : "NOT met (wall time; see cpu time on a busy machine)");
    return 0;
}
