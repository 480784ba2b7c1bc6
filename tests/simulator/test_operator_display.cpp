// The display cycle of the simulated operator: what the display shows first,
// the messages and their countdowns, the ALM blink, the RUN LED patterns, the
// alarms and the external faults.
#include "operator_fixture.h"

#include "ParamValues.h"

#include <functional>

namespace {
class OperatorDisplay : public OperatorTest {
protected:
    void SetUp() override
    {
        OperatorTest::SetUp();
        accel = Add(Spec("C1-01", 0, 6000, 100, 0.1, 1, 0, 1, "s"));
        P(accel).OperatorText = QStringLiteral("Accel Time 1");
        Add_Monitor(QStringLiteral("U1-01"), 0, 0.01, 2, QStringLiteral("Hz"));
        Add_Monitor(QStringLiteral("U1-02"), 0, 0.01, 2, QStringLiteral("Hz"));
        Add_Monitor(QStringLiteral("U1-03"), 0, 0.1, 1, QStringLiteral("A"));
        op->Init_Monitor_Screen();
        Row(Simulation_State.Fault_Table, 11, "oL1", "Motor Overload");
        Row(Simulation_State.Fault_Table, 18, "EF4", "External Fault (input terminal S4)");
        Row(Simulation_State.Alarm_Table, 1, "bb", "Baseblock");
        for (int k = 2; k <= 16; ++k)
            Row(Simulation_State.Alarm_Table, static_cast<int16_t>(100 + k), qPrintable(QStringLiteral("EF%1").arg(k - 8)),
                "External Fault");
    }
    template <typename T>
    static void Row(T &table, int16_t number, const char *code, const char *text)
    {
        Sim_Fault_Rec r;
        r.Number = number;
        r.Code = QString::fromLatin1(code);
        r.Text = QString::fromLatin1(text);
        table.Rows.Put(++table.Count, r);
    }
    void Cycles(int n)
    {
        for (int k = 0; k < n; ++k)
            op->MainControl();
    }
    QString Line(int n) const { return op->Lcd.Line(n).trimmed(); }
    // C1-01 from the programming menu in its editor, the value raised to
    // 10100 (above the 6000 limit) and drawn.
    void Edit_Above_The_Limit()
    {
        for (OperatorKey k : {OperatorKey::Down, OperatorKey::Down, OperatorKey::Enter, OperatorKey::Enter,
                              OperatorKey::Enter, OperatorKey::Enter})
            op->press(k);
        ASSERT_EQ(Simulation_State.Operator_Screen, 15);
        op->press(OperatorKey::Up);
        op->MainControl();
    }

    int32_t accel = 0;
};
} // namespace

TEST_F(OperatorDisplay, RefusedResetThenFaultThenAlarmThenTheScreen)
{
    struct Case {
        bool refused, faultShown, alarm;
        QString line4, line5, cells;
    };
    const Case cases[] = {
        {true, true, true, "Ext Run Active", "Cannot Reset", "CrST "},
        {false, true, true, "Motor Overload", "", " OL1 "},
        {false, false, true, "External Fault", "", " EF6 "},
    };
    for (const Case &c : cases) {
        TSimulation_State &s = Simulation_State;
        s.Reset_Refused = c.refused;
        s.Fault_Shown = s.Fault_Active = c.faultShown;
        s.Active_Fault_Code = 11;
        s.Simulated_Alarm_Active = c.alarm;
        s.Simulated_Alarm_Code = 114;
        op->MainControl();
        EXPECT_EQ(Line(4), c.line4);
        EXPECT_EQ(Line(5), c.line5);
        EXPECT_FALSE(op->Lcd.LineVisible(1));
        EXPECT_EQ(op->Lcd.EditText(7, 11), c.cells);
        EXPECT_EQ(LcdModel::Slot_Image_Text(BOTTOM_3, op->Lcd.SlotImage(BOTTOM_3)), QStringLiteral("RESET"));
    }
    Simulation_State.Simulated_Alarm_Active = false;
    op->MainControl();
    EXPECT_EQ(Line(1), QStringLiteral("Fref Ref (OPR)"));
    EXPECT_TRUE(op->Lcd.MonitorVisible());
    EXPECT_EQ(op->Lcd.MonitorLine(1).trimmed(), QStringLiteral("U1-02   0.00Hz"));
    EXPECT_EQ(op->Lcd.EditText(1, 5), QStringLiteral("U1-01")); // item 12 after the screen
    EXPECT_EQ(op->StatusLabel, QStringLiteral("Frequency Reference Display"));
}

