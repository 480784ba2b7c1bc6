#pragma once
// The parameter stick's data image and its request, as pure functions of
// bytes: the 1242-byte image is decoded into the drive identity it names and
// the register/value entries it holds; the stick's own read request (function
// 0x66) and the check of its reply. No port, no window.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace vexil {

// The image: 621 registers of 16 bits, each high byte first.
constexpr int Image_Size = 1242;
// Bytes the decoder keeps (the last register is not used).
constexpr int Copy_Size = 1240;
// The tagged region of register/value entries and section markers.
constexpr int Region_Offset = 10;
constexpr int Region_Size = 1230;

struct VexilImage {
    std::array<uint8_t, Copy_Size> Copy{}; // every word's bytes exchanged
    bool Loaded = false;
    int32_t IteratorIndex = 0;
    int32_t LastIndex = 0;
    int32_t EntryList = 0; // region offset of the first entry; 0 none
    void Reset() { *this = VexilImage(); }
};

// Copies the image (exactly Image_Size bytes) with its words exchanged and
// finds the entries; blank fills the part between the B and C sections so
// that the list can start at the A section.
bool LoadVexilImage(VexilImage &v, const QByteArray &image, bool blank);
bool FindVexilEntries(VexilImage &v, bool blank);
// Entry k: register in the low half, value in the high half; 0 for none.
uint32_t VexilGetEntry(const VexilImage &v, int32_t k);
bool VexilFirstEntry(VexilImage &v, uint16_t &reg, uint16_t &value);
bool VexilNextEntry(VexilImage &v, uint16_t &reg, uint16_t &value);

// The identity fields (0 when nothing is loaded).
uint16_t Vexil_Model(const VexilImage &v);
uint16_t Vexil_Control_Method(const VexilImage &v);
uint16_t Vexil_Version(const VexilImage &v);
uint32_t Vexil_Series_Code(const VexilImage &v);
// The series code as its four characters.
QString Vexil_Series_Text(const VexilImage &v);

// --- The stick's read request ------------------------------------------------
struct Block {
    uint16_t Start = 0;
    uint8_t Count = 0;
};
// The blocks that make up the image, in order: 38 of 16 registers and a
// last one of 13.
std::vector<Block> Read_Schedule();
// The 9-byte request of a block.
QByteArray Block_Request(const Block &b);
// Bytes of a complete reply.
int Block_Reply_Length(const Block &b);
// CRC-16 of all bytes but the last two, compared with them (low byte first).
bool Check_Vexil_CRC(const QByteArray &reply);
// The block's data when the reply is whole and its own; empty otherwise.
QByteArray Block_Data(const Block &b, const QByteArray &reply);

} // namespace vexil
