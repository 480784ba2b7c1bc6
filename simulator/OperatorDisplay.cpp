// The display cycle of the simulated operator, run on every control tick
// after the drive has raised its own trips (cut-off, overload, external
// faults): the keypad LEDs, what the display shows and the status line; and
// the LED and message timers of the keypad.
#include "Operator.h"
#include "SimFaults.h"
#include "SimState.h"

#include <cmath>

namespace {
// Icon values of the screens.
enum : int32_t { T1_MODE = 1, T1_MONITOR = 2, T1_VERIFY = 3, T1_PRMSET = 4 };
enum : int32_t { T3_DRV = 1, T3_PRG = 2 };
enum : int32_t { B1_JOG = 1, B1_HELP = 2, B1_ARROW = 3, B1_HOME = 4 };
enum : int32_t { B2_FWD = 1 };
enum : int32_t { B3_DATA = 2, B3_ARROW = 3, B3_RESET = 4 };

} // namespace

void TOperator::MainControl()
{
    TSimulation_State &s = S();
    if (!s.MainPower) {
        Lcd.SetOffPanel(true);
        s.Operator_Screen = 0;
        s.DriveRunning = false;
        s.Run_Forward = s.Run_Reverse = false;
        FOUTLED = s.DRVLED = ALMLED = s.REVLED = FWDLED = RUNLED = STOPLED = false;
        s.SEQLED = s.REFLED = false;
        s.READYLED_MAIN = s.RUNLED_MAIN = s.REVLED_MAIN = s.FAULTLED_MAIN = false;
        s.RPM = 0;
        Displays_Powered = false;
        s.Output_Current = 0;
        StatusLabel = QStringLiteral(
            "Drive is currently turned Off, to turn the drive On click on the Main Power button.");
        InfoLabel.clear();
        InfoMainLabel = false;
        Signal_Indicators();
        return;
    }

    // Sources of the indicators; the displays on.
    Ref_Label_State = (s.Local_Mode || s.Keypad_Reference) ? 1 : 2;
    const bool keypadRun = s.Local_Mode || s.Keypad_Run;
    Seq_Label_State = keypadRun ? 1 : 2;
    FwdRev_Key_Label = keypadRun ? 1 : 0;
    Displays_Powered = true;
    Lcd.SetOffPanel(false);

    // The keypad LEDs.
    if (s.Operator_Screen != 2)
        FOUTLED = false;
    if (s.SEQLED) {
        s.REVLED = s.Output_Frequency < -0.001f;
        FWDLED = s.Output_Frequency > 0.001f;
    } else {
        s.REVLED = s.Reverse_Selected;
        FWDLED = !s.Reverse_Selected;
    }
    s.DRVLED = s.Operator_Screen >= 0 && s.Operator_Screen <= 5;
    s.LOCAL_REMOTE_LED = s.Local_Mode || s.Keypad_Reference;
    if (s.Fault_Active && s.Fault_Kind != 2)
        ALMLED = true;
    else if (!s.Fault_Active && !s.Terminal_Alarm && !s.Alarm_Button_Held && !s.EF_Alarm)
        ALMLED = false;

    // What the display shows, first match wins; the status line names it.
    Display_Shows shows = Display_Shows::Screen;
    if (s.Reset_Refused) {
        shows = Display_Shows::Refused_Reset;
        Draw_Message_Screen(QStringLiteral("Ext Run Active"), QStringLiteral("Cannot Reset"));
        ShowEditMessage(QStringLiteral("CrST"), 16);
    } else if (s.Fault_Shown) {
        // The row the user simulated (rows may share a code), else the first
        // row of the code in the table of the trip's kind.
        const Sim_Fault_Rec *row = Active_Fault_Entry();
        QString name = QStringLiteral("   --");
        if (row && s.Active_Fault_Code != 0) {
            name = row->Code.toUpper();
            Fault_Message_Text = row->Text;
        }
        Draw_Message_Screen(Fault_Message_Text, QString());
        ShowEditMessage(name, 15);
        shows = Display_Shows::Fault;
    } else if (Alarm_Screen_Due()) {
        shows = Display_Shows::Alarm;
        int16_t code = s.Simulated_Alarm_Code;
        // An open safety switch is the same cut-off as the inputs: baseblock.
        if ((s.Input_Word1 & 0xC0) || !s.Safety_Input.Get(1) || !s.Safety_Input.Get(2))
            code = 1;
        else if (s.Input_Word1 & 0x100)
            code = 26;
        else if (s.Input_Word3 & 0x10)
            code = 7;
        Lookup_Alarm_Code(code);
        Draw_Message_Screen(Alarm_Message_Text, QString());
        ShowEditMessage(Alarm_Name_Text, 16);
    } else {
        if (s.Terminal_Alarm)
            Sim.AlarmActiveTimer.Set_Enabled(true);
        if (s.SEQLED)
            Direction_Label = s.REVLED ? 2 : 1;
        else
            Direction_Label = s.Reverse_Selected ? 2 : 1;
        // The current screen, or the message over it.
        if (s.Fault_Active) {
            // Nothing is drawn now: the fault screen comes with the next cycle.
            s.Fault_Shown = true;
            shows = Display_Shows::Unchanged;
        } else if (s.Entry_Accepted_Count >= 1) {
            Lcd.SetComment(QStringLiteral("Entry Accepted"));
            LCDCommentTimer.Set_Enabled(true);
        } else if (Limit_Over_Due()) {
            Show_Limit_Over();
        } else {
            Draw_Screen();
        }
        if (s.Operator_Screen == 0)
            FormatLCDItem(0, 12);
    }

    // The ALM blink every 37th cycle, and the status line.
    if (LCDCommentTimer.Enabled()) {
        Alarm_Blink_Count = 0;
    } else if (Alarm_Blink_Count < 36) {
        ++Alarm_Blink_Count;
    } else {
        Alarm_Blink_Step();
        Alarm_Blink_Count = 0;
    }
    Status_Line(shows);
    // The drive takes no new run command from its terminals while the
    // display shows the programming mode.
    s.Operator_Mode_PRG = Lcd.SlotImage(TOP_3) == T3_PRG;
    Signal_Indicators();
}

