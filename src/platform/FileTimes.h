#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// File modification times exactly as the file system keeps them, to the nanosecond, so a file given
// another file's time compares equal to it afterwards.
namespace FileTimes {

struct Stamp
{
    // Since 1970-01-01 00:00 UTC.
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;

    bool operator==(const Stamp&) const = default;
};

// The modification time of path; nothing when the file does not exist or cannot be examined.
std::optional<Stamp> modified(const QString& path);

// Sets the modification time of path (its access time stays); false when it cannot be set.
bool setModified(const QString& path, const Stamp& stamp);

// Gives `to` the modification time of `from`; false when `from` has none or it cannot be set.
bool copyModified(const QString& from, const QString& to);

// A local date-time of the system (day number) as a stamp, for standing in for a missing file's time.
Stamp fromDayNumber(double dayNumber);

} // namespace FileTimes
