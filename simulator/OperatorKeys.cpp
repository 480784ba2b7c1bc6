// The keys of the simulated operator and its screen state machine: menus,
// the navigation lists behind them, the value editor and the commit of an
// edited value through the one set operation of the data core.
#include "DrvDatabase.h"
#include "Operator.h"
#include "ParamValues.h"
#include "SimState.h"

#include <QCoreApplication>
#include <cmath>
#include <optional>

namespace {
// Compares two code characters with letter case ignored, so a lowercase and an uppercase letter or
// group character count as the same entry in every list search below.
bool Same_Letter(QChar a, QChar b) { return a.toUpper() == b.toUpper(); }

// Fills list with the characters get gives for records 1..count, each one
// that differs (letter case counting) from the one appended last; get gives
// nothing for a record that takes no part.
template <typename Get>
void Collect_Runs(Nav_List<QChar> &list, int32_t count, Get get)
{
    list.Clear();
    // The first character appended is compared against a default QChar. Only repeats that directly
    // follow are dropped: records giving A, A, B, A fill the list with A, B, A.
    QChar last;
    for (int32_t i = 1; i <= count; ++i) {
        const std::optional<QChar> c = get(i);
        if (!c || *c == last)
            continue;
        // A false return from Append ends the fill early; the characters already appended stay and
        // the list is still closed below.
        if (!list.Append(*c))
            break;
        last = *c;
    }
    // Close runs on both the normal and the early exit, so the list is always finished the same
    // way.
    list.Close();
}

// Fills list with the distinct characters (letter case ignored) get gives for
// the parameters that may be named by a parameter-code value; position 0 is
// "-", no parameter.
template <typename Get>
void Collect_Distinct(Nav_List<QChar> &list, int32_t first, const Drive_Prm_Array &d, Get get)
{
    // User records are scanned from the second one and mapped through User_Param_Index. Unlike
    // Collect_Runs, this is a full uniqueness test: records giving A, b, a, B add only A and b.
    list.Clear(QLatin1Char('-'));
    for (int32_t k = 2; k <= d.UserParamCount; ++k) {
        const PRM_Rec *p = d.Parameter(User_Param_Index(d, k));
        const std::optional<QChar> c = p ? get(*p) : std::nullopt;
        if (!c)
            continue;
        bool seen = false;
        // The search starts at position 1, so the "-" at position 0 never hides a character.
        for (int32_t i = 1; i <= list.Count(); ++i)
            seen = seen || Same_Letter(list.At(i), *c);
        if (!seen && !list.Append(*c))
            break;
    }
    // The first selectable position goes to Close. Build_Code_Letters passes 0 and
    // Build_Code_Groups passes 1.
    list.Close(first);
}

// Cursor values of the lists: the code letter, the group digit, the number,
// the whole code.
constexpr uint16_t CURSOR_LETTER = 0x400, CURSOR_GROUP = 0x200, CURSOR_NUMBER = 0xC0, CURSOR_CODE = 0x7C0;
} // namespace

// Wires the operator into the simulator. The hooks and timer handlers capture this, and the
// destructor clears the simulator's hooks again.
TOperator::TOperator(TSimulator &sim, QObject *parent) : QObject(parent), Sim(sim)
{
    // The simulator calls MainControl on each control tick, which runs the display cycle of this
    // operator.
    Sim.MainControl = [this] { MainControl(); };
    // A power change redraws every line on the next cycle and starts the
    // monitors and the modified list afresh.
    Sim.Init_Monitor_Screen = [this] {
        // Order matters: the line caches are cleared first so every line redraws, then the monitor
        // lists are rebuilt, then the modified-parameter list is rebuilt from the new values.
        Lcd.ResetLineCaches();
        Init_Monitor_Screen();
        find_modified_parameters();
    };
    // Lets the repeat timers handle pending application events before each repeated step.
    ProcessMessages = [] { QCoreApplication::processEvents(); };
    Nav_Letters.Clear();
    Nav_Groups.Clear();
    // The integer lists start out empty with -1 at position 0; the character lists use the default
    // or "-".
    Nav_Numbers.Clear(-1);
    Modified.Clear(-1);
    Quick.Clear(-1);
    Mon_Letters.Clear();
    Mon_Groups.Clear();
    Mon_List.Clear(-1);
    Code_Letters.Clear(QLatin1Char('-'));
    Code_Groups.Clear(QLatin1Char('-'));
    Code_Numbers.Clear(-1);
    // Code_Params runs parallel to Code_Numbers, so its position 0 also holds -1.
    Code_Params = {-1};

    LCDCommentTimer.OnTimer = [this] { LCDCommentTimerTimer(); };
    OperatorLedTimer.OnTimer = [this] { OperatorLedTimerTimer(); };
    RunLedSeq.OnTimer = [this] { RunLedSeqTimer(); };
    LCD_Blink_Timer.OnTimer = [this] { LCD_Blink_TimerTimer(); };
    // While UP is held, each firing first lets pending events run and then performs one UP step
    // exactly as a single key press would.
    RepeatTimerUp.OnTimer = [this] {
        if (ProcessMessages)
            ProcessMessages();
        UpKey_LCD_Click();
    };
    // Same as the UP repeat, but each firing performs one DOWN step.
    RepeatTimerDown.OnTimer = [this] {
        if (ProcessMessages)
            ProcessMessages();
        Downkey_LCD_Click();
    };
}

TOperator::~TOperator()
{
    // The hooks are cleared here so the simulator does not call into this object after it is
    // destroyed through the lambdas that captured this.
    Sim.MainControl = nullptr;
    Sim.Init_Monitor_Screen = nullptr;
}

// ---------------------------------------------------------------------------
// Key handlers.

