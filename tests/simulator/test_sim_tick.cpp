// The control tick on a hand-made drive: ramps, run decoding, reference
// sources, PID, monitors, and no division by zero on odd settings.
#include "sim_fixture.h"

#include <stdexcept>

using ControlTick = SimDrive;


// Expected tick counts take each ramp time as the time from 0 Hz to the 60 Hz maximum, scaled by
// the part of it the reference covers: 3000 (30 Hz) with C1-01 100 (10 s) takes 500 ticks of 10
// ms, and with C1-02 40 (4 s) the way down takes 200.
TEST_F(ControlTick, RampReachesTheReferenceInTheSetTime)
{
    // Ticks are 10 ms; the first tick of a run works out the reference, the
    // ramp moves from the next one. Forward runs on S1, reverse on S2.
    struct Case {
        const char *what;
        int32_t accel, decel; // C1-01, C1-02 in 0.1 s
        int32_t reference;    // d1-01 in 0.01 Hz
        bool reverse;
        int accelTicks, decelTicks;
    } const cases[] = {
        {"0 to the maximum in the acceleration time", 100, 100, 6000, false, 1000, 1000},
        {"half the maximum in half the times", 100, 40, 3000, false, 500, 200},
        {"reverse accelerates with the acceleration time", 100, 50, 6000, true, 1000, 500},
        {"reverse, half the reference", 200, 100, 3000, true, 1000, 500},
        {"a time of 0 jumps", 0, 0, 6000, false, 0, 0},
    };
    Set("b1-02", 1);
    Set("H1-01", 0x40);
    Set("H1-02", 0x41);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Set("C1-01", c.accel);
        Set("C1-02", c.decel);
        Set("d1-01", c.reference);
        // Target in Hz with the sign of the direction, so 3000 in reverse gives -30.
        const double target = (c.reverse ? -1 : 1) * c.reference / 100.0;
        Switch(c.reverse ? 2 : 1, true);
        // One tick more than the ramp itself for the reference tick, with one tick of slack either
        // way for rounding.
        EXPECT_NEAR(Ticks_To(target), 1 + c.accelTicks, 1);
        Switch(c.reverse ? 2 : 1, false);
        EXPECT_NEAR(Ticks_To(0), 1 + c.decelTicks, 1);
        // A few ticks past zero check that the output stays exactly 0, so the next case starts
        // from rest.
        Tick(3);
        EXPECT_EQ(St().Output_Frequency, 0);
    }
}

TEST_F(ControlTick, LongRampStillMoves)
{
    Set("C1-01", 30000); // 3000 s: 0.0002 Hz a tick
    Set("d1-01", 6000);
    Run_Key();
    Tick(101);
    // One reference tick and 100 ramp ticks of 0.0002 Hz give 0.02 Hz; the tight tolerance shows
    // that so small a step is not lost.
    EXPECT_NEAR(St().Output_Frequency, 0.02, 1e-4);
}

TEST_F(ControlTick, AccelerationPairs)
{
    // C1-01 to C1-09 become 10 s to 90 s, so each expected step names its own setting: pair k
    // takes C1-(2k-1) up and C1-2k down, and fast stop takes C1-09 down.
    for (int n = 1; n <= 9; ++n)
        Set(QStringLiteral("C1-0%1").arg(n), n * 100); // C1-0n: n x 10 s
    Set("H1-03", 0x07);
    Set("H1-04", 0x1A);
    Set("H1-05", 0x15);
    struct Case {
        const char *what;
        bool s3, s4, s5;
        int16_t select;
        int accelTime, decelTime; // s
    } const cases[] = {
        {"pair 1", false, false, false, 0, 10, 20},
        {"pair 2", true, false, false, 1, 30, 40},
        {"pair 3", false, true, false, 2, 50, 60},
        {"pair 4", true, true, false, 3, 70, 80},
        {"fast stop", false, false, true, 0, 10, 90},
    };
    // Accel_Select follows S3 as bit 0 and S4 as bit 1; S5 leaves the selection at 0 and changes
    // only the deceleration step.
    for (const Case &c : cases) {
        Switch(3, c.s3);
        Switch(4, c.s4);
        Switch(5, c.s5);
        Tick(2); // the inputs of one pass choose the steps of the next
        EXPECT_EQ(St().Accel_Select, c.select) << c.what;
        // Steps are Hz per tick for a 60 Hz maximum at 100 ticks a second: pair 2 accelerates over
        // 30 s, so 60 / 3000 = 0.02 Hz a tick.
        EXPECT_FLOAT_EQ(St().Accel_Step, 60.0f / (c.accelTime * 100)) << c.what;
        EXPECT_FLOAT_EQ(St().Decel_Step, 60.0f / (c.decelTime * 100)) << c.what;
    }
}

