// Drive database timings: start-up reads of the sample, building the
// nineteen per-version tables of the 1030 line, and loading the
// 2000-parameter benchmark database into slot 1 with its tables present and
// from scratch. Run from build/bench/.
#include "BenchSupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

// The database module on source and slot 1 at the version v of series 1,
// whose per-version tables can be dropped to build them again.
class TBenchDrive : public TBenchDatabase {
public:
    TBenchDrive(const QString &source, int32_t version)
        : TBenchDatabase(source, QStringLiteral("prog_") + QFileInfo(source).completeBaseName(), version)
    {
    }
    void Drop()
    {
        const Drive_Series_Rec &s = *Series_List[1];
        Drive_Prm_Array &d = *Drive_Slot(1);
        Ddb().Set_Table_Names(1, s.SeriesName, s.InverterID, s.Versions[d.VersionIndex]->Version);
        Ddb().Drop_Drive_Tables(1);
    }
};

void BM_StartupReads(benchmark::State &state)
{
    TBenchDrive drive(Sample_Database(), 1030);
    if (!drive.Ok()) {
        state.SkipWithError("sample database not usable");
        return;
    }
    for (auto _ : state) {
        Init_Drive_Database_List();
        benchmark::DoNotOptimize(drive.Ddb().Open_Database());
    }
}
BENCHMARK(BM_StartupReads)->Unit(benchmark::kMillisecond);

void BM_BuildTables1030(benchmark::State &state)
{
    TBenchDrive drive(Sample_Database(), 1030);
    if (!drive.Ok()) {
        state.SkipWithError("sample database not usable");
        return;
    }
    TDDB &ddb = drive.Ddb();
    const Drive_Series_Rec &s = *Series_List[1];
    const Drive_Prm_Array &d = *Drive_Slot(1);
    for (auto _ : state) {
        state.PauseTiming();
        drive.Drop();
        state.ResumeTiming();
        // As the drive load builds them: in one transaction.
        QSqlQuery(ddb.Connection()).exec(QStringLiteral("BEGIN"));
        ddb.Build_Version_Chain(1, 1030, s.VersionCount, s.Versions);
        bool ok = ddb.Build_Parameter_Tables(1) && ddb.Build_ParamEditCheck_Table(1) && ddb.Build_Alarm_Tables(1) &&
                  ddb.Build_ChangeParamVal_Table(1) && ddb.Build_Func_Tables(1) && ddb.Build_Monitor_Tables(1) &&
                  ddb.Build_InvForm_Table(1);
        QSqlQuery(ddb.Connection()).exec(QStringLiteral("COMMIT"));
        if (!ok || d.VersionChainCount != 3)
            state.SkipWithError("building the tables failed");
    }
}
BENCHMARK(BM_BuildTables1030)->Unit(benchmark::kMillisecond);

void BM_Load2000TablesPresent(benchmark::State &state)
{
    TBenchDrive drive(Bench2000_Database(), 1030);
    if (!drive.Ok() || !drive.Ddb().Create_Drive_Data(1, false)) {
        state.SkipWithError("benchmark database not usable");
        return;
    }
    for (auto _ : state)
        if (!drive.Ddb().Create_Drive_Data(1, false))
            state.SkipWithError("load failed");
    state.counters["parameters"] = Drive_Slot(1)->ParameterCount;
}
BENCHMARK(BM_Load2000TablesPresent)->Unit(benchmark::kMillisecond);

void BM_Load2000FromScratch(benchmark::State &state)
{
    TBenchDrive drive(Bench2000_Database(), 1030);
    if (!drive.Ok()) {
        state.SkipWithError("benchmark database not usable");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        drive.Drop();
        state.ResumeTiming();
        if (!drive.Ddb().Create_Drive_Data(1, false))
            state.SkipWithError("load failed");
    }
    state.counters["parameters"] = Drive_Slot(1)->ParameterCount;
}
BENCHMARK(BM_Load2000FromScratch)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return Run_Benchmarks(argc, argv);
}