TOperator::Indicators TOperator::Current_Indicators() const
{
    const TSimulation_State &s = Simulation_State;
    Indicators i;
    i.Run = RUNLED;
    i.Alarm = ALMLED;
    i.Forward = FWDLED;
    i.FrequencyOut = FOUTLED;
    i.Stop = STOPLED;
    i.Drive = s.DRVLED;
    i.Reverse = s.REVLED;
    i.Local = s.LOCAL_REMOTE_LED;
    i.FaultLine = FAULT_LINE;
    i.Powered = Displays_Powered;
    i.InfoMain = InfoMainLabel;
    i.Status = StatusLabel;
    i.Info = InfoLabel;
    return i;
}

void TOperator::Signal_Indicators()
{
    Indicators now = Current_Indicators();
    if (signalledOnce_ && now == signalled_)
        return;
    signalled_ = std::move(now);
    signalledOnce_ = true;
    emit indicatorsChanged();
}

bool TOperator::Alarm_Screen_Due() const
{
    const TSimulation_State &s = S();
    return s.Simulated_Alarm_Active || ((s.Alarm_Shown || s.EF_Alarm_Pending) && Sim.AlarmActiveTimer.Enabled());
}

void TOperator::Alarm_Blink_Step()
{
    TSimulation_State &s = S();
    const bool alarmShown = s.Alarm_Shown || s.Simulated_Alarm_Active || s.EF_Alarm_Pending;
    // The FAULT line stays while a fault or an alarm is present.
    FAULT_LINE = alarmShown || s.Fault_Active || s.Terminal_Alarm;
    if (s.Fault_Active)
        ALMLED = s.Fault_Kind != 2 ? true : !ALMLED;
    else if (s.Terminal_Alarm || s.Alarm_Button_Held || s.EF_Alarm) {
        if (s.Terminal_Alarm || alarmShown)
            ALMLED = !ALMLED;
    } else
        ALMLED = false;
}

