/*
 * Exercises Set_Parameter_Value and its scaled and combo-box variants on parameters built by the
 * DriveFixture. The tests show the order in which a value is checked: the index first, then a
 * value equal to the committed one, then the minimum, maximum and selection list, and last the
 * dependency script. They also show what an accepted value writes: both halves of Value, PrevVal,
 * NonDefault, RowChanged and the drive's Modified flag. The fourth argument asks the
 * IRelatedChangesConfirmation hook before script changes are committed, and the fifth shows the
 * status window. The fixed-id parameters then update the drive's control method, model, init mode
 * and user-parameter list.
 */
#include "ParamPresentation.h"
#include "ParamValues.h"
#include "ScriptEngineChanges.h"
#include "StatusProgress.h"
#include "test_values_fixture.h"

#include <QComboBox>

// A script that fails whenever it runs: it writes a parameter that does not exist.
static const QString Failing_Script = QStringLiteral("Failing\r\nSET ZZ-99.VAL = 1");

class SetValue : public DriveFixture {
protected:
    int32_t Plain(int32_t min = 0, int32_t max = 100, int32_t value = 0)
    {
        Param_Spec s;
        // The code is built from the current count plus one, padded to two digits, so the first
        // parameter added is "b1-01".
        s.Constant = QStringLiteral("b1-%1").arg(Drive().ParameterCount + 1, 2, 10, QLatin1Char('0'));
        s.Min = min;
        s.Max = max;
        s.Value = value;
        return Add_Param(s);
    }
    void Script(int32_t i, const QString &text)
    {
        P(i).DependScript = text;
        // HasScript follows the text, and an empty script clears it.
        P(i).HasScript = text.isEmpty() ? 0 : 1;
    }
};

TEST_F(SetValue, OrderOfTheChecks)
{
    const int32_t i = Plain(10, 100, 50);
    Script(i, Failing_Script);

    // The committed value again: 0 at once, the row marked, no script run.
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, 50, false, false), SET_OK);
    // Re-entering the committed value returns at once, so the failing script never runs and
    // Modified stays 0. The row is still marked.
    EXPECT_EQ(P(i).RowChanged, 1);
    EXPECT_EQ(Drive().Modified, 0);

    struct Case {
        int32_t value, result;
    } refused[] = {{9, SET_BELOW_MIN}, {-1, SET_BELOW_MIN}, {101, SET_ABOVE_MAX}};
    for (const Case &c : refused) {
        // RowChanged is cleared before each call to show that every refused value marks the row
        // again.
        P(i).RowChanged = 0;
        EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, c.value, false, false), c.result) << c.value;
        EXPECT_EQ(P(i).RowChanged, 1) << "a refused value still marks the row";
        EXPECT_EQ(P(i).Value.Committed, 50);
        EXPECT_EQ(P(i).PrevVal.Committed, 50);
    }

    // The script fails: -1 and the old value stays.
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, 60, false, false), SET_CANCELLED);
    // A failing script leaves both halves at the old value 50.
    EXPECT_EQ(P(i).Value.Committed, 50);
    EXPECT_EQ(P(i).Value.Pending, 50);

    // Index 0, an index past the maximum (2001) and one past the count are refused before any
    // value check.
    for (int32_t bad : {0, 2001, i + 1})
        EXPECT_EQ(Set_Parameter_Value(1, Drive(), bad, 1, false, false), SET_NO_PARAMETER) << bad;
}

// The minimum is tested before the maximum, also for limits the wrong way
// round, where a value can be below the one and above the other.
TEST_F(SetValue, LowerLimitIsTestedFirst)
{
    // Each parameter starts at 7, so every tested value is a change. With limits 100..10, 50 is
    // both below the minimum and above the maximum, and BELOW_MIN is what is reported.
    struct Case {
        int32_t min, max, editType, value, result;
    } cases[] = {
        {10, 100, 0, 5, SET_BELOW_MIN},  {10, 100, 0, 50, SET_OK},        {10, 100, 0, 200, SET_ABOVE_MAX},
        {100, 10, 0, 5, SET_BELOW_MIN},  {100, 10, 0, 50, SET_BELOW_MIN}, {100, 10, 0, 200, SET_ABOVE_MAX},
        {100, 10, 1003, 50, SET_ABOVE_MAX}, // edit kind 3 has no lower limit
    };
    for (const Case &c : cases) {
        Param_Spec s;
        s.Min = c.min;
        s.Max = c.max;
        s.EditType = c.editType;
        s.Value = 7;
        const int32_t i = Add_Param(s);
        EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, c.value, false, false), c.result)
            << c.min << ".." << c.max << " edit kind " << c.editType << ": " << c.value;
    }
}

