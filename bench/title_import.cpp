// Import of a 4,000,000-line title file (parse, sort and tidy), the book.dat write after it, and
// FindTitle look-ups, against the system sort of the same file by its code column.
#include "platform/Cp932Codec.h"
#include "titles/BookFile.h"
#include "titles/TitleDatabase.h"
#include "titles/TitleFileImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <time.h>
#include <vector>

namespace {

constexpr int kDefaultLines = 4000000;
// Used only by workFolderBase, which takes /dev/shm only when more than three times this, 900 MiB,
// is free there.
constexpr qint64 kFileBytesEstimate = 300LL * 1024 * 1024;

// Kanji, hiragana and katakana in CP932, two bytes each.
std::vector<QByteArray> japaneseCharacters()
{
    const QString text = QStringLiteral(
        "図書館資料目録書名巻次吾輩猫名前無何処生頓見当薄暗所泣記憶人間始物語日本文学全集現代歴史科学技術"
        "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
        "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン");
    std::vector<QByteArray> characters;
    for (const QChar c : text)
        characters.push_back(Cp932Codec::encode(QString(c)));
    return characters;
}

// Quoted 12-digit codes, a quarter of them repeating an earlier code; titles of 5-40 characters;
// a volume on every third line.
qint64 writeTitleFile(const QString& path, int lines)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    const std::vector<QByteArray> characters = japaneseCharacters();
    // A fixed seed gives the same file, with the same duplicates and lengths, on every run, so
    // timings stay comparable.
    std::mt19937_64 random(4000000);
    std::vector<std::int64_t> codes;
    codes.reserve(static_cast<std::size_t>(lines));
    QByteArray block;
    for (int line = 0; line < lines; ++line) {
        std::int64_t code;
        // The first line always gets a new code, since the list starts empty; after that about one
        // line in four reuses a code picked from those made so far, and only new codes enter the
        // list.
        if (!codes.empty() && random() % 4 == 0) {
            code = codes[random() % codes.size()];
        } else {
            // The range 100000000000 to 999999999999 keeps every code at exactly 12 digits.
            code = 100000000000LL + static_cast<std::int64_t>(random() % 900000000000ULL);
            codes.push_back(code);
        }
        block += '"' + QByteArray::number(code) + "\",\"";
        const int length = 5 + static_cast<int>(random() % 36);
        for (int i = 0; i < length; ++i)
            block += characters[random() % characters.size()];
        block += '"';
        if (line % 3 == 0)
            block += ",\"" + QByteArray::number(1 + random() % 50) + '"';
        block += "\r\n";
        // Flushing once the buffer passes 4 MiB bounds its memory; a block can overshoot by one
        // line before the check.
        if (block.size() > 4 * 1024 * 1024) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
    // The written file's size in bytes; -1 only when the file cannot be opened.
    return file.size();
}

// Processor time of this process, in milliseconds: the machine may be shared, so wall time alone misleads.
double cpuMs()
{
    timespec now{};
    // This clock counts every thread of the process, so time spent on any thread shows up here.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Processor time of the finished child processes (user + system), in milliseconds.
double childCpuMs()
{
    // Only children that have ended and been waited for are counted, so the difference taken
    // around one finished sort is that sort's time.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Times
{
    double wallMs;
    double cpuMs;
};

Times sortReference(const QString& path)
{
    QProcess sort;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The C locale makes sort compare bytes instead of following locale collation, which gives the
    // ratio a fixed base.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    sort.setProcessEnvironment(environment);
    sort.setStandardOutputFile(QStringLiteral("/dev/null"));
    const double cpuBefore = childCpuMs();
    QElapsedTimer timer;
    timer.start();
    sort.start(QStringLiteral("sort"), {QStringLiteral("-t,"), QStringLiteral("-k1,1n"), path});
    if (!sort.waitForFinished(-1) || sort.exitCode() != 0)
        return {-1, -1};
    return {timer.nsecsElapsed() / 1e6, childCpuMs() - cpuBefore};
}

// Wall and processor time of work done in this process.
template <typename Work> Times measure(Work work)
{
    const double cpuBefore = cpuMs();
    QElapsedTimer timer;
    timer.start();
    work();
    return {timer.nsecsElapsed() / 1e6, cpuMs() - cpuBefore};
}

// Each ratio divides by the reference, so the reference row printed against itself shows 1.00 and
// 1.00, and a failed sort (-1) gives negative ratios.
void printRow(const char* what, Times times, Times reference, const char* note)
{
    std::printf("%-30s wall %8.1f ms  cpu %8.1f ms | ratio to sort: wall %.2f cpu %.2f %s\n", what, times.wallMs,
                times.cpuMs, times.wallMs / reference.wallMs, times.cpuMs / reference.cpuMs, note);
}

// Cuts the key off the matching line, trims the rest and takes the part before the first space:
// "VmRSS:   123456 kB" gives 123456; -1 when the file will not open or no line starts with key.
qint64 statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Starts a fresh peak-memory measurement.
void resetPeak()
{
    // If clear_refs cannot be opened, nothing is reset and VmHWM may still hold an earlier, higher
    // peak.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// Prefers the memory-backed /dev/shm when it has room, so disk speed weighs less on the timings;
// otherwise it uses the system temporary folder.
QString workFolderBase()
{
    const QStorageInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isValid() && shm.bytesAvailable() > 3 * kFileBytesEstimate)
        return QStringLiteral("/dev/shm");
    return QDir::tempPath();
}

} // namespace

// An optional argument sets the line count, for quicker runs under a profiler.
int main(int argc, char** argv)
{
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultLines;
    QTemporaryDir folder(workFolderBase() + QStringLiteral("/wardale-title-bench-XXXXXX"));
    const QString path = folder.filePath(QStringLiteral("書名.csv"));
    const qint64 size = writeTitleFile(path, lines);
    if (size < 0) {
        std::printf("cannot write %s\n", qPrintable(path));
        return 1;
    }
    std::printf("title file: %d lines, %.1f MB in %s\n", lines, size / 1e6, qPrintable(folder.path()));

    // The sort runs first; its times are the divisor of every ratio printed below.
    const Times sort = sortReference(path);

    TitleDatabase database;
    // The peak is reset just before the import, so VmHWM afterwards, less rssBefore, is the growth
    // during the import.
    resetPeak();
    const qint64 rssBefore = statusKb("VmRSS:");
    TitleImportResult result;
    const Times import = measure([&] { result = ImportTitleFile(database, path, TitleColumns(), nullptr); });
    const qint64 peakKb = statusKb("VmHWM:");
    QString error;
    const Times book =
        measure([&] { BookFile::Write_BOOK_file(database, folder.filePath(QStringLiteral("book.dat")), &error); });

    printRow("reference: sort -t, -k1,1n", sort, sort, "");
    printRow("import (parse + sort + tidy)", import, sort, "");
    std::printf("%-30s %d records from %lld lines taken\n", "", database.count(),
                static_cast<long long>(result.linesTaken));
    printRow("book.dat write", book, sort, qPrintable(error));
    // The summed row carries the target: import plus write at most 0.6 of sort's time.
    printRow("import + book.dat write", {import.wallMs + book.wallMs, import.cpuMs + book.cpuMs}, sort,
             "(target <= 0.6)");
    std::printf("%-30s %8.1f MB above the %.1f MB before (peak %.1f MB; target <= 1024 MB)\n",
                "peak memory of the import", (peakKb - rssBefore) / 1024.0, rssBefore / 1024.0, peakKb / 1024.0);

    std::mt19937_64 random(61);
    std::vector<std::int64_t> probes;
    // There are 2^20 probes, a power of two, so the look-up loop can wrap its index with a mask
    // instead of a modulo.
    for (int i = 0; i < 1 << 20; ++i) {
        // One probe in eight is a random 12-digit code that may be absent; the rest are codes of
        // stored records.
        probes.push_back(i % 8 == 0 ? 100000000000LL + static_cast<std::int64_t>(random() % 900000000000ULL)
                                    : database.record(static_cast<int>(random() % database.count())).code);
    }
    constexpr int kLookups = 20000000;
    std::int64_t found = 0;
    const Times lookups = measure([&] {
        for (int i = 0; i < kLookups; ++i)
            found += database.FindTitle(probes[static_cast<std::size_t>(i) & (probes.size() - 1)]) >= 0;
    });
    // Look-ups per millisecond divided by 1000 give millions per second: 20,000,000 in 2000 ms is
    // 10 million/s.
    std::printf("%-30s wall %.2f, cpu %.2f million/s on %d records (%lld found; target >= 5 million/s)\n",
                "FindTitle look-ups", kLookups / lookups.wallMs / 1000.0, kLookups / lookups.cpuMs / 1000.0,
                database.count(), static_cast<long long>(found));
    return 0;
}
