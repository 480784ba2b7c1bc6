// The trend chart's and the monitor gauges' model: the signals with their
// percent of full scale, the time spans, the bounded sample store with a
// time axis that follows an injected clock, the gauges' turn order, and the
// drive status word the main window reads.
#include "SimPanel.h"
#include "SimState.h"
#include "DataModel.h"
#include "core/test_values_fixture.h"

#include <cmath>

namespace {

// Each test starts from a fresh simulation state with known scales. The two reference display
// globals are saved here and restored in TearDown because the tests overwrite them.
class SimPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        Simulation_State = TSimulation_State();
        savedUnit_ = Reference_Display_Unit;
        savedPrecision_ = Reference_Display_Precision;
        // Trend items 1 and 2 expect this unit and precision.
        Reference_Display_Unit = QStringLiteral("Hz");
        Reference_Display_Precision = 2;
        TSimulation_State &s = Simulation_State;
        s.MainPower = true;
        s.Speed_Reference = 45.0f;
        // -30 against the 60 scale is expected as 50 %; only the percent loses the sign.
        s.Output_Frequency = -30.0f; // reverse
        s.Max_Frequency_Scale = 60.0f;
        s.Output_Current = 5.0f;
        s.Motor_Rated_Current = 20.0f;
        s.Output_Voltage = 115.0f;
        s.Rated_Voltage = 230.0f;
        // The bus item is expected at 682, which is 85.25 % of this 800.
        s.DC_Bus_Max = 800.0f;
        s.DC_Bus_Ripple = 2;
        // Analog inputs 1 to 3 at 2.5, 10 and 0 are expected as 25, 100 and 0 %, which is a full
        // scale of 10.
        s.Analog_Knob.Put(1, 2.5);
        s.Analog_Knob.Put(2, 10.0);
        s.Analog_Knob.Put(3, 0.0);
    }
    void TearDown() override
    {
        Reference_Display_Unit = savedUnit_;
        Reference_Display_Precision = savedPrecision_;
        Simulation_State = TSimulation_State();
    }
    QString savedUnit_;
    int32_t savedPrecision_ = 0;
};

// Items 1 to 8 give each value over its scale: 45 of 60 is 75 %, 5 of 20 A is 25 %, and 115 of 230
// V is 50 %. Items 0 and 9 give an empty reading.
TEST_F(SimPanel, TrendSignalsGiveTheValueAndThePercentOfTheirScale)
{
    struct Case {
        int item;
        double value, percent;
        const char *unit;
        int decimals;
    } cases[] = {
        {0, 0, 0, "", 0},
        {1, 45, 75, "Hz", 2},
        {2, -30, 50, "Hz", 2}, // reverse: a positive percent, the display keeps the sign
        {3, 5, 25, "A", 1},
        {4, 115, 50, "V", 1},
        {5, 682, 85.25, "Vdc", 0},
        {6, 2.5, 25, "Vdc", 2},
        {7, 10, 100, "Vdc", 2},
        {8, 0, 0, "Vdc", 2},
        {9, 0, 0, "", 0}, // no such item
    };
    for (const Case &c : cases) {
        const Trend_Reading r = Trend_Signal(c.item);
        EXPECT_NEAR(r.Value, c.value, 1e-4) << "item " << c.item;
        EXPECT_NEAR(r.Percent, c.percent, 1e-4) << "item " << c.item;
        EXPECT_EQ(r.Unit, QString::fromLatin1(c.unit)) << "item " << c.item;
        EXPECT_EQ(r.Decimals, c.decimals) << "item " << c.item;
    }
    // The nine names, with the DC bus at index 5, match items 0 to 8. The gauges have one name
    // fewer because the bus has no gauge.
    EXPECT_EQ(Trend_Signal_Items().size(), 9);
    EXPECT_EQ(Trend_Signal_Items().at(5), QStringLiteral("DC-Bus Voltage"));
    EXPECT_EQ(Gauge_Signal_Items().size(), 8);
    EXPECT_FALSE(Gauge_Signal_Items().contains(QStringLiteral("DC-Bus Voltage")));
}

