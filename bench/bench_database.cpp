// Drive database timings: start-up reads of the sample, building the
// nineteen per-version tables of the 1030 line, and loading the
// 2000-parameter benchmark database into slot 1 with its tables present and
// from scratch. Run from build/bench/.
#include "DataModel.h"
#include "DrvDatabase.h"
#include "Helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

QTemporaryDir *g_home = nullptr;

// A program folder holding the given file as STD.SIMDATA, a database module
// opened on it and slot 1 set to the version v of series 1.
class TBenchDrive {
public:
    TBenchDrive(const QString &source, int32_t version)
    {
        folder_ = g_home->path() + QStringLiteral("/prog_") + QFileInfo(source).completeBaseName();
        QDir().mkpath(folder_);
        const QString target = folder_ + QStringLiteral("/STD.SIMDATA");
        if (!QFileInfo::exists(target))
            QFile::copy(source, target);
        Program_Folder = folder_;
        Init_Data_Model();
        Init_Drive_Database_List();
        ddb_ = std::make_unique<TDDB>();
        DDB = ddb_.get();
        ok_ = ddb_->Open_Database() && Series_Count >= 1;
        if (!ok_)
            return;
        Drive_Prm_Array &d = *Drive_Slot(1);
        const Drive_Series_Rec &s = *Series_List[1];
        d.SeriesIndex = 1;
        d.VersionIndex = 0;
        for (int i = 1; i <= s.VersionCount; ++i)
            if (s.Versions[i]->Version == version)
                d.VersionIndex = i;
        d.ModelIndex = d.ControlMethodIndex = d.InitModeIndex = 1;
        ok_ = d.VersionIndex > 0;
    }
    ~TBenchDrive()
    {
        ddb_.reset();
        DDB = nullptr;
    }
    bool Ok() const { return ok_; }
    TDDB &Ddb() { return *ddb_; }
    void Drop()
    {
        const Drive_Series_Rec &s = *Series_List[1];
        Drive_Prm_Array &d = *Drive_Slot(1);
        ddb_->Set_Table_Names(1, s.SeriesName, s.InverterID, s.Versions[d.VersionIndex]->Version);
        ddb_->Drop_Drive_Tables(1);
    }

private:
    QString folder_;
    std::unique_ptr<TDDB> ddb_;
    bool ok_ = false;
};

QString Sample() { return QStringLiteral(K9_BIN_DIR "/STD.SIMDATA"); }
QString Bench2000() { return QStringLiteral(K9_BIN_DIR "/../bench/BENCH2000.SIMDATA"); }

void BM_StartupReads(benchmark::State &state)
{
    TBenchDrive drive(Sample(), 1030);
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
    TBenchDrive drive(Sample(), 1030);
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
    TBenchDrive drive(Bench2000(), 1030);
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
    TBenchDrive drive(Bench2000(), 1030);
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
    // Settings and the table cache of the runs live in a private folder.
    QTemporaryDir home;
    g_home = &home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    QCoreApplication app(argc, argv);
    Set_Database_Message_Hook([](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_home = nullptr;
    return 0;
}
