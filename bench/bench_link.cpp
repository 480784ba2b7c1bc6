// Single-register reads against one Modbus server (the tests' libmodbus
// server): the link engine and libmodbus's own client side by side, over a
// socat pty pair (RTU) and over loopback TCP. Transactions per second are
// the items per second; CPU per read is the main thread's, where the engine
// runs with its waits. Each benchmark runs several times, the repetitions of
// all four in random order; at the end the program gives, per medium, the
// median CPU per transaction of the engine and of libmodbus and their ratio.
// The server starts with the first benchmark that needs it and ends with the
// program, however it ends.

#include "BenchLink.h"
#include "BenchSupport.h"
#include "LinkEngine.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <map>
#include <string_view>

namespace {

constexpr int Reads = 1000;
constexpr int Repetitions = 9;

// Started on first use; a static so that an exit() on the way ends it too.
std::unique_ptr<Bench_Peers> g_peers;

const Bench_Peers *Peers()
{
    if (!g_peers)
        g_peers = std::make_unique<Bench_Peers>(true, true);
    return g_peers->Ok ? g_peers.get() : nullptr;
}

void Engine_Reads(benchmark::State &state, int32_t medium)
{
    const Bench_Peers *peers = Peers();
    if (!peers) {
        state.SkipWithError("peers did not start");
        return;
    }
    Link_Engine link;
    link.Active_Comm_Setup = peers->Setup(medium);
    link.Set_Watchdog_Interval(Link_Engine::Watchdog_Interval_For(link.Active_Comm_Setup));
    link.Report = [](const QString &, int, int, const QString &) { return static_cast<int>(k9link::Result_Failed); };
    if (!link.Open_Link()) {
        state.SkipWithError("link did not open");
        return;
    }
    const comm_setup_record rec = link.Active_Comm_Setup;
    int failures = 0;
    for (auto _ : state) {
        uint16_t v = 0;
        if (!link.Read_Register(rec, 0x0020, v, QStringLiteral("Drive"), 1, true))
            ++failures;
        benchmark::DoNotOptimize(v);
    }
    link.Close_Link();
    state.SetItemsProcessed(state.iterations());
    state.counters["failures"] = failures;
}

void Libmodbus_Reads(benchmark::State &state, int32_t medium)
{
    const Bench_Peers *peers = Peers();
    if (!peers) {
        state.SkipWithError("peers did not start");
        return;
    }
    modbus_t *ctx = medium == k9link::Medium_Serial
                        ? modbus_new_rtu(peers->Device.toLocal8Bit().constData(), 115200, 'N', 8, 1)
                        : modbus_new_tcp("127.0.0.1", peers->Port);
    if (!ctx || modbus_set_slave(ctx, Bench_Peers::Bench_Drive_Address) != 0 || modbus_connect(ctx) != 0) {
        state.SkipWithError("libmodbus client did not connect");
        if (ctx)
            modbus_free(ctx);
        return;
    }
    const int reg = medium == k9link::Medium_Serial ? 0x0020 : 0x001F;
    int failures = 0;
    for (auto _ : state) {
        uint16_t v = 0;
        if (modbus_read_registers(ctx, reg, 1, &v) != 1)
            ++failures;
        benchmark::DoNotOptimize(v);
    }
    modbus_close(ctx);
    modbus_free(ctx);
    state.SetItemsProcessed(state.iterations());
    state.counters["failures"] = failures;
}

void BM_Engine_Rtu(benchmark::State &state) { Engine_Reads(state, k9link::Medium_Serial); }
void BM_Libmodbus_Rtu(benchmark::State &state) { Libmodbus_Reads(state, k9link::Medium_Serial); }
void BM_Engine_Tcp(benchmark::State &state) { Engine_Reads(state, k9link::Medium_Ethernet); }
void BM_Libmodbus_Tcp(benchmark::State &state) { Libmodbus_Reads(state, k9link::Medium_Ethernet); }

// The console output, and the CPU time per transaction of every repetition
// that ran without error, by benchmark.
class Cpu_Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
                cpu_[r.run_name.function_name].push_back(r.GetAdjustedCPUTime());
        ConsoleReporter::ReportRuns(runs);
    }

    // Median in microseconds, 0 when the benchmark did not run.
    double Median(const std::string &name) const
    {
        const auto it = cpu_.find(name);
        return it == cpu_.end() ? 0 : ::Median(it->second);
    }

    void Print_Ratios() const
    {
        std::printf("\nCPU per transaction, median of the repetitions (us)\n");
        std::printf("%-6s %10s %10s %8s\n", "medium", "engine", "libmodbus", "ratio");
        for (const char *medium : {"Rtu", "Tcp"}) {
            const double engine = Median(std::string("BM_Engine_") + medium);
            const double lib = Median(std::string("BM_Libmodbus_") + medium);
            if (engine <= 0 || lib <= 0)
                continue;
            std::printf("%-6s %10.2f %10.2f %8.3f\n", medium, engine, lib, engine / lib);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::vector<double>> cpu_;
};

} // namespace

BENCHMARK(BM_Engine_Rtu)->Iterations(Reads)->Repetitions(Repetitions)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Libmodbus_Rtu)->Iterations(Reads)->Repetitions(Repetitions)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Engine_Tcp)->Iterations(Reads)->Repetitions(Repetitions)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Libmodbus_Tcp)->Iterations(Reads)->Repetitions(Repetitions)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    // The repetitions of the four run in random order, so that the engine and
    // libmodbus meet the same load of the machine; a flag given wins.
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (std::none_of(args.begin(), args.end(), [](const char *a) {
            return std::string_view(a).starts_with("--benchmark_enable_random_interleaving");
        }))
        args.insert(args.begin() + 1, interleave);
    args.push_back(nullptr);
    int count = static_cast<int>(args.size()) - 1;
    Cpu_Collector collector;
    const int rc = Run_Benchmarks(count, args.data(), {}, false, &collector);
    g_peers.reset();
    if (rc == 0)
        collector.Print_Ratios();
    return rc;
}
