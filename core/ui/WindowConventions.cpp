#include "WindowConventions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <vector>

namespace {

// An empty title would be replaced by the program's name; a blank is shown as
// nothing.
const QString EmptyCaption = QStringLiteral(" ");

bool Usable(const QAbstractButton *b)
{
    return b && b->isVisible() && b->isEnabled();
}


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
    bool EscapeIgnored = false;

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
        if (EscapeIgnored)
            return true;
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

// Ctrl+Tab and Ctrl+Shift+Tab go on from a list to the page control around
// it, as from every other control: a list that is not typed in would take
// the Tab for a letter to look for among its entries, and keep the keys.
class TPageKeysPass : public QObject {
public:
    explicit TPageKeysPass(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("PageKeysPass")); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) || !(key->modifiers() & Qt::ControlModifier))
            return false;
        // Unseen by the list and not taken: the event goes on to its parents.
        key->ignore();
        return true;
    }
};

} // namespace

void Set_Program_Identity(const QString &applicationName)
{
    QCoreApplication::setApplicationName(applicationName);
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

namespace {

QMargins Frame_Of(const QWidget *w)
{
    const QWindow *handle = w ? w->windowHandle() : nullptr;
    return handle ? handle->frameMargins() : QMargins();
}

// The system's frame around window: its own once the window manager framed
// it, else the owner's or another shown window's (one manager draws them all).
QMargins Frame_Margins(const QWidget *window, const QWidget *owner)
{
    QMargins m = Frame_Of(window);
    if (m.isNull())
        m = Frame_Of(owner);
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (!m.isNull())
            break;
        if (w != window && w->isVisible())
            m = Frame_Of(w);
    }
    return m;
}

int Within(int start, int length, int areaStart, int areaLength)
{
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

// Every show of a fixed dialog: after the dialog's own show handling (which
// may fill lists and turn pages, and so change its size) and before the
// system maps it, the dialog takes its final size and its place. The dialog's
// window announces its show between the two, so that is where it is placed.
class TDialogPlacement : public QObject {
public:
    explicit TDialogPlacement(QDialog *dialog) : QObject(dialog), dialog_(dialog)
    {
        setObjectName(QStringLiteral("DialogPlacement"));
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (watched == dialog_ && !event->spontaneous()) {
            // A dialog moved by the program before its show keeps that place.
            movedBefore_ = dialog_->testAttribute(Qt::WA_Moved);
            QWindow *handle = dialog_->windowHandle();
            if (handle && handle != window_) {
                window_ = handle;
                handle->installEventFilter(this);
            }
            pending_ = true;
        } else if (watched == window_ && pending_) {
            pending_ = false;
            // A control whose size changed asks its own layout first, and that
            // one the next outer one, each by a posted request: all of them
            // are answered before the dialog's own layout gives its size.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (QLayout *layout = dialog_->layout())
                layout->activate();
            if (!movedBefore_ && !dialog_->testAttribute(Qt::WA_Moved)) {
                Centre_Window(dialog_, dialog_->parentWidget());
                // Not a place of the program's choosing: the next show places it again.
                dialog_->setAttribute(Qt::WA_Moved, false);
            }
        }
        return false;
    }

private:
    QDialog *dialog_;
    QPointer<QWindow> window_;
    bool pending_ = false;
    bool movedBefore_ = false;
};

} // namespace

void Centre_Window(QWidget *window, const QWidget *owner)
{
    const QWidget *over = owner ? owner->window() : nullptr;
    if (over && (over == window || !over->isVisible()))
        over = nullptr;
    QScreen *screen = over ? over->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins m = Frame_Margins(window, over);
    QRect client(QPoint(), window->size());
    client.moveCenter(over ? over->geometry().center() : area.center());
    const QRect frame = client.marginsAdded(m);
    const QPoint shift(Within(frame.left(), frame.width(), area.left(), area.width()) - frame.left(),
                       Within(frame.top(), frame.height(), area.top(), area.height()) - frame.top());
    // The client area is placed, so the system puts the frame around it
    // wherever its own frame turns out to be. The size stays the window's own.
    const bool resized = window->testAttribute(Qt::WA_Resized);
    window->setGeometry(client.translated(shift));
    window->setAttribute(Qt::WA_Resized, resized);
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
    if (!dialog->findChild<TDialogPlacement *>(QStringLiteral("DialogPlacement"), Qt::FindDirectChildrenOnly))
        new TDialogPlacement(dialog);
}

namespace {

bool Stays_On_Top(const QWidget *w)
{
    return w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace

QWidget *Top_Window(const QWidget *self)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (modal && modal != self && Stays_On_Top(modal))
        return modal;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != self && w->isVisible() && Stays_On_Top(w))
            return w;
    if (modal && modal != self)
        return modal;
    QWidget *active = QApplication::activeWindow();
    return active != self ? active : nullptr;
}

Above_Top_Window::Above_Top_Window(QWidget *dialog)
    : dialog_(dialog), home_(dialog->parentWidget()), flags_(dialog->windowFlags())
{
    QWidget *top = Top_Window(dialog);
    if (!top)
        return;
    Qt::WindowFlags shown = flags_;
    if (Stays_On_Top(top))
        shown |= Qt::WindowStaysOnTopHint;
    if (top != home_ || shown != flags_)
        dialog->setParent(top, shown);
}

Above_Top_Window::~Above_Top_Window()
{
    if (dialog_ && (dialog_->parentWidget() != home_ || dialog_->windowFlags() != flags_))
        dialog_->setParent(home_, flags_);
}

namespace {

// The key handler of a dialog, made at the first call.
TDialogKeys *Dialog_Keys(QDialog *dialog)
{
    auto *keys = dialog->findChild<TDialogKeys *>(QStringLiteral("DialogKeys"), Qt::FindDirectChildrenOnly);
    return keys ? keys : new TDialogKeys(dialog);
}

} // namespace

void Set_Escape_Ignored(QDialog *dialog)
{
    Dialog_Keys(dialog)->EscapeIgnored = true;
}

void Set_Dialog_Keys(QDialog *dialog, QPushButton *defaultButton, std::initializer_list<QAbstractButton *> cancelButtons)
{
    TDialogKeys *keys = Dialog_Keys(dialog);
    keys->DefaultButton = defaultButton;
    keys->CancelButtons.assign(cancelButtons.begin(), cancelButtons.end());
    // A focused push button takes Return itself.
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        b->setAutoDefault(true);
    if (defaultButton)
        defaultButton->setDefault(true);
    Set_Tab_Leaves_Grids(dialog);
    Set_Page_Keys_Leave_Lists(dialog);
    Keep_Focus_On_Shown_Pages(dialog);
}

void Set_Page_Keys_Leave_Lists(QWidget *window)
{
    auto *pass = window->findChild<TPageKeysPass *>(QStringLiteral("PageKeysPass"), Qt::FindDirectChildrenOnly);
    if (!pass)
        pass = new TPageKeysPass(window);
    // Installed again, a filter is still there once.
    for (QComboBox *list : window->findChildren<QComboBox *>())
        list->installEventFilter(pass);
}

void Set_Tab_Leaves_Grids(QWidget *window)
{
    for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>())
        view->setTabKeyNavigation(false);
}

