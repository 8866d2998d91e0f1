/*
 * Checks ControlCommand::parse, which turns one text line of the simulator's control input into a
 * ControlCommand holding a verb and its fields. The first test reads a line of each verb and each
 * fault kind, and checks every parsed field. The second gives lines that must be refused, each
 * with a non-empty reason. It also checks that a comment line yields no command and no error.
 */
#include "gatesim/ControlCommand.h"
#include "gatesim/HexBytes.h"

#include <gtest/gtest.h>

namespace {

using Verb = ControlCommand::Verb;
using Fault = ControlCommand::Fault;

// Parses a line the test expects to be good. A failure is reported with the parser's reason, and a
// default ControlCommand lets the test continue.
ControlCommand parsed(const char* line)
{
    QString error;
    const auto command = ControlCommand::parse(QString::fromLatin1(line), &error);
    EXPECT_TRUE(command.has_value()) << line << ": " << error.toStdString();
    return command.value_or(ControlCommand());
}

} // namespace

TEST(ControlCommand, ReadsEveryCommand)
{
    // Counts are signed: the OUT of -1 is kept as given.
    const ControlCommand count = parsed("count 3 2 5 -1");
    EXPECT_EQ(count.verb, Verb::Count);
    EXPECT_EQ(count.gate, 3);
    EXPECT_EQ(count.aisle, 2);
    EXPECT_EQ(count.in, 5);
    EXPECT_EQ(count.out, -1);

    // The 'i' kind takes several comma-separated UIDs, and the words after them are the data
    // bytes. With no id= word, frameId stays empty.
    const ControlCommand tag = parsed("tag 0 i 0102030405060708,1112131415161718 AA BB");
    EXPECT_EQ(tag.verb, Verb::Tag);
    EXPECT_EQ(tag.tagKind, 'i');
    ASSERT_EQ(tag.uids.size(), 2);
    EXPECT_EQ(HexBytes::format(tag.uids[1]), QStringLiteral("11 12 13 14 15 16 17 18"));
    EXPECT_EQ(HexBytes::format(tag.bytes), QStringLiteral("AA BB"));
    EXPECT_FALSE(tag.frameId.has_value());

    // id= takes lowercase hex and is not added to the data. id=00 is kept as a present zero,
    // distinct from no ID at all.
    const ControlCommand withId = parsed("tag 0 L 0102030405060708 AA BB id=7f");
    EXPECT_EQ(withId.frameId, std::optional<std::uint8_t>(0x7F));
    EXPECT_EQ(HexBytes::format(withId.bytes), QStringLiteral("AA BB"));
    const ControlCommand idOnly = parsed("tag 0 D 0102030405060708 id=00");
    EXPECT_EQ(idOnly.frameId, std::optional<std::uint8_t>(0x00));
    EXPECT_TRUE(idOnly.bytes.isEmpty());

    // Seven hex words give seven bytes.
    EXPECT_EQ(parsed("raw 1 02 00 30 00 03 35 0D").bytes.size(), 7);
    EXPECT_EQ(parsed("eeprom 0 4 01 83").address, 4);
    // The word all selects kAllGates.
    EXPECT_EQ(parsed("push-count all").gate, ControlCommand::kAllGates);

    struct FaultCase
    {
        const char* line;
        Fault fault;
        int amount;
    };
    // nack and badsum without a number default to 1, drop has amount 0, and refuse accepts an
    // explicit 0.
    const FaultCase faults[] = {
        {"fault 0 delay 250", Fault::Delay, 250},   {"fault 0 nack", Fault::Nack, 1},
        {"fault 0 nack 4", Fault::Nack, 4},         {"fault 0 silence 900", Fault::Silence, 900},
        {"fault 0 garbage 16", Fault::Garbage, 16}, {"fault 0 badsum", Fault::BadSum, 1},
        {"fault all drop", Fault::Drop, 0},         {"fault 0 refuse 0", Fault::Refuse, 0},
    };
    for (const FaultCase& f : faults) {
        SCOPED_TRACE(f.line);
        const ControlCommand c = parsed(f.line);
        EXPECT_EQ(c.verb, Verb::Fault);
        EXPECT_EQ(c.fault, f.fault);
        EXPECT_EQ(c.amount, f.amount);
    }
}

TEST(ControlCommand, RefusesBadLinesWithAReason)
{
    // Each line fails for the reason beside it. Aisle 2 passes in the first test, while 3 is
    // refused here. Two words written from word 255 run past the last word.
    const char* const bad[] = {
        "jump 0",                                    // unknown verb
        "count",                                     // no gate
        "count x 0 1 1",                             // bad gate
        "count 0 3 1 1",                             // aisle out of range
        "count 0 0 1",                               // missing OUT
        "count 0 0 1 99999999999",                   // beyond 32 bits
        "counters all",                              // "all" only where it makes sense
        "tag 0 X 0102030405060708",                  // unknown tag kind
        "tag 0 D 01020304",                          // short UID
        "tag 0 D 0102030405060708,0102030405060708", // several UIDs only in 'i'
        "tag 0 D 0102030405060708 id=7",             // ID byte not a byte
        "tag 0 D 0102030405060708 id=0102",          // ID of two bytes
        "tag 0 D 0102030405060708 id=",              // ID missing
        "tag 0 D id=01",                             // UID missing
        "raw 0 0G",                                  // not hex
        "raw 0",                                     // nothing to send
        "fault 0 delay",                             // amount required
        "fault 0 delay 700000",                      // beyond ten minutes
        "fault 0 drop 5",                            // drop takes nothing
        "fault 0 explode",                           // unknown fault
        "eeprom 0 255 01 02 03 04",                  // past the last word
        "quit now",                                  // extra words
    };
    QStringList lines;
    for (const char* line : bad)
        lines << QString::fromLatin1(line);
    // 8 UID bytes and 248 data bytes: one more than a frame holds.
    lines << QStringLiteral("tag 0 D 0102030405060708 ") + QStringLiteral("00").repeated(248);
    for (const QString& line : lines) {
        SCOPED_TRACE(line.left(40).toStdString());
        QString error;
        // Every refused line must give both no command and a reason.
        EXPECT_FALSE(ControlCommand::parse(line, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
    // A comment line gives no command but an empty error, which is how a caller tells a skipped
    // line from a bad one.
    QString error;
    EXPECT_FALSE(ControlCommand::parse(QStringLiteral("   # a comment"), &error).has_value());
    EXPECT_TRUE(error.isEmpty());
}
