/*
 * Tests for presentation: number and hex text that ignores the locale, rounding of scaled values
 * to raw integers, the texts that Get_Parameter_Info and Get_Monitor_Info derive from limits,
 * scaling and display kind, visibility by access level and control method, and the filling of
 * selection and user-parameter lists. The parameter tests run on DriveFixture. Each builds its own
 * records with Add_Param and Add_Entry, then reads back what is derived from them. The Visibility
 * fixture first adds an access-level parameter, and Set_Level writes the level into that
 * parameter's value.
 */
#include "ParamPresentation.h"
#include "test_values_fixture.h"

#include <QLocale>

// ---------------------------------------------------------------------------
// Numbers: one fixed form whatever the locale.

class NumberForm : public ::testing::Test {
protected:
    // The German locale uses a comma as its decimal separator, so any locale-dependent formatting
    // would produce "1,50" here; TearDown restores the C locale so later tests are unaffected.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// Halves round away from zero (2.5 gives "3", -2.5 gives "-3"), and so do decimal halves that are
// inexact in binary (1.15 gives "1.2"). A negative value that rounds to zero prints without a
// sign, and a carry can add a digit (9.995 gives "10.00"). A negative digit count acts as zero,
// and 40 digits are capped at 15.
TEST_F(NumberForm, FixedPointRoundsHalvesAwayWithoutLocaleComma)
{
    struct Case {
        double value;
        int digits;
        const char *want;
    } cases[] = {
        {-1.5, 2, "-1.50"},   {1.5, 2, "1.50"},    {2.5, 0, "3"},       {-2.5, 0, "-3"},
        {1.15, 1, "1.2"},     {0.05, 1, "0.1"},    {-0.001, 2, "0.00"}, {-0.0, 1, "0.0"},
        {9.995, 2, "10.00"},  {99.96, 1, "100.0"}, {0.0001, 4, "0.0001"}, {123456789.0, 0, "123456789"},
        {1234.5678, 3, "1234.568"}, {1e20, 0, "100000000000000000000"}, {60, 2, "60.00"},
        {5, -3, "5"},         {0.5, 40, "0.500000000000000"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Format_Fixed(c.value, c.digits), QString::fromLatin1(c.want)) << c.value << " / " << c.digits;
}

// Parse_Number accepts surrounding spaces, a sign, a missing integer or fraction part, and an
// exponent. It rejects a comma in any role, infinity, NaN, overflow (1e999), hex, and a space
// inside the number.
TEST_F(NumberForm, ParsingAcceptsOnlyThePointForm)
{
    struct Case {
        const char *text;
        bool ok;
        double want;
    } cases[] = {
        {"1.5", true, 1.5},  {" -2 ", true, -2},  {"+7", true, 7},     {"5.", true, 5},
        {".25", true, 0.25}, {"1e3", true, 1000}, {"1,5", false, 0},   {"1,000", false, 0},
        {"1.000,5", false, 0}, {"abc", false, 0}, {"", false, 0},      {".", false, 0},
        {"1e999", false, 0}, {"inf", false, 0},   {"nan", false, 0},   {"0x10", false, 0},
        {"1 5", false, 0},
    };
    for (const Case &c : cases) {
        // The value is only compared on success; the -99 sentinel exposes a success that never
        // wrote it.
        double v = -99;
        EXPECT_EQ(Parse_Number(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.want) << c.text;
        }
    }
    // What the formatting writes reads back to the same value.
    double back = 0;
    // Whatever Format_Fixed writes must parse back to the same number.
    ASSERT_TRUE(Parse_Number(Format_Fixed(-1234.56, 2), back));
    EXPECT_DOUBLE_EQ(back, -1234.56);
}

// Padding to the width never truncates: 0x12345 keeps five digits at width 4. A negative value
// prints as its 32-bit pattern, eight F's for -1.
TEST(Hex, FormatAndParse)
{
    EXPECT_EQ(Format_Hex(0x1F, 2), "1F");
    EXPECT_EQ(Format_Hex(0x1F, 4), "001F");
    EXPECT_EQ(Format_Hex(0x12345, 4), "12345");
    EXPECT_EQ(Format_Hex(-1, 4), "FFFFFFFF");

    // Parse_Hex trims spaces, accepts either case and up to eight digits, and "ffffffff" wraps to
    // -1. Nine digits, a prefix, a sign or empty text fail.
    struct Case {
        const char *text;
        bool ok;
        int32_t want;
    } cases[] = {
        {"FF", true, 255}, {" 1f ", true, 31}, {"ffffffff", true, -1}, {"0", true, 0},
        {"123456789", false, 0}, {"G1", false, 0}, {"$FF", false, 0}, {"", false, 0}, {"-1", false, 0},
    };
    for (const Case &c : cases) {
        int32_t v = -99;
        EXPECT_EQ(Parse_Hex(QString::fromLatin1(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.want) << c.text;
        }
    }
}

TEST(Rounding, ToRawHoldsTheRange)
{
    // Halves round away from zero in both directions.
    EXPECT_EQ(Round_To_Raw(2.5L), 3);
    EXPECT_EQ(Round_To_Raw(-2.5L), -3);
    // Neither 12.35 nor 0.1 is exact in binary, so the quotient lands slightly below 123.5.
    // Expecting 124 means it must still count as the half, while 123.4999 rounds down.
    EXPECT_EQ(Round_To_Raw(static_cast<long double>(12.35) / 0.1), 124) << "the decimal half, not the binary error";
    EXPECT_EQ(Round_To_Raw(static_cast<long double>(-12.35) / 0.1), -124);
    EXPECT_EQ(Round_To_Raw(123.4999L), 123);
    // Results beyond the int32 range saturate at its limits.
    EXPECT_EQ(Round_To_Raw(1e12L), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Round_To_Raw(-1e12L), std::numeric_limits<int32_t>::min());
    // A coefficient of 0 means no scaling and maps to 1; any other value passes through.
    EXPECT_EQ(Unit_Coefficient(0), 1.0);
    EXPECT_EQ(Unit_Coefficient(0.01), 0.01);
}

// ---------------------------------------------------------------------------
// Parameter texts.

using ParameterInfo = DriveFixture;

// Raw -150 at coefficient 0.01: kinds 0, 1, 3, 7 and 1000 show -1.50, kind 2 shows "2", and kinds
// 4 and 1004 show "1.50". Digits of -2 still give two decimals. The limits -200 and 200 become
// "-2.00" and "2.00".
TEST_F(ParameterInfo, DisplayKindsOfOneValue)
{
    struct Case {
        int32_t dispType;
        const char *value;
    } cases[] = {
        {0, "-1.50"}, {1, "-1.50"}, {3, "-1.50"}, {1000, "-1.50"}, {2, "2"}, {4, "1.50"}, {1004, "1.50"}, {7, "-1.50"},
    };
    for (const Case &c : cases) {
        Param_Spec s;
        s.Min = -200;
        s.Max = 200;
        s.Value = -150;
        s.Coef = 0.01;
        s.Digits = -2;
        s.DispType = c.dispType;
        s.UnitName = "Hz";
        const int32_t i = Add_Param(s);
        parameter_info info;
        ASSERT_TRUE(Get_Parameter_Info(1, i, SOURCE_VALUE, 1, 0, info));
        EXPECT_EQ(info.ValueText, c.value) << "kind " << c.dispType;
        EXPECT_EQ(info.RawText, "-150");
        EXPECT_EQ(info.MinText, "-2.00");
        EXPECT_EQ(info.MaxText, "2.00");
        // Width counts the characters of the wider limit text without its decimal point.
        EXPECT_EQ(info.Width, 4) << "-2.00 less the point";
        // UnitBlank is the unit name with one leading space.
        EXPECT_EQ(info.UnitBlank, " Hz");
    }
}

// For a, 40000 at 0.01 with two digits gives "400.00", width 5. For b, -10000 at 0.1 with no
// digits gives "-1000", also width 5. For c, a coefficient of 0 leaves values unscaled, and with
// no unit name UnitBlank is empty.
TEST_F(ParameterInfo, LimitsAndWidth)
{
    Param_Spec s;
    s.Min = 0;
    s.Max = 40000;
    s.Coef = 0.01;
    s.Digits = 2;
    const int32_t a = Add_Param(s);
    s.Min = -10000;
    s.Max = 10;
    s.Coef = 0.1;
    s.Digits = 0;
    const int32_t b = Add_Param(s);
    s.Min = 1;
    s.Max = 9;
    s.Coef = 0; // a unit without scaling counts as 1
    s.Digits = 0;
    s.Value = 7;
    const int32_t c = Add_Param(s);

    parameter_info info;
    Get_Parameter_Info(1, a, SOURCE_VALUE, 1, 0, info);
    EXPECT_EQ(info.MinText, "0.00");
    EXPECT_EQ(info.MaxText, "400.00");
    EXPECT_EQ(info.Width, 5);
    Get_Parameter_Info(1, b, SOURCE_VALUE, 1, 0, info);
    EXPECT_EQ(info.MinText, "-1000");
    EXPECT_EQ(info.MaxText, "1");
    EXPECT_EQ(info.Width, 5);
    Get_Parameter_Info(1, c, SOURCE_VALUE, 1, 0, info);
    EXPECT_EQ(info.ValueText, "7");
    EXPECT_EQ(info.MaxText, "9");
    EXPECT_EQ(info.UnitBlank, "");
}

// Kind 1005 shows hex, two digits while Max fits in 0xFF and four above that; the limits are
// padded the same way. Width is the number of hex digits Max needs without leading zeros: 300
// (0x12C) gives 3, 0x1000 gives 4.
TEST_F(ParameterInfo, HexadecimalDigitsAndWidth)
{
    struct Case {
        int32_t max;
        int32_t value;
        const char *text, *minText, *maxText;
        int32_t width;
    } cases[] = {
        {15, 0xA, "0A", "00", "0F", 1},
        {255, 0x1F, "1F", "00", "FF", 2},
        {300, 0x1F, "001F", "0000", "012C", 3},
        {0xFFF, 0xABC, "0ABC", "0000", "0FFF", 3},
        {0x1000, 0xABC, "0ABC", "0000", "1000", 4},
        {0xFFFF, 0xFF80, "FF80", "0000", "FFFF", 4},
    };
    for (const Case &c : cases) {
        Param_Spec s;
        s.Max = c.max;
        s.Value = c.value;
        s.DispType = 1005;
        const int32_t i = Add_Param(s);
        parameter_info info;
        Get_Parameter_Info(1, i, SOURCE_VALUE, 1, 0, info);
        EXPECT_EQ(info.ValueText, c.text) << c.max;
        EXPECT_EQ(info.MinText, c.minText) << c.max;
        EXPECT_EQ(info.MaxText, c.maxText) << c.max;
        EXPECT_EQ(info.Width, c.width) << c.max;
    }
}

// Kind 2005 reads the value as a register address. 0 gives "Not Mapped". An address held by
// another parameter gives that parameter's constant, with its name as the selection text. An
// unknown address gives "Not Found".
TEST_F(ParameterInfo, RegisterReference)
{
    Param_Spec target;
    target.Constant = "C1-01";
    target.Name = "Acceleration Time 1";
    target.Address = 0x200;
    Add_Param(target);
    Param_Spec ref;
    ref.Constant = "A2-01";
    ref.Name = "User Parameter 1";
    ref.DispType = 2005;
    ref.Max = 0xFFFF;
    const int32_t r = Add_Param(ref);

    struct Case {
        int32_t value;
        const char *text, *selection, *search;
    } cases[] = {
        {0, "Not Mapped", "", "A2-01 User Parameter 1 Not Mapped  "},
        {0x200, "C1-01", "Acceleration Time 1", "A2-01 User Parameter 1 C1-01  Acceleration Time 1"},
        {0x201, "Not Found", "", "A2-01 User Parameter 1 Not Found  "},
    };
    for (const Case &c : cases) {
        parameter_info info;
        // SOURCE_GIVEN takes the value passed in the call instead of the record's.
        Get_Parameter_Info(1, r, SOURCE_GIVEN, 1, c.value, info);
        EXPECT_EQ(info.ValueText, c.text);
        EXPECT_EQ(info.SelectionText, c.selection);
        EXPECT_EQ(info.SearchText, c.search);
    }
}

// Entries are matched against the raw value 4, not the scaled 0.4.
TEST_F(ParameterInfo, SelectionTextAndPositionUseRawValues)
{
    Param_Spec s;
    s.Min = 1;
    s.Max = 5;
    s.Coef = 0.1; // scaled values would never match the list
    s.Digits = 1;
    s.Value = 4;
    const int32_t i = Add_Param(s);
    Add_Entry(i, 0, "Below the limits");
    Add_Entry(i, 1, "One");
    Add_Entry(i, 4, "Four");
    Add_Entry(i, 9, "Above the limits");

    parameter_info info;
    Get_Parameter_Info(1, i, SOURCE_VALUE, 1, 0, info);
    EXPECT_EQ(info.SelectionText, "Four");
    // SelectionPosition counts only entries inside Min..Max, so "Four" follows "One" at position
    // 1.
    EXPECT_EQ(info.SelectionPosition, 1) << "the entry below the limits does not count";
    EXPECT_EQ(info.ValueText, "0.4");

    // Given value 3 matches no entry, so the text is empty and the position is 0.
    Get_Parameter_Info(1, i, SOURCE_GIVEN, 1, 3, info);
    EXPECT_EQ(info.SelectionText, "");
    EXPECT_EQ(info.SelectionPosition, 0);
    Get_Parameter_Info(1, i, SOURCE_GIVEN, 1, 0, info);
    EXPECT_EQ(info.SelectionText, "") << "an entry outside the limits is never shown";
}

// Sources 0 to 4 pick the record's value (10), PrevVal (20), the given value (55), CompareVal (30)
// and Def (40). Sources 9 and -1 show the record's value text with raw text "0". Half 1 reads the
// initial values unscaled. Half 0 reads what was set in slot 0: value 11, coefficient 0.1 and one
// digit, giving "1.1".
TEST_F(ParameterInfo, SourcesAndHalves)
{
    Param_Spec s;
    s.Max = 1000;
    s.Value = 10;
    s.Def = 40;
    const int32_t i = Add_Param(s);
    // P returns a reference, so these edits are what the later calls read.
    PRM_Rec &p = P(i);
    Init_Scriptable_Integer(p.PrevVal, 20);
    p.CompareVal = 30;
    Set_Scriptable_Integer(p.Value, 0, 11);
    Set_Scriptable_Integer(p.UnitDigit, 0, 1);
    Set_Scriptable_Float(p.UnitCoef, 0, 0.1);
    Set_Scriptable_String(p.UnitName, 0, "s");

    struct Case {
        int32_t source, half;
        const char *value, *raw;
    } cases[] = {
        {0, 1, "10", "10"},  {1, 1, "20", "20"},   {2, 1, "55", "55"},  {3, 1, "30", "30"},
        {4, 1, "40", "40"},  {9, 1, "10", "0"},    {-1, 1, "10", "0"},  {0, 0, "1.1", "11"},
        {3, 0, "3.0", "30"}, {2, 0, "5.5", "55"},
    };
    for (const Case &c : cases) {
        parameter_info info;
        Get_Parameter_Info(1, i, c.source, c.half, 55, info);
        EXPECT_EQ(info.ValueText, c.value) << "source " << c.source << " half " << c.half;
        EXPECT_EQ(info.RawText, c.raw) << "source " << c.source << " half " << c.half;
    }
    parameter_info pending;
    Get_Parameter_Info(1, i, SOURCE_VALUE, 0, 0, pending);
    EXPECT_EQ(pending.Unit, "s");
    // MaxText is 1000 x 0.1 shown with one digit.
    EXPECT_EQ(pending.MaxText, "100.0") << "limits are committed, scaled by the half asked for";

    parameter_info none;
    none.Code = "stale";
    // An index past the last record fails and clears the stale Code; drive 3 fails too.
    EXPECT_FALSE(Get_Parameter_Info(1, i + 1, SOURCE_VALUE, 1, 0, none));
    EXPECT_TRUE(none.Code.isEmpty());
    EXPECT_FALSE(Get_Parameter_Info(3, i, SOURCE_VALUE, 1, 0, none));
}

// ---------------------------------------------------------------------------
// Monitor texts.

using MonitorInfo = DriveFixture;

// Raw 6000 at coefficient 0.01 with two digits is 60.00 Hz, and the maximum of 40000 scales to
// 400.
static MON_Rec Frequency_Monitor()
{
    MON_Rec m;
    m.Constant = "U1-02";
    m.MonName = "Output Frequency";
    m.fixed_id = 1002;
    m.UnitName = "Hz";
    Init_Scriptable_Float(m.UnitCoef, 0.01);
    Init_Scriptable_Integer(m.UnitDigit, 2);
    m.MaxRange = 40000;
    m.RawValue = 6000;
    return m;
}

// Frequency_Display_Mode and Frequency_Display_Digits are globals that each case sets before the
// call. Mode 1 gives the unit "%", mode 2 gives "RPM", and modes 3 and 5 give no unit. Value
// changes with mode and digits, while Maximum stays 400 and Digits stays 2.
TEST_F(MonitorInfo, FrequencyDisplayModes)
{
    struct Case {
        int32_t mode;
        float digits;
        double value;
        const char *text, *unit, *blank;
    } cases[] = {
        {0, 2, 60, "60.00", "Hz", " Hz"},   {1, 2, 60, "60.00", "%", " %"},  {2, 2, 60, "60.00", "RPM", " RPM"},
        {3, 1, 600, "600.00", "", ""},      {2, 3.4f, 6, "6.00", "RPM", " RPM"}, {1, 0, 6000, "6000.00", "%", " %"},
        {1, 4, 6000, "6000.00", "%", " %"}, {5, 2, 6000, "6000.00", "", ""},
    };
    for (const Case &c : cases) {
        Frequency_Display_Mode = c.mode;
        Frequency_Display_Digits = c.digits;
        monitor_info info;
        Get_Monitor_Info(Frequency_Monitor(), false, info);
        EXPECT_DOUBLE_EQ(info.Value, c.value) << "mode " << c.mode << " digits " << c.digits;
        EXPECT_EQ(info.ValueText, c.text) << "mode " << c.mode;
        EXPECT_EQ(info.Unit, c.unit) << "mode " << c.mode;
        EXPECT_EQ(info.UnitBlank, c.blank) << "mode " << c.mode;
        EXPECT_DOUBLE_EQ(info.Maximum, 400);
        EXPECT_EQ(info.Digits, 2);
        EXPECT_TRUE(info.Spare.isEmpty());
    }
}

// A negative MinRange reads the raw value as a signed 16-bit number: 0xFFF6 is -10, so -1.0. With
// MinRange 0 it is 65526 x 0.1, so 6552.6. UnitDigit -1 still shows one decimal.
TEST_F(MonitorInfo, KindsRangesAndBits)
{
    MON_Rec m;
    m.Constant = "U1-05";
    m.UnitName = "A";
    Init_Scriptable_Float(m.UnitCoef, 0.1);
    Init_Scriptable_Integer(m.UnitDigit, -1);
    m.MinRange = -100;
    m.MaxRange = 100;

    struct Case {
        int32_t dispType, raw, minRange, maxRange, bitPos;
        bool bitView;
        const char *text;
        uint8_t bit;
    } cases[] = {
        {0, 0xFFF6, -100, 100, 0, false, "-1.0", 0},   // a signed 16-bit register
        {0, 0xFFF6, 0, 100, 0, false, "6552.6", 0},    // unsigned range: no sign
        {2, -25, -100, 100, 0, false, "3", 0},
        {4, -25, -100, 100, 0, false, "2.5", 0},
        {5, 0x7F, 0, 255, 0, false, "0D", 0},          // 12.7 rounds to 13
        {5, 0x7F, 0, 256, 0, false, "000D", 0},
        {10, 4096, 0, 200, 0, false, "10.0", 0},       // 0.1 x 4096 x 200 / 8192
        {6, 80, 0, 1, 3, false, "8", 1},                // 8.0 = bit 3
        {6, 80, 0, 1, 2, false, "8", 0},
        {6, 80, 0, 1, 40, false, "8", 1},               // a bit outside 0..31 shows set
        {0, 80, 0, 1, 3, true, "8", 1},                 // bit view whatever the kind
    };
    for (const Case &c : cases) {
        m.DispType = c.dispType;
        m.RawValue = c.raw;
        m.MinRange = c.minRange;
        m.MaxRange = c.maxRange;
        m.BitPosition = c.bitPos;
        monitor_info info;
        Get_Monitor_Info(m, c.bitView, info);
        EXPECT_EQ(info.ValueText, c.text) << "kind " << c.dispType << " raw " << c.raw;
        EXPECT_EQ(info.BitState, c.bit) << "kind " << c.dispType << " bit " << c.bitPos;
        // Minimum is always MinRange scaled by 0.1.
        EXPECT_DOUBLE_EQ(info.Minimum, c.minRange * 0.1);
        EXPECT_EQ(info.Unit, "A");
    }

    // A monitor without scaling shows its raw value.
    Init_Scriptable_Float(m.UnitCoef, 0);
    m.DispType = 0;
    m.RawValue = 12;
    monitor_info info;
    Get_Monitor_Info(m, false, info);
    // A coefficient of 0 leaves raw 12 unscaled, still with one decimal.
    EXPECT_EQ(info.ValueText, "12.0");
}

// ---------------------------------------------------------------------------
// Visibility.

class Visibility : public DriveFixture {
protected:
    // Index of the access-level parameter A1-01 (FixedId 2) that Set_Level writes.
    int32_t access = 0;
    void SetUp() override
    {
        DriveFixture::SetUp();
        Drive().SeriesIndex = Add_Series("K9300", /*factory access*/ 5);
        // Control method 2 selects the second character of each ControlDisp text.
        Drive().ControlMethodIndex = 2;
        Param_Spec a;
        a.Constant = "A1-01";
        a.FixedId = 2;
        a.ControlDisp = "0000";
        a.Max = 9;
        access = Add_Param(a);
    }
    void Set_Level(int32_t level) { Init_Scriptable_Integer(P(access).Value, level); }
};

// Level 0 shows class 4, level 1 shows class 3, and levels 2 and 7 show 1345ABE. Include adds F at
// levels 0 to 2. Level 5, the series' factory access, shows F whether or not include is set. G, Z
// and lower-case f never show while the access parameter exists.
TEST_F(Visibility, AccessLevelClassSets)
{
    // Class characters tried at the control method's position (2).
    const QString classes = "1345ABEFGZf";
    struct Case {
        int32_t level;
        bool include;
        const char *visible;
    } cases[] = {
        {0, false, "4"},          {0, true, "4F"},           {1, false, "3"},
        {1, true, "3F"},          {2, false, "1345ABE"},     {2, true, "1345ABEF"},
        {7, false, "1345ABE"},    {5, false, "1345ABEF"},    {5, true, "1345ABEF"},
    };
    std::vector<int32_t> idx;
    for (QChar c : classes) {
        Param_Spec s;
        s.Constant = QStringLiteral("b1-0") + c;
        // Places the class character at position 2, the control method's position.
        s.ControlDisp = QStringLiteral("0") + c + QStringLiteral("00");
        idx.push_back(Add_Param(s));
    }
    for (const Case &c : cases) {
        Set_Level(c.level);
        QString got;
        for (size_t k = 0; k < idx.size(); ++k)
            if (Parameter_Visible(Drive(), idx[k], c.include))
                got += classes.at(static_cast<qsizetype>(k));
        EXPECT_EQ(got, c.visible) << "level " << c.level << " include " << c.include;
        EXPECT_TRUE(Parameter_Visible(Drive(), access, false)) << "the access level itself is always visible";
    }

    // Without an access-level parameter every class is shown.
    Drive().Set_Special_Position(2, -1);
    QString got;
    for (size_t k = 0; k < idx.size(); ++k)
        if (Parameter_Visible(Drive(), idx[k], false))
            got += classes.at(static_cast<qsizetype>(k));
    // Once the access-level parameter is removed, every upper-case class shows, but lower-case f
    // still does not.
    EXPECT_EQ(got, "1345ABEFGZ");
}

// At method 2, "44" is visible. FixedId 3 with empty text is visible even at method 0. "4" is too
// short to reach position 2, so it is hidden, and so is an unavailable parameter. Index 0 and
// index 99 are not visible. Method 0 hides the parameters that rely on a class character.
TEST_F(Visibility, NotShownWithoutControlMethodOrClass)
{
    Set_Level(2);
    Param_Spec s;
    s.ControlDisp = "44";
    const int32_t i = Add_Param(s);
    s.FixedId = 3;
    s.ControlDisp = "";
    const int32_t always = Add_Param(s);
    s.FixedId = 0;
    s.ControlDisp = "4";
    const int32_t shortText = Add_Param(s);
    s.ControlDisp = "44";
    s.Available = false;
    const int32_t unavailable = Add_Param(s);

    EXPECT_TRUE(Parameter_Visible(Drive(), i, false));
    EXPECT_TRUE(Parameter_Visible(Drive(), always, false));
    EXPECT_FALSE(Parameter_Visible(Drive(), shortText, false));
    EXPECT_FALSE(Parameter_Visible(Drive(), unavailable, true));
    EXPECT_FALSE(Parameter_Visible(Drive(), 0, true));
    EXPECT_FALSE(Parameter_Visible(Drive(), 99, true));
    Drive().ControlMethodIndex = 0;
    EXPECT_FALSE(Parameter_Visible(Drive(), i, true));
    EXPECT_TRUE(Parameter_Visible(Drive(), always, true));
}

// Level 0 maps to 'X', 1 to '4', 5 to 'F', and 2, 7 and -1 to 'B'. Without an access-level
// parameter the code is 'F'.
TEST_F(Visibility, AccessLevelCode)
{
    struct Case {
        int32_t level;
        char code;
    } cases[] = {{0, 'X'}, {1, '4'}, {2, 'B'}, {7, 'B'}, {5, 'F'}, {-1, 'B'}};
    for (const Case &c : cases) {
        Set_Level(c.level);
        EXPECT_EQ(Get_Access_Level_Code(1), QLatin1Char(c.code)) << c.level;
    }
    Drive().Set_Special_Position(2, -1);
    EXPECT_EQ(Get_Access_Level_Code(1), QLatin1Char('F')) << "no access-level parameter: full access";
}

// Get_Control_Disp_Char returns the character at a 1-based position, or '0' outside the text.
// Check_Control_Disp is true for '4', 'F', '9' and 'A', and false for '0', 'G', 'f' and positions
// outside the text.
TEST(ControlDisp, CharactersAndClasses)
{
    struct Case {
        int32_t pos;
        const char *text;
        bool check;
        char ch;
    } cases[] = {
        {1, "4F0G", true, '4'}, {2, "4F0G", true, 'F'}, {3, "4F0G", false, '0'}, {4, "4F0G", false, 'G'},
        {5, "4F0G", false, '0'}, {0, "4F0G", false, '0'}, {1, "", false, '0'},    {1, "f", false, 'f'},
        {1, "9", true, '9'},    {1, "A", true, 'A'},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Check_Control_Disp(c.pos, 0, QString::fromLatin1(c.text)), c.check) << c.pos << " " << c.text;
        EXPECT_EQ(Get_Control_Disp_Char(c.pos, QString::fromLatin1(c.text)), QLatin1Char(c.ch)) << c.pos << " " << c.text;
    }
}

// ---------------------------------------------------------------------------
// Combo entries and the user-parameter list.

TEST_F(Visibility, SelectionComboOffersClassesAndLimits)
{
    // At level 2 the list offers 0 (class 4), 5 (class b) and 12 (class E). It drops 3 (class F),
    // 7 (position 2 is '0'), 30 (above Max 20) and 40 (text too short).
    Set_Level(2);
    Param_Spec s;
    s.Min = 0;
    s.Max = 20;
    s.Value = 12;
    const int32_t i = Add_Param(s);
    Add_Entry(i, 0, "Off", "0400");
    Add_Entry(i, 3, "Factory only", "0F00");
    Add_Entry(i, 5, "Lower case class", "0b00");
    Add_Entry(i, 7, "Not at this method", "4044");
    Add_Entry(i, 12, "Twelve", "0E00");
    Add_Entry(i, 30, "Above the limits", "0400");
    Add_Entry(i, 40, "Short class text", "4");

    Combo_Items items;
    // The return value is the list position of the current value 12.
    EXPECT_EQ(Fill_Selection_Combo(1, i, items), 2);
    EXPECT_EQ(items.Texts, QStringList({"00:Off", "05:Lower case class", "12:Twelve"}));
    EXPECT_EQ(items.Values, QList<int32_t>({0, 5, 12}));

    Set_Level(5); // factory access offers class F too
    EXPECT_EQ(Fill_Selection_Combo(1, i, items), 3);
    EXPECT_EQ(items.Values, QList<int32_t>({0, 3, 5, 12}));

    Init_Scriptable_Integer(P(i).Value, 4);
    EXPECT_EQ(Fill_Selection_Combo(1, i, items), 0) << "a value outside the list selects the first item";
    P(i).Selection.ValuesOutsideList = 1;
    EXPECT_EQ(Fill_Selection_Combo(1, i, items), -1) << "unless values outside the list are accepted";

    Drive().Set_Special_Position(2, -1); // no access-level parameter: every class
    Fill_Selection_Combo(1, i, items);
    // Without an access-level parameter, class F is offered as well.
    EXPECT_EQ(items.Values, QList<int32_t>({0, 3, 5, 12}));

    Drive().ControlMethodIndex = 0;
    // At method 0 nothing is offered, so the list is empty and the result is -1. An unknown index
    // leaves the list empty and returns 0.
    EXPECT_EQ(Fill_Selection_Combo(1, i, items), -1);
    EXPECT_TRUE(items.Texts.isEmpty());
    EXPECT_EQ(Fill_Selection_Combo(1, 99, items), 0);
    EXPECT_TRUE(items.Texts.isEmpty());
}

// The decimal prefix is padded to "07" when Max is 100 but not when Max is 101. Kinds 5 and 1005
// pad hex to two or four digits depending on Max. Kind 2005 shows only the name. Min -10 keeps -5
// within the limits.
TEST_F(Visibility, SelectionComboPrefixes)
{
    Set_Level(2);
    struct Case {
        int32_t dispType, max, value;
        const char *text;
    } cases[] = {
        {0, 100, 7, "07:Name"},    {0, 101, 7, "7:Name"},      {0, 100, 50, "50:Name"}, {0, 100, -5, "-5:Name"},
        {5, 255, 0x1F, "1F:Name"}, {1005, 256, 0x1F, "001F:Name"}, {2005, 0xFFFF, 0x100, "Name"},
    };
    for (const Case &c : cases) {
        Param_Spec s;
        s.Min = -10;
        s.Max = c.max;
        s.DispType = c.dispType;
        const int32_t i = Add_Param(s);
        Add_Entry(i, c.value, "Name");
        Combo_Items items;
        Fill_Selection_Combo(1, i, items);
        ASSERT_EQ(items.Texts.size(), 1);
        EXPECT_EQ(items.Texts.first(), c.text) << c.dispType << " " << c.max;
    }
}

// b1-01 is selectable, b1-02 has UserConst 0, and C1-01 is class F, hidden at level 2. A1-02 has
// FixedId 1. A2-01 is the user parameter itself and holds the address 0x102.
TEST_F(Visibility, UserParameterListAndCombo)
{
    Set_Level(2);
    Param_Spec s;
    s.Constant = "b1-01";
    s.Name = "Frequency Reference Selection";
    s.Address = 0x180;
    s.UserConst = 1;
    const int32_t b101 = Add_Param(s);
    s.Constant = "b1-02";
    s.Address = 0x181;
    s.UserConst = 0; // not selectable
    Add_Param(s);
    s.Constant = "C1-01";
    s.Name = "Acceleration Time 1";
    s.Address = 0x200;
    s.UserConst = 1;
    s.ControlDisp = "4F44"; // class F: hidden without include at level 2
    Add_Param(s);
    s.Constant = "A1-02";
    s.Name = "Control Method Selection";
    s.Address = 0x102;
    s.UserConst = 0;
    s.FixedId = 1; // always a candidate
    s.ControlDisp = "4444";
    const int32_t method = Add_Param(s);
    s.Constant = "A2-01";
    s.Name = "User Parameter 1";
    s.Address = 0x300;
    s.UserConst = 1;
    s.FixedId = 0;
    s.DispType = 2005;
    s.Value = 0x102;
    const int32_t user = Add_Param(s);

    ASSERT_TRUE(Build_User_Parameter_List(Drive()));
    // The count of 4 includes slot 1, "Not Mapped".
    ASSERT_EQ(Drive().UserParamCount, 4);
    // Slot 1 is "Not Mapped", with index and address 0; a slot past the count returns index 0.
    EXPECT_EQ(User_Param_Index(Drive(), 1), 0);
    EXPECT_EQ(User_Param_Address(Drive(), 1), 0);
    EXPECT_EQ(User_Param_Index(Drive(), 2), b101);
    EXPECT_EQ(User_Param_Address(Drive(), 2), 0x180);
    EXPECT_EQ(User_Param_Index(Drive(), 3), method);
    EXPECT_EQ(User_Param_Index(Drive(), 4), user);
    EXPECT_EQ(User_Param_Index(Drive(), 5), 0);

    Combo_Items items;
    // The result is the position of the current address 0x102. Item texts are the constant and the
    // name.
    EXPECT_EQ(Fill_User_Parameter_Combo(1, user, items), 2);
    EXPECT_EQ(items.Texts.at(0), "Not Mapped");
    EXPECT_EQ(items.Texts.at(1), "b1-01 Frequency Reference Selection");
    EXPECT_EQ(items.Values, QList<int32_t>({0, 0x180, 0x102, 0x300}));
    Init_Scriptable_Integer(P(user).Value, 0x555);
    // An address that no item holds selects position 0.
    EXPECT_EQ(Fill_User_Parameter_Combo(1, user, items), 0);

    // A lower access level shrinks the list; the entry "Not Mapped" stays.
    Set_Level(1);
    Build_User_Parameter_List(Drive());
    // At level 1 only "Not Mapped" remains.
    EXPECT_EQ(Drive().UserParamCount, 1);
}

// Without a FixedId 1 parameter the position is 1. Value 3 is the third entry, so the position is
// 3. Value 1 matches no entry and falls back to 1.
TEST_F(Visibility, ControlMethodPosition)
{
    EXPECT_EQ(Get_Control_Method_Position(1), 1) << "no control-method parameter";
    Param_Spec s;
    s.FixedId = 1;
    s.Min = 0;
    s.Max = 3;
    s.Value = 3;
    const int32_t m = Add_Param(s);
    Add_Entry(m, 0, "V/f");
    Add_Entry(m, 2, "Open Loop Vector");
    Add_Entry(m, 3, "Closed Loop Vector");
    EXPECT_EQ(Get_Control_Method_Position(1), 3);
    Init_Scriptable_Integer(P(m).Value, 1);
    EXPECT_EQ(Get_Control_Method_Position(1), 1);
}
