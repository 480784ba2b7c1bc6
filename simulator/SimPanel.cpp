/*
 * Computes what the simulator's graphic pages show from the shared simulation state: the trend and
 * gauge readings of each selector item, the list of time spans, a fixed ring of trend samples with
 * an axis that scrolls with the clock, the gauges' turn order and the drive status word.
 * Trend_Signal and Gauge_Signal map a selector item to fields of the state; TTrendModel stores
 * percent samples that Visible finds by time and thins; TMonitorPanelModel reads one gauge per
 * call. The state is read only through the const State() view; Write_Drive_Status_Word is the one
 * function that writes anything, and it writes into the active drive slot.
 */
#include "SimPanel.h"

#include "DataModel.h"
#include "Helpers.h"
#include "SimState.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace {

const TSimulation_State &State()
{
    return Simulation_State;
}

// A scale of zero or below gives 0 instead of dividing, e.g. 30 Hz at a 60 Hz scale gives 50, at
// scale 0 gives 0.
double Percent_Of(double value, double scale)
{
    return scale > 0 ? value / scale * 100.0 : 0.0;
}

// A drive value that may be out of range; the gauge limits are whole numbers.
double Rounded_Limit(double x)
{
    // NaN and infinities become 0; finite values are clamped into the 32-bit signed range before
    // RoundHalfAway, so the gauge limit stays a whole number of that range.
    if (!std::isfinite(x))
        return 0;
    return RoundHalfAway(std::clamp(x, -2147483648.0, 2147483647.0));
}

} // namespace

const QStringList &Trend_Signal_Items()
{
    static const QStringList items = {
        QStringLiteral("No Signal Selected"), QStringLiteral("Frequency Reference"), QStringLiteral("Output Frequency"),
        QStringLiteral("Output Current"),     QStringLiteral("Output Voltage"),      QStringLiteral("DC-Bus Voltage"),
        QStringLiteral("Analog Input A1"),    QStringLiteral("Analog Input A2"),     QStringLiteral("Analog Input A3"),
    };
    return items;
}

const QStringList &Gauge_Signal_Items()
{
    static const QStringList items = {
        QStringLiteral("No Signal Selected"), QStringLiteral("Frequency Reference"), QStringLiteral("Output Frequency"),
        QStringLiteral("Output Current"),     QStringLiteral("Output Voltage"),      QStringLiteral("Analog Input A1"),
        QStringLiteral("Analog Input A2"),    QStringLiteral("Analog Input A3"),
    };
    return items;
}

// Item numbers follow Trend_Signal_Items; any other item leaves the reading at its defaults (all
// zero, no unit).
Trend_Reading Trend_Signal(int32_t item)
{
    const TSimulation_State &s = State();
    Trend_Reading r;
    switch (item) {
    case 1:
    case 2: {
        r.Value = item == 1 ? s.Speed_Reference : s.Output_Frequency;
        // Reverse running is drawn as a positive percent; the display keeps the sign.
        r.Percent = Percent_Of(std::fabs(r.Value), s.Max_Frequency_Scale);
        r.Unit = Reference_Display_Unit;
        r.Decimals = Reference_Display_Precision;
        break;
    }
    case 3:
        r = {s.Output_Current, Percent_Of(s.Output_Current, s.Motor_Rated_Current), QStringLiteral("A"), 1};
        break;
    case 4:
        r = {s.Output_Voltage, Percent_Of(s.Output_Voltage, s.Rated_Voltage), QStringLiteral("V"), 1};
        break;
    case 5: {
        // The bus is drawn as 85 % of DC_Bus_Max plus the ripple, e.g. 800 V and ripple 0 give 680
        // Vdc at 85 %.
        const double bus = s.DC_Bus_Ripple + 0.85 * s.DC_Bus_Max;
        r = {bus, Percent_Of(bus, s.DC_Bus_Max), QStringLiteral("Vdc"), 0};
        break;
    }
    case 6:
    case 7:
    case 8: {
        // Items 6..8 are knobs A1..A3 (item - 5) against a 10 V full scale, e.g. 2.5 V reads 25 %.
        const double knob = s.Analog_Knob.Get(item - 5);
        r = {knob, Percent_Of(knob, 10.0), QStringLiteral("Vdc"), 2};
        break;
    }
    default:
        break;
    }
    // Percent_Of guards only the scale, so a non-finite value could still reach here; the chart
    // gets 0 instead.
    if (!std::isfinite(r.Percent))
        r.Percent = 0;
    return r;
}

