/*
 * Converts a title record to and from its 13-byte little-endian form: a 64-bit code word with the
 * code in bits 0-60 and the plug-in flag in bit 62, then byte 8, then the title index in bytes
 * 9-12.
 */
#include "titles/TitleRecord.h"

#include "platform/LittleEndian.h"

namespace {

constexpr std::uint64_t kCodeMask = (std::uint64_t{1} << 61) - 1;
constexpr std::uint64_t kCodeSignBit = std::uint64_t{1} << 60;
constexpr std::uint64_t kPluginBit = std::uint64_t{1} << 62;

} // namespace

std::int64_t TitleRecord::codeOf(std::uint64_t word)
{
    const std::uint64_t bits = word & kCodeMask;
    // XOR then subtract sign-extends bit 60: bits 5 give 5, and bits 2^60 give -2^60.
    return static_cast<std::int64_t>((bits ^ kCodeSignBit) - kCodeSignBit);
}

TitleRecord TitleRecord::read(const std::uint8_t* bytes)
{
    const std::uint64_t word = static_cast<std::uint64_t>(LittleEndian::u32(bytes)) |
                               (static_cast<std::uint64_t>(LittleEndian::u32(bytes + 4)) << 32);
    TitleRecord record;
    record.code = codeOf(word);
    record.fromPlugin = (word & kPluginBit) != 0;
    record.titleIndex = LittleEndian::i32(bytes + 9);
    return record;
}

void TitleRecord::write(std::uint8_t* bytes) const
{
    // Masking keeps 61 bits, so only codes from -2^60 to 2^60-1 read back unchanged.
    const std::uint64_t word = (static_cast<std::uint64_t>(code) & kCodeMask) | (fromPlugin ? kPluginBit : 0);
    LittleEndian::putU32(bytes, static_cast<std::uint32_t>(word));
    LittleEndian::putU32(bytes + 4, static_cast<std::uint32_t>(word >> 32));
    bytes[8] = 0;
    LittleEndian::putI32(bytes + 9, titleIndex);
}
