// The code tables, the Simulate buttons, RESET, and the trips the drive
// raises by itself.
#include "SimFaults.h"
#include "sim_fixture.h"

using Faults = SimDrive;

// Each case names a table, its count and one 1-based row with its number, code, text and list
// item. The item is the code, a comma, a space and the text. The item list is 0-based, hence row -
// 1. Leading spaces in texts are kept, and an empty text leaves "CPF25, ".
TEST_F(Faults, CodeTablesInTheDrivesOrder)
{
    struct Case {
        const char *table;
        int32_t count;
        int32_t row;
        int16_t number;
        const char *code, *text, *item;
    } const cases[] = {
        {"faults", 85, 1, 34, "bUS", "Option Communication Error", "bUS, Option Communication Error"},
        {"faults", 85, 2, 33, "CE", " KORVLIN/Modbus Communication Error", "CE,  KORVLIN/Modbus Communication Error"},
        {"faults", 85, 7, 135, "CPF06", "Drive specification mismatch during Terminal Board or Control Board replacement",
         "CPF06, Drive specification mismatch during Terminal Board or Control Board replacement"},
        {"faults", 85, 23, 154, "CPF25", "", "CPF25, "},
        {"faults", 85, 85, 4, "Uv3", "Soft Charge Circuit Fault", "Uv3, Soft Charge Circuit Fault"},
        {"alarms", 40, 1, 1, "bb", "Drive Quellgate", "bb, Drive Quellgate"},
        {"alarms", 40, 40, 40, "CrST", " Ext Run Active", "CrST,  Ext Run Active"},
        {"operator errors", 11, 10, 10, "Hbb", " External Quellgate", "Hbb,  External Quellgate"},
        {"auto-tuning errors", 12, 12, 12, "End3", " Rated Current Setting Alarm", "End3,  Rated Current Setting Alarm"},
    };
    // Must run before any row is read; the cases expect 85 faults, 40 alarms, 11 operator errors
    // and 12 auto-tuning errors.
    Fill_Fault_Tables();
    for (const Case &c : cases) {
        const QString n = QString::fromLatin1(c.table);
        const Sim_Fault_Rec *row = nullptr;
        int32_t count = 0;
        QStringList items;
        if (n == "faults") {
            row = St().Fault_Table.Rows.At(c.row);
            count = St().Fault_Table.Count;
            items = St().Fault_Table.Items;
        } else if (n == "alarms") {
            row = St().Alarm_Table.Rows.At(c.row);
            count = St().Alarm_Table.Count;
            items = St().Alarm_Table.Items;
        } else if (n == "operator errors") {
            row = St().Operator_Error_Table.Rows.At(c.row);
            count = St().Operator_Error_Table.Count;
            items = St().Operator_Error_Table.Items;
        } else {
            row = St().Autotune_Error_Table.Rows.At(c.row);
            count = St().Autotune_Error_Table.Count;
            items = St().Autotune_Error_Table.Items;
        }
        EXPECT_EQ(count, c.count) << c.table;
        EXPECT_EQ(items.size(), c.count) << c.table;
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Number, c.number) << c.table << " " << c.row;
        EXPECT_EQ(row->Code, QString::fromLatin1(c.code)) << c.table << " " << c.row;
        EXPECT_EQ(row->Text, QString::fromLatin1(c.text)) << c.table << " " << c.row;
        EXPECT_EQ(items.at(c.row - 1), QString::fromLatin1(c.item)) << c.table << " " << c.row;
    }
    // Shared code numbers: a look-up by number finds the first row.
    EXPECT_EQ(Lookup_Fault_Row(12)->Code, QStringLiteral("oL2"));
    EXPECT_EQ(Lookup_Fault_Row(65)->Code, QStringLiteral("FbH"));
    EXPECT_EQ(Lookup_Fault_Row(66)->Code, QStringLiteral("EF1"));
    EXPECT_EQ(Lookup_Fault_Row(999), nullptr);
    // A full table takes no more rows; codes and texts are cut to their size.
    Add_Operator_Error_Entry(12, QStringLiteral("A B C D E F G H I J"), QString(100, QLatin1Char('x')));
    EXPECT_EQ(St().Operator_Error_Table.Count, 12);
    EXPECT_EQ(St().Operator_Error_Table.Rows.At(12)->Code, QStringLiteral("A B C D E F G H "));
    EXPECT_EQ(St().Operator_Error_Table.Rows.At(12)->Text.size(), 80);
    EXPECT_TRUE(St().Operator_Error_Table.Items.at(11).startsWith(QStringLiteral("ABCDEFGH, xxx")));
    // The twenty further adds stop at 20 rows in all, and the rest are dropped.
    for (int i = 0; i < 20; ++i)
        Add_Operator_Error_Entry(13, QStringLiteral("X"), QStringLiteral("Y"));
    EXPECT_EQ(St().Operator_Error_Table.Count, 20);
}

