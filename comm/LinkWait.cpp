#include "LinkWait.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace k9link {

bool Pump_Until(const std::function<bool()> &done, int ms, std::initializer_list<Wake_Signal> wake)
{
    QEventLoop loop;
    for (const Wake_Signal &w : wake)
        QObject::connect(w.first, w.second, &loop, SLOT(quit()), Qt::QueuedConnection);
    QDeadlineTimer deadline(ms > 0 ? ms : 0);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Events already queued may satisfy the condition at once.
    loop.processEvents(QEventLoop::AllEvents);
    while (!done()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return done();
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
