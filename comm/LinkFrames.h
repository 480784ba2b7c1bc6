#pragma once
// Modbus request frames and reply checks of the drive link, as pure functions
// of bytes: no port, no timer, no window. The link engine builds a request
// here, sends it on its transport and hands the bytes it collected back for
// the check.

#include <QString>
#include <array>
#include <cstdint>

namespace k9link {

// Values of a link record's Medium (and of its Protocol, which must match).
enum Medium : int32_t { Medium_Serial = 0, Medium_Ethernet = 1, Medium_Usb = 2 };

// Function codes the drive answers: read one register, write one register
// (single or multiple form), and the maker's 32-bit read.
enum Function : uint8_t { Fn_Read = 0x03, Fn_Write_Single = 0x06, Fn_Write_Multiple = 0x10, Fn_Read32 = 0x74 };

// Results of a reply check and of the communication error report.
enum Result : int {
    Result_Send_Again = 0,
    Result_Good = 1,
    Result_Ignored = 2,
    Result_Failed = 3,
    Result_Not_Shown = 5,
};

// The framing numbers of a medium, what the protocol code needs to know of it.
struct Medium_Framing {
    bool Tcp = false;          // MBAP header, no CRC, no echo
    bool Echo_Applies = false; // the line may return the request ahead of the reply
    bool Streamed = false;     // reply bytes arrive as events, not collected by a wait
};
Medium_Framing Framing_Of(int32_t medium);

// Receive buffer capacity (positions 0..1000).
constexpr int Receive_Capacity = 1001;
// Longest request frame.
constexpr int Max_Frame = 15;

struct Link_Frame {
    std::array<uint8_t, Max_Frame> Bytes{};
    int Length = 0;
};

// One request as it goes on the wire.
struct Link_Request {
    bool Tcp = false;
    uint8_t Function = Fn_Read;
    uint8_t Address = 0;   // RTU address byte; for the trace also over TCP
    uint32_t Register = 0; // after the medium's register offset
    uint16_t Value = 0;    // value written (writes)
};

// CRC-16/MODBUS over the first `count` bytes (all when count <= 0), returned
// with its two bytes swapped: high byte of the result is the CRC's low byte,
// the one sent first.
uint16_t Calc_CRC16(const uint8_t *data, int size, int count = 0);

Link_Frame Build_Request(const Link_Request &rq);

// Bytes of the request that an echoing line returns ahead of the reply.
int Echo_Length(const Link_Request &rq);
// Length of a well-formed reply, without the echo.
int Expected_Reply_Length(const Link_Request &rq);
// The number of bytes announced by the transaction id's reply so far: for a
// TCP reply, 6 + its MBAP length once the header is in, else 0.
int Tcp_Frame_Length(const uint8_t *buf, int count);

struct Reply_Check {
    bool Good = false;
    int Kind = 0; // 1 nothing received, 2 any other failed check
    QString Message;
    uint32_t Value = 0; // the value read (reads that passed)
};

// Checks the reply in `buf[0..count)`; `echo` bytes of the request precede
// the reply. `name` goes into the messages.
Reply_Check Check_Reply(const Link_Request &rq, const uint8_t *buf, int count, int echo, const QString &name);

// The request line of the error trace, and the received bytes appended to it.
QString Trace_Request(const Link_Request &rq, int byteCount);
QString Trace_Reply(const uint8_t *buf, int count);

} // namespace k9link