// The labels under the keypad describe what the display shows this cycle: a
// fault or alarm held behind another screen (an alarm shown before the trip
// under it) leaves no stale text there.
void TOperator::Status_Line(Display_Shows shows)
{
    TSimulation_State &s = S();
    if (shows == Display_Shows::Unchanged) {
        return;
    } else if (shows == Display_Shows::Refused_Reset) {
        StatusLabel = QStringLiteral("Drive Fault");
        InfoLabel = QStringLiteral("Ext Run Active\rCannot Reset");
    } else if (shows == Display_Shows::Fault) {
        StatusLabel = QStringLiteral("Drive Fault");
        InfoLabel = Fault_Message_Text;
        // An error of the settings holds until they are changed, and no key
        // of the keypad changes them while it shows.
        if (s.Fault_Kind == 2 && !s.Operator_Error_Settings.isEmpty())
            InfoLabel += QStringLiteral("\nCaused by the setting of ") + s.Operator_Error_Settings +
                         QStringLiteral(". Change it in the project: close the simulator, change the setting and "
                                        "open the simulator again.");
    } else if (shows == Display_Shows::Alarm) {
        StatusLabel = QStringLiteral("Drive Alarm");
        InfoLabel = Alarm_Message_Text;
    } else {
        const QString range = QStringLiteral("\r\rRange: ") + Edit.Edit_Min_Text + QStringLiteral(" to ") +
                              Edit.Edit_Max_Text + QStringLiteral(" ");
        switch (s.Operator_Screen) {
        case 0: StatusLabel = QStringLiteral("Frequency Reference Display"); InfoLabel.clear(); break;
        case 1: StatusLabel = QStringLiteral("Monitor Display"); InfoLabel.clear(); break;
        case 2:
        case 16:
        case 18: StatusLabel = QStringLiteral("Modified Parameter"); InfoLabel.clear(); break;
        case 3:
        case 19: StatusLabel = QStringLiteral("Setup Group Parameters"); InfoLabel.clear(); break;
        case 4: StatusLabel = QStringLiteral("All Parameters"); InfoLabel.clear(); break;
        case 5: StatusLabel = QStringLiteral("Auto-Tuning"); InfoLabel.clear(); break;
        case 14: StatusLabel = QStringLiteral("Drive Parameters"); InfoLabel.clear(); break;
        case 27: StatusLabel = QStringLiteral("Drive Monitor"); InfoLabel.clear(); break;
        case 6:
        case 15:
        case 20: StatusLabel = QStringLiteral("Parameter Edit"); InfoLabel = range; break;
        case 17: StatusLabel = QStringLiteral("Edit Modified Parameter"); InfoLabel = range; break;
        default: break;
        }
    }
    InfoMainLabel = !InfoLabel.isEmpty();
}

void TOperator::Draw_Message_Screen(const QString &line4, const QString &line5)
{
    LcdScreen m;
    m.Top1 = T1_MODE;
    m.Top3 = T3_DRV;
    m.Bottom2 = Direction_Label;
    m.Bottom3 = B3_RESET;
    m.Lines[3] = line4;
    m.LineVisible[3] = true;
    m.Lines[4] = line5;
    m.LineVisible[4] = !line5.isEmpty();
    m.EditPanel = 1;
    Lcd.UpdateLCDScreen(m);
}

void TOperator::Edit_Screen_Lines(LcdScreen &m) const
{
    const TSimulation_State &s = Simulation_State;
    const PRM_Rec *p = Shown_Parameter();
    const QString name = p ? p->OperatorText : QString();
    if (s.Edit_Cursor == 0x400)
        m.Lines[0] = Edit.Group_Text;
    else if (s.Edit_Cursor == 0x200)
        m.Lines[0] = Edit.Group_Text2;
    else
        m.Lines[0] = s.Operator_Screen == 6 ? QStringLiteral("Freq Ref (d1-01)") : name;
    m.LineVisible[0] = true;
    m.LineVisible[3] = m.LineVisible[4] = true;
    const int32_t kind = p ? p->EditType % 1000 : 0;
    const bool list = p && Get_Scriptable_Integer(p->SelectID, 1) != 0;
    if (s.Edit_Cursor == 0x400 || s.Edit_Cursor == 0x200) {
        m.Lines[3] = name;
    } else if (kind == 1 || (kind != 2 && kind != 3 && !list)) {
        m.Lines[3] = QStringLiteral("(") + Edit.LCD_Param_Info.MinText + QStringLiteral(" - ") +
                     Edit.LCD_Param_Info.MaxText + QStringLiteral(")");
        m.Lines[4] = QLatin1Char('"') + Edit.Default_Param_Info.ValueText + Edit.Default_Param_Info.UnitBlank +
                     QLatin1Char('"');
    } else {
        m.Lines[3] = Edit.LCD_Param_Info.SelectionText;
    }
}

