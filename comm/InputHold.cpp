#include "InputHold.h"

#include "LinkWait.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QBasicTimer>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QThread>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace {

bool Is_Key(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease;
}

bool Is_Pointer(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: return true;
    default: return false;
    }
}

QWindow *Window_Of(const QWidget *widget)
{
    return widget ? widget->window()->windowHandle() : nullptr;
}

// The window a window belongs to: its parent, else the window it stands
// over (a dialog's owner).
QWindow *Owner_Of(const QWindow *window)
{
    return window->parent() ? window->parent() : window->transientParent();
}

// Whether the topmost modal window keeps `window` from the user's input, by
// Qt's own rule: never the modal window itself and the windows it holds; an
// application-modal one every other window, a window-modal one the windows
// it belongs to.
bool Blocked(const QWindow *window)
{
    const QWindow *modal = QGuiApplication::modalWindow();
    if (!modal || window == modal || modal->isAncestorOf(window, QWindow::IncludeTransients))
        return false;
    if (modal->modality() != Qt::WindowModal)
        return true;
    for (const QWindow *owner = Owner_Of(modal); owner; owner = Owner_Of(owner))
        for (const QWindow *w = window; w; w = Owner_Of(w))
            if (w == owner)
                return true;
    return false;
}

bool Window_Open(const QWindow *window)
{
    return window && window->isVisible();
}

// The window an event came to and the windows it belongs to, nearest first;
// any of them may close, or go, before the event's turn comes.
using Window_Chain = std::vector<QPointer<QWindow>>;

Window_Chain Chain_Of(QWindow *window)
{
    Window_Chain chain;
    for (QWindow *w = window; w; w = Owner_Of(w))
        chain.emplace_back(w);
    return chain;
}

// Where a key typed now goes: into the open popup; else the window with the
// focus; else the modal dialog (one opened a moment ago may not have the
// window system's focus yet); else the nearest open window of those the key
// came to (a dialog the key before closed hands the keys to its owner).
QWindow *Key_Target(const Window_Chain &cameTo)
{
    if (QWindow *popup = Window_Of(QApplication::activePopupWidget()); Window_Open(popup))
        return popup;
    if (QWindow *focus = QGuiApplication::focusWindow(); Window_Open(focus) && !Blocked(focus))
        return focus;
    if (QWindow *modal = Window_Of(QApplication::activeModalWidget()); Window_Open(modal))
        return modal;
    for (const QPointer<QWindow> &w : cameTo)
        if (Window_Open(w) && !Blocked(w))
            return w;
    return nullptr;
}

// The window under the pointer now: the open popup takes the pointer; a modal
// dialog opened a moment ago may not be in the window system's stacking yet;
// then the window the window system finds there. Where it tells nothing (a
// platform without stacking), the window with the focus, the window the
// event came to, and the other windows of the program.
QWindow *Pointer_Target(const QPointF &global, QWindow *cameTo)
{
    if (QWindow *popup = Window_Of(QApplication::activePopupWidget()); Window_Open(popup))
        return popup;
    const QPoint at = global.toPoint();
    const auto under = [&at](QWindow *w) {
        return Window_Open(w) && w->type() != Qt::ToolTip && w->type() != Qt::Desktop && w->geometry().contains(at);
    };
    if (QWindow *modal = Window_Of(QApplication::activeModalWidget()); under(modal))
        return modal;
    if (QWindow *top = QGuiApplication::topLevelAt(at); under(top))
        return top;
    for (QWindow *w : {QGuiApplication::focusWindow(), cameTo})
        if (under(w))
            return w;
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (under(w))
            return w;
    return nullptr;
}

// A button of the program clicks a moment after its letter, its key in a
// message box or Escape there pressed it (QAbstractButton::animateClick): it
// is down with a timer of its own running until it clicks. A button held
// down by the mouse or the space bar has no timer, but one that repeats its
// click while held, which is left out.
bool Click_Under_Way()
{
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || QGuiApplication::mouseButtons() != Qt::NoButton)
        return false;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *w : widgets)
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->isDown() && !b->autoRepeat() &&
                                                          !dispatcher->registeredTimers(b).isEmpty())
            return true;
    return false;
}

