#pragma once
// Waits of the drive link: the event loop keeps running (timers, sockets,
// the window) until a condition holds or a deadline passes. The condition is
// re-checked whenever one of the given signals fires, so a wait ends as soon
// as the awaited bytes are there; nothing polls.

#include <QEventLoop>
#include <QObject>
#include <functional>
#include <initializer_list>

namespace k9link {

// A signal that ends one round of the wait: connects it to the round's loop.
using Wake_Signal = std::function<QMetaObject::Connection(QEventLoop &)>;

template <typename Sender, typename Signal>
Wake_Signal Wake_On(const Sender *sender, Signal signal)
{
    return [sender, signal](QEventLoop &loop) {
        return QObject::connect(sender, signal, &loop, &QEventLoop::quit, Qt::DirectConnection);
    };
}

// Runs the event loop until done() or `ms` milliseconds have passed; returns
// done(). A condition that holds already returns at once; ms == 0 checks
// once more after letting pending events run; ms < 0 waits without a
// deadline of its own, for a condition that a wake signal bounds (a
// watchdog's timeout).
bool Pump_Until(const std::function<bool()> &done, int ms, std::initializer_list<Wake_Signal> wake = {});

// Runs the event loop for `ms` milliseconds.
void Pump_For(int ms);

} // namespace k9link