TEST_F(SetValue, AcceptedValueIsStoredAndMarked)
{
    const int32_t i = Plain(0, 100, 0);
    // A default of 0 makes NonDefault follow whether the value differs from 0.
    Init_Scriptable_Integer(P(i).DefVal, 0);
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, 42, false, false), SET_OK);
    EXPECT_EQ(P(i).Value.Committed, 42);
    EXPECT_EQ(P(i).Value.Pending, 42);
    // PrevVal keeps the value from before the change.
    EXPECT_EQ(P(i).PrevVal.Committed, 0);
    EXPECT_EQ(P(i).NonDefault, 1);
    EXPECT_EQ(Drive().Modified, 1);

    EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, 0, false, false), SET_OK);
    EXPECT_EQ(P(i).NonDefault, 0) << "back at the default";
}

TEST_F(SetValue, AnUnchangedValueKeepsTheDriveModified)
{
    Param_Spec s;
    // In a one-byte signed parameter, 0xF6 extends to -10, which equals the current value.
    s.Size = 1;
    s.Min = -10;
    s.Max = 10;
    s.Value = -10;
    const int32_t i = Add_Param(s);
    Drive().Modified = 1; // unsaved changes of other parameters
    // 0xF6 is the register image of -10: accepted, the value stays.
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, 0xF6, false, false), SET_OK);
    EXPECT_EQ(P(i).Value.Committed, -10);
    EXPECT_EQ(Drive().Modified, 1);
}

TEST_F(SetValue, SignExtensionOnlyForSignedParameters)
{
    // Extension applies only when the minimum is negative: with 0..255, 0xF6 stays 246. 0x180 does
    // not fit a byte, so it stays 384 and is refused. Each refused case keeps the starting value
    // 5.
    struct Case {
        int32_t size, min, max, value, result, stored;
    } cases[] = {
        {1, -10, 10, 0xF6, SET_OK, -10},
        {1, 0, 255, 0xF6, SET_OK, 246},
        {2, -200, 200, 0xFF80, SET_OK, -128},
        {2, 0, 0xFFFF, 0xFF80, SET_OK, 0xFF80},
        {1, -100, 100, 0x180, SET_ABOVE_MAX, 5},  // no register image of a byte
        {1, -100, 100, -300, SET_BELOW_MIN, 5},   // not folded into -44
    };
    for (const Case &c : cases) {
        Param_Spec s;
        s.Size = c.size;
        s.Min = c.min;
        s.Max = c.max;
        s.Value = 5;
        const int32_t i = Add_Param(s);
        EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, c.value, false, false), c.result) << c.value;
        EXPECT_EQ(P(i).Value.Committed, c.stored) << c.value;
    }
}

TEST_F(SetValue, EditKindThreeHasNoLowerLimit)
{
    Param_Spec s;
    s.Min = 10;
    s.Max = 100;
    s.Value = 50;
    // The kind is 1003 % 1000 = 3.
    s.EditType = 1003;
    const int32_t i = Add_Param(s);
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, 5, false, false), SET_OK);
    EXPECT_EQ(P(i).Value.Committed, 5);
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, -1000, false, false), SET_OK);
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, 101, false, false), SET_ABOVE_MAX);

    // A typed text keeps both limits: 7 shows the minimum, and what the edit
    // text then holds the set operation accepts.
    QString text = "7";
    TScriptableInteger raw;
    // The text route still applies the minimum: "7" is refused and the text is rewritten to "10",
    // which the second call accepts.
    ASSERT_EQ(Parameter_Text_To_Value(1, i, text, raw), SET_BELOW_MIN);
    EXPECT_EQ(text, "10");
    ASSERT_EQ(Parameter_Text_To_Value(1, i, text, raw), SET_OK);
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, raw.Committed, false, false), SET_OK);
    EXPECT_EQ(P(i).Value.Committed, 10);
}

TEST_F(SetValue, SelectionList)
{
    const int32_t i = Plain(0, 10, 0);
    Add_Entry(i, 0, "Off");
    Add_Entry(i, 1, "On");
    Add_Entry(i, 2, "Auto");

    // 5 lies within 0..10 but is not among the entries 0, 1 and 2.
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, 5, false, false), SET_NOT_IN_LIST);
    EXPECT_EQ(P(i).Value.Committed, 0);
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, 2, false, false), SET_OK);
    EXPECT_EQ(P(i).Value.Committed, 2);

    // Values outside the list are allowed, but the limits 0..10 still apply.
    P(i).Selection.ValuesOutsideList = 1;
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, 5, false, false), SET_OK);
    EXPECT_EQ(P(i).Value.Committed, 5);
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, 11, false, false), SET_ABOVE_MAX) << "limits still hold";

    // A list that a script emptied accepts any value within the limits.
    P(i).Selection.ValuesOutsideList = 0;
    // A count of 0 leaves no list to check against.
    Init_Scriptable_Integer(P(i).Selection.Count, 0);
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, 7, false, false), SET_OK);
}