// The three settings go to H1-01 to H1-03 and the three switches to S1 to S3; in the N.C. cases an
// open contact is what runs, and in the three-wire cases S1 gives the run while S2 must be closed
// as well.
TEST_F(ControlTick, TerminalRunDecoding)
{
    struct Case {
        const char *what;
        int16_t settings[3];
        bool switches[3];
        bool forward, reverse, alarm;
    } const cases[] = {
        {"forward", {0x40, 0x41, 0x0F}, {true, false, false}, true, false, false},
        {"reverse", {0x40, 0x41, 0x0F}, {false, true, false}, false, true, false},
        {"no run", {0x40, 0x41, 0x0F}, {false, false, false}, false, false, false},
        {"both: run-command alarm", {0x40, 0x41, 0x0F}, {true, true, false}, true, true, true},
        {"N.C. forward runs while open", {0x42, 0x0F, 0x0F}, {false, false, false}, true, false, false},
        {"N.C. forward closed", {0x42, 0x0F, 0x0F}, {true, false, false}, false, false, false},
        {"N.C. reverse open", {0x43, 0x0F, 0x0F}, {false, false, false}, false, true, false},
        {"three-wire chosen by its input", {0x0F, 0x0F, 0x00}, {true, true, true}, true, false, false},
        {"three-wire without S2", {0x0F, 0x0F, 0x00}, {true, false, true}, false, false, false},
    };
    Set("b1-02", 1);
    for (const Case &c : cases) {
        for (int n = 1; n <= 3; ++n) {
            Set(QStringLiteral("H1-0%1").arg(n), c.settings[n - 1]);
            Switch(n, c.switches[n - 1]);
        }
        // The flags are cleared so that a run left over from the previous case cannot pass as this
        // case's result.
        St().Run_Forward = St().Run_Reverse = false;
        Tick(2);
        EXPECT_EQ(St().Run_Forward, c.forward) << c.what;
        EXPECT_EQ(St().Run_Reverse, c.reverse) << c.what;
        EXPECT_EQ(St().Terminal_Alarm, c.alarm) << c.what;
        // With both directions closed, both flags stay set, yet the alarm keeps the drive stopped.
        if (c.alarm) {
            EXPECT_FALSE(St().DriveRunning) << c.what;
            EXPECT_EQ(St().Frequency_Reference, 0) << c.what << ": the alarm takes the reference away";
        }
    }
}

TEST_F(ControlTick, ThreeWireRunLatchesUntilStopOpens)
{
    St().InitMode = 3330;
    Set("b1-02", 1);
    // S1 and S2 both closed start a forward run; the run then holds by itself after S1 opens and
    // ends only when S2 opens.
    Switch(1, true);
    Switch(2, true);
    Tick();
    EXPECT_TRUE(St().Run_Forward);
    Switch(1, false); // the run push button is released
    Tick();
    EXPECT_TRUE(St().Run_Forward);
    Switch(2, false); // the stop push button opens
    Tick();
    EXPECT_FALSE(St().Run_Forward);
    // While the keypad shows PRG and the drive stands, the terminals are not read.
    St().Operator_Mode_PRG = true;
    Switch(1, true);
    Switch(2, true);
    Tick(2);
    EXPECT_FALSE(St().Run_Forward);
}

