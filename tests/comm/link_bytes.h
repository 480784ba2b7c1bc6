#pragma once
// Byte strings of requests and replies for the link tests.

#include "LinkFrames.h"

#include <QByteArray>
#include <initializer_list>

inline QByteArray Bytes(std::initializer_list<int> b)
{
    QByteArray out;
    for (int v : b)
        out.append(static_cast<char>(v));
    return out;
}

// An RTU frame with its CRC appended (low byte first).
inline QByteArray Rtu(std::initializer_list<int> b)
{
    QByteArray out = Bytes(b);
    const uint16_t crc =
        k9link::Calc_CRC16(reinterpret_cast<const uint8_t *>(out.constData()), static_cast<int>(out.size()));
    out.append(static_cast<char>(crc >> 8));
    out.append(static_cast<char>(crc & 0xFF));
    return out;
}

inline QByteArray Frame_Bytes(const k9link::Link_Frame &f)
{
    return QByteArray(reinterpret_cast<const char *>(f.Bytes.data()), f.Length);
}

inline int Byte_At(const QByteArray &b, int i) { return static_cast<uint8_t>(b[i]); }
inline int Word_At(const QByteArray &b, int i) { return (Byte_At(b, i) << 8) | Byte_At(b, i + 1); }

// Well-formed replies to a request as the drive gives them.
inline QByteArray Rtu_Read_Reply(const QByteArray &rq, uint16_t value)
{
    return Rtu({Byte_At(rq, 0), 0x03, 2, value >> 8, value & 0xFF});
}
inline QByteArray Rtu_Read32_Reply(const QByteArray &rq, uint32_t value)
{
    return Rtu({Byte_At(rq, 0), 0x74, 4, static_cast<int>(value >> 24), static_cast<int>((value >> 16) & 0xFF),
                static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)});
}
inline QByteArray Rtu_Write_Reply(const QByteArray &rq)
{
    // Functions 6 and 16 both echo register and value/quantity in bytes 2..5.
    return Rtu({Byte_At(rq, 0), Byte_At(rq, 1), Byte_At(rq, 2), Byte_At(rq, 3), Byte_At(rq, 4), Byte_At(rq, 5)});
}
inline QByteArray Tcp_Read_Reply(const QByteArray &rq, uint16_t value)
{
    return Bytes({Byte_At(rq, 0), Byte_At(rq, 1), 0, 0, 0, 5, Byte_At(rq, 6), 0x03, 2, value >> 8, value & 0xFF});
}
