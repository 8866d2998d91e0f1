/*
 * Drives GateResponder, the simulated gate, with request frames built by GateFrame, and compares
 * its replies byte for byte as hex text so a mismatch prints readably. The responder takes gate
 * 0's GateConfig from SimConfig text, and kGate puts a distinct value in each field the replies
 * read. The tests cover the reply to each request, the state kept after writes and a restart, and
 * the layouts of pushed count and tag frames. They also cover configuration keys that change the
 * ID byte, override or suppress replies, and answer a bad checksum.
 */
#include "gatesim/GateResponder.h"
#include "counting/CountRecord.h"
#include "gatelink/GateFrame.h"
#include "gatesim/HexBytes.h"
#include "gatesim/SimConfig.h"

#include <gtest/gtest.h>

namespace {

// Parses spaced hex text such as "90 00" into bytes.
QByteArray bytes(const char* hex)
{
    return *HexBytes::parse(QString::fromLatin1(hex));
}

// Wraps the data in a full frame under the given command letter.
QByteArray request(char command, const char* data)
{
    return GateFrame::BuildFrame(command, bytes(data));
}

std::string hexOf(const QByteArray& b)
{
    return HexBytes::format(b).toStdString();
}

// Uses gate 0's settings. A parse failure fails the test and falls back to a default GateConfig.
GateConfig configOf(const char* text)
{
    QString error;
    const auto config = SimConfig::parse(QByteArray(text), &error);
    EXPECT_TRUE(config.has_value()) << error.toStdString();
    return config ? config->forGate(0) : GateConfig();
}

// A gate with a value in every place the start-up sequence reads, so a wrong offset shows.
const char* const kGate = "rom=129-07.3A\n"
                          "mode=01 22 14\n"
                          "aisle-byte=0x06\n"
                          "afi=0x07\n"
                          "option-byte=0x02\n"
                          "reader.6=0x66\n"
                          "reader.8=0x88\n"
                          "reader.40=0x40\n"
                          "eeprom.4=01 83\n"
                          "count-mode=0x0101 0x0012 3\n"
                          "in=10 5 0\n"
                          "out=1 2 3\n";

struct Exchange
{
    // name labels the trace, and command with data forms the request.
    const char* name;
    char command;
    const char* data;
    char replyCommand; // '\0' when the gate sends nothing back
    const char* replyData;
};

} // namespace

