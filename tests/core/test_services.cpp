// Services on a loaded drive: change rows for the scripts and the
// simulator, and monitor ranges from linked parameters.
#include "ScriptEngine.h"
#include "ScriptEngineChanges.h"
#include "test_database_fixture.h"

using namespace fixture;

// Each test gets the sample database, opened, with drive 3 selected and loaded into slot 1.
class ServicesTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Make_Sample();
        ASSERT_TRUE(Open());
        Select_Drive(3);
        ASSERT_TRUE(ddb_->Create_Drive_Data(1, false));
    }
    Drive_Prm_Array &D() { return *Drive_Slot(1); }
};

TEST_F(ServicesTest, ChangeRowsWithPresentFlags)
{
    // 99 is preset so the test can see that the count is overwritten.
    uint16_t count = 99;
    ASSERT_TRUE(ddb_->Count_Change_Values(1, 1, 2, 0, count));
    EXPECT_EQ(count, 4);
    ASSERT_TRUE(ddb_->Count_Change_Values(1, 2, 2, 0, count));
    EXPECT_EQ(count, 0); // removed by the 1020 delta

    std::vector<Change_Value_Row> rows;
    // Asking for 3 rows of the 4 stored gives exactly 3.
    ASSERT_TRUE(ddb_->Read_Change_Rows(1, 1, 2, 0, 3, rows));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].ParameterID, 7);
    EXPECT_EQ(rows[0].MaxVal, 500);
    EXPECT_EQ(rows[0].MaxValPresent, 1);
    EXPECT_EQ(rows[0].MinValPresent, 0);
    EXPECT_EQ(rows[0].DefValPresent, 1);
    EXPECT_EQ(rows[2].MinVal, 10);
    EXPECT_EQ(rows[2].DefVal, -1);
    ASSERT_TRUE(ddb_->Read_Change_Rows(1, 1, 2, 0, 10, rows));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].MinValPresent, 0); // an empty text is no value

    // DefVals 0, 5, -1 and 7 give n = 2: the 0 and the -1 are left out, 5 and 7 fill slots 1 and
    // 2, and every other slot, up to 300, reads -1.
    std::array<int32_t, 301> values{};
    int32_t n = 0;
    ASSERT_TRUE(ddb_->Read_Change_Values(1, 1, 2, 0, values, n));
    EXPECT_EQ(n, 2); // DefVal 0, 5, -1, 7
    EXPECT_EQ(values[1], 5);
    EXPECT_EQ(values[2], 7);
    EXPECT_EQ(values[3], -1);
    EXPECT_EQ(values[300], -1);
}

TEST_F(ServicesTest, ChangeRowQueryErrorsAreFailuresNotExceptions)
{
    // Both outputs hold stale values, so the test shows that a failure resets the count to 0 and
    // empties the rows.
    uint16_t count = 5;
    std::vector<Change_Value_Row> rows(2);
    // Slot 2 without tables; an earlier test of the same run may have left a drive there.
    Reset_Drive_Info(2);
    EXPECT_FALSE(ddb_->Count_Change_Values(2, 1, 2, 0, count));
    EXPECT_EQ(count, 0);
    // Once the change table of the loaded drive is dropped, every query on slot 1 fails too, and
    // none of them throws.
    ASSERT_TRUE(ddb_->Execute_SQL(QStringLiteral("DROP TABLE cache.K9300_1030_ChangeParamVal")));
    EXPECT_FALSE(ddb_->Count_Change_Values(1, 1, 2, 0, count));
    EXPECT_FALSE(ddb_->Read_Change_Rows(1, 1, 2, 0, 4, rows));
    EXPECT_TRUE(rows.empty());
    std::array<int32_t, 301> values{};
    // A failed read sets n to 0 and still fills the slots with -1.
    int32_t n = 9;
    EXPECT_FALSE(ddb_->Read_Change_Values(1, 1, 2, 0, values, n));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(values[1], -1);
}

