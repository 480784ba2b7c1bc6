// The parameter stick's image decoder and its read request, as tables of
// bytes.

#include "VexilImage.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace vexil;

namespace {

// A register/value pair placed at a region offset, in the decoder's view
// (each word least significant byte first).
struct Pair {
    int At;
    uint16_t Reg, Value;
};

constexpr Pair A1(int at) { return {at, 0x0353, 0x026C}; }
constexpr Pair A2(int at) { return {at, 0x0353, 0x0000}; }
constexpr Pair A3(int at) { return {at, 0x0276, 0x0025}; }
constexpr Pair B1(int at) { return {at, 0x046E, 0x009A}; }
constexpr Pair B2(int at) { return {at, 0x046E, 0x008E}; }
constexpr Pair B3(int at) { return {at, 0x046E, 0x0091}; }
constexpr Pair B4(int at) { return {at, 0x046E, 0x00AF}; }
constexpr Pair C1(int at) { return {at, 0x050D, 0x0001}; }
constexpr Pair C2(int at) { return {at, 0x0508, 0x0066}; }

// The image as the stick sends it: every register high byte first. The
// copy the decoder makes has the words exchanged; the pairs are written in
// that view and turned back here. Empty space reads as 0xFFFF registers.
QByteArray Image(const std::vector<Pair> &pairs, uint16_t model = 0x0123, uint16_t method = 2,
                 const char *code = "K93A", uint16_t version = 1030)
{
    std::vector<uint8_t> copy(Image_Size, 0xFF);
    const auto word = [&](int offset, uint16_t w) {
        copy[offset] = static_cast<uint8_t>(w & 0xFF);
        copy[offset + 1] = static_cast<uint8_t>(w >> 8);
    };
    word(0, model);
    word(2, method);
    for (int i = 0; i < 4; ++i)
        copy[4 + i] = static_cast<uint8_t>(code[i]);
    word(8, version);
    for (const Pair &p : pairs) {
        word(Region_Offset + p.At, p.Reg);
        word(Region_Offset + p.At + 2, p.Value);
    }
    QByteArray image(Image_Size, '\0');
    for (int k = 0; k < Image_Size; k += 2) {
        image[k] = static_cast<char>(copy[k + 1]);
        image[k + 1] = static_cast<char>(copy[k]);
    }
    return image;
}

std::vector<std::pair<uint16_t, uint16_t>> Entries(VexilImage &v)
{
    std::vector<std::pair<uint16_t, uint16_t>> out;
    uint16_t reg = 0, value = 0;
    for (bool ok = VexilFirstEntry(v, reg, value); ok; ok = VexilNextEntry(v, reg, value))
        out.emplace_back(reg, value);
    return out;
}

} // namespace