// Whether the window system gives a window that opens the focus: the
// program's own windows and dialogs, not pop-ups, tool tips or windows shown
// without it.
bool Takes_Focus_On_Show(const QWidget *w)
{
    switch (w->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop: return false;
    default:
        return !w->testAttribute(Qt::WA_ShowWithoutActivating) &&
               !w->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) &&
               !w->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
    }
}

// What a pointer event says, kept by value: the points of Qt's pointer
// events are shared with the pointing device's and change with its next
// event, so a kept event would not say what it said when it came.
struct Pointer_Input {
    QEvent::Type Type = QEvent::None;
    QPointF Position; // in the window it came to
    QPointF Global;
    Qt::MouseButton Button = Qt::NoButton;
    Qt::MouseButtons Buttons;
    Qt::KeyboardModifiers Modifiers;
    quint64 Timestamp = 0;
    const QPointingDevice *Device = nullptr;
    QPoint Pixel_Delta, Angle_Delta;
    Qt::ScrollPhase Phase = Qt::NoScrollPhase;
    bool Inverted = false;

    static Pointer_Input Of(const QSinglePointEvent &e)
    {
        Pointer_Input p;
        p.Type = e.type();
        p.Position = e.position();
        p.Global = e.globalPosition();
        p.Button = e.button();
        p.Buttons = e.buttons();
        p.Modifiers = e.modifiers();
        p.Timestamp = e.timestamp();
        p.Device = e.pointingDevice();
        if (e.type() == QEvent::Wheel) {
            const auto &w = static_cast<const QWheelEvent &>(e);
            p.Pixel_Delta = w.pixelDelta();
            p.Angle_Delta = w.angleDelta();
            p.Phase = w.phase();
            p.Inverted = w.inverted();
        }
        return p;
    }

    // The event for a window where it lies at `local`. (The press of a double
    // click comes as a plain press: the double click after it does what it
    // does all the same.)
    std::unique_ptr<QEvent> Event_At(const QPointF &local) const
    {
        std::unique_ptr<QInputEvent> e;
        if (Type == QEvent::Wheel)
            e = std::make_unique<QWheelEvent>(local, Global, Pixel_Delta, Angle_Delta, Buttons, Modifiers, Phase, Inverted,
                                              Qt::MouseEventNotSynthesized, Device);
        else
            e = std::make_unique<QMouseEvent>(Type, local, local, Global, Button, Buttons, Modifiers, Device);
        e->setTimestamp(Timestamp);
        return e;
    }
};

// An input event held: keys and the close box as they came, the pointer by
// its values; and the window it came to.
struct Held_Event {
    Window_Chain Came_To;
    std::unique_ptr<QEvent> Event;
    Pointer_Input Pointer;

    static Held_Event Of(QWindow *window, const QEvent &event)
    {
        Held_Event h{Chain_Of(window), nullptr, {}};
        if (Is_Pointer(event.type()))
            h.Pointer = Pointer_Input::Of(static_cast<const QSinglePointEvent &>(event));
        else
            h.Event.reset(event.clone());
        return h;
    }
    QEvent::Type Type() const { return Event ? Event->type() : Pointer.Type; }
};

// The input held during the polls, in one queue, and its delivery.
//
// What the window system delivers comes first to a window (the widget it is
// for gets it from there), and is held there: the window it came to is
// where the window system sent it at that moment, which need not be where
// it goes at its turn. Each is handed on at its turn, one per round of the
// event loop: the next is due before the current one is handed on, so that
// when the current one opens a dialog the next ones go on in the dialog's
// own loop, as the user's next input would.
//
// The next one waits, though, for what the one before started: the user
// sees it happen before going on. That is what the one before posted (a
// command queued), the click of a button its letter pressed (it comes a
// moment later) and the focus of a window it opened (the window system gives
// it a moment later): keys go where the focus is, and a letter presses a
// button of the active window only. It waits a second at most.
class Held_Input : public QObject {
public:
    explicit Held_Input(QObject *parent) : QObject(parent) { qApp->installEventFilter(this); }

