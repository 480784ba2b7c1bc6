// The simulated drive on the sample drive database, end to end: power on, a
// run command from the terminals, the reference from analog input A1, and the
// output at the reference in the project's acceleration time.
#include "SimAccess.h"
#include "SimFaults.h"
#include "SimModel.h"
#include "SimPanel.h"
#include "ParamPresentation.h"
#include "SimState.h"
#include "ParamValues.h"
#include "core/test_database_fixture.h"

#include <memory>

using namespace fixture;

class SampleSim : public DatabaseTest {
protected:
    void TearDown() override
    {
        Simulation_State = TSimulation_State();
        DatabaseTest::TearDown();
    }
    bool Load()
    {
        if (!Use_Built_Sample() || !Open())
            return false;
        Select_Drive(Series_List[1]->VersionCount);
        return ddb_->Create_Drive_Data(1, false);
    }
    // Sets a parameter through the one set operation of the data core.
    static void Set(const char *code, int32_t raw)
    {
        const QString c = QString::fromLatin1(code);
        const int32_t i = Find_Drive_Parameter(c[0], c[1], c.mid(3, 2).toInt());
        ASSERT_GT(i, 0) << code;
        ASSERT_EQ(Set_Parameter_Value(1, *Drive_Slot(1), i, raw, false, false), SET_OK) << code;
    }
    static double Value(Prm_Code code)
    {
        double v = 0;
        EXPECT_TRUE(Read_Drive_Parameter_Value(code, v));
        return v;
    }
};

TEST_F(SampleSim, RunsToTheReferenceInTheAccelerationTime)
{
    if (!QFileInfo::exists(Test_Bin_Dir() + QStringLiteral("/STD.SIMDATA")))
        GTEST_SKIP() << "the sample drive database is not built";
    ASSERT_TRUE(Load()) << messages_.join('\n').toStdString();
    const double fmax = Value(Code("E1-04"));
    const double accel = Value(Code("C1-01"));
    const double fmin = Value(Code("E1-09"));
    ASSERT_GT(fmax, 0);
    ASSERT_GT(accel, 0);

    Simulation_State = TSimulation_State();
    Init_Simulator_Module();
    TSimulator sim;
    Simulation_State.MainPower = true;
    sim.MainPowerChange();
    // The project's own sources: run from S1, reference from A1 (10 V = maximum).
    Simulation_State.Analog_Knob.Put(1, 10.0);
    Simulation_State.Switch.Put(1, true);
    int ticks = 0;
    while (Simulation_State.Output_Frequency < fmax - 0.005 && ticks < 5000) {
        sim.Tick();
        ++ticks;
    }
    EXPECT_NEAR(Simulation_State.Output_Frequency, fmax, 0.005);
    // 10 ms a tick; the output starts at the minimum frequency, and the
    // inputs take a few ticks to reach the reference.
    const double seconds = ticks / 100.0;
    RecordProperty("acceleration_seconds", std::to_string(seconds));
    EXPECT_GE(seconds, accel * (fmax - fmin) / fmax);
    EXPECT_LE(seconds, accel + 0.05);
    EXPECT_TRUE(Simulation_State.DriveRunning);
    double shown = 0;
    ASSERT_TRUE(Read_Monitor(QLatin1Char('U'), QLatin1Char('1'), 2, shown));
    EXPECT_NEAR(shown, fmax, 0.01);
    ASSERT_TRUE(Read_Monitor(QLatin1Char('U'), QLatin1Char('1'), 1, shown));
    EXPECT_NEAR(shown, fmax, 0.01);

    // An edit through the one set operation takes effect on the next pass:
    // a 2 s deceleration once the run command goes.
    Drive_Prm_Array &d = *Drive_Slot(1);
    const int32_t c102 = Find_Drive_Parameter(QLatin1Char('C'), QLatin1Char('1'), 2);
    ASSERT_GT(c102, 0);
    ASSERT_EQ(Set_Parameter_Value_Scaled(1, d, c102, 2.0, false, false), SET_OK);
    Simulation_State.Switch.Put(1, false);
    ticks = 0;
    while (Simulation_State.Output_Frequency > 0 && ticks < 5000) {
        sim.Tick();
        ++ticks;
    }
    EXPECT_NEAR(ticks / 100.0, 2.0, 0.03);
    EXPECT_EQ(sim.Failed_Ticks(), 0);
}

