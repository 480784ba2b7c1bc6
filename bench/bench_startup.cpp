// Start-up of the program beside a minimal Qt main window started the same
// way (bench_minimal_window, a program that links Qt Widgets only), on the
// same platform with the same environment. Each start runs until the program
// is idle (K9_END_WHEN_IDLE: its start-up has nothing left to do, every
// window of the start built, notes shown at the start spelt) and gives two
// times from the start of the process, to the main window's first paint and
// to the idle, and the resident memory at the idle. Reported, as medians of
// the ratios of each iteration's pair (the starts of one iteration run one
// after the other, so a busy spell of the machine weighs on both):
//   shown_ratio  first paint, program / minimal window
//   idle_ratio   start-up to idle, program / minimal window
//   rss_ratio    resident memory at the idle with the sample project open
//                (a project of the sample drive with a page of notes, named
//                on the command line), program / minimal window
// and the medians of each time and size; linked_ms: the minimal window
// linked with every library the program loads (what loading them costs).
// K9_PROGRAM_BEFORE names another build of the program, started in turn with
// the others: its figures come as before_*.
// Run from build/bench/ (offscreen unless QT_QPA_PLATFORM is set):
//   bench_startup --benchmark_counters_tabular=true
#include "BenchSupport.h"
#include "FileProject.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <map>
#include <string>
#include <vector>

namespace {

// One start: milliseconds to the first paint and to the idle, resident KiB
// at the idle; shownMs < 0 when the start failed.
struct TStart {
    double ShownMs = -1;
    double IdleMs = -1;
    double Kib = -1;
};

TStart Start(const QString &program, const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    TStart s;
    while (s.IdleMs < 0 && p.waitForReadyRead(60000))
        while (p.canReadLine()) {
            const QByteArray line = p.readLine().trimmed();
            const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
            if (line == "shown")
                s.ShownMs = ms;
            else if (line.startsWith("idle ")) {
                s.IdleMs = ms;
                s.Kib = line.mid(5).toDouble();
            }
        }
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || s.IdleMs < 0 ||
        s.ShownMs < 0)
        return {};
    return s;
}

// A project of the sample drive with a page of notes, as a user keeps one.
QString Sample_Project()
{
    TBenchDatabase database(Sample_Database(), QStringLiteral("project"), 0);
    if (!database.Ok() || !database.Ddb().Create_Drive_Data(1, false))
        return {};
    Drives.ProjectName = QStringLiteral("Sample project");
    Drives.UserName = QStringLiteral("Bench");
    QString notes = QStringLiteral("{\\rtf1\\ansi\r\n");
    for (int i = 0; i < 40; ++i)
        notes += QStringLiteral("\\par Line %1 of the project notes, checked for spelling.\r\n").arg(i);
    Drives.ProjectNotes = notes + QStringLiteral("}");
    Project_Active = true;
    const QString file = g_home->path() + QStringLiteral("/sample.DIRUZProj");
    const bool ok = Write_Project_File(file);
    Project_Active = false;
    return ok ? file : QString();
}

void BM_StartupToIdle(benchmark::State &state)
{
    const QString program = QStringLiteral(K9_BIN_DIR "/k9300sim");
    const QString before = qEnvironmentVariable("K9_PROGRAM_BEFORE");
    const QString minimal = QStringLiteral(K9_MINIMAL_WINDOW);
    const QString linked = QStringLiteral(K9_MINIMAL_WINDOW_LINKED);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("K9_END_WHEN_IDLE"), QStringLiteral("1"));
    // A lock folder of its own: a copy of the program running elsewhere must
    // not take the start as a second one.
    const QString runtime = g_home->path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString project = Sample_Project();
    if (project.isEmpty()) {
        state.SkipWithError("the sample project could not be written");
        return;
    }
    // What starts in each iteration, one after the other.
    struct TRun {
        std::string Name;
        QString Program;
        QStringList Args;
    };
    std::vector<TRun> runs = {{"program", program, {}},
                              {"project", program, {project}},
                              {"minimal", minimal, {}},
                              {"linked", linked, {}}};
    if (!before.isEmpty()) {
        runs.push_back({"before", before, {}});
        runs.push_back({"before_project", before, {project}});
    }
    // The first start writes the settings and the table cache; it is not counted.
    for (const TRun &r : runs)
        if (Start(r.Program, r.Args, env).ShownMs < 0) {
            state.SkipWithError(("a first start of " + r.Name + " did not start and end").c_str());
            return;
        }
    std::map<std::string, std::vector<TStart>> got;
    for (auto _ : state) {
        for (const TRun &r : runs) {
            const TStart s = Start(r.Program, r.Args, env);
            if (s.ShownMs < 0) {
                state.SkipWithError(("a start of " + r.Name + " failed").c_str());
                return;
            }
            got[r.Name].push_back(s);
        }
        state.SetIterationTime(got["program"].back().IdleMs / 1000);
    }
    const auto median = [&](const std::string &name, double TStart::*field) {
        std::vector<double> v;
        for (const TStart &s : got[name])
            v.push_back(s.*field);
        return Median(v);
    };
    // The median of the iterations' ratios of a to b.
    const auto ratio = [&](const std::string &a, const std::string &b, double TStart::*field) {
        std::vector<double> v;
        for (size_t i = 0; i < got[a].size(); ++i)
            v.push_back(got[a][i].*field / got[b][i].*field);
        return Median(v);
    };
    state.counters["shown_ms"] = median("program", &TStart::ShownMs);
    state.counters["idle_ms"] = median("program", &TStart::IdleMs);
    state.counters["minimal_shown_ms"] = median("minimal", &TStart::ShownMs);
    state.counters["minimal_idle_ms"] = median("minimal", &TStart::IdleMs);
    state.counters["linked_ms"] = median("linked", &TStart::ShownMs);
    state.counters["shown_ratio"] = ratio("program", "minimal", &TStart::ShownMs);
    state.counters["idle_ratio"] = ratio("program", "minimal", &TStart::IdleMs);
    state.counters["project_MiB"] = median("project", &TStart::Kib) / 1024;
    state.counters["minimal_MiB"] = median("minimal", &TStart::Kib) / 1024;
    state.counters["rss_ratio"] = ratio("project", "minimal", &TStart::Kib);
    if (!before.isEmpty()) {
        state.counters["before_shown_ratio"] = ratio("before", "minimal", &TStart::ShownMs);
        state.counters["before_idle_ratio"] = ratio("before", "minimal", &TStart::IdleMs);
        state.counters["before_project_MiB"] = median("before_project", &TStart::Kib) / 1024;
        state.counters["before_rss_ratio"] = ratio("before_project", "minimal", &TStart::Kib);
    }
}
BENCHMARK(BM_StartupToIdle)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return Run_Benchmarks(argc, argv); }
