#include "ProgramLook.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionSlider>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Fusion draws a scroll bar's handle lighter than its groove, which on the
// light palette reads as a hole rather than the part to drag: the handle is
// drawn here in a darker shade of the button colour, the rest by Fusion.
class TProgramStyle final : public QProxyStyle {
public:
    TProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !bar || !(bar->subControls & SC_ScrollBarSlider)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        QStyleOptionSlider rest(*bar);
        rest.subControls &= ~SC_ScrollBarSlider;
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);

        const QRect handle = subControlRect(control, bar, SC_ScrollBarSlider, widget);
        if (handle.isEmpty())
            return;
        const QColor button = bar->palette.color(QPalette::Button);
        const bool active = bar->activeSubControls & SC_ScrollBarSlider;
        int shade = 130;
        if (!(bar->state & State_Enabled))
            shade = 112;
        else if (active && (bar->state & State_Sunken))
            shade = 150;
        else if (active && (bar->state & State_MouseOver))
            shade = 140;
        painter->save();
        painter->setPen(button.darker(shade + 40));
        painter->setBrush(button.darker(shade));
        painter->drawRect(handle.adjusted(1, 1, -2, -2));
        painter->restore();
    }
};

} // namespace

QStyle *Create_Program_Style()
{
    return new TProgramStyle;
}

QPalette Program_Palette(const QStyle *style)
{
    QPalette pal = style->standardPalette();
    pal.setColor(QPalette::Window, QColor(0xe9, 0xf0, 0xf9));
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, QColor(0xf2, 0xf6, 0xfc));
    pal.setColor(QPalette::Button, QColor(0xe4, 0xec, 0xf7));
    pal.setColor(QPalette::Highlight, QColor(0x3d, 0x7b, 0xc9));
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::ToolTipBase, QColor(0xff, 0xfb, 0xe8));
    pal.setColor(QPalette::ToolTipText, QColor(0x15, 0x42, 0x8b));
    return pal;
}

void Apply_Program_Look(QApplication &app)
{
    app.setStyle(Create_Program_Style());
    app.setPalette(Program_Palette(app.style()));
}
