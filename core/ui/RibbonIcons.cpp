/*
 * Draws the ribbon's glyphs with QPainter from a kind name, and reads the size drawn ahead from
 * compiled-in resources instead of drawing it. Paint_Glyph builds each glyph from small shape
 * helpers inside a square whose side is s logical pixels. Draw_Ribbon_Glyph paints that square on
 * a 2x pixmap and greys it for the disabled mode. Ribbon_Glyph tries the resource for
 * Ribbon_Glyph_Ahead first and falls back to drawing. TLazyIconEngine keeps the drawn pictures in
 * a QIcon and adds one per size and mode only when a request first needs it.
 */
#include "RibbonIcons.h"

#include "PicturePixels.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QResource>
#include <functional>

namespace {

// Colours shared by the glyphs. Outlines use Blue or a darker shade of it.
const QColor Blue(0x1d, 0x4f, 0x8f);
const QColor LightBlue(0xe3, 0xf0, 0xff);
const QColor Green(0x2e, 0x9a, 0x3e);
const QColor Red(0xd0, 0x3a, 0x2c);
const QColor Folder(0xf5, 0xc4, 0x51);
const QColor FolderDark(0x8a, 0x64, 0x12);

// A page with its top-right corner cut off by 30% of the width on both axes, so a page 10 wide
// loses a 3 by 3 triangle. The two lines drawn after the outline mark the fold.
void Page(QPainter &p, const QRectF &r)
{
    QPainterPath path;
    const qreal fold = r.width() * 0.3;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(Blue, 1.6));
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
}

// n lines spaced evenly inside r at (i+1)/(n+1) of its height; with n = 3 they sit at a quarter, a
// half and three quarters. The last line is shortened by 35% of the width.
void Lines(QPainter &p, const QRectF &r, int n)
{
    p.setPen(QPen(Blue, 1.6));
    for (int i = 0; i < n; ++i) {
        const qreal y = r.top() + (i + 1) * r.height() / (n + 1);
        p.drawLine(QPointF(r.left(), y), QPointF(r.right() - (i == n - 1 ? r.width() * 0.35 : 0), y));
    }
}

// A filled rounded body, a white rectangle over the upper 38% inset 20% from each side, and a
// lighter rectangle lower down inset 25%.
void Disk(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(Blue.darker(120), 1.6));
    p.setBrush(QColor(0x3f, 0x78, 0xc0));
    p.drawRoundedRect(r, 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(r.left() + r.width() * 0.2, r.top() + 1, r.width() * 0.6, r.height() * 0.38));
    p.setBrush(QColor(0xd8, 0xe4, 0xf2));
    p.drawRect(QRectF(r.left() + r.width() * 0.25, r.top() + r.height() * 0.58, r.width() * 0.5, r.height() * 0.36));
}

// A lens 62% of r's width across in r's top-left corner. A thick round-capped handle runs from
// nine tenths of the lens's size to r's bottom-right corner.
void Magnifier(QPainter &p, const QRectF &r)
{
    const qreal d = r.width() * 0.62;
    p.setPen(QPen(Blue, 2.6));
    p.setBrush(LightBlue);
    p.drawEllipse(QRectF(r.left(), r.top(), d, d));
    p.setPen(QPen(Blue, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r.left() + d * 0.9, r.top() + d * 0.9), r.bottomRight());
}

// The symbols a badge carries. They are drawn, not written: a letter would
// take a font, which costs a font engine at the first paint, and a tick that
// the usual sans fonts lack would come from whatever font the system has.
enum class TBadge { Plus, Cross, Tick, Info, Question };

