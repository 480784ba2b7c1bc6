/*
 * Painted Qt widgets of the simulator panel: a rocker switch, an LED, a knob built from a QDial
 * and two labels, a round gauge, a motor picture with a turning fan, and helpers for QLCDNumber
 * displays. Setters store their value and call update(), and paintEvent draws only from that
 * stored state. Setters that compare first skip the repaint for an unchanged value. The switch and
 * the knob report changes through the toggled and positionChanged signals. The fan turns only when
 * Advance is called, which repaints just the fan area.
 */
#include "Instruments.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtMath>
#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Rocker switch

TRockerSwitch::TRockerSwitch(QWidget *parent) : QWidget(parent)
{
    // Strong focus lets the switch take keyboard focus, so the space key can toggle it.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TRockerSwitch::Set_Active(bool on)
{
    if (active_ == on)
        return;
    active_ = on;
    update();
}

void TRockerSwitch::Set_On_Colour(const QColor &c)
{
    onColour_ = c;
    update();
}

void TRockerSwitch::mouseReleaseEvent(QMouseEvent *event)
{
    // The switch toggles only on a release inside the widget, so dragging off before letting go
    // leaves it unchanged.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        active_ = !active_;
        update();
        // Set_Active does not emit toggled; only mouse and keyboard toggles emit it.
        emit toggled(active_);
    }
}

void TRockerSwitch::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        active_ = !active_;
        update();
        emit toggled(active_);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TRockerSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 keeps the 1 px bezel pen inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    // Bezel.
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(45, 45, 48));
    p.drawRoundedRect(frame, 4, 4);
    const QRectF inner = frame.adjusted(4, 4, -4, -4);
    // The two halves split the inner area at its vertical centre.
    const QRectF top(inner.left(), inner.top(), inner.width(), inner.height() / 2);
    const QRectF bottom(inner.left(), inner.center().y(), inner.width(), inner.height() / 2);
    // The pressed half is the lower, darker one; "on" lights the upper half.
    const QRectF up = active_ ? top : bottom;
    const QRectF down = active_ ? bottom : top;
    QLinearGradient g(up.topLeft(), up.bottomLeft());
    g.setColorAt(0, QColor(235, 235, 235));
    g.setColorAt(1, QColor(170, 170, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(up, 2, 2);
    p.setBrush(QColor(95, 95, 98));
    p.drawRoundedRect(down, 2, 2);
    // The mark of the lit half.
    const QColor mark = active_ ? onColour_ : QColor(120, 120, 120);
    p.setBrush(mark);
    // The mark is centred in the lit half, half as wide as the half and 5 px high.
    const QRectF dot(up.center().x() - up.width() / 4, up.center().y() - 2.5, up.width() / 2, 5);
    p.drawRoundedRect(dot, 2, 2);
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
        p.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 3, 3);
    }
}

// ---------------------------------------------------------------------------
// LED

TLed::TLed(QWidget *parent) : QWidget(parent) {}

void TLed::Set_Lit(bool on)
{
    if (lit_ == on)
        return;
    lit_ = on;
    update();
}

void TLed::Set_Colour(const QColor &c)
{
    colour_ = c;
    update();
}

void TLed::Set_Rectangular(bool on)
{
    rectangular_ = on;
    update();
}

void TLed::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // darker(330) divides the brightness by 3.3, so an unlit LED shows about a third of its
    // colour.
    const QColor off = colour_.darker(330);
    // The gradient's centre sits a fifth of the size up and to the left, which puts the highlight
    // there.
    QRadialGradient g(r.center() - QPointF(r.width() / 5, r.height() / 5), std::max(r.width(), r.height()) * 0.75);
    g.setColorAt(0, lit_ ? colour_.lighter(170) : off.lighter(160));
    g.setColorAt(1, lit_ ? colour_ : off);
    p.setBrush(g);
    p.setPen(QPen(QColor(50, 50, 50), 1));
    if (rectangular_)
        p.drawRoundedRect(r, 2, 2);
    else
        p.drawEllipse(r);
}

// ---------------------------------------------------------------------------
// Knob