// With every scale at 0 and then at -60, all percents must be 0 and all values finite, so no
// division by a zero or negative scale shows in the reading.
TEST_F(SimPanel, AScaleOfZeroOrBelowGivesZeroPercentWhileTheValueStays)
{
    TSimulation_State &s = Simulation_State;
    for (const float scale : {0.0f, -60.0f}) {
        s.Max_Frequency_Scale = scale;
        s.Motor_Rated_Current = scale;
        s.Rated_Voltage = scale;
        s.DC_Bus_Max = scale;
        for (int item = 1; item <= 5; ++item) {
            const Trend_Reading r = Trend_Signal(item);
            EXPECT_EQ(r.Percent, 0.0) << "item " << item << " scale " << scale;
            EXPECT_TRUE(std::isfinite(r.Value));
        }
        EXPECT_EQ(Trend_Signal(1).Value, 45.0);
        EXPECT_EQ(Trend_Signal(2).Value, -30.0);
    }
}

// Gauge maxima are the scales rounded, so 60.5 gives 61 and 12.4 gives 12. Gauge items 5 to 7 are
// the analog inputs that are trend items 6 to 8, read in V against a maximum of 10.
TEST_F(SimPanel, GaugeSignalsRangeFromZeroToTheRoundedScale)
{
    TSimulation_State &s = Simulation_State;
    s.Max_Frequency_Scale = 60.5f; // rounded half away from zero
    s.Motor_Rated_Current = 12.4f;
    struct Case {
        int item;
        double value, maximum;
        const char *unit;
        int decimals;
    } cases[] = {
        {1, 45, 61, "Hz", 2},
        {2, -30, 61, "Hz", 2}, // the signed value against 0 .. maximum
        {3, 5, 12, "A", 2},
        {4, 115, 230, "V", 2},
        {5, 2.5, 10, "V", 2},
        {6, 10, 10, "V", 2},
        {7, 0, 10, "V", 2},
    };
    for (const Case &c : cases) {
        const Gauge_Reading g = Gauge_Signal(c.item);
        EXPECT_NEAR(g.Value, c.value, 1e-4) << "item " << c.item;
        EXPECT_EQ(g.Minimum, 0.0);
        EXPECT_EQ(g.Maximum, c.maximum) << "item " << c.item;
        EXPECT_EQ(g.Unit, QString::fromLatin1(c.unit)) << "item " << c.item;
        EXPECT_EQ(g.Decimals, c.decimals) << "item " << c.item;
        EXPECT_FALSE(g.Keep_Display);
    }
    // Item 0 tells the gauge to keep its display, with value and maximum at 0.
    const Gauge_Reading none = Gauge_Signal(0);
    EXPECT_TRUE(none.Keep_Display);
    EXPECT_EQ(none.Value, 0.0);
    EXPECT_EQ(none.Maximum, 0.0);
}

// Update serves one gauge per call: call k returns turn k % 3 + 1 and reads that turn's selector.
// Selectors 1, 3 and 6 therefore give 45, 5 and 10 in turn.
TEST_F(SimPanel, GaugesTakeTheirTurnOneEachCall)
{
    TMonitorPanelModel panel;
    const std::array<int32_t, 3> selectors = {1, 3, 6};
    Gauge_Reading r;
    const double expected[] = {45, 5, 10, 45, 5};
    for (int call = 0; call < 5; ++call) {
        EXPECT_EQ(panel.Update(selectors, r), call % 3 + 1) << "call " << call;
        EXPECT_NEAR(r.Value, expected[call], 1e-4) << "call " << call;
    }
    // A turn outside 1..3 updates nothing and stays.
    for (const int turn : {0, 4, -1}) {
        // A turn of 0, 4 or -1 makes Update return 0 and is left as set, so no gauge is served
        // until Panel_Turn is put back into 1..3.
        panel.Panel_Turn = turn;
        EXPECT_EQ(panel.Update(selectors, r), 0);
        EXPECT_EQ(panel.Panel_Turn, turn);
    }
    // Main power off: nothing updated, the turn kept.
    panel.Panel_Turn = 2;
    // With main power off, Update returns 0 with a zero reading and does not move on from turn 2.
    Simulation_State.MainPower = false;
    EXPECT_EQ(panel.Update(selectors, r), 0);
    EXPECT_EQ(r.Value, 0.0);
    EXPECT_EQ(panel.Panel_Turn, 2);
}