// Gauge items run one behind the trend items from 5 on because the gauges have no DC bus, so items
// 5..7 are knobs A1..A3 (item - 4); item 0 or an unknown item only sets Keep_Display.
Gauge_Reading Gauge_Signal(int32_t item)
{
    const TSimulation_State &s = State();
    Gauge_Reading g;
    switch (item) {
    case 1:
    case 2:
        g.Value = item == 1 ? s.Speed_Reference : s.Output_Frequency;
        g.Maximum = Rounded_Limit(s.Max_Frequency_Scale);
        g.Unit = Reference_Display_Unit;
        g.Decimals = Reference_Display_Precision;
        break;
    case 3:
        g = {s.Output_Current, 0, Rounded_Limit(s.Motor_Rated_Current), false, QStringLiteral("A"), 2};
        break;
    case 4:
        g = {s.Output_Voltage, 0, Rounded_Limit(s.Rated_Voltage), false, QStringLiteral("V"), 2};
        break;
    case 5:
    case 6:
    case 7:
        g = {s.Analog_Knob.Get(item - 4), 0, 10.0, false, QStringLiteral("V"), 2};
        break;
    default:
        g.Keep_Display = true;
        break;
    }
    return g;
}

// ---------------------------------------------------------------------------

namespace {
struct Span {
    const char *Text;
    int32_t Seconds;
};
constexpr Span Spans[] = {
    {"1 sec", 1},      {"2 sec", 2},       {"3 sec", 3},       {"4 sec", 4},       {"5 sec", 5},
    {"10 sec", 10},    {"20 sec", 20},     {"30 sec", 30},     {"40 sec", 40},     {"50 sec", 50},
    {"1 min", 60},     {"2 min", 120},     {"3 min", 180},     {"4 min", 240},     {"5 min", 300},
    {"10 min", 600},   {"20 min", 1200},   {"30 min", 1800},   {"40 min", 2400},   {"50 min", 3000},
    {"1 hr", 3600},    {"2 hrs", 7200},    {"3 hrs", 10800},   {"4 hrs", 14400},   {"5 hrs", 18000},
    {"10 hrs", 36000}, {"24 hrs", 86400},
};
constexpr int32_t Span_Count = static_cast<int32_t>(std::size(Spans));
} // namespace

const QStringList &Trend_Span_Items()
{
    static const QStringList items = [] {
        QStringList l;
        for (const Span &s : Spans)
            l << QString::fromLatin1(s.Text);
        return l;
    }();
    return items;
}

double Trend_Span_Days(int32_t item)
{
    if (item < 0 || item >= Span_Count)
        return 0;
    // 0.000011574 days per second, e.g. "5 sec" (item 4) gives 0.00005787 days.
    return Spans[item].Seconds * 0.000011574;
}

// ---------------------------------------------------------------------------

TTrendModel::TTrendModel() = default;

qint64 TTrendModel::Now() const
{
    return Clock ? Clock() : QDateTime::currentMSecsSinceEpoch();
}

void TTrendModel::TIMEBASEChange(int32_t item)
{
    // An item outside the list (no selection) keeps the axis as it is.
    if (item < 0 || item >= Span_Count)
        return;
    Span_Item = item;
    Axis_Min = Now();
    // The span goes back to milliseconds, e.g. 0.00005787 days x 86400000 = 4999.97, rounded to
    // 5000 ms.
    Axis_Max = Axis_Min + std::llround(Trend_Span_Days(item) * Ms_Per_Day);
    Axis_Title = QStringLiteral("Time Span: ") + Trend_Span_Items().at(item);
}

