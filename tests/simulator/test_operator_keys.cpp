// The keys of the simulated operator and its screen state machine on a
// hand-made drive.
#include "operator_fixture.h"

#include "ParamValues.h"

#include <QSignalSpy>

namespace {
// The fixture adds seven parameters and four monitors. A1-03 and d1-01 are also registered as
// special positions 5 and 13, with the same ids stored in their fixed_id.
class OperatorKeys : public OperatorTest {
protected:
    void SetUp() override
    {
        OperatorTest::SetUp();
        // A1-03 takes the initialization codes that
        // InitializationCodesWithoutADatabaseRestoreNothing commits.
        init = Add(Spec("A1-03", 0, 3330, 0));
        P(init).fixed_id = 5;
        Drive().Set_Special_Position(5, init);
        source = Add(Spec("b1-01", 0, 4, 1, 1, 0, 0, 2), 1);
        Add_Entry(source, 0, QStringLiteral("Operator"));
        Add_Entry(source, 1, QStringLiteral("Terminals"));
        accel = Add(Spec("C1-01", 0, 6000, 100, 0.1, 1, 0, 1, "s"));
        decel = Add(Spec("C1-02", 0, 6000, 100, 0.1, 1, 0, 1, "s"));
        reference = Add(Spec("d1-01", 0, 40000, 0, 0.01, 2, 0, 1, "Hz"));
        P(reference).fixed_id = 13;
        Drive().Set_Special_Position(13, reference);
        terminal = Add(Spec("H1-01", 0, 255, 0, 1, 0, 0, 0)); // three digits, no list
        // o2-01 starts with the value 1. LocalRemoteToggleAndAlarmDismissal sets it to 0 to switch
        // off the LO/RE key.
        keyFunction = Add(Spec("o2-01", 0, 1, 1));
        Add_Monitor(QStringLiteral("U1-01"), 0, 0.01, 2, QStringLiteral("Hz"));
        Add_Monitor(QStringLiteral("U1-02"), 0, 0.01, 2, QStringLiteral("Hz"));
        Add_Monitor(QStringLiteral("U1-03"), 0, 0.1, 1, QStringLiteral("A"));
        Add_Monitor(QStringLiteral("U2-01"), 0, 1, 0, QString());
        // The monitor screen is initialized only after all four monitors exist. The
        // modified-parameter scan runs after all parameters are added, so nothing counts as
        // modified at the start.
        op->Init_Monitor_Screen();
        op->find_modified_parameters();
    }

    // Returns the code of the current parameter, or "-" when Current_Parameter names no parameter.
    QString Shown()
    {
        const PRM_Rec *p = Drive().Parameter(Simulation_State.Current_Parameter);
        return p ? p->Constant : QStringLiteral("-");
    }
    // The keys are pressed in order, and each press acts on the state the previous one left.
    void Keys(std::initializer_list<OperatorKey> keys)
    {
        for (OperatorKey k : keys)
            op->press(k);
    }

    int32_t init = 0, source = 0, accel = 0, decel = 0, reference = 0, terminal = 0, keyFunction = 0;
};

using K = OperatorKey;
} // namespace

