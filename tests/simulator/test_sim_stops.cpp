// Stopping, tick by tick: the STOP latch, the fast stop, the end of a jog run
// and the alarm of an open safety input.
#include "TestSupport.h"
#include "sim_fixture.h"

#include <QTest>

using Stops = SimDrive;

// Raw d1-01 3000 is the 30 Hz reference, which C1-01 0 reaches within three ticks; the stop then
// ramps down at 0.06 Hz a tick.
TEST_F(Stops, StopLatchHoldsUntilBelowTwoHertzWithoutRun)
{
    Set("d1-01", 3000);
    Set("C1-01", 0);
    Set("C1-02", 100); // 0.06 Hz a tick
    Run_Key();
    Tick(3);
    ASSERT_FLOAT_EQ(St().Output_Frequency, 30);
    Stop_Key();
    float last = St().Output_Frequency;
    int ticks = 0;
    // The 1000-tick bound only ends a ramp that never reaches 0; last keeps the output from just
    // before the tick that reached 0.
    while (St().Output_Frequency > 0 && ticks < 1000) {
        last = St().Output_Frequency;
        Tick();
        ++ticks;
        // The STOP latch must stay set for the whole ramp and may drop only once the output is 0.
        ASSERT_TRUE(St().Stop_Key_Pressed || St().Output_Frequency == 0) << "tick " << ticks;
        if (ticks == 1) {
            EXPECT_NEAR(St().Output_Frequency, 29.94, 1e-4) << "the stop ramps down";
        }
    }
    // Worked count: (30 − 2) / 0.06 ≈ 467 ramp ticks down to 2 Hz, plus one tick that cuts the
    // output to 0.
    EXPECT_NEAR(ticks, 1 + (30.0 - 2.0) / 0.06, 2);
    EXPECT_GE(last, 1.94f) << "the 2 Hz cut ends the ramp";
    Tick();
    EXPECT_FALSE(St().Stop_Key_Pressed) << "stopped and no run command: the latch is released";
    Run_Key();
    Tick(3);
    EXPECT_FLOAT_EQ(St().Output_Frequency, 30);
}

TEST_F(Stops, FaultWithRunHeldLatchesUntilRunIsRemoved)
{
    // b1-02 1 takes the run command from the terminals, and H1-01 0x40 makes S1 the run input, the
    // same pair the fast-stop test uses for a held terminal run.
    Set("b1-02", 1);
    Set("H1-01", 0x40);
    Set("d1-01", 3000);
    Set("C1-01", 0);
    Set("C1-02", 0);
    Switch(1, true);
    Tick(3);
    St().Fault_Active = true;
    Tick(3);
    EXPECT_TRUE(St().Stop_Key_Pressed);
    EXPECT_EQ(St().Output_Frequency, 0);
    // Clearing the fault by hand while S1 stays closed must not restart: the latch holds as long
    // as the run command does.
    St().Fault_Active = false; // reset
    Tick(3);
    EXPECT_TRUE(St().Stop_Key_Pressed) << "the run command is still there";
    EXPECT_EQ(St().Output_Frequency, 0);
    Switch(1, false);
    Tick();
    EXPECT_FALSE(St().Stop_Key_Pressed);
}

TEST_F(Stops, FastStopRampsDownAtItsOwnTimeAndStaysStopped)
{
    struct Case {
        const char *what;
        bool terminalRun; // S1 forward held, else the RUN key
    } const cases[] = {{"keypad run", false}, {"terminal run held", true}};
    // C1-09 20 ramps 60 Hz down in 2 s, 0.3 Hz each 10 ms tick, against 0.06 Hz for C1-02.
    Set("d1-01", 6000);
    Set("C1-01", 0);
    Set("C1-02", 100);
    Set("C1-09", 20);   // 2 s: 0.3 Hz a tick
    Set("H1-01", 0x40);
    Set("H1-02", 0x15); // fast stop
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Set("b1-02", c.terminalRun ? 1 : 0);
        if (c.terminalRun)
            Switch(1, true);
        else
            Run_Key();
        Tick(3);
        ASSERT_FLOAT_EQ(St().Output_Frequency, 60);
        Switch(2, true);
        Tick(3);
        // Three fast-stop ticks take 60 Hz to about 59.1 Hz, so anything above 59 shows a ramp.
        EXPECT_GT(St().Output_Frequency, 59.0f) << "no jump to 0";
        EXPECT_FALSE(St().Run_Forward);
        const float before = St().Output_Frequency;
        Tick();
        EXPECT_NEAR(before - St().Output_Frequency, 0.3, 1e-3) << "the fast-stop time";
        // After this tick about 58.8 Hz is left: (59.1 − 0.3) / 0.3 ≈ 196 more ticks.
        EXPECT_NEAR(Ticks_To(0), (before - 0.3) / 0.3, 2);
        Tick(50);
        EXPECT_EQ(St().Output_Frequency, 0) << "stopped while the input is on";
        Switch(2, false);
        Tick(20);
        EXPECT_EQ(St().Output_Frequency, 0) << "stopped until a new run command";
        // A held S1 did not restart above, so the terminal case opens and closes S1 to give a new
        // run command.
        if (c.terminalRun) {
            Switch(1, false);
            Tick();
            Switch(1, true);
        } else {
            Run_Key();
        }
        Tick(3);
        EXPECT_FLOAT_EQ(St().Output_Frequency, 60) << "runs again";
        // Ending the run and ramping to 0 at the C1-02 rate lets the next case start from a
        // stopped drive.
        Switch(1, false);
        Stop_Key();
        Ticks_To(0);
        Tick(2);
    }
}

