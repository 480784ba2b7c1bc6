// Request frames and the reply check as functions of bytes.

#include "link_bytes.h"

#include <gtest/gtest.h>

using namespace k9link;

// The CRC of the nine digits is 0x4B37. Calc_CRC16 returns it with its bytes swapped, as 0x374B,
// so writing the result high byte first puts the low CRC byte 0x37 on the wire first.
TEST(LinkFrames, CrcOfTheDigitsIsSentLowByteFirst)
{
    const QByteArray digits("123456789");
    const uint16_t swapped = Calc_CRC16(reinterpret_cast<const uint8_t *>(digits.constData()), 9);
    EXPECT_EQ(swapped, 0x374B); // CRC 0x4B37, on the wire 37 4B
    // An explicit third argument of 0 gives the same value as the two-argument call, while 4 gives
    // a different value.
    EXPECT_EQ(Calc_CRC16(reinterpret_cast<const uint8_t *>(digits.constData()), 9, 0), swapped);
    EXPECT_NE(Calc_CRC16(reinterpret_cast<const uint8_t *>(digits.constData()), 9, 4), swapped);
}

TEST(LinkFrames, RequestPerFunctionAndMedium)
{
    // The request fields are, in order: TCP or RTU, function, drive address, register and data.
    // The bytes are the exact frame expected.
    struct Case {
        const char *what;
        Link_Request rq;
        QByteArray bytes;
    };
    // RTU frames start with the drive address. Rtu() appends the two CRC bytes, which the first
    // case spells out as 86 7E. TCP frames carry no CRC. Their header is a transaction id (the
    // register's low 16 bits), protocol id 0 and a byte count of what follows. Reads use unit id 0
    // and writes use unit id 1, never the drive address. Read32 sends a 4-byte register and a
    // quantity of 2. Write 16 sends a quantity of 1, a byte count of 2, then the value.
    const Case cases[] = {
        {"RTU read", {false, Fn_Read, 0x1F, 0x0020, 0}, Bytes({0x1F, 0x03, 0x00, 0x20, 0x00, 0x01, 0x86, 0x7E})},
        {"RTU read32", {false, Fn_Read32, 0x01, 0x12345678, 0},
         Rtu({0x01, 0x74, 0x12, 0x34, 0x56, 0x78, 0x00, 0x02})},
        {"RTU write 6", {false, Fn_Write_Single, 0x02, 0x0180, 0xBEEF}, Rtu({0x02, 0x06, 0x01, 0x80, 0xBE, 0xEF})},
        {"RTU write 16", {false, Fn_Write_Multiple, 0x02, 0x0180, 0x00FF},
         Rtu({0x02, 0x10, 0x01, 0x80, 0x00, 0x01, 0x02, 0x00, 0xFF})},
        {"TCP read", {true, Fn_Read, 0x1F, 0x001F, 0},
         Bytes({0x00, 0x1F, 0, 0, 0x00, 0x06, 0x00, 0x03, 0x00, 0x1F, 0x00, 0x01})},
        {"TCP read32", {true, Fn_Read32, 0x1F, 0x00AB1234, 0},
         Bytes({0x12, 0x34, 0, 0, 0x00, 0x08, 0x00, 0x74, 0x00, 0xAB, 0x12, 0x34, 0x00, 0x02})},
        {"TCP write 6", {true, Fn_Write_Single, 0x1F, 0x0100, 0x0203},
         Bytes({0x01, 0x00, 0, 0, 0x00, 0x06, 0x01, 0x06, 0x01, 0x00, 0x02, 0x03})},
        {"TCP write 16", {true, Fn_Write_Multiple, 0x1F, 0x0100, 0x0203},
         Bytes({0x01, 0x00, 0, 0, 0x00, 0x09, 0x01, 0x10, 0x01, 0x00, 0x00, 0x01, 0x02, 0x02, 0x03})},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Frame_Bytes(Build_Request(c.rq)).toHex(' '), c.bytes.toHex(' ')) << c.what;
        // Only RTU has an echo to skip, and its length is the whole frame with CRC. For example,
        // read32 is 8 listed bytes plus 2 CRC bytes, giving 10.
        if (!c.rq.Tcp) {
            EXPECT_EQ(Echo_Length(c.rq), c.bytes.size()) << c.what;
        }
    }
}

