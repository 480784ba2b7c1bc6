/*
 * Tests for converting parameter and monitor values to and from text and raw forms, on the small
 * drive built by DriveFixture. Parameter_Text_To_Value turns edit text into a raw value and
 * rewrites the text. Set_Parameter_Drive_Value stores a value read from the drive.
 * Set_Monitor_Value, Store_Monitor_Raw and Get_Monitor_Info convert monitor readings. In the case
 * tables, result 0 means accepted, 1 below the minimum, 2 above the maximum, and 4 unreadable text
 * or a bad index.
 */
#include "ParamPresentation.h"
#include "ParamValues.h"
#include "test_values_fixture.h"

// ---------------------------------------------------------------------------
// Edit text to raw value.

using TextToValue = DriveFixture;

TEST_F(TextToValue, ConvertsChecksAndRewritesTheText)
{
    Param_Spec s;
    s.Min = 0;
    s.Max = 1000;
    s.Coef = 0.1;
    s.Digits = 1;
    s.Value = 250;
    const int32_t dec = Add_Param(s);
    // The previous value is 120, so every refused text is rewritten as 120 × 0.1 = "12.0" with one
    // digit.
    Init_Scriptable_Integer(P(dec).PrevVal, 120);

    s = Param_Spec();
    s.Max = 255;
    s.DispType = 1005;
    // The hex cases expect this parameter to read and write upper-case hexadecimal text. A refused
    // text shows the previous value 0 as "00".
    const int32_t hex = Add_Param(s);

    s = Param_Spec();
    s.Size = 1;
    s.Min = -10;
    s.Max = 10;
    // One byte with a negative minimum, so its values are signed.
    const int32_t signedByte = Add_Param(s);

    s = Param_Spec();
    s.Min = 10;
    s.Max = 100;
    s.EditType = 1003;
    const int32_t noLower = Add_Param(s);

    s = Param_Spec();
    s.Max = 100;
    s.Coef = 0; // no scaling
    const int32_t plain = Add_Param(s);

    s = Param_Spec();
    s.Min = -10000;
    s.Max = 10000;
    s.Coef = 0.01;
    s.Digits = 2;
    const int32_t signedWord = Add_Param(s);

    // Worked cases for dec (coefficient 0.1, one digit, range 0 to 1000). "12.34" / 0.1 = 123.4
    // rounds to 123 and is rewritten as "12.3". "100.04" gives 1000.4, which rounds to 1000 and is
    // still allowed. "100.05" gives 1000.5, which rounds to 1001; that is above 1000, so the
    // result is 2 and the text becomes "100.0".
    struct Case {
        int32_t index;
        const char *text;
        int32_t result;
        const char *newText;
        int32_t raw; // checked on result 0
    } cases[] = {
        {dec, "50.0", 0, "50.0", 500},
        {dec, " 12.34 ", 0, "12.3", 123},
        {dec, "12.35", 0, "12.4", 124},  // halves away from zero
        {dec, "abc", 4, "12.0", 0},      // the previous value's text
        {dec, "1,5", 4, "12.0", 0},      // never the locale's comma
        {dec, "", 4, "12.0", 0},
        {dec, "-5", 1, "0.0", 0},        // the lower limit's text
        {dec, "100.04", 0, "100.0", 1000},
        {dec, "100.05", 2, "100.0", 0},  // the upper limit's text
        {hex, "1f", 0, "1F", 31},
        {hex, "FF", 0, "FF", 255},
        {hex, "100", 2, "FF", 0},
        {hex, "1.5", 4, "00", 0},
        // A typed number is a number, never a register image: above the
        // maximum it is the maximum, whatever its bit pattern.
        {signedByte, "246", 2, "10", 0},
        {signedByte, "-10", 0, "-10", -10},
        {signedByte, "-11", 1, "-10", 0},
        {signedByte, "-300", 1, "-10", 0},
        {signedWord, "400", 2, "100.00", 0},
        {signedWord, "600", 2, "100.00", 0},
        {signedWord, "-400", 1, "-100.00", 0},
        {signedWord, "-99.99", 0, "-99.99", -9999},
        {noLower, "5", 1, "10", 0},          // a typed text has a lower limit whatever the kind
        {noLower, "-50", 1, "10", 0},
        {noLower, "10", 0, "10", 10},
        {noLower, "101", 2, "100", 0},
        {plain, "42", 0, "42", 42},
        {99, "1", 4, "1", 0},
    };
    for (const Case &c : cases) {
        QString text = QString::fromLatin1(c.text);
        TScriptableInteger result;
        // -777 marks the result as untouched, which the refused cases check.
        Init_Scriptable_Integer(result, -777);
        // The text is passed by reference and rewritten on both success and refusal.
        EXPECT_EQ(Parameter_Text_To_Value(1, c.index, text, result), c.result) << c.index << " '" << c.text << "'";
        EXPECT_EQ(text, c.newText) << c.index << " '" << c.text << "'";
        if (c.result == 0) {
            // On success both the committed and the pending halves carry the raw value.
            EXPECT_EQ(result.Committed, c.raw) << c.text;
            EXPECT_EQ(result.Pending, c.raw) << c.text;
        } else {
            EXPECT_EQ(result.Committed, -777) << "a refused text leaves the result alone: " << c.text;
        }
    }
}

