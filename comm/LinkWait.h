#pragma once
// Waits of the drive link: the event loop keeps running (timers, sockets,
// the window) until a condition holds or a deadline passes. The wait sleeps
// in the event dispatcher and looks at the condition again after every
// round of events, so it ends as soon as the event that makes the condition
// hold (the awaited bytes, a timer) has been handled; nothing polls. A wait
// builds no objects of its own: the deadline timers are kept for the next
// wait.

#include <QAbstractEventDispatcher>
#include <QObject>
#include <functional>
#include <initializer_list>

namespace k9link {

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
bool Pump_Until(const std::function<bool()> &done, int ms, std::initializer_list<Wake_Signal> wake = {});

// Runs the event loop for `ms` milliseconds.
void Pump_For(int ms);

} // namespace k9link
