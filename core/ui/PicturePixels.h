#pragma once
// Pictures drawn ahead by the build and compiled into the program, kept as
// their pixels so that the start reads them instead of drawing them. Header
// only: the build's renderers link Qt alone.

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QtEndian>

#include <cstring>

// The pictures rendered ahead are kept as their pixels: "K9PX", the width and
// the height in pixels (32 bits each, little-endian), then the rows of
// premultiplied ARGB32 pixels. Reading them takes no decoding, where a PNG
// took about as long as drawing the picture.
inline bool Write_Picture_Pixels(QIODevice &out, const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const quint32 size[2] = {qToLittleEndian(quint32(image.width())), qToLittleEndian(quint32(image.height()))};
    if (out.write("K9PX", 4) != 4 || out.write(reinterpret_cast<const char *>(size), sizeof size) != sizeof size)
        return false;
    for (int y = 0; y < image.height(); ++y) {
        QByteArray row(reinterpret_cast<const char *>(image.constScanLine(y)), qsizetype(image.width()) * 4);
        if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN)
            qToLittleEndian<quint32>(row.constData(), image.width(), row.data());
        if (out.write(row) != row.size())
            return false;
    }
    return true;
}

// The picture kept by Write_Picture_Pixels, read where it lies: the image
// uses the pixels in data, which must outlive it and every copy of it (as a
// picture compiled into the program does); nothing is copied until something
// paints on it. A null image if data is none or its rows are not aligned.
inline QImage Picture_Pixels_In_Place(const char *data, qint64 size)
{
    if (Q_BYTE_ORDER != Q_LITTLE_ENDIAN || size < 12 || std::memcmp(data, "K9PX", 4) != 0)
        return {};
    const quint32 width = qFromLittleEndian<quint32>(data + 4);
    const quint32 height = qFromLittleEndian<quint32>(data + 8);
    const char *pixels = data + 12;
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || size != 12 + qint64(width) * height * 4 ||
        reinterpret_cast<quintptr>(pixels) % 4 != 0)
        return {};
    return QImage(reinterpret_cast<const uchar *>(pixels), int(width), int(height), qsizetype(width) * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

// The picture kept by Write_Picture_Pixels, copied; a null image if data is none.
inline QImage Read_Picture_Pixels(const QByteArray &data)
{
    if (data.size() < 12 || std::memcmp(data.constData(), "K9PX", 4) != 0)
        return {};
    const quint32 width = qFromLittleEndian<quint32>(data.constData() + 4);
    const quint32 height = qFromLittleEndian<quint32>(data.constData() + 8);
    if (width == 0 || height == 0 || width > 16384 || height > 16384 ||
        qint64(data.size()) != 12 + qint64(width) * height * 4)
        return {};
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    const char *pixels = data.constData() + 12;
    for (int y = 0; y < image.height(); ++y) {
        const char *row = pixels + qint64(y) * width * 4;
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
            std::memcpy(image.scanLine(y), row, size_t(width) * 4);
        else
            qFromLittleEndian<quint32>(row, width, image.scanLine(y));
    }
    return image;
}
