#include "platform/Cp932BlockDecoder.h"

#include "platform/Cp932Codec.h"

#include <array>

namespace Cp932BlockDecoder {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// What the codec makes of every byte and byte pair: a byte is a character of its own, the first of
// a pair, or not CP932; a pair maps to one character or is not CP932.
struct Tables
{
    std::array<char16_t, 256> single{};
    std::array<bool, 256> lead{};
    // Indexed by first byte * 256 + second byte; kReplacement when the pair is not CP932.
    std::array<char16_t, 256 * 256> pair{};

    Tables()
    {
        pair.fill(kReplacement);
        for (int b = 0; b < 256; ++b) {
            const QString alone = Cp932Codec::decode(QByteArray(1, static_cast<char>(b)));
            single[static_cast<std::size_t>(b)] = alone.size() == 1 ? alone.at(0).unicode() : kReplacement;
            if (single[static_cast<std::size_t>(b)] != kReplacement)
                continue;
            for (int t = 0; t < 256; ++t) {
                const char bytes[2] = {static_cast<char>(b), static_cast<char>(t)};
                const QString both = Cp932Codec::decode(QByteArray(bytes, 2));
                if (both.size() == 1 && both.at(0).unicode() != kReplacement) {
                    pair[static_cast<std::size_t>(b * 256 + t)] = both.at(0).unicode();
                    lead[static_cast<std::size_t>(b)] = true;
                }
            }
        }
    }
};

const Tables& tables()
{
    static const Tables instance;
    return instance;
}

} // namespace

void decode(const char* bytes, qsizetype size, QString& text)
{
    const Tables& t = tables();
    text.resize(size);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype written = 0;
    qsizetype i = 0;
    while (i < size) {
        const unsigned char b = in[i];
        if (t.lead[b] && i + 1 < size && t.pair[b * 256u + in[i + 1]] != kReplacement) {
            out[written++] = t.pair[b * 256u + in[i + 1]];
            i += 2;
        } else {
            // Not a pair: a character of its own, or one replacement for this byte alone.
            out[written++] = t.single[b];
            ++i;
        }
    }
    text.truncate(written);
}

} // namespace Cp932BlockDecoder
