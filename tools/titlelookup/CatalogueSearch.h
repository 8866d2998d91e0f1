#pragma once

#include "titlelookup/CatalogueAnswer.h"

struct LookupSettings;
class QString;

// One search on the catalogue over Z39.50 or SRU and the first record of its result, through the
// ZOOM client of the YAZ toolkit. Blocking; the ZOOM time-out covers each wait, the caller's
// deadline the whole look-up.
namespace CatalogueSearch {

CatalogueAnswer ask(const LookupSettings& settings, const QString& code);

} // namespace CatalogueSearch