void Hide_Page_Tabs(QTabWidget *pages)
{
    pages->tabBar()->hide();
    pages->tabBar()->setFocusPolicy(Qt::NoFocus);
    // The window turns these pages itself; Ctrl+Tab would open a page
    // without the command that leads there.
    if (!pages->findChild<TPageKeysPass *>(QStringLiteral("PageKeysPass"), Qt::FindDirectChildrenOnly))
        pages->installEventFilter(new TPageKeysPass(pages));
}

namespace {

bool Shown_Tab_Stop(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isEnabled() &&
           w->isVisibleTo(w->window());
}

} // namespace

QWidget *First_Tab_Stop(QWidget *area)
{
    if (!area)
        return nullptr;
    // The Tab order is the window's focus chain, which starts at the window.
    QWidget *window = area->window();
    QWidget *w = window;
    do {
        if ((w == area || area->isAncestorOf(w)) && Shown_Tab_Stop(w))
            return w;
        w = w->nextInFocusChain();
    } while (w && w != window);
    return nullptr;
}

void Focus_Shown_Control(QWidget *area, QWidget *preferred)
{
    QWidget *target = preferred && Shown_Tab_Stop(preferred) ? preferred : First_Tab_Stop(area);
    if (!target && area)
        target = First_Tab_Stop(area->window());
    if (target)
        target->setFocus(Qt::TabFocusReason);
}