// A disc of radius rad in the fill colour, carrying a white symbol placed in fractions of rad
// around c. With rad = 10, at(0.48, 0) lies 4.8 to the right of c, so the plus gets arms 4.8 long.
// The stroke is 0.24*rad wide with flat caps, so ends stop exactly at the given points.
void Badge(QPainter &p, const QPointF &c, qreal rad, const QColor &fill, TBadge symbol)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(c, rad, rad);
    const qreal w = rad * 0.24;
    const auto at = [&](qreal x, qreal y) { return QPointF(c.x() + x * rad, c.y() + y * rad); };
    // The round dot of an "i" or a "?", a little wider than the stroke.
    const auto dot = [&](qreal y) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(at(0, y), w * 0.62, w * 0.62);
    };
    // Set after the disc, which was drawn without a pen. The dot lambda switches the pen off
    // again, so each case draws its strokes before calling dot.
    p.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    switch (symbol) {
    case TBadge::Plus:
        p.drawLine(at(-0.48, 0), at(0.48, 0));
        p.drawLine(at(0, -0.48), at(0, 0.48));
        break;
    case TBadge::Cross:
        p.drawLine(at(-0.36, -0.36), at(0.36, 0.36));
        p.drawLine(at(-0.36, 0.36), at(0.36, -0.36));
        break;
    case TBadge::Tick: {
        // Drawn as one polyline rather than two lines, so the miter join gives the tick a sharp
        // corner.
        const QPointF tick[] = {at(-0.42, 0.02), at(-0.12, 0.34), at(0.44, -0.36)};
        p.drawPolyline(tick, 3);
        break;
    }
    case TBadge::Info:
        p.drawLine(at(0, -0.22), at(0, 0.56));
        dot(-0.5);
        break;
    case TBadge::Question: {
        QPainterPath hook;
        // The hook's circle is 0.6*rad across, with its centre 0.34*rad above c.
        const QRectF bow(c.x() - 0.3 * rad, c.y() - 0.64 * rad, 0.6 * rad, 0.6 * rad);
        hook.arcMoveTo(bow, 165);
        // Starts at 165 degrees and sweeps 225 degrees clockwise (negative sweeps are clockwise),
        // ending at 300 degrees. The quadratic curve then brings the stroke to 0.22*rad below c.
        hook.arcTo(bow, 165, -225);
        hook.quadTo(at(0, -0.04), at(0, 0.22));
        p.drawPath(hook);
        dot(0.52);
        break;
    }
    }
}

// A rounded body, a green strip over its top 30% inset 3 pixels from the edges, and two rows of
// three white keys at 25%, 50% and 75% of the width.
void Keypad(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(Blue.darker(130), 1.6));
    p.setBrush(QColor(0x3f, 0x78, 0xc0));
    p.drawRoundedRect(r, 3, 3);
    p.setBrush(QColor(0xb8, 0xe8, 0xb0));
    p.drawRect(QRectF(r.left() + 3, r.top() + 3, r.width() - 6, r.height() * 0.3));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawEllipse(QPointF(r.left() + r.width() * (0.25 + 0.25 * col), r.top() + r.height() * (0.55 + 0.22 * row)), 1.8, 1.8);
}

