#pragma once
// A timer with the manners of a form timer: switching on a timer that runs
// already, or setting the interval it has already, does not restart it.
// Handlers that switch a timer on at every pass would otherwise push its next
// shot away for good and it would never fire. A changed interval restarts a
// running timer with the new interval.

#include <QObject>
#include <QTimer>
#include <functional>

class TSimTimer : public QObject {
    Q_OBJECT
public:
    explicit TSimTimer(int intervalMs, bool enabled = false, QObject *parent = nullptr);

    bool Enabled() const { return timer_.isActive(); }
    void Set_Enabled(bool on);
    int Interval() const { return timer_.interval(); }
    void Set_Interval(int ms);

    // Called at each shot (instead of, or besides, the Timer signal).
    std::function<void()> OnTimer;

signals:
    void Timer();

private:
    void Fire();
    QTimer timer_;
};