TEST_F(OperatorDisplay, AlarmLedBlinksEveryThirtySeventhCycle)
{
    TSimulation_State &s = Simulation_State;
    s.Fault_Active = true;
    s.Fault_Kind = 2; // an operator error from the settings blinks
    Cycles(36);
    EXPECT_FALSE(op->ALMLED);
    Cycles(1);
    EXPECT_TRUE(op->ALMLED);
    Cycles(36);
    EXPECT_TRUE(op->ALMLED);
    Cycles(1);
    EXPECT_FALSE(op->ALMLED);
    // A fault lights it at once and keeps it lit.
    s.Fault_Kind = 0;
    Cycles(1);
    EXPECT_TRUE(op->ALMLED);
    Cycles(80);
    EXPECT_TRUE(op->ALMLED);
    // Nothing present: off.
    s.Fault_Active = s.Fault_Shown = false;
    Cycles(1);
    EXPECT_FALSE(op->ALMLED);
}

TEST_F(OperatorDisplay, RunLedDoubleFlashesAfterStop)
{
    TSimulation_State &s = Simulation_State;
    s.Run_Forward = true;
    op->OperatorLedTimerTimer();
    EXPECT_TRUE(op->RUNLED);

    s.Stop_Key_Pressed = true;
    op->OperatorLedTimerTimer();
    EXPECT_TRUE(op->RunLedSeq.Enabled());
    const bool pattern[] = {false, true, false, true, false, false, false, true};
    for (bool lit : pattern) {
        op->RunLedSeqTimer();
        EXPECT_EQ(op->RUNLED, lit);
    }

    // Once the latch clears the LED shows the run state again: decelerating
    // blinks, stopped is dark.
    s.Stop_Key_Pressed = false;
    s.Run_Forward = false;
    s.Stop_Request = true;
    op->RUNLED = false;
    op->OperatorLedTimerTimer();
    EXPECT_FALSE(op->RunLedSeq.Enabled());
    EXPECT_TRUE(op->RUNLED);
    op->OperatorLedTimerTimer();
    EXPECT_FALSE(op->RUNLED);
    s.Stop_Request = false;
    op->OperatorLedTimerTimer();
    EXPECT_FALSE(op->RUNLED);
}

TEST_F(OperatorDisplay, CutOffAlarmReturnsAfterTheAlarmTimerOnceDismissed)
{
    TSimulation_State &s = Simulation_State;
    // A safety switch opens: the drive raises the cut-off alarm at once.
    s.Safety_Input.Put(1, false);
    s.Terminal_Alarm = s.Alarm_Shown = true;
    Cycles(2);
    EXPECT_EQ(op->Lcd.EditText(7, 11), QStringLiteral(" BB  "));
    EXPECT_EQ(Line(4), QStringLiteral("Baseblock"));
    EXPECT_EQ(op->StatusLabel, QStringLiteral("Drive Alarm"));

    op->press(OperatorKey::Up); // dismisses, nothing else
    EXPECT_EQ(s.Operator_Screen, 0);
    Cycles(1);
    EXPECT_EQ(Line(1), QStringLiteral("Fref Ref (OPR)"));
    EXPECT_TRUE(sim->AlarmActiveTimer.Enabled());
    EXPECT_EQ(sim->AlarmActiveTimer.Interval(), 7500);

    sim->AlarmActiveTimerTimer(); // 7.5 s later, the switch still open
    Cycles(2);
    EXPECT_EQ(op->Lcd.EditText(7, 11), QStringLiteral(" BB  "));

    // Closed again and dismissed: the alarm stays away.
    s.Safety_Input.Put(1, true);
    s.Terminal_Alarm = false;
    op->press(OperatorKey::Esc);
    Cycles(2);
    EXPECT_FALSE(sim->AlarmActiveTimer.Enabled());
    EXPECT_EQ(Line(1), QStringLiteral("Fref Ref (OPR)"));
}