void TOperator::Draw_Screen()
{
    TSimulation_State &s = S();
    LcdScreen m;
    const int32_t screen = s.Operator_Screen;
    auto menu = [&](const QString &title, int32_t symbol) {
        m.Top1 = T1_MODE;
        m.Top3 = T3_PRG;
        m.Bottom1 = B1_HELP;
        m.Bottom2 = B2_FWD;
        m.Bottom3 = B3_DATA;
        m.Lines[0] = title;
        m.LineVisible[0] = true;
        m.Symbol = symbol;
    };
    // The home, monitor-menu and monitor screens: a title, a monitor line
    // pair, the value panel; items of the pair before, the value after.
    auto monitors = [&](int first, int32_t top1, int32_t bottom2, int32_t bottom3, const QString &title, int32_t after) {
        FormatLCDItem(0, first == 0 ? 10 : 13);
        FormatLCDItem(0, first == 0 ? 11 : 14);
        m.Top1 = top1;
        m.Top3 = T3_DRV;
        m.Top4 = 1;
        m.Bottom1 = B1_JOG;
        m.Bottom2 = bottom2;
        m.Bottom3 = bottom3;
        m.Lines[0] = title;
        m.LineVisible[0] = true;
        m.Monitor1 = Line_Info[first].ValueText;
        m.Monitor2 = Line_Info[first + 1].ValueText;
        m.MonitorAlign = 0;
        m.MonitorVisible = true;
        m.EditPanel = 1;
        m.Separator2 = 1;
        m.Seq = Seq_Label_State;
        m.Ref = Ref_Label_State;
        Lcd.UpdateLCDScreen(m);
        if (after >= 0)
            FormatLCDItem(0, after);
    };
    switch (screen) {
    case 0: {
        QString title = QStringLiteral("Fref Ref (OPR)");
        if (!s.Local_Mode && !s.Keypad_Reference) {
            static const QString sources[] = {QStringLiteral("Fref Ref (OPR)"), QStringLiteral("Fref Ref (AI)"),
                                              QStringLiteral("Fref Ref (COM)"), QStringLiteral("Fref Ref (OPT)"),
                                              QStringLiteral("Fref Ref (RP)")};
            title = (s.Reference_Source >= 0 && s.Reference_Source <= 4) ? sources[s.Reference_Source]
                                                                         : QStringLiteral("Fref Ref (AI)");
        }
        // Item 12 follows in the display cycle, also under a message.
        monitors(2, T1_MODE, Direction_Label, FwdRev_Key_Label, title, -1);
        return;
    }
    case 1: monitors(0, T1_MODE, B2_FWD, FwdRev_Key_Label, QStringLiteral("Monitor Menu"), 4); return;
    case 27: {
        const MON_Rec *mon = Active_Drive().Monitor(s.Monitor_Index);
        monitors(0, T1_MONITOR, B2_FWD, 0,
                 (s.Edit_Cursor == 0x200 || !mon) ? QStringLiteral("Monitor") : mon->OperatorText, 5);
        return;
    }
    case 2: {
        menu(QStringLiteral("Modified Const"), SYMBOL_NONE);
        const int32_t n = Modified_Count();
        m.Lines[1] = QStringLiteral("Modified");
        m.Lines[2] = n == 1 ? QStringLiteral("1 Parameter") : QString::number(n) + QStringLiteral(" Parameters");
        m.LineVisible[1] = m.LineVisible[2] = true;
        break;
    }
    case 3: menu(QStringLiteral("Quick Setting"), SYMBOL_QUICKSETUP); break;
    case 4: menu(QStringLiteral("Programming"), SYMBOL_PROGRAMMING); break;
    case 5: menu(QStringLiteral("Auto-Tuning"), SYMBOL_AUTOTUNING); break;
    case 18:
        menu(QStringLiteral("Modified Const"), SYMBOL_NONE);
        m.Lines[1] = QStringLiteral("None Modified");
        m.LineVisible[1] = true;
        break;
    case 6:
    case 14:
    case 15:
    case 16:
    case 17:
    case 19:
    case 20: {
        if (screen == 6) {
            m.Top1 = T1_MONITOR;
            m.Top3 = T3_DRV;
            m.Top4 = 1;
        } else {
            m.Top1 = (screen == 14 || screen == 15) ? T1_PRMSET : T1_VERIFY;
            m.Top3 = T3_PRG;
        }
        const bool list = screen == 16 || screen == 19;
        m.Bottom1 = list ? B1_HOME : B1_ARROW;
        m.Bottom2 = B2_FWD;
        m.Bottom3 = list ? B3_DATA : B3_ARROW;
        m.EditPanel = 1;
        m.Separator1 = 1;
        if (screen == 6)
            FormatLCDItem(s.Edit_Value, 3);
        else if (screen == 14 || list)
            FormatLCDItem(0, 1);
        else
            FormatLCDItem(s.Edit_Value, 2);
        Edit_Screen_Lines(m);
        break;
    }
    default: return;
    }
    Lcd.UpdateLCDScreen(m);
}

