/*
 * Converts a detected-tag record between its fields and the 31-byte little-endian layout; the item
 * code and the alarm flag share one 64-bit word at offset 4, and read and write mirror each other
 * field by field.
 */
#include "tags/DetectedTag.h"

#include "platform/LittleEndian.h"

#include <algorithm>

namespace {

// Bits 0-60 hold the item code with bit 60 as its sign; bits 61 and 62 are written as zero and
// ignored on read.
constexpr std::uint64_t kItemCodeMask = (std::uint64_t{1} << 61) - 1;
constexpr std::uint64_t kItemCodeSign = std::uint64_t{1} << 60;
constexpr std::uint64_t kAlarmHandledBit = std::uint64_t{1} << 63;

std::uint64_t readU64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(LittleEndian::u32(p)) |
           (static_cast<std::uint64_t>(LittleEndian::u32(p + 4)) << 32);
}

void putU64(std::uint8_t* p, std::uint64_t v)
{
    LittleEndian::putU32(p, static_cast<std::uint32_t>(v));
    LittleEndian::putU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

} // namespace

std::int64_t DetectedTag::fieldItemCode(std::int64_t code)
{
    const std::uint64_t low = static_cast<std::uint64_t>(code) & kItemCodeMask;
    // Negative values are sign-extended by filling bits 61-63: low = bit 60 alone becomes -2^60,
    // while low = 5 stays 5.
    return static_cast<std::int64_t>((low & kItemCodeSign) ? (low | ~kItemCodeMask) : low);
}

DetectedTag DetectedTag::read(const std::uint8_t* bytes)
{
    DetectedTag tag;
    tag.industry = bytes[0];
    // Byte 1 splits into the library type (high nibble) and institution bits 16-19 (low nibble);
    // bytes 2 and 3 give the institution's lower 16 bits.
    tag.libraryType = static_cast<std::uint8_t>(bytes[1] >> 4);
    tag.institution =
        (static_cast<std::uint32_t>(bytes[1] & 0x0F) << 16) | (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
    const std::uint64_t word = readU64(bytes + 4);
    tag.itemCode = fieldItemCode(static_cast<std::int64_t>(word));
    tag.alarmHandled = (word & kAlarmHandledBit) != 0;
    tag.codeDigits = bytes[12];
    tag.time = LittleEndian::f64(bytes + 13);
    tag.gate = bytes[21];
    std::copy_n(bytes + 22, tag.uid.size(), tag.uid.begin());
    tag.external = bytes[30] != 0;
    return tag;
}

void DetectedTag::write(std::uint8_t* bytes) const
{
    bytes[0] = industry;
    bytes[1] = static_cast<std::uint8_t>(((libraryType & 0x0F) << 4) | ((institution >> 16) & 0x0F));
    bytes[2] = static_cast<std::uint8_t>(institution >> 8);
    bytes[3] = static_cast<std::uint8_t>(institution);
    std::uint64_t word = static_cast<std::uint64_t>(itemCode) & kItemCodeMask;
    if (alarmHandled)
        word |= kAlarmHandledBit;
    putU64(bytes + 4, word);
    bytes[12] = codeDigits;
    LittleEndian::putF64(bytes + 13, time);
    bytes[21] = gate;
    std::copy(uid.begin(), uid.end(), bytes + 22);
    bytes[30] = external ? 1 : 0;
}