void TOperator::press(OperatorKey key)
{
    // Turns a keypad key into the handler the on-screen button would call.
    switch (key) {
    case OperatorKey::Up: UpKey_LCD_Click(); break;
    case OperatorKey::Down: Downkey_LCD_Click(); break;
    case OperatorKey::Esc: EscKey_LCD_Click(); break;
    case OperatorKey::LeftReset: LeftKey_LCD_Click(); break;
    case OperatorKey::Enter: EnterKey_LCD_Click(); break;
    case OperatorKey::F1: F1KeyClick(); break;
    case OperatorKey::F2: F2KeyClick(); break;
    case OperatorKey::LoRe: LOREKEYClick(); break;
    case OperatorKey::Run:
        // RUN runs the press step and then the click step, in the same order as a mouse press on
        // the button.
        RunKeyMouseDown();
        RunKeyClick();
        break;
    case OperatorKey::Stop: StopKeyClick(); break;
    }
}

void TOperator::Dismiss_Alarm()
{
    // Once the flag is cleared and the timer stopped, Alarm_Screen_Due stays true only while a
    // simulated alarm is active.
    S().Alarm_Shown = false;
    Sim.AlarmActiveTimer.Set_Enabled(false);
}

// UP, DOWN and ENTER never interleave with a tick: the tick waits until the
// key is handled. A tick that was not running (the window hidden) is not
// started by a key.
bool TOperator::Key_Start(bool clearFault)
{
    // Power off, or the lock set while "Entry Accepted" counts down, refuses the key before the
    // tick is touched.
    if (!S().MainPower || S().Operator_Locked)
        return false;
    // The tick's state is remembered so Key_End restarts it only if it was running before.
    tickWasRunning_ = Sim.ControlLoopTimer.Enabled();
    Sim.ControlLoopTimer.Set_Enabled(false);
    // UP and DOWN on the home screen also clear a shown fault; ENTER passes false and leaves it.
    if (clearFault && S().Operator_Screen == 0)
        S().Fault_Shown = false;
    // A shown alarm uses up the key press: the alarm is dismissed, the tick is restored, and false
    // tells the caller to do nothing else.
    if (S().Alarm_Shown) {
        Dismiss_Alarm();
        Key_End();
        return false;
    }
    return true;
}

// Must pair with a Key_Start that returned true. Every caller calls it only in that case.
void TOperator::Key_End()
{
    if (tickWasRunning_)
        Sim.ControlLoopTimer.Set_Enabled(true);
}

void TOperator::UpKey_LCD_Click()
{
    // The key reaches the state machine only between Key_Start and Key_End, while the control tick
    // is stopped.
    if (Key_Start(true)) {
        OperatorKeyControl(KEY_UP);
        Key_End();
    }
}

void TOperator::Downkey_LCD_Click()
{
    if (Key_Start(true)) {
        OperatorKeyControl(KEY_DOWN);
        Key_End();
    }
}

void TOperator::EnterKey_LCD_Click()
{
    if (Key_Start(false)) {
        OperatorKeyControl(KEY_ENTER);
        Key_End();
    }
}

// ESC does not stop the tick. Like the other keys, it is refused when the power is off or the
// operator is locked, and it only dismisses a shown alarm.
void TOperator::EscKey_LCD_Click()
{
    if (!S().MainPower || S().Operator_Locked)
        return;
    if (S().Alarm_Shown)
        Dismiss_Alarm();
    else
        OperatorKeyControl(KEY_ESC);
}

void TOperator::LeftKey_LCD_Click()
{
    // The same key is LEFT in the editors and RESET when a trip is present.
    TSimulation_State &s = S();
    if (!s.MainPower || s.Operator_Locked)
        return;
    if (s.Alarm_Shown) {
        Dismiss_Alarm();
        return;
    }
    // A fault of kind 2 is not reset here, because it comes from the settings. That case falls
    // through to the LEFT handling of the current screen.
    if (s.Fault_Active && s.Fault_Kind != 2) {
        // RESET; refused (and the refusal shown for five seconds) while a run
        // command is still held.
        if (Sim.Keypad_Reset())
            Sim.Cycle_Run_Command_Message_Timer.Set_Enabled(false);
        return;
    }
    // The state machine maps LEFT to a cursor move in the editors and the monitor display.
    OperatorKeyControl(KEY_LEFT);
}

void TOperator::F1KeyClick()
{
    // F1 and F2 check only the power, not the lock or a shown alarm.
    if (S().MainPower)
        OperatorKeyControl(KEY_F1);
}

void TOperator::F2KeyClick()
{
    if (S().MainPower)
        OperatorKeyControl(KEY_F2);
}

void TOperator::UpKeyMouseDown()
{
    if (S().MainPower) {
        // While the button is held, UP repeats every 150 ms. The first repeat also comes only
        // after one interval.
        RepeatTimerUp.Set_Interval(150);
        RepeatTimerUp.Set_Enabled(true);
    }
}

void TOperator::UpKeyMouseUp()
{
    if (S().MainPower) {
        // Releasing stops the repeat and puts the interval back to 150 ms for the next press.
        RepeatTimerUp.Set_Enabled(false);
        RepeatTimerUp.Set_Interval(150);
    }
}

void TOperator::DownkeyMouseDown()
{
    if (S().MainPower) {
        // DOWN repeats every 150 ms in the same way as UP.
        RepeatTimerDown.Set_Interval(150);
        RepeatTimerDown.Set_Enabled(true);
    }
}

void TOperator::DownkeyMouseUp()
{
    if (S().MainPower) {
        RepeatTimerDown.Set_Enabled(false);
        RepeatTimerDown.Set_Interval(150);
    }
}