// ---------------------------------------------------------------------------
// Timers.

void TOperator::OperatorLedTimerTimer()
{
    TSimulation_State &s = S();
    if (s.Stop_Key_Pressed) {
        RunLedSeq.Set_Enabled(true);
        return;
    }
    RunLedSeq.Set_Enabled(false);
    if (s.Input_Word3 & 0x10)
        RUNLED = s.Stop_Request ? false : !RUNLED;
    else if (s.Stop_Request)
        RUNLED = !RUNLED;
    else
        RUNLED = s.Run_Forward || s.Run_Reverse;
    Signal_Indicators();
}

bool TOperator::Limit_Over_Due() const
{
    const TSimulation_State &s = S();
    return TOperator::Is_Edit_Screen(s.Operator_Screen) && (s.Limit_High_Count >= 1 || s.Limit_Low_Count >= 1) &&
           s.Entry_Accepted_Count < 1 && !s.Reset_Refused && !s.Fault_Shown && !s.Fault_Active && !Alarm_Screen_Due();
}

// The message shows from the moment the entry is refused: the screen under it
// still holds the refused value, which the display never shows on its own.
void TOperator::Show_Limit_Over()
{
    Lcd.SetComment(QStringLiteral("(") + Edit.Edit_Min_Text + QStringLiteral("~") + Edit.Edit_Max_Text +
                   QStringLiteral(")\rLimit Over"));
    Lcd.SetCommentVisible(true);
    LCDCommentTimer.Set_Enabled(true);
}

void TOperator::RunLedSeqTimer()
{
    static constexpr bool pattern[6] = {false, true, false, true, false, false};
    int32_t &step = S().RunLed_Step;
    if (step < 0 || step > 5)
        step = 0;
    RUNLED = pattern[step];
    step = step >= 5 ? 0 : step + 1;
    Signal_Indicators();
}

void TOperator::LCDCommentTimerTimer()
{
    TSimulation_State &s = S();
    int32_t *count = nullptr;
    if (s.Limit_High_Count > 0)
        count = &s.Limit_High_Count;
    else if (s.Limit_Low_Count > 0)
        count = &s.Limit_Low_Count;
    else if (s.Entry_Accepted_Count > 0) {
        count = &s.Entry_Accepted_Count;
        s.Operator_Locked = true;
    }
    const bool last = s.Limit_High_Count + s.Limit_Low_Count + s.Entry_Accepted_Count == 1;
    if (count) {
        --*count;
        // The screen under the message still shows the edited value (a
        // refused one after "Limit Over"): redraw it before the message goes
        // so the working value shows at once, not one cycle later.
        if (last && !s.Reset_Refused && !s.Fault_Shown && !s.Fault_Active && !Alarm_Screen_Due())
            Draw_Screen();
        Lcd.SetCommentVisible(*count > 0);
    }
    if (s.Limit_High_Count == 0 && s.Limit_Low_Count == 0 && s.Entry_Accepted_Count == 0) {
        s.Operator_Locked = false;
        LCDCommentTimer.Set_Enabled(false);
    }
}