// Unlike a look-up by number, a Simulate button uses the clicked row, so a row whose number is
// shared shows its own code. An empty return means the click was taken, and RESET clears it before
// the next row.
TEST_F(Faults, SimulatedRowSharingACodeIsTheOneShown)
{
    Fill_Fault_Tables();
    struct Case {
        int32_t row;
        const char *shown;
    } const cases[] = {{70, "oL4"}, {68, "oL2"}, {47, "oFA3x"}, {35, "FbH"}};
    for (const Case &c : cases) {
        ASSERT_TRUE(sim->FaultButtonClick(c.row).isEmpty());
        EXPECT_EQ(Active_Fault_Entry()->Code, QString::fromLatin1(c.shown)) << c.row;
        sim->Keypad_Reset();
    }
}

// Each kind is pressed first with power off, where it must only return the power-off text and
// raise nothing. It is pressed again with power on, where one tick raises it. Kind -1 marks an
// alarm, which alarm button 5 shows as row dEv.
TEST_F(Faults, EachKindRaisedAndClearedWithPowerOffAndOn)
{
    struct Case {
        const char *what;
        std::function<QString()> press;
        std::function<void()> release; // empty: cleared with RESET
        const char *powerOffText;
        int32_t kind; // -1: an alarm
    } const cases[] = {
        {"fault", [this] { return sim->FaultButtonClick(8); }, {}, "fault", 0},
        {"auto-tuning error", [this] { return sim->AutotuneButtonClick(3); }, {}, "fault", 1},
        {"operator error held", [this] { return sim->OprAlarmButtonDown(2); }, [this] { sim->OprAlarmButtonUp(); }, "alarm", 3},
        {"alarm held", [this] { return sim->AlarmButtonDown(5); }, [this] { sim->AlarmButtonUp(); }, "alarm", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Power(false);
        EXPECT_EQ(c.press(), QString::fromLatin1(c.powerOffText) == "fault" ? Fault_Power_Off_Text : Alarm_Power_Off_Text);
        EXPECT_FALSE(St().Fault_Active);
        EXPECT_FALSE(St().Simulated_Alarm_Active);
        Power(true);
        EXPECT_TRUE(c.press().isEmpty());
        Tick();
        // A fault or error stops the output, turns the ready light off and turns the fault light
        // on.
        if (c.kind >= 0) {
            EXPECT_TRUE(St().Fault_Active);
            EXPECT_EQ(St().Fault_Kind, c.kind);
            EXPECT_EQ(St().Output_Frequency, 0);
            EXPECT_FALSE(St().READYLED_MAIN);
            EXPECT_TRUE(St().FAULTLED_MAIN);
        } else {
            EXPECT_TRUE(St().Simulated_Alarm_Active);
            EXPECT_TRUE(St().Alarm_Button_Held);
            EXPECT_EQ(Lookup_Alarm_Row(St().Simulated_Alarm_Code)->Code, QStringLiteral("dEv"));
        }
        // Held buttons clear on release; the others need RESET, which must succeed here because no
        // run command is held.
        if (c.release)
            c.release();
        else
            EXPECT_TRUE(sim->Keypad_Reset());
        Tick();
        EXPECT_FALSE(St().Fault_Active);
        EXPECT_FALSE(St().Simulated_Alarm_Active);
        // Power off clears whatever is left.
        c.press();
        // The kind was raised again so power off has something to clear. The fault table is empty
        // while off and is refilled with its 85 rows at power on.
        Power(false);
        EXPECT_FALSE(St().Fault_Active);
        EXPECT_FALSE(St().Alarm_Button_Held);
        EXPECT_EQ(St().Fault_Table.Count, 0);
        Power(true);
        EXPECT_EQ(St().Fault_Table.Count, 85);
    }
}

TEST_F(Faults, ResetRefusedWhileTheRunCommandHolds)
{
    // With d1-01 at 3000, which the end of the test shows as 30 Hz, and C1-01 at 0, the drive is
    // at speed three ticks after input 1 closes.
    Set("b1-02", 1);
    Set("H1-01", 0x40);
    Set("d1-01", 3000);
    Set("C1-01", 0);
    Switch(1, true);
    Tick(3);
    // oC is raised while running, and two ticks later the stop is latched.
    ASSERT_TRUE(sim->FaultButtonClick(40).isEmpty()); // oC
    Tick(2);
    EXPECT_TRUE(St().Stop_Key_Pressed);
    // RESET is refused while input 1 still holds the run command. The refusal flag is set and a
    // message timer starts, and that timer's tick clears the flag and stops itself.
    EXPECT_FALSE(sim->Keypad_Reset());
    EXPECT_TRUE(St().Reset_Refused);
    EXPECT_TRUE(St().Fault_Active);
    EXPECT_TRUE(sim->Cycle_Run_Command_Message_Timer.Enabled());
    sim->Cycle_Run_Command_Message_TimerTimer();
    EXPECT_FALSE(St().Reset_Refused);
    EXPECT_FALSE(sim->Cycle_Run_Command_Message_Timer.Enabled());
    // Releasing the run command and ramping to 0 lets RESET succeed, and the same command then
    // runs to 30 Hz again.
    Switch(1, false);
    Ticks_To(0);
    Tick();
    EXPECT_TRUE(sim->Keypad_Reset());
    Switch(1, true);
    Tick(3);
    EXPECT_FLOAT_EQ(St().Output_Frequency, 30) << "runs again";
}

// A fault trip ramps the output down at C1-02's rate, while an open safety input cuts it to 0 at
// once. Both report fault code 10.
TEST_F(Faults, OnlyTheSafetyInputStopsAtOnce)
{
    Fill_Fault_Tables();
    Set("d1-01", 3000);
    Set("C1-01", 0);
    Set("C1-02", 100); // 0.06 Hz a tick
    struct Case {
        const char *what;
        std::function<void()> trip;
        bool immediate;
    } const cases[] = {
        {"oH1, a fault with code number 10", [this] { sim->FaultButtonClick(64); }, false},
        {"safety input open", [this] { St().Safety_Input.Put(1, false); }, true},
    };
    for (const Case &c : cases) {
        Run_Key();
        Tick(3);
        ASSERT_FLOAT_EQ(St().Output_Frequency, 30) << c.what;
        c.trip();
        Tick(3);
        EXPECT_EQ(St().Active_Fault_Code, 10) << c.what;
        if (c.immediate) {
            EXPECT_EQ(St().Output_Frequency, 0) << c.what;
        } else {
            // Three ticks after the trip, about two ticks of deceleration are expected: 30 − 2 ×
            // 0.06 = 29.88 Hz. The tolerance is just over one tick's 0.06.
            EXPECT_NEAR(St().Output_Frequency, 30 - 2 * 0.06, 0.07) << c.what;
        }
        // The safety input is closed again and the drive is stopped and ramped to 0 before RESET,
        // so the next case starts from a running drive with no fault.
        St().Safety_Input.Fill(true);
        Stop_Key();
        Ticks_To(0);
        Tick(2);
        sim->Keypad_Reset();
        Tick();
        ASSERT_FALSE(St().Fault_Active) << c.what;
    }
}

// The knob at 150 gives 15 A against the 10 A rating. At 2500 a step, 40 timer steps reach 100000,
// the level OverloadSteps shows tripping, and the trip appears as code 11, oL1.
TEST_F(Faults, MotorOverloadTrips)
{
    Put("L1-01", 1, 1, 0, 8);
    Put("E2-01", 1000, 0.01, 0, 31); // 10 A
    Set("d1-01", 3000);
    Set("C1-01", 0);
    St().Motor_Current_Knob = 150;
    Run_Key();
    Tick(3);
    EXPECT_FLOAT_EQ(St().Output_Current, 15.0f);
    // Running turns the motor fan on, and without it OverloadSteps shows no trip.
    EXPECT_TRUE(St().Motor_Fan_On);
    EXPECT_FLOAT_EQ(St().Overload_Heat_Rate, 2500.0f);
    for (int i = 0; i < 40; ++i)
        sim->OLTIMERTimer();
    Tick(2);
    EXPECT_TRUE(St().Fault_Active);
    EXPECT_EQ(St().Active_Fault_Code, 11);
    EXPECT_EQ(Active_Fault_Entry()->Code, QStringLiteral("oL1"));
}
