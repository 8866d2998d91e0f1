#pragma once

#include <cstddef>
#include <cstdint>

// One item of the title database; also the record layout of book.dat.
struct TitleRecord
{
    static constexpr std::size_t kSize = 13;

    // Item code, a signed 61-bit value (bits 0-60 of the stored code word, sign-extended from bit 60).
    std::int64_t code = 0;
    // Bit 62 of the code word: the title came from the title plug-in.
    bool fromPlugin = false;
    // Position of this record's title in the title list.
    std::int32_t titleIndex = 0;

    // Sign-extends bits 0-60 of a code word.
    static std::int64_t codeOf(std::uint64_t word);
    static TitleRecord read(const std::uint8_t* bytes);
    void write(std::uint8_t* bytes) const;

    bool operator==(const TitleRecord&) const = default;
};