void TOperator::LOREKEYClick()
{
    TSimulation_State &s = S();
    if (!s.MainPower || s.Operator_Locked)
        return;
    // On a fault or refused-reset screen, this key only clears the refusal and its message timer,
    // and nothing is switched.
    if (s.Reset_Refused || s.Fault_Shown) {
        Sim.Cycle_Run_Command_Message_Timer.Set_Enabled(false);
        s.Reset_Refused = false;
        return;
    }
    if (s.Alarm_Shown) {
        Dismiss_Alarm();
        return;
    }
    float keyFunction = 0;
    // Reads the parameter with letter o, group 2 and number 1. If it cannot be read, the key does
    // nothing.
    if (!Read_Drive_Parameter(QLatin1Char('o'), QLatin1Char('2'), 1, keyFunction))
        return;
    // A value of 0 turns the key off, and the mode never changes while a run command is held.
    if (Round_To_Raw(keyFunction) == 0 || s.Run_Forward || s.Run_Reverse)
        return;
    // Switching works only from the home screen and the monitor menu.
    if (s.Operator_Screen != 0 && s.Operator_Screen != 1)
        return;
    s.Local_Mode = !s.Local_Mode;
    // Leaving local mode resets the selected direction to forward.
    if (!s.Local_Mode)
        s.Reverse_Selected = false;
}

void TOperator::RunKeyMouseDown()
{
    TSimulation_State &s = S();
    // The direction is taken from the keypad selection unless SEQLED is on. This step checks
    // neither the lock nor the local mode.
    if (!s.MainPower || s.SEQLED)
        return;
    s.Run_Reverse = s.Reverse_Selected;
    s.Run_Forward = !s.Reverse_Selected;
}

void TOperator::RunKeyClick()
{
    TSimulation_State &s = S();
    if (s.Operator_Locked || !s.MainPower)
        return;
    if (s.Alarm_Shown) {
        Dismiss_Alarm();
        return;
    }
    // A run from the keypad counts only in local mode or with keypad run selected. It also clears
    // any pending stop request.
    if (s.Local_Mode || s.Keypad_Run) {
        // The run goes in the selected direction only.
        s.Stop_Request = false;
        s.Run_Reverse = s.Reverse_Selected;
        s.Run_Forward = !s.Reverse_Selected;
    }
}

void TOperator::StopKeyClick()
{
    TSimulation_State &s = S();
    if (s.Operator_Locked)
        return;
    // The flag is set even with the power off. The LED timer then hands the RUN LED to its blink
    // sequence.
    s.Stop_Key_Pressed = true;
    if (!s.MainPower)
        return;
    if (s.Alarm_Shown) {
        Dismiss_Alarm();
        return;
    }
    // Clearing both run flags drops the run command. While Stop_Request holds, the LED timer
    // toggles the RUN LED.
    s.Stop_Request = true;
    s.Run_Forward = s.Run_Reverse = false;
}

// ---------------------------------------------------------------------------
// Parameter selection and the editor's cursor.

bool TOperator::Select_Code(QChar letter, QChar digit, int32_t number)
{
    TSimulation_State &s = S();
    int32_t value = 0;
    // If the code cannot be selected, Edit_Value is zeroed and no code selection is built.
    if (!Select_Edit_Parameter(letter, digit, number, value, Edit)) {
        s.Edit_Value = 0;
        return false;
    }
    s.Edit_Value = value;
    if (Edit_Kind() == 3) {
        // A value that names another parameter: the code selection starts on
        // the parameter it names, or on "-----".
        StartCodeSelection();
        const PRM_Rec *t = Active_Drive().Parameter(Edit.Referenced_Parameter);
        // Position 0 of each code list is "-", so an unknown or missing target leaves the
        // selection on "-----".
        Code_Letters.Index = Code_Groups.Index = Code_Numbers.Index = 0;
        if (t) {
            // Position 0 is skipped so the "-" entry is never matched as a letter.
            for (int i = Code_Letters.First; i <= Code_Letters.Last; ++i)
                if (i >= 1 && Same_Letter(Code_Letters.At(i), t->CodeLetter))
                    Code_Letters.Index = i;
            // The group list must be rebuilt for the found letter before it is searched, and the
            // number list for the letter and group. Searching the old lists would point into
            // another letter.
            Build_Code_Groups(t->CodeLetter);
            for (int i = 1; i <= Code_Groups.Last; ++i)
                if (Same_Letter(Code_Groups.At(i), t->CodeDigit))
                    Code_Groups.Index = i;
            Build_Code_Numbers(t->CodeLetter, t->CodeDigit);
            for (int i = 1; i <= Code_Numbers.Last; ++i)
                if (Code_Numbers.At(i) == t->CodeNumber)
                    Code_Numbers.Index = i;
        }
    }
    return true;
}

bool TOperator::Select_Entry(int32_t parameter)
{
    const PRM_Rec *p = Active_Drive().Parameter(parameter);
    if (!p)
        return false;
    // Selection goes through the parameter's code, so an index that does not exist selects nothing
    // and returns false.
    return Select_Code(p->CodeLetter, p->CodeDigit, p->CodeNumber);
}

bool TOperator::Start_Cursor(uint16_t &cursor) const
{
    const PRM_Rec *p = Shown_Parameter();
    if (!p)
        return false;
    // The kind is the low three decimal digits of EditType. For example, 2003 gives kind 3.
    const int32_t kind = p->EditType % 1000;
    const int32_t w = Edit.Selected_Param_Info.Width;
    // Kinds 1 and 3 start on the 0x10 field whatever the width.
    if (kind == 1 || kind == 3) {
        cursor = 0x10;
        return true;
    }
    // Any other kind needs a width from 1 to 5. Otherwise the caller's cursor is left unchanged.
    if (w < 1 || w > 5)
        return false;
    if (kind == 2 || Get_Scriptable_Integer(p->SelectID, 1) >= 1) {
        // Selection values take their start from this table: width 1 gives 0x08, width 4 gives
        // 0x1E, and width 5 gives 0.
        static constexpr uint16_t fields[] = {0x08, 0x18, 0x1C, 0x1E, 0};
        cursor = fields[w - 1];
    } else {
        // Numbers start on the leftmost digit, one bit per digit. Width 3 gives 1 << 2 = 0x04.
        cursor = static_cast<uint16_t>(1u << (w - 1));
    }
    return true;
}

