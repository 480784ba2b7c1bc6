// The sample drive through the program's own code: the database module builds
// every version's tables and loads every model x control method x
// initialization mode, and every dependency script runs without an error.

#include "SampleDb.h"
#include "core/test_database_fixture.h"

#include "DrvDatabase.h"
#include "Helpers.h"
#include "ScriptEngine.h"
#include "StatusProgress.h"
#include "TestSupport.h"
#include "uReg.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <memory>

namespace {

class SampleLoad : public fixture::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The scripts' trace of E1-05 would flood the test output.
        QLoggingCategory::setFilterRules(QStringLiteral("k9300.trace=false"));
        ASSERT_TRUE(QFile::copy(Db_File(), Path("STD.SIMDATA"))) << "not built: " << Db_File().toStdString();
        Init_Script_Engine();
        ASSERT_TRUE(Open()) << messages_.join('\n').toStdString();
        ASSERT_EQ(Series_Count, 1);
    }
    void TearDown() override
    {
        DatabaseTest::TearDown();
        DDB = nullptr;
        QLoggingCategory::setFilterRules(QString());
    }
    virtual QString Db_File() const { return Sample_Db_File(); }
    Drive_Prm_Array &D() { return *Drive_Slot(1); }
    int Index(const QString &code)
    {
        for (int i = 1; i <= D().ParameterCount; ++i)
            if (D().Parameters[i]->Constant.compare(code, Qt::CaseInsensitive) == 0)
                return i;
        return 0;
    }
    PRM_Rec &P(const QString &code)
    {
        const int i = Index(code);
        EXPECT_GT(i, 0) << code.toStdString();
        return *D().Parameters[std::max(i, 1)];
    }
    bool Load(int version, int model, int method, int mode)
    {
        Drive_Prm_Array &d = D();
        d.SeriesIndex = 1;
        d.VersionIndex = version;
        d.ModelIndex = model;
        d.ControlMethodIndex = method;
        d.InitModeIndex = mode;
        return ddb_->Create_Drive_Data(1, false);
    }
    uint32_t Run(int index)
    {
        return executescript(1, D().Parameters[index]->Value.Pending, D().Parameters, nullptr, nullptr, index,
                             D().ParameterCount);
    }
    // Puts every pending half back to its committed value, as a cancelled
    // change does, so that the next script starts from the loaded drive.
    void Roll_Back_All()
    {
        for (int i = 1; i <= D().ParameterCount; ++i) {
            PRM_Rec &p = *D().Parameters[i];
            for (TScriptableInteger *v : {&p.Value, &p.MinVal, &p.MaxVal, &p.DefVal, &p.UnitID, &p.DisplayFlag,
                                          &p.PrevVal, &p.SelectID, &p.DispType})
                Roll_Back_Scriptable_Integer(*v);
            p.ScriptTouched = 0;
        }
    }

    // The name of the sub-group tree item of a parameter.
    QString Group_Name(const QString &code)
    {
        const int item = P(code).GroupItem;
        return item >= 1 && item <= D().GroupItemCount ? D().GroupItems[item]->Name : QString();
    }
};

TEST_F(SampleLoad, SeriesVersionsModelsAndMethodsAsTheProgramReadsThem)
{
    const Drive_Series_Rec &s = *Series_List[1];
    EXPECT_EQ(s.SeriesName, "K9300");
    EXPECT_EQ(s.DisplayName, "K9300");
    ASSERT_EQ(s.VersionCount, 3);
    EXPECT_EQ(s.ControlMethodCount, 6);
    EXPECT_EQ(s.InitModeCount, 3);
    for (int v = 1; v <= s.VersionCount; ++v)
        EXPECT_GE(s.Versions[v]->ModelCount, 8) << v;
    EXPECT_GT(Unit_Count, 20);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
}