TEST_F(ControlTick, ReferenceSources)
{
    struct Case {
        const char *what;
        int32_t source; // b1-01
        int32_t a1Function, a2Function;
        double a1Volts, a2Volts, pulse;
        float reference;
    } const cases[] = {
        {"keypad", 0, 0, 0, 5, 5, 0, 12.34f},
        {"A1", 1, 0, 0x0F, 5, 3, 0, 30},
        {"A1 plus A2", 1, 0, 0, 5, 2.5, 0, 45},
        {"A1 plus A2 held at the maximum", 1, 0, 0, 8, 8, 0, 60},
        {"A2 alone counts once", 1, 0x0F, 0, 5, 3, 0, 18},
        {"no analog reference", 1, 0x0F, 0x0F, 5, 3, 0, 0},
        {"pulse train", 4, 0, 0, 5, 5, 25, 15},
        {"option board", 2, 0, 0, 5, 5, 0, 0},
    };
    // 1234 is 12.34 Hz, the reference of the keypad case, which ignores the analog inputs.
    Set("d1-01", 1234);
    // The analog cases run at 6 Hz a volt: 5 V on A1 gives 30 Hz and 3 V on A2 gives 18 Hz.
    for (const Case &c : cases) {
        Set("b1-01", c.source);
        // Function 0 adds an input to the reference and 0x0F leaves it out: 5 V plus 2.5 V give 30
        // + 15 = 45 Hz, and 8 V plus 8 V give 96 Hz, held at the 60 Hz maximum.
        Set("H3-02", c.a1Function);
        Set("H3-10", c.a2Function);
        St().Analog_Knob.Put(1, c.a1Volts);
        St().Analog_Knob.Put(2, c.a2Volts);
        // With b1-01 4, a Pulse_Slider of 25 gives 15 Hz; with b1-01 2 the reference is 0 whatever
        // the inputs.
        St().Pulse_Slider = c.pulse;
        Tick(3); // settings, then inputs, then the reference
        EXPECT_NEAR(St().Speed_Reference, c.reference, 1e-4) << c.what;
    }
}

TEST_F(ControlTick, MultiStepReferences)
{
    // S5 to S8 become the four multi-step bits, with S5 as the lowest.
    Set("H1-05", 0x03);
    Set("H1-06", 0x04);
    Set("H1-07", 0x05);
    Set("H1-08", 0x32);
    // d1-01 to d1-17 hold 1 Hz to 17 Hz, so an expected k + 1 means index k picks d1-(k+1); four
    // bits reach d1-16 at most.
    for (int n = 1; n <= 17; ++n)
        Set(QStringLiteral("d1-%1").arg(n, 2, 10, QLatin1Char('0')), n * 100); // d1-n: n Hz
    for (int k = 0; k <= 15; ++k) {
        for (int bit = 0; bit < 4; ++bit)
            Switch(5 + bit, (k >> bit) & 1);
        // For example, k = 5 closes S5 and S7 and should pick d1-06, 6 Hz.
        Tick(2);
        EXPECT_FLOAT_EQ(St().Speed_Reference, k + 1.0f) << "index " << k;
    }
    // Multi-step 1 with A1 set up as the auxiliary reference: A1, not d1-02.
    Set("H3-02", 2);
    // Index 1 alone would pick d1-02, 2 Hz; with H3-02 2, the 5 V on A1 gives 30 Hz in its place.
    St().Analog_Knob.Put(1, 5);
    for (int bit = 0; bit < 4; ++bit)
        Switch(5 + bit, bit == 0);
    Tick(3);
    EXPECT_FLOAT_EQ(St().Speed_Reference, 30.0f);
}

