// The simulated drive on the sample drive database, end to end: power on, a
// run command from the terminals, the reference from analog input A1, and the
// output at the reference in the project's acceleration time.
#include "SimAccess.h"
#include "SimModel.h"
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
