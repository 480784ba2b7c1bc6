// One pass of the simulator's control tick: the motor running from the
// terminals with PID on, every monitor written, on the sample drive (Arg 0)
// and on the 2000-parameter drive of the benchmark database (Arg 1): the
// tick should not grow with the drive. The tick has 10 ms; it should take a
// small part of it. Run from build/bench/.
#include "BenchSupport.h"
#include "ParamValues.h"
#include "SimAccess.h"
#include "SimModel.h"
#include "SimState.h"

namespace {

void BM_SimulatorTick(benchmark::State &state)
{
    const bool large = state.range(0) == 1;
    TBenchDatabase database(large ? Bench2000_Database() : Sample_Database(),
                            large ? QStringLiteral("sim2000") : QStringLiteral("sim"), large ? 1030 : 0);
    if (!database.Ok() || !database.Ddb().Create_Drive_Data(1, false)) {
        state.SkipWithError("sample database not usable");
        return;
    }
    Drive_Prm_Array &d = *Drive_Slot(1);
    const int32_t pid = Find_Drive_Parameter(QLatin1Char('b'), QLatin1Char('5'), 1);
    if (pid < 0 || Set_Parameter_Value(1, d, pid, 1, false, false) != SET_OK) {
        state.SkipWithError("PID setting refused");
        return;
    }
    Simulation_State = TSimulation_State();
    Init_Simulator_Module();
    TSimulator sim;
    Simulation_State.MainPower = true;
    sim.MainPowerChange();
    Simulation_State.Analog_Knob.Put(1, 5.0);
    Simulation_State.Switch.Put(1, true);
    for (int i = 0; i < 300; ++i)
        sim.Tick();
    if (!Simulation_State.PID_Active || Simulation_State.Output_Frequency <= 0) {
        state.SkipWithError("the drive does not run with PID");
        return;
    }
    for (auto _ : state)
        sim.Tick();
    state.counters["parameters"] = d.ParameterCount;
    state.counters["monitors"] = d.MonitorCount;
    state.counters["output_Hz"] = Simulation_State.Output_Frequency;
}
BENCHMARK(BM_SimulatorTick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return Run_Benchmarks(argc, argv);
}
