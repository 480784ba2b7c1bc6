// Start-up to the main window: the program started as a new process until
// it says its main window has been painted (K9_END_WHEN_SHOWN; it ends then),
// beside a minimal Qt main window started the same way (bench_minimal_window,
// a program that links Qt Widgets only). Both are timed from the start of the
// process, on the same platform with the same environment. Reported: the
// median wall time of each and their ratio, and the minimal window linked
// with every library the program loads (linked_ms: what loading them costs).
// Run from build/bench/ (offscreen unless QT_QPA_PLATFORM is set):
//   bench_startup --benchmark_counters_tabular=true
#include "BenchSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <vector>

namespace {

// Milliseconds from the start of program with args until it says its window
// is up; -1 when it does not, or does not end well afterwards.
double Start_Ms(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    double ms = -1;
    while (ms < 0 && p.waitForReadyRead(60000))
        while (p.canReadLine())
            if (p.readLine().trimmed() == "shown")
                ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return ms;
}

void BM_StartupToMainWindow(benchmark::State &state)
{
    const QString program = QStringLiteral(K9_BIN_DIR "/k9300sim");
    // K9_PROGRAM_BEFORE: another build of the program, started in turn with
    // the others (a before-and-after run side by side).
    const QString before = qEnvironmentVariable("K9_PROGRAM_BEFORE");
    const QString minimal = QStringLiteral(K9_MINIMAL_WINDOW);
    const QString linked = QStringLiteral(K9_MINIMAL_WINDOW_LINKED);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("K9_END_WHEN_SHOWN"), QStringLiteral("1"));
    // A lock folder of its own: a copy of the program running elsewhere must
    // not take the start as a second one.
    const QString runtime = g_home->path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The first start writes the settings and the table cache; it is not counted.
    if (Start_Ms(program, {}, env) < 0 || Start_Ms(minimal, {}, env) < 0 || Start_Ms(linked, {}, env) < 0) {
        state.SkipWithError("the program or the minimal window did not start and end");
        return;
    }
    if (!before.isEmpty() && Start_Ms(before, {}, env) < 0) {
        state.SkipWithError("the program named by K9_PROGRAM_BEFORE did not start and end");
        return;
    }
    std::vector<double> programMs, minimalMs, linkedMs, beforeMs;
    for (auto _ : state) {
        // Side by side: one start of each per iteration.
        const double a = Start_Ms(program, {}, env);
        const double b = Start_Ms(minimal, {}, env);
        const double c = before.isEmpty() ? 0 : Start_Ms(before, {}, env);
        const double d = Start_Ms(linked, {}, env);
        if (a < 0 || b < 0 || c < 0 || d < 0) {
            state.SkipWithError("a start failed");
            return;
        }
        programMs.push_back(a);
        minimalMs.push_back(b);
        beforeMs.push_back(c);
        linkedMs.push_back(d);
        state.SetIterationTime(a / 1000);
    }
    state.counters["program_ms"] = Median(programMs);
    state.counters["minimal_ms"] = Median(minimalMs);
    state.counters["linked_ms"] = Median(linkedMs);
    state.counters["ratio"] = Median(programMs) / Median(minimalMs);
    if (!before.isEmpty()) {
        state.counters["before_ms"] = Median(beforeMs);
        state.counters["before_ratio"] = Median(beforeMs) / Median(minimalMs);
    }
}
BENCHMARK(BM_StartupToMainWindow)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return Run_Benchmarks(argc, argv); }