// k is the glyph's kind and s the side of its square in logical pixels. A kind that matches no
// branch draws nothing and leaves the picture transparent. full is the square inset by 2 on each
// side; page is the page rectangle shared by several kinds.
void Paint_Glyph(QPainter &p, const QString &k, qreal s)
{
    const QRectF full(2, 2, s - 4, s - 4);
    const QRectF page(s * 0.18, s * 0.08, s * 0.58, s * 0.8);
    if (k == "new") {
        Page(p, page);
        Badge(p, QPointF(s * 0.72, s * 0.72), s * 0.2, Green, TBadge::Plus);
    } else if (k == "open") {
        p.setPen(QPen(FolderDark, 1.6));
        p.setBrush(Folder);
        p.drawRect(QRectF(s * 0.08, s * 0.2, s * 0.8, s * 0.62));
        p.setBrush(Folder.lighter(115));
        QPolygonF front;
        // The front runs from 40% down to the bottom, and its top edge reaches 95% across, past
        // the back's right edge at 88%.
        front << QPointF(s * 0.16, s * 0.4) << QPointF(s * 0.95, s * 0.4) << QPointF(s * 0.82, s * 0.82) << QPointF(s * 0.08, s * 0.82);
        p.drawPolygon(front);
    } else if (k == "save") {
        Disk(p, QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
    } else if (k == "saveas") {
        Disk(p, QRectF(s * 0.08, s * 0.08, s * 0.62, s * 0.62));
        p.setPen(QPen(Red, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.5, s * 0.9), QPointF(s * 0.9, s * 0.5));
    } else if (k == "info" || k == "version") {
        Badge(p, QPointF(s / 2, s / 2), s * 0.4, Blue, TBadge::Info);
    } else if (k == "print" || k == "report") {
        p.setPen(QPen(Blue, 1.6));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.28, s * 0.08, s * 0.44, s * 0.32));
        p.setBrush(QColor(0x9c, 0xb4, 0xd2));
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.36, s * 0.8, s * 0.36), 3, 3);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.28, s * 0.6, s * 0.44, s * 0.3));
        // The report glyph reuses the printer and adds a magnifier over its bottom-right part.
        if (k == "report")
            Magnifier(p, QRectF(s * 0.52, s * 0.52, s * 0.44, s * 0.44));
    } else if (k == "close") {
        Page(p, page);
        Badge(p, QPointF(s * 0.72, s * 0.72), s * 0.2, Red, TBadge::Cross);
    } else if (k == "exit") {
        p.setPen(QPen(Blue, 1.8));
        p.setBrush(QColor(0xd8, 0xe4, 0xf2));
        p.drawRect(QRectF(s * 0.1, s * 0.1, s * 0.45, s * 0.8));
        p.setPen(QPen(Red, 2.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.42, s * 0.5), QPointF(s * 0.92, s * 0.5));
        p.drawLine(QPointF(s * 0.78, s * 0.36), QPointF(s * 0.92, s * 0.5));
        p.drawLine(QPointF(s * 0.78, s * 0.64), QPointF(s * 0.92, s * 0.5));
    } else if (k == "options") {
        p.setPen(QPen(Blue, s * 0.13, Qt::SolidLine, Qt::RoundCap));
        // Eight strokes spaced 45 degrees apart, each running from 0.26 to 0.4 of s out from the
        // centre. save and restore keep each rotation from adding to the one before it.
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(s / 2, s / 2);
            p.rotate(i * 45);
            p.drawLine(QPointF(0, s * 0.26), QPointF(0, s * 0.4));
            p.restore();
        }
        p.setPen(QPen(Blue, 1.6));
        p.setBrush(QColor(0x9c, 0xc3, 0xee));
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.28, s * 0.28);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.1, s * 0.1);
    } else if (k == "simulator") {
        Keypad(p, QRectF(s * 0.2, s * 0.06, s * 0.6, s * 0.88));
    } else if (k == "drive") {
        p.setPen(QPen(Blue.darker(130), 1.6));
        p.setBrush(QColor(0xd8, 0xe4, 0xf2));
        p.drawRoundedRect(QRectF(s * 0.14, s * 0.06, s * 0.72, s * 0.88), 3, 3);
        Keypad(p, QRectF(s * 0.3, s * 0.16, s * 0.4, s * 0.5));
        p.setPen(QPen(Blue, 1.4));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(s * 0.26, s * (0.74 + 0.06 * i)), QPointF(s * 0.74, s * (0.74 + 0.06 * i)));
    } else if (k == "home") {
        p.setPen(QPen(Blue, 1.8));
        p.setBrush(QColor(0xd8, 0xe4, 0xf2));
        QPolygonF roof;
        roof << QPointF(s * 0.5, s * 0.1) << QPointF(s * 0.92, s * 0.48) << QPointF(s * 0.08, s * 0.48);
        p.drawPolygon(roof);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.2, s * 0.48, s * 0.6, s * 0.42));
        p.setBrush(Folder);
        p.drawRect(QRectF(s * 0.42, s * 0.62, s * 0.16, s * 0.28));
    } else if (k == "overview" || k == "modified") {
        p.setPen(QPen(Blue, 1.4));
        p.setBrush(Qt::white);
        p.drawRect(full.adjusted(s * 0.04, s * 0.08, -s * 0.04, -s * 0.08));
        p.setBrush(QColor(0x9c, 0xc3, 0xee));
        p.drawRect(QRectF(full.left() + s * 0.04, full.top() + s * 0.08, full.width() - s * 0.08, s * 0.16));
        for (int i = 1; i < 4; ++i)
            p.drawLine(QPointF(full.left() + s * 0.04, full.top() + s * (0.24 + 0.16 * i)), QPointF(full.right() - s * 0.04, full.top() + s * (0.24 + 0.16 * i)));
        p.drawLine(QPointF(s * 0.4, full.top() + s * 0.08), QPointF(s * 0.4, full.bottom() - s * 0.08));
        if (k == "modified") {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0xff, 0x9a, 0x9a));
            // For modified, the row under the first row line is filled red to the right of the
            // column line.
            p.drawRect(QRectF(s * 0.42, full.top() + s * 0.41, full.right() - s * 0.46 - 1, s * 0.15));
        }
    } else if (k == "operations") {
        Page(p, page);
        Lines(p, page.adjusted(s * 0.08, s * 0.12, -s * 0.08, -s * 0.1), 3);
        Badge(p, QPointF(s * 0.72, s * 0.74), s * 0.18, Green, TBadge::Tick);
    } else if (k == "helpdoc" || k == "documentation") {
        p.setPen(QPen(Blue, 1.6));
        p.setBrush(QColor(0x3f, 0x78, 0xc0));
        p.drawRoundedRect(QRectF(s * 0.18, s * 0.08, s * 0.64, s * 0.84), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.3, s * 0.2, s * 0.44, s * 0.2));
        if (k == "helpdoc")
            Badge(p, QPointF(s * 0.7, s * 0.72), s * 0.2, Green, TBadge::Question);
    } else if (k == "restore") {
        p.setPen(QPen(Green, s * 0.1, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Arc angles are in sixteenths of a degree, so the arc starts at 100 degrees and sweeps
        // 280. This leaves a gap between 20 and 100 degrees, and the head sits at the arc's start.
        p.drawArc(QRectF(s * 0.16, s * 0.16, s * 0.68, s * 0.68), 100 * 16, 280 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        QPolygonF head;
        head << QPointF(s * 0.32, s * 0.04) << QPointF(s * 0.52, s * 0.2) << QPointF(s * 0.3, s * 0.34);
        p.drawPolygon(head);
    } else if (k == "find") {
        Magnifier(p, QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8));
    } else if (k == "export") {
        Page(p, QRectF(s * 0.08, s * 0.08, s * 0.56, s * 0.8));
        p.setPen(QPen(Green, s * 0.11, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.4, s * 0.55), QPointF(s * 0.88, s * 0.55));
        p.drawLine(QPointF(s * 0.74, s * 0.42), QPointF(s * 0.88, s * 0.55));
        p.drawLine(QPointF(s * 0.74, s * 0.68), QPointF(s * 0.88, s * 0.55));
    } else if (k == "email") {
        p.setPen(QPen(Blue, 1.6));
        p.setBrush(QColor(0xff, 0xf6, 0xd8));
        const QRectF env(s * 0.08, s * 0.22, s * 0.84, s * 0.56);
        p.drawRect(env);
        p.drawLine(env.topLeft(), QPointF(s / 2, s * 0.54));
        p.drawLine(env.topRight(), QPointF(s / 2, s * 0.54));
    } else if (k == "help") {
        Badge(p, QPointF(s / 2, s / 2), s * 0.4, Blue, TBadge::Question);
    } else if (k == "update") {
        p.setPen(QPen(Blue, 1.6));
        p.setBrush(LightBlue);
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.4, s * 0.4);
        p.setPen(QPen(Green, s * 0.12, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s / 2, s * 0.24), QPointF(s / 2, s * 0.7));
        p.drawLine(QPointF(s * 0.32, s * 0.54), QPointF(s / 2, s * 0.72));
        p.drawLine(QPointF(s * 0.68, s * 0.54), QPointF(s / 2, s * 0.72));
    } else if (k == "alignleft" || k == "aligncenter" || k == "alignright" || k == "justify") {
        // Text lines, the short ones placed as the alignment puts them.
        p.setPen(QPen(Blue, s * 0.09, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 4; ++i) {
            const qreal y = s * (0.22 + i * 0.19);
            // Even lines are long (0.72*s) and odd ones short (0.46*s), except for justify, where
            // every line is long.
            const qreal w = (k == "justify" || i % 2 == 0) ? s * 0.72 : s * 0.46;
            // Left and justify start at 0.14*s, right ends at 0.86*s, and centre splits the rest
            // evenly. With s = 16, a short line is 7.36 wide and starts at (16 - 7.36) / 2 = 4.32.
            const qreal x = k == "alignleft" || k == "justify" ? s * 0.14
                            : k == "alignright"                 ? s * 0.86 - w
                                                                : (s - w) / 2;
            p.drawLine(QPointF(x, y), QPointF(x + w, y));
        }
    } else if (k == "font" || k == "color") {
        // The only glyphs drawn as text. The letter comes from this font or from whatever font the
        // font system puts in its place.
        QFont f(QStringLiteral("Liberation Serif"));
        f.setBold(true);
        // The colour glyph's letter is smaller and set in the upper 76% of the square, so the red
        // bar below it stays clear.
        f.setPixelSize(int(s * (k == "font" ? 0.8 : 0.66)));
        p.setFont(f);
        p.setPen(Blue);
        p.drawText(QRectF(0, 0, s, k == "font" ? s : s * 0.76), Qt::AlignCenter, QStringLiteral("A"));
        if (k == "color") {
            p.setPen(Qt::NoPen);
            p.setBrush(Red);
            p.drawRect(QRectF(s * 0.14, s * 0.76, s * 0.72, s * 0.16));
        }
    } else if (k == "copy" || k == "paste") {
        // Paste draws a board and clip behind, and copy draws a first page; both then get the
        // second page over their lower right.
        if (k == "paste") {
            p.setPen(QPen(FolderDark, 1.4));
            p.setBrush(Folder);
            p.drawRoundedRect(QRectF(s * 0.08, s * 0.12, s * 0.6, s * 0.78), 2, 2);
            p.setBrush(QColor(0xc8, 0xc8, 0xc8));
            p.drawRect(QRectF(s * 0.24, s * 0.06, s * 0.28, s * 0.14));
        } else {
            Page(p, QRectF(s * 0.08, s * 0.06, s * 0.5, s * 0.64));
        }
        Page(p, QRectF(s * 0.4, s * 0.3, s * 0.52, s * 0.64));
    } else if (k == "cut") {
        p.setPen(QPen(Blue, s * 0.08, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.3, s * 0.1), QPointF(s * 0.62, s * 0.62));
        p.drawLine(QPointF(s * 0.7, s * 0.1), QPointF(s * 0.38, s * 0.62));
        p.setPen(QPen(Red, s * 0.08));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(s * 0.3, s * 0.76), s * 0.13, s * 0.13);
        p.drawEllipse(QPointF(s * 0.7, s * 0.76), s * 0.13, s * 0.13);
    } else if (k == "clear") {
        Page(p, page);
        Badge(p, QPointF(s * 0.7, s * 0.7), s * 0.22, Red, TBadge::Cross);
    }
}

} // namespace