// ---------------------------------------------------------------------------
// Values read from the drive.

using DriveValue = DriveFixture;

TEST_F(DriveValue, StoresWithinLimitsWithoutMarks)
{
    // A one-byte 0xF6 is sign-extended to -10 when the minimum is negative, but stays 246 when the
    // minimum is 0. A two-byte 0xFF80 becomes -128. On refusal, stored is 0 because DriveVal was
    // reset to 0 and must stay unchanged.
    struct Case {
        int32_t size, min, max, editType, value, result, stored;
    } cases[] = {
        {1, -10, 10, 0, 0xF6, 0, -10},  // sign extended, then checked
        {1, 0, 255, 0, 0xF6, 0, 246},   // unsigned: kept
        {2, -200, 200, 0, 0xFF80, 0, -128},
        {2, 0, 100, 0, 101, 2, 0},
        {2, 10, 100, 0, 5, 1, 0},
        {2, 10, 100, 1003, 5, 0, 5},    // edit kind 3 has no lower limit
        {2, 10, 100, 1003, 101, 2, 0},
        {2, 100, 10, 0, 50, 1, 0},      // limits the wrong way round: the minimum first
        {2, 100, 10, 1003, 50, 2, 0},
    };
    for (const Case &c : cases) {
        Param_Spec s;
        s.Size = c.size;
        s.Min = c.min;
        s.Max = c.max;
        s.EditType = c.editType;
        const int32_t i = Add_Param(s);
        // Reset so a refused value can be seen to leave DriveVal alone.
        P(i).DriveVal = 0;
        EXPECT_EQ(Set_Parameter_Drive_Value(1, Drive(), i, c.value), c.result) << c.value;
        EXPECT_EQ(P(i).DriveVal, c.stored) << c.value;
        // Storing a value read from the drive must not mark the row changed or touch the edited
        // value.
        EXPECT_EQ(P(i).RowChanged, 0);
        EXPECT_EQ(P(i).Value.Committed, 0);
    }
    // Index 0 and index 2001 both lie outside the parameters added here, and each gives 4.
    EXPECT_EQ(Set_Parameter_Drive_Value(1, Drive(), 0, 1), 4);
    EXPECT_EQ(Set_Parameter_Drive_Value(1, Drive(), 2001, 1), 4);
    // None of these calls marks the drive modified.
    EXPECT_EQ(Drive().Modified, 0);
}

// ---------------------------------------------------------------------------
// Simulated monitor values.

class MonitorValue : public DriveFixture {
protected:
    // Appends a monitor with the given coefficient, display type and range, and two unit digits.
    // Its index is one past MonitorCount, so numbering starts at 1.
    int32_t Add_Monitor(int32_t fixedId, double coef, int32_t dispType, int32_t minRange, int32_t maxRange)
    {
        auto m = std::make_unique<MON_Rec>();
        m->fixed_id = fixedId;
        Init_Scriptable_Float(m->UnitCoef, coef);
        Init_Scriptable_Integer(m->UnitDigit, 2);
        m->DispType = dispType;
        m->MinRange = minRange;
        m->MaxRange = maxRange;
        const int32_t i = ++Drive().MonitorCount;
        Drive().Monitors.Set(i, std::move(m));
        return i;
    }
};