TEST_F(ServicesTest, MonitorRangeFromLinkedParameters)
{
    Drive_Prm_Array &d = D();
    MON_Rec &torque = *d.Monitors[5]; // MinTag and MaxTag both b2-01
    PRM_Rec &b2 = *d.Parameters[torque.MaxTagIndex];
    // With b2-01 at 500, the minimum comes out as -500 and the maximum stays at 3000.
    Init_Scriptable_Integer(b2.Value, 500);
    ASSERT_TRUE(ddb_->Calculate_Monitor_Value(1, 5));
    EXPECT_EQ(torque.MinRange, -500);
    EXPECT_EQ(torque.MaxRange, 3000);
    EXPECT_EQ(torque.UnitID.Committed, 1);
    EXPECT_EQ(torque.UnitName, QStringLiteral("Hertz"));
    EXPECT_EQ(torque.UnitDigit.Committed, 2);

    // A parameter coefficient of 0 counts as 1: no division by zero.
    Init_Scriptable_Float(b2.UnitCoef, 0);
    Init_Scriptable_Float(torque.UnitCoef, 0.5);
    // Worked: -500 divided by the monitor coefficient 0.5 gives -1000, while the maximum stays at
    // 3000.
    ASSERT_TRUE(ddb_->Calculate_Monitor_Value(1, 5));
    EXPECT_EQ(torque.MinRange, -1000);
    EXPECT_EQ(torque.MaxRange, 3000);
    // A monitor coefficient of 0: MinRange 0, MaxRange 1000.
    Init_Scriptable_Float(torque.UnitCoef, 0);
    ASSERT_TRUE(ddb_->Calculate_Monitor_Value(1, 5));
    EXPECT_EQ(torque.MinRange, 0);
    EXPECT_EQ(torque.MaxRange, 1000);

    // Range from the parameter named by PrmUnitID; DispType 10 takes its value.
    MON_Rec &power = *d.Monitors[3];
    // DispType 10 takes the linked parameter's range, coefficient 0.1 and one digit.
    power.PrmUnitID = 8; // C1-01
    power.DispType = 10;
    ASSERT_TRUE(ddb_->Calculate_Monitor_Value(1, 3));
    EXPECT_EQ(power.MinRange, 0);
    EXPECT_EQ(power.MaxRange, 100);
    EXPECT_DOUBLE_EQ(power.UnitCoef.Committed, 0.1);
    EXPECT_EQ(power.UnitDigit.Committed, 1);
    // A PrmUnitID naming no parameter leaves the monitor as it was.
    power.PrmUnitID = 4242;
    power.MaxRange = 77;
    ASSERT_TRUE(ddb_->Calculate_Monitor_Value(1, 3));
    EXPECT_EQ(power.MaxRange, 77);

    // MaxActualTag: MaxRange -1 takes the scaled value.
    MON_Rec &status = *d.Monitors[2];
    // First call: 500 × 0.01 / 0.1 = 50, and the monitor takes b2-01's coefficient of 0.01; second
    // call: 500 × 0.01 / 0.01 = 500.
    status.MaxActualTagIndex = torque.MaxTagIndex;
    status.MaxRange = -1;
    Init_Scriptable_Float(b2.UnitCoef, 0.01);
    Init_Scriptable_Float(status.UnitCoef, 0.1);
    ASSERT_TRUE(ddb_->Calculate_Monitor_Value(1, 2));
    EXPECT_EQ(status.MaxRange, 50);
    ASSERT_TRUE(ddb_->Calculate_Monitor_Value(1, 2));
    EXPECT_EQ(status.MaxRange, 500); // coefficient taken over from b2-01
    EXPECT_DOUBLE_EQ(status.UnitCoef.Committed, 0.01);

    // Index 0 and indices beyond the monitors fail without changing anything.
    EXPECT_FALSE(ddb_->Calculate_Monitor_Value(1, 0));
    EXPECT_FALSE(ddb_->Calculate_Monitor_Value(1, 99));
}

