#include "WindowConventions.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextEdit>
#include <vector>

namespace {

// An empty title would be replaced by the program's name; a blank is shown as
// nothing.
const QString EmptyCaption = QStringLiteral(" ");

bool Usable(const QAbstractButton *b)
{
    return b && b->isVisible() && b->isEnabled();
}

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

bool Text_Editor(const QWidget *widget)
{
    return qobject_cast<const QTextEdit *>(widget) || qobject_cast<const QPlainTextEdit *>(widget);
}

class TProgramStyle : public QProxyStyle {
public:
    TProgramStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Text editors get a frame wide enough for a mark that can be seen.
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_DefaultFrameWidth && Text_Editor(widget))
            return 2;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    // A focused tool button is marked too: raised alone it would look as a
    // button that is switched on.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_ToolButton && (option->state & State_HasFocus))
            Draw_Focus_Dots(option, painter, 2);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (!(option->state & State_HasFocus))
            return;
        if (element == CE_PushButton) {
            Draw_Focus_Dots(option, painter, 4);
        } else if (element == CE_ShapedFrame && Text_Editor(widget)) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setPen(QPen(option->palette.color(QPalette::Highlight), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->drawRect(option->rect.adjusted(1, 1, -2, -2));
            painter->restore();
        }
    }
};

// Return and Escape of one dialog, seen after the focused control has had
// its chance (a field or an open list keeps the keys it uses).
class TDialogKeys : public QObject {
public:
    explicit TDialogKeys(QDialog *dialog) : QObject(dialog), dialog_(dialog)
    {
        setObjectName(QStringLiteral("DialogKeys"));
        dialog->installEventFilter(this);
    }

    QPointer<QPushButton> DefaultButton;
    std::vector<QPointer<QAbstractButton>> CancelButtons;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != dialog_ || event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return Press_Return();
        case Qt::Key_Escape:
            return Press_Escape();
        default:
            return false;
        }
    }

private:
    bool Press_Return()
    {
        // A focused button that is no check box or radio button is pressed;
        // otherwise the default button.
        auto *focused = qobject_cast<QAbstractButton *>(dialog_->focusWidget());
        if (focused && !qobject_cast<QCheckBox *>(focused) && !qobject_cast<QRadioButton *>(focused) && Usable(focused)) {
            focused->click();
            return true;
        }
        if (Usable(DefaultButton)) {
            DefaultButton->click();
            return true;
        }
        return false;
    }

    bool Press_Escape()
    {
        if (CancelButtons.empty())
            return false; // the dialog's own reject
        for (const QPointer<QAbstractButton> &b : CancelButtons)
            if (Usable(b)) {
                b->click();
                return true;
            }
        return true; // the cancel button is off: Escape does nothing either
    }

    QDialog *dialog_;
};

} // namespace

void Set_Program_Identity(const QString &applicationName)
{
    QCoreApplication::setApplicationName(applicationName);
}

QStyle *Program_Style()
{
    return new TProgramStyle;
}

void Set_Caption(QWidget *window, const QString &caption)
{
    window->setWindowTitle(caption.isEmpty() ? EmptyCaption : caption);
}

QString Caption(const QWidget *window)
{
    const QString title = window->windowTitle();
    return title == EmptyCaption ? QString() : title;
}

void Set_Fixed_Dialog(QDialog *dialog, const QString &caption, TTitleButtons buttons, QSize size, bool staysOnTop)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (buttons == TTitleButtons::Close)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (staysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    dialog->setWindowFlags(flags);
    dialog->setSizeGripEnabled(false);
    if (size.isValid())
        dialog->setFixedSize(size);
    else if (dialog->layout())
        dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
    else
        dialog->setFixedSize(dialog->size());
    Set_Caption(dialog, caption);
}

void Set_Dialog_Keys(QDialog *dialog, QPushButton *defaultButton, std::initializer_list<QAbstractButton *> cancelButtons)
{
    auto *keys = dialog->findChild<TDialogKeys *>(QStringLiteral("DialogKeys"), Qt::FindDirectChildrenOnly);
    if (!keys)
        keys = new TDialogKeys(dialog);
    keys->DefaultButton = defaultButton;
    keys->CancelButtons.assign(cancelButtons.begin(), cancelButtons.end());
    // A focused push button takes Return itself.
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        b->setAutoDefault(true);
    if (defaultButton)
        defaultButton->setDefault(true);
    for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>())
        view->setTabKeyNavigation(false);
}

void Set_Tab_Order(std::initializer_list<QWidget *> chain)
{
    QWidget *previous = nullptr;
    for (QWidget *w : chain) {
        if (previous && w)
            QWidget::setTabOrder(previous, w);
        if (w)
            previous = w;
    }
}

std::function<void(const QString &topic)> Help_Opener;

void Set_Help_Key(QWidget *window, std::function<void()> help)
{
    auto *key = new QShortcut(QKeySequence::HelpContents, window);
    key->setObjectName(QStringLiteral("HelpKey"));
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, std::move(help));
}

void Set_Help_Topic(QWidget *window, const QString &topic)
{
    Set_Help_Key(window, [topic] {
        if (Help_Opener)
            Help_Opener(topic);
    });
}