TEST_F(OperatorDisplay, DriveTickRaisesTheCutOffAndTheOperatorShowsIt)
{
    TSimulation_State &s = Simulation_State;
    s.Safety_Input.Put(2, false);
    sim->Tick();
    sim->Tick();
    EXPECT_EQ(op->Lcd.EditText(7, 11), QStringLiteral(" BB  "));
}

TEST_F(OperatorDisplay, StatusPanelDescribesWhatTheDisplayShows)
{
    TSimulation_State &s = Simulation_State;
    Row(s.Operator_Error_Table, 1, "oPE01", "Drive kVA Setting Error");
    Row(s.Operator_Error_Table, 10, "Hbb", "Safe Disable Signal Input");
    auto panel = [this] { return (op->StatusLabel + QLatin1Char('/') + op->InfoLabel).toStdString(); };

    // A simulated setting error, shown and then cleared.
    sim->OprAlarmButtonDown(1);
    sim->Tick();
    sim->Tick();
    EXPECT_EQ(op->Lcd.EditText(7, 11), QStringLiteral("OPE01"));
    EXPECT_EQ(panel(), "Drive Fault/Drive kVA Setting Error");
    sim->OprAlarmButtonUp();
    sim->Tick();

    // A safety switch opens: from the first cycle that shows "bb" on, the
    // panel names the alarm, not the old error.
    s.Safety_Input.Put(2, false);
    for (int k = 1; k <= 6; ++k) {
        sim->Tick();
        if (op->Lcd.EditText(7, 11) == QStringLiteral(" BB  "))
            EXPECT_EQ(panel(), "Drive Alarm/Baseblock") << k;
        else
            EXPECT_EQ(op->InfoLabel.indexOf(QStringLiteral("kVA")), -1) << k << " " << panel();
    }
    EXPECT_EQ(op->Lcd.EditText(7, 11), QStringLiteral(" BB  "));

    // Dismissed by a key: the display turns to the trip the open input holds.
    op->press(OperatorKey::Esc);
    for (int k = 1; k <= 3; ++k) {
        sim->Tick();
        if (op->Lcd.EditText(7, 11) == QStringLiteral(" HBB ")) {
            EXPECT_EQ(panel(), "Drive Fault/Safe Disable Signal Input") << k;
        }
    }
    EXPECT_EQ(op->Lcd.EditText(7, 11), QStringLiteral(" HBB "));
}

TEST_F(OperatorDisplay, EntryAcceptedLocksTheKeysAndLimitOverDoesNot)
{
    TSimulation_State &s = Simulation_State;
    s.Entry_Accepted_Count = 4;
    op->MainControl();
    EXPECT_EQ(op->Lcd.Comment(), QStringLiteral("Entry Accepted"));
    EXPECT_TRUE(op->LCDCommentTimer.Enabled());
    EXPECT_FALSE(op->Lcd.CommentVisible());
    const bool shown[] = {true, true, true, false};
    for (bool visible : shown) {
        op->LCDCommentTimerTimer();
        EXPECT_EQ(op->Lcd.CommentVisible(), visible);
        EXPECT_EQ(s.Operator_Locked, visible);
    }
    EXPECT_FALSE(op->LCDCommentTimer.Enabled());

    op->Select_Entry(accel);
    s.Operator_Screen = 14;
    s.Edit_Cursor = 0xC0;
    s.Limit_High_Count = 4;
    op->MainControl();
    EXPECT_EQ(op->Lcd.Comment(), QStringLiteral("(0.0~600.0)\rLimit Over"));
    op->LCDCommentTimerTimer();
    EXPECT_TRUE(op->Lcd.CommentVisible());
    EXPECT_FALSE(s.Operator_Locked);

    // On a screen without an editor the limit message is not shown.
    s.Operator_Screen = 4;
    op->Lcd.SetComment(QString());
    op->MainControl();
    EXPECT_TRUE(op->Lcd.Comment().isEmpty());
}

