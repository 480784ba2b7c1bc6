// The simulator window's steady cost: the window open on the sample drive,
// measured for some seconds of wall time while powered and stopped (never
// run, and stopped after a run), and while the motor runs at a steady 30 Hz
// from the terminals. Reported per
// second of wall time: the paint events of the keypad picture and of every
// widget, the flushes of the window, and the process CPU in percent of one
// core. Run from build/bench/ (offscreen unless QT_QPA_PLATFORM is set):
//   bench_simwindow --benchmark_counters_tabular=true
#include "BenchSupport.h"
#include "OperatorPanel.h"
#include "ParamValues.h"
#include "SimAccess.h"
#include "SimState.h"
#include "Simulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <sys/resource.h>

namespace {

// Counts the paint events of the keypad picture and of all widgets, and the
// flushes (update requests) of the window.
class TPaintCounter : public QObject {
public:
    QObject *Panel = nullptr;
    QObject *Window = nullptr;
    int64_t PanelPaints = 0, Paints = 0, Flushes = 0;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++Paints;
            if (watched == Panel)
                ++PanelPaints;
        } else if (event->type() == QEvent::UpdateRequest && watched == Window) {
            ++Flushes;
        }
        return false;
    }
};

double Process_Cpu_Seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for ms milliseconds.
void Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool Set(const char *code, int32_t raw)
{
    const QString c = QString::fromLatin1(code);
    const int32_t i = Find_Drive_Parameter(c[0], c[1], c.mid(3, 2).toInt());
    return i > 0 && Set_Parameter_Value(1, *Drive_Slot(1), i, raw, false, false) == SET_OK;
}

enum class TPhase { Stopped, StoppedAfterRun, Running };

// Running: the motor runs from the terminals at 30 Hz (A1 at 5 V, S1 on),
// reached before the measurement starts; StoppedAfterRun: so, then S1 off
// until the motor stands.
void Measure(benchmark::State &state, TPhase phase)
{
    const bool running = phase != TPhase::Stopped;
    TBenchDatabase database(Sample_Database(), QStringLiteral("simwin"), 0);
    if (!database.Ok() || !database.Ddb().Create_Drive_Data(1, false) || !Set("C1-01", 5) || !Set("C1-02", 5)) {
        state.SkipWithError("sample database not usable");
        return;
    }
    Simulation_State = TSimulation_State();
    Init_Simulator_Module();
    auto form = std::make_unique<TSimForm2>();
    SimForm2 = form.get();
    form->show();
    Simulation_State.MainPower = true;
    form->MainPowerChange();
    if (running) {
        Simulation_State.Analog_Knob.Put(1, 5.0);
        Simulation_State.Switch.Put(1, true);
    }
    Wait(2500); // past the soft start and the acceleration
    if (running != (Simulation_State.Output_Frequency > 1)) {
        state.SkipWithError(running ? "the motor does not run" : "the motor runs");
        return;
    }
    if (phase == TPhase::StoppedAfterRun) {
        Simulation_State.Switch.Put(1, false);
        for (int i = 0; i < 300 && Simulation_State.Output_Frequency > 0; ++i)
            Wait(100);
        if (Simulation_State.Output_Frequency > 0) {
            state.SkipWithError("the motor does not stop");
            return;
        }
        Wait(1000);
    }
    TPaintCounter counter;
    counter.Panel = form->Keypad;
    counter.Window = form.get();
    qApp->installEventFilter(&counter);
    const int seconds = static_cast<int>(state.range(0));
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        const double cpu0 = Process_Cpu_Seconds();
        t.start();
        Wait(seconds * 1000);
        cpu = Process_Cpu_Seconds() - cpu0;
        wall = static_cast<double>(t.nsecsElapsed()) / 1e9;
        state.SetIterationTime(wall);
    }
    qApp->removeEventFilter(&counter);
    state.counters["panel_paints_per_s"] = static_cast<double>(counter.PanelPaints) / wall;
    state.counters["paints_per_s"] = static_cast<double>(counter.Paints) / wall;
    state.counters["flushes_per_s"] = static_cast<double>(counter.Flushes) / wall;
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["output_Hz"] = Simulation_State.Output_Frequency;
    form->close();
    SimForm2 = nullptr;
}

void BM_SimWindowStopped(benchmark::State &state) { Measure(state, TPhase::Stopped); }
BENCHMARK(BM_SimWindowStopped)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_SimWindowStoppedAfterRun(benchmark::State &state) { Measure(state, TPhase::StoppedAfterRun); }
BENCHMARK(BM_SimWindowStoppedAfterRun)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_SimWindowRunning(benchmark::State &state) { Measure(state, TPhase::Running); }
BENCHMARK(BM_SimWindowRunning)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return Run_Benchmarks(argc, argv, {}, true);
}
