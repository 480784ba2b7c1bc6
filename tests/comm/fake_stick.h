#pragma once
// The parameter stick of the tests: a raw peer on a pty that answers the
// stick's block requests from an image, and images that name a project
// drive's identity and hold register/value entries.

#include "DataModel.h"
#include "LinkFrames.h"
#include "VexilImage.h"
#include "link_peers.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <utility>
#include <vector>

// The stick: answers each block request with its slice of the image; the
// first `bad` answers are spoilt the way `spoil` says.
class Stick {
public:
    Stick(const QString &device, QByteArray image) : image_(std::move(image)),
        peer_(device, [this](const QByteArray &rq) { return Answer(rq); })
    {
    }
    QList<QByteArray> Requests;
    int Bad = 0;
    std::function<QByteArray(QByteArray)> Spoil;

private:
    QByteArray Answer(const QByteArray &rq)
    {
        Requests << rq;
        const int start = (static_cast<uint8_t>(rq[4]) << 8) | static_cast<uint8_t>(rq[5]);
        const int count = static_cast<uint8_t>(rq[6]);
        QByteArray reply = rq.left(7) + image_.mid(2 * start, 2 * count);
        const uint16_t crc = k9link::Calc_CRC16(reinterpret_cast<const uint8_t *>(reply.constData()),
                                                static_cast<int>(reply.size()));
        reply += char(crc >> 8);
        reply += char(crc & 0xFF);
        if (Bad > 0) {
            --Bad;
            return Spoil(reply);
        }
        return reply;
    }
    QByteArray image_;
    Raw_Pty_Peer peer_;
};

// An image that names the project drive (or the given model) and holds the
// entries, after a C marker.
inline QByteArray Image_For(const Drive_Prm_Array &d, std::vector<std::pair<uint16_t, uint16_t>> entries, int version = 0,
                     int model = 0)
{
    const Drive_Series_Rec *s = Series_List[d.SeriesIndex];
    const Inverter_Flash_Version_Rec *v = s->Versions[d.VersionIndex];
    std::vector<uint8_t> copy(vexil::Image_Size, 0xFF);
    const auto word = [&](int offset, uint16_t w) {
        copy[offset] = static_cast<uint8_t>(w & 0xFF);
        copy[offset + 1] = static_cast<uint8_t>(w >> 8);
    };
    word(0, static_cast<uint16_t>(model ? model : v->Models[d.ModelIndex]->kVAval));
    word(2, static_cast<uint16_t>(s->ControlMethods[d.ControlMethodIndex]->DataValue));
    const char *code = "K93A";
    for (int i = 0; i < 4; ++i)
        copy[4 + i] = static_cast<uint8_t>(code[i]);
    word(8, static_cast<uint16_t>(version ? version : v->Version));
    word(10, 0x050D); // C1
    word(12, 0x0001);
    int at = 14;
    for (auto [reg, value] : entries) {
        word(at, reg);
        word(at + 2, value);
        at += 4;
    }
    QByteArray image(vexil::Image_Size, '\0');
    for (int k = 0; k < vexil::Image_Size; k += 2) {
        image[k] = static_cast<char>(copy[k + 1]);
        image[k + 1] = static_cast<char>(copy[k]);
    }
    return image;
}

