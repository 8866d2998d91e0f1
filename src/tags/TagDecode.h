#pragma once

#include <array>
#include <cstdint>
#include <optional>

// The library data a tag carries, as the detected-tag record keeps it.
struct DecodedTag
{
    std::uint8_t industry = 0;     // 業界
    std::uint8_t libraryType = 0;  // 館種, 4 bits
    std::uint32_t institution = 0; // 機関, 20 bits
    // The item code reduced to the record's 61-bit field (DetectedTag::fieldItemCode).
    std::int64_t itemCode = 0;
    std::uint8_t codeDigits = 0;

    bool operator==(const DecodedTag&) const = default;
};

// Decodes the 12 tag-data bytes of a TagReport. A two-part item code is the upper part in decimal
// followed by the lower part in decimal (less its guard digit when bit 7 of the lower part's first
// byte is set); no result when that text does not fit a signed 64-bit integer.
std::optional<DecodedTag> DecodeTag(const std::array<std::uint8_t, 12>& data);
