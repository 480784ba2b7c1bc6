/*
 * Paints the keypad face of the digital operator around an embedded LcdWidget that shows the
 * operator's Lcd model, and turns mouse clicks on its keys into calls on the TOperator. The Faces
 * table is the one source of key positions: hit-testing, painting and two LED positions all look
 * keys up in it. LED states come from the operator and from Simulation_State. shownLit_ records
 * what was last painted, so Indicators_Changed repaints only the LEDs whose state now differs. A
 * press marks a key as held, and the release decides whether it was a click.
 */
#include "OperatorPanel.h"
#include "SimState.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// Display_Origin sits 10 and 9 pixels inside the bezel, and the 253 by 140 display ends at 263 and
// 149, inside the bezel's 272 by 158.
const QRect Bezel(14, 38, 272, 158);
const QPoint Display_Origin(24, 47);

struct Key_Face {
    OperatorKey Key;
    QRect Rect;
    const char *Label;
    const char *Sub;
};

// The key rectangles do not overlap, so the first match in Key_At is the only one. Sub, when set,
// is a second, smaller label line.
const Key_Face Faces[] = {
    {OperatorKey::F1, {28, 208, 72, 26}, "F1", nullptr},
    {OperatorKey::F2, {200, 208, 72, 26}, "F2", nullptr},
    {OperatorKey::LoRe, {28, 250, 72, 40}, "LO", "RE"},
    {OperatorKey::Esc, {200, 250, 72, 40}, "ESC", nullptr},
    {OperatorKey::Up, {114, 300, 72, 40}, "\u25B2", nullptr},
    {OperatorKey::LeftReset, {28, 344, 72, 40}, "\u25C0", "RESET"},
    {OperatorKey::Enter, {200, 344, 72, 40}, "ENTER", nullptr},
    {OperatorKey::Down, {114, 388, 72, 40}, "\u25BC", nullptr},
    {OperatorKey::Run, {28, 440, 100, 44}, "RUN", nullptr},
    {OperatorKey::Stop, {172, 440, 100, 44}, "STOP", nullptr},
};

QFont Label_Font(int pixels, bool bold = true)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}
} // namespace

OperatorPanel::OperatorPanel(TOperator *op, QWidget *parent) : QWidget(parent), op_(op)
{
    setFixedSize(PanelWidth, PanelHeight);
    // The LCD is a child widget that repaints itself from its own model, so paintEvent here does
    // not draw it.
    lcd_ = new LcdWidget(&op->Lcd, this);
    lcd_->move(Display_Origin);
    connect(op, &TOperator::indicatorsChanged, this, &OperatorPanel::Indicators_Changed);
}

QPointF OperatorPanel::Led_Centre(Led led)
{
    switch (led) {
    case Led_Alarm: return {150, 214};
    case Led_Drive: return {132, 262};
    case Led_FrequencyOut: return {168, 262};
    // The LO/RE and RUN LEDs are placed from their key rectangles so they follow the keys: LO/RE
    // gives (89, 260) and RUN gives (77, 451).
    case Led_Local: {
        const QRect lore = Key_Rect(OperatorKey::LoRe);
        return {qreal(lore.right() - 10), qreal(lore.top() + 10)};
    }
    case Led_Run: {
        const QRect run = Key_Rect(OperatorKey::Run);
        return {qreal(run.center().x()), qreal(run.top() + 11)};
    }
    default: return {};
    }
}

QRect OperatorPanel::Led_Rect(Led led)
{
    const QPointF c = Led_Centre(led);
    // A 12 by 12 box around the centre covers the 4.5-radius lamp and its pen; Alarm gives (144,
    // 208, 12, 12). The box serves both repaint requests and the cache test in paintEvent.
    return QRectF(c.x() - 6, c.y() - 6, 12, 12).toAlignedRect();
}