    void Begin()
    {
        if (holds_++ > 0)
            return;
        loop_level_ = QThread::currentThread()->loopLevel();
        // A modal dialog keeps the input for the windows it blocks from
        // everyone, Qt drops it on arrival, also when a held event before it
        // (Cancel) closes the dialog. Under a dialog the input therefore
        // stays in the window system's queue until the poll is over and is
        // judged then; it may not overtake input still queued here.
        if (queue_.empty() && QGuiApplication::modalWindow())
            left_queued_.emplace();
    }

    void End()
    {
        if (--holds_ > 0)
            return;
        left_queued_.reset();
        Post();
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show && receiver->isWidgetType() && !queue_.empty())
            Watch_Opening(static_cast<QWidget *>(receiver));
        if (!receiver->isWindowType() || !event->spontaneous() ||
            !(Is_Key(type) || Is_Pointer(type) || type == QEvent::ShortcutOverride || type == QEvent::Close))
            return false;
        auto *window = static_cast<QWindow *>(receiver);
        // The program's own close (QWidget::close) comes the same way as the
        // close box; one that the input handed on here makes, or what it
        // started while the next input waits for it (a button's click that
        // answers a dialog), is the program's, and runs now.
        if (type == QEvent::Close &&
            (delivering_level_ == QThread::currentThread()->loopLevel() || Waiting_For_Started()))
            return false;
        if (Holding())
            return Hold(window, event);
        // The window system routes by what it knew when the input came: keys
        // typed after the Esc that closed a dialog are addressed to the
        // dialog. They go where they would go now.
        if (window->isVisible() || type == QEvent::Close)
            return false;
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        Deliver(Held_Event::Of(window, *event));
        return true;
    }