// Every request of the start-up sequence and of the EEPROM, lamp and RF commands, with the reply the
// system waits for: letter, LEN, sub-code and the bytes it reads at fixed offsets.
TEST(GateResponder, AnswersEveryRequestWithTheAwaitedReply)
{
    // All exchanges go to one responder in list order, so each read comes before the write that
    // changes the same value. For example, the EEPROM word read returns 01 83 before the write
    // stores 01 03. The last five rows are refusals under reply letter '1': 41 for a wrong data
    // count and 44 for an unknown sub-code or letter.
    const Exchange exchanges[] = {
        {"ROM version", 'O', "90 00", '0', "90 31 32 39 2D 30 37 2E 33 41"},
        {"mode read", 'O', "00", '0', "00 01 22 14 00 00 00 00 00"},
        {"mode write: an ACK without data", 'N', "00 00 22 04", '0', ""},
        {"aisle byte, byte form", 'O', "B4 27", '0', "B4 06"},
        {"aisle byte, word form: the last data byte", 'O', "70 14 01", '0', "70 14 01 40 06"},
        {"count read", 'G', "0B", '0',
         "0B 0A 00 00 00 01 00 00 00 00 00 00 00 05 00 00 00 02 00 00 00 00 00 00 00"
         " 00 00 00 00 03 00 00 00 00 00 00 00"},
        {"AFI, byte form", 'O', "51", '0', "51 07"},
        {"AFI and option, word form: DATA[4] and DATA[6]", 'O', "70 03 02", '0', "70 03 02 66 07 88 02"},
        {"option byte, byte form", 'O', "B4 07", '0', "B4 02"},
        {"read loop", 'x', "F2 00 20 00 0C 07 00 00 00 00 00 00 00 00", '0', "F2"},
        {"alarm display", 'G', "26 7A 10 00", '0', "26"},
        {"transmitter off", 'N', "9E 00", '0', "9E 00"},
        {"EEPROM word read", 'G', "01 04 01", '0', "01 04 01 01 83"},
        {"EEPROM word write", 'G', "21 04 01 01 03", '0', "21"},
        {"lamp mode", 'G', "2B 01", '0', "2B"},
        {"count mode read", 'G', "06", '0', "06 01 01 12 00 03 00"},
        {"count mode write", 'G', "23 01 01 11 00 03 00", '0', "23"},
        {"restart is not answered", 'N', "9D", '\0', ""},
        {"wrong LEN: data count NACK", 'O', "90", '1', "41"},
        {"unknown sub-code: invalid command NACK", 'G', "7F", '1', "44"},
        {"unknown letter: invalid command NACK", 'Z', "00", '1', "44"},
        {"EEPROM write one byte short: data count NACK", 'G', "21 04 01 01", '1', "41"},
        {"EEPROM read past the last word: data count NACK", 'G', "01 FF 02", '1', "41"},
    };
    GateResponder gate(configOf(kGate));
    for (const Exchange& e : exchanges) {
        SCOPED_TRACE(e.name);
        // A '\0' reply letter means the gate stays silent, so the expected bytes are empty.
        const QByteArray expected =
            e.replyCommand ? GateFrame::BuildFrame(e.replyCommand, bytes(e.replyData)) : QByteArray();
        EXPECT_EQ(hexOf(gate.answer(request(e.command, e.data))), hexOf(expected));
    }
}

TEST(GateResponder, KeepsWhatTheProgramWrote)
{
    GateResponder gate(configOf(kGate));
    // Each write below goes through answer(). The replies are ignored, and only the state the
    // writes leave is checked.
    gate.answer(request('N', "00 00 22 04"));
    gate.answer(request('G', "21 04 01 01 03"));
    gate.answer(request('G', "23 01 01 11 00 03 00"));
    gate.answer(request('N', "9E 00"));
    gate.answer(request('x', "F2 00 20 00 0C 07 00 00 00 00 00 00 00 00"));
    gate.answer(request('G', "2B 00"));
    gate.answer(request('G', "26 79 10 00"));
    // A 28 request with 36 zero bytes. Afterwards the counters equal a default CountRecord,
    // although the config started them at in 10 5 0 and out 1 2 3.
    gate.answer(GateFrame::BuildFrame('G', bytes("28") + QByteArray(36, '\0')));

    // The mode read now carries the bytes of the mode write in place of 01 22 14.
    EXPECT_EQ(hexOf(gate.answer(request('O', "00"))),
              hexOf(GateFrame::BuildFrame('0', bytes("00 00 22 04 00 00 00 00 00"))));
    // EEPROM word 4 reads back the written 01 03, and the count mode reads back the written 01 01
    // 11 00 03 00.
    EXPECT_EQ(hexOf(gate.answer(request('G', "01 04 01"))), hexOf(GateFrame::BuildFrame('0', bytes("01 04 01 01 03"))));
    EXPECT_EQ(hexOf(gate.answer(request('G', "06"))), hexOf(GateFrame::BuildFrame('0', bytes("06 01 01 11 00 03 00"))));
    EXPECT_EQ(gate.counters(), CountRecord());
    EXPECT_FALSE(gate.transmitterOn());
    EXPECT_TRUE(gate.readLoopRunning());
    EXPECT_EQ(gate.lampMode(), 0);
    // The alarm request counts once, and its three bytes after the sub-code become the display.
    EXPECT_EQ(gate.alarms(), 1);
    EXPECT_EQ(hexOf(gate.display()), "79 10 00");

    // A restart ends the read loop and switches the transmitter back on, as a reader coming up again would.
    gate.answer(request('N', "9D"));
    EXPECT_TRUE(gate.transmitterOn());
    EXPECT_FALSE(gate.readLoopRunning());
    EXPECT_EQ(gate.restarts(), 1);
}