bool OperatorPanel::Led_Lit(Led led) const
{
    const TOperator *op = op_;
    if (!op)
        return false;
    switch (led) {
    case Led_Alarm: return op->ALMLED;
    // The Drive and Local lamps read the shared Simulation_State; the others read the operator.
    case Led_Drive: return Simulation_State.DRVLED;
    case Led_FrequencyOut: return op->FOUTLED;
    case Led_Local: return Simulation_State.LOCAL_REMOTE_LED;
    case Led_Run: return op->RUNLED;
    default: return false;
    }
}

void OperatorPanel::Indicators_Changed()
{
    for (int i = 0; i < Led_Count; ++i) {
        const Led led = static_cast<Led>(i);
        // Compares with what was last painted, so only lamps whose picture is stale are
        // invalidated.
        if (Led_Lit(led) != shownLit_[i])
            update(Led_Rect(led));
    }
}

QRect OperatorPanel::Key_Rect(OperatorKey key)
{
    for (const Key_Face &f : Faces)
        if (f.Key == key)
            return f.Rect;
    return {};
}

bool OperatorPanel::Key_At(const QPoint &pos, OperatorKey &key)
{
    for (const Key_Face &f : Faces)
        if (f.Rect.contains(pos)) {
            key = f.Key;
            return true;
        }
    return false;
}

void OperatorPanel::Paint_Led(QPainter &p, const QPointF &centre, bool lit, const QColor &colour) const
{
    QRadialGradient g(centre, 5);
    // A lit lamp has a bright centre fading to the given colour; an unlit one is dark grey.
    g.setColorAt(0, lit ? colour.lighter(170) : QColor(70, 70, 70));
    g.setColorAt(1, lit ? colour : QColor(35, 35, 35));
    p.setPen(QPen(QColor(20, 20, 20), 1));
    p.setBrush(g);
    p.drawEllipse(centre, 4.5, 4.5);
}

void OperatorPanel::Paint_Key(QPainter &p, OperatorKey key) const
{
    const Key_Face *face = nullptr;
    for (const Key_Face &f : Faces)
        if (f.Key == key)
            face = &f;
    // A key missing from Faces paints nothing.
    if (!face)
        return;
    const QRectF r = QRectF(face->Rect).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool down = pressed_ && pressedKey_ == key;
    QColor top(92, 96, 104), bottom(52, 55, 60);
    if (key == OperatorKey::Run) {
        top = QColor(64, 130, 72);
        bottom = QColor(30, 86, 40);
    } else if (key == OperatorKey::Stop) {
        top = QColor(186, 52, 46);
        bottom = QColor(128, 26, 22);
    }
    // Swapping the gradient ends makes a held key look pressed in.
    if (down)
        std::swap(top, bottom);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    QPainterPath path;
    path.addRoundedRect(r, 8, 8);
    p.setPen(QPen(QColor(18, 18, 20), 1.5));
    p.setBrush(g);
    p.drawPath(path);

    p.setPen(QColor(240, 240, 240));
    // Two-line keys split the label box at half height, with a 12-pixel main label and a 10-pixel
    // sub label.
    p.setFont(Label_Font(face->Sub ? 12 : 14));
    QRectF label = r;
    // RUN's label moves 10 pixels down to clear the LED painted near its top.
    if (key == OperatorKey::Run)
        label.adjust(0, 10, 0, 0);
    if (face->Sub) {
        p.drawText(label.adjusted(0, 2, 0, -label.height() / 2), Qt::AlignCenter, QString::fromUtf8(face->Label));
        p.setFont(Label_Font(10));
        p.drawText(label.adjusted(0, label.height() / 2, 0, -2), Qt::AlignCenter, QString::fromUtf8(face->Sub));
    } else {
        p.drawText(label, Qt::AlignCenter, QString::fromUtf8(face->Label));
    }
}