void TOperator::Cursor_Right()
{
    uint16_t &c = S().Edit_Cursor;
    const int32_t kind = Edit_Kind();
    if (kind == 1) {
        // Kind 1 walks 0x10, 0x08, 0x04, 0x02, 0x01, then wraps to 0x10. Any other value restarts
        // at 0x10.
        c = (c == 0x10 || c == 0x08 || c == 0x04 || c == 0x02) ? c >> 1 : 0x10;
    } else if (kind == 3) {
        // Kind 3 cycles 0x10, 0x08, 0x03 and back to 0x10.
        c = c == 0x10 ? 0x08 : c == 0x08 ? 0x03 : 0x10;
    } else if (kind != 2 && !Shown_Has_Selection()) {
        const int32_t w = std::clamp(Edit.Selected_Param_Info.Width, 1, 5);
        const uint16_t leftmost = static_cast<uint16_t>(1u << (w - 1));
        // The cursor counts as inside the field only if it is a single bit no higher than the
        // leftmost digit. Anything else restarts at the leftmost digit.
        const bool inField = c >= 1 && c <= leftmost && (c & (c - 1)) == 0;
        // With width 3, the cursor moves 0x04, 0x02, 0x01 and then wraps back to 0x04. Kind 2 and
        // selection lists keep the cursor where it is.
        c = (inField && c > 1) ? c >> 1 : leftmost;
    }
}

void TOperator::Cursor_Left()
{
    uint16_t &c = S().Edit_Cursor;
    const int32_t kind = Edit_Kind();
    const int32_t screen = S().Operator_Screen;
    // The frequency reference editor, and kind 1 on the quick-setting editor, are tested before
    // the kind. On those screens the cursor moves 0x01 up to 0x10 and then wraps to 0x01.
    if (screen == 6 || (screen == 20 && kind == 1)) {
        c = (c == 0x01 || c == 0x02 || c == 0x04 || c == 0x08) ? c << 1 : 0x01;
    } else if (kind == 3) {
        // Kind 3 runs the cycle of Cursor_Right in reverse: 0x03, 0x08, 0x10, 0x03.
        c = c == 0x03 ? 0x08 : c == 0x08 ? 0x10 : 0x03;
    } else if (kind != 1 && kind != 2 && !Shown_Has_Selection()) {
        const int32_t w = std::clamp(Edit.Selected_Param_Info.Width, 1, 5);
        const uint16_t leftmost = static_cast<uint16_t>(1u << (w - 1));
        const bool inField = c >= 1 && c < leftmost && (c & (c - 1)) == 0;
        // Unlike the right move, this one stops at the leftmost digit. With width 3, 0x01 goes to
        // 0x02 and then 0x04, where it stays.
        c = inField ? c << 1 : leftmost;
    }
}

void TOperator::Open_Editor(int32_t screen)
{
    TSimulation_State &s = S();
    // The programming list reselects its current code, so the editor opens on the entry that list
    // shows.
    if (s.Operator_Screen == 14)
        Select_Code(Nav_Letter, Nav_Group, Nav_Numbers.Current());
    const PRM_Rec *p = Shown_Parameter();
    // A parameter whose Changeflg is 0 cannot be opened while the drive runs. Every refusal leaves
    // the screen and the cursor as they were.
    if (!p || (s.DriveRunning && p->Changeflg == 0))
        return;
    uint16_t cursor = s.Edit_Cursor;
    if (!Start_Cursor(cursor))
        return;
    s.Edit_Cursor = cursor;
    s.Operator_Screen = screen;
}

