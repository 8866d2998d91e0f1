#include "tags/TagDecode.h"

#include "tags/DetectedTag.h"

#include <charconv>
#include <string>

namespace {

// Digits every two-part code is shown with beyond those of its lower part.
constexpr int kUpperPartDigits = 9;

std::uint32_t bigEndian(const std::uint8_t* p, std::uint8_t firstMask)
{
    return (static_cast<std::uint32_t>(p[0] & firstMask) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

} // namespace

std::optional<DecodedTag> DecodeTag(const std::array<std::uint8_t, 12>& data)
{
    DecodedTag tag;
    tag.industry = data[0];
    tag.libraryType = static_cast<std::uint8_t>(data[1] >> 4);
    tag.institution =
        (static_cast<std::uint32_t>(data[1] & 0x0F) << 16) | (static_cast<std::uint32_t>(data[2]) << 8) | data[3];
    // Bit 6 of the first byte belongs to neither part.
    const std::uint32_t upper = bigEndian(&data[4], 0x3F);
    if ((data[4] & 0x80) == 0) {
        tag.itemCode = upper;
        return tag;
    }

    std::string lower = std::to_string(bigEndian(&data[8], 0x7F));
    // The guard digit keeps the lower part's leading zeros through the number.
    if ((data[8] & 0x80) != 0)
        lower.erase(0, 1);
    const std::string text = std::to_string(upper) + lower;
    std::int64_t code = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    tag.itemCode = DetectedTag::fieldItemCode(code);
    tag.codeDigits = static_cast<std::uint8_t>(lower.size() + kUpperPartDigits);
    return tag;
}
