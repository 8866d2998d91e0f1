#pragma once

#include <QString>

// The title as the detected-tag view should show it: one line, without the punctuation that
// cataloguing puts at the end of a field.
namespace TitleText {

// The title list of the program holds at most this many characters per title.
constexpr int kMaxLength = 1024;

// Runs of white space and control characters become one space; trailing " /", " :", " ;" and "."
// are removed (repeatedly, so "Title : /" loses both); the result is cut to kMaxLength characters.
QString clean(const QString& raw);

} // namespace TitleText