private:
    // Input is held during a poll, but not in a dialog's own loop run from
    // within it, and while held input waits for its turn (what comes
    // meanwhile goes behind it).
    bool Holding() const
    {
        return (holds_ > 0 && QThread::currentThread()->loopLevel() == loop_level_) || !queue_.empty();
    }

    bool Hold(QWindow *window, QEvent *event)
    {
        const QEvent::Type type = event->type();
        // No shortcut runs now: the key comes to the window next, and its
        // shortcut is looked for at its turn.
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // The pointer passing over a window with nothing held is no input.
        if (type == QEvent::MouseMove && queue_.empty() && static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
            return false;
        queue_.push_back(Held_Event::Of(window, *event));
        // A close box held is not closed yet.
        event->setAccepted(type != QEvent::Close);
        Post();
        return true;
    }

    void Post()
    {
        if (posted_ || holds_ > 0 || queue_.empty())
            return;
        posted_ = true;
        QMetaObject::invokeMethod(this, &Held_Input::Deliver_Next, Qt::QueuedConnection);
    }

    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != again_.timerId())
            return QObject::timerEvent(event);
        again_.stop();
        Post();
    }

    void Deliver_Next()
    {
        posted_ = false;
        if (holds_ > 0 || queue_.empty())
            return;
        // The call posted before the last event was handed on comes before
        // what that event posted: it lets that run first.
        if (!settled_) {
            settled_ = true;
            Post();
            return;
        }
        if (Started_Pending()) {
            again_.start(Look_Again_Ms, this);
            return;
        }
        const Held_Event held = std::move(queue_.front());
        queue_.pop_front();
        settled_ = false;
        patience_.reset();
        // With nothing behind it, nothing waits for a window to get the
        // focus.
        if (queue_.empty())
            opening_.clear();
        // Due before it is handed on: an event that opens a dialog returns
        // only once the dialog closes, and the next one goes on in the
        // dialog's loop.
        Post();
        Deliver(held);
    }

    // Whether the next input waits for what the one before started.
    bool Waiting_For_Started() const
    {
        return holds_ == 0 && !queue_.empty() && (!settled_ || again_.isActive());
    }

    // Whether what the event handed on last started is still to come: its
    // button's click, or the focus of a window it opened. Not beyond
    // Patience_Ms of waiting, so that nothing is held for good (a window
    // the window system never gives the focus).
    bool Started_Pending()
    {
        // The moves and the release of a press handed on come next,
        // whatever the press started.
        if (pressed_)
            return false;
        std::erase_if(opening_,
                      [](const QPointer<QWidget> &w) { return !w || !w->isVisible() || w->isActiveWindow(); });
        if (opening_.empty() && !Click_Under_Way())
            return false;
        if (!patience_)
            patience_.emplace(Patience_Ms);
        if (!patience_->hasExpired())
            return true;
        opening_.clear();
        return false;
    }

    // A window shown while input is held is given the focus a moment later.
    void Watch_Opening(QWidget *w)
    {
        if (w->isWindow() && Takes_Focus_On_Show(w) && !w->isActiveWindow() &&
            std::find(opening_.begin(), opening_.end(), w) == opening_.end())
            opening_.emplace_back(w);
    }

    void Deliver(const Held_Event &held)
    {
        const QScopedValueRollback delivering(delivering_level_, QThread::currentThread()->loopLevel());
        const QWindow *came = held.Came_To.front();
        const QEvent::Type type = held.Type();
        if (type == QEvent::Close) {
            // The window system's close never reaches a window a modal
            // dialog blocks.
            if (QWindow *w = held.Came_To.front(); Window_Open(w) && !Blocked(w))
                QCoreApplication::sendEvent(w, held.Event.get());
            return;
        }
        if (Is_Key(type)) {
            if (QWindow *w = Key_Target(held.Came_To))
                QCoreApplication::sendEvent(w, held.Event.get());
            return;
        }
        const Pointer_Input &p = held.Pointer;
        // The moves and the release of a press follow the press, wherever the
        // pointer goes (a press before the poll went where they came to).
        const bool follows = type == QEvent::MouseButtonRelease || (type == QEvent::MouseMove && p.Buttons != Qt::NoButton);
        QWindow *target = follows ? (pressed_ ? pressed_.data() : held.Came_To.front().data())
                                  : Pointer_Target(p.Global, held.Came_To.front());
        if (type == QEvent::MouseButtonPress && p.Buttons == p.Button)
            pressed_ = target;
        if (type == QEvent::MouseButtonRelease && p.Buttons == Qt::NoButton)
            pressed_ = nullptr;
        if (!target)
            return;
        // In the window it came to, where it came (what the user aimed at
        // there).
        const QPointF local = target == came ? p.Position : target->mapFromGlobal(p.Global);
        const std::unique_ptr<QEvent> e = p.Event_At(local);
        QCoreApplication::sendEvent(target, e.get());
    }

    std::deque<Held_Event> queue_;
    int holds_ = 0;
    int loop_level_ = 0;
    // The event loop level of the handing on under way (-1: none).
    int delivering_level_ = -1;
    bool posted_ = false;
    // Whether what the event handed on last posted has run.
    bool settled_ = true;
    // Looks again whether what the last event started is done.
    QBasicTimer again_;
    static constexpr int Look_Again_Ms = 5;
    static constexpr int Patience_Ms = 1000;
    // Since when the next event waits.
    std::optional<QDeadlineTimer> patience_;
    // Windows opened while input is held that have not had the focus yet.
    std::vector<QPointer<QWidget>> opening_;
    QPointer<QWindow> pressed_;
    std::optional<k9link::Input_Left_Queued> left_queued_;
};

// One for the program, from the first poll to the end of the application.
Held_Input *The_Held_Input()
{
    static QPointer<Held_Input> held;
    if (!held && qApp)
        held = new Held_Input(qApp);
    return held;
}

} // namespace

Input_Hold::Input_Hold()
{
    if (Held_Input *held = The_Held_Input())
        held->Begin();
}

Input_Hold::~Input_Hold()
{
    if (Held_Input *held = The_Held_Input())
        held->End();
}
