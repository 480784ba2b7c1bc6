/*
 * Checks the lookup helpers of ParamValues against records the DriveFixture adds, with no database
 * behind them. Each test first fills the fixture through Add_Unit, Add_Param or Add_Series and
 * only then queries it, because every lookup reads those tables. The tests cover unit data,
 * applying a unit to a parameter's committed or pending halves, finding a parameter by its
 * register address, positions in a series and sign extension of register images. A miss gives 0
 * for series positions and -1 for a parameter address.
 */
#include "ParamValues.h"
#include "test_values_fixture.h"

using Lookup = DriveFixture;

TEST_F(Lookup, UnitDataFirstMatchOrEmpty)
{
    // Unit 3 is added twice, and the lookup below must return the first entry, with 2 digits and
    // coefficient 0.01, not the later one.
    Add_Unit(3, "Hz", "Hz", 2, 0.01);
    Add_Unit(3, "second Hz", "Hz", 1, 0.1);
    Add_Unit(7, "%", "%", 1, 0.1);

    // The outputs start out non-empty so that the miss below can show they are cleared, not left
    // as they were.
    QString name = "old", unit = "old";
    int32_t digits = 9;
    double coef = 9;
    ASSERT_TRUE(Find_Unit_Data(3, name, unit, digits, coef));
    EXPECT_EQ(name, "Hz");
    EXPECT_EQ(digits, 2);
    EXPECT_DOUBLE_EQ(coef, 0.01);

    EXPECT_FALSE(Find_Unit_Data(99, name, unit, digits, coef));
    EXPECT_TRUE(name.isEmpty());
    EXPECT_TRUE(unit.isEmpty());
    EXPECT_EQ(digits, 0);
    EXPECT_EQ(coef, 0);
}

TEST_F(Lookup, ApplyUnitDataByMode)
{
    Add_Unit(3, "Hz", "Hz", 2, 0.01);
    Add_Unit(7, "%", "%", 1, 0.1);
    // A default spec is enough here, because only the unit fields of the record are checked.
    const int32_t i = Add_Param({});
    PRM_Rec &p = P(i);
    Init_Scriptable_Integer(p.UnitID, 3);

    // Mode 1: the committed unit into both halves, row marked.
    p.RowChanged = 0;
    ASSERT_TRUE(Apply_Unit_Data(1, i, 1));
    EXPECT_EQ(p.UnitName.Committed, "Hz");
    EXPECT_EQ(p.UnitName.Pending, "Hz");
    EXPECT_DOUBLE_EQ(p.UnitCoef.Committed, 0.01);
    EXPECT_EQ(p.UnitDigit.Pending, 2);
    EXPECT_EQ(p.RowChanged, 1);

    // Mode 0: the pending unit into the pending halves only.
    Set_Scriptable_Integer(p.UnitID, 0, 7);
    ASSERT_TRUE(Apply_Unit_Data(Drive(), i, 0));
    EXPECT_EQ(p.UnitName.Pending, "%");
    EXPECT_EQ(p.UnitName.Committed, "Hz");
    EXPECT_DOUBLE_EQ(p.UnitCoef.Pending, 0.1);
    EXPECT_DOUBLE_EQ(p.UnitCoef.Committed, 0.01);
    // The unit text, the third Add_Unit argument, goes to Unit, and the name goes to UnitName.
    EXPECT_EQ(p.Unit.Pending, "%");

    // Unknown unit or invalid index: false, fields unchanged.
    Set_Scriptable_Integer(p.UnitID, 0, 42);
    EXPECT_FALSE(Apply_Unit_Data(Drive(), i, 0));
    EXPECT_EQ(p.UnitName.Pending, "%");
    // Index 0 and any index above the parameter count (i + 1, 2001) are refused, as is 3 as the
    // first argument.
    EXPECT_FALSE(Apply_Unit_Data(1, 0, 1));
    EXPECT_FALSE(Apply_Unit_Data(1, 2001, 1));
    EXPECT_FALSE(Apply_Unit_Data(1, i + 1, 1));
    EXPECT_FALSE(Apply_Unit_Data(3, i, 1));
}

