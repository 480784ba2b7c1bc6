// The dependency scripts of the sample drive database on loaded drives, with
// the drive database as the source of change rows and selection lists.

#include "ScriptEngineChanges.h"
#include "test_database_fixture.h"
#include "test_script_support.h"

namespace {

// Puts every pending half of a drive back to its committed value.
void Roll_Back_Drive(Drive_Prm_Array &d)
{
    // The loop walks indices 1 through ParameterCount, the numbering that every loop over
    // Parameters in these tests uses.
    for (int i = 1; i <= d.ParameterCount; ++i) {
        PRM_Rec *p = d.Parameters[i];
        // The pending half of each of these nine integer fields is set back to its committed half,
        // one field at a time through the pointer list.
        for (TScriptableInteger *f : {&p->Value, &p->MinVal, &p->MaxVal, &p->DefVal, &p->UnitID, &p->DisplayFlag,
                                      &p->PrevVal, &p->SelectID, &p->DispType})
            Roll_Back_Scriptable_Integer(*f);
        // The mark is cleared after the fields, so the next script run finds the parameter
        // unmarked.
        p->ScriptTouched = 0;
    }
    // Writes the script made directly, outside these fields, are undone once for the whole drive,
    // after every parameter has been rolled back.
    Undo_Script_Direct_Writes();
}

// Each test starts with the engine initialised, no confirmation callback installed and the sample
// opened with at least one series; if the sample is not built, the test is skipped instead of
// failed.
class ScriptSampleTest : public fixture::DatabaseTest {
protected:
    void SetUp() override
    {
        fixture::DatabaseTest::SetUp();
        Init_Script_Engine();
        // No confirmation object is kept from an earlier test, so a dependency run in these tests
        // shows no dialog unless a test installs one.
        frmScriptEngineChanges.Set_Confirmation(nullptr);
        if (!Use_Built_Sample())
            GTEST_SKIP() << "the sample drive database is not built";
        ASSERT_TRUE(Open());
        ASSERT_GE(Series_Count, 1);
    }
    Drive_Prm_Array &D() { return *Drive_Slot(1); }
    // v picks the version, m the model index and c the control method, while the init mode is
    // always 1; the drive in slot 1 is then built, and a failure names the triple.
    void Load(int v, int m, int c)
    {
        Select_Drive(v);
        D().ModelIndex = m;
        D().ControlMethodIndex = c;
        D().InitModeIndex = 1;
        ASSERT_TRUE(ddb_->Create_Drive_Data(1, false)) << v << " " << m << " " << c;
    }
    // Trace stays off for each test's whole life, because every script of every combination runs.
    Quiet_Trace quiet;
};

TEST_F(ScriptSampleTest, EveryScriptRunsCleanOnEveryModelAndControlMethod)
{
    // Only the first series is covered: each of its versions, each model of that version and each
    // control method.
    const Drive_Series_Rec &s = *Series_List[1];
    int runs = 0;
    for (int v = 1; v <= s.VersionCount; ++v)
        for (int m = 1; m <= s.Versions[v]->ModelCount; ++m)
            for (int c = 1; c <= s.ControlMethodCount; ++c) {
                Load(v, m, c);
                Drive_Prm_Array &d = D();
                for (int i = 1; i <= d.ParameterCount; ++i) {
                    if (!d.Parameters[i]->HasScript)
                        continue;
                    // Each script runs with the parameter's committed value as the new value and
                    // with no progress callback; any nonzero result fails and names the parameter
                    // and the combination.
                    EXPECT_EQ(executescript(1, d.Parameters[i]->Value.Committed, d.Parameters, nullptr, nullptr, i,
                                            d.ParameterCount),
                              0u)
                        << d.Parameters[i]->Constant.toStdString() << " version " << v << " model " << m
                        << " method " << c;
                    // Rolling back after every script keeps one script's pending writes from
                    // feeding the next one.
                    Roll_Back_Drive(d);
                    ++runs;
                }
                // the identity parameters through the whole transaction
                for (int idx : {d.ControlMethodParam(), d.ModelParam(), d.InitModeParam()}) {
                    // An index of 0 or below means the drive has no such identity parameter.
                    if (idx <= 0)
                        continue;
                    // With no confirmation installed, the whole dependency transaction for the
                    // unchanged identity value must still succeed.
                    EXPECT_TRUE(frmScriptEngineChanges.Process_Dependencies(1, d, idx, d.Parameters[idx]->Value.Committed,
                                                                            DEP_PROGRESS, QStringLiteral("Please wait")))
                        << d.Parameters[idx]->Constant.toStdString();
                }
            }
    // At least one script must have run, so the loops cannot pass without checking anything.
    EXPECT_GT(runs, 0);
}

// A changed SelectID reloads the list into the pending halves; whether the
// list grows or shrinks, no entry stays pending after Accept or Cancel.
TEST_F(ScriptSampleTest, ReloadedSelectionListsCommitOrRollBackWhole)
{
    Load(1, 1, 1);
    Drive_Prm_Array &d = D();
    int small = 0, large = 0;
    for (int i = 1; i <= d.ParameterCount; ++i) {
        const PRM_Rec *p = d.Parameters[i];
        // Candidates are available parameters with a selection list: a positive SelectID and at
        // least one committed entry.
        if (p->SelectID.Committed <= 0 || p->Selection.Count.Committed < 1 || !p->Available)
            continue;
        // small ends on the shortest list and large on the longest, and ties keep the first one
        // found; for example, counts 3, 5, 3 at indices 1, 2, 3 give small 1 and large 2.
        if (!small || p->Selection.Count.Committed < d.Parameters[small]->Selection.Count.Committed)
            small = i;
        if (!large || p->Selection.Count.Committed > d.Parameters[large]->Selection.Count.Committed)
            large = i;
    }
    ASSERT_GT(small, 0);
    // The two lists must differ in length so that one run can shrink a list and the other can grow
    // one.
    ASSERT_LT(d.Parameters[small]->Selection.Count.Committed, d.Parameters[large]->Selection.Count.Committed);

    // a driver parameter without a script of its own carries the test script
    int driver = 0;
    // The driver is the first parameter that has no script and is neither target, so its temporary
    // script replaces nothing.
    for (int i = 1; i <= d.ParameterCount && !driver; ++i)
        if (!d.Parameters[i]->HasScript && i != small && i != large)
            driver = i;
    ASSERT_GT(driver, 0);
    auto run = [&](int target, int from, bool accept) {
        PRM_Rec *p = d.Parameters[target];
        // The limits are widened and the limit check is switched on, so the new value of committed
        // plus one passes the check whatever the list holds.
        Init_Scriptable_Integer(p->MinVal, INT32_MIN);
        Init_Scriptable_Integer(p->MaxVal, INT32_MAX);
        p->LimitCheck = 1;
        const int32_t newValue = p->Value.Committed + 1;
        // For example, target X, a source SelectID of 12 and a committed value of 4 give
        // "TEST\r\nSET X.SELECTID = 12\r\nSET X.VAL = 5".
        d.Parameters[driver]->DependScript = QStringLiteral("TEST\r\nSET %1.SELECTID = %2\r\nSET %1.VAL = %3")
                                                 .arg(p->Constant)
                                                 .arg(d.Parameters[from]->SelectID.Committed)
                                                 .arg(newValue);
        d.Parameters[driver]->HasScript = 1;
        // The answer object is installed only for this one run and removed straight after it.
        Scripted_Answer answer(accept);
        frmScriptEngineChanges.Set_Confirmation(&answer);
        // The driver's own value goes up by one to start the transaction, and DEP_CONFIRM leads to
        // the dialog that must be shown exactly once.
        const bool ok = frmScriptEngineChanges.Process_Dependencies(1, d, driver, d.Parameters[driver]->Value.Committed + 1,
                                                                    DEP_CONFIRM, QString());
        frmScriptEngineChanges.Set_Confirmation(nullptr);
        // The driver's script is taken away again, so the second run starts from the same drive.
        d.Parameters[driver]->HasScript = 0;
        d.Parameters[driver]->DependScript.clear();
        EXPECT_EQ(answer.Shown, 1);
        return ok;
    };

    // shrinking list, accepted: entries beyond the new count are committed too
    const int32_t largeCount = d.Parameters[large]->Selection.Count.Committed;
    // The large target takes over the small list's SelectID; after accepting, the shorter list and
    // the new SelectID are both committed.
    EXPECT_TRUE(run(large, small, true));
    EXPECT_LT(d.Parameters[large]->Selection.Count.Committed, largeCount);
    EXPECT_EQ(d.Parameters[large]->SelectID.Committed, d.Parameters[small]->SelectID.Committed);

    // growing list, cancelled: the old list is back whole
    PRM_Rec *s = d.Parameters[small];
    const int32_t smallCount = s->Selection.Count.Committed;
    const QString firstName = s->Selection.Entry(1)->SelectName.Committed;
    const int32_t outside = s->Selection.ValuesOutsideList;
    // 7 serves as a marker: after the cancel it must still be 7, and then the old value is
    // restored.
    s->Selection.ValuesOutsideList = 7;
    // A cancelled confirmation makes Process_Dependencies return false.
    EXPECT_FALSE(run(small, large, false));
    EXPECT_EQ(s->Selection.Count.Committed, smallCount);
    EXPECT_EQ(s->Selection.Entry(1)->SelectName.Committed, firstName);
    EXPECT_EQ(s->Selection.ValuesOutsideList, 7);
    s->Selection.ValuesOutsideList = outside;

    // After both runs, no field or list entry anywhere on the drive may still be pending.
    EXPECT_TRUE(Nothing_Pending(d));
}

} // namespace