TEST_F(ControlTick, ReverseProhibit)
{
    struct Case {
        int32_t b104;
        float output;
    } const cases[] = {{0, -20.0f}, {1, 20.0f}};
    // A ramp time of 0 lets the output jump, so three ticks reach the full 20 Hz.
    Set("C1-01", 0);
    Set("d1-01", 2000);
    for (const Case &c : cases) {
        Set("b1-04", c.b104);
        // The reverse run gives -20 Hz with b1-04 0 and +20 Hz with b1-04 1.
        Run_Key(true);
        Tick(3);
        EXPECT_FLOAT_EQ(St().Output_Frequency, c.output) << "b1-04 = " << c.b104;
        // Stop, wait for 0 Hz and tick twice more, so the next case starts from standstill with
        // its new b1-04.
        Stop_Key();
        Ticks_To(0);
        Tick(2);
    }
}

TEST_F(ControlTick, PidAndItsDisableInput)
{
    Set("b5-01", 1);
    Set("d1-01", 3000); // set point 50 %
    Set("C1-01", 0);
    Set("C1-02", 0);
    Set("H1-01", 0x19); // PID disable
    Run_Key();
    Tick(2);
    // No feedback: error 50 %, P 50 + I 100 x 50 / (200 x 1 s) = 75 %.
    EXPECT_FLOAT_EQ(St().PID_Setpoint, 50);
    EXPECT_FLOAT_EQ(St().PID_Error, 50);
    EXPECT_FLOAT_EQ(St().PID_Output, 75);
    EXPECT_DOUBLE_EQ(Monitor("U5-03"), 75);
    EXPECT_DOUBLE_EQ(Monitor("U5-04"), 50);
    // The integral keeps growing until the output is held at 100 %, which with no ramp time is the
    // full 60 Hz.
    Tick(3);
    EXPECT_FLOAT_EQ(St().PID_Output, 100);
    EXPECT_FLOAT_EQ(St().Output_Frequency, 60); // the PID output drives the ramp
    // S1 carries PID disable here, not a run command.
    Switch(1, true);
    Tick(3);
    EXPECT_FALSE(St().PID_Active);
    EXPECT_FLOAT_EQ(St().PID_Output, 0);
    EXPECT_FLOAT_EQ(St().Output_Frequency, 30) << "bypassed: the reference drives the ramp";
    // U5-03 follows the PID output down to 0.
    EXPECT_DOUBLE_EQ(Monitor("U5-03"), 0);
}

TEST_F(ControlTick, MonitorsAfterTicks)
{
    Set("d1-01", 3000);
    Set("C1-01", 100); // 0.06 Hz a tick
    Switch(1, true);
    Switch(3, true);
    // After one reference tick, 100 ramp ticks of 0.06 Hz reach 6 Hz.
    Run_Key();
    Tick(101);
    // U1-01 shows the 30 Hz reference, while U1-02, U1-05 and U1-16 show the 6 Hz reached.
    EXPECT_NEAR(Monitor("U1-01"), 30, 1e-9);
    EXPECT_NEAR(Monitor("U1-02"), 6, 1e-9);
    EXPECT_NEAR(Monitor("U1-05"), 6, 1e-9);
    EXPECT_NEAR(Monitor("U1-16"), 6, 1e-9);
    EXPECT_NEAR(Monitor("U1-10"), 5, 1e-9); // S1 and S3
    // U4-02 counts run commands; the stop and standstill below make the next Run_Key a new
    // command.
    EXPECT_NEAR(Monitor("U4-02"), 1, 1e-9);
    EXPECT_TRUE(St().DriveRunning);
    EXPECT_TRUE(St().RUNLED_MAIN);
    Stop_Key();
    Ticks_To(0);
    Tick(2);
    Run_Key();
    Tick(50);
    EXPECT_NEAR(Monitor("U4-02"), 2, 1e-9) << "each new run command counts once";
}

TEST_F(ControlTick, MaximumFrequencyChangesOnlyAtStandstill)
{
    Set("d1-01", 3000);
    Set("C1-01", 0);
    Run_Key();
    Tick(3);
    // 5000 asks for 50 Hz while the drive runs; the old 60 Hz stays until it has stopped.
    Set("E1-04", 5000);
    Tick(3);
    EXPECT_FLOAT_EQ(St().Max_Frequency, 60);
    Stop_Key();
    Ticks_To(0);
    Tick(2);
    EXPECT_FLOAT_EQ(St().Max_Frequency, 50);
}