TEST_F(Lookup, ParameterByAddressSkipsUnavailable)
{
    Param_Spec hidden;
    hidden.Constant = "A1-01";
    hidden.Address = 0x180;
    hidden.Available = false;
    Add_Param(hidden);
    Param_Spec shown = hidden;
    shown.Constant = "b1-01";
    shown.Available = true;
    // Three records share address 0x180. The first is unavailable, so the expected result is the
    // second: the first available match, not the last one.
    const int32_t second = Add_Param(shown);
    Param_Spec third = shown;
    third.Constant = "b1-02";
    Add_Param(third);

    EXPECT_EQ(Find_Parameter_By_Address(1, 0x180), second);
    EXPECT_EQ(Find_Parameter_By_Address(1, 0x181), -1);
    EXPECT_EQ(Find_Parameter_By_Address(0, 0x180), -1);
}

TEST_F(Lookup, SeriesAndItsLists)
{
    // Name matching ignores case: "k9300" finds "K9300". It needs the whole name, so "K93" gives
    // 0, and an empty name also gives 0.
    const int32_t a = Add_Series("K9300");
    const int32_t b = Add_Series("k9500b");
    EXPECT_EQ(Find_Series_By_Name("k9300"), a);
    EXPECT_EQ(Find_Series_By_Name("K9500B"), b);
    EXPECT_EQ(Find_Series_By_Name("K93"), 0);
    EXPECT_EQ(Find_Series_By_Name(""), 0);

    // Every lookup runs while the table is built, before any check. Version 1020 sits at position
    // 2, and model 0x23 is listed only under version 2. Model 0x20 under version 1 resolves to
    // position 1. Series 0 and series 3 past the count give 0.
    struct Case {
        const char *what;
        int32_t got, want;
    } cases[] = {
        {"version 1020", Find_Series_Version(a, 1020), 2},
        {"unknown version", Find_Series_Version(a, 1030), 0},
        {"model of version 2", Find_Series_Model(a, 2, 0x23), 2},
        {"model of the other version", Find_Series_Model(a, 1, 0x23), 0},
        {"first match wins", Find_Series_Model(a, 1, 0x20), 1},
        {"version index out of range", Find_Series_Model(a, 3, 0x20), 0},
        {"control method code 3", Find_Control_Method(a, 3), 3},
        {"control method code 0", Find_Control_Method(a, 0), 1},
        {"unlisted control method", Find_Control_Method(a, 1), 0},
        {"init mode 3330", Find_Init_Mode(a, 3330), 2},
        {"unknown init mode", Find_Init_Mode(a, 1110), 0},
        {"series 0", Find_Series_Version(0, 1010), 0},
        {"series 0 model", Find_Series_Model(0, 1, 0x20), 0},
        {"series 0 method", Find_Control_Method(0, 0), 0},
        {"series beyond count", Find_Init_Mode(3, 2220), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// A value is extended only when it fits the register size and its top bit is set: 0xF6 in one byte
// gives 246 - 256 = -10. 0xFF in two bytes stays 255, because bit 15 is clear. Negative values and
// values wider than the size (0x180 in one byte) pass through unchanged.
TEST(SignExtension, RegisterImagesOnly)
{
    struct Case {
        int32_t value, size, want;
    } cases[] = {
        {0xF6, 1, -10},   {0xFF, 1, -1},      {0x7F, 1, 0x7F},  {0xFF80, 2, -128},
        {0x8000, 2, -32768}, {0x7FFF, 2, 0x7FFF}, {0xFF, 2, 0xFF}, {0xFFFF, 4, 0xFFFF},
        {-10, 1, -10},    {-300, 1, -300},    {0x180, 1, 0x180}, {0x18000, 2, 0x18000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Sign_Extend_Register(c.value, c.size), c.want) << c.value << " size " << c.size;
}
