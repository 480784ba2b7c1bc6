// Settings store timings: reading a value that is there, one that is not,
// and writing one (written through to the file at once). Run from
// build/bench/; items_per_second is the figure.
#include "BenchSupport.h"
#include "uReg.h"

namespace {

const QString Bench_Path = QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\BENCH");

// A store with some sections in it, as a program that ran a while has.
void Fill_Store()
{
    TReg reg(Bench_Path);
    for (int s = 0; s < 10; ++s)
        for (int v = 0; v < 10; ++v)
            reg.WriteString(QStringLiteral("Section%1").arg(s), QStringLiteral("Value%1").arg(v),
                            QStringLiteral("text %1 %2").arg(s).arg(v));
}

void BM_SettingsRead(benchmark::State &state)
{
    TReg reg(Bench_Path);
    for (auto _ : state)
        benchmark::DoNotOptimize(reg.ReadString(QStringLiteral("Section5"), QStringLiteral("Value5"), QString()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettingsRead);

void BM_SettingsReadMissing(benchmark::State &state)
{
    TReg reg(Bench_Path);
    for (auto _ : state)
        benchmark::DoNotOptimize(reg.ReadInteger(QStringLiteral("Section5"), QStringLiteral("Absent"), 3));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettingsReadMissing);

void BM_SettingsWrite(benchmark::State &state)
{
    TReg reg(Bench_Path);
    int32_t n = 0;
    for (auto _ : state)
        reg.WriteInteger(QStringLiteral("Section7"), QStringLiteral("Counter"), ++n);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SettingsWrite);

} // namespace

int main(int argc, char **argv)
{
    return Run_Benchmarks(argc, argv, [] { Fill_Store(); });
}
