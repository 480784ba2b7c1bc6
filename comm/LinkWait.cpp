#include "LinkWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QBasicTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <poll.h>
#include <vector>

namespace k9link {

namespace {

// The deadline timers of the waits of a thread, one per nesting depth (a
// wait may run inside a handler called by another), kept between waits.
// Basic timers: their event only has to end a round of the dispatcher.
struct Wait_Timers {
    QObject Receiver;
    std::vector<std::unique_ptr<QBasicTimer>> Timers;
    size_t Depth = 0;
};

thread_local Wait_Timers t_waits;

// How many Input_Left_Queued live on this thread.
thread_local int t_input_left = 0;

// What a round of a wait takes from the event queue.
QEventLoop::ProcessEventsFlags Round_Flags()
{
    return t_input_left > 0 ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
}

// The timer of the next depth, stopped when the wait ends.
class Deadline {
public:
    Deadline()
    {
        if (t_waits.Timers.size() <= t_waits.Depth)
            t_waits.Timers.push_back(std::make_unique<QBasicTimer>());
        timer_ = t_waits.Timers[t_waits.Depth++].get();
    }
    ~Deadline()
    {
        timer_->stop();
        --t_waits.Depth;
    }
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;
    // Wakes the wait in `ms` milliseconds (and every `ms` after, should a
    // round end early) unless it is armed already.
    void Arm(int ms)
    {
        if (!timer_->isActive())
            timer_->start(ms, Qt::PreciseTimer, &t_waits.Receiver);
    }

private:
    QBasicTimer *timer_;
};

// Sleeps until at least one event came and handles what came.
void One_Round(QAbstractEventDispatcher *dispatcher)
{
    dispatcher->processEvents(Round_Flags() | QEventLoop::WaitForMoreEvents);
}

} // namespace

bool Pump_Until(Predicate_Ref done, int ms, std::initializer_list<Wake_Signal> wake)
{
    if (done())
        return true;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return done();
    std::vector<QMetaObject::Connection> wakes;
    for (const Wake_Signal &w : wake)
        wakes.push_back(w(dispatcher));
    const auto finish = [&wakes](bool result) {
        for (const QMetaObject::Connection &c : wakes)
            QObject::disconnect(c);
        return result;
    };
    if (ms < 0) {
        // Bounded by whoever changes the condition: no deadline of our own.
        while (!done())
            One_Round(dispatcher);
        return finish(true);
    }
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    Deadline timer;
    while (!done()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            // Let what is queued run once before the last look.
            dispatcher->processEvents(Round_Flags());
            return finish(done());
        }
        timer.Arm(static_cast<int>(left));
        One_Round(dispatcher);
    }
    return finish(true);
}

void Pump_For(int ms)
{
    Pump_Until([] { return false; }, ms);
}

namespace {

using Clock = std::chrono::steady_clock;

// When the event loop runs next in a wait on a descriptor (at once at first).
thread_local Clock::time_point t_next_pass;

// Lets what is queued run, without sleeping.
void Event_Pass()
{
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->processEvents(Round_Flags());
    t_next_pass = Clock::now() + std::chrono::milliseconds(Event_Pass_Ms);
}

// Whole milliseconds, rounded up, until `t`.
int Ms_Until(Clock::time_point t, Clock::time_point now)
{
    return t <= now ? 0 : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(t - now).count());
}

} // namespace

bool Wait_Readable(int fd, Predicate_Ref read, Predicate_Ref done, int ms)
{
    if (ms < 0 || fd < 0)
        return Pump_Until(done, ms);
    if (done())
        return true;
    Clock::time_point now = Clock::now();
    const Clock::time_point end = now + std::chrono::milliseconds(ms);
    for (;;) {
        if (now >= t_next_pass) {
            Event_Pass();
            read();
            if (done())
                return true;
        }
        if (now >= end) {
            // As Pump_Until: what is queued runs once before the last look.
            Event_Pass();
            read();
            return done();
        }
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, Ms_Until(std::min(end, t_next_pass), now));
        if ((n < 0 && errno != EINTR) || (n > 0 && !read()))
            return Pump_Until(done, Ms_Until(end, Clock::now()));
        if (done())
            return true;
        now = Clock::now();
    }
}

Input_Left_Queued::Input_Left_Queued()
{
    ++t_input_left;
}

Input_Left_Queued::~Input_Left_Queued()
{
    // The loop that takes the input next may be asleep with nothing else to
    // wake it (the X11 dispatcher looks at the input it set aside only when
    // woken).
    if (--t_input_left == 0)
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
}

} // namespace k9link
