#include "Pictures.h"

#include "SvgPicture.h"

#include <QPixmapCache>
#include <QResource>

static void Init_Resources_Once()
{
    static bool done = false;
    if (!done) {
        done = true;
        Q_INIT_RESOURCE(shell);
    }
}

void Init_Shell_Resources()
{
    Init_Resources_Once();
}

QPixmap Shell_Picture(const QString &name, const QSize &size, qreal dpr)
{
    Init_Resources_Once();
    // Rendered once per size: the loading screen paints its picture several
    // times while the program starts, and three windows show the program's
    // icon. The sizes the program starts with are rendered ahead by the
    // build, under the same name.
    const QString name_at_size = QStringLiteral(":/shell/prerendered/%1-%2x%3@%4.pixels")
                                     .arg(name)
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(dpr);
    QPixmap pm;
    if (QPixmapCache::find(name_at_size, &pm))
        return pm;
    const QResource ahead(name_at_size);
    // Kept uncompressed in the program file, the picture is drawn from
    // where it lies there: nothing is unpacked or copied at start-up.
    QImage read;
    if (ahead.isValid() && ahead.compressionAlgorithm() == QResource::NoCompression)
        read = Picture_Pixels_In_Place(reinterpret_cast<const char *>(ahead.data()), ahead.size());
    if (read.isNull() && ahead.isValid())
        read = Read_Picture_Pixels(ahead.uncompressedData());
    if (!read.isNull()) {
        pm = QPixmap::fromImage(std::move(read));
        pm.setDevicePixelRatio(dpr);
    } else {
        const QImage image = Render_Svg_Picture(QStringLiteral(":/shell/%1.svg").arg(name), size, dpr);
        if (image.isNull()) {
            pm = QPixmap(size * dpr);
            pm.setDevicePixelRatio(dpr);
            pm.fill(Qt::transparent);
        } else {
            pm = QPixmap::fromImage(image);
        }
    }
    QPixmapCache::insert(name_at_size, pm);
    return pm;
}

QIcon Application_Icon()
{
    return Drawn_Icon({16, 24, 32, 48, 64, 128, 256},
                      [](int pixels, bool) { return Shell_Picture(QStringLiteral("k9300"), QSize(pixels, pixels)); },
                      false);
}
