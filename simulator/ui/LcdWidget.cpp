/*
 * Paints an LcdModel onto a fixed 253 by 140 widget. The model's changed signal names an LcdArea,
 * Area_Rect turns that into a rectangle, and only that rectangle is marked for repaint. paintEvent
 * clips to the dirty region and clears it to Background. It then draws the separators, the five
 * text lines, the monitor panel, the edit line, the mode symbol and the icon slots, or only the
 * comment message while the model shows one. The static rectangle helpers hold all the layout
 * arithmetic, so painting and any caller asking where a part sits use the same geometry.
 */
#include "LcdWidget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

const QColor LcdWidget::Background(148, 212, 218);
const QColor LcdWidget::Ink(16, 36, 44);

namespace {
// Rows of the five text lines, the separators and the panels.
constexpr int Line_Top[5] = {16, 38, 51, 69, 88};
constexpr int Line_Height = 16;
constexpr int Cell_Width = 10;
constexpr int Line_Left = 6;
// Top rows of the two 2-pixel separator bars, one just above the edit panel and one just above the
// monitor panel.
constexpr int Separator_Top[2] = {33, 62};
const QRect Edit_Panel(7, 37, 239, 23);
const QRect Monitor_Panel(6, 66, 185, 36);
const QRect Symbol_Rect(68, 40, 117, 44);
// Edit line, relative to the edit panel: five code cells, "=", five digits
// with the decimal points between them, six unit cells.
constexpr int Code_Cell_Width = 15;
// Offsets inside Edit_Panel. Five 15-pixel code cells fill 0 to 74, so the equals cell starts at
// 75 and the digits at 88. Digits are 14 wide on a 17 pitch, which leaves 3-pixel gaps for the
// decimal points.
constexpr int Equals_Left = 75;
constexpr int Digit_Left = 88;
constexpr int Digit_Pitch = 17;
constexpr int Unit_Left = 176;

// Sizes are set in pixels, so glyphs match the fixed pixel grid of cells.
QFont Pixel_Font(const QString &family, int pixels, bool bold = false)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}
} // namespace