void OperatorPanel::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Housing.
    QLinearGradient body(0, 0, 0, height());
    body.setColorAt(0, QColor(58, 62, 68));
    body.setColorAt(1, QColor(30, 32, 36));
    QPainterPath housing;
    housing.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    p.setPen(QPen(QColor(10, 10, 12), 2));
    p.setBrush(body);
    p.drawPath(housing);

    p.setPen(QColor(210, 214, 220));
    p.setFont(Label_Font(15));
    p.drawText(QRect(20, 8, 200, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("K9300"));
    p.setFont(Label_Font(10, false));
    p.drawText(QRect(120, 8, 160, 24), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("DIGITAL OPERATOR"));

    // Display bezel.
    QPainterPath bezel;
    bezel.addRoundedRect(QRectF(Bezel), 6, 6);
    p.setPen(QPen(QColor(12, 12, 14), 2));
    p.setBrush(QColor(22, 24, 26));
    p.drawPath(bezel);

    // What the picture now shows of each LED painted.
    for (int i = 0; i < Led_Count; ++i)
        if (event->region().intersects(Led_Rect(static_cast<Led>(i))))
            shownLit_[i] = Led_Lit(static_cast<Led>(i));

    // ALM between F1 and F2; DRV and FOUT between LO/RE and ESC.
    p.setFont(Label_Font(9));
    p.setPen(QColor(200, 204, 210));
    // LEDs are painted from shownLit_, refreshed just above only for lamps inside the repainted
    // region.
    Paint_Led(p, Led_Centre(Led_Alarm), shownLit_[Led_Alarm], QColor(220, 40, 30));
    p.drawText(QRectF(125, 220, 50, 14), Qt::AlignCenter, QStringLiteral("ALM"));
    Paint_Led(p, Led_Centre(Led_Drive), shownLit_[Led_Drive], QColor(40, 200, 60));
    p.drawText(QRectF(112, 270, 40, 14), Qt::AlignCenter, QStringLiteral("DRV"));
    Paint_Led(p, Led_Centre(Led_FrequencyOut), shownLit_[Led_FrequencyOut], QColor(40, 200, 60));
    p.drawText(QRectF(148, 270, 40, 14), Qt::AlignCenter, QStringLiteral("FOUT"));

    for (const Key_Face &f : Faces)
        Paint_Key(p, f.Key);

    // LEDs in the LO/RE and RUN keys.
    Paint_Led(p, Led_Centre(Led_Local), shownLit_[Led_Local], QColor(40, 200, 60));
    // Painted after the keys, like the LO/RE lamp, so both lamps lie on top of their key faces.
    Paint_Led(p, Led_Centre(Led_Run), shownLit_[Led_Run], QColor(60, 230, 80));
}

void OperatorPanel::mousePressEvent(QMouseEvent *event)
{
    OperatorKey key;
    // Only a left press on a key counts. Otherwise nothing is recorded and the matching release is
    // ignored.
    if (event->button() != Qt::LeftButton || !op_ || !Key_At(event->position().toPoint(), key))
        return;
    pressed_ = true;
    pressedKey_ = key;
    // Up, Down and RUN are told of the press itself; the other keys hear only of a completed
    // click.
    if (key == OperatorKey::Up)
        op_->UpKeyMouseDown();
    else if (key == OperatorKey::Down)
        op_->DownkeyMouseDown();
    else if (key == OperatorKey::Run)
        op_->RunKeyMouseDown();
    update(Key_Rect(key));
}

void OperatorPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // pressed_ pairs this release with a press that landed on a key.
    if (!pressed_ || event->button() != Qt::LeftButton || !op_)
        return;
    pressed_ = false;
    const OperatorKey key = pressedKey_;
    // Up and Down get their mouse-up wherever the button is released; RUN has no mouse-up call.
    if (key == OperatorKey::Up)
        op_->UpKeyMouseUp();
    else if (key == OperatorKey::Down)
        op_->DownkeyMouseUp();
    update(Key_Rect(key));
    OperatorKey under;
    // A click needs the release to be over the same key the press hit.
    if (!Key_At(event->position().toPoint(), under) || under != key)
        return; // released elsewhere: no click
    // RUN's click goes to RunKeyClick; every other key, Up and Down included, goes to press.
    if (key == OperatorKey::Run)
        op_->RunKeyClick();
    else
        op_->press(key);
}
