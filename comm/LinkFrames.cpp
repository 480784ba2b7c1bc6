/*
 * Builds the Modbus request frames of the drive link and checks the replies, as functions over
 * plain byte arrays. Build_Request writes a frame through Frame_Writer and appends the CRC only on
 * RTU media. Check_Reply skips any echoed request bytes, then checks the header, the function, the
 * byte count or the echoed register and value, and the CRC, and only then takes the value read.
 * The CRC uses a table built at compile time, and the trace helpers format a request and the
 * received bytes for the error report.
 */
#include "LinkFrames.h"

#include "Helpers.h"

namespace k9link {

Medium_Framing Framing_Of(int32_t medium)
{
    // Ethernet frames carry the MBAP header and arrive as events, while serial and USB frames take
    // a CRC and may be echoed by the line; any other medium gets all three flags false.
    switch (medium) {
    case Medium_Ethernet: return {true, false, true};
    case Medium_Serial:
    case Medium_Usb: return {false, true, false};
    default: return {};
    }
}

namespace {

// The CRC of every byte value, eight shifts each done once.
constexpr std::array<uint16_t, 256> Crc_Table()
{
    // Each entry is the register after eight bit-by-bit shifts of its byte value, so Calc_CRC16
    // needs one lookup per data byte.
    std::array<uint16_t, 256> table{};
    for (unsigned v = 0; v < 256; ++v) {
        uint16_t crc = static_cast<uint16_t>(v);
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
        table[v] = crc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> Crc_Of_Byte = Crc_Table();

} // namespace

uint16_t Calc_CRC16(const uint8_t *data, int size, int count)
{
    // A count of 0, a negative count or one past size means all size bytes: a count of 5 over 11
    // bytes covers 5 of them, a count of 20 covers all 11.
    const int n = (count <= 0 || count > size) ? size : count;
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < n; ++i)
        crc = static_cast<uint16_t>((crc >> 8) ^ Crc_Of_Byte[(crc ^ data[i]) & 0xFF]);
    // The byte swap puts the CRC byte that goes on the wire first into the high byte;
    // Frame_Writer::Crc and the CRC check in Check_Reply both write and compare in this order.
    return static_cast<uint16_t>((crc << 8) | (crc >> 8));
}

namespace {

class Frame_Writer {
public:
    explicit Frame_Writer(Link_Frame &f) : f_(f) {}
    Frame_Writer &Byte(unsigned v)
    {
        // Every frame Build_Request makes fits Bytes: the longest, a TCP multiple-register write,
        // is 8 header bytes plus 7 body bytes, exactly Max_Frame.
        f_.Bytes[f_.Length++] = static_cast<uint8_t>(v);
        return *this;
    }
    // Big-endian, high byte first; Byte keeps only the low 8 bits of what it is given.
    Frame_Writer &Word(unsigned v) { return Byte(v >> 8).Byte(v); }
    Frame_Writer &Long(uint32_t v) { return Word(v >> 16).Word(v & 0xFFFF); }
    void Crc()
    {
        const uint16_t crc = Calc_CRC16(f_.Bytes.data(), f_.Length);
        Byte(crc >> 8).Byte(crc);
    }

private:
    Link_Frame &f_;
};

uint16_t Word_At(const uint8_t *b, int pos) { return static_cast<uint16_t>((b[pos] << 8) | b[pos + 1]); }

bool Is_Read(uint8_t fn) { return fn == Fn_Read || fn == Fn_Read32; }

} // namespace

Link_Frame Build_Request(const Link_Request &rq)
{
    Link_Frame f;
    Frame_Writer w(f);
    const unsigned reg16 = rq.Register & 0xFFFF;
    if (rq.Tcp) {
        // MBAP header: transaction id (the register), protocol 0, length,
        // unit id (0 for reads, 1 for writes).
        const bool read = Is_Read(rq.Function);
        // The MBAP length counts the unit id, the function and the body: 1+1+2+2 = 6 for a read or
        // a single write, 1+1+4+2 = 8 for the 32-bit read, 1+1+2+2+1+2 = 9 for a multiple write.
        const unsigned length = rq.Function == Fn_Read32 ? 8 : rq.Function == Fn_Write_Multiple ? 9 : 6;
        w.Word(reg16).Word(0).Word(length).Byte(read ? 0 : 1).Byte(rq.Function);
    } else {
        w.Byte(rq.Address).Byte(rq.Function);
    }
    switch (rq.Function) {
    case Fn_Read: w.Word(reg16).Word(1); break;
    // Only the 32-bit read sends all 32 bits of the register, and it asks for two words; the other
    // functions send the low 16 bits.
    case Fn_Read32: w.Long(rq.Register).Word(2); break;
    case Fn_Write_Single: w.Word(reg16).Word(rq.Value); break;
    // One register, a byte count of two, then the value.
    case Fn_Write_Multiple: w.Word(reg16).Word(1).Byte(2).Word(rq.Value); break;
    default: break;
    }
    if (!rq.Tcp)
        w.Crc();
    return f;
}

int Echo_Length(const Link_Request &rq)
{
    // Over RTU the echo is the whole request with its CRC, e.g. 8 bytes for a read; whether the
    // line echoes at all is left to the caller.
    return rq.Tcp ? 0 : Build_Request(rq).Length;
}

int Expected_Reply_Length(const Link_Request &rq)
{
    // RTU: address, function, then 2 value bytes + count (read), 4 + count
    // (32-bit read) or register and value (writes), then the CRC. TCP: the
    // same body after the 7-byte MBAP header, without the CRC.
    const int body = rq.Function == Fn_Read ? 3 : rq.Function == Fn_Read32 ? 5 : 4;
    // E.g. a read is 1+1+3+2 = 7 bytes over RTU and 7+1+3 = 11 over TCP; a write is 8 or 12.
    return rq.Tcp ? 7 + 1 + body : 1 + 1 + body + 2;
}

int Tcp_Frame_Length(const uint8_t *buf, int count)
{
    // Bytes 4 and 5 of the MBAP header give the length of what follows them, so the frame is 6
    // bytes plus that number; with fewer than 6 bytes in, the length is not known yet.
    return count >= 6 ? 6 + Word_At(buf, 4) : 0;
}

Reply_Check Check_Reply(const Link_Request &rq, const uint8_t *buf, int count, int echo, const QString &name)
{
    Reply_Check r;
    const auto fail = [&r](int kind, const QString &message) {
        r.Kind = kind;
        r.Message = message;
        return r;
    };
    if (count <= 0)
        return fail(1, QStringLiteral("Timeout: No message received from the %1!").arg(name));
    const int expected = Expected_Reply_Length(rq);
    // The reply proper must be complete after the echo; bytes past the expected length are not
    // looked at.
    if (count < expected + echo)
        return fail(2, QStringLiteral("Not enough data received from the %1!").arg(name));

    const uint8_t *b = buf + echo;
    const bool read = Is_Read(rq.Function);
    // Body positions: RTU after the address byte, TCP after the MBAP header.
    const int fnPos = rq.Tcp ? 7 : 1;
    if (rq.Tcp) {
        // The request sent the low 16 bits of the register as its transaction id, so a reply with
        // another id belongs to another request.
        if (Word_At(b, 0) != (rq.Register & 0xFFFF))
            return fail(2, QStringLiteral("Transaction ID incorrect!"));
        if (Word_At(b, 2) != 0)
            return fail(2, QStringLiteral("Number ID incorrect!"));
        // E.g. for a read the announced length must be 11 - 6 = 5.
        if (Word_At(b, 4) != expected - 6)
            return fail(2, QStringLiteral("Response length incorrect"));
        // The unit id is not checked: a gateway answers with its own. The
        // transaction id already rejects a reply to another request.
    } else if (b[0] != rq.Address) {
        return fail(2, QStringLiteral("Drive serial communication address returned does not match!"));
    }
    if (b[fnPos] != rq.Function)
        return fail(2, QStringLiteral("Function number returned does not match!"));
    if (read) {
        // A read answers with its byte count: 2 for one register, 4 for the 32-bit read.
        if (b[fnPos + 1] != (rq.Function == Fn_Read ? 2 : 4))
            return fail(2, QStringLiteral("Number of Bytes Received does not match!"));
    } else {
        // A write answers with the register, then the value (single form) or the register count,
        // always 1 here (multiple form).
        if (Word_At(b, fnPos + 1) != (rq.Register & 0xFFFF))
            return fail(2, rq.Tcp ? QStringLiteral("Data Register incorrect")
                                  : QStringLiteral("Parameter register number received does not match!"));
        const uint16_t second = Word_At(b, fnPos + 3);
        if (rq.Function == Fn_Write_Single && second != rq.Value)
            return fail(2, rq.Tcp ? QStringLiteral("Data length incorrect")
                                  : QStringLiteral("Parameter data received does not match!"));
        if (rq.Function == Fn_Write_Multiple && second != 1)
            return fail(2, rq.Tcp ? QStringLiteral("Data length incorrect")
                                  : QStringLiteral("Parameter number of registers received does not match!"));
    }
    if (!rq.Tcp) {
        // The CRC covers the reply bytes before its last two, counted from the start of the reply,
        // not of the echo.
        const uint16_t crc = Calc_CRC16(b, expected - 2);
        if (b[expected - 2] != (crc >> 8) || b[expected - 1] != (crc & 0xFF))
            return fail(2, QStringLiteral("Received CRC does not match!"));
    }
    // A write leaves Value at 0; for the 32-bit read the first word is the high half.
    if (rq.Function == Fn_Read)
        r.Value = Word_At(b, fnPos + 2);
    else if (rq.Function == Fn_Read32)
        r.Value = (static_cast<uint32_t>(Word_At(b, fnPos + 2)) << 16) | Word_At(b, fnPos + 4);
    r.Good = true;
    return r;
}

QString Trace_Request(const Link_Request &rq, int byteCount)
{
    // The 32-bit read shows both halves of its register; the other functions show the low 16 bits.
    const QString reg = rq.Function == Fn_Read32
                            ? Word_To_Hex(static_cast<uint16_t>(rq.Register >> 16)) +
                                  Word_To_Hex(static_cast<uint16_t>(rq.Register & 0xFFFF))
                            : Word_To_Hex(static_cast<uint16_t>(rq.Register));
    return QStringLiteral("-> Addr: ") + Byte_To_Hex(rq.Address) + QStringLiteral(",FC: ") + Byte_To_Hex(rq.Function) +
           QStringLiteral(",REG: ") + reg + QStringLiteral(",#: ") + Byte_To_Hex(static_cast<uint8_t>(byteCount)) +
           QStringLiteral(",Data: ") + Word_To_Hex(rq.Value) + QStringLiteral("\n\r\n\r");
}

QString Trace_Reply(const uint8_t *buf, int count)
{
    QString t = QStringLiteral("<- ");
    // Room is reserved for the prefix and five characters per byte.
    t.reserve(3 + 5 * count);
    for (int i = 0; i < count; ++i)
        t += QLatin1Char('[') + Byte_To_Hex(buf[i]) + QStringLiteral("] ");
    return t;
}

} // namespace k9link