LcdWidget::LcdWidget(LcdModel *model, QWidget *parent)
    : QWidget(parent), model_(model), cellFont_(Pixel_Font(QStringLiteral("Liberation Sans"), 12)),
      editFont_(Pixel_Font(QStringLiteral("Liberation Sans Narrow"), 21)),
      iconFont_(Pixel_Font(QStringLiteral("Liberation Sans"), 9, true)),
      commentFont_(Pixel_Font(QStringLiteral("Liberation Sans"), 16))
{
    // The size is fixed because every rectangle here is an absolute pixel position.
    // WA_OpaquePaintEvent stops Qt from erasing first, which is why paintEvent fills the
    // background itself.
    setFixedSize(DisplayWidth, DisplayHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Only the area the model reports as changed is invalidated; Qt merges these rectangles into
    // the region paintEvent receives.
    connect(model_, &LcdModel::changed, this, [this](LcdArea area) { update(Area_Rect(area)); });
}

QRect LcdWidget::Line_Cell_Rect(int line, int cell)
{
    return {Line_Left + (cell - 1) * Cell_Width, Line_Top[line - 1], Cell_Width, Line_Height};
}

QRect LcdWidget::Monitor_Cell_Rect(int line, int cell)
{
    return {Monitor_Panel.left() + (cell - 1) * Cell_Width, Monitor_Panel.top() + (line - 1) * 18, Cell_Width, 18};
}

QRect LcdWidget::Edit_Cell_Rect(int cell)
{
    const int x0 = Edit_Panel.left(), y0 = Edit_Panel.top(), h = Edit_Panel.height();
    // Cells 1 to 5 hold the code, 6 the equals sign and 7 to 11 the digits; cell 11 lands at x = 7
    // + 88 + 4*17 = 163.
    if (cell <= 5)
        return {x0 + (cell - 1) * Code_Cell_Width, y0, Code_Cell_Width, h};
    if (cell == 6)
        return {x0 + Equals_Left, y0, 12, h};
    return {x0 + Digit_Left + (cell - 7) * Digit_Pitch, y0, 14, h};
}

QRect LcdWidget::Unit_Cell_Rect(int cell)
{
    // Unit cells sit 6 pixels below the edit top, to the right of the digits; cell 1 starts at 7 +
    // 176 = 183.
    return {Edit_Panel.left() + Unit_Left + (cell - 1) * 10, Edit_Panel.top() + 6, 10, 16};
}

QRect LcdWidget::Slot_Rect(int slot)
{
    switch (slot) {
    case TOP_1: return {3, 1, 60, 13};
    case TOP_2: return {66, 1, 30, 13};
    case SEQ: return {100, 1, 34, 13};
    case REF: return {137, 1, 34, 13};
    case TOP_3: return {180, 1, 28, 13};
    case TOP_4: return {214, 1, 34, 13};
    case BOTTOM_1: return {3, 123, 62, 15};
    case BOTTOM_2: return {96, 123, 60, 15};
    case BOTTOM_3: return {184, 123, 66, 15};
    default: return {};
    }
}

QRect LcdWidget::Area_Rect(LcdArea area)
{
    switch (area) {
    case LcdArea::Line1:
    case LcdArea::Line2:
    case LcdArea::Line3:
    case LcdArea::Line4:
    case LcdArea::Line5: {
        // The enum's integer value indexes Line_Top, so Line1 to Line5 are expected to be 0 to 4.
        const int i = static_cast<int>(area);
        return {0, Line_Top[i], DisplayWidth, Line_Height};
    }
    case LcdArea::Monitor: return Monitor_Panel;
    case LcdArea::Edit: return Edit_Panel;
    // Icon slots lie along both the top and bottom edges, so an icon change repaints the whole
    // display.
    case LcdArea::Icons: return {0, 0, DisplayWidth, DisplayHeight};
    case LcdArea::Symbol: return Symbol_Rect;
    // Covers rows 32 to 64, from one pixel above the first bar to just past the second bar at rows
    // 62 and 63.
    case LcdArea::Separators: return {0, Separator_Top[0] - 1, DisplayWidth, Separator_Top[1] - Separator_Top[0] + 4};
    default: return {0, 0, DisplayWidth, DisplayHeight};
    }
}

void LcdWidget::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // Clipping keeps the full-size fill and redraw from touching parts that did not change.
    p.setClipRegion(event->region());
    p.fillRect(rect(), Background);
    // A missing model or the off state leaves only the blank background.
    if (!model_ || model_->OffVisible())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    if (model_->CommentVisible()) {
        // The message covers the whole display.
        p.setPen(Ink);
        p.setFont(commentFont_);
        QString text = model_->Comment();
        // Carriage returns become newlines so drawText breaks the message into lines.
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        // A 240 by 40 box centred on the display: x = (253-240)/2 = 6, y = (140-40)/2 = 50.
        const QRect label((DisplayWidth - 240) / 2, (DisplayHeight - 40) / 2, 240, 40);
        p.drawText(label, Qt::AlignCenter | Qt::TextWordWrap, text);
        return;
    }

    p.setPen(Ink);
    for (int s = 0; s < 2; ++s)
        if (model_->SeparatorVisible(s + 1))
            p.fillRect(QRect(2, Separator_Top[s], DisplayWidth - 4, 2), Ink);

    p.setFont(cellFont_);
    for (int line = 1; line <= 5; ++line) {
        if (!model_->LineVisible(line))
            continue;
        const QString text = model_->Line(line);
        // One character per cell, centred. mid gives an empty string past the end, so a short line
        // leaves its trailing cells blank.
        for (int c = 1; c <= LcdModel::LineCells; ++c)
            p.drawText(Line_Cell_Rect(line, c), Qt::AlignCenter, text.mid(c - 1, 1));
    }
    if (model_->MonitorVisible())
        for (int line = 1; line <= 2; ++line) {
            const QString text = model_->MonitorLine(line);
            for (int c = 1; c <= LcdModel::MonitorCells; ++c)
                p.drawText(Monitor_Cell_Rect(line, c), Qt::AlignCenter, text.mid(c - 1, 1));
        }
    if (model_->EditVisible())
        Paint_Edit(p);
    Paint_Symbol(p);
    Paint_Icons(p);
}

