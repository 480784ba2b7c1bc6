/*
 * Drives a precise QTimer whose every shot calls OnTimer, when set, and then emits Timer. Enabling
 * or setting the interval touches the QTimer only on an actual change. Negative intervals become
 * 0.
 */
#include "SimTimer.h"

#include <algorithm>

TSimTimer::TSimTimer(int intervalMs, bool enabled, QObject *parent) : QObject(parent)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(std::max(intervalMs, 0));
    connect(&timer_, &QTimer::timeout, this, &TSimTimer::Fire);
    if (enabled)
        timer_.start();
}

void TSimTimer::Set_Enabled(bool on)
{
    if (on == timer_.isActive())
        return;
    if (on)
        timer_.start();
    else
        timer_.stop();
}

void TSimTimer::Set_Interval(int ms)
{
    ms = std::max(ms, 0);
    if (ms == timer_.interval())
        return;
    timer_.setInterval(ms); // a running timer starts over with the new interval
}

void TSimTimer::Fire()
{
    if (OnTimer)
        OnTimer();
    emit Timer();
}