TEST_F(SetValue, ScriptChangesAreCommittedTogether)
{
    const int32_t a = Plain(0, 100, 0);
    const int32_t b = Plain(0, 100, 3);
    // %1 is b's code and %2 is a's, so the script sets b to twice a: 21 gives 42.
    Script(a, QStringLiteral("Related\r\nSET %1.VAL = VAL %2.VAL * 2").arg(P(b).Constant, P(a).Constant));
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), a, 21, false, false), SET_OK);
    EXPECT_EQ(P(a).Value.Committed, 21);
    EXPECT_EQ(P(b).Value.Committed, 42);
    EXPECT_EQ(P(b).Value.Pending, 42);
}

// Answers the "Related Parameters" question as told and counts the questions.
class Answer : public IRelatedChangesConfirmation {
public:
    // The stub records how often it is asked and how many rows the last question held, and it
    // always returns the result it was built with.
    explicit Answer(int result) : result_(result) {}
    int Confirm_Related_Changes(const std::vector<TRelatedChangeRow> &rows) override
    {
        ++asked;
        shown = static_cast<int>(rows.size());
        return result_;
    }
    int asked = 0;
    int shown = 0;

private:
    int result_;
};

TEST_F(SetValue, ConfirmationOfRelatedChanges)
{
    const int32_t a = Plain(0, 100, 1);
    const int32_t b = Plain(0, 100, 3);
    Script(a, QStringLiteral("Related\r\nSET %1.VAL = 9").arg(P(b).Constant));

    // Cancelling discards everything: a keeps 1 in Value and PrevVal, b keeps 3 and Modified stays
    // 0. The one question showed the one row for b.
    Answer cancel(DEP_RESULT_CANCEL);
    frmScriptEngineChanges.Set_Confirmation(&cancel);
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), a, 5, true, false), SET_CANCELLED);
    EXPECT_EQ(cancel.asked, 1);
    EXPECT_EQ(cancel.shown, 1);
    EXPECT_EQ(P(a).Value.Committed, 1);
    EXPECT_EQ(P(a).PrevVal.Committed, 1);
    EXPECT_EQ(P(b).Value.Committed, 3);
    EXPECT_EQ(P(b).Value.Pending, 3);
    EXPECT_EQ(Drive().Modified, 0);

    // Without confirmation nobody is asked and everything is committed.
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), a, 5, false, false), SET_OK);
    EXPECT_EQ(cancel.asked, 1);
    EXPECT_EQ(P(b).Value.Committed, 9);

    Answer accept(DEP_RESULT_OK);
    frmScriptEngineChanges.Set_Confirmation(&accept);
    // b is put back to 3 so that the script has a change to show again. PrevVal 5 comes from the
    // unconfirmed set just before.
    Init_Scriptable_Integer(P(b).Value, 3);
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), a, 6, true, false), SET_OK);
    EXPECT_EQ(accept.asked, 1);
    EXPECT_EQ(P(a).Value.Committed, 6);
    EXPECT_EQ(P(a).PrevVal.Committed, 5);
    EXPECT_EQ(P(b).Value.Committed, 9);
    // The hook is cleared because the Answer objects are locals that end with the test.
    frmScriptEngineChanges.Set_Confirmation(nullptr);
}

TEST_F(SetValue, StatusTextNamesTheParameter)
{
    THeadlessStatus status;
    Set_Status_Window(&status);
    const int32_t i = Plain(0, 100, 0);
    // The last argument shows the status window, and its label names the first Plain parameter,
    // "b1-01".
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, 9, false, true), SET_OK);
    EXPECT_EQ(status.Status_Label(), "Please wait processing b1-01 dependencies...");
    EXPECT_GE(status.Show_Count(), 1);
    EXPECT_FALSE(status.Status_Visible()) << "hidden again at the end";

    // Without the progress window nothing is shown.
    THeadlessStatus quiet;
    Set_Status_Window(&quiet);
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), i, 10, false, false), SET_OK);
    EXPECT_EQ(quiet.Show_Count(), 0);
    // The status window is reset because the locals end with the test.
    Set_Status_Window(nullptr);
}

// ---------------------------------------------------------------------------
// After-effects of the special parameters.

