#pragma once
// One drawn SVG picture rendered to pixels: used by the program when it
// draws a picture and by the build when it renders the start-up pictures
// ahead, so both give the same pixels. Header only: the build's renderer
// links Qt alone.

#include "PicturePixels.h"

#include <QPainter>
#include <QSvgRenderer>

// The picture at size (device-independent pixels) for a screen of the given
// pixel ratio, on a transparent ground; a null image if file is no picture.
inline QImage Render_Svg_Picture(const QString &file, const QSize &size, qreal dpr)
{
    QSvgRenderer svg(file);
    if (!svg.isValid())
        return {};
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}