// Each case presses one key from a given screen and cursor, optionally with a parameter selected
// first, and then checks the screen and cursor that result. Other state carries over from case to
// case, such as what the rows with an empty list rely on.
TEST_F(OperatorKeys, ScreenCursorAndKeyLeadToScreenAndCursor)
{
    struct Case {
        int32_t screen;
        uint16_t cursor;
        const char *shown; // parameter shown before the key, "" none
        K key;
        int32_t toScreen;
        uint16_t toCursor;
    };
    const Case cases[] = {
        {0, 0, "", K::Up, 1, 0},
        {0, 0, "", K::Down, 5, 0},
        {0, 0, "", K::Enter, 0, 0}, // reference not from the keypad
        {1, 0, "", K::Up, 18, 0},   // nothing modified
        {1, 0, "", K::Down, 0, 0},
        {1, 0, "", K::Enter, 27, 0x200},
        {2, 0, "", K::Esc, 0, 0},
        {2, 0, "", K::Enter, 2, 0}, // an empty list opens nothing
        {3, 0, "", K::Down, 18, 0},
        {3, 0, "", K::Enter, 3, 0}, // no application preset
        {4, 0, "", K::Esc, 0, 0},
        {4, 0, "", K::Enter, 14, 0x400},
        {4, 0, "", K::F2, 14, 0x400},
        {5, 0, "", K::Up, 0, 0},
        {5, 0, "", K::Down, 4, 0},
        {18, 0, "", K::Up, 3, 0},
        {18, 0, "", K::Down, 1, 0},
        {18, 0, "", K::Esc, 0, 0},
        {14, 0x400, "C1-01", K::Esc, 4, 0x400},
        {14, 0x200, "C1-01", K::Esc, 14, 0x400},
        {14, 0xC0, "C1-01", K::F1, 14, 0x200},
        {14, 0x400, "C1-01", K::LeftReset, 14, 0x200},
        {14, 0x200, "C1-01", K::LeftReset, 14, 0xC0},
        {14, 0xC0, "C1-01", K::LeftReset, 14, 0x400},
        {14, 0x400, "C1-01", K::Enter, 14, 0x200},
        {14, 0x200, "C1-01", K::F2, 14, 0xC0},
        {16, 0x7C0, "C1-01", K::Enter, 17, 0x10},
        {16, 0x7C0, "b1-01", K::Enter, 17, 0x08}, // a one-digit list
        {19, 0x7C0, "H1-01", K::F2, 20, 0x04},    // three digits without a list
        {16, 0x7C0, "", K::Enter, 16, 0x7C0},     // no parameter: no editor
        {15, 0x04, "C1-01", K::Esc, 14, 0xC0},
        {15, 0x04, "C1-01", K::F1, 14, 0xC0},
        {15, 0x10, "C1-01", K::LeftReset, 15, 0x08},
        {15, 0x01, "C1-01", K::LeftReset, 15, 0x10},
        {15, 0x20, "C1-01", K::F2, 15, 0x10},
        {15, 0x04, "H1-01", K::LeftReset, 15, 0x02},
        {15, 0x01, "H1-01", K::LeftReset, 15, 0x04},
        {15, 0x08, "b1-01", K::LeftReset, 15, 0x08}, // lists have no digit cursor
        {20, 0x01, "H1-01", K::F1, 20, 0x02},
        {20, 0x04, "H1-01", K::F1, 20, 0x04},     // stops at the leftmost digit
        {20, 0x08, "C1-01", K::F1, 20, 0x10},
        {20, 0x10, "C1-01", K::F1, 20, 0x01},
        {20, 0x10, "C1-01", K::Esc, 19, 0x7C0},
        {17, 0x10, "C1-01", K::Esc, 16, 0x7C0},
        {17, 0x10, "C1-01", K::F1, 17, 0x10},
        {6, 0x10, "d1-01", K::Esc, 0, 0xC0},
        {6, 0x10, "d1-01", K::F1, 6, 0x01},
        {6, 0x01, "d1-01", K::F1, 6, 0x02},
        {6, 0x08, "d1-01", K::F2, 6, 0x04},
        {16, 0x7C0, "", K::Down, 18, 0x7C0}, // the list has been emptied
        {16, 0x7C0, "", K::Up, 16, 0x7C0},
        {16, 0x7C0, "", K::Esc, 2, 0x7C0},
        {16, 0x7C0, "", K::F1, 0, 0x7C0},
        {19, 0x7C0, "", K::Esc, 3, 0x7C0},
        {27, 0xC0, "", K::Esc, 27, 0x200},
        {27, 0x200, "", K::Esc, 1, 0x200},
        {27, 0x200, "", K::LeftReset, 27, 0xC0},
        {27, 0xC0, "", K::Enter, 27, 0x200},
        {9, 0, "", K::Up, 9, 0}, // not a screen of the operator
    };
    for (const Case &c : cases) {
        // The current parameter is cleared first, so a case with no code runs with nothing
        // selected.
        Simulation_State.Current_Parameter = -1;
        if (*c.shown) {
            const QString code = QString::fromLatin1(c.shown);
            // Select_Code takes the letter, the group character and the number after the dash:
            // "C1-01" gives 'C', '1' and 1.
            op->Select_Code(code[0], code[1], code.mid(3).toInt());
        }
        Simulation_State.Operator_Screen = c.screen;
        Simulation_State.Edit_Cursor = c.cursor;
        op->press(c.key);
        EXPECT_EQ(Simulation_State.Operator_Screen, c.toScreen)
            << "screen " << c.screen << " cursor " << c.cursor << " " << c.shown << " key " << int(c.key);
        EXPECT_EQ(Simulation_State.Edit_Cursor, c.toCursor)
            << "screen " << c.screen << " cursor " << c.cursor << " " << c.shown << " key " << int(c.key);
    }
}

