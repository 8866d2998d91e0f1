#include "platform/Cp932BlockDecoder.h"
#include "platform/Cp932Codec.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QString blockDecoded(const QByteArray& bytes)
{
    QString text;
    Cp932BlockDecoder::decode(bytes.constData(), bytes.size(), text);
    return text;
}

TEST(Cp932BlockDecoder, DecodesExactlyAsTheCodec)
{
    // Every byte pair, each followed by a byte that may continue a pair, so that every way of
    // failing (lead byte without partner, bad partner, lone invalid byte) is met.
    QByteArray allPairs;
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            allPairs.append(static_cast<char>(first));
            allPairs.append(static_cast<char>(second));
            allPairs.append('\x81');
            allPairs.append('A');
        }
    }
    std::mt19937 random(932);
    QByteArray noise(200000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const QByteArray cases[] = {
        QByteArray(),
        Cp932Codec::encode(QStringLiteral("書名ファイル,ｶﾀｶﾅ,①,髙,\\~\r\n")),
        QByteArray("\x82"),
        QByteArray("\x82\xA0\x82"),
        QByteArray("A\x81\x20"
                   "B\xFF\x80\xA0\xFD"),
        allPairs,
        noise,
    };
    for (const QByteArray& bytes : cases)
        ASSERT_EQ(blockDecoded(bytes), Cp932Codec::decode(bytes)) << bytes.toHex().left(64).toStdString();
}

TEST(Cp932BlockDecoder, ReusesTheTextOfAnEarlierBlock)
{
    QString text = QStringLiteral("a longer earlier block of text");
    Cp932BlockDecoder::decode("\x82\xA0", 2, text);
    EXPECT_EQ(text, QStringLiteral("あ"));
}

} // namespace