void TOperator::Commit()
{
    TSimulation_State &s = S();
    const int32_t screen = s.Operator_Screen;
    Drive_Prm_Array &d = Active_Drive();
    PRM_Rec *p = d.Parameter(s.Current_Parameter);
    bool accepted = false;
    // The editor's own range is checked before anything is stored. A count of 4 keeps "Limit Over"
    // up for four ticks of LCDCommentTimer, one decrement per tick.
    if (s.Edit_Value < s.Edit_Min) {
        s.Limit_Low_Count = 4;
    } else if (s.Edit_Value > s.Edit_Max) {
        s.Limit_High_Count = 4;
    } else if (screen == 15 && p && p->fixed_id == 5) {
        // The initialization code is never stored: 2220 and 3330 restore the
        // defaults and preset the first two input terminals.
        const int32_t code = s.Edit_Value;
        // 1110 is accepted without any change.
        if (code == 1110) {
            accepted = true;
        } else if ((code == 2220 || code == 3330) && DDB && DDB->Restore_Default_Values(Active_Drive_Slot)) {
            s.InitMode = code;
            // Two terminal parameters, found by special roles 2000 and 2001, get these values, and
            // the values also become their defaults. Because they then match their defaults, they
            // are not listed as modified.
            const int32_t presets[2] = {code == 2220 ? 0x40 : 0x0F, code == 2220 ? 0x41 : 0x0F};
            const int32_t roles[2] = {2000, 2001};
            for (int k = 0; k < 2; ++k) {
                const int32_t i = d.Special_Position(roles[k]);
                if (PRM_Rec *h = d.Parameter(i)) {
                    Set_Parameter_Value(Active_Drive_Slot, d, i, presets[k], false, false);
                    Init_Scriptable_Integer(h->DefVal, presets[k]);
                }
            }
            find_modified_parameters();
            accepted = true;
        }
    } else {
        // Any other parameter is stored through the data core, which reports below-minimum and
        // above-maximum values in the same way as the check above.
        switch (Set_Parameter_Value(Active_Drive_Slot, d, s.Current_Parameter, s.Edit_Value, false, false)) {
        case SET_OK: accepted = true; break;
        case SET_BELOW_MIN: s.Limit_Low_Count = 4; break;
        case SET_ABOVE_MAX: s.Limit_High_Count = 4; break;
        default: break; // not in the list, or the dependencies refused it: nothing is written
        }
    }
    if (accepted) {
        s.Entry_Accepted_Count = 4;
        // The editor shows the stored value from now on.
        Select_Entry(s.Current_Parameter);
    }
    // Each editor returns to its list whether or not the value was taken. Only the frequency
    // reference editor stays open after a refusal, so the value can be corrected.
    switch (screen) {
    case 15:
        s.Operator_Screen = 14;
        s.Edit_Cursor = CURSOR_NUMBER;
        break;
    case 17:
        s.Operator_Screen = 16;
        s.Edit_Cursor = CURSOR_CODE;
        break;
    case 20:
        s.Operator_Screen = 19;
        s.Edit_Cursor = CURSOR_CODE;
        break;
    case 6:
        if (accepted) {
            s.Operator_Screen = 0;
            s.Edit_Cursor = CURSOR_NUMBER;
        }
        break;
    default: break;
    }
    // The modified list is rebuilt after every commit, even a refused one.
    find_modified_parameters();
    // A refused value is answered at once, before the display cycle comes.
    if (Limit_Over_Due())
        Show_Limit_Over();
}

// ---------------------------------------------------------------------------
// The screen state machine.

void TOperator::Read_Monitor_Selected(int32_t monitor)
{
    TSimulation_State &s = S();
    s.Monitor_Index = monitor;
    int32_t raw = 0;
    double value = 0;
    // A monitor that cannot be read puts 0 into Edit_Value.
    s.Edit_Value = Read_Monitor_By_Index(monitor, raw, value) ? raw : 0;
}

void TOperator::Enter_Monitor_Display()
{
    // With no monitors, ENTER leaves the monitor menu as it is.
    if (Mon_List.Empty())
        return;
    Read_Monitor_Selected(Mon_List.Current());
    AdvanceMonitorLines();
    // The list is rebuilt for the current letter and group; Build_Mon_List keeps the index.
    Build_Mon_List(Mon_Letters.Current(), Mon_Groups.Current());
    S().Edit_Cursor = CURSOR_GROUP;
    S().Operator_Screen = 27;
}

void TOperator::Step_Monitor_Display(int32_t delta)
{
    const uint16_t c = S().Edit_Cursor;
    // On the group cursor, a step changes the group and restarts at the group's first monitor. On
    // the number cursor, it moves inside the list. Any other cursor only rereads the current
    // monitor.
    if (c == CURSOR_GROUP) {
        if (Mon_Groups.Empty())
            return;
        Mon_Groups.Step(delta);
        Build_Mon_List(Mon_Letters.Current(), Mon_Groups.Current());
        Mon_List.Index = Mon_List.First;
    } else if (c == CURSOR_NUMBER) {
        Mon_List.Step(delta);
    }
    if (Mon_List.Empty())
        return;
    Read_Monitor_Selected(Mon_List.Current());
    AdvanceMonitorLines();
}

void TOperator::Step_Programming_List(int32_t delta)
{
    if (Nav_Letters.Empty())
        return;
    const uint16_t c = S().Edit_Cursor;
    // A new letter resets the group and the number to the first entries, and a new group resets
    // the number. Stale indexes from another letter would point past the new lists.
    if (c == CURSOR_LETTER) {
        Nav_Letters.Step(delta);
        Build_Nav_Groups(Nav_Letters.Current());
        Nav_Groups.Index = Nav_Groups.First;
        Build_Nav_Numbers(Nav_Letters.Current(), Nav_Groups.Current());
        Nav_Numbers.Index = Nav_Numbers.First;
    } else if (c == CURSOR_GROUP) {
        Nav_Groups.Step(delta);
        Build_Nav_Numbers(Nav_Letters.Current(), Nav_Groups.Current());
        Nav_Numbers.Index = Nav_Numbers.First;
    } else if (c == CURSOR_NUMBER) {
        Nav_Numbers.Step(delta);
    }
    // The cached letter and group are what Open_Editor reselects from.
    Nav_Letter = Nav_Letters.Current();
    Nav_Group = Nav_Groups.Current();
    if (!Nav_Numbers.Empty())
        Select_Code(Nav_Letter, Nav_Group, Nav_Numbers.Current());
}

void TOperator::Step_Entry_List(Nav_List<int32_t> &list, int32_t delta, bool emptyGoesTo18)
{
    if (list.Empty()) {
        // DOWN, the negative step, on an empty modified list leads to the "None Modified" screen.
        if (emptyGoesTo18 && delta < 0)
            S().Operator_Screen = 18;
        return;
    }
    list.Step(delta);
    Select_Entry(list.Current());
}