TEST_F(SampleSim, ThreeWireRunExternalFaultResetAndRunAgain)
{
    if (!QFileInfo::exists(Test_Bin_Dir() + QStringLiteral("/STD.SIMDATA")))
        GTEST_SKIP() << "the sample drive database is not built";
    ASSERT_TRUE(Load()) << messages_.join('\n').toStdString();
    // Three-wire: S1 run, S2 stop (normally closed), S5 selects the sequence;
    // S3 is the project's external fault (normally open, coast to stop) and
    // S4 its fault reset.
    Set("H1-01", 0x0F);
    Set("H1-02", 0x0F);
    Set("H1-05", 0x00);
    Set("C1-01", 20); // 2 s
    TSimulation_State &s = Simulation_State;
    s = TSimulation_State();
    Init_Simulator_Module();
    TSimulator sim;
    s.MainPower = true;
    sim.MainPowerChange();
    s.Analog_Knob.Put(1, 5.0); // 50 %: 30 Hz
    s.Switch.Put(2, true);
    s.Switch.Put(5, true);
    auto tick = [&](int n) {
        for (int i = 0; i < n; ++i)
            sim.Tick();
    };
    tick(3);
    EXPECT_FALSE(s.Fault_Active) << "no setting error";
    EXPECT_FALSE(s.Run_Forward);
    s.Switch.Put(1, true); // RUN pressed
    tick(2);
    s.Switch.Put(1, false); // and released: the run holds
    tick(150);
    EXPECT_TRUE(s.Run_Forward);
    EXPECT_NEAR(s.Output_Frequency, 30, 0.01);

    s.Switch.Put(3, true); // external fault
    tick(3);
    EXPECT_TRUE(s.Fault_Active);
    EXPECT_EQ(Active_Fault_Entry()->Code, QStringLiteral("EF3"));
    EXPECT_EQ(s.Output_Frequency, 0) << "coast to stop";
    EXPECT_FALSE(s.Run_Forward);
    s.Switch.Put(3, false);
    tick(3);
    EXPECT_TRUE(s.Fault_Active) << "a fault stays until it is reset";
    s.Switch.Put(4, true); // fault reset
    tick(2);
    s.Switch.Put(4, false);
    tick(2);
    EXPECT_FALSE(s.Fault_Active);
    EXPECT_EQ(s.Output_Frequency, 0) << "no run command after the reset";

    s.Switch.Put(1, true);
    tick(2);
    s.Switch.Put(1, false);
    tick(150);
    EXPECT_NEAR(s.Output_Frequency, 30, 0.01) << "runs again";
    s.Switch.Put(2, false); // STOP
    tick(2);
    EXPECT_FALSE(s.Run_Forward);
    EXPECT_EQ(sim.Failed_Ticks(), 0);
}

TEST_F(SampleSim, TerminalHintsNameTheFunctionOfTheirHexadecimalSetting)
{
    if (!QFileInfo::exists(Test_Bin_Dir() + QStringLiteral("/STD.SIMDATA")))
        GTEST_SKIP() << "the sample drive database is not built";
    ASSERT_TRUE(Load()) << messages_.join('\n').toStdString();
    Set("H1-03", 0x0A);
    Simulation_State = TSimulation_State();
    Init_Simulator_Module();
    TSimulator sim;
    Simulation_State.MainPower = true;
    sim.MainPowerChange();
    sim.Tick();
    const TSimulation_State &s = Simulation_State;
    EXPECT_EQ(s.Switch_Hint.Get(1), QStringLiteral("Forward Run Command (2-Wire)"));
    EXPECT_EQ(s.Switch_Hint.Get(2), QStringLiteral("Reverse Run Command (2-Wire)"));
    EXPECT_EQ(s.Switch_Hint.Get(3), QStringLiteral("Accel/Decel Ramp Hold"));
    EXPECT_EQ(s.Output_Hint.Get(1), QStringLiteral("During Run"));
    EXPECT_EQ(s.Output_Hint.Get(2), QStringLiteral("Zero Speed"));
}

// The simulated drive's status word reaches the status monitor and the
// database's bit monitors on its register: the monitor display shows
// running, ready and fault as the drive has them.
TEST_F(SampleSim, StatusWordShowsInTheBitMonitors)
{
    ASSERT_TRUE(Load());
    Drive_Prm_Array &d = *Drive_Slot(1);
    d.CommSetup.Online = 0;
    const int32_t running = Find_Drive_Monitor('U', '6', 20), ready = Find_Drive_Monitor('U', '6', 21),
                  fault = Find_Drive_Monitor('U', '6', 22);
    ASSERT_GT(running, 0);
    ASSERT_GT(ready, 0);
    ASSERT_GT(fault, 0);
    const auto bit = [&d](int32_t m) {
        monitor_info info;
        Get_Monitor_Info(*d.Monitors[m], true, info);
        return info.BitState != 0;
    };
    struct Case {
        bool runs, faulted;
        bool running, ready, fault;
    } cases[] = {
        {false, false, false, true, false},
        {true, false, true, true, false},
        {true, true, true, false, true},
    };
    for (const Case &c : cases) {
        Simulation_State = TSimulation_State();
        Simulation_State.MainPower = true;
        Simulation_State.DriveRunning = c.runs;
        Simulation_State.Fault_Active = c.faulted;
        Write_Drive_Status_Word();
        EXPECT_EQ(bit(running), c.running) << c.runs << c.faulted;
        EXPECT_EQ(bit(ready), c.ready) << c.runs << c.faulted;
        EXPECT_EQ(bit(fault), c.fault) << c.runs << c.faulted;
        EXPECT_EQ(d.Monitors[d.StatusMonitor()]->RawValue, Drive_Status_Word());
    }
}