void LcdWidget::Paint_Edit(QPainter &p)
{
    p.setFont(editFont_);
    // A cell the model reports as hidden is skipped and stays blank on the freshly filled
    // background.
    for (int c = 1; c <= LcdModel::EditCells; ++c)
        if (model_->EditCellShown(c))
            p.drawText(Edit_Cell_Rect(c), Qt::AlignCenter, model_->EditCell(c));
    // DP04 sits between CH07 and CH08 ... DP01 between CH10 and CH11.
    for (int dp = 1; dp <= LcdModel::DecimalPoints; ++dp) {
        if (!model_->DecimalPointShown(dp))
            continue;
        // dp 1 uses cell 10, which spans x 146 to 159, so the dot's centre at 161 falls in the
        // 3-pixel gap before cell 11.
        const QRect left = Edit_Cell_Rect(11 - dp);
        p.setBrush(Ink);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(left.right() + 2.0, left.bottom() - 3.0), 1.8, 1.8);
        p.setPen(Ink);
    }
    p.setFont(cellFont_);
    const QString unit = model_->UnitText();
    for (int c = 1; c <= LcdModel::UnitCells; ++c)
        p.drawText(Unit_Cell_Rect(c), Qt::AlignCenter, unit.mid(c - 1, 1));
}

void LcdWidget::Paint_Icons(QPainter &p)
{
    p.setFont(iconFont_);
    for (int slot = 0; slot < LCD_SLOT_COUNT; ++slot) {
        // An empty text means the slot's current image shows nothing.
        const QString text = LcdModel::Slot_Image_Text(slot, model_->SlotImage(slot));
        if (text.isEmpty())
            continue;
        const QRect r = Slot_Rect(slot);
        // Mode names and key labels are dark boxes with light letters, as
        // the segments of the real display.
        QPainterPath box;
        box.addRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        p.fillPath(box, Ink);
        // Background-coloured letters read as light text on the dark box; the pen then goes back
        // to Ink.
        p.setPen(Background);
        p.drawText(r, Qt::AlignCenter, text);
        p.setPen(Ink);
    }
}

void LcdWidget::Paint_Symbol(QPainter &p)
{
    const int32_t symbol = model_->Symbol();
    if (symbol == SYMBOL_NONE)
        return;
    const QRectF r(Symbol_Rect);
    // save and restore keep this pen and brush from reaching Paint_Icons, which runs next.
    p.save();
    p.setPen(QPen(Ink, 2));
    p.setBrush(Qt::NoBrush);
    const QRectF icon(r.left() + 4, r.top() + 4, 36, 36);
    switch (symbol) {
    case SYMBOL_PROGRAMMING:
        // A sheet of settings with a pen.
        p.drawRect(icon.adjusted(4, 0, -8, 0));
        for (int k = 0; k < 4; ++k)
            p.drawLine(QPointF(icon.left() + 9, icon.top() + 8 + k * 7), QPointF(icon.right() - 13, icon.top() + 8 + k * 7));
        p.drawLine(QPointF(icon.right() - 2, icon.top() + 6), QPointF(icon.right() - 14, icon.bottom() - 2));
        break;
    case SYMBOL_QUICKSETUP:
        // A stopwatch.
        p.drawEllipse(icon.adjusted(2, 6, -2, 2));
        p.drawLine(QPointF(icon.center().x(), icon.top()), QPointF(icon.center().x(), icon.top() + 6));
        p.drawLine(QPointF(icon.center().x(), icon.center().y() + 4), QPointF(icon.right() - 9, icon.top() + 14));
        break;
    case SYMBOL_AUTOTUNING: {
        // A motor with a wave.
        p.drawRoundedRect(icon.adjusted(0, 8, -8, -4), 4, 4);
        p.drawLine(QPointF(icon.right() - 8, icon.center().y() + 2), QPointF(icon.right(), icon.center().y() + 2));
        QPainterPath wave;
        wave.moveTo(icon.left() + 4, icon.center().y() + 2);
        wave.cubicTo(icon.left() + 10, icon.top() + 8, icon.left() + 14, icon.bottom(), icon.left() + 24,
                     icon.center().y() + 2);
        p.drawPath(wave);
        break;
    }
    default: break;
    }
    p.setFont(iconFont_);
    // The label is looked up by the symbol value, so the three symbols are expected to be 1 to 3
    // in this order; SYMBOL_NONE has already returned.
    static const char *const names[] = {"", "PROGRAM", "QUICK SET", "AUTO-TUNE"};
    p.drawText(QRectF(r.left() + 44, r.top(), r.width() - 44, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QString::fromLatin1(names[symbol]));
    p.restore();
}