TEST_F(ServicesTest, DependencyScriptsReadTheDrivesChangeRows)
{
    // The engine's change-row source must be this database object, so scripts read the drive's
    // real rows.
    ASSERT_EQ(Change_Row_Source(), static_cast<IChangeRowSource *>(ddb_.get()));
    Drive_Prm_Array &d = D();
    const int a102 = Find(d, "A1-02"), b201 = Find(d, "b2-01");
    ASSERT_GT(a102, 0);
    // The REF line draws on the drive's change rows, which put 500 into b2-01's pending MaxVal
    // when the new value is 2.
    d.Parameters[a102]->DependScript = QStringLiteral("CONTROL\nREF ROWS (1 0 A1-02)");
    d.Parameters[a102]->HasScript = 1;
    EXPECT_EQ(executescript(1, 2, d.Parameters, nullptr, nullptr, a102, d.ParameterCount), ScriptResult::Ok);
    EXPECT_EQ(d.Parameters[b201]->MaxVal.Pending, 500);
    // The rollback lets the second run start again from the committed 3000.
    Roll_Back_Scriptable_Integer(d.Parameters[b201]->MaxVal);

    // A failing read is the script's error, not an exception.
    ASSERT_TRUE(ddb_->Execute_SQL(QStringLiteral("DROP TABLE cache.K9300_1030_ChangeParamVal")));
    // Once the table is gone, the script ends with RefArguments and b2-01's pending MaxVal stays
    // at the committed 3000.
    EXPECT_EQ(executescript(1, 2, d.Parameters, nullptr, nullptr, a102, d.ParameterCount),
              ScriptResult::RefArguments);
    EXPECT_EQ(d.Parameters[b201]->MaxVal.Pending, 3000);
}

TEST_F(ServicesTest, RestoreDefaultsKeepsTheIdentityParameters)
{
    Drive_Prm_Array &d = D();
    PRM_Rec &dc = *d.Parameters[Find(d, "b2-01")];
    // b2-01 is set to 77 in Value, DriveVal and CompareVal; the restore must bring all of them
    // back to 50.
    Init_Scriptable_Integer(dc.Value, 77);
    dc.DriveVal = dc.CompareVal = 77;
    // The identity parameters get values the restore must leave alone: 0, 41 and 0.
    Init_Scriptable_Integer(d.Parameters[d.ControlMethodParam()]->Value, 0);
    Init_Scriptable_Integer(d.Parameters[d.ModelParam()]->Value, 41);
    Init_Scriptable_Integer(d.Parameters[d.InitModeParam()]->Value, 0);
    PRM_Rec &trigger = *d.Parameters[d.ResetTriggerParam()];
    trigger.DependScript = QStringLiteral("RESET\nSET C1-01.DEF = 123");
    trigger.HasScript = 1;
    // 7 is preset so that the change to 912 shows that the reset trigger's scripts ran.
    frmScriptEngineChanges.ProgressMaximum = 7;
    ASSERT_TRUE(ddb_->Restore_Default_Values(1));
    EXPECT_EQ(d.Parameters[Find(d, "C1-01")]->DefVal.Committed, 123);
    EXPECT_EQ(dc.Value.Committed, 50);
    EXPECT_EQ(dc.Value.Pending, 50);
    EXPECT_EQ(dc.DriveVal, 50);
    EXPECT_EQ(dc.CompareVal, 50);
    EXPECT_EQ(d.Parameters[d.ControlMethodParam()]->Value.Committed, 0);
    EXPECT_EQ(d.Parameters[d.ModelParam()]->Value.Committed, 41);
    EXPECT_EQ(d.Parameters[d.InitModeParam()]->Value.Committed, 0);
    EXPECT_EQ(frmScriptEngineChanges.ProgressMaximum, 912); // the reset trigger's scripts ran
}

