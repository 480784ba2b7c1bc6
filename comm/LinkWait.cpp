#include "LinkWait.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace k9link {

bool Pump_Until(const std::function<bool()> &done, int ms, std::initializer_list<Wake_Signal> wake)
{
    if (done())
        return true;
    QEventLoop loop;
    // The condition is checked before every round, so a wake that comes
    // while no round runs is not lost.
    for (const Wake_Signal &w : wake)
        w(loop);
    if (ms < 0) {
        // Bounded by whoever sends the wake: no deadline of our own.
        while (!done())
            loop.exec();
        return true;
    }
    QDeadlineTimer deadline(ms);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    while (!done()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0) {
            // Let what is queued run once before the last look.
            loop.processEvents(QEventLoop::AllEvents);
            return done();
        }
        timer.start(static_cast<int>(left));
        loop.exec();
    }
    return true;
}

void Pump_For(int ms)
{
    Pump_Until([] { return false; }, ms);
}

} // namespace k9link
