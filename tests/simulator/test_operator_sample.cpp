// The keypad over the built sample drive: a parameter set through the menus
// lands in the project with its dependency changes, and the initialization
// codes restore the defaults and preset the first two input terminals.
#include "Operator.h"
#include "ParamValues.h"
#include "SimState.h"
#include "core/test_database_fixture.h"

#include <memory>

namespace {
class OperatorSample : public fixture::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        ASSERT_TRUE(Use_Built_Sample()) << "the sample drive database is not built";
        ASSERT_TRUE(Open());
        Select_Drive(Series_List[1]->VersionCount);
        ASSERT_TRUE(ddb_->Create_Drive_Data(1, false)) << messages_.join('\n').toStdString();
        Simulation_State = TSimulation_State();
        Simulation_State.Safety_Input.Fill(true);
        Simulation_State.MainPower = true;
        sim = std::make_unique<TSimulator>();
        op = std::make_unique<TOperator>(*sim);
        op->find_modified_parameters();
    }
    void TearDown() override
    {
        op.reset();
        sim.reset();
        Simulation_State = TSimulation_State();
        DatabaseTest::TearDown();
    }
    Drive_Prm_Array &D() { return *Drive_Slot(1); }
    const PRM_Rec &Param(const char *code)
    {
        const QString c = QString::fromLatin1(code);
        return *D().Parameters[Find_Drive_Parameter(c[0], c[1], c.mid(3).toInt())];
    }
    QString Shown()
    {
        const PRM_Rec *p = D().Parameter(Simulation_State.Current_Parameter);
        return p ? p->Constant : QString();
    }
    void Press(OperatorKey key, int times = 1)
    {
        for (int k = 0; k < times; ++k)
            op->press(key);
    }
    // From the home screen to the programming list on the code, the cursor
    // on the code number.
    void Go_To(const QString &code)
    {
        Press(OperatorKey::Down, 2);
        Press(OperatorKey::Enter);
        ASSERT_EQ(Simulation_State.Operator_Screen, 14);
        for (int k = 0; k < 60 && Shown().left(1) != code.left(1); ++k)
            Press(OperatorKey::Up);
        Press(OperatorKey::Enter);
        for (int k = 0; k < 60 && Shown().left(2) != code.left(2); ++k)
            Press(OperatorKey::Up);
        Press(OperatorKey::Enter);
        for (int k = 0; k < 99 && Shown() != code; ++k)
            Press(OperatorKey::Up);
        ASSERT_EQ(Shown(), code);
    }

    std::unique_ptr<TSimulator> sim;
    std::unique_ptr<TOperator> op;
};
} // namespace

TEST_F(OperatorSample, ControlMethodSetOnTheKeypadRunsItsDependencies)
{
    const int32_t before = Param("A1-02").Value.Committed;
    Go_To(QStringLiteral("A1-02"));
    Press(OperatorKey::Enter); // the editor
    ASSERT_EQ(Simulation_State.Operator_Screen, 15);
    // Another entry of the list: the next one that changes the overload
    // protection the script derives from the control method.
    auto overload = [](int32_t method) { return method >= 5 ? 4 : method >= 2 ? 3 : 1; };
    for (int k = 0; k < 10 && overload(Simulation_State.Edit_Value) == overload(before); ++k)
        Press(OperatorKey::Up);
    const int32_t chosen = Simulation_State.Edit_Value;
    ASSERT_NE(overload(chosen), overload(before));
    Press(OperatorKey::Enter);

    EXPECT_EQ(Simulation_State.Entry_Accepted_Count, 4);
    EXPECT_EQ(Simulation_State.Operator_Screen, 14);
    EXPECT_EQ(Param("A1-02").Value.Committed, chosen);
    EXPECT_EQ(Param("L1-01").Value.Committed, overload(chosen));
    EXPECT_EQ(D().Modified, 1);
}

TEST_F(OperatorSample, InitializationCodesRestoreDefaultsAndPresetTheInputs)
{
    struct Case {
        int32_t code;
        int32_t h1, h2;
    };
    const Case cases[] = {{2220, 0x40, 0x41}, {3330, 0x0F, 0x0F}};
    for (const Case &c : cases) {
        // Something modified first, which the restore takes back.
        const int32_t accel = Find_Drive_Parameter(QLatin1Char('C'), QLatin1Char('1'), 1);
        ASSERT_EQ(Set_Parameter_Value(1, D(), accel, D().Parameters[accel]->Value.Committed + 10, false, false), 0);
        Simulation_State.Operator_Screen = 0;
        Go_To(QStringLiteral("A1-03"));
        Press(OperatorKey::Enter);
        ASSERT_EQ(Simulation_State.Operator_Screen, 15);
        for (int k = 0; k < 6 && Simulation_State.Edit_Value != c.code; ++k)
            Press(OperatorKey::Up);
        ASSERT_EQ(Simulation_State.Edit_Value, c.code);
        Press(OperatorKey::Enter);

        EXPECT_EQ(Simulation_State.Entry_Accepted_Count, 4) << c.code;
        EXPECT_EQ(Simulation_State.InitMode, c.code);
        EXPECT_EQ(Param("A1-03").Value.Committed, 0) << "the code itself is not stored";
        EXPECT_EQ(Param("H1-01").Value.Committed, c.h1);
        EXPECT_EQ(Param("H1-02").Value.Committed, c.h2);
        EXPECT_EQ(Param("C1-01").Value.Committed, Param("C1-01").DefVal.Committed);
        EXPECT_FALSE(op->Modified_Codes.contains(QStringLiteral("H1-01"))) << op->Modified_Codes.join(' ').toStdString();
        EXPECT_FALSE(op->Modified_Codes.contains(QStringLiteral("H1-02")));
        EXPECT_FALSE(op->Modified_Codes.contains(QStringLiteral("C1-01")));
        Simulation_State.Entry_Accepted_Count = 0;
    }
}

TEST_F(OperatorSample, CarrierFrequencyChangedOnTheKeypadByListOrByDigit)
{
    // C6-02 has a selection list. With its own edit type UP steps through
    // the list; edited as a number (edit type 1) UP changes the digit at the
    // cursor. Either way ENTER stores what the display shows.
    for (const int32_t editType : {0, 1}) {
        const int32_t i = Find_Drive_Parameter(QLatin1Char('C'), QLatin1Char('6'), 2);
        PRM_Rec &carrier = *D().Parameters[i];
        ASSERT_NE(Get_Scriptable_Integer(carrier.SelectID, 1), 0);
        carrier.EditType = editType;
        ASSERT_EQ(Set_Parameter_Value(1, D(), i, 7, false, false), 0);
        Simulation_State.Operator_Screen = 0;
        Simulation_State.Entry_Accepted_Count = 0;
        Go_To(QStringLiteral("C6-02"));
        Press(OperatorKey::Enter);
        ASSERT_EQ(Simulation_State.Operator_Screen, 15) << editType;
        if (editType == 1) {
            ASSERT_EQ(Simulation_State.Edit_Cursor, 0x10);
            Press(OperatorKey::LeftReset, 4); // to the units digit
            ASSERT_EQ(Simulation_State.Edit_Cursor, 0x01);
        }
        Press(OperatorKey::Up);
        EXPECT_EQ(Simulation_State.Edit_Value, 8) << editType; // Swing PWM 2
        Press(OperatorKey::Enter);
        EXPECT_EQ(Simulation_State.Entry_Accepted_Count, 4) << editType;
        EXPECT_EQ(Param("C6-02").Value.Committed, 8) << editType;
    }
}