// A glyph drawn at one of its sizes (pixels of a 2x picture: 32, 48, 64),
// greyed for the disabled mode.
QPixmap Draw_Ribbon_Glyph(const QString &kind, int pixels, bool disabled)
{
    // pixels counts device pixels. At ratio 2 the painter works in logical units, so the glyph
    // gets a square of pixels/2: 32 pixels draw a glyph 16 units wide.
    QPixmap pm(pixels, pixels);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    {
        // Scoped so that the painter has finished before the pixmap is copied into an image below.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        Paint_Glyph(p, kind, pixels / 2);
    }
    if (!disabled)
        return pm;
    // Converted to the unpremultiplied format so that colour and the reduced alpha can be set
    // independently.
    QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Each pixel becomes its grey value at a third of its alpha, so an opaque pixel gets
            // alpha 85.
            const int g = qGray(line[x]);
            line[x] = qRgba(g, g, g, qAlpha(line[x]) / 3);
        }
    }
    QPixmap grey = QPixmap::fromImage(img);
    // Marked 2x again, like the normal picture, so both modes have the same logical size.
    grey.setDevicePixelRatio(2.0);
    return grey;
}

QString Ribbon_Glyph_Resource(const QString &kind, int pixels, bool disabled)
{
    // Example: kind save at 32 pixels, disabled, gives :/ribbon/save-32-disabled.pixels.
    return QStringLiteral(":/ribbon/%1-%2%3.pixels").arg(kind).arg(pixels).arg(disabled ? "-disabled" : "");
}

