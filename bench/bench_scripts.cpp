// Dependency processing timings: one Process_Dependencies (no dialog, the
// Status progress headless as in every run without a window) for the
// control-method and model parameters of a loaded drive, switching between
// the series' control methods or models so that every iteration changes the
// value and runs the whole script with its REF/REFDEP rows read from the
// drive database. Drives: the sample database and the 2000-parameter
// benchmark database. A synthetic drive with a nested REFDEP chain ten levels
// deep shows the cost of the interpreter alone. Run from build/bench/.
#include "BenchSupport.h"
#include "ScriptEngine.h"
#include "ScriptEngineChanges.h"

#include <QLoggingCategory>
#include <map>

namespace {

QString Database_File(int which)
{
    return which == 0 ? Sample_Database() : Bench2000_Database();
}

// A program folder holding the database as STD.SIMDATA, the module opened on
// it and slot 1 loaded with the newest version, first model and method.
class TLoadedDrive : public TBenchDatabase {
public:
    explicit TLoadedDrive(int which)
        : TBenchDatabase(Database_File(which), QStringLiteral("prog%1").arg(which), 0),
          loaded_(TBenchDatabase::Ok() && Ddb().Create_Drive_Data(1, false))
    {
    }
    bool Ok() const { return loaded_; }

private:
    bool loaded_ = false;
};

// Runs Process_Dependencies on parameter idx with each value in turn.
void Run_Values(benchmark::State &state, int32_t idx, const std::vector<int32_t> &values, uint16_t maximum)
{
    Drive_Prm_Array &d = *Drive_Slot(1);
    if (idx <= 0 || values.size() < 2 || !d.Parameters[idx]->HasScript) {
        state.SkipWithError("the drive has no such scripted parameter or fewer than two values");
        return;
    }
    frmScriptEngineChanges.ProgressMaximum = maximum;
    size_t next = 0;
    for (auto _ : state) {
        if (!frmScriptEngineChanges.Process_Dependencies(1, d, idx, values[next], DEP_PROGRESS,
                                                         QStringLiteral("Please wait processing dependencies...")))
            state.SkipWithError("the dependencies failed");
        next = (next + 1) % values.size();
    }
    state.counters["parameters"] = d.ParameterCount;
}

void BM_ControlMethodDependencies(benchmark::State &state)
{
    TLoadedDrive drive(static_cast<int>(state.range(0)));
    if (!drive.Ok()) {
        state.SkipWithError("database not usable");
        return;
    }
    const Drive_Series_Rec &s = *Series_List[1];
    std::vector<int32_t> values;
    for (int i = 1; i <= s.ControlMethodCount; ++i)
        values.push_back(s.ControlMethods[i]->DataValue);
    Run_Values(state, Drive_Slot(1)->ControlMethodParam(), values, 223);
}
BENCHMARK(BM_ControlMethodDependencies)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ModelDependencies(benchmark::State &state)
{
    TLoadedDrive drive(static_cast<int>(state.range(0)));
    if (!drive.Ok()) {
        state.SkipWithError("database not usable");
        return;
    }
    const Drive_Series_Rec &s = *Series_List[1];
    const Inverter_Flash_Version_Rec &v = *s.Versions[Drive_Slot(1)->VersionIndex];
    std::vector<int32_t> values;
    for (int i = 1; i <= v.ModelCount; ++i)
        values.push_back(v.Models[i]->kVAval);
    Run_Values(state, Drive_Slot(1)->ModelParam(), values, 364);
}
BENCHMARK(BM_ModelDependencies)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// Change rows held in memory: the interpreter's own cost.
class TMemoryRows : public IChangeRowSource {
public:
    std::map<std::tuple<int32_t, int32_t, int32_t>, std::vector<Change_Value_Row>> Rows;
    bool Count_Change_Values(int32_t, int32_t id, int32_t setVal, int32_t grpVal, uint16_t &count) override
    {
        auto it = Rows.find({id, setVal, grpVal});
        count = it == Rows.end() ? 0 : static_cast<uint16_t>(it->second.size());
        return true;
    }
    bool Read_Change_Rows(int32_t, int32_t id, int32_t setVal, int32_t grpVal, uint16_t n,
                          std::vector<Change_Value_Row> &rows) override
    {
        rows.clear();
        auto it = Rows.find({id, setVal, grpVal});
        if (it != Rows.end())
            rows.assign(it->second.begin(), it->second.begin() + std::min<size_t>(n, it->second.size()));
        return true;
    }
};

// 2000 parameters; parameter 1's rows change the value of a chain parameter
// whose script's rows change the next one, ten levels deep (every level a
// nested REFDEP run), and every level's rows also set the value, default and
// maximum of 50 plain parameters. The rows are keyed by parameter 1's value,
// which alternates, so every iteration changes every level.
void BM_SyntheticRefdepChain(benchmark::State &state)
{
    Init_Data_Model();
    Drive_Prm_Array &d = *Drive_Slot(1);
    for (int i = 1; i <= Drive_Prm_Array::MaxParameters; ++i) {
        auto p = std::make_unique<PRM_Rec>();
        p->ParameterID = i;
        p->Constant = QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
        p->Available = 1;
        d.Parameters.Set(i, std::move(p));
    }
    d.ParameterCount = Drive_Prm_Array::MaxParameters;
    TMemoryRows rows;
    constexpr int kDepth = 10;
    for (int level = 1; level <= kDepth; ++level) {
        PRM_Rec *p = d.Parameters[1 + level];
        p->DependScript = QStringLiteral("LEVEL %1\r\nREFDEP CHAIN (2 %1 P0001)\r\nENDCAL").arg(level);
        p->HasScript = 1;
    }
    PRM_Rec *top = d.Parameters[1];
    top->DependScript = QStringLiteral("TOP\r\nREFDEP CHAIN (2 0 P0001)\r\nENDCAL");
    top->HasScript = 1;
    for (int setVal = 0; setVal <= 1; ++setVal)
        for (int level = 0; level <= kDepth; ++level) {
            auto &list = rows.Rows[{2, setVal, level}];
            if (level < kDepth) {
                Change_Value_Row chain;
                chain.ParameterID = 2 + level; // the parameter of the next level
                chain.DefVal = setVal;
                chain.DefValPresent = 1;
                list.push_back(chain);
            }
            for (int k = 0; k < 50; ++k) {
                Change_Value_Row r;
                r.ParameterID = 100 + level * 50 + k;
                r.DefVal = setVal * 100 + k;
                r.DefValPresent = 1;
                r.MaxVal = 1000 + setVal;
                r.MaxValPresent = 1;
                list.push_back(r);
            }
        }
    Set_Change_Row_Source(&rows);
    frmScriptEngineChanges.ProgressMaximum = 100;
    int32_t value = 0;
    int32_t nested = 0;
    for (auto _ : state) {
        value = value == 0 ? 1 : 0;
        if (!frmScriptEngineChanges.Process_Dependencies(1, d, 1, value, DEP_PROGRESS, QString()))
            state.SkipWithError("the dependencies failed");
        nested = frmScriptEngineChanges.Scripts_Started();
    }
    state.counters["scripts"] = nested;
    Set_Change_Row_Source(nullptr);
    Free_Drive_Records(1);
}
BENCHMARK(BM_SyntheticRefdepChain)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return Run_Benchmarks(argc, argv, [] {
        // The script trace goes to the debugger output; keep it out of the timing.
        QLoggingCategory::setFilterRules(QStringLiteral("k9300.trace.debug=false"));
        Init_Script_Engine();
    });
}
