/*
 * Scans the library code table in order for the tag's codes and records the outcome in the tag's
 * external flag.
 */
#include "tags/LibraryCodeMatch.h"

#include "tags/DetectedTag.h"

namespace {

constexpr int kVacantIndustry = 255;

} // namespace

int MatchLibraryCode(DetectedTag& tag, const LibraryCodeTable& table)
{
    int result = kLibraryCodes;
    for (int i = 0; i < kLibraryCodes; ++i) {
        const LibraryCode& entry = table.entries[i];
        // Entries after the first vacant one are never looked at, even when they hold codes.
        if (entry.industry == kVacantIndustry)
            break;
        if (entry.industry == tag.industry && entry.libraryType == tag.libraryType &&
            entry.institution == static_cast<int>(tag.institution)) {
            result = i;
            break;
        }
    }
    tag.external = result == kLibraryCodes;
    return result;
}