TEST_F(ControlTick, NoNanOnOddSettings)
{
    // The returned index lets each case write the display unit straight into its value below.
    const int32_t unit = Add("o1-03", 0, 1, 0, 3, 0, 105);
    // o1-10 is never Set in this test, so the user-unit case runs on the value it is added with.
    Add("o1-10", 0, 1, 0, 60000);
    Add("o1-11", 1, 1, 0, 3);
    struct Case {
        const char *what;
        int32_t e104, displayUnit, c101, pid;
    } const cases[] = {
        {"maximum frequency 0", 0, 0, 100, 0},
        {"maximum frequency 0 with PID", 0, 0, 100, 1},
        {"maximum frequency 0, percent display, no ramp time", 0, 1, 0, 0},
        {"user display scale 0", 6000, 2, 100, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Set("E1-04", c.e104);
        Init_Scriptable_Integer(P(unit).Value, c.displayUnit);
        Set("C1-01", c.c101);
        Set("b5-01", c.pid);
        Set("d1-01", 3000);
        // Stopping first matters, because E1-04 takes effect only at standstill; the three ticks
        // let the new settings settle before the run.
        Stop_Key();
        Tick(3);
        Run_Key();
        Tick(20);
        // Every float the tick derives, plus the display scale, must be finite; dividing by a zero
        // maximum or scale would show here as an infinity or NaN.
        const float values[] = {St().Speed_Reference,  St().Speed_Reference_Display,  St().Output_Frequency,
                                St().Output_Frequency_Display, St().Accel_Step, St().Decel_Step,
                                St().PID_Setpoint,     St().PID_Output,       St().PID_Error,
                                float(St().Frequency_Reference), float(St().Rounded_Output),
                                float(Frequency_Display_Scale)};
        for (float v : values)
            EXPECT_TRUE(std::isfinite(v));
        // Monitors are indexed from 1 to MonitorCount inclusive; the bound of 1000000 on each raw
        // value catches any result blown up by such a division.
        for (int32_t m = 1; m <= Drive().MonitorCount; ++m)
            EXPECT_LT(std::abs(Drive().Monitors[m]->RawValue), 1000000) << Drive().Monitors[m]->Constant.toStdString();
    }
}

TEST_F(ControlTick, FailingStepDoesNotStopTheTick)
{
    bool fail = true;
    // The lambda takes fail by reference, so clearing fail later makes the same installed step
    // succeed.
    sim->MainControl = [&] {
        if (fail)
            throw std::runtime_error("display failed");
    };
    Set("d1-01", 3000);
    Set("C1-01", 0);
    Run_Key();
    Tick();
    // A throw from the step is counted in Failed_Ticks, and the control timer stays on.
    EXPECT_TRUE(sim->ControlLoopTimer.Enabled());
    EXPECT_EQ(sim->Failed_Ticks(), 1);
    fail = false;
    Tick(3);
    // Once the step stops throwing, the ramp reaches 30 Hz and no further failure is counted.
    EXPECT_FLOAT_EQ(St().Output_Frequency, 30);
    EXPECT_EQ(sim->Failed_Ticks(), 1);
}

TEST_F(ControlTick, PowerOffHoldsTheOutputAtZero)
{
    Set("d1-01", 3000);
    Set("C1-01", 0);
    Run_Key();
    Tick(3);
    // ASSERT ends the test if the run did not reach 30 Hz, since the checks below only mean
    // something for a running output.
    ASSERT_FLOAT_EQ(St().Output_Frequency, 30);
    St().MainPower = false; // the switch, before the window reports the change
    // A single tick after the power goes is enough to zero the output and drop the run flag and
    // the motor fan.
    Tick();
    EXPECT_EQ(St().Output_Frequency, 0);
    EXPECT_FALSE(St().Run_Forward);
    EXPECT_FALSE(St().Motor_Fan_On);
}
