#pragma once
// The picture of the digital operator: the housing, the display, the LEDs
// and the keys. A key pressed with the mouse goes to the operator model;
// UP and DOWN repeat while held, RUN acts on the press and on the click.

#include "LcdWidget.h"
#include "Operator.h"

#include <QPointer>
#include <QWidget>

class OperatorPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelWidth = 300;
    static constexpr int PanelHeight = 500;

    explicit OperatorPanel(TOperator *op, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {PanelWidth, PanelHeight}; }

    LcdWidget *Display() const { return lcd_; }
    // Where a key is on the picture.
    static QRect Key_Rect(OperatorKey key);
    // The key under a point, or false.
    static bool Key_At(const QPoint &pos, OperatorKey &key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The LEDs of the picture: ALM, DRV, FOUT, and those in LO/RE and RUN.
    enum Led { Led_Alarm, Led_Drive, Led_FrequencyOut, Led_Local, Led_Run, Led_Count };
    static QPointF Led_Centre(Led led);
    static QRect Led_Rect(Led led);
    bool Led_Lit(Led led) const;
    // Repaints the LEDs whose state differs from the picture's.
    void Indicators_Changed();
    bool shownLit_[Led_Count] = {};

    void Paint_Key(QPainter &p, OperatorKey key) const;
    void Paint_Led(QPainter &p, const QPointF &centre, bool lit, const QColor &colour) const;

    QPointer<TOperator> op_;
    LcdWidget *lcd_ = nullptr;
    bool pressed_ = false;
    OperatorKey pressedKey_ = OperatorKey::Up;
};