TEST(GateResponder, PushesCountAndTagFramesInTheirLayouts)
{
    GateResponder gate(configOf("in=10 5 0\nout=1 2 3\n"));
    // On aisle 1, in is 5 + 3 = 8 and out is 2 - 2 = 0.
    gate.addCounts(1, 3, -2);
    gate.addCounts(0, 0x7FFFFFFF, 0); // the counter wraps like the gate's 32-bit register
    const QByteArray count = gate.countFrame();
    // 44 bytes: a 5-byte head, then the CountRecord that CountRecord::read takes from offset 5.
    ASSERT_EQ(count.size(), 44);
    EXPECT_EQ(hexOf(count.left(5)), "02 00 47 25 81");
    const CountRecord record = CountRecord::read(reinterpret_cast<const std::uint8_t*>(count.constData()) + 5);
    // in[0] is 10 + 2147483647 = 2147483657, which wraps to 2147483657 - 2^32 = -2147483639.
    EXPECT_EQ(record.in, (std::array<std::int32_t, 3>{-2147483639, 8, 0}));
    EXPECT_EQ(record.out, (std::array<std::int32_t, 3>{1, 0, 3}));

    const QByteArray uid = bytes("01 02 03 04 05 06 07 08");
    const QByteArray other = bytes("11 12 13 14 15 16 17 18");
    const QByteArray data = bytes("AA BB");
    // For these four kinds the frame data is just the UID followed by the tag data.
    for (const char kind : {'D', 'd', 'L', 'l'}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(hexOf(gate.tagFrame(kind, {uid}, data)), hexOf(GateFrame::BuildFrame(kind, uid + data)));
    }
    // The 'i' kind puts three bytes, 02 00 00 here with two UIDs, ahead of the UIDs and the data.
    EXPECT_EQ(hexOf(gate.tagFrame('i', {uid, other}, data)),
              hexOf(GateFrame::BuildFrame('i', bytes("02 00 00") + uid + other + data)));
}

TEST(GateResponder, FollowsItsConfiguration)
{
    // id sets the frame ID byte, and reply.O.90 replaces the ROM reply. An empty reply.G.0B leaves
    // count reads unanswered. bad-sum-reply=nack gives a reply to a bad checksum.
    GateResponder gate(configOf("id=0x05\n"
                                "reply.O.90=90 41 41 41 41 41 41 41 41 41\n"
                                "reply.G.0B=\n"
                                "bad-sum-reply=nack\n"));
    // The expected reply carries the ID 0x05 from the id key.
    const QByteArray rom = GateFrame::BuildFrame('0', bytes("90 41 41 41 41 41 41 41 41 41"), 0x05);
    EXPECT_EQ(hexOf(gate.answer(request('O', "90 00"))), hexOf(rom));
    EXPECT_TRUE(gate.answer(request('G', "0B")).isEmpty());
    EXPECT_EQ(hexOf(gate.answerBadSum()), "02 05 31 01 42 03 7E 0D");
    // Without bad-sum-reply, a default config answers a bad checksum with nothing.
    EXPECT_TRUE(GateResponder(GateConfig()).answerBadSum().isEmpty());

    // Tag frames carry the gate's ID byte unless one is named for the frame.
    const QByteArray uid = bytes("01 02 03 04 05 06 07 08");
    EXPECT_EQ(hexOf(gate.tagFrame('D', {uid}, {})), hexOf(GateFrame::BuildFrame('D', uid, 0x05)));
    // A per-frame ID of 0x7F overrides the gate's 0x05.
    EXPECT_EQ(hexOf(gate.tagFrame('l', {uid}, {}, 0x7F)), hexOf(GateFrame::BuildFrame('l', uid, 0x7F)));
}