class SpecialParameters : public SetValue {
protected:
    int32_t method = 0, model = 0, initMode = 0, access = 0, selectable = 0;
    void SetUp() override
    {
        SetValue::SetUp();
        Drive_Prm_Array &d = Drive();
        // The drive starts at version, model, control method and init mode 1 of a fresh "K9300"
        // series.
        d.SeriesIndex = Add_Series("K9300", 5);
        d.VersionIndex = 1;
        d.ModelIndex = 1;
        d.ControlMethodIndex = 1;
        d.InitModeIndex = 1;
        Param_Spec s;
        s.Constant = "A1-01";
        // Fixed ids 2, 1, 6 and 7 mark the access level, control method, init mode and model
        // parameters, and b1-01 has none.
        s.FixedId = 2;
        s.Max = 9;
        s.Value = 2;
        access = Add_Param(s);
        s.Constant = "A1-02";
        s.FixedId = 1;
        s.Max = 5;
        s.Value = 0;
        method = Add_Param(s);
        s.Constant = "A1-03";
        s.FixedId = 6;
        s.Max = 9999;
        s.Value = 2220;
        initMode = Add_Param(s);
        s.Constant = "o2-04";
        s.FixedId = 7;
        s.Max = 0xFF;
        s.Value = 0x20;
        model = Add_Param(s);
        s.Constant = "b1-01";
        s.FixedId = 0;
        s.UserConst = 1;
        s.ControlDisp = "4040"; // selectable at the first and third control method
        s.Max = 4;
        s.Value = 0;
        selectable = Add_Param(s);
        // The list is built once after all parameters exist. The value changes below rebuild it.
        Build_User_Parameter_List(d);
    }
};

TEST_F(SpecialParameters, ControlMethod)
{
    ASSERT_EQ(Drive().UserParamCount, 3) << "not mapped, control method, b1-01";
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), method, 2, false, false), SET_OK);
    EXPECT_EQ(Drive().ControlMethodIndex, 2);
    EXPECT_EQ(Drive().UserParamCount, 2) << "b1-01 is not selectable at the second method";

    // A code the series does not list: the value changes, the method stays.
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), method, 1, false, false), SET_OK);
    EXPECT_EQ(P(method).Value.Committed, 1);
    EXPECT_EQ(Drive().ControlMethodIndex, 2);
    // Making b1-01 selectable at every method and then setting unlisted code 5 shows that the list
    // is kept. Code 3 then rebuilds it with b1-01 included.
    P(selectable).ControlDisp = "4444";
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), method, 5, false, false), SET_OK);
    EXPECT_EQ(Drive().UserParamCount, 2) << "no rebuild for an unlisted method";

    EXPECT_EQ(Set_Parameter_Value(1, Drive(), method, 3, false, false), SET_OK);
    EXPECT_EQ(Drive().ControlMethodIndex, 3);
    EXPECT_EQ(Drive().UserParamCount, 3);
}

TEST_F(SpecialParameters, AccessLevelModelAndInitMode)
{
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), access, 1, false, false), SET_OK);
    // Lowering the access level rebuilds the user list.
    EXPECT_EQ(Drive().UserParamCount, 1) << "level 1 shows class 3 only";

    EXPECT_EQ(Set_Parameter_Value(1, Drive(), model, 0x22, false, false), SET_OK);
    EXPECT_EQ(Drive().ModelIndex, 2);
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), model, 0x23, false, false), SET_OK);
    EXPECT_EQ(Drive().ModelIndex, 2) << "0x23 is a model of the other version";

    EXPECT_EQ(Set_Parameter_Value(1, Drive(), initMode, 3330, false, false), SET_OK);
    EXPECT_EQ(Drive().InitModeIndex, 2);
    // Unknown init mode 1110 is stored but leaves the index at 2.
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), initMode, 1110, false, false), SET_OK);
    EXPECT_EQ(Drive().InitModeIndex, 2);
}

TEST_F(SpecialParameters, NoAfterEffectWhenRefused)
{
    Script(method, Failing_Script);
    // A cancelled or refused value has no after-effect, so the control method index stays 1.
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), method, 2, false, false), SET_CANCELLED);
    EXPECT_EQ(Drive().ControlMethodIndex, 1);
    EXPECT_EQ(Set_Parameter_Value(1, Drive(), method, 6, false, false), SET_ABOVE_MAX);
    EXPECT_EQ(Drive().ControlMethodIndex, 1);
}

// ---------------------------------------------------------------------------
// Variants.