// There are 27 spans. Index 26, "24 hrs", is 0.9999936 days, and index 10 is 60 seconds, one
// second being 0.000011574 days. Indexes out of range give 0.
TEST_F(SimPanel, TimeSpansFromOneSecondToADay)
{
    const QStringList &items = Trend_Span_Items();
    ASSERT_EQ(items.size(), 27);
    EXPECT_EQ(items.at(Trend_Span_Default), QStringLiteral("5 sec"));
    EXPECT_EQ(items.first(), QStringLiteral("1 sec"));
    EXPECT_EQ(items.last(), QStringLiteral("24 hrs"));
    EXPECT_NEAR(Trend_Span_Days(26), 0.9999936, 1e-9);
    EXPECT_NEAR(Trend_Span_Days(10), 60 * 0.000011574, 1e-12);
    EXPECT_EQ(Trend_Span_Days(-1), 0.0);
    EXPECT_EQ(Trend_Span_Days(27), 0.0);

    qint64 now = 1'800'000'000'000;
    TTrendModel m;
    // The model reads time from Clock, so the axis follows this fixed now instead of the wall
    // clock.
    m.Clock = [&] { return now; };
    // A span change starts the axis at the clock's now and ends it one span later, rounded to
    // milliseconds. The span's name goes into the title.
    m.TIMEBASEChange(26);
    EXPECT_EQ(m.Axis_Min, now);
    EXPECT_EQ(m.Axis_Max, now + std::llround(0.9999936 * TTrendModel::Ms_Per_Day));
    EXPECT_EQ(m.Axis_Title, QStringLiteral("Time Span: 24 hrs"));
    // No selection keeps the axis.
    now += 1000;
    // -1 leaves the axis and title where index 26 put them, even though the clock has moved on
    // 1000 ms.
    m.TIMEBASEChange(-1);
    EXPECT_EQ(m.Axis_Title, QStringLiteral("Time Span: 24 hrs"));
    EXPECT_EQ(m.Axis_Min, now - 1000);
}

TEST_F(SimPanel, TheTimeAxisScrollsOnceTheSpanHasPassed)
{
    qint64 now = 1'800'000'000'000;
    const qint64 start = now;
    TTrendModel m;
    m.Clock = [&] { return now; };
    // Span 0 is 1 s, about 1000 ms of axis.
    m.TIMEBASEChange(0); // 1 s
    const qint64 span = m.Axis_Max - m.Axis_Min;
    EXPECT_NEAR(span, 1000, 1);
    // Within the span the axis stays where it started.
    for (int i = 0; i < 100; ++i, now += 10)
        m.Add_Sample({1, 2, 3, 4});
    // 100 samples 10 ms apart reach start + 990 ms, still inside the span, so the axis has not
    // moved.
    EXPECT_EQ(m.Axis_Min, start);
    // After it the end follows the clock and the span is kept.
    for (int i = 0; i < 50; ++i, now += 10)
        m.Add_Sample({1, 2, 3, 4});
    // The 50 further samples run to start + 1490 ms. The axis end is the newest sample, now - 10
    // after the loop's last increment, and the width is unchanged.
    EXPECT_EQ(m.Axis_Max, now - 10);
    EXPECT_EQ(m.Axis_Max - m.Axis_Min, span);
    // What the chart draws is what lies within the axis, newest last.
    const auto shown = m.Visible(m.Axis_Min, m.Axis_Max, 1000);
    ASSERT_FALSE(shown.empty());
    EXPECT_GE(shown.front()->Time, m.Axis_Min);
    EXPECT_EQ(shown.back()->Time, now - 10);
    EXPECT_EQ(static_cast<qint64>(shown.size()), span / 10 + 1);
    // Thinned to at most the points asked for, the newest always among them.
    const auto thin = m.Visible(m.Axis_Min, m.Axis_Max, 7);
    EXPECT_LE(thin.size(), 8u);
    EXPECT_EQ(thin.back()->Time, now - 10);
}

