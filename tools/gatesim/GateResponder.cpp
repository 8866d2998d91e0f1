/*
 * Answers request frames for one simulated gate from in-memory state that starts as a copy of its
 * GateConfig. answer() reads the command letter and LEN from the frame header, finds the first
 * kRequests entry matching the letter and the first data byte (the sub-code), checks LEN, and
 * calls that entry's handler through a member pointer. Handlers change the mode, EEPROM, counter,
 * lamp, display and transmitter state and build ACK or NACK frames with ack() and nack().
 * countFrame() and tagFrame() build the frames the gate sends without being asked.
 */
#include "gatesim/GateResponder.h"

#include "gatelink/GateFrame.h"
#include "platform/LittleEndian.h"

namespace {

// 3 + 2 * 126 = 255 bytes, the largest count a one-byte length can carry.
constexpr int kMaxWordsPerReply = 126; // 3 + 2 * 126 data bytes still fit in one frame

QByteArray bytesOf(std::initializer_list<std::uint8_t> values)
{
    QByteArray bytes;
    for (const std::uint8_t v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

} // namespace

// Lookup stops at the first entry whose letter and sub-code match. A length of -1 leaves the LEN
// check to the handler, as eepromSet does for its variable number of words.
const GateResponder::Request GateResponder::kRequests[] = {
    {'O', 0x90, 2, &GateResponder::romVersion},     {'O', 0x00, 1, &GateResponder::modeGet},
    {'N', 0x00, 4, &GateResponder::modeSet},        {'N', 0x10, 4, &GateResponder::modeSet},
    {'O', 0x51, 1, &GateResponder::afiRead},        {'O', 0x70, 3, &GateResponder::readerWords},
    {'O', 0xB4, 2, &GateResponder::readerByte},     {'N', 0x9D, 1, &GateResponder::restart},
    {'N', 0x9E, 2, &GateResponder::transmitter},    {'x', 0xF2, 14, &GateResponder::readLoop},
    {'G', 0x01, 3, &GateResponder::eepromGet},      {'G', 0x21, -1, &GateResponder::eepromSet},
    {'G', 0x2B, 2, &GateResponder::lamp},           {'G', 0x26, 4, &GateResponder::displayOut},
    {'G', 0x0B, 1, &GateResponder::countsRead},     {'G', 0x06, 1, &GateResponder::countModeRead},
    {'G', 0x23, 7, &GateResponder::countModeWrite}, {'G', 0x28, 37, &GateResponder::countsWrite},
};

GateResponder::GateResponder(const GateConfig& config)
    : m_config(config), m_mode(config.mode), m_readerEeprom(config.readerEeprom), m_gateEeprom(config.gateEeprom),
      m_countMode(config.countMode), m_counters(config.counters)
{
}

QByteArray GateResponder::answer(const QByteArray& request)
{
    // Data starts after a four-byte header: byte 2 holds the command letter and byte 3 holds LEN.
    // LEN counts the sub-code too, so it must be at least 1 before data[0] is read.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(request.constData());
    const char command = static_cast<char>(bytes[2]);
    const int length = bytes[3];
    if (length < 1)
        return nack(kNackDataCount);
    const std::uint8_t* data = bytes + 4;
    for (const Request& r : kRequests) {
        if (r.command != command || r.subCode != data[0])
            continue;
        if (r.length >= 0 && r.length != length)
            return nack(kNackDataCount);
        // The handler runs even when an override exists, so state changes such as a mode set still
        // happen. Only the reply frame is replaced, or suppressed when the override is empty.
        QByteArray reply = (this->*r.handle)(data, length);
        const auto over = m_config.replyOverrides.find({command, data[0]});
        if (over != m_config.replyOverrides.end())
            return over->second.isEmpty() ? QByteArray() : ack(over->second);
        return reply;
    }
    // No table entry matched the letter and sub-code, so the gate answers with a NACK of class
    // 0x44.
    return nack(kNackInvalid);
}

QByteArray GateResponder::answerBadSum() const
{
    return m_config.nackBadSum ? nack(kNackSum) : QByteArray();
}

QByteArray GateResponder::frame(char command, const QByteArray& data) const
{
    return GateFrame::BuildFrame(command, data, m_config.readerId);
}

QByteArray GateResponder::ack(const QByteArray& data) const
{
    return frame('0', data);
}

QByteArray GateResponder::nack(std::uint8_t errorClass) const
{
    return frame('1', bytesOf({errorClass}));
}

QByteArray GateResponder::countFrame() const
{
    // The body is sub-code 0x81 followed by the counter record, the same layout countsRead sends
    // after 0x0B.
    QByteArray data(1 + CountRecord::kSize, '\0');
    data[0] = static_cast<char>(0x81);
    m_counters.write(reinterpret_cast<std::uint8_t*>(data.data()) + 1);
    return frame('G', data);
}

QByteArray GateResponder::tagFrame(char kind, const QList<QByteArray>& uids, const QByteArray& data,
                                   std::optional<std::uint8_t> id) const
{
    QByteArray body;
    if (kind == 'i')
        body = bytesOf({static_cast<std::uint8_t>(uids.size()), 0x00, 0x00});
    for (const QByteArray& uid : uids)
        body.append(uid);
    body.append(data);
    return GateFrame::BuildFrame(kind, body, id.value_or(m_config.readerId));
}

void GateResponder::addCounts(int aisle, std::int32_t in, std::int32_t out)
{
    // The gate's counters wrap like 32-bit registers.
    const auto add = [](std::int32_t a, std::int32_t b) {
        // The sum is done in unsigned arithmetic, where wrapping is defined. For example,
        // 2147483647 + 1 gives -2147483648 instead of signed overflow.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
    };
    m_counters.in[aisle] = add(m_counters.in[aisle], in);
    m_counters.out[aisle] = add(m_counters.out[aisle], out);
}

void GateResponder::setCounts(int aisle, std::int32_t in, std::int32_t out)
{
    m_counters.in[aisle] = in;
    m_counters.out[aisle] = out;
}

QByteArray GateResponder::gateEeprom(int address, int words) const
{
    // Word w occupies bytes 2w and 2w+1 of the flat array, in the order they were received.
    return QByteArray(reinterpret_cast<const char*>(m_gateEeprom.data()) + 2 * address, 2 * words);
}

void GateResponder::setGateEeprom(int address, const QByteArray& bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        m_gateEeprom[static_cast<std::size_t>(2 * address + i)] = static_cast<std::uint8_t>(bytes[i]);
}

QByteArray GateResponder::romVersion(const std::uint8_t*, int)
{
    return ack(bytesOf({0x90}) + m_config.romVersion);
}

QByteArray GateResponder::modeGet(const std::uint8_t*, int)
{
    // Nine data bytes, with the three mode bytes at positions 1..3. Byte 0 stays 0x00, which
    // equals the sub-code that routes here, and bytes 4..8 stay zero.
    QByteArray data(9, '\0');
    for (int i = 0; i < 3; ++i)
        data[1 + i] = static_cast<char>(m_mode[i]);
    return ack(data);
}

QByteArray GateResponder::modeSet(const std::uint8_t* data, int)
{
    m_mode = {data[1], data[2], data[3]};
    return ack({});
}

QByteArray GateResponder::afiRead(const std::uint8_t*, int)
{
    return ack(bytesOf({0x51, m_readerEeprom[GateConfig::kAfiByteAddress]}));
}

QByteArray GateResponder::readerWords(const std::uint8_t* data, int)
{
    // Word w is bytes 2w and 2w-1, so the byte a system reads in byte form is the word form's second byte.
    const int first = data[1];
    const int count = data[2];
    // 256 / 2 = 128 is the last word that has a byte 2w. For example, first 120 with count 9
    // reaches word 128 and is accepted, while count 10 gets a NACK.
    const int lastWord = (GateConfig::kReaderEepromBytes - 1) / 2;
    if (count < 1 || count > kMaxWordsPerReply || first + count - 1 > lastWord)
        return nack(kNackDataCount);
    QByteArray reply = bytesOf({0x70, data[1], data[2]});
    for (int w = first; w < first + count; ++w) {
        reply.append(static_cast<char>(m_readerEeprom[static_cast<std::size_t>(2 * w)]));
        // Word 0 has no byte -1, so its second byte is sent as zero.
        reply.append(static_cast<char>(w > 0 ? m_readerEeprom[static_cast<std::size_t>(2 * w - 1)] : 0));
    }
    return ack(reply);
}

QByteArray GateResponder::readerByte(const std::uint8_t* data, int)
{
    return ack(bytesOf({0xB4, m_readerEeprom[data[1]]}));
}

QByteArray GateResponder::restart(const std::uint8_t*, int)
{
    // Returning an empty frame means the gate sends no reply, unless an override for 'N' 0x9D
    // supplies one.
    ++m_restarts;
    m_readLoop = false;
    m_transmitterOn = true;
    return {};
}

QByteArray GateResponder::transmitter(const std::uint8_t* data, int)
{
    m_transmitterOn = data[1] != 0;
    return ack(bytesOf({0x9E, data[1]}));
}

QByteArray GateResponder::readLoop(const std::uint8_t*, int)
{
    m_readLoop = true;
    return ack(bytesOf({0xF2}));
}

QByteArray GateResponder::eepromGet(const std::uint8_t* data, int)
{
    const int address = data[1];
    const int count = data[2];
    // Words address..address+count-1 must lie inside 0..255. For example, address 250 with count 6
    // passes and count 7 gets a NACK.
    if (count < 1 || count > kMaxWordsPerReply || address + count > GateConfig::kGateEepromWords)
        return nack(kNackDataCount);
    return ack(bytesOf({0x01, data[1], data[2]}) + gateEeprom(address, count));
}

QByteArray GateResponder::eepromSet(const std::uint8_t* data, int length)
{
    // This LEN check has to come before data[1] and data[2] are read, because this entry skips the
    // table's length check.
    if (length < 3)
        return nack(kNackDataCount);
    const int address = data[1];
    const int count = data[2];
    // LEN must be the sub-code plus address plus count, then two bytes per word. For example,
    // count 2 needs LEN 7.
    if (count < 1 || length != 3 + 2 * count || address + count > GateConfig::kGateEepromWords)
        return nack(kNackDataCount);
    setGateEeprom(address, QByteArray(reinterpret_cast<const char*>(data) + 3, 2 * count));
    return ack(bytesOf({0x21}));
}

QByteArray GateResponder::lamp(const std::uint8_t* data, int)
{
    m_lampMode = data[1];
    return ack(bytesOf({0x2B}));
}

QByteArray GateResponder::displayOut(const std::uint8_t* data, int)
{
    // SimGate logs an alarm when this counter changes across one request.
    ++m_alarms;
    m_display = QByteArray(reinterpret_cast<const char*>(data) + 1, 3);
    return ack(bytesOf({0x26}));
}

QByteArray GateResponder::countsRead(const std::uint8_t*, int)
{
    QByteArray reply(1 + CountRecord::kSize, '\0');
    reply[0] = 0x0B;
    m_counters.write(reinterpret_cast<std::uint8_t*>(reply.data()) + 1);
    return ack(reply);
}

QByteArray GateResponder::countModeRead(const std::uint8_t*, int)
{
    QByteArray reply(7, '\0');
    reply[0] = 0x06;
    for (int i = 0; i < 3; ++i)
        LittleEndian::putU16(reinterpret_cast<std::uint8_t*>(reply.data()) + 1 + 2 * i, m_countMode[i]);
    return ack(reply);
}

QByteArray GateResponder::countModeWrite(const std::uint8_t* data, int)
{
    for (int i = 0; i < 3; ++i)
        m_countMode[i] = LittleEndian::u16(data + 1 + 2 * i);
    return ack(bytesOf({0x23}));
}

QByteArray GateResponder::countsWrite(const std::uint8_t* data, int)
{
    m_counters = CountRecord::read(data + 1);
    return ack(bytesOf({0x28}));
}
