#pragma once

#include <QString>

// Decodes large blocks of CP932 text quickly, with exactly the results of Cp932Codec::decode (bytes
// that are not CP932 become U+FFFD one byte at a time). Its tables are taken from that codec once.
namespace Cp932BlockDecoder {

// Replaces text with the decoded bytes; text keeps its storage, so a reader that decodes block after
// block into one string allocates once.
void decode(const char* bytes, qsizetype size, QString& text);

} // namespace Cp932BlockDecoder