TEST(VexilImage, MarkersPrecedenceBlankingAndEntries)
{
    using E = std::vector<std::pair<uint16_t, uint16_t>>;
    struct Case {
        const char *what;
        std::vector<Pair> pairs;
        bool blank;
        bool loads;
        int32_t start;
        E entries;
    };
    const Case cases[] = {
        {"A1, B3, C1: the B..C section blanked, the list from A",
         {A1(0), {4, 0x0180, 5}, B3(100), {150, 0x0181, 6}, C1(200), {204, 0x0182, 7}},
         true, true, 4, E{{0x0180, 5}, {0x0182, 7}}},
        {"without blanking the list starts at C",
         {A1(0), {4, 0x0180, 5}, B3(100), {150, 0x0181, 6}, C1(200), {204, 0x0182, 7}},
         false, true, 204, E{{0x0182, 7}}},
        {"C2 alone: the list right after it", {C2(40), {44, 0x0200, 9}}, true, true, 44, E{{0x0200, 9}}},
        {"C1 before C2 wins", {C2(8), C1(40), {44, 0x0201, 1}, {12, 0x0202, 2}}, true, true, 44, E{{0x0201, 1}}},
        {"no C marker", {A1(0), B1(20)}, true, false, 0, E{}},
        // B2 wins: the blanking starts at B2, and B1 before it stays an entry.
        {"A2 when no A1; B2 over B1", {A3(0), A2(8), {12, 0x0300, 3}, B1(40), B2(60), C1(80)}, true, true, 12,
         E{{0x0300, 3}, {0x046E, 0x009A}}},
        {"B4 counts only without B1..B3", {A1(0), {4, 0x0310, 1}, B1(20), B4(60), {64, 0x0311, 1}, C1(80)}, true,
         true, 4, E{{0x0310, 1}}},
        {"B4 alone", {A1(0), {4, 0x0320, 1}, B4(20), {24, 0x0321, 1}, C1(40), {44, 0x0322, 1}}, true, true, 4,
         E{{0x0320, 1}, {0x0322, 1}}},
        {"an A without a B: no blanking, the list at C", {A1(0), {4, 0x0330, 1}, C1(40), {44, 0x0331, 1}}, true,
         true, 44, E{{0x0331, 1}}},
        {"register 0 and 0xFFFF entries are skipped",
         {C1(0), {4, 0x0000, 5}, {8, 0xFFFF, 6}, {12, 0x0340, 7}}, true, true, 4, E{{0x0340, 7}}},
        {"the list ends at region offset 623", {C1(608), {612, 0x0350, 1}, {620, 0x0351, 2}, {624, 0x0352, 3}},
         true, true, 612, E{{0x0350, 1}, {0x0351, 2}}},
        {"a marker at the last place of the region", {C1(1224)}, true, true, 1228, E{}},
    };
    for (const Case &c : cases) {
        VexilImage v;
        const bool loaded = LoadVexilImage(v, Image(c.pairs), c.blank);
        EXPECT_EQ(loaded, c.loads) << c.what;
        EXPECT_EQ(v.Loaded, c.loads) << c.what;
        if (!loaded)
            continue;
        EXPECT_EQ(v.EntryList, c.start) << c.what;
        EXPECT_EQ(Entries(v), c.entries) << c.what;
    }
}

TEST(VexilImage, BlankingFillsFromTheBMarkerThroughTheCMarker)
{
    VexilImage v;
    ASSERT_TRUE(LoadVexilImage(v, Image({A1(0), B3(100), C1(200), {204, 0x1234, 0x5678}}), true));
    for (int p = 0; p < 210; ++p) {
        const uint8_t b = v.Copy[Region_Offset + p];
        if (p >= 100 && p <= 203) {
            EXPECT_EQ(b, 0xFF) << p;
        }
    }
    EXPECT_EQ(v.Copy[Region_Offset + 204], 0x34); // the entry after C stays
    EXPECT_EQ(v.LastIndex, (620 - 4) / 4);
}

TEST(VexilImage, IdentityFieldsAndLength)
{
    struct Case {
        int size;
        bool loads;
    };
    for (const Case c : {Case{Image_Size, true}, Case{Image_Size - 1, false}, Case{Image_Size + 2, false},
                         Case{0, false}}) {
        QByteArray image = Image({C1(0)}, 0x0A1B, 5, "K93B", 1020);
        image.resize(c.size);
        VexilImage v;
        EXPECT_EQ(LoadVexilImage(v, image, true), c.loads) << c.size;
        EXPECT_EQ(Vexil_Model(v), c.loads ? 0x0A1B : 0) << c.size;
        EXPECT_EQ(Vexil_Control_Method(v), c.loads ? 5 : 0) << c.size;
        EXPECT_EQ(Vexil_Version(v), c.loads ? 1020 : 0) << c.size;
        EXPECT_EQ(Vexil_Series_Text(v), c.loads ? QString("K93B") : QString()) << c.size;
    }
    // The words as they come from the stick: the model 0x0A1B is sent 0A 1B;
    // the series text is read from bytes 5, 4, 7, 6.
    const QByteArray image = Image({C1(0)}, 0x0A1B, 5, "K93B", 1020);
    EXPECT_EQ(static_cast<uint8_t>(image[0]), 0x0A);
    EXPECT_EQ(static_cast<uint8_t>(image[1]), 0x1B);
    const char text[] = {image[5], image[4], image[7], image[6], '\0'};
    EXPECT_STREQ(text, "K93B");
    VexilImage v;
    ASSERT_TRUE(LoadVexilImage(v, image, true));
    EXPECT_EQ(Vexil_Series_Code(v), 0x4233394Bu); // "K93B" least significant byte first
}

