#pragma once
// Waits of the drive link: the event loop keeps running (timers, sockets,
// the window) until a condition holds or a deadline passes. The wait sleeps
// in the event dispatcher and looks at the condition again after every
// round of events, so it ends as soon as the event that makes the condition
// hold (the awaited bytes, a timer) has been handled; nothing polls. A wait
// builds no objects of its own: the deadline timers are kept for the next
// wait. A wait for bytes on one descriptor (Wait_Readable) sleeps on that
// descriptor instead and lets the event loop run between.

#include <QAbstractEventDispatcher>
#include <QObject>
#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>

namespace k9link {

// A bool() callable borrowed for the length of one call: the waits look at
// their condition many times a wait, and a wait runs for every reply, so the
// condition is neither copied nor kept. Only for parameters: it refers to
// the caller's callable, which must outlive the call.
class Predicate_Ref {
public:
    template <typename F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, Predicate_Ref> && std::is_invocable_r_v<bool, F &>)
    Predicate_Ref(F &&f) noexcept
        : object_(const_cast<void *>(static_cast<const void *>(std::addressof(f)))),
          call_([](void *o) { return static_cast<bool>((*static_cast<std::remove_reference_t<F> *>(o))()); })
    {
    }
    bool operator()() const { return call_(object_); }

private:
    void *object_;
    bool (*call_)(void *);
};

// A signal of another thread that changes the condition: it wakes the
// waiting thread (events of the waiting thread wake it anyway).
using Wake_Signal = std::function<QMetaObject::Connection(QAbstractEventDispatcher *)>;

template <typename Sender, typename Signal>
Wake_Signal Wake_On(const Sender *sender, Signal signal)
{
    return [sender, signal](QAbstractEventDispatcher *dispatcher) {
        return QObject::connect(sender, signal, [dispatcher] { dispatcher->wakeUp(); });
    };
}

// Runs the event loop until done() or `ms` milliseconds have passed; returns
// done(). A condition that holds already returns at once; ms == 0 checks
// once more after letting pending events run; ms < 0 waits without a
// deadline of its own, for a condition that an event bounds (a watchdog's
// timeout).
bool Pump_Until(Predicate_Ref done, int ms, std::initializer_list<Wake_Signal> wake = {});

// Runs the event loop for `ms` milliseconds.
void Pump_For(int ms);

// The longest the event loop waits while a wait sleeps on a descriptor.
constexpr int Event_Pass_Ms = 5;

// Waits until done() or `ms` milliseconds have passed, for a condition that
// bytes on descriptor `fd` change: sleeps in poll(2) on the descriptor and
// calls read() whenever it is readable. Cheaper than a round of the event
// loop per reply; the event loop still runs (windows, timers) at the start
// of a wait once Event_Pass_Ms have passed since it last ran here, every
// Event_Pass_Ms of a longer wait, and once at the deadline. read() returns
// false when the descriptor gave nothing although it was readable (a line
// that hung up): the rest of the wait is then Pump_Until's, and so is a wait
// without a deadline (ms < 0).
bool Wait_Readable(int fd, Predicate_Ref read, Predicate_Ref done, int ms);

// While one lives, the waits of this thread leave the user's input (keys,
// the pointer, a window's close box) in the window system's queue: the
// event loop that runs once the wait is over takes it from there, in its
// order, each event judged when its turn comes. Event loops of their own
// (a dialog's) take input as usual.
class Input_Left_Queued {
public:
    Input_Left_Queued();
    ~Input_Left_Queued();
    Input_Left_Queued(const Input_Left_Queued &) = delete;
    Input_Left_Queued &operator=(const Input_Left_Queued &) = delete;
};

} // namespace k9link
