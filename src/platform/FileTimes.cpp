/*
 * Reads and sets file modification times through stat and utimensat at nanosecond precision, and
 * turns a day number into a stamp; copyModified just feeds modified into setModified.
 */
#include "platform/FileTimes.h"

#include "platform/DayNumber.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace FileTimes {

std::optional<Stamp> modified(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return Stamp{static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

bool setModified(const QString& path, const Stamp& stamp)
{
    struct timespec times[2] = {};
    // UTIME_OMIT in the access-time slot leaves that time as it is, so only times[1], the
    // modification time, changes.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(stamp.seconds);
    times[1].tv_nsec = static_cast<long>(stamp.nanoseconds);
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool copyModified(const QString& from, const QString& to)
{
    const std::optional<Stamp> stamp = modified(from);
    return stamp && setModified(to, *stamp);
}

Stamp fromDayNumber(double dayNumber)
{
    const qint64 ms = DayNumber::toDateTime(dayNumber).toMSecsSinceEpoch();
    // Seconds are rounded toward minus infinity so the nanoseconds stay in 0..999,999,999: ms =
    // -1500 gives seconds -2 and nanoseconds 500,000,000.
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    return Stamp{seconds, (ms - seconds * 1000) * 1000000};
}

} // namespace FileTimes