TEST_F(SetValue, ScaledValue)
{
    Param_Spec s;
    s.Max = 10000;
    // Values are in steps of 0.01, so 50.0 is 5000.
    s.Coef = 0.01;
    const int32_t i = Add_Param(s);
    EXPECT_EQ(Set_Parameter_Value_Scaled(1, Drive(), i, 50.0, false, false), SET_OK);
    EXPECT_EQ(P(i).Value.Committed, 5000);
    // 1.15 lands on 115, not 114, so the conversion rounds to the nearest step.
    EXPECT_EQ(Set_Parameter_Value_Scaled(1, Drive(), i, 1.15, false, false), SET_OK);
    EXPECT_EQ(P(i).Value.Committed, 115);
    EXPECT_EQ(Set_Parameter_Value_Scaled(1, Drive(), i, 100.01, false, false), SET_ABOVE_MAX);
    // A huge value is refused as above the maximum.
    EXPECT_EQ(Set_Parameter_Value_Scaled(1, Drive(), i, 1e30, false, false), SET_ABOVE_MAX);
    EXPECT_EQ(Set_Parameter_Value_Scaled(1, Drive(), i + 1, 1.0, false, false), SET_NO_PARAMETER);

    // A coefficient of 0 disables scaling, and 7.5 rounds to 8.
    Init_Scriptable_Float(P(i).UnitCoef, 0); // no scaling
    EXPECT_EQ(Set_Parameter_Value_Scaled(1, Drive(), i, 7.5, false, false), SET_OK);
    EXPECT_EQ(P(i).Value.Committed, 8);
}

TEST_F(SetValue, FromComboBoxes)
{
    Drive().ControlMethodIndex = 1;
    const int32_t i = Plain(0, 300, 0);
    Add_Entry(i, 0, "Off");
    Add_Entry(i, 200, "On");
    QComboBox box;
    P(i).EditCombo = &box;

    // With no item selected, the combo gives the same result as a value below the minimum.
    EXPECT_EQ(Set_Parameter_From_Combo(1, Drive(), i, false), SET_BELOW_MIN) << "no item selected";
    Combo_Items items;
    Fill_Selection_Combo(1, i, items);
    for (qsizetype k = 0; k < items.Texts.size(); ++k)
        box.addItem(items.Texts.at(k), items.Values.at(k));
    box.setCurrentIndex(1);
    EXPECT_EQ(Set_Parameter_From_Combo(1, Drive(), i, false), SET_OK);
    EXPECT_EQ(P(i).Value.Committed, 200);

    // The extra item's index 2 lies beyond the selection count and is refused, even though its
    // value 100 is within 0..300.
    box.addItem("stray", 100);
    box.setCurrentIndex(2);
    EXPECT_EQ(Set_Parameter_From_Combo(1, Drive(), i, false), SET_ABOVE_MAX) << "beyond the selection count";
    EXPECT_EQ(Set_Parameter_From_Combo(1, Drive(), i + 1, false), SET_NO_PARAMETER);
    P(i).EditCombo = nullptr;
    // Without a combo box, the result is BELOW_MIN again.
    EXPECT_EQ(Set_Parameter_From_Combo(1, Drive(), i, false), SET_BELOW_MIN);

    // The user-parameter box: item k stands for entry k + 1.
    Param_Spec s;
    s.Constant = "b2-01";
    s.Address = 0x190;
    s.UserConst = 1;
    Add_Param(s);
    s.Constant = "A2-01";
    s.UserConst = 0;
    // Display type 2005 marks a user-parameter slot whose value is a register address, hence the
    // maximum of 0xFFFF.
    s.DispType = 2005;
    s.Max = 0xFFFF;
    const int32_t user = Add_Param(s);
    Build_User_Parameter_List(Drive());
    QComboBox userBox;
    P(user).EditCombo = &userBox;
    EXPECT_EQ(Set_User_Parameter_From_Combo(1, Drive(), user, false), SET_BELOW_MIN);
    userBox.addItems({"Not Mapped", "b2-01", "stray"});
    userBox.setCurrentIndex(1);
    // Item 1 stands for entry 2, b2-01, so its address 0x190 is stored. Item 0, "Not Mapped",
    // stores 0.
    EXPECT_EQ(Set_User_Parameter_From_Combo(1, Drive(), user, false), SET_OK);
    EXPECT_EQ(P(user).Value.Committed, 0x190);
    userBox.setCurrentIndex(0);
    EXPECT_EQ(Set_User_Parameter_From_Combo(1, Drive(), user, false), SET_OK);
    EXPECT_EQ(P(user).Value.Committed, 0);
    userBox.setCurrentIndex(2);
    // Item 2 has no entry behind it and is refused.
    EXPECT_EQ(Set_User_Parameter_From_Combo(1, Drive(), user, false), SET_ABOVE_MAX);
}