// From screen 0, Down goes to 5, Down again to 4, and Enter to 14, following the transitions in
// the table above.
TEST_F(OperatorKeys, ProgrammingListWalksLettersGroupsAndNumbers)
{
    Keys({K::Down, K::Down, K::Enter});
    ASSERT_EQ(Simulation_State.Operator_Screen, 14);
    struct Step {
        K key;
        const char *shown;
    };
    // Up at the letter level goes A, b, C. Two Enters go down to the number level, where Up and
    // Down wrap between C1-01 and C1-02. Two Escs go back to the letter level. Down then goes b, A
    // and wraps to o.
    const Step steps[] = {
        {K::Up, "b1-01"},   {K::Up, "C1-01"},   {K::Enter, "C1-01"}, {K::Enter, "C1-01"},
        {K::Up, "C1-02"},   {K::Up, "C1-01"},   {K::Down, "C1-02"},  {K::Esc, "C1-02"},
        {K::Esc, "C1-02"},  {K::Down, "b1-01"}, {K::Down, "A1-03"},  {K::Down, "o2-01"}, // wraps to the last letter
    };
    for (const Step &s : steps) {
        op->press(s.key);
        EXPECT_EQ(Shown(), QString::fromLatin1(s.shown)) << int(s.key);
    }
}

TEST_F(OperatorKeys, CommitWritesThroughTheSetOperationOrShowsTheLimits)
{
    // C1-01 from the programming menu; the cursor on the thousands.
    Keys({K::Down, K::Down, K::Enter, K::Up, K::Up, K::Enter, K::Enter, K::Enter});
    ASSERT_EQ(Simulation_State.Operator_Screen, 15);
    ASSERT_EQ(Shown(), QStringLiteral("C1-01"));
    Keys({K::Up}); // 100 + 10000 is above 6000
    EXPECT_EQ(Simulation_State.Edit_Value, 10100);
    // 10100 is above the range, so the commit is refused. The limit count moves and the stored 100
    // stays, and the editor returns to screen 14 with cursor 0xC0.
    Keys({K::Enter});
    EXPECT_EQ(Simulation_State.Limit_High_Count, 4);
    EXPECT_EQ(Simulation_State.Entry_Accepted_Count, 0);
    EXPECT_EQ(P(accel).Value.Committed, 100);
    EXPECT_EQ(Simulation_State.Operator_Screen, 14);
    EXPECT_EQ(Simulation_State.Edit_Cursor, 0xC0);

    // The limit counter is reset so that the accepted commit below is checked without the refused
    // one.
    Simulation_State.Limit_High_Count = 0;
    // Enter reopens the editor, and LeftReset moves the cursor one digit right (0x10 to 0x08, as
    // in the table). Up then adds 1000, so 100 becomes 1100.
    Keys({K::Enter, K::LeftReset, K::Up, K::Enter}); // 100 + 1000
    EXPECT_EQ(P(accel).Value.Committed, 1100);
    EXPECT_EQ(Simulation_State.Entry_Accepted_Count, 4);
    EXPECT_EQ(Simulation_State.Operator_Screen, 14);
    // After the accepted commit, C1-01 is the only modified parameter and is first in
    // Modified_Codes.
    EXPECT_EQ(op->Modified_Count(), 1);
    EXPECT_EQ(op->Modified_Codes.value(0), QStringLiteral("C1-01"));
}

