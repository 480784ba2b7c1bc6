// Reading the drive's settings and writing its monitors by code, and the
// motor-overload integrator.
#include "sim_fixture.h"

using Access = SimDrive;

// Every code is read through both the double and the float reader. A record's raw value is scaled
// by its step, so b5-07's raw -125 at a 0.1 step is expected as -12.5.
TEST_F(Access, ReadsByCodeWithSignAndWithoutLetterCase)
{
    Add("b5-07", -125, 0.1, -999, 999);
    // This record stays in the list but is marked unavailable, so lookups must pass over it as if
    // it were absent.
    const int32_t hidden = Add("b9-01", 7);
    P(hidden).Available = 0;
    // Its reading is expected as the raw 0x1F, unscaled, as the hexadecimal case notes.
    Add("H2-01", 0x1F, 1, 0, 0xFF, 5);

    struct Case {
        const char *code;
        bool readable;
        double value;
    } const cases[] = {
        {"b5-07", true, -12.5},  // the sign of a negative setting is kept
        {"B5-07", true, -12.5},  // letters compare without case
        {"e1-04", true, 60.0},
        {"H2-01", true, 0x1F},   // hexadecimal: the raw value
        {"b9-01", false, 0},     // not available: never found
        {"Z9-99", false, 0},
    };
    // v and f start at -1, so the 0 expected for the two unreadable codes shows that a failed read
    // still writes its output. mid(3, 2) takes the number after the hyphen, 7 for b5-07.
    for (const Case &c : cases) {
        const QString code = QString::fromLatin1(c.code);
        double v = -1;
        EXPECT_EQ(Read_Drive_Parameter_Value(code[0], code[1], code.mid(3, 2).toInt(), v), c.readable) << c.code;
        EXPECT_NEAR(v, c.value, 1e-9) << c.code;
        float f = -1;
        EXPECT_EQ(Read_Drive_Parameter(code[0], code[1], code.mid(3, 2).toInt(), f), c.readable) << c.code;
        EXPECT_NEAR(f, c.value, 1e-6) << c.code;
    }
}

// Codes are looked up in an index of the drive's parameters: it follows
// every change of the drive's records, of their availability and of the
// active drive, and the first available record in list order still wins.
TEST_F(Access, LookupsFollowTheDrivesRecords)
{
    // Returns the record's index, or -1 when no available record has the code.
    const auto find = [](const char *code) {
        const QString c = QString::fromLatin1(code);
        return Find_Drive_Parameter(c[0], c[1], c.mid(3, 2).toInt());
    };
    const int32_t first = Add("b8-01", 1);
    // A second record with the same code, behind the first in list order, which only wins while
    // the first is unavailable.
    const int32_t second = Add("b8-01", 2);
    EXPECT_EQ(find("b8-01"), first);
    P(first).Available = 0;
    EXPECT_EQ(find("b8-01"), second);
    P(first).Available = 1;
    EXPECT_EQ(find("B8-01"), first);

    // A record replaced by one of another code.
    EXPECT_EQ(find("b8-09"), -1);
    // A copy of the second record, renumbered to b8-09, goes into the second record's slot. The
    // index must drop that slot's b8-01 entry and add b8-09, while b8-01 still finds the first
    // record.
    auto replaced = std::make_unique<PRM_Rec>(P(second));
    replaced->CodeNumber = 9;
    Drive().Parameters.Set(second, std::move(replaced));
    EXPECT_EQ(find("b8-09"), second);
    EXPECT_EQ(find("b8-01"), first);

    // A record added behind the others.
    EXPECT_EQ(find("b8-02"), -1);
    const int32_t added = Add("b8-02", 3);
    EXPECT_EQ(find("b8-02"), added);

    // The drive's records freed, then a copy of them put back.
    Drive_Prm_Array saved = Drive();
    // Freeing the active drive's records empties the index. Assigning the saved copy back must
    // rebuild it, the added record included.
    Free_Drive_Records(Active_Drive_Slot);
    EXPECT_EQ(find("b8-01"), -1);
    Drive() = saved;
    EXPECT_EQ(find("b8-02"), added);
}

// The selection entries map raw values to texts, so reading raw 1 leaves "Enabled" in the state. A
// failed read of b1-99 empties the text rather than keeping the last one.
TEST_F(Access, ReadKeepsTheSelectionTextOfTheValue)
{
    const int32_t i = Add("b1-07", 1);
    Add_Entry(i, 0, QStringLiteral("Disabled"));
    Add_Entry(i, 1, QStringLiteral("Enabled"));
    float v = 0;
    ASSERT_TRUE(Read_Drive_Parameter(QLatin1Char('b'), QLatin1Char('1'), 7, v));
    EXPECT_EQ(St().Selection_Text, QStringLiteral("Enabled"));
    EXPECT_FALSE(Read_Drive_Parameter(QLatin1Char('b'), QLatin1Char('1'), 99, v));
    EXPECT_TRUE(St().Selection_Text.isEmpty());
}