void Keep_Focus_On_Shown_Pages(QWidget *window)
{
    static const char *const Watched = "k9FocusOnShownPage";
    for (QStackedWidget *pages : window->findChildren<QStackedWidget *>()) {
        if (pages->property(Watched).toBool())
            continue;
        pages->setProperty(Watched, true);
        QObject::connect(pages, &QStackedWidget::currentChanged, pages, [pages] {
            QWidget *focus = pages->window()->focusWidget();
            if (focus && pages->isAncestorOf(focus) && !focus->isVisibleTo(focus->window()))
                Focus_Shown_Control(pages->currentWidget());
        });
    }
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

namespace {

// F1 that no window's own help command took: the key reaches the focused
// control only when no shortcut of the window matched.
class TProgramHelpKey : public QObject {
public:
    explicit TProgramHelpKey(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("ProgramHelpKey")); }
    QString Topic;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window system's key goes to the window first and then to the
        // focused control: only the control's copy counts.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (!Help_Opener || Topic.isEmpty())
            return false;
        Help_Opener(Topic);
        return true;
    }
};

} // namespace

void Set_Help_For_Every_Window(const QString &topic)
{
    auto *handler = qApp->findChild<TProgramHelpKey *>(QStringLiteral("ProgramHelpKey"), Qt::FindDirectChildrenOnly);
    if (!handler) {
        handler = new TProgramHelpKey(qApp);
        qApp->installEventFilter(handler);
    }
    handler->Topic = topic;
}

void Set_Help_Topic(QWidget *window, const QString &topic)
{
    Set_Help_Key(window, [topic] {
        if (Help_Opener)
            Help_Opener(topic);
    });
}

namespace {

// Shift+F10 on any control: the request for its context menu that the
// window system makes of the menu key, at the same place (the text cursor
// of a text field, else the middle of the control).
class TContextMenuKey : public QObject {
public:
    explicit TContextMenuKey(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("ContextMenuKey")); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
            return false;
        QWidget *control = QApplication::focusWidget();
        if (!control || QApplication::activePopupWidget() || !control->isEnabled())
            return false;
        const QRect cursor = control->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QPoint at = cursor.isValid() ? cursor.center() : control->rect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, at, control->mapToGlobal(at), key->modifiers());
        QApplication::sendEvent(control, &request);
        return true;
    }
};

// Return, Enter and Space on a link label open its link.
class TLinkKeys : public QObject {
public:
    explicit TLinkKeys(QLabel *label) : QObject(label), label_(label)
    {
        setObjectName(QStringLiteral("LinkKeys"));
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != label_ || event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter && key->key() != Qt::Key_Space)
            return false;
        static const QRegularExpression href(QStringLiteral("<a\\s[^>]*href\\s*=\\s*[\"']([^\"']*)[\"']"),
                                             QRegularExpression::CaseInsensitiveOption);
        emit label_->linkActivated(href.match(label_->text()).captured(1));
        return true;
    }

private:
    QLabel *label_;
};

} // namespace

void Set_Context_Menu_Key()
{
    if (qApp->findChild<TContextMenuKey *>(QStringLiteral("ContextMenuKey"), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new TContextMenuKey(qApp));
}

void Set_Link_Keys(QLabel *label)
{
    // The label's own keyboard access to links would take a second Tab
    // inside the label before the link could be opened.
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    label->setFocusPolicy(Qt::StrongFocus);
    if (!label->findChild<TLinkKeys *>(QStringLiteral("LinkKeys"), Qt::FindDirectChildrenOnly))
        new TLinkKeys(label);
}

void Set_Tool_Bar_Tab_Stops(QWidget *window)
{
    for (QToolBar *bar : window->findChildren<QToolBar *>())
        for (QAction *a : bar->actions())
            if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
                b->setFocusPolicy(Qt::TabFocus);
}