TEST_F(OperatorKeys, ListValueNotOfferedIsNotAccepted)
{
    // The editor is opened directly on b1-01 with the value 3, which lies between 0 and 4 but is
    // not in the list of entries.
    op->Select_Entry(source);
    Simulation_State.Operator_Screen = 15;
    Simulation_State.Edit_Value = 3; // within the limits, not an entry
    Keys({K::Enter});
    EXPECT_EQ(P(source).Value.Committed, 1);
    EXPECT_EQ(Simulation_State.Entry_Accepted_Count, 0);
    EXPECT_EQ(Simulation_State.Operator_Screen, 14);
}

// With Keypad_Reference set, Enter on screen 0 opens the d1-01 editor on screen 6 with cursor
// 0x10. A refused 40001 keeps that screen; an accepted 3000 returns to screen 0 with cursor 0xC0
// and is stored.
TEST_F(OperatorKeys, ReferenceEditStaysAfterARefusalAndReturnsAfterAcceptance)
{
    Simulation_State.Keypad_Reference = true;
    Keys({K::Enter});
    ASSERT_EQ(Simulation_State.Operator_Screen, 6);
    EXPECT_EQ(Shown(), QStringLiteral("d1-01"));
    EXPECT_EQ(Simulation_State.Edit_Cursor, 0x10);
    Simulation_State.Edit_Value = 40001;
    Keys({K::Enter});
    EXPECT_EQ(Simulation_State.Operator_Screen, 6);
    EXPECT_EQ(Simulation_State.Limit_High_Count, 4);
    Simulation_State.Limit_High_Count = 0;
    Simulation_State.Edit_Value = 3000;
    Keys({K::Enter});
    EXPECT_EQ(Simulation_State.Operator_Screen, 0);
    EXPECT_EQ(Simulation_State.Edit_Cursor, 0xC0);
    EXPECT_EQ(P(reference).Value.Committed, 3000);
}

TEST_F(OperatorKeys, InitializationCodesWithoutADatabaseRestoreNothing)
{
    struct Case {
        int32_t code;
        int32_t accepted;
    };
    // 1110 asks for nothing; 2220 needs the drive database to restore the
    // defaults and is not accepted without one; other codes do nothing.
    const Case cases[] = {{1110, 4}, {2220, 0}, {5, 0}, {3331, 0}};
    // Each code gets a freshly opened editor and zeroed counters, so the counts checked belong to
    // that code alone.
    for (const Case &c : cases) {
        op->Select_Entry(init);
        Simulation_State.Operator_Screen = 15;
        Simulation_State.Entry_Accepted_Count = 0;
        Simulation_State.Limit_High_Count = 0;
        Simulation_State.Edit_Value = c.code;
        Keys({K::Enter});
        EXPECT_EQ(Simulation_State.Entry_Accepted_Count, c.accepted) << c.code;
        EXPECT_EQ(P(init).Value.Committed, 0) << "the code is never stored: " << c.code;
        EXPECT_EQ(Simulation_State.Operator_Screen, 14) << c.code;
    }
    // The counter was zeroed for every code, so this count comes from the last code, 3331, which
    // is above the range.
    EXPECT_EQ(Simulation_State.Limit_High_Count, 4); // 3331
}

// While the drive runs, Enter on C1-01 opens the editor only when Changeflg is set. With 0 the
// screen stays 14 and the cursor goes to 0xC0; with 1 the same Enter opens screen 15.
TEST_F(OperatorKeys, RunningDriveOpensEditorsOfRunChangeableParametersOnly)
{
    Simulation_State.DriveRunning = true;
    P(accel).Changeflg = 0;
    Keys({K::Down, K::Down, K::Enter, K::Up, K::Up, K::Enter, K::Enter});
    ASSERT_EQ(Shown(), QStringLiteral("C1-01"));
    Keys({K::Enter});
    EXPECT_EQ(Simulation_State.Operator_Screen, 14);
    EXPECT_EQ(Simulation_State.Edit_Cursor, 0xC0);
    P(accel).Changeflg = 1;
    Keys({K::Enter});
    EXPECT_EQ(Simulation_State.Operator_Screen, 15);
}

