// Build step: draws the ribbon glyphs of the size most screens show, each
// normal and greyed, to files of their pixels that the program compiles in,
// so that its first paint reads them instead of drawing them.
//   k9render_glyphs <out folder> <kind>...

#include "PicturePixels.h"
#include "RibbonIcons.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: k9render_glyphs <out folder> <kind>...\n");
        return 2;
    }
    // The badges' letters need fonts, not a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const QString kind = QString::fromLocal8Bit(argv[i]);
        for (const bool disabled : {false, true}) {
            const QString name =
                folder + QLatin1Char('/') + QFileInfo(Ribbon_Glyph_Resource(kind, Ribbon_Glyph_Ahead, disabled)).fileName();
            // Written whole or not at all.
            QSaveFile out(name);
            if (!out.open(QIODevice::WriteOnly) ||
                !Write_Picture_Pixels(out, Draw_Ribbon_Glyph(kind, Ribbon_Glyph_Ahead, disabled).toImage()) ||
                !out.commit()) {
                std::fprintf(stderr, "k9render_glyphs: cannot write %s\n", qPrintable(name));
                return 1;
            }
        }
    }
    return 0;
}