void TTrendModel::Add_Sample(const std::array<double, Channels> &percent)
{
    const qint64 now = Now();
    // Trend_Sample_Index is public, so an out-of-range value is set back to 0 before it indexes
    // the ring.
    if (Trend_Sample_Index >= Capacity || Trend_Sample_Index < 0)
        Trend_Sample_Index = 0;
    // The ring (a few megabytes) is taken at the first sample, not at start-up.
    if (ring_.empty())
        ring_.resize(Capacity);
    ring_[Trend_Sample_Index] = Point{now, percent};
    ++Trend_Sample_Index;
    if (Trend_Sample_Index >= Capacity)
        Trend_Sample_Index = 0;
    // The count stops at Capacity; from then on each new sample overwrites the oldest.
    count_ = std::min(count_ + 1, Capacity);
    // Once the span has passed, the axis moves on with the clock.
    if (now > Axis_Max) {
        // The axis keeps its width, e.g. a 5000 ms span with a sample 200 ms past Axis_Max becomes
        // [now - 5000, now].
        const qint64 span = Axis_Max - Axis_Min;
        Axis_Max = now;
        Axis_Min = now - span;
    }
}

void TTrendModel::Clear()
{
    // The ring stays allocated and the axis stays put; only the count and write position go back
    // to 0.
    count_ = 0;
    Trend_Sample_Index = 0;
}

const TTrendModel::Point &TTrendModel::At(int32_t i) const
{
    // The oldest sample sits at the write position once the ring is full.
    const int32_t first = count_ < Capacity ? 0 : Trend_Sample_Index;
    // With a full ring and the write position at 10, At(0) is slot 10 and At(Capacity - 1) is slot
    // 9.
    return ring_[(first + i) % Capacity];
}

std::vector<const TTrendModel::Point *> TTrendModel::Visible(qint64 from, qint64 to, int32_t maxPoints) const
{
    // Samples are in time order: find the first one at or after from.
    int32_t lo = 0, hi = count_;
    // A lower-bound search over the logical indices; lo ends at count_ when every sample is before
    // from.
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (At(mid).Time < from)
            lo = mid + 1;
        else
            hi = mid;
    }
    int32_t end = lo;
    // A linear scan from lo to the first sample after to.
    while (end < count_ && At(end).Time <= to)
        ++end;
    std::vector<const Point *> out;
    const int32_t n = end - lo;
    if (n <= 0 || maxPoints <= 0)
        return out;
    // The stride is n / maxPoints rounded up, e.g. n = 1000 and maxPoints = 300 give step 4, so
    // 250 strided points are taken.
    const int32_t step = std::max(1, (n + maxPoints - 1) / maxPoints);
    // Room for the strided points plus the newest one appended below.
    out.reserve(n / step + 2);
    for (int32_t i = lo; i < end; i += step)
        out.push_back(&At(i));
    // The pointer comparison tells whether the stride already ended on the newest sample; if not
    // it is appended, e.g. offset 999 after 996 in the example above.
    if (out.back() != &At(end - 1))
        out.push_back(&At(end - 1));
    return out;
}

// ---------------------------------------------------------------------------

int32_t TMonitorPanelModel::Update(const std::array<int32_t, Gauges> &selectors, Gauge_Reading &reading)
{
    // The reading is zeroed first so each early return hands back an empty reading.
    reading = Gauge_Reading();
    if (!State().MainPower)
        return 0;
    if (Panel_Turn < 1 || Panel_Turn > Gauges)
        return 0;
    const int32_t gauge = Panel_Turn;
    reading = Gauge_Signal(selectors[gauge - 1]);
    // The turn rotates 1, 2, 3, 1: for gauge 3, 3 % 3 + 1 = 1.
    Panel_Turn = gauge % Gauges + 1;
    return gauge;
}

// ---------------------------------------------------------------------------

uint16_t Drive_Status_Word()
{
    const TSimulation_State &s = State();
    if (!s.MainPower)
        return 0;
    uint16_t w = 0;
    // Running is set on its own; Fault and Ready exclude each other, so a running drive with a
    // fault reports Running and Fault.
    if (s.DriveRunning)
        w |= Status_Word_Running;
    if (s.Fault_Active)
        w |= Status_Word_Fault;
    else
        w |= Status_Word_Ready;
    return w;
}

void Write_Drive_Status_Word()
{
    // Nothing is written when the active slot is missing or its link setup is online.
    Drive_Prm_Array *d = Drive_Slot(Active_Drive_Slot);
    if (!d || d->CommSetup.Online != 0)
        return;
    d->Store_Status_Word(Drive_Status_Word());
}
