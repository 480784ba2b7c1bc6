// The presentation and the set operation over the generated sample drive
// database: what the views show reads back, and what the combo boxes offer
// the set operation accepts.
#include "ParamPresentation.h"
#include "ParamValues.h"
#include "test_database_fixture.h"

using namespace fixture;

class SampleValues : public DatabaseTest {
protected:
    // The fixture keeps the drive under test in slot 1, and every call below passes 1 to match it.
    Drive_Prm_Array &D() { return *Drive_Slot(1); }

    // Loads the sample's series 1 at every version and control method in turn.
    void For_Every_Drive(const std::function<void()> &check)
    {
        // Versions and control methods are numbered from 1 up to their counts, inclusive.
        const Drive_Series_Rec &s = *Series_List[1];
        for (int v = 1; v <= s.VersionCount; ++v)
            for (int c = 1; c <= s.ControlMethodCount; ++c) {
                // The version, control method and init mode are chosen before Create_Drive_Data,
                // which builds the parameter set for that choice. The collected messages explain a
                // failed build.
                Select_Drive(v);
                D().ControlMethodIndex = c;
                D().InitModeIndex = 1;
                ASSERT_TRUE(ddb_->Create_Drive_Data(1, false)) << messages_.join('\n').toStdString();
                SCOPED_TRACE(testing::Message() << "version " << v << " control method " << c);
                check();
            }
    }
};

TEST_F(SampleValues, ShownValuesReadBack)
{
    if (!Use_Built_Sample())
        GTEST_SKIP() << "the sample drive database is not built";
    ASSERT_TRUE(Open());
    For_Every_Drive([&] {
        for (int32_t i = 1; i <= D().ParameterCount; ++i) {
            const PRM_Rec &p = *D().Parameters[i];
            parameter_info info;
            // Every parameter must show a non-empty value without commas.
            ASSERT_TRUE(Get_Parameter_Info(1, i, SOURCE_VALUE, 1, 0, info));
            EXPECT_FALSE(info.ValueText.isEmpty()) << p.Constant.toStdString();
            EXPECT_FALSE(info.ValueText.contains(QLatin1Char(','))) << p.Constant.toStdString();
            // The kind is the last three digits of DispType, so 1004 gives 4. Display type 2005,
            // kinds 2 and 4, and values outside their limits are left out of the round trip.
            const int32_t kind = p.DispType.Committed % 1000;
            const int32_t value = p.Value.Committed;
            if (p.DispType.Committed == 2005 || kind == 2 || kind == 4 || value < p.MinVal.Committed ||
                value > p.MaxVal.Committed)
                continue;
            // Parameter_Text_To_Value may rewrite its text argument, so it works on a copy and the
            // copy must come back unchanged.
            QString text = info.ValueText;
            TScriptableInteger raw;
            EXPECT_EQ(Parameter_Text_To_Value(1, i, text, raw), SET_OK) << p.Constant.toStdString();
            EXPECT_EQ(raw.Committed, value) << p.Constant.toStdString() << " shown as " << info.ValueText.toStdString();
            EXPECT_EQ(text, info.ValueText) << p.Constant.toStdString();
        }
    });
}

TEST_F(SampleValues, OfferedEntriesAreAccepted)
{
    if (!Use_Built_Sample())
        GTEST_SKIP() << "the sample drive database is not built";
    ASSERT_TRUE(Open());
    For_Every_Drive([&] {
        int offered = 0;
        for (int32_t i = 1; i <= D().ParameterCount; ++i) {
            const QString code = D().Parameters[i]->Constant;
            Combo_Items items;
            Fill_Selection_Combo(1, i, items);
            for (qsizetype k = 0; k < items.Values.size(); ++k) {
                // Earlier entries may have run scripts: ask the box again.
                Combo_Items now;
                Fill_Selection_Combo(1, i, now);
                if (k >= now.Values.size())
                    break;
                // Each accepted entry must be stored as the committed value.
                const int32_t v = now.Values.at(k);
                EXPECT_EQ(Set_Parameter_Value(1, D(), i, v, false, false), SET_OK)
                    << code.toStdString() << " entry " << now.Texts.at(k).toStdString();
                EXPECT_EQ(D().Parameters[i]->Value.Committed, v) << code.toStdString();
                ++offered;
                // For the parameter with fixed_id 1, a value the series lists as a control method
                // moves ControlMethodIndex to that position. Unlisted codes give position 0 and
                // are not checked.
                if (D().Parameters[i]->fixed_id == 1) {
                    const int32_t pos = Find_Control_Method(D().SeriesIndex, v);
                    if (pos > 0) {
                        EXPECT_EQ(D().ControlMethodIndex, pos);
                    }
                }
            }
        }
        EXPECT_GT(offered, 0);
        // The user-parameter list holds visible, selectable parameters only.
        ASSERT_GE(D().UserParamCount, 1);
        // Entry 1 of the user-parameter list maps to index 0. Every later entry must name a
        // visible parameter, and its register address must match.
        EXPECT_EQ(User_Param_Index(D(), 1), 0);
        for (int32_t k = 2; k <= D().UserParamCount; ++k) {
            const int32_t pi = User_Param_Index(D(), k);
            ASSERT_NE(D().Parameter(pi), nullptr);
            EXPECT_TRUE(Parameter_Visible(D(), pi, false));
            EXPECT_EQ(User_Param_Address(D(), k), D().Parameters[pi]->Address);
        }
    });
}

TEST_F(SampleValues, OperationLevelKeepsTheAccessLevelAndTheOperationParameters)
{
    if (!Use_Built_Sample())
        GTEST_SKIP() << "the sample drive database is not built";
    ASSERT_TRUE(Open());
    Select_Drive(1);
    ASSERT_TRUE(ddb_->Create_Drive_Data(1, false)) << messages_.join('\n').toStdString();
    const int32_t access = D().AccessLevelParam();
    ASSERT_GT(access, 0);
    // Access levels 0 to 2 are each set through the parameter itself. Every parameter visible
    // afterwards must carry a non-zero DisplayFlag, and the access level parameter always does.
    for (const int32_t level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        ASSERT_EQ(Set_Parameter_Value(1, D(), access, level, false, false), SET_OK);
        int shown = 0;
        for (int32_t i = 1; i <= D().ParameterCount; ++i) {
            if (!Parameter_Visible(D(), i, false))
                continue;
            EXPECT_NE(D().Parameters[i]->DisplayFlag.Committed, 0) << D().Parameters[i]->Constant.toStdString();
            ++shown;
        }
        EXPECT_GT(shown, 1) << "more than the access level itself";
        EXPECT_NE(D().Parameters[access]->DisplayFlag.Committed, 0);
    }
}