// Every combination loads; after the load the defaults script (fixed_id 16)
// and then every script of the drive run with result 0.  One test per
// version and control method, so that they run side by side.
class SampleCombinations : public SampleLoad, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(SampleCombinations, EveryModelAndInitModeLoadsAndEveryScriptRuns)
{
    const Drive_Series_Rec &s = *Series_List[1];
    const auto [v, c] = GetParam();
    ASSERT_LE(v, s.VersionCount);
    ASSERT_LE(c, s.ControlMethodCount);
    int loads = 0;
    for (int m = 1; m <= s.Versions[v]->ModelCount; ++m) {
        for (int i = 1; i <= s.InitModeCount; ++i) {
            const std::string where = "version " + std::to_string(s.Versions[v]->Version) + " model " +
                                      s.Versions[v]->Models[m]->FormName.toStdString() + " method " +
                                      std::to_string(s.ControlMethods[c]->DataValue) + " init " +
                                      std::to_string(s.InitModes[i]->VerMin);
            ASSERT_TRUE(Load(v, m, c, i)) << where << " " << messages_.join('\n').toStdString();
            ++loads;
            ASSERT_GE(D().ParameterCount, 500) << where;
            ASSERT_GE(D().MonitorCount, 40) << where;
            EXPECT_EQ(P("A1-02").Value.Committed, s.ControlMethods[c]->DataValue) << where;
            EXPECT_EQ(P("o2-04").Value.Committed, s.Versions[v]->Models[m]->kVAval) << where;
            EXPECT_EQ(P("o2-09").Value.Committed, s.InitModes[i]->VerMin) << where;
            const int reset = D().Special_Position(16);
            ASSERT_GT(reset, 0) << where;
            EXPECT_EQ(Run(reset), 0u) << where;
            // Every script on the defaults the load gave, then the next one
            // on the same pending state.
            for (int k = 1; k <= D().ParameterCount; ++k) {
                if (!D().Parameters[k]->HasScript)
                    continue;
                EXPECT_EQ(Run(k), 0u) << where << " script of " << D().Parameters[k]->Constant.toStdString();
            }
            Roll_Back_All();
        }
    }
    EXPECT_GE(loads, 8 * 3);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
}

// Every script also runs without an error for every value its parameter can
// take: each selection entry, or the limits and the default.
TEST_P(SampleCombinations, EveryScriptRunsForEveryValueOfItsParameter)
{
    const Drive_Series_Rec &s = *Series_List[1];
    const auto [v, c] = GetParam();
    const int models[] = {1, s.Versions[v]->ModelCount};
    int runs = 0;
    for (int m : models) {
        ASSERT_TRUE(Load(v, m, c, 2)) << messages_.join('\n').toStdString();
        for (int k = 1; k <= D().ParameterCount; ++k) {
            PRM_Rec &p = *D().Parameters[k];
            if (!p.HasScript)
                continue;
            QList<int32_t> values;
            for (int e = 1; e <= p.Selection.Count.Committed; ++e)
                if (const Selection_Entry *entry = p.Selection.Peek(e))
                    values << entry->Value.Committed;
            if (values.isEmpty())
                values = {p.MinVal.Committed, p.DefVal.Committed, p.MaxVal.Committed};
            for (int32_t value : values) {
                Set_Scriptable_Integer(p.Value, 0, value);
                ++runs;
                EXPECT_EQ(Run(k), 0u) << p.Constant.toStdString() << " = " << value << " (version "
                                      << s.Versions[v]->Version << ", model " << m << ", method " << c << ")";
                Roll_Back_All();
            }
        }
    }
    EXPECT_GT(runs, 2 * 100);
}

INSTANTIATE_TEST_SUITE_P(VersionsAndMethods, SampleCombinations,
                         ::testing::Combine(::testing::Range(1, 4), ::testing::Range(1, 7)));