TEST_F(OperatorDisplay, RefusedEntryShowsTheWorkingValueTheMomentLimitOverEnds)
{
    TSimulation_State &s = Simulation_State;
    Edit_Above_The_Limit();
    const QString refused = op->Lcd.EditText(7, 11);
    op->press(OperatorKey::Enter);
    ASSERT_EQ(s.Limit_High_Count, 4);
    op->MainControl();
    ASSERT_EQ(op->Lcd.Comment(), QStringLiteral("(0.0~600.0)\rLimit Over"));
    for (int k = 0; k < 4; ++k)
        op->LCDCommentTimerTimer();
    ASSERT_FALSE(op->Lcd.CommentVisible());
    // What shows now is what the display cycle settles on: the working value.
    const QString atTheEnd = op->Lcd.EditText(7, 11);
    EXPECT_NE(atTheEnd, refused);
    op->MainControl();
    EXPECT_EQ(atTheEnd, op->Lcd.EditText(7, 11));
    EXPECT_EQ(P(accel).Value.Committed, 100);
}

// ENTER on a value above the limit answers with the limits and "Limit Over"
// at once: the display never shows the refused value on its own, not even
// until the next display cycle.
TEST_F(OperatorDisplay, RefusedEntryShowsLimitOverAtOnce)
{
    Edit_Above_The_Limit();
    ASSERT_FALSE(op->Lcd.CommentVisible());
    op->press(OperatorKey::Enter);
    EXPECT_EQ(op->Lcd.Comment(), QStringLiteral("(0.0~600.0)\rLimit Over"));
    EXPECT_TRUE(op->Lcd.CommentVisible());
    EXPECT_TRUE(op->LCDCommentTimer.Enabled());
    // The display cycle keeps it, and it goes with the fourth step of its timer.
    op->MainControl();
    EXPECT_TRUE(op->Lcd.CommentVisible());
    for (int k = 0; k < 3; ++k) {
        op->LCDCommentTimerTimer();
        EXPECT_TRUE(op->Lcd.CommentVisible()) << k;
    }
    op->LCDCommentTimerTimer();
    EXPECT_FALSE(op->Lcd.CommentVisible());
    EXPECT_EQ(P(accel).Value.Committed, 100);
}

TEST_F(OperatorDisplay, ScreensShowTheirTexts)
{
    TSimulation_State &s = Simulation_State;
    struct Case {
        int32_t screen;
        uint16_t cursor;
        QString line1, line2, line3, line4, line5;
        int32_t symbol;
    };
    const Case cases[] = {
        {1, 0, "Monitor Menu", "", "", "", "", SYMBOL_NONE},
        {2, 0, "Modified Const", "Modified", "1 Parameter", "", "", SYMBOL_NONE},
        {3, 0, "Quick Setting", "", "", "", "", SYMBOL_QUICKSETUP},
        {4, 0, "Programming", "", "", "", "", SYMBOL_PROGRAMMING},
        {5, 0, "Auto-Tuning", "", "", "", "", SYMBOL_AUTOTUNING},
        {18, 0, "Modified Const", "None Modified", "", "", "", SYMBOL_NONE},
        {14, 0xC0, "Accel Time 1", "", "", "(0.0 - 600.0)", "\"10.0 s\"", SYMBOL_NONE},
        {14, 0x400, "Unknown", "", "", "Accel Time 1", "", SYMBOL_NONE},
        {6, 0x10, "Freq Ref (d1-01)", "", "", "(0.0 - 600.0)", "\"10.0 s\"", SYMBOL_NONE},
    };
    ASSERT_EQ(Set_Parameter_Value(1, Drive(), accel, 200, false, false), 0);
    op->find_modified_parameters();
    for (const Case &c : cases) {
        op->Select_Entry(accel);
        s.Operator_Screen = c.screen;
        s.Edit_Cursor = c.cursor;
        op->MainControl();
        const QString lines[] = {c.line1, c.line2, c.line3, c.line4, c.line5};
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(op->Lcd.LineVisible(n) ? Line(n) : QString(), lines[n - 1]) << "screen " << c.screen << " line " << n;
        EXPECT_EQ(op->Lcd.Symbol(), c.symbol) << c.screen;
    }
    // The count of modified parameters; none reads "0 Parameters".
    op->Modified.Clear(-1);
    s.Operator_Screen = 2;
    op->MainControl();
    EXPECT_EQ(Line(3), QStringLiteral("0 Parameters"));
}

