// Build step: renders a picture kept in the sources as SVG to a file. The
// drive series pictures go to the program folder as PNG files, where the
// drive database names them; the pictures of the program's first seconds
// (loading screen, welcome page, program icon) are compiled in as their
// pixels, so that the start reads them instead of drawing them.
//   k9render_picture <in.svg> <out.png|out.pixels> [<width> <height> <pixel ratio>]
// Without a size the picture is rendered at its own size.

#include "SvgPicture.h"

#include <QGuiApplication>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 6) {
        std::fprintf(stderr, "usage: k9render_picture <in.svg> <out.png|out.pixels> [<width> <height> <pixel ratio>]\n");
        return 2;
    }
    // The texts of the pictures need fonts, not a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString in = QString::fromLocal8Bit(argv[1]);
    QSize size = QSvgRenderer(in).defaultSize();
    double ratio = 1;
    if (argc == 6) {
        bool okW = false, okH = false, okR = false;
        size = QSize(QByteArray(argv[3]).toInt(&okW), QByteArray(argv[4]).toInt(&okH));
        ratio = QByteArray(argv[5]).toDouble(&okR);
        if (!okW || !okH || !okR || size.isEmpty() || ratio <= 0) {
            std::fprintf(stderr, "k9render_picture: no size %s x %s at pixel ratio %s\n", argv[3], argv[4], argv[5]);
            return 2;
        }
    }
    const QImage image = Render_Svg_Picture(in, size, ratio);
    if (image.isNull()) {
        std::fprintf(stderr, "k9render_picture: cannot read %s\n", argv[1]);
        return 1;
    }
    // Written whole or not at all; a ".pixels" file keeps the pixels as they
    // are (Write_Picture_Pixels), anything else is a PNG file.
    const QString outName = QString::fromLocal8Bit(argv[2]);
    QSaveFile out(outName);
    const bool written = out.open(QIODevice::WriteOnly) &&
                         (outName.endsWith(QLatin1String(".pixels")) ? Write_Picture_Pixels(out, image)
                                                                     : image.save(&out, "PNG"));
    if (!written || !out.commit()) {
        std::fprintf(stderr, "k9render_picture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