TKnob::TKnob(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    caption_ = new QLabel(this);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->hide();
    dial_ = new QDial(this);
    dial_->setNotchesVisible(true);
    dial_->setWrapping(false);
    label_ = new QLabel(this);
    label_->setAlignment(Qt::AlignCenter);
    label_->setObjectName(QStringLiteral("KnobValue"));
    label_->setStyleSheet(QStringLiteral("QLabel#KnobValue { background: #1e1e1e; color: #7CFC7C; border: 1px solid #555;"
                                         " border-radius: 2px; font-family: 'DejaVu Sans Mono'; padding: 0 2px; }"));
    layout->addWidget(caption_);
    layout->addWidget(dial_, 1);
    layout->addWidget(label_);
    connect(dial_, &QDial::valueChanged, this, [this] {
        Update_Label();
        emit positionChanged(Position());
    });
    // The default 0..10 V in steps of 0.01 gives a dial range of 0..1000.
    Setup(0, 10, 0.01, QStringLiteral("V"), 2);
}

void TKnob::Setup(double minimum, double maximum, double step, const QString &unit, int decimals)
{
    min_ = minimum;
    max_ = maximum;
    // A step of 0 or less becomes 1, so the divisions below never divide by 0.
    step_ = step > 0 ? step : 1;
    unit_ = unit;
    decimals_ = decimals;
    // Changing the range can move the dial's value, and the blocker keeps that from emitting
    // positionChanged during setup.
    const QSignalBlocker block(dial_);
    // The dial holds whole steps: (max − min) / step, rounded.
    dial_->setRange(0, static_cast<int>(std::lround((max_ - min_) / step_)));
    dial_->setSingleStep(1);
    dial_->setPageStep(std::max(1, dial_->maximum() / 10));
    dial_->setNotchTarget(std::max(1.0, dial_->maximum() / 20.0));
    Update_Label();
}

double TKnob::Position() const
{
    return min_ + dial_->value() * step_;
}

void TKnob::Set_Position(double value)
{
    // The value is clamped to min..max and converted to whole steps. For example, 2.5 with min 0
    // and step 0.01 gives 250. A changed dial value emits positionChanged here too.
    dial_->setValue(static_cast<int>(std::lround((std::clamp(value, min_, max_) - min_) / step_)));
}

void TKnob::Set_Caption(const QString &text)
{
    caption_->setText(text);
    // An empty caption hides the label, so the layout gives its room to the dial.
    caption_->setVisible(!text.isEmpty());
}

void TKnob::Update_Label()
{
    label_->setText(QString::number(Position(), 'f', decimals_) + (unit_.isEmpty() ? QString() : QLatin1Char(' ') + unit_));
}

// ---------------------------------------------------------------------------
// Gauge

TAnalogGauge::TAnalogGauge(QWidget *parent) : QWidget(parent) {}

void TAnalogGauge::Set_Range(double minimum, double maximum)
{
    if (min_ == minimum && max_ == maximum)
        return;
    min_ = minimum;
    max_ = maximum;
    update();
}

void TAnalogGauge::Set_Value(double v)
{
    if (value_ == v)
        return;
    value_ = v;
    update();
}

void TAnalogGauge::Set_Caption(const QString &text)
{
    caption_ = text;
    update();
}

void TAnalogGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The face is the largest centred square, 4 px smaller than the shorter side.
    const double side = std::min(width(), height()) - 4;
    const QRectF face((width() - side) / 2, (height() - side) / 2, side, side);
    const QPointF c = face.center();
    const double r = side / 2;
    // Bezel and face.
    QRadialGradient bezel(c, r);
    bezel.setColorAt(0.90, QColor(90, 90, 95));
    bezel.setColorAt(1.0, QColor(40, 40, 45));
    p.setPen(Qt::NoPen);
    p.setBrush(bezel);
    p.drawEllipse(face);
    QRadialGradient g(c - QPointF(0, r / 3), r);
    g.setColorAt(0, QColor(255, 255, 255));
    g.setColorAt(1, QColor(215, 222, 230));
    p.setBrush(g);
    p.drawEllipse(face.adjusted(r * 0.08, r * 0.08, -r * 0.08, -r * 0.08));

    // The scale sweeps 270 degrees clockwise from the lower left.
    constexpr double start = 225, sweep = 270;
    const double ri = r * 0.80;
    const auto pointAt = [&](double angleDeg, double radius) {
        const double a = qDegreesToRadians(angleDeg);
        return QPointF(c.x() + radius * std::cos(a), c.y() - radius * std::sin(a));
    };
    // Coloured bands: normal, high, top of the range.
    const QRectF arc(c.x() - ri, c.y() - ri, 2 * ri, 2 * ri);
    const auto band = [&](double from, double to, const QColor &col) {
        p.setPen(QPen(col, r * 0.06, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        // drawArc takes sixteenths of a degree, and a negative span runs clockwise. For example,
        // band 0.75..0.9 starts at 225 − 202.5 = 22.5° and spans −40.5°.
        p.drawArc(arc, static_cast<int>((start - from * sweep) * 16), static_cast<int>(-(to - from) * sweep * 16));
    };
    band(0.0, 0.75, QColor(70, 160, 90));
    band(0.75, 0.9, QColor(235, 185, 40));
    band(0.9, 1.0, QColor(210, 60, 50));
    // Ticks and numbers.
    QFont f = font();
    f.setPixelSize(std::max(8, static_cast<int>(r * 0.12)));
    p.setFont(f);
    const bool ranged = max_ > min_;
    // There are 51 ticks, and every tenth is major, giving six labelled values at 0, 20, 40, 60,
    // 80 and 100 % of the range.
    for (int i = 0; i <= 50; ++i) {
        const double a = start - sweep * i / 50.0;
        const bool major = i % 10 == 0;
        p.setPen(QPen(QColor(40, 40, 40), major ? 2 : 1));
        p.drawLine(pointAt(a, ri * (major ? 0.84 : 0.90)), pointAt(a, ri * 0.97));
        if (major && ranged) {
            const double v = min_ + (max_ - min_) * i / 50.0;
            // Labels get one decimal when the range spans less than 10, otherwise none.
            const QString t = QString::number(v, 'f', std::fabs(max_ - min_) < 10 ? 1 : 0);
            const QPointF at = pointAt(a, ri * 0.68);
            p.drawText(QRectF(at.x() - 25, at.y() - 8, 50, 16), Qt::AlignCenter, t);
        }
    }
    // Caption.
    QFont cf = f;
    cf.setBold(true);
    p.setFont(cf);
    p.setPen(QColor(60, 60, 70));
    // Between the two ends of the scale.
    p.drawText(QRectF(c.x() - r * 0.6, c.y() + r * 0.50, 1.2 * r, r * 0.22), Qt::AlignCenter, caption_);
    // Needle.
    double frac = ranged ? (value_ - min_) / (max_ - min_) : 0;
    // An empty or reversed range, or a non-finite value, puts the needle at the start. Values
    // outside the range stop at either end.
    frac = std::clamp(std::isfinite(frac) ? frac : 0.0, 0.0, 1.0);
    const double a = start - sweep * frac;
    // Only the pointer is red; its counterweight behind the hub takes the
    // hub's colour, or it reads as a second, short needle (at two thirds of
    // the scale when the needle rests at its start).
    QPainterPath pointer;
    pointer.moveTo(pointAt(a, ri * 0.92));
    // The pointer's base lies at ±90° to the needle on a small circle around the hub, which makes
    // a thin triangle.
    pointer.lineTo(pointAt(a + 90, r * 0.04));
    pointer.lineTo(pointAt(a - 90, r * 0.04));
    pointer.closeSubpath();
    QPainterPath counterweight;
    counterweight.moveTo(pointAt(a + 90, r * 0.04));
    counterweight.lineTo(pointAt(a + 180, r * 0.15));
    counterweight.lineTo(pointAt(a - 90, r * 0.04));
    counterweight.closeSubpath();
    const QColor hub(50, 50, 55);
    p.setPen(Qt::NoPen);
    p.setBrush(hub);
    p.drawPath(counterweight);
    p.setBrush(QColor(200, 30, 30));
    p.drawPath(pointer);
    p.setBrush(hub);
    p.drawEllipse(c, r * 0.07, r * 0.07);
}

// ---------------------------------------------------------------------------
// Motor

TMotorPicture::TMotorPicture(QWidget *parent) : QWidget(parent) {}

void TMotorPicture::Set_Running(bool on)
{
    if (running_ == on)
        return;
    running_ = on;
    update();
}

void TMotorPicture::Advance()
{
    if (!running_)
        return;
    // Each call turns the fan 20°, wrapping at 360.
    angle_ = (angle_ + 20) % 360;
    // Only the fan turns; the motor around it stays as painted.
    update(Fan_Rect());
}

QPointF TMotorPicture::Fan_Centre() const
{
    // Fan_Rect and paintEvent both use these fractions, so the repaint area stays on the drawn
    // fan.
    return {width() * 0.15, height() * 0.53};
}

double TMotorPicture::Fan_Radius() const
{
    return std::min(width() * 0.14, height() * 0.30);
}

QRect TMotorPicture::Fan_Rect() const
{
    // The cover's outline is drawn with a pen of one pixel around the radius.
    const QPointF c = Fan_Centre();
    const double r = Fan_Radius() + 2;
    // toAlignedRect rounds outward, so the whole antialiased edge is inside the repaint area.
    return QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r).toAlignedRect();
}

void TMotorPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    // Base plate and feet.
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(70, 70, 75));
    p.drawRect(QRectF(w * 0.18, h * 0.82, w * 0.60, h * 0.08));
    // Shaft.
    p.setBrush(QColor(180, 180, 185));
    p.drawRect(QRectF(w * 0.82, h * 0.47, w * 0.16, h * 0.08));
    // Body with cooling ribs.
    const QRectF body(w * 0.22, h * 0.22, w * 0.56, h * 0.62);
    QLinearGradient g(body.topLeft(), body.bottomLeft());
    g.setColorAt(0, QColor(90, 130, 190));
    g.setColorAt(0.5, QColor(45, 85, 150));
    g.setColorAt(1, QColor(25, 50, 100));
    p.setBrush(g);
    p.drawRoundedRect(body, 6, 6);
    p.setPen(QPen(QColor(20, 40, 80), 1));
    for (int i = 1; i < 8; ++i) {
        const double x = body.left() + body.width() * i / 8.0;
        p.drawLine(QPointF(x, body.top() + 4), QPointF(x, body.bottom() - 4));
    }
    // Terminal box.
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(60, 95, 160));
    p.drawRect(QRectF(w * 0.40, h * 0.10, w * 0.20, h * 0.14));
    // Fan cover at the back with the fan seen through it.
    const QPointF c = Fan_Centre();
    const double r = Fan_Radius();
    p.setBrush(QColor(35, 35, 38));
    p.drawEllipse(c, r, r);
    // save and restore keep the rotation to the blades, so the hub and grille are drawn unrotated.
    p.save();
    p.translate(c);
    p.rotate(angle_);
    p.setPen(Qt::NoPen);
    p.setBrush(running_ ? QColor(230, 230, 235) : QColor(160, 160, 165));
    // Four blades are drawn 90° apart by rotating the painter after each one.
    for (int i = 0; i < 4; ++i) {
        p.drawEllipse(QRectF(-r * 0.18, -r * 0.9, r * 0.36, r * 0.85));
        p.rotate(90);
    }
    p.restore();
    p.setBrush(QColor(90, 90, 95));
    p.drawEllipse(c, r * 0.18, r * 0.18);
    // Cover grille.
    p.setPen(QPen(QColor(20, 20, 20, 160), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.6, r * 0.6);
    p.drawEllipse(c, r, r);
}

// ---------------------------------------------------------------------------
// Seven-segment displays

void Setup_Seven_Segment(QLCDNumber *display, int digits, const QColor &colour)
{
    display->setDigitCount(digits);
    display->setSegmentStyle(QLCDNumber::Flat);
    display->setFrameShape(QFrame::Box);
    display->setFrameShadow(QFrame::Sunken);
    display->setLineWidth(2);
    display->setSmallDecimalPoint(false);
    display->setAutoFillBackground(true);
    QPalette pal = display->palette();
    pal.setColor(QPalette::Window, QColor(20, 20, 20));
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Light, colour.lighter(130));
    pal.setColor(QPalette::Dark, QColor(70, 70, 70));
    display->setPalette(pal);
}

QString Seven_Segment_Text(double value, int decimals, bool powered)
{
    // An unpowered display gets empty text and shows nothing.
    if (!powered)
        return QString();
    // NaN or infinity shows 0, and decimals are held to 0..4.
    return QString::number(std::isfinite(value) ? value : 0.0, 'f', std::clamp(decimals, 0, 4));
}

void Show_Seven_Segment(QLCDNumber *display, double value, int decimals, bool powered)
{
    display->display(Seven_Segment_Text(value, decimals, powered));
}