TEST_F(MonitorValue, EngineeringValueToRaw)
{
    const int32_t freq = Add_Monitor(1001, 0.01, 0, 0, 40000);
    const int32_t current = Add_Monitor(0, 0.1, 0, 0, 1000);
    const int32_t unscaled = Add_Monitor(0, 0, 0, 0, 1000);
    const int32_t torque = Add_Monitor(0, 0.1, 10, -300, 200);
    const int32_t noRange = Add_Monitor(0, 0.1, 10, 0, 0);

    // current has coefficient 0.1, so 12.34 / 0.1 = 123.4 gives 123, and -12.35 gives -123.5,
    // which rounds to -124, away from zero. unscaled has coefficient 0, and 7.5 rounds to 8, so a
    // zero coefficient is expected to apply no scaling. freq instead follows the display globals:
    // with mode 2 and 1 digit, 60.0 gives 600; with mode 3 and 3 digits, 1.5 gives 1500; mode 4
    // gives 0.
    struct Case {
        int32_t monitor, mode;
        float digits;
        double value;
        int32_t raw;
    } cases[] = {
        {freq, 0, 2, 60.0, 6000},   {freq, 1, 2, 60.0, 6000},    {freq, 2, 1, 60.0, 600},
        {freq, 3, 3, 1.5, 1500},    {freq, 1, 5, 60.4, 60},      {freq, 2, 0, 60.5, 61},
        {freq, 4, 2, 60.0, 0},      {current, 1, 2, 12.34, 123}, {current, 0, 2, -12.35, -124},
        {unscaled, 0, 2, 7.5, 8},   {torque, 0, 2, 10.0, 4096},  {torque, 0, 2, -5.0, -2048},
        {noRange, 0, 2, 10.0, 0},
    };
    for (const Case &c : cases) {
        // Globals shared by the conversions. The fixture resets them to mode 0 and 2 digits.
        Frequency_Display_Mode = c.mode;
        Frequency_Display_Digits = c.digits;
        EXPECT_EQ(Set_Monitor_Value(1, Drive(), c.monitor, c.value), 0);
        EXPECT_EQ(Drive().Monitors[c.monitor]->RawValue, c.raw)
            << "monitor " << c.monitor << " mode " << c.mode << " value " << c.value;
    }
}

TEST_F(MonitorValue, ShownValueReadsBack)
{
    const int32_t freq = Add_Monitor(1002, 0.01, 0, 0, 40000);
    const int32_t torque = Add_Monitor(0, 0.1, 10, -300, 200);
    // For each mode from 0 to 3, the value set must come back unchanged, so setting and reading
    // are expected to be inverse for this value.
    for (int32_t mode = 0; mode <= 3; ++mode) {
        Frequency_Display_Mode = mode;
        Frequency_Display_Digits = 2;
        Set_Monitor_Value(1, Drive(), freq, 45.67);
        monitor_info info;
        Get_Monitor_Info(*Drive().Monitors[freq], false, info);
        EXPECT_DOUBLE_EQ(info.Value, 45.67) << "mode " << mode;
    }
    Set_Monitor_Value(1, Drive(), torque, -12.5);
    monitor_info info;
    Get_Monitor_Info(*Drive().Monitors[torque], false, info);
    EXPECT_DOUBLE_EQ(info.Value, -12.5);
}

TEST_F(MonitorValue, RawValuesOfSignedRangesAreExtended)
{
    const int32_t word = Add_Monitor(0, 1, 0, -100, 100);
    const int32_t unsignedWord = Add_Monitor(0, 1, 0, 0, 100);
    // Only word gets Size 2; unsignedWord keeps the record's default size.
    Drive().Monitors[word]->Size = 2;
    // As 16 bits, 0xFFF6 is -10, and a negative minimum makes the raw value sign-extended.
    EXPECT_EQ(Store_Monitor_Raw(1, Drive(), word, 0xFFF6), 0);
    EXPECT_EQ(Drive().Monitors[word]->RawValue, -10);
    // With a minimum of 0, the raw value stays 0xFFF6, which is 65526.
    Store_Monitor_Raw(1, Drive(), unsignedWord, 0xFFF6);
    EXPECT_EQ(Drive().Monitors[unsignedWord]->RawValue, 0xFFF6);
    // An index outside 1..MonitorCount is ignored.
    EXPECT_EQ(Store_Monitor_Raw(1, Drive(), 3, 5), 0);
    // Index 0 in Set_Monitor_Value also returns 0 rather than an error code.
    EXPECT_EQ(Set_Monitor_Value(1, Drive(), 0, 5), 0);
}