TEST_F(Access, MonitorWritesGoToTheDriveOnly)
{
    // The lower-case u still finds U1-02. The write to U4-23, which the drive lacks, must change
    // no monitor, as the loop below checks.
    Write_Drive_Monitor(QLatin1Char('u'), QLatin1Char('1'), 2, 12.34);
    EXPECT_DOUBLE_EQ(Monitor("U1-02"), 12.34);
    Write_Drive_Monitor(QLatin1Char('U'), QLatin1Char('4'), 23, 5); // the drive has no U4-23
    // Monitors are numbered from 1 to MonitorCount, and every one except U1-02 must keep its raw
    // 0.
    for (int32_t m = 1; m <= Drive().MonitorCount; ++m) {
        if (m != Find_Drive_Monitor(QLatin1Char('U'), QLatin1Char('1'), 2)) {
            EXPECT_EQ(Drive().Monitors[m]->RawValue, 0) << Drive().Monitors[m]->Constant.toStdString();
        }
    }
    double v = 0;
    ASSERT_TRUE(Read_Monitor(QLatin1Char('U'), QLatin1Char('1'), 2, v));
    EXPECT_DOUBLE_EQ(v, 12.34);
    // The range left behind by the last monitor read is U1-02's, whose top is 1000.
    EXPECT_DOUBLE_EQ(Last_Monitor_Range().Maximum, 1000.0);
}

TEST_F(Access, OverloadSteps)
{
    Add("L1-01", 1, 1, 0, 4, 0, 8);      // protection on
    const int32_t rated = Add("E2-01", 1000, 0.01, 0, 20000, 0, 31); // 10.00 A
    Add("L1-02", 10, 0.1, 0, 50);        // 1.0 min

    struct Case {
        const char *what;
        int32_t ratedRaw;
        int32_t l102Raw;
        float current;
        float heat, cool;
        int32_t interval;
    } const cases[] = {
        {"50 % above rated heats by 2500", 1000, 10, 15.0f, 2500.0f, 0.0f, 100},
        {"at rated current nothing changes", 1000, 10, 10.0f, 0.0f, 0.0f, 100},
        {"half the rated current cools", 1000, 20, 5.0f, 0.0f, 2500.0f, 200},
        {"no rated current: no step, no division", 0, 10, 15.0f, 0.0f, 0.0f, 100},
        {"L1-02 = 0.1 min steps every 10 ms", 1000, 1, 10.0f, 0.0f, 0.0f, 10},
        {"L1-02 = 0.9 min steps every 90 ms", 1000, 9, 10.0f, 0.0f, 0.0f, 90},
        {"L1-02 = 0: the timer keeps 100 ms", 1000, 0, 10.0f, 0.0f, 0.0f, 100},
    };
    // Across the cases the interval comes out as L1-02's raw value times 10 ms: 1 gives 10, 9
    // gives 90 and 20 gives 200. Raw 0 leaves 100 ms. 15 A against the 10 A rating heats by 2500,
    // and 5 A cools by 2500.
    for (const Case &c : cases) {
        // Both rates are cleared first, so each case sees only what this call set. A rated current
        // of 0 must leave both rates at 0.
        St().Overload_Heat_Rate = St().Overload_Cool_Rate = 0;
        Init_Scriptable_Integer(P(rated).Value, c.ratedRaw);
        Set("L1-02", c.l102Raw);
        St().Output_Current = c.current;
        // Starts at 1, which no case expects, so every case shows that the call writes the
        // interval.
        int32_t interval = 1;
        Check_Motor_Overload(interval);
        EXPECT_FLOAT_EQ(St().Overload_Heat_Rate, c.heat) << c.what;
        EXPECT_FLOAT_EQ(St().Overload_Cool_Rate, c.cool) << c.what;
        EXPECT_EQ(interval, c.interval) << c.what;
    }

    // 50 % over rated trips after 40 steps, and only with the fan turning.
    Init_Scriptable_Integer(P(rated).Value, 1000);
    St().Output_Current = 15.0f;
    St().Overload_Level = 0;
    int32_t interval = 0;
    St().Motor_Fan_On = true;
    // Each integration adds the 2500 heat rate, so 40 steps reach 40 × 2500 = 100000 and only the
    // 41st check trips.
    for (int n = 1; n <= 40; ++n) {
        EXPECT_FALSE(Check_Motor_Overload(interval)) << n;
        Integrate_Motor_Overload();
    }
    EXPECT_TRUE(Check_Motor_Overload(interval));
    // With the fan stopped the same level does not trip, and one more integration adds nothing,
    // leaving exactly 100000.
    St().Motor_Fan_On = false;
    EXPECT_FALSE(Check_Motor_Overload(interval));
    Integrate_Motor_Overload();
    EXPECT_FLOAT_EQ(St().Overload_Level, 100000.0f);

    // Protection switched off on a hot motor: it heats no more and never trips.
    St().Motor_Fan_On = true;
    // With protection off the check reports no heat rate and no trip, so the level may fall but
    // must not rise.
    Set("L1-01", 0);
    EXPECT_FALSE(Check_Motor_Overload(interval));
    EXPECT_EQ(St().Overload_Heat_Rate, 0.0f);
    Integrate_Motor_Overload();
    EXPECT_LE(St().Overload_Level, 100000.0f);
}