TEST_F(OperatorKeys, RunStopAndDirection)
{
    TSimulation_State &s = Simulation_State;
    // Run starts only in the direction given by Reverse_Selected, and F2 on screen 0 flips both
    // the selection and the running direction. Stop sets Stop_Request and Stop_Key_Pressed and
    // drops both run flags.
    s.Keypad_Run = true;
    s.Reverse_Selected = true;
    Keys({K::Run});
    EXPECT_TRUE(s.Run_Reverse);
    EXPECT_FALSE(s.Run_Forward); // only the selected direction
    Keys({K::F2});                // on the home screen F2 turns the direction, also of the run
    EXPECT_FALSE(s.Reverse_Selected);
    EXPECT_TRUE(s.Run_Forward);
    EXPECT_FALSE(s.Run_Reverse);
    Keys({K::Stop});
    EXPECT_TRUE(s.Stop_Request);
    EXPECT_TRUE(s.Stop_Key_Pressed);
    EXPECT_FALSE(s.Run_Forward || s.Run_Reverse);

    // The run command from the terminals: RUN and F2 change nothing.
    s.Stop_Request = false;
    s.Keypad_Run = false;
    // With Keypad_Run false and SEQLED set, neither Run nor F2 changes the run flags or the
    // selected direction.
    s.SEQLED = true;
    Keys({K::Run, K::F2});
    EXPECT_FALSE(s.Run_Forward || s.Run_Reverse);
    EXPECT_FALSE(s.Reverse_Selected);

    // STOP with the power off still latches.
    s.Stop_Key_Pressed = false;
    // With MainPower off, Stop still sets Stop_Key_Pressed, and the following Up leaves the screen
    // at 0.
    s.MainPower = false;
    Keys({K::Stop, K::Up});
    EXPECT_TRUE(s.Stop_Key_Pressed);
    EXPECT_EQ(s.Operator_Screen, 0);
}

TEST_F(OperatorKeys, LocalRemoteToggleAndAlarmDismissal)
{
    TSimulation_State &s = Simulation_State;
    // On screen 0, LoRe toggles Local_Mode. Switching back out of local also clears
    // Reverse_Selected.
    Keys({K::LoRe});
    EXPECT_TRUE(s.Local_Mode);
    s.Reverse_Selected = true;
    Keys({K::LoRe});
    EXPECT_FALSE(s.Local_Mode);
    EXPECT_FALSE(s.Reverse_Selected); // leaving LOCAL clears reverse

    s.Operator_Screen = 4;
    Keys({K::LoRe});
    EXPECT_FALSE(s.Local_Mode); // only on the home and monitor menu screens
    s.Operator_Screen = 0;
    P(keyFunction).Value.Committed = 0;
    Keys({K::LoRe});
    EXPECT_FALSE(s.Local_Mode); // the key is switched off

    // A key while an alarm is shown only dismisses it; F1 and F2 still act.
    s.Alarm_Shown = true;
    sim->AlarmActiveTimer.Set_Enabled(true);
    Keys({K::Up});
    EXPECT_FALSE(s.Alarm_Shown);
    EXPECT_FALSE(sim->AlarmActiveTimer.Enabled());
    EXPECT_EQ(s.Operator_Screen, 0);
    s.Alarm_Shown = true;
    Keys({K::F2});
    EXPECT_TRUE(s.Alarm_Shown);
    EXPECT_TRUE(s.Reverse_Selected);
}

// With a fault active and Stop_Key_Pressed set, Reset is refused and the message timer starts.
// LoRe clears the message. With the flag cleared, the same Reset clears the fault.
TEST_F(OperatorKeys, ResetIsRefusedWhileARunCommandIsHeld)
{
    TSimulation_State &s = Simulation_State;
    s.Fault_Active = s.Fault_Shown = true;
    s.Stop_Key_Pressed = true;
    Keys({K::LeftReset});
    EXPECT_TRUE(s.Reset_Refused);
    EXPECT_TRUE(s.Fault_Active);
    EXPECT_TRUE(sim->Cycle_Run_Command_Message_Timer.Enabled());
    Keys({K::LoRe}); // dismisses the message
    EXPECT_FALSE(s.Reset_Refused);
    EXPECT_FALSE(sim->Cycle_Run_Command_Message_Timer.Enabled());
    s.Stop_Key_Pressed = false;
    Keys({K::LeftReset});
    EXPECT_FALSE(s.Fault_Active || s.Fault_Shown || s.Reset_Refused);
}