TEST_F(OperatorDisplay, DirectionLedsFollowTheRunSource)
{
    TSimulation_State &s = Simulation_State;
    struct Case {
        bool terminals;
        float output;
        bool reverseSelected;
        bool fwd, rev;
    };
    const Case cases[] = {
        {true, -0.002f, false, false, true}, {true, 0.0005f, true, false, false}, {true, 5.0f, true, true, false},
        {false, 5.0f, true, false, true},    {false, 0.0f, false, true, false},
    };
    for (const Case &c : cases) {
        s.SEQLED = c.terminals;
        s.Output_Frequency = c.output;
        s.Reverse_Selected = c.reverseSelected;
        op->MainControl();
        EXPECT_EQ(op->FWDLED, c.fwd) << c.output;
        EXPECT_EQ(s.REVLED, c.rev) << c.output;
    }
}

TEST_F(OperatorDisplay, PowerOffBlanksTheDisplay)
{
    TSimulation_State &s = Simulation_State;
    sim->Tick(); // the display cycle is part of the drive's tick
    EXPECT_FALSE(op->Lcd.OffVisible());
    EXPECT_EQ(Line(1), QStringLiteral("Fref Ref (OPR)"));
    s.MainPower = false;
    s.Operator_Screen = 4;
    s.Run_Forward = true;
    op->MainControl();
    EXPECT_TRUE(op->Lcd.OffVisible());
    EXPECT_EQ(s.Operator_Screen, 0);
    EXPECT_FALSE(s.Run_Forward);
    EXPECT_EQ(op->StatusLabel,
              QStringLiteral("Drive is currently turned Off, to turn the drive On click on the Main Power button."));
    EXPECT_FALSE(op->InfoMainLabel);
}

TEST_F(OperatorDisplay, ModeIndicatorTellsTheDriveWhenItShowsProgramming)
{
    TSimulation_State &s = Simulation_State;
    const struct {
        int32_t screen;
        bool fault;
        bool prg;
    } cases[] = {
        {0, false, false}, {1, false, false}, {2, false, true},   {4, false, true},  {6, false, false},
        {14, false, true}, {17, false, true}, {27, false, false}, {4, true, false}, // the fault screen shows DRV
    };
    for (const auto &c : cases) {
        s.Operator_Screen = c.screen;
        s.Fault_Active = s.Fault_Shown = c.fault;
        op->MainControl();
        EXPECT_EQ(s.Operator_Mode_PRG, c.prg) << c.screen << " fault " << c.fault;
    }
}

// The cycle runs every 10 ms; the keypad picture and the window repaint on
// the signal, so it comes only when an LED, the status line or the power of
// the displays changed.
TEST_F(OperatorDisplay, IndicatorsAreSignalledOnlyWhenTheyChange)
{
    TSimulation_State &s = Simulation_State;
    int signalCount = 0;
    QObject::connect(op.get(), &TOperator::indicatorsChanged, [&signalCount] { ++signalCount; });
    Cycles(1);
    EXPECT_EQ(signalCount, 1) << "the first cycle shows everything";
    const struct {
        const char *change;
        std::function<void()> apply;
        int expected;
    } cases[] = {
        {"nothing", [] {}, 0},
        {"local mode (LO/RE LED)", [&s] { s.Local_Mode = true; }, 1},
        {"another screen (status line)", [&s] { s.Operator_Screen = 4; }, 1},
        {"the same screen again", [&s] { s.Operator_Screen = 4; }, 0},
        {"main power off", [&s] { s.MainPower = false; }, 1},
        {"still off", [] {}, 0},
        {"power back", [&s] { s.MainPower = true; }, 1},
    };
    for (const auto &c : cases) {
        c.apply();
        signalCount = 0;
        Cycles(40); // past an ALM blink step
        EXPECT_EQ(signalCount, c.expected) << c.change;
    }
    // The LED timer signals the RUN LED only when it changes.
    signalCount = 0;
    op->OperatorLedTimerTimer();
    EXPECT_EQ(signalCount, 0);
    s.Run_Forward = true;
    op->OperatorLedTimerTimer();
    EXPECT_EQ(signalCount, 1);
    // After a reset of the display the next cycle shows everything again.
    signalCount = 0;
    op->Reset_Display();
    Cycles(1);
    EXPECT_EQ(signalCount, 1);
}