void TOperator::OperatorKeyControl(int32_t key)
{
    TSimulation_State &s = S();
    auto go = [&](int32_t screen) { s.Operator_Screen = screen; };
    auto step = [&] {
        if (key == KEY_UP)
            IncrementEditValue(s.Edit_Value);
        else
            DecrementEditValue(s.Edit_Value);
    };
    // UP gives +1 and every other key gives -1. The value is used only for UP and DOWN.
    const int32_t delta = key == KEY_UP ? 1 : -1;
    switch (s.Operator_Screen) {
    case 0:
        // UP walks the menus in a ring: home, monitor, modified (or none modified), quick setting,
        // programming, auto-tuning, home. DOWN walks the ring the other way.
        if (key == KEY_UP)
            go(1);
        else if (key == KEY_DOWN)
            go(5);
        else if (key == KEY_F2)
            ToggleDirection();
        else if (key == KEY_ENTER && (s.Local_Mode || s.Keypad_Reference)) {
            // ENTER edits the parameter at special position 13, and only in local or
            // keypad-reference mode. A missing parameter leaves the screen unchanged.
            const PRM_Rec *r = Active_Drive().Parameter(Active_Drive().Special_Position(13));
            if (!r)
                break;
            Select_Code(r->CodeLetter, r->CodeDigit, r->CodeNumber);
            uint16_t cursor = s.Edit_Cursor;
            // If no start cursor fits, the old cursor stays, but the editor still opens.
            if (Start_Cursor(cursor))
                s.Edit_Cursor = cursor;
            go(6);
        }
        break;
    case 1:
        if (key == KEY_UP)
            go(Modified_Count() == 0 ? 18 : 2);
        else if (key == KEY_DOWN)
            go(0);
        else if (key == KEY_ENTER)
            Enter_Monitor_Display();
        else if (key == KEY_F2)
            ToggleDirection();
        break;
    case 2:
        if (key == KEY_UP)
            go(3);
        else if (key == KEY_DOWN)
            go(1);
        else if (key == KEY_ESC)
            go(0);
        else if ((key == KEY_ENTER || key == KEY_F2) && !Modified.Empty()) {
            // The modified list always opens on its first entry.
            Modified.Index = 1;
            int32_t raw = 0;
            double value = 0;
            if (!Read_Monitor_Parameter(Modified.Current(), raw, value))
                s.Edit_Value = 0;
            Select_Entry(Modified.Current());
            s.Edit_Cursor = CURSOR_CODE;
            go(16);
        }
        break;
    case 3:
        if (key == KEY_UP)
            go(4);
        else if (key == KEY_DOWN)
            go(Modified_Count() == 0 ? 18 : 2);
        else if (key == KEY_ENTER) {
            // The quick-setting list is rebuilt on every ENTER from the current application
            // selection.
            set_application_parameters();
            if (Quick.Empty())
                break;
            Quick.Index = 1;
            int32_t raw = 0;
            double value = 0;
            if (!Read_Monitor_Parameter(Quick.Current(), raw, value))
                s.Edit_Value = 0;
            Select_Entry(Quick.Current());
            s.Edit_Cursor = CURSOR_CODE;
            go(19);
        }
        break;
    case 4:
        if (key == KEY_UP)
            go(5);
        else if (key == KEY_DOWN)
            go(3);
        else if (key == KEY_ESC)
            go(0);
        else if (key == KEY_ENTER || key == KEY_F2) {
            // The letter, group and number lists are rebuilt on every entry, so they follow the
            // current parameter availability.
            Build_Nav_Letters();
            if (Nav_Letters.Empty())
                break;
            Nav_Letters.Index = 1;
            Nav_Letter = Nav_Letters.Current();
            Build_Nav_Groups(Nav_Letter);
            Nav_Groups.Index = 1;
            Nav_Group = Nav_Groups.Current();
            Build_Nav_Numbers(Nav_Letter, Nav_Group);
            Nav_Numbers.Index = 1;
            Select_Code(Nav_Letter, Nav_Group, Nav_Numbers.Current());
            s.Edit_Cursor = CURSOR_LETTER;
            go(14);
        }
        break;
    case 5:
        // Auto-tuning takes only the menu keys.
        if (key == KEY_UP)
            go(0);
        else if (key == KEY_DOWN)
            go(4);
        break;
    case 6:
    case 15:
    case 17:
    case 20:
        // In the four editors, UP and DOWN change the value, and the LEFT key moves the cursor
        // right.
        if (key == KEY_UP || key == KEY_DOWN)
            step();
        else if (key == KEY_LEFT)
            Cursor_Right();
        else if (key == KEY_ENTER)
            Commit();
        else if (key == KEY_ESC || (key == KEY_F1 && s.Operator_Screen == 15)) {
            // Pairs of editor and the screen ESC returns to: 6 to 0, 15 to 14, 17 to 16, 20 to 19.
            // The home and programming screens get the number cursor back; the lists get the whole
            // code.
            static constexpr int32_t back[] = {6, 0, 15, 14, 17, 16, 20, 19};
            for (int k = 0; k < 8; k += 2)
                if (back[k] == s.Operator_Screen) {
                    s.Edit_Cursor = (back[k + 1] == 0 || back[k + 1] == 14) ? CURSOR_NUMBER : CURSOR_CODE;
                    go(back[k + 1]);
                    break;
                }
        } else if (key == KEY_F1 && s.Operator_Screen != 17)
            Cursor_Left();
        else if (key == KEY_F2 && s.Operator_Screen != 17)
            Cursor_Right();
        break;
    case 14: {
        uint16_t &c = s.Edit_Cursor;
        if (key == KEY_UP || key == KEY_DOWN)
            Step_Programming_List(delta);
        else if (key == KEY_ESC || key == KEY_F1) {
            // ESC and F1 climb one level: number to group, group to letter, letter back to the
            // programming menu.
            if (c == CURSOR_GROUP)
                c = CURSOR_LETTER;
            else if (c == CURSOR_NUMBER)
                c = CURSOR_GROUP;
            else
                go(4);
        } else if (key == KEY_LEFT)
            c = c == CURSOR_LETTER ? CURSOR_GROUP : c == CURSOR_GROUP ? CURSOR_NUMBER : CURSOR_LETTER;
        else if (key == KEY_ENTER || key == KEY_F2) {
            // ENTER and F2 go down one level. Only the number level opens the editor.
            if (c == CURSOR_LETTER)
                c = CURSOR_GROUP;
            else if (c == CURSOR_GROUP)
                c = CURSOR_NUMBER;
            else if (c == CURSOR_NUMBER)
                Open_Editor(15);
        }
        break;
    }
    case 16:
    case 19: {
        const bool modified = s.Operator_Screen == 16;
        // Only the modified list can fall through to the "None Modified" screen when it is empty.
        if (key == KEY_UP || key == KEY_DOWN)
            Step_Entry_List(modified ? Modified : Quick, delta, modified);
        else if (key == KEY_ESC)
            go(modified ? 2 : 3);
        else if (key == KEY_F1)
            go(0);
        else if (key == KEY_ENTER || key == KEY_F2)
            Open_Editor(modified ? 17 : 20);
        break;
    }
    case 18:
        if (key == KEY_UP)
            go(3);
        else if (key == KEY_DOWN)
            go(1);
        else if (key == KEY_ESC)
            go(0);
        break;
    case 27: {
        uint16_t &c = s.Edit_Cursor;
        if (key == KEY_UP || key == KEY_DOWN)
            Step_Monitor_Display(delta);
        else if (key == KEY_ESC) {
            // ESC on the number cursor returns to the group cursor. From the group cursor it
            // leaves to the monitor menu.
            if (c == CURSOR_NUMBER)
                c = CURSOR_GROUP;
            else
                go(1);
        } else if (key == KEY_LEFT || key == KEY_ENTER)
            c = c == CURSOR_GROUP ? CURSOR_NUMBER : CURSOR_GROUP;
        else if (key == KEY_F2)
            ToggleDirection();
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Navigation lists.

void TOperator::Build_Nav_Letters()
{
    const Drive_Prm_Array &d = Active_Drive();
    // Auto-tuning parameters have no place in the programming menu.
    Collect_Runs(Nav_Letters, d.ParameterCount, [&](int32_t i) -> std::optional<QChar> {
        const PRM_Rec *p = d.Parameter(i);
        if (!p || !p->Available || p->CodeLetter == QLatin1Char('T'))
            return std::nullopt;
        return p->CodeLetter;
    });
}

void TOperator::Build_Nav_Groups(QChar letter)
{
    const Drive_Prm_Array &d = Active_Drive();
    Collect_Runs(Nav_Groups, d.ParameterCount, [&](int32_t i) -> std::optional<QChar> {
        const PRM_Rec *p = d.Parameter(i);
        if (!p || !p->Available || !Same_Letter(p->CodeLetter, letter))
            return std::nullopt;
        return p->CodeDigit;
    });
}

void TOperator::Build_Nav_Numbers(QChar letter, QChar group)
{
    const Drive_Prm_Array &d = Active_Drive();
    // Every available parameter of the letter and group adds its number, and numbers are not
    // deduplicated.
    Nav_Numbers.Clear(-1);
    for (int i = 1; i <= d.ParameterCount; ++i) {
        const PRM_Rec *p = d.Parameter(i);
        if (p && p->Available && Same_Letter(p->CodeLetter, letter) && Same_Letter(p->CodeDigit, group))
            if (!Nav_Numbers.Append(p->CodeNumber))
                break;
    }
    Nav_Numbers.Close();
}

void TOperator::find_modified_parameters()
{
    const Drive_Prm_Array &d = Active_Drive();
    Modified.Clear(-1);
    Modified_Codes.clear();
    Modified.Index = 1;
    for (int i = 1; i <= d.ParameterCount; ++i) {
        const PRM_Rec *p = d.Parameter(i);
        // Parameters with display flag 0 or 2 are never listed.
        if (!p || !p->Available || !Parameter_Visible(d, i, false))
            continue;
        const int32_t flag = Get_Scriptable_Integer(p->DisplayFlag, 1);
        if (flag == 0 || flag == 2)
            continue;
        parameter_info value, def;
        Get_Parameter_Info(d, i, SOURCE_VALUE, 1, 0, value);
        Get_Parameter_Info(d, i, SOURCE_DEFAULT, 1, 0, def);
        // Value and default are compared as display text. A difference too small to show in the
        // text does not count as modified.
        if (value.ValueText != def.ValueText) {
            if (!Modified.Append(i))
                break;
            // Modified_Codes runs parallel to Modified and holds the first five characters of each
            // constant.
            Modified_Codes.append(p->Constant.left(5));
        }
    }
    Modified.Close();
}

void TOperator::set_application_parameters()
{
    const Drive_Prm_Array &d = Active_Drive();
    Quick.Clear(-1);
    Quick_Codes.clear();
    Modified.Index = 1;
    auto listed = [&](int32_t i) {
        const PRM_Rec *p = d.Parameter(i);
        return p && p->Available && Parameter_Visible(d, i, false) && Get_Scriptable_Integer(p->DisplayFlag, 1) != 2;
    };
    int32_t application = -1;
    // The application is the first listed parameter whose fixed_id is 200. If there is none, the
    // quick list stays empty.
    for (int i = 1; i <= d.ParameterCount && application < 0; ++i)
        if (listed(i) && d.Parameter(i)->fixed_id == 200)
            application = i;
    std::array<int32_t, 301> addresses{};
    int32_t count = 0;
    if (application < 0 || !DDB ||
        !DDB->Read_Change_Values(Active_Drive_Slot, 14, Get_Scriptable_Integer(d.Parameter(application)->Value, 1), 0,
                                 addresses, count))
        return;
    // Addresses are read from position 1 and bounded by the array size. Each address maps to the
    // first listed parameter with that address, and the list follows the address order.
    for (int k = 1; k <= count && k < static_cast<int>(addresses.size()); ++k)
        for (int i = 1; i <= d.ParameterCount; ++i)
            if (listed(i) && d.Parameter(i)->Address == addresses[k]) {
                if (Quick.Append(i))
                    Quick_Codes.append(d.Parameter(i)->Constant.left(5));
                break;
            }
    Quick.Close();
}

void TOperator::Build_Mon_Letters()
{
    const Drive_Prm_Array &d = Active_Drive();
    Collect_Runs(Mon_Letters, d.MonitorCount, [&](int32_t i) -> std::optional<QChar> {
        const MON_Rec *m = d.Monitor(i);
        if (!m || !m->Available)
            return std::nullopt;
        return m->CodeLetter;
    });
}

void TOperator::Build_Mon_Groups(QChar letter)
{
    const Drive_Prm_Array &d = Active_Drive();
    Collect_Runs(Mon_Groups, d.MonitorCount, [&](int32_t i) -> std::optional<QChar> {
        const MON_Rec *m = d.Monitor(i);
        if (!m || !m->Available || !Same_Letter(m->CodeLetter, letter))
            return std::nullopt;
        return m->CodeDigit;
    });
}

void TOperator::Build_Mon_List(QChar letter, QChar group)
{
    const Drive_Prm_Array &d = Active_Drive();
    // The index is kept across the rebuild. Callers that change the group set it back to First
    // themselves.
    const int32_t index = Mon_List.Index;
    Mon_List.Clear(-1);
    Mon_Numbers = {-1};
    for (int i = 1; i <= d.MonitorCount; ++i) {
        const MON_Rec *m = d.Monitor(i);
        // Monitors with number 0, a group ID outside 1 to 7, or a DispType of 100 and above or 6
        // to 9 are left out.
        if (!m || !Same_Letter(m->CodeLetter, letter) || !Same_Letter(m->CodeDigit, group) || m->CodeNumber == 0)
            continue;
        if (m->GroupID < 1 || m->GroupID > 7 || m->DispType >= 100 || (m->DispType >= 6 && m->DispType <= 9))
            continue;
        if (!Mon_List.Append(i))
            break;
        // Mon_Numbers runs parallel to Mon_List, with -1 at position 0.
        Mon_Numbers.append(m->CodeNumber);
    }
    Mon_List.Close();
    Mon_List.Index = index;
}

void TOperator::Build_Code_Letters()
{
    const Drive_Prm_Array &d = Active_Drive();
    Collect_Distinct(Code_Letters, 0, d, [](const PRM_Rec &p) -> std::optional<QChar> { return p.CodeLetter; });
}

void TOperator::Build_Code_Groups(QChar letter)
{
    const Drive_Prm_Array &d = Active_Drive();
    Collect_Distinct(Code_Groups, 1, d, [&](const PRM_Rec &p) -> std::optional<QChar> {
        if (!Same_Letter(p.CodeLetter, letter))
            return std::nullopt;
        return p.CodeDigit;
    });
}

void TOperator::Build_Code_Numbers(QChar letter, QChar group)
{
    const Drive_Prm_Array &d = Active_Drive();
    Code_Numbers.Clear(-1);
    Code_Params = {-1};
    for (int k = 2; k <= d.UserParamCount; ++k) {
        const int32_t i = User_Param_Index(d, k);
        const PRM_Rec *p = d.Parameter(i);
        if (!p || !Same_Letter(p->CodeLetter, letter) || !Same_Letter(p->CodeDigit, group))
            continue;
        if (!Code_Numbers.Append(p->CodeNumber))
            break;
        Code_Params.append(i);
    }
    Code_Numbers.Close();
}

void TOperator::Init_Monitor_Screen()
{
    TSimulation_State &s = S();
    Build_Mon_Letters();
    // Without any letters, the groups are not rebuilt, and the list is built from whatever the
    // empty letter list gives.
    if (!Mon_Letters.Empty()) {
        Mon_Letters.Index = 1;
        Build_Mon_Groups(Mon_Letters.Current());
        Mon_Groups.Index = 1;
    }
    Build_Mon_List(Mon_Letters.Current(), Mon_Groups.Current());
    Mon_List.Index = 1;
    Mon_List_Index_B = 1;
    s.Edit_Cursor = 0;
    // Both monitor slots, A and B, start on the first monitor, and the cursor is cleared.
    s.Monitor_Index = s.Monitor_Index_B = Mon_List.At(1);
    int32_t raw = 0;
    double value = 0;
    Read_Monitor_By_Index(s.Monitor_Index, raw, value);
    Read_Monitor_By_Index(s.Monitor_Index_B, raw, value);
    AdvanceMonitorLines();
    // The DC bus scale comes from the range maximum of monitor U1-07, falling back to 800 when
    // that maximum is not positive.
    if (Find_Drive_Monitor(QLatin1Char('U'), QLatin1Char('1'), 7) >= 1) {
        Read_Monitor(QLatin1Char('U'), QLatin1Char('1'), 7, value);
        const double max = Last_Monitor_Range().Maximum;
        s.DC_Bus_Max = max > 0 ? static_cast<float>(max) : 800.0f;
    }
}

void TOperator::Reset_Display()
{
    Lcd.ResetLineCaches();
    Lcd.ResetBottomIconCaches();
    // Clearing the flag makes the next Signal_Indicators emit even if nothing changed, so a fresh
    // display receives the full indicator state.
    signalledOnce_ = false;
}