TEST(VexilImage, NothingLoadedGivesNoEntry)
{
    VexilImage v;
    uint16_t reg = 1, value = 1;
    EXPECT_FALSE(VexilFirstEntry(v, reg, value));
    EXPECT_EQ(reg, 0);
    EXPECT_EQ(VexilGetEntry(v, 1), 0u);
    // A failed load after a good one leaves nothing loaded.
    ASSERT_TRUE(LoadVexilImage(v, Image({C1(0), {4, 0x0101, 1}}), true));
    EXPECT_FALSE(LoadVexilImage(v, QByteArray(10, '\0'), true));
    EXPECT_FALSE(VexilFirstEntry(v, reg, value));
}

TEST(VexilRequest, ScheduleAndFrames)
{
    const std::vector<Block> blocks = Read_Schedule();
    ASSERT_EQ(blocks.size(), 39u);
    int bytes = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i].Start, 16 * i) << i;
        EXPECT_EQ(blocks[i].Count, i < 38 ? 16 : 13) << i;
        bytes += 2 * blocks[i].Count;
    }
    EXPECT_EQ(bytes, Image_Size);
    EXPECT_EQ(blocks.back().Start, 608);
    // The request: address 0, function 0x66, the fixed word 0x007A, start,
    // count and the Modbus CRC, low byte first.
    EXPECT_EQ(Block_Request(blocks.back()).toHex(' '), QByteArray("00 66 00 7a 02 60 0d 43 db"));
    EXPECT_EQ(Block_Request({0, 16}).left(7).toHex(' '), QByteArray("00 66 00 7a 00 00 10"));
    EXPECT_EQ(Block_Reply_Length(blocks.back()), 35);
}

TEST(VexilRequest, ReplyCheck)
{
    const Block b{32, 2};
    QByteArray good = Block_Request(b).left(7) + QByteArray::fromHex("11223344");
    const auto crc = [](QByteArray r) {
        QByteArray withCrc = r + QByteArray(2, '\0');
        // the CRC is the one that makes the check pass: find it by the
        // check itself so that the test does not restate the code
        for (int lo = 0; lo < 256; ++lo)
            for (int hi = 0; hi < 256; ++hi) {
                withCrc[withCrc.size() - 2] = static_cast<char>(lo);
                withCrc[withCrc.size() - 1] = static_cast<char>(hi);
                if (Check_Vexil_CRC(withCrc))
                    return withCrc;
            }
        return withCrc;
    };
    good = crc(good);
    struct Case {
        const char *what;
        QByteArray reply;
        QByteArray data;
    };
    QByteArray badCrc = good;
    badCrc[badCrc.size() - 1] = static_cast<char>(badCrc[badCrc.size() - 1] ^ 0x01);
    QByteArray otherStart = good;
    otherStart[5] = 0x21;
    const Case cases[] = {
        {"good", good, QByteArray::fromHex("11223344")},
        {"bad CRC", badCrc, {}},
        {"short", good.left(good.size() - 1), {}},
        {"long", good + QByteArray(1, '\0'), {}},
        {"another block's echo", crc(otherStart.left(otherStart.size() - 2)), {}},
        {"nothing", {}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Block_Data(b, c.reply), c.data) << c.what;
}