TEST_F(Stops, JogRunEndsWhenItsInputOpens)
{
    Set("H1-03", 0x12); // forward jog
    Set("d1-17", 600);
    Set("C1-01", 0);
    Set("C1-02", 50);   // 0.12 Hz a tick
    Switch(3, true);
    Tick(4);
    EXPECT_TRUE(St().Run_Forward) << "jog runs with the keypad as run source";
    EXPECT_FLOAT_EQ(St().Output_Frequency, 6);
    Switch(3, false);
    Tick(2);
    EXPECT_FALSE(St().Run_Forward);
    Tick(10);
    // Ten 0.12 Hz steps over the twelve ticks since the input opened; the 0.15 tolerance admits
    // nine to eleven steps (4.92 to 4.68 Hz).
    EXPECT_NEAR(St().Output_Frequency, 6 - 10 * 0.12, 0.15) << "ramps down, no jump";
    EXPECT_NEAR(Ticks_To(0), (6 - 10 * 0.12) / 0.12, 2);
    Tick(20);
    EXPECT_EQ(St().Output_Frequency, 0);
}

TEST_F(Stops, OpenSafetyInputAlarmReturnsAfterDismissal)
{
    St().Safety_Input.Put(1, false);
    Tick(3);
    EXPECT_TRUE(St().Terminal_Alarm);
    EXPECT_TRUE(St().Alarm_Shown);
    EXPECT_TRUE(sim->AlarmActiveTimer.Enabled());
    EXPECT_EQ(sim->AlarmActiveTimer.Interval(), 7500);

    // A key dismisses the alarm screen; it comes back after the alarm time
    // while the input stays open (a shorter time stands in for 7.5 s).
    St().Alarm_Shown = false;
    // With the timer off, the next tick must re-arm it because the input is still open.
    sim->AlarmActiveTimer.Set_Enabled(false);
    sim->AlarmActiveTimer.Set_Interval(80);
    Tick();
    EXPECT_TRUE(sim->AlarmActiveTimer.Enabled());
    EXPECT_FALSE(St().Alarm_Shown);
    EXPECT_TRUE(Wait_Until([] { return Simulation_State.Alarm_Shown; })) << "the ticks run meanwhile";
    EXPECT_TRUE(St().Terminal_Alarm);

    St().Safety_Input.Put(1, true);
    // Stopping the control loop timer leaves this Tick as the only one, so the checks below see
    // just the input closing.
    sim->ControlLoopTimer.Set_Enabled(false);
    Tick();
    EXPECT_FALSE(St().Terminal_Alarm);
    EXPECT_FALSE(St().Alarm_Shown);
    EXPECT_FALSE(sim->AlarmActiveTimer.Enabled());
}

TEST_F(Stops, OpenSafetyInputAnnouncedAgainAfterPowerOffAndOn)
{
    St().Safety_Input.Put(2, false);
    Tick();
    ASSERT_TRUE(St().Alarm_Shown);
    // A power cycle with the input still open must show the alarm screen at once again, without
    // waiting for the alarm timer.
    Power(false);
    Tick();
    Power(true);
    Tick();
    EXPECT_TRUE(St().Terminal_Alarm);
    EXPECT_TRUE(St().Alarm_Shown) << "the alarm screen at once, as at the first opening";
}

TEST_F(Stops, OverheatAlarmInputShowsAfterTheAlarmTime)
{
    // Setting 0x0B on S5 raises an alarm whose screen, unlike the open safety input's, waits for
    // the alarm timer.
    Set("H1-05", 0x0B);
    Switch(5, true);
    sim->AlarmActiveTimer.Set_Interval(80); // stands in for 7.5 s
    Tick(3);
    EXPECT_TRUE(St().Terminal_Alarm);
    EXPECT_FALSE(St().Alarm_Shown) << "not at once";
    EXPECT_TRUE(sim->AlarmActiveTimer.Enabled());
    EXPECT_TRUE(Wait_Until([] { return Simulation_State.Alarm_Shown; })) << "the ticks run meanwhile";

    Switch(5, false);
    sim->ControlLoopTimer.Set_Enabled(false);
    Tick();
    EXPECT_FALSE(St().Terminal_Alarm);
    EXPECT_FALSE(St().Alarm_Shown);
    EXPECT_FALSE(sim->AlarmActiveTimer.Enabled());
}