TEST_F(Access, PowerCycleStartsFromZero)
{
    St().Overload_Level = 5000;
    St().Run_Command_Count = 3;
    St().Fault_Active = St().Stop_Key_Pressed = true;
    St().Fault_Kind = 1;
    St().Input_Word1 = 0xFF;
    // Power off and on again must bring every value set above back to zero and set the power-on
    // text to U1-02 at 0.00 Hz.
    Power(false);
    Power(true);
    EXPECT_EQ(St().Overload_Level, 0);
    EXPECT_EQ(St().Run_Command_Count, 0);
    EXPECT_FALSE(St().Fault_Active);
    EXPECT_FALSE(St().Stop_Key_Pressed);
    EXPECT_EQ(St().Fault_Kind, 0);
    EXPECT_EQ(St().Input_Word1, 0u);
    EXPECT_EQ(St().Power_On_Text1, QStringLiteral("U1-02=  0.00Hz"));

    // The bus voltage: the top of U1-07's range (1000.00), 800 without one.
    EXPECT_FLOAT_EQ(St().DC_Bus_Max, 800.0f);
    // DC_Bus_Max is taken at power on, so the added U1-07 only counts after another Power(true).
    // That call takes the top of U1-07's range, 1000.
    Add_Monitor("U1-07");
    Power(true);
    EXPECT_FLOAT_EQ(St().DC_Bus_Max, 1000.0f);
    // One monitor timer tick writes the bus voltage into U1-07, expected near 850.
    sim->MonitorTimerTimer();
    EXPECT_NEAR(Monitor("U1-07"), 850.0, 0.01);
}

TEST_F(Access, SelectEditParameter)
{
    Drive().ControlMethodIndex = 1;
    const int32_t listed = Add("b1-07", 1, 1, 0, 1);
    // b1-07 is edited from its selection list. Raw 1 with entries 0 and 1 is expected to give
    // limits 0..1, two texts, index 1 and the text "Enabled".
    P(listed).EditType = 2;
    Init_Scriptable_Integer(P(listed).SelectID, 1);
    Add_Entry(listed, 0, QStringLiteral("Disabled"));
    Add_Entry(listed, 1, QStringLiteral("Enabled"));
    const int32_t target = Add("C1-03", 100, 0.1, 0, 60000);
    P(target).Address = 0x203;
    // A2-01 holds 0x203 and has edit type 3, so it is expected to refer to the record whose
    // Address is 0x203, which is C1-03.
    const int32_t reference = Add("A2-01", 0x203, 1, 0, 0xFFFF, 2005);
    P(reference).EditType = 3;

    TEdit_Selection sel;
    int32_t value = -1;
    ASSERT_TRUE(Select_Edit_Parameter(QLatin1Char('B'), QLatin1Char('1'), 7, value, sel));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(St().Current_Parameter, listed);
    EXPECT_EQ(St().Edit_Min, 0);
    EXPECT_EQ(St().Edit_Max, 1);
    EXPECT_EQ(sel.Selection_Items.Texts.size(), 2);
    EXPECT_EQ(sel.Selection_Index, 1);
    EXPECT_EQ(sel.LCD_Param_Info.SelectionText, QStringLiteral("Enabled"));
    EXPECT_EQ(sel.Group_Text, QStringLiteral("Unknown"));

    ASSERT_TRUE(Select_Edit_Parameter(QLatin1Char('A'), QLatin1Char('2'), 1, value, sel));
    EXPECT_EQ(sel.Referenced_Parameter, target);

    // An unknown code fails and sets Current_Parameter to -1 rather than keeping the A2-01
    // selection.
    EXPECT_FALSE(Select_Edit_Parameter(QLatin1Char('Z'), QLatin1Char('9'), 1, value, sel));
    EXPECT_EQ(St().Current_Parameter, -1);

    // The keypad's monitor reads.
    Write_Drive_Monitor(Code("U1-05"), 7.5);
    const int32_t m = Find_Drive_Monitor(QLatin1Char('U'), QLatin1Char('1'), 5);
    int32_t raw = 0;
    double v = 0;
    ASSERT_TRUE(Read_Monitor_By_Index(m, raw, v));
    // 7.5 is expected as raw 750, a step of 0.01 for U1-05.
    EXPECT_EQ(raw, 750);
    EXPECT_DOUBLE_EQ(v, 7.5);
    // Index 0 is below the first monitor, so the read fails.
    EXPECT_FALSE(Read_Monitor_By_Index(0, raw, v));
    St().Monitor_Index = m;
    raw = 0;
    // The read through b1-07 fails, yet raw is still filled from the monitor that Monitor_Index
    // names, 750.
    EXPECT_FALSE(Read_Monitor_Parameter(listed, raw, v));
    EXPECT_EQ(raw, 750);
}