TEST_F(ServicesTest, IdentitySelectionsSetValueIndexAndProgressMaximum)
{
    Drive_Prm_Array &d = D();
    Drive_Series_Rec &s = *Series_List[1];
    frmScriptEngineChanges.ProgressMaximum = 7;
    EXPECT_TRUE(ddb_->Set_Control_Method(1, 2)); // already selected: nothing runs
    EXPECT_EQ(frmScriptEngineChanges.ProgressMaximum, 7);

    ASSERT_TRUE(ddb_->Set_Control_Method(1, 1));
    EXPECT_EQ(d.ControlMethodIndex, 1);
    EXPECT_EQ(d.Parameters[d.ControlMethodParam()]->Value.Committed, 0);
    // 223 and then 290 are the progress maxima set by the control-method run and the init-mode
    // run.
    EXPECT_EQ(frmScriptEngineChanges.ProgressMaximum, 223);

    ASSERT_TRUE(ddb_->Set_Init_Mode(1, 1));
    EXPECT_EQ(d.InitModeIndex, 1);
    EXPECT_EQ(d.Parameters[d.InitModeParam()]->Value.Committed, 0);
    EXPECT_EQ(frmScriptEngineChanges.ProgressMaximum, 290);
    // Once the series has its own value, the init-mode run uses it, here 500.
    s.NOC_InitModeScript_Status = 500;
    ASSERT_TRUE(ddb_->Set_Init_Mode(1, 2));
    EXPECT_EQ(d.Parameters[d.InitModeParam()]->Value.Pending, 1);
    EXPECT_EQ(frmScriptEngineChanges.ProgressMaximum, 500);

    ASSERT_TRUE(ddb_->Set_Drive_Model(1, 3));
    EXPECT_EQ(d.ModelIndex, 3);
    EXPECT_EQ(d.Parameters[d.ModelParam()]->Value.Committed, 42);
    EXPECT_EQ(frmScriptEngineChanges.ProgressMaximum, 500); // the series' own maximum
    EXPECT_FALSE(ddb_->Set_Drive_Model(1, 9));               // no such model
    EXPECT_EQ(d.ModelIndex, 3);

    // Position 7 set to -1 leaves the drive without a model parameter, so selecting a model fails.
    d.Set_Special_Position(7, -1); // a drive without a model parameter
    EXPECT_FALSE(ddb_->Set_Drive_Model(1, 1));
}

TEST_F(ServicesTest, FailingScriptLeavesTheIdentityAsItWas)
{
    Drive_Prm_Array &d = D();
    PRM_Rec &cm = *d.Parameters[d.ControlMethodParam()];
    // A SET on an unknown parameter makes the script fail; the index and both halves of the value
    // must then stay at 2.
    cm.DependScript = QStringLiteral("CONTROL\nSET NOSUCH-01.VAL = 1");
    cm.HasScript = 1;
    EXPECT_FALSE(ddb_->Set_Control_Method(1, 1));
    EXPECT_EQ(d.ControlMethodIndex, 2);
    EXPECT_EQ(cm.Value.Committed, 2);
    EXPECT_EQ(cm.Value.Pending, 2);
}

TEST_F(DatabaseTest, LoadRunsTheResetTriggersDependencies)
{
    // Parameter 14 gets a RESET script before the drive is loaded.
    Open_Sample_With(QStringLiteral("UPDATE K9300_Parameter SET DependScript = 'RESET' || char(10) || "
                                     "'SET C1-01.DEF = 123' WHERE ParameterID = 14;\n"));
    // Only the low 16 bits of 0x10005, which is 5, become the progress maximum.
    Series_List[1]->NOC_InitModeScript_Status = 0x10005;
    ASSERT_TRUE(ddb_->Create_Drive_Data(1, false));
    const Drive_Prm_Array &d = *Drive_Slot(1);
    EXPECT_EQ(d.Parameters[Find(d, "C1-01")]->DefVal.Committed, 123);
    EXPECT_EQ(frmScriptEngineChanges.ProgressMaximum, 5); // low 16 bits
}