// Capacity - 1 samples leave the write index at Capacity - 1. The next sample fills the store and
// wraps the index to 0, and the one after overwrites the oldest and moves the index to 1.
TEST_F(SimPanel, TheSampleIndexWrapsAndTheOldestSamplesGo)
{
    qint64 now = 0;
    TTrendModel m;
    m.Clock = [&] { return now; };
    m.TIMEBASEChange(0);
    for (int32_t i = 0; i < TTrendModel::Capacity - 1; ++i, ++now)
        m.Add_Sample({double(i), 0, 0, 0});
    EXPECT_EQ(m.Trend_Sample_Index, TTrendModel::Capacity - 1);
    m.Add_Sample({-1, 0, 0, 0});
    ++now;
    EXPECT_EQ(m.Trend_Sample_Index, 0) << "above the last data point the index starts again at 0";
    EXPECT_EQ(m.Count(), TTrendModel::Capacity);
    m.Add_Sample({-2, 0, 0, 0});
    EXPECT_EQ(m.Trend_Sample_Index, 1);
    EXPECT_EQ(m.Count(), TTrendModel::Capacity);
    // At counts from the oldest sample kept, not from the write index. The i = 0 sample is gone,
    // so At(0) is the one with Percent 1.
    EXPECT_EQ(m.At(0).Percent[0], 1.0) << "the oldest sample went";
    EXPECT_EQ(m.At(m.Count() - 1).Percent[0], -2.0);
    // Main power off clears the data.
    m.Clear();
    EXPECT_EQ(m.Count(), 0);
    EXPECT_EQ(m.Trend_Sample_Index, 0);
    EXPECT_TRUE(m.Visible(m.Axis_Min, m.Axis_Max, 100).empty());
}

// The status word that the main window's status bar shows as "Rdy" and "Fault".
class SimStatusWord : public DriveFixture {};

// Ready needs power and no fault, and Running follows DriveRunning whenever power is on. With
// power off the word is 0 even while running with a fault.
TEST_F(SimStatusWord, FollowsPowerRunAndFault)
{
    Simulation_State = TSimulation_State();
    TSimulation_State &s = Simulation_State;
    struct Case {
        bool power, running, fault;
        uint16_t word;
    } cases[] = {
        {false, true, true, 0},
        {true, false, false, Status_Word_Ready},
        {true, true, false, Status_Word_Ready | Status_Word_Running},
        {true, false, true, Status_Word_Fault},
        {true, true, true, Status_Word_Fault | Status_Word_Running},
    };
    for (const Case &c : cases) {
        s.MainPower = c.power;
        s.DriveRunning = c.running;
        s.Fault_Active = c.fault;
        EXPECT_EQ(Drive_Status_Word(), c.word);
    }

    // Written into the status monitor of an offline drive only.
    Drive_Prm_Array &d = Drive();
    // A U1-29 monitor with fixed id 1015, placed at position 1, becomes the drive's status
    // monitor, which Write_Drive_Status_Word writes.
    auto m = std::make_unique<MON_Rec>();
    m->Constant = QStringLiteral("U1-29");
    m->fixed_id = 1015;
    m->Available = 1;
    d.Monitors.Set(1, std::move(m));
    d.MonitorCount = 1;
    ASSERT_TRUE(d.Set_Monitor_Position(1015, 1));
    ASSERT_EQ(d.StatusMonitor(), 1);
    s = TSimulation_State();
    s.MainPower = true;
    Write_Drive_Status_Word();
    EXPECT_EQ(d.Monitors[1]->RawValue, Status_Word_Ready);
    // Once the drive is online, the write leaves the monitor as it was, even with a fault raised.
    d.CommSetup.Online = 1;
    s.Fault_Active = true;
    Write_Drive_Status_Word();
    EXPECT_EQ(d.Monitors[1]->RawValue, Status_Word_Ready) << "online, the link's reads own the word";
    // Cleared so the global state set here does not reach later tests.
    Simulation_State = TSimulation_State();
}

} // namespace