namespace {

// The echo field is how many leading buffer bytes are the request's own echo. The kind is 0 for a
// good reply, 1 for nothing received and 2 for any other fault. The value is the register data the
// check decodes, or 0.
struct Check_Case {
    const char *what;
    Link_Request rq;
    QByteArray reply; // what the buffer holds
    int echo;
    bool good;
    int kind;
    QString message;
    uint32_t value;
};

// Shared requests for the cases: drive address 0x1F, with a TCP and an RTU form of each function.
const Link_Request Rtu_Read{false, Fn_Read, 0x1F, 0x0020, 0};
const Link_Request Rtu_Read32{false, Fn_Read32, 0x1F, 0x00010002, 0};
const Link_Request Rtu_W6{false, Fn_Write_Single, 0x1F, 0x0100, 0x1234};
const Link_Request Rtu_W16{false, Fn_Write_Multiple, 0x1F, 0x0100, 0x1234};
const Link_Request Tcp_Read{true, Fn_Read, 0x1F, 0x001F, 0};
const Link_Request Tcp_Read32{true, Fn_Read32, 0x1F, 0x001F, 0};
const Link_Request Tcp_W6{true, Fn_Write_Single, 0x1F, 0x0100, 0x1234};
const Link_Request Tcp_W16{true, Fn_Write_Multiple, 0x1F, 0x0100, 0x1234};

// A buffer that holds the request's own frame before the reply, which is the input the echo count
// is there to skip.
QByteArray Echoed(const Link_Request &rq, const QByteArray &reply) { return Frame_Bytes(Build_Request(rq)) + reply; }

// Check_Reply builds these messages from the drive name passed to it.
const QString Timeout = QStringLiteral("Timeout: No message received from the K9300!");
const QString Short = QStringLiteral("Not enough data received from the K9300!");

} // namespace

