/*
 * Converts between Windows-1252 bytes and text one character at a time. Bytes 0x80..0x9F go
 * through the 32-entry table and every other byte is the character of the same number. Encoding
 * reverses this with a hash built from that same table.
 */
#include "Windows1252.h"

#include <QHash>

namespace {
// Characters of bytes 0x80..0x9F; the undefined ones keep their C1 control.
constexpr char16_t Cp1252_High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

QChar Windows1252_Char(unsigned char b)
{
    return (b >= 0x80 && b <= 0x9F) ? QChar(Cp1252_High[b - 0x80]) : QChar(b);
}

int Windows1252_Byte(QChar c)
{
    // Built once on first use, under thread-safe static initialisation.
    static const QHash<char16_t, int> high = [] {
        QHash<char16_t, int> h;
        for (int i = 0; i < 32; ++i)
            h.insert(Cp1252_High[i], 0x80 + i);
        return h;
    }();
    const char16_t u = c.unicode();
    // Characters U+0080..U+009F fall through to the table, so only the C1 controls kept there
    // encode; the others give -1.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    return high.value(u, -1);
}

QString Decode_Windows1252(const QByteArray &bytes)
{
    QString out;
    // Each byte yields exactly one character, so the string is sized up front and filled in place.
    out.resize(bytes.size());
    QChar *d = out.data();
    for (const char ch : bytes)
        *d++ = Windows1252_Char(static_cast<unsigned char>(ch));
    return out;
}

QByteArray Encode_Windows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const int b = Windows1252_Byte(c);
        out.append(b < 0 ? '?' : static_cast<char>(b));
    }
    return out;
}