QPixmap Ribbon_Glyph(const QString &kind, int pixels, bool disabled)
{
    // The ribbon shows a dozen glyphs in its first paint; drawing them with
    // antialiasing took longer than the rest of the ribbon's paint. The
    // ones drawn ahead are painted from where they lie in the program file.
    if (pixels == Ribbon_Glyph_Ahead) {
        const QResource ahead(Ribbon_Glyph_Resource(kind, pixels, disabled));
        // Only uncompressed resource data holds the pixels as written. The image points into that
        // data, which is compiled into the program and so outlives it.
        if (ahead.isValid() && ahead.compressionAlgorithm() == QResource::NoCompression) {
            QImage read = Picture_Pixels_In_Place(reinterpret_cast<const char *>(ahead.data()), ahead.size());
            // A missing or malformed resource falls through to drawing the glyph.
            if (!read.isNull()) {
                // Marked on the image: marking the pixmap would copy it.
                read.setDevicePixelRatio(2.0);
                return QPixmap::fromImage(std::move(read));
            }
        }
    }
    // Sizes other than Ribbon_Glyph_Ahead, and any whose resource could not be read, are drawn
    // here.
    return Draw_Ribbon_Glyph(kind, pixels, disabled);
}

namespace {

// An icon of pictures in a few sizes, each drawn when it is first asked for:
// the program builds its windows, with some hundred icons, at start-up, most
// of them are not seen before the user opens a tab or a dialog, and a shown
// one needs one size only. A request gets the picture a QIcon holding every
// size would choose: the smallest at least as large as the pixels asked for,
// else the largest.
class TLazyIconEngine : public QIconEngine {
public:
    // sizes: the pictures' sizes in pixels, smallest first; draw(pixels,
    // disabled) draws one; with_disabled: there are drawn disabled pictures
    // (else the style greys the normal one).
    TLazyIconEngine(QList<int> sizes, std::function<QPixmap(int, bool)> draw, bool with_disabled)
        : sizes_(std::move(sizes)), draw_(std::move(draw)), with_disabled_(with_disabled)
    {
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        // Chooses in device pixels: a 16 by 16 rect on a device of ratio 2 asks for 32. A painter
        // without a device counts as ratio 1.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        Pixmaps(qRound(qMax(rect.width(), rect.height()) * dpr), mode).paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Pixmaps(qMax(size.width(), size.height()), mode).pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Pixmaps(qMax(size.width(), size.height()), mode).actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> out;
        // Only the Off state has pictures: the Normal mode, plus the Disabled mode when drawn
        // disabled pictures exist. Every other request gets no sizes.
        if (state != QIcon::Off || (mode != QIcon::Normal && !(with_disabled_ && mode == QIcon::Disabled)))
            return out;
        for (int s : sizes_)
            out.append(QSize(s, s));
        return out;
    }
    // The copy carries the pictures drawn so far, together with the lists of which sizes they are.
    QIconEngine *clone() const override { return new TLazyIconEngine(*this); }
    QString key() const override { return QStringLiteral("K9Lazy"); }
    // Never null, even before the first request has drawn any picture.
    bool isNull() override { return false; }
    void virtual_hook(int id, void *data) override
    {
        // The request's size is taken as device pixels. It picks the picture, and divided by the
        // scale it gives the logical size asked of the icon: 32 at scale 2 picks the 32 picture
        // and asks for 16 by 16.
        if (id == QIconEngine::ScaledPixmapHook) {
            auto &arg = *static_cast<QIconEngine::ScaledPixmapArgument *>(data);
            arg.pixmap = Pixmaps(qMax(arg.size.width(), arg.size.height()), arg.mode)
                             .pixmap(arg.size / arg.scale, arg.scale, arg.mode, arg.state);
            return;
        }
        QIconEngine::virtual_hook(id, data);
    }

private:
    // The pictures drawn so far, with the one a request of that many pixels
    // gets among them: the choice among the drawn ones is then the choice
    // among all.
    const QIcon &Pixmaps(int pixels, QIcon::Mode mode)
    {
        // With sizes 32, 48 and 64, a request for 40 pixels chooses 48 and a request for 100 falls
        // back to the largest, 64. sizes_ must not be empty, since back() is read first.
        int chosen = sizes_.back();
        for (int s : sizes_)
            if (s >= pixels) {
                chosen = s;
                break;
            }
        // Without drawn disabled pictures, a disabled request draws and stores the normal picture,
        // and the QIcon derives the greyed look from it.
        const bool disabled = with_disabled_ && mode == QIcon::Disabled;
        QList<int> &drawn = disabled ? drawn_disabled_ : drawn_;
        // The lists record what the QIcon already holds in each mode, so each size is drawn at
        // most once per mode.
        if (!drawn.contains(chosen)) {
            drawn.append(chosen);
            pixmaps_.addPixmap(draw_(chosen, disabled), disabled ? QIcon::Disabled : QIcon::Normal);
        }
        return pixmaps_;
    }
    QList<int> sizes_;
    std::function<QPixmap(int, bool)> draw_;
    bool with_disabled_;
    QList<int> drawn_, drawn_disabled_;
    QIcon pixmaps_;
};

} // namespace

QIcon Drawn_Icon(QList<int> sizes, std::function<QPixmap(int, bool)> draw, bool withDisabled)
{
    return QIcon(new TLazyIconEngine(std::move(sizes), std::move(draw), withDisabled));
}

QIcon Ribbon_Icon(const QString &kind)
{
    // kind is captured by value, so the icon keeps drawing after the caller's string is gone. The
    // glyphs are drawn at 32, 48 and 64 pixels, disabled ones included.
    return QIcon(new TLazyIconEngine({32, 48, 64}, [kind](int pixels, bool disabled) {
        return Ribbon_Glyph(kind, pixels, disabled);
    }, true));
}