TEST(LinkFrames, ReplyCheckInOrder)
{
    const QByteArray goodRead = Rtu({0x1F, 0x03, 2, 0x12, 0x34});
    // The cases fix the order of the checks. With no bytes at all, the kind is 1. Any reply
    // shorter than expected is "Short", and that includes a 5-byte exception reply such as 0x83.
    // The address is checked before the CRC, so a frame with both wrong reports the address. Over
    // TCP, the transaction id is checked first, and any unit id is accepted. The length field must
    // match exactly: 5 for a 16-bit read and 7 for read32. A write-6 value mismatch and a write-16
    // quantity mismatch both give "Data length incorrect".
    const Check_Case cases[] = {
        // RTU reads.
        {"good read", Rtu_Read, goodRead, 0, true, 0, {}, 0x1234},
        {"nothing", Rtu_Read, {}, 0, false, 1, Timeout, 0},
        {"short", Rtu_Read, goodRead.left(6), 0, false, 2, Short, 0},
        {"exception 0x83", Rtu_Read, Rtu({0x1F, 0x83, 0x02}), 0, false, 2, Short, 0},
        {"wrong address", Rtu_Read, Rtu({0x1E, 0x03, 2, 0x12, 0x34}), 0, false, 2,
         "Drive serial communication address returned does not match!", 0},
        {"wrong function", Rtu_Read, Rtu({0x1F, 0x04, 2, 0x12, 0x34}), 0, false, 2,
         "Function number returned does not match!", 0},
        {"wrong byte count", Rtu_Read, Rtu({0x1F, 0x03, 4, 0x12, 0x34}), 0, false, 2,
         "Number of Bytes Received does not match!", 0},
        {"bad crc", Rtu_Read, Bytes({0x1F, 0x03, 2, 0x12, 0x34, 0x00, 0x00}), 0, false, 2,
         "Received CRC does not match!", 0},
        {"address before crc", Rtu_Read, Bytes({0x1E, 0x03, 2, 0x12, 0x34, 0x00, 0x00}), 0, false, 2,
         "Drive serial communication address returned does not match!", 0},
        // Echo: the reply starts after the request's own bytes.
        {"echoed read", Rtu_Read, Echoed(Rtu_Read, goodRead), 8, true, 0, {}, 0x1234},
        {"echo, reply short", Rtu_Read, Echoed(Rtu_Read, goodRead.left(3)), 8, false, 2, Short, 0},
        {"echoed write 16 (11 bytes)", Rtu_W16, Echoed(Rtu_W16, Rtu({0x1F, 0x10, 0x01, 0x00, 0x00, 0x01})), 11,
         true, 0, {}, 0},
        {"echoed read32 (10 bytes)", Rtu_Read32, Echoed(Rtu_Read32, Rtu({0x1F, 0x74, 4, 0xDE, 0xAD, 0xBE, 0xEF})),
         10, true, 0, {}, 0xDEADBEEF},
        // RTU 32-bit read and writes.
        {"read32", Rtu_Read32, Rtu({0x1F, 0x74, 4, 0x01, 0x02, 0x03, 0x04}), 0, true, 0, {}, 0x01020304},
        {"read32 count 2", Rtu_Read32, Rtu({0x1F, 0x74, 2, 0x01, 0x02, 0x03, 0x04}), 0, false, 2,
         "Number of Bytes Received does not match!", 0},
        {"write 6", Rtu_W6, Rtu({0x1F, 0x06, 0x01, 0x00, 0x12, 0x34}), 0, true, 0, {}, 0},
        {"write 6 register", Rtu_W6, Rtu({0x1F, 0x06, 0x01, 0x01, 0x12, 0x34}), 0, false, 2,
         "Parameter register number received does not match!", 0},
        {"write 6 value", Rtu_W6, Rtu({0x1F, 0x06, 0x01, 0x00, 0x12, 0x35}), 0, false, 2,
         "Parameter data received does not match!", 0},
        {"write 16 quantity", Rtu_W16, Rtu({0x1F, 0x10, 0x01, 0x00, 0x00, 0x02}), 0, false, 2,
         "Parameter number of registers received does not match!", 0},
        // TCP.
        {"tcp read", Tcp_Read, Bytes({0, 0x1F, 0, 0, 0, 5, 0, 0x03, 2, 0xAB, 0xCD}), 0, true, 0, {}, 0xABCD},
        {"tcp transaction id", Tcp_Read, Bytes({0, 0x20, 0, 0, 0, 5, 0, 0x03, 2, 0xAB, 0xCD}), 0, false, 2,
         "Transaction ID incorrect!", 0},
        {"tcp protocol id", Tcp_Read, Bytes({0, 0x1F, 0, 1, 0, 5, 0, 0x03, 2, 0xAB, 0xCD}), 0, false, 2,
         "Number ID incorrect!", 0},
        {"tcp length", Tcp_Read, Bytes({0, 0x1F, 0, 0, 0, 6, 0, 0x03, 2, 0xAB, 0xCD}), 0, false, 2,
         "Response length incorrect", 0},
        {"tcp read, any unit id", Tcp_Read, Bytes({0, 0x1F, 0, 0, 0, 5, 7, 0x03, 2, 0xAB, 0xCD}), 0, true, 0, {},
         0xABCD},
        {"tcp read, unit id 0xFF and another transaction", Tcp_Read,
         Bytes({0, 0x20, 0, 0, 0, 5, 0xFF, 0x03, 2, 0xAB, 0xCD}), 0, false, 2, "Transaction ID incorrect!", 0},
        {"tcp function", Tcp_Read, Bytes({0, 0x1F, 0, 0, 0, 5, 0, 0x04, 2, 0xAB, 0xCD}), 0, false, 2,
         "Function number returned does not match!", 0},
        {"tcp exception", Tcp_Read, Bytes({0, 0x1F, 0, 0, 0, 3, 0, 0x83, 2}), 0, false, 2, Short, 0},
        {"tcp read32", Tcp_Read32, Bytes({0, 0x1F, 0, 0, 0, 7, 0, 0x74, 4, 0x01, 0x02, 0x03, 0x04}), 0, true, 0, {},
         0x01020304},
        {"tcp read32 in the old 11-byte form", Tcp_Read32, Bytes({0, 0x1F, 0, 0, 0, 5, 0, 0x74, 4, 0x01, 0x02}), 0,
         false, 2, Short, 0},
        {"tcp write 6", Tcp_W6, Bytes({0x01, 0x00, 0, 0, 0, 6, 1, 0x06, 0x01, 0x00, 0x12, 0x34}), 0, true, 0, {}, 0},
        {"tcp write 6, any unit id", Tcp_W6, Bytes({0x01, 0x00, 0, 0, 0, 6, 0, 0x06, 0x01, 0x00, 0x12, 0x34}), 0,
         true, 0, {}, 0},
        {"tcp write register", Tcp_W6, Bytes({0x01, 0x00, 0, 0, 0, 6, 1, 0x06, 0x01, 0x01, 0x12, 0x34}), 0, false,
         2, "Data Register incorrect", 0},
        {"tcp write 6 value", Tcp_W6, Bytes({0x01, 0x00, 0, 0, 0, 6, 1, 0x06, 0x01, 0x00, 0x12, 0x35}), 0, false, 2,
         "Data length incorrect", 0},
        {"tcp write 16 quantity", Tcp_W16, Bytes({0x01, 0x00, 0, 0, 0, 6, 1, 0x10, 0x01, 0x00, 0x00, 0x02}), 0,
         false, 2, "Data length incorrect", 0},
    };
    for (const Check_Case &c : cases) {
        // The buffer, its size and the echo count go in separately, so the check reads the reply
        // starting at offset echo.
        const Reply_Check r = Check_Reply(c.rq, reinterpret_cast<const uint8_t *>(c.reply.constData()),
                                          static_cast<int>(c.reply.size()), c.echo, QStringLiteral("K9300"));
        EXPECT_EQ(r.Good, c.good) << c.what;
        EXPECT_EQ(r.Kind, c.kind) << c.what;
        EXPECT_EQ(r.Message, c.message) << c.what;
        EXPECT_EQ(r.Value, c.value) << c.what;
    }
}

TEST(LinkFrames, TraceOfRequestAndReply)
{
    const Link_Request rq{false, Fn_Read32, 0x1F, 0x00010020, 0};
    // The register is printed with 8 hex digits for read32 and 4 for the other functions. The
    // count is printed as two hex digits, and data as four, even when it is 0.
    EXPECT_EQ(Trace_Request(rq, 4), QStringLiteral("-> Addr: 1F,FC: 74,REG: 00010020,#: 04,Data: 0000\n\r\n\r"));
    const Link_Request w{false, Fn_Write_Single, 0x02, 0x0180, 0xBEEF};
    EXPECT_EQ(Trace_Request(w, 1), QStringLiteral("-> Addr: 02,FC: 06,REG: 0180,#: 01,Data: BEEF\n\r\n\r"));
    const uint8_t reply[] = {0x1F, 0x83, 0x0A};
    // Each reply byte is printed as two hex digits in brackets, each followed by a space,
    // including the last.
    EXPECT_EQ(Trace_Reply(reply, 3), QStringLiteral("<- [1F] [83] [0A] "));
}
