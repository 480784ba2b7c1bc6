#pragma once
// Paints the operator's display model: the text cells, the edit line, the
// icons, the mode symbols, the separators and the message panel, in the
// display's own colour. Only the part of the display that changed is
// repainted.

#include "LcdModel.h"

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>

class LcdWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int DisplayWidth = 253;
    static constexpr int DisplayHeight = 140;
    static const QColor Background; // RGB 148, 212, 218
    static const QColor Ink;

    explicit LcdWidget(LcdModel *model, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {DisplayWidth, DisplayHeight}; }

    // Where each part of the display is drawn (widget coordinates).
    static QRect Area_Rect(LcdArea area);
    static QRect Line_Cell_Rect(int line, int cell);    // line 1..5, cell 1..24
    static QRect Monitor_Cell_Rect(int line, int cell); // line 1..2, cell 1..18
    static QRect Edit_Cell_Rect(int cell);              // CH01..CH11
    static QRect Unit_Cell_Rect(int cell);              // Unit01..Unit06
    static QRect Slot_Rect(int slot);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Paint_Icons(QPainter &p);
    void Paint_Symbol(QPainter &p);
    void Paint_Edit(QPainter &p);

    QPointer<LcdModel> model_;
    QFont cellFont_, editFont_, iconFont_, commentFont_;
};