// What the defaults script sets follows the model, the duty and the control
// method: ratings from the model rows, voltages doubled for 400 V models.
TEST_F(SampleLoad, DefaultsFollowModelDutyAndControlMethod)
{
    const Drive_Series_Rec &s = *Series_List[1];
    const int v = 3;
    int m200 = 0, m400 = 0;
    for (int m = 1; m <= s.Versions[v]->ModelCount; ++m) {
        if (s.Versions[v]->Models[m]->kVAval == 0x23)
            m200 = m;
        if (s.Versions[v]->Models[m]->kVAval == 0x4A)
            m400 = m;
    }
    ASSERT_GT(m200, 0);
    ASSERT_GT(m400, 0);
    int pm = 0;
    for (int c = 1; c <= s.ControlMethodCount; ++c)
        if (s.ControlMethods[c]->DataValue == 5)
            pm = c;
    ASSERT_GT(pm, 0);

    ASSERT_TRUE(Load(v, m200, 1, 2));
    EXPECT_EQ(P("o2-04").Value.Committed, 0x23);
    ASSERT_EQ(Run(D().Special_Position(16)), 0u);
    EXPECT_EQ(P("E2-01").Value.Pending, 1140); // normal duty: the 3.0 kW rating
    EXPECT_EQ(P("o2-14").MaxVal.Pending, 400);
    EXPECT_EQ(P("E1-01").Value.Pending, 200);
    EXPECT_EQ(P("C6-02").Value.Pending, 7);      // V/f: swing PWM
    EXPECT_EQ(P("d1-01").MaxVal.Pending, 6000);  // follows E1-04
    EXPECT_EQ(P("H1-01").DefVal.Pending, 0x40);  // 2-wire initialization
    EXPECT_NEAR(P("E2-03").MaxVal.Pending, 1083, 1); // 95 % of the rated current

    ASSERT_TRUE(Load(v, m400, pm, 3));
    ASSERT_EQ(Run(D().Special_Position(16)), 0u);
    EXPECT_EQ(P("E2-01").Value.Pending, 6560);
    EXPECT_EQ(P("o2-14").Value.Pending, 800);
    EXPECT_EQ(P("E1-01").Value.Pending, 400);
    EXPECT_EQ(P("E1-05").MaxVal.Pending, 5100);
    EXPECT_EQ(P("L1-01").Value.Pending, 4);      // PM motor protection
    EXPECT_EQ(P("C6-02").MaxVal.Pending, 6);     // PM: no swing PWM
    EXPECT_EQ(P("E1-04").MaxVal.Pending, 30000);
    EXPECT_EQ(P("H1-01").DefVal.Pending, 0x0F);  // 3-wire initialization
    EXPECT_EQ(P("H1-03").DefVal.Pending, 0x00);
}

TEST_F(SampleLoad, DeltasOfEachVersionReachTheLoadedDrive)
{
    ASSERT_TRUE(Load(1, 1, 1, 1));
    EXPECT_GT(Index("A2-04"), 0);
    EXPECT_EQ(Index("b1-17"), 0);
    EXPECT_EQ(Index("H7-01"), 0);
    EXPECT_EQ(P("C1-01").MaxVal.Committed, 60000);
    EXPECT_EQ(Group_Name("b8-01"), "Energy Saving");
    EXPECT_EQ(Group_Name("b1-01"), "Operation Mode Selection");
    const int v1010 = D().ParameterCount;

    ASSERT_TRUE(Load(2, 1, 1, 1));
    EXPECT_GT(Index("b1-17"), 0);
    EXPECT_EQ(P("C1-01").MaxVal.Committed, 36000);
    EXPECT_EQ(P("o2-04").Selection.Count.Committed, 15);

    ASSERT_TRUE(Load(3, 1, 1, 1));
    EXPECT_EQ(Index("A2-04"), 0);
    EXPECT_GT(Index("H7-01"), 0);
    EXPECT_EQ(P("C6-02").ParamName, "Carrier Frequency");
    EXPECT_EQ(Group_Name("b8-01"), "Energy Saving Control");
    EXPECT_EQ(P("C1-01").MaxVal.Committed, 36000); // a 1020 change stays in 1030
    EXPECT_NE(D().ParameterCount, v1010);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
}

// The benchmark database fills the parameter capacity in every version.
class BenchLoad : public SampleLoad {
protected:
    QString Db_File() const override { return Bench_Db_File(); }
};

TEST_F(BenchLoad, EveryVersionHoldsTheCapacity)
{
    const Drive_Series_Rec &s = *Series_List[1];
    for (int v = 1; v <= s.VersionCount; ++v) {
        ASSERT_TRUE(Load(v, 1, 1, 1)) << messages_.join('\n').toStdString();
        EXPECT_EQ(D().ParameterCount, Drive_Prm_Array::MaxParameters) << v;
        const int reset = D().Special_Position(16);
        ASSERT_GT(reset, 0);
        EXPECT_EQ(Run(reset), 0u);
    }
}

} // namespace
