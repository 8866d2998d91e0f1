#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// One detection of a library tag at a gate, as the detected-tag list keeps it. In memory only; the
// 31-byte form is the record layout the list is sized by and the tests check.
struct DetectedTag
{
    static constexpr std::size_t kSize = 31;

    std::uint8_t industry = 0;     // 業界
    std::uint8_t libraryType = 0;  // 館種, 4 bits
    std::uint32_t institution = 0; // 機関, 20 bits
    // Item code as a signed 61-bit value (bits 0-60 of the stored word, sign-extended from bit 60).
    std::int64_t itemCode = 0;
    // Bit 63 of the stored word: the gate has sounded its alarm for this record.
    bool alarmHandled = false;
    // Minimum number of decimal digits the item code is shown with; 0 = no minimum.
    std::uint8_t codeDigits = 0;
    // Local date and time as a day number with fraction (day 0 = 1899-12-30).
    double time = 0.0;
    std::uint8_t gate = 0;
    std::array<std::uint8_t, 8> uid{};
    // The tag's industry, library type and institution match no entry of the library code table.
    bool external = false;

    // The item code as the 61-bit field keeps it: its low 61 bits, sign-extended from bit 60.
    static std::int64_t fieldItemCode(std::int64_t code);

    static DetectedTag read(const std::uint8_t* bytes);
    void write(std::uint8_t* bytes) const;

    bool operator==(const DetectedTag&) const = default;
};
