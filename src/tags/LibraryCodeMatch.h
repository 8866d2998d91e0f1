#pragma once

#include "config/SettingsRecord.h"

struct DetectedTag;

// Index 0..31 of the first library code table entry with the tag's industry code, library type and
// institution code, or 32; a vacant entry (industry code 255) ends the search. Sets the tag's
// external flag to (result == 32).
int MatchLibraryCode(DetectedTag& tag, const LibraryCodeTable& table);
