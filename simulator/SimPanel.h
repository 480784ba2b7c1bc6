#pragma once
// What the simulator window's two graphic pages show, without the window:
// the signals of the trend chart and of the monitor gauges (value, percent
// of full scale, unit and decimals), the chart's time spans, its bounded
// sample store with a time axis that follows the clock, and the gauges'
// turn order (one gauge per tick). Everything reads the simulation state
// (SimState.h) and the frequency display record of the parameter model.

#include "DataModel.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// ---------------------------------------------------------------------------
// Signals.

// Items of the trend selectors MonSig1..MonSig4 (item index = signal).
const QStringList &Trend_Signal_Items();
// Items of the gauge selectors MON_SIG_V1..MON_SIG_V3 (no DC bus).
const QStringList &Gauge_Signal_Items();

// One trend signal as the chart and its value display show it.
struct Trend_Reading {
    double Value = 0;   // signed, for the display
    double Percent = 0; // for the chart: value / scale x 100, 0 when the scale is not above 0
    QString Unit;
    int32_t Decimals = 0;
};
// The trend signal of a selector item (0: nothing, all zero and no unit).
Trend_Reading Trend_Signal(int32_t item);

// One gauge signal: the gauge's value and range and its display's unit text.
struct Gauge_Reading {
    double Value = 0;
    double Minimum = 0;
    double Maximum = 0;
    bool Keep_Display = false; // item 0: the display keeps its unit and decimals
    QString Unit;
    int32_t Decimals = 0;
};
Gauge_Reading Gauge_Signal(int32_t item);

// ---------------------------------------------------------------------------
// Time spans.

// The 27 texts of the time-base selector, "1 sec" .. "24 hrs".
const QStringList &Trend_Span_Items();
// The span of an item in days (seconds x 0.000011574, as the chart's date
// axis counts); 0 for an item outside the list.
double Trend_Span_Days(int32_t item);
// The item the time-base selector starts at ("5 sec").
constexpr int32_t Trend_Span_Default = 4;

// ---------------------------------------------------------------------------
// The trend chart's data: four channels over a time axis.

class TTrendModel {
public:
    // Data points the chart keeps; the sample index wraps to 0 after the last.
    static constexpr int32_t Capacity = 100000;
    static constexpr int32_t Channels = 4;
    static constexpr qint64 Ms_Per_Day = 86400000;

    struct Point {
        qint64 Time = 0; // ms since the epoch
        std::array<double, Channels> Percent{};
    };

    // The clock (ms since the epoch); the system clock unless a test sets one.
    std::function<qint64()> Clock;

    TTrendModel();

    // The time base changed (also at creation and at main power on): the axis
    // starts now and ends now + the span; its title names the span.
    void TIMEBASEChange(int32_t item);
    // One sample of the four channels at the current time; the axis then
    // scrolls so that its end is never before now.
    void Add_Sample(const std::array<double, Channels> &percent);
    // Main power off: all data gone (the axis stays).
    void Clear();

    int32_t Trend_Sample_Index = 0; // where the next sample goes
    int32_t Count() const { return count_; }
    // The i-th kept sample, oldest first (0 <= i < Count()).
    const Point &At(int32_t i) const;

    qint64 Axis_Min = 0;
    qint64 Axis_Max = 0;
    QString Axis_Title;
    int32_t Span_Item = Trend_Span_Default;

    // The kept samples within [from, to], oldest first, at most maxPoints of
    // them (evenly thinned; the newest is always among them).
    std::vector<const Point *> Visible(qint64 from, qint64 to, int32_t maxPoints) const;

private:
    qint64 Now() const;
    std::vector<Point> ring_;
    int32_t count_ = 0;
};

// ---------------------------------------------------------------------------
// The monitor gauges: one gauge per call, in the order 1, 2, 3.

class TMonitorPanelModel {
public:
    static constexpr int32_t Gauges = 3;
    int32_t Panel_Turn = 1;
    // The gauge this call updates (1..3) with its reading for the selector
    // item of that gauge; 0 for a turn outside 1..3 (nothing updated). With
    // main power off every gauge reads 0 and 0 is returned.
    int32_t Update(const std::array<int32_t, Gauges> &selectors, Gauge_Reading &reading);
};

// ---------------------------------------------------------------------------
// The drive status word of the simulated drive (Status_Word_Running, _Ready
// and _Fault), as the status monitor of the active drive carries it for the
// main window's status bar; 0 while the main power is off.
uint16_t Drive_Status_Word();
// Writes it into the status monitor of the active drive, unless the drive is
// online (then the link's reads own it) or has no status monitor.
void Write_Drive_Status_Word();
