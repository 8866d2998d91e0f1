#pragma once

#include <QByteArray>
#include <QString>

struct LookupSettings;

// The plug-in's own settings file: "key=value" lines in CP932 (or UTF-8 / UTF-16 with a byte-order
// mark), blank lines and lines starting with ";" or "#" ignored. The keys are those of LookupSettings.
namespace SettingsFile {

// The file beside the program that is read when no --config is given.
constexpr const char* kDefaultName = "wardale-titlelookup.ini";

// Applies every line to settings; on the first bad line returns "line N: reason" and leaves
// settings as they were.
QString apply(const QByteArray& bytes, LookupSettings& settings);

} // namespace SettingsFile
