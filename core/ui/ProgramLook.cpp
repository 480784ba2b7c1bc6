#include "ProgramLook.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGraphicsView>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QStyle>
#include <QStyleFactory>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The dotted focus frame, inset from the control's edge.
void Draw_Focus_Dots(const QStyleOption *option, QPainter *painter, int inset)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(option->palette.color(QPalette::ButtonText), 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option->rect.adjusted(inset, inset, -inset - 1, -inset - 1));
    painter->restore();
}

// The controls framed like a line edit, whose frame shows the focus: text
// editors, grids, lists and trees (empty, they show no current cell), and
// pictures one scrolls and works with keys (a print preview's page).
bool Framed_Focus(const QWidget *widget)
{
    return qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget) ||
           qobject_cast<const QAbstractItemView *>(widget) || qobject_cast<const QGraphicsView *>(widget);
}

// A label Tab reaches (a link) is marked round its text, not across the
// room its layout gives it.
QRect Label_Text_Rect(const QStyleOption *option, const QLabel *label)
{
    return QStyle::alignedRect(option->direction, label->alignment(), label->sizeHint().boundedTo(option->rect.size()),
                               option->rect);
}

// Fusion with two changes. A mark on the control that has the focus where
// Fusion draws none: a dotted frame inside a focused push or tool button (the
// default button looks the same with and without the focus otherwise) and
// round a focused link, and a highlighted frame round a focused text editor,
// grid, list, tree or scrolled picture, as round a focused line edit; a
// focused combo box is framed so as soon as it has the focus, not only once a
// key has moved the focus in its window (the arrow keys change its value).
// Every other focus frame (tabs, check boxes, radio buttons) shows as soon as
// its control has the focus too: a window opens with its focus marked, before
// any key was pressed in it.
// And a scroll bar's handle darker than its groove: Fusion draws it lighter,
// which on the light palette reads as a hole rather than the part to drag.
class TProgramStyle final : public QProxyStyle {
public:
    TProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // They get a frame wide enough for a mark that can be seen.
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_DefaultFrameWidth && Framed_Focus(widget))
            return 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    // Fusion draws a focus frame (tabs, check boxes, radio buttons) only once
    // a key has moved the focus in the window: every window of the program
    // counts as such each time it shows, so it opens with its focus marked.
    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        if (widget->isWindow())
            widget->installEventFilter(this);
    }

    void unpolish(QWidget *widget) override
    {
        widget->removeEventFilter(this);
        QProxyStyle::unpolish(widget);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            static_cast<QWidget *>(watched)->setAttribute(Qt::WA_KeyboardFocusChange);
        return QProxyStyle::eventFilter(watched, event);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control == CC_ScrollBar && bar && (bar->subControls & SC_ScrollBarSlider)) {
            Draw_Scroll_Bar(bar, painter, widget);
            return;
        }
        const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
        if (control == CC_ComboBox && combo && (combo->state & State_HasFocus)) {
            QStyleOptionComboBox marked(*combo);
            marked.state |= State_KeyboardFocusChange;
            QProxyStyle::drawComplexControl(control, &marked, painter, widget);
            return;
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        // A focused tool button is marked too: raised alone it would look as a
        // button that is switched on.
        if (control == CC_ToolButton && (option->state & State_HasFocus))
            Draw_Focus_Dots(option, painter, 2);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (!(option->state & State_HasFocus))
            return;
        const auto *label = qobject_cast<const QLabel *>(widget);
        if (element == CE_PushButton) {
            Draw_Focus_Dots(option, painter, 4);
        } else if (element == CE_ShapedFrame && label && (label->focusPolicy() & Qt::TabFocus)) {
            QStyleOption around(*option);
            around.rect = Label_Text_Rect(option, label);
            Draw_Focus_Dots(&around, painter, 0);
        } else if (element == CE_ShapedFrame && Framed_Focus(widget)) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setPen(QPen(option->palette.color(QPalette::Highlight), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->drawRect(option->rect.adjusted(1, 1, -2, -2));
            painter->restore();
        }
    }

private:
    void Draw_Scroll_Bar(const QStyleOptionSlider *bar, QPainter *painter, const QWidget *widget) const
    {
        QStyleOptionSlider rest(*bar);
        rest.subControls &= ~SC_ScrollBarSlider;
        QProxyStyle::drawComplexControl(CC_ScrollBar, &rest, painter, widget);

        const QRect handle = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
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
