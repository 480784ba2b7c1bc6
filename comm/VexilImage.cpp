/*
 * Decodes the stick's image and builds the stick's read requests. LoadVexilImage copies the image
 * with each word's two bytes exchanged. FindVexilEntries then finds section markers in the region
 * after Region_Offset and sets where the entry list starts and its last index. VexilGetEntry and
 * the first/next pair read 4-byte register/value entries from there, while the identity getters
 * read fixed words at the head of the copy. The request half builds 39 block requests, the
 * expected length of each reply, and the checks a reply must pass.
 */
#include "VexilImage.h"

#include "LinkFrames.h"

#include <cstring>

namespace vexil {

namespace {

using Marker = std::array<uint8_t, 4>;
// Section markers as they stand in the copy: a register/value pair each.
constexpr Marker A1{0x53, 0x03, 0x6C, 0x02}, A2{0x53, 0x03, 0x00, 0x00}, A3{0x76, 0x02, 0x25, 0x00};
constexpr Marker B1{0x6E, 0x04, 0x9A, 0x00}, B2{0x6E, 0x04, 0x8E, 0x00}, B3{0x6E, 0x04, 0x91, 0x00},
    B4{0x6E, 0x04, 0xAF, 0x00};
constexpr Marker C1{0x0D, 0x05, 0x01, 0x00}, C2{0x08, 0x05, 0x66, 0x00};

// Markers may start at region positions 0..1224.
constexpr int Last_Marker_Position = 1224;
// Entry 0 is the pair of the marker that ends just before the list: no
// setting, whatever series the stick names, so entries begin at 1.
constexpr int32_t First_Valid = 1;

// Region offset just after the first occurrence of the marker; 0 none.
int32_t After(const VexilImage &v, const Marker &m)
{
    // The highest start, 1224, reads up to region byte 1227, which is copy byte 1237, still inside
    // Copy_Size. The result is the offset just past the marker: a marker at 100 gives 104. The
    // smallest possible hit gives 4, so 0 can only mean not found.
    const uint8_t *region = v.Copy.data() + Region_Offset;
    for (int p = 0; p <= Last_Marker_Position; ++p)
        if (std::memcmp(region + p, m.data(), m.size()) == 0)
            return p + 4;
    return 0;
}

uint16_t Word(const VexilImage &v, int offset)
{
    // Low byte first on the exchanged copy. For example, image bytes 0x12, 0x34 are stored as
    // 0x34, 0x12, and this returns 0x1234, the word as the image held it.
    return static_cast<uint16_t>(v.Copy[offset] | (v.Copy[offset + 1] << 8));
}

} // namespace

bool LoadVexilImage(VexilImage &v, const QByteArray &image, bool blank)
{
    // Cleared before any check, so a wrong size leaves the old copy in place but marks it
    // unloaded.
    v.Loaded = false;
    if (image.size() != Image_Size)
        return false;
    v.Reset();
    // Stops at Copy_Size, so the image's last two bytes are never copied.
    for (int k = 0; k + 1 < Copy_Size; k += 2) {
        v.Copy[k] = static_cast<uint8_t>(image[k + 1]);
        v.Copy[k + 1] = static_cast<uint8_t>(image[k]);
    }
    if (!FindVexilEntries(v, blank))
        return false;
    v.Loaded = true;
    return true;
}

bool FindVexilEntries(VexilImage &v, bool blank)
{
    v.EntryList = 0;
    // Each search takes the first marker found: A1, then A2, then A3. C1 is tried before C2, and
    // without a C marker there is no list.
    int32_t a = After(v, A1);
    if (!a)
        a = After(v, A2);
    if (!a)
        a = After(v, A3);
    // The later B sections take precedence over the earlier ones; the fourth
    // counts only when none of them is there.
    int32_t b = After(v, B1);
    if (const int32_t b2 = After(v, B2))
        b = b2;
    if (const int32_t b3 = After(v, B3))
        b = b3;
    if (!b)
        b = After(v, B4);
    int32_t c = After(v, C1);
    if (!c)
        c = After(v, C2);
    if (!c)
        return false;

    int32_t start = c;
    // A found offset is always at least 4, so the test above means that both A and B were found.
    // Example: a=40, b=200, c=300 fills region bytes 196 to 299 with 0xFF, from the start of the B
    // marker to the end of the C marker, and the list starts at 40.
    if (blank && a > 1 && b > 1) {
        for (int p = b - 4; p <= c - 1; ++p)
            v.Copy[Region_Offset + p] = 0xFF;
        start = a;
    }
    v.EntryList = start;
    // Integer division: a start of 40 gives (620-40)/4 = 145.
    v.LastIndex = (620 - start) / 4;
    return true;
}

uint32_t VexilGetEntry(const VexilImage &v, int32_t k)
{
    // Accepts k from 1 to LastIndex+1. Entry k sits at region offset EntryList + 4(k-1), so entry
    // 1 is the first pair after the marker.
    if (!v.Loaded || v.EntryList <= 0 || k < First_Valid || k > v.LastIndex + 1)
        return 0;
    const int offset = Region_Offset + v.EntryList + 4 * (k - 1);
    // Entries that would run past the copy read as empty.
    if (offset < 0 || offset + 4 > Copy_Size)
        return 0;
    const uint16_t reg = Word(v, offset);
    // A register of 0xFFFF (such as bytes blanked above) counts as no entry.
    if (reg == 0xFFFF)
        return 0;
    // Example: register word 0x0102 and value word 0x0304 give 0x03040102.
    return reg | (static_cast<uint32_t>(Word(v, offset + 2)) << 16);
}

bool VexilFirstEntry(VexilImage &v, uint16_t &reg, uint16_t &value)
{
    // Starts one below the first valid entry, because VexilNextEntry increments before reading.
    v.IteratorIndex = First_Valid - 1;
    return VexilNextEntry(v, reg, value);
}

bool VexilNextEntry(VexilImage &v, uint16_t &reg, uint16_t &value)
{
    reg = value = 0;
    // Skips every entry whose register half is 0, including the 0xFFFF ones that VexilGetEntry
    // reports as 0. Returns false, with reg and value at 0, once past LastIndex+1.
    while (++v.IteratorIndex <= v.LastIndex + 1) {
        const uint32_t e = VexilGetEntry(v, v.IteratorIndex);
        if ((e & 0xFFFF) != 0) {
            reg = static_cast<uint16_t>(e & 0xFFFF);
            value = static_cast<uint16_t>(e >> 16);
            return true;
        }
    }
    return false;
}

// Copy bytes 0, 2 and 8 are the image's registers 0, 1 and 4.
uint16_t Vexil_Model(const VexilImage &v) { return v.Loaded ? Word(v, 0) : 0; }
uint16_t Vexil_Control_Method(const VexilImage &v) { return v.Loaded ? Word(v, 2) : 0; }
uint16_t Vexil_Version(const VexilImage &v) { return v.Loaded ? Word(v, 8) : 0; }

uint32_t Vexil_Series_Code(const VexilImage &v)
{
    // Registers 2 and 3 of the image, with register 2 in the low half.
    return v.Loaded ? static_cast<uint32_t>(Word(v, 4)) | (static_cast<uint32_t>(Word(v, 6)) << 16) : 0;
}

QString Vexil_Series_Text(const VexilImage &v)
{
    if (!v.Loaded)
        return QString();
    QString text;
    // Takes copy bytes 4 to 7, one Latin-1 character each, in their exchanged order.
    for (int i = 4; i < 8; ++i)
        text += QChar::fromLatin1(static_cast<char>(v.Copy[i]));
    return text;
}

// --- Request -------------------------------------------------------------------

std::vector<Block> Read_Schedule()
{
    std::vector<Block> blocks;
    // Starts at 0, 16, …, 608. The last block covers 608 to 620, so the 39 blocks give 621
    // registers, which is Image_Size/2.
    for (int i = 0; i < 39; ++i)
        blocks.push_back({static_cast<uint16_t>(16 * i), static_cast<uint8_t>(i < 38 ? 16 : 13)});
    return blocks;
}

QByteArray Block_Request(const Block &b)
{
    QByteArray r;
    // Seven bytes of header are followed by a CRC-16 sent high byte first, making 9 bytes in all.
    // The block start is also sent high byte first.
    r.append(char(0x00)).append(char(0x66)).append(char(0x00)).append(char(0x7A));
    r.append(static_cast<char>(b.Start >> 8)).append(static_cast<char>(b.Start & 0xFF));
    r.append(static_cast<char>(b.Count));
    const uint16_t crc = k9link::Calc_CRC16(reinterpret_cast<const uint8_t *>(r.constData()), r.size());
    r.append(static_cast<char>(crc >> 8)).append(static_cast<char>(crc & 0xFF));
    return r;
}

// For a full block of 16 registers this gives 9 + 32 = 41 bytes.
int Block_Reply_Length(const Block &b) { return 9 + 2 * b.Count; }

bool Check_Vexil_CRC(const QByteArray &reply)
{
    // Replies shorter than 3 bytes are rejected. The stored CRC is compared high byte first,
    // against the CRC of every byte before it.
    if (reply.size() < 3)
        return false;
    const uint16_t crc =
        k9link::Calc_CRC16(reinterpret_cast<const uint8_t *>(reply.constData()), static_cast<int>(reply.size() - 2));
    return static_cast<uint8_t>(reply[reply.size() - 2]) == (crc >> 8) &&
           static_cast<uint8_t>(reply[reply.size() - 1]) == (crc & 0xFF);
}

QByteArray Block_Data(const Block &b, const QByteArray &reply)
{
    // A reply must echo the request's first 7 bytes, which is everything but its CRC. The data is
    // the 2×Count bytes after them, with 2 CRC bytes closing the reply: 7 + 32 + 2 = 41 for a full
    // block.
    const QByteArray head = Block_Request(b).left(7);
    if (reply.size() != Block_Reply_Length(b) || !reply.startsWith(head) || !Check_Vexil_CRC(reply))
        return QByteArray();
    return reply.mid(7, 2 * b.Count);
}

} // namespace vexil
