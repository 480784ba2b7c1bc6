#pragma once
// The instruments of the simulator's panel, painted by the program: a rocker
// switch, a knob with its value label, an LED, a round gauge and the motor
// with its turning fan; seven-segment displays are QLCDNumber, set up by
// Setup_Seven_Segment. Each holds only what it shows; the window reads and
// sets them from the simulation state.

#include <QColor>
#include <QDial>
#include <QLCDNumber>
#include <QLabel>
#include <QWidget>

// A rocker switch: click to toggle; the lit half shows the position.
class TRockerSwitch : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool active READ Active WRITE Set_Active NOTIFY toggled)
public:
    explicit TRockerSwitch(QWidget *parent = nullptr);
    bool Active() const { return active_; }
    // Sets the position without a toggled signal.
    void Set_Active(bool on);
    // The colour of the "on" half (green by default).
    void Set_On_Colour(const QColor &c);
    QSize sizeHint() const override { return {34, 52}; }

signals:
    void toggled(bool on);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool active_ = false;
    QColor onColour_{40, 170, 60};
};

// A round indicator lamp.
class TLed : public QWidget {
    Q_OBJECT
public:
    explicit TLed(QWidget *parent = nullptr);
    bool Lit() const { return lit_; }
    void Set_Lit(bool on);
    void Set_Colour(const QColor &c);
    QColor Colour() const { return colour_; }
    // A rectangular lamp (the output relays).
    void Set_Rectangular(bool on);
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool lit_ = false;
    bool rectangular_ = false;
    QColor colour_{40, 200, 60};
};

// A knob over a scale from minimum to maximum with its value label
// ("5.00 V"). The position is a value in engineering units; the dial works in
// steps of the given size.
class TKnob : public QWidget {
    Q_OBJECT
public:
    TKnob(QWidget *parent = nullptr);
    // Range, step, unit text and decimals of the label.
    void Setup(double minimum, double maximum, double step, const QString &unit, int decimals);
    double Position() const;
    void Set_Position(double value);
    QDial *Dial() const { return dial_; }
    QLabel *Value_Label() const { return label_; }
    // The caption shown above the knob.
    void Set_Caption(const QString &text);

signals:
    void positionChanged(double value);

private:
    void Update_Label();
    QLabel *caption_ = nullptr;
    QDial *dial_ = nullptr;
    QLabel *label_ = nullptr;
    double min_ = 0, max_ = 10, step_ = 0.01;
    QString unit_;
    int decimals_ = 2;
};

// A round gauge with a scale from Minimum to Maximum and a needle; the value
// is kept as set (a value outside the range puts the needle at the end).
class TAnalogGauge : public QWidget {
    Q_OBJECT
public:
    explicit TAnalogGauge(QWidget *parent = nullptr);
    void Set_Range(double minimum, double maximum);
    void Set_Value(double v);
    double Value() const { return value_; }
    double Minimum() const { return min_; }
    double Maximum() const { return max_; }
    void Set_Caption(const QString &text);
    QSize sizeHint() const override { return {180, 180}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double value_ = 0, min_ = 0, max_ = 0;
    QString caption_;
};

// The motor picture: a motor body with a fan that turns while the motor
// runs; the turn advances one step at each Advance() call.
class TMotorPicture : public QWidget {
    Q_OBJECT
public:
    explicit TMotorPicture(QWidget *parent = nullptr);
    void Set_Running(bool on);
    bool Running() const { return running_; }
    // One step of the fan (called by the window's display refresh); only the
    // fan is painted again.
    void Advance();
    int Fan_Angle() const { return angle_; }
    // Where the fan and its cover are painted.
    QRect Fan_Rect() const;
    QSize sizeHint() const override { return {150, 100}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointF Fan_Centre() const;
    double Fan_Radius() const;
    bool running_ = false;
    int angle_ = 0;
};

// A seven-segment display in the panel's style: flat segments, lit in the
// given colour on a dark face, digits as given.
void Setup_Seven_Segment(QLCDNumber *display, int digits, const QColor &colour = QColor(255, 60, 40));
// Shows the value with the decimals; a powered-off display shows blanks.
void Show_Seven_Segment(QLCDNumber *display, double value, int decimals, bool powered = true);
// The text Show_Seven_Segment gives the display.
QString Seven_Segment_Text(double value, int decimals, bool powered = true);
