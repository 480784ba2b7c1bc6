// Drive database timings: start-up reads of the sample, building the
// nineteen per-version tables of the 1030 line, and loading the
// 2000-parameter benchmark database into slot 1 with its tables present (and
// beside it the same rows read raw with SQLite's own calls) and from
// scratch. Run from build/bench/.
#include "BenchSupport.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>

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

// Every column of a statement's rows read with SQLite's own calls, as
// text, integer or real by the column's type; the number of rows.
int Raw_Read(sqlite3 *db, const QString &sql, const std::function<void(sqlite3_stmt *)> &bind = {})
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return -1;
    if (bind)
        bind(st);
    int rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++rows;
        for (int c = 0, n = sqlite3_column_count(st); c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, c)); break;
            case SQLITE_NULL: break;
            default: benchmark::DoNotOptimize(sqlite3_column_text(st, c)); break;
            }
        }
    }
    sqlite3_finalize(st);
    return rows;
}

// The rows the load of the 2000-parameter drive reads, read raw over the same
// connection: the parameters in their order, the selection list of every
// parameter that has one, the monitors, the alarms and the category texts.
// The load's figure is measured beside it (BM_Load2000TablesPresent).
void BM_RawRead2000(benchmark::State &state)
{
    TBenchDrive drive(Bench2000_Database(), 1030);
    if (!drive.Ok() || !drive.Ddb().Create_Drive_Data(1, false)) {
        state.SkipWithError("benchmark database not usable");
        return;
    }
    const QVariant handle = drive.Ddb().Connection().driver()->handle();
    sqlite3 *db = handle.isValid() ? *static_cast<sqlite3 *const *>(handle.data()) : nullptr;
    const Drive_Prm_Array &d = *Drive_Slot(1);
    // Each version table where the load finds it: in the table cache, else
    // in the database itself.
    auto table = [&](int kind) {
        const QString name = d.TableNames[kind];
        QSqlQuery q(drive.Ddb().Connection());
        q.prepare(QStringLiteral("SELECT 1 FROM cache.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
        q.addBindValue(name);
        const bool cached = q.exec() && q.next();
        return (cached ? QStringLiteral("cache.\"") : QStringLiteral("main.\"")) + name + QLatin1Char('"');
    };
    const QString parameters = table(tbParameter), selections = table(tbParamSelect), monitors = table(tbMonitor),
                  alarms = table(tbAlarm);
    std::vector<int32_t> selectIds;
    for (int i = 1; i <= d.ParameterCount; ++i)
        if (Get_Scriptable_Integer(d.Parameters[i]->SelectID, 1) >= 1)
            selectIds.push_back(Get_Scriptable_Integer(d.Parameters[i]->SelectID, 1));
    const int32_t inverter = Series_List[1]->InverterID;
    if (!db) {
        state.SkipWithError("no SQLite handle");
        return;
    }
    int64_t rows = 0;
    for (auto _ : state) {
        rows = Raw_Read(db, QStringLiteral("SELECT * FROM %1 ORDER BY Constant COLLATE NOCASE").arg(parameters));
        sqlite3_stmt *st = nullptr;
        const QByteArray sql =
            QStringLiteral("SELECT * FROM %1 WHERE SelectID = ? ORDER BY [SelectID]").arg(selections).toUtf8();
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        for (int32_t id : selectIds) {
            sqlite3_bind_int(st, 1, id);
            while (sqlite3_step(st) == SQLITE_ROW) {
                ++rows;
                for (int c = 0, n = sqlite3_column_count(st); c < n; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            }
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        rows += Raw_Read(db, QStringLiteral("SELECT * FROM %1 ORDER BY [Constant] COLLATE NOCASE, [MonitorID]").arg(monitors));
        rows += Raw_Read(db, QStringLiteral("SELECT * FROM %1 ORDER BY [AlarmID]").arg(alarms));
        rows += Raw_Read(db, QStringLiteral("SELECT * FROM main.StrCategory_Main WHERE InvID = ?"),
                         [inverter](sqlite3_stmt *s) { sqlite3_bind_int(s, 1, inverter); });
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_RawRead2000)->Unit(benchmark::kMillisecond);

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
