#pragma once
// Waits of the drive link: the event loop keeps running (timers, sockets,
// the window) until a condition holds or a deadline passes. The condition is
// re-checked whenever one of the given signals fires, so a wait ends as soon
// as the awaited bytes are there; nothing polls.

#include <QObject>
#include <functional>
#include <initializer_list>
#include <utility>

namespace k9link {

// A signal that ends one round of the wait, given as (sender, SIGNAL(...)).
using Wake_Signal = std::pair<const QObject *, const char *>;

// Runs the event loop until done() or `ms` milliseconds have passed; returns
// done(). ms <= 0 checks once after letting pending events run.
bool Pump_Until(const std::function<bool()> &done, int ms, std::initializer_list<Wake_Signal> wake = {});

// Runs the event loop for `ms` milliseconds.
void Pump_For(int ms);

} // namespace k9link
