// The frequency display units and the display record they leave for the
// parameter model.
#include "sim_fixture.h"

using Units = SimDrive;

// In percent, 30 Hz of 60 displays as 50; user units scale 30 Hz of 60 to half of o1-10, so 1800
// gives 900 and 500 gives 250; o1-11 sets the places, so 6000 with two places gives a scale of 60
// and reads like Hz.
TEST_F(Units, ConvertersByDisplaySetting)
{
    struct Case {
        const char *what;
        int32_t setting; // o1-03, -1: the drive has no display unit setting
        int32_t userMax; // o1-10
        int32_t userPlaces; // o1-11
        float fmax;
        float hzToDisplay30, displayToHz, displayInput, percentToHz50, percentToDisplay50;
        double scale; // the record as Hz_To_Display leaves it
        float digits;
    } const cases[] = {
        {"Hz", 0, 6000, 2, 60, 30, 30, 30, 30, 30, 60, 2},
        {"percent", 1, 6000, 2, 60, 50, 30, 50, 30, 50, 60, 2},
        {"user units, no places", 2, 1800, 0, 60, 900, 30, 900, 30, 900, 1800, 0},
        {"user units, two places", 3, 6000, 2, 60, 30, 30, 30, 30, 30, 60, 2},
        {"user units, places outside 1..3 count as none", 2, 500, 5, 60, 250, 30, 250, 30, 250, 500, 0},
        {"user scale 0: no division by it", 2, 0, 1, 60, 0, 0, 10, 30, 0, 0, 1},
        {"maximum frequency 0: no division by it", 1, 6000, 2, 0, 0, 0, 50, 0, 50, 0, 2},
        {"no display unit setting", -1, 6000, 2, 60, 30, 30, 30, 30, 30, 60, 2},
    };
    // The returned index lets the cases switch o1-03 off or write its value directly.
    const int32_t unit = Add("o1-03", 0, 1, 0, 3, 0, 105);
    Add("o1-10", 0, 1, 0, 60000);
    Add("o1-11", 0, 1, 0, 5);
    for (const Case &c : cases) {
        // A setting of -1 makes o1-03 unavailable and stores 0 in it, and the converters then act
        // as in Hz.
        P(unit).Available = c.setting >= 0;
        Init_Scriptable_Integer(P(unit).Value, std::max(c.setting, 0));
        Set("o1-10", c.userMax);
        Set("o1-11", c.userPlaces);
        St().Max_Frequency = c.fmax;
        EXPECT_FLOAT_EQ(Hz_To_Display(30), c.hzToDisplay30) << c.what;
        EXPECT_DOUBLE_EQ(Frequency_Display_Scale, c.scale) << c.what;
        EXPECT_FLOAT_EQ(Frequency_Display_Digits, c.digits) << c.what;
        // The mode is only checked when o1-03 exists, since the -1 case has no setting to compare
        // with.
        if (c.setting >= 0) {
            EXPECT_EQ(Frequency_Display_Mode, c.setting) << c.what;
        }
        // With a zero scale or maximum, the conversions give 0 instead of dividing by it, although
        // 50 % still displays as 50 in percent mode.
        EXPECT_FLOAT_EQ(Display_To_Hz(c.displayInput), c.displayToHz) << c.what;
        EXPECT_FLOAT_EQ(Percent_To_Hz(50), c.percentToHz50) << c.what;
        EXPECT_FLOAT_EQ(Percent_To_Display(50), c.percentToDisplay50) << c.what;
        // Every case passes 12.5 through Set_Reference_Display_Scale unchanged.
        EXPECT_FLOAT_EQ(Set_Reference_Display_Scale(12.5f), 12.5f) << c.what;
    }
}

TEST_F(Units, ReferenceDisplayUnit)
{
    // o1-03 added with 1 and a 50 Hz maximum give rpm with no decimals and a scale of 50; with 0,
    // the unit is Hz with one decimal and two digits.
    const int32_t unit = Add("o1-03", 1, 1, 0, 3, 0, 105);
    St().Max_Frequency = 50;
    EXPECT_FLOAT_EQ(Set_Reference_Display_Unit(25), 25);
    EXPECT_EQ(Reference_Display_Unit, QStringLiteral("rpm"));
    EXPECT_EQ(Reference_Display_Precision, 0);
    EXPECT_DOUBLE_EQ(Reference_Display_Scale, 50);
    EXPECT_EQ(St().Reference_Display_Mode, 1);
    Init_Scriptable_Integer(P(unit).Value, 0);
    Set_Reference_Display_Unit(25);
    EXPECT_EQ(Reference_Display_Unit, QStringLiteral("Hz"));
    EXPECT_EQ(Reference_Display_Precision, 1);
    EXPECT_EQ(Reference_Display_Digits, 2);
}