TEST_F(OperatorKeys, LockedOperatorIgnoresMostKeys)
{
    TSimulation_State &s = Simulation_State;
    // While locked, every key in this list leaves screen 0 and Stop_Key_Pressed unchanged. F2
    // alone still flips the direction.
    s.Operator_Locked = true;
    Keys({K::Up, K::Down, K::Enter, K::Esc, K::LeftReset, K::LoRe, K::Stop});
    EXPECT_EQ(s.Operator_Screen, 0);
    EXPECT_FALSE(s.Stop_Key_Pressed);
    Keys({K::F2}); // F1 and F2 are not locked
    EXPECT_TRUE(s.Reverse_Selected);
}

// Up then Enter from screen 0 reaches screen 27 at monitor 1, with the two lines on the next
// monitors, 2 and 3. Up steps by group: U1 at index 1, U2 at index 4, then wraps. After Enter,
// Down moves back from U1-01 to index 3, and the lines wrap round to 1 and 2.
TEST_F(OperatorKeys, MonitorDisplayStepsGroupsAndMonitors)
{
    TSimulation_State &s = Simulation_State;
    Keys({K::Up, K::Enter});
    ASSERT_EQ(s.Operator_Screen, 27);
    EXPECT_EQ(s.Monitor_Index, 1);
    EXPECT_EQ(op->Monitor_Line1, 2);
    EXPECT_EQ(op->Monitor_Line2, 3);
    Keys({K::Up}); // next group: U2
    EXPECT_EQ(s.Monitor_Index, 4);
    Keys({K::Up}); // after the last group the first again
    EXPECT_EQ(s.Monitor_Index, 1);
    Keys({K::Down});
    EXPECT_EQ(s.Monitor_Index, 4);
    Keys({K::Down, K::Enter, K::Down}); // monitors of U1, backwards from U1-01
    EXPECT_EQ(s.Edit_Cursor, 0xC0);
    EXPECT_EQ(s.Monitor_Index, 3);
    EXPECT_EQ(op->Monitor_Line1, 1);
    EXPECT_EQ(op->Monitor_Line2, 2);
}

// The hook counts calls made while ControlLoopTimer is enabled. A single count shows that events
// were processed once before the repeated Up, with the timer kept running.
TEST_F(OperatorKeys, KeysHoldTheTickAndRestartOnlyARunningOne)
{
    TSimulation_State &s = Simulation_State;
    int ticksDuringKey = 0;
    op->ProcessMessages = [&] { ticksDuringKey += sim->ControlLoopTimer.Enabled() ? 1 : 0; };
    sim->ControlLoopTimer.Set_Enabled(true);
    op->UpKeyMouseDown();
    op->RepeatTimerUp.OnTimer();
    EXPECT_EQ(ticksDuringKey, 1); // events are processed before the repeated key, with the tick running
    EXPECT_EQ(s.Operator_Screen, 1);
    EXPECT_TRUE(sim->ControlLoopTimer.Enabled());
    op->UpKeyMouseUp();

    // The key is pressed while the timer is stopped. Down still returns screen 1 to 0, and the
    // timer stays stopped.
    sim->ControlLoopTimer.Set_Enabled(false); // the window is closed
    Keys({K::Down});
    EXPECT_EQ(s.Operator_Screen, 0);
    EXPECT_FALSE(sim->ControlLoopTimer.Enabled());

    // A power change redraws every line at the next cycle.
    op->MainControl();
    QSignalSpy spy(&op->Lcd, &LcdModel::changed);
    op->MainControl();
    EXPECT_EQ(spy.count(), 0);
    sim->MainPowerChange();
    op->MainControl();
    EXPECT_GT(spy.count(), 0);
}
