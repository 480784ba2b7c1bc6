#pragma once
// The simulated digital operator: its display model, the value formatting
// for the display, the keys and the screen state machine, the per-tick
// display cycle, the LEDs and the message countdowns. It works on the
// simulation state (SimState.h) and on the active drive slot; parameter
// edits go through the one set operation of the data core and its dependency
// processing, exactly as the edit dialogs do.
//
// The operator needs no window: the keypad widget calls press() and the key
// handlers, the window shows the display model and the LED fields.

#include "LcdModel.h"
#include "ParamPresentation.h"
#include "SimAccess.h"
#include "SimModel.h"
#include "SimTimer.h"

#include <QChar>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

// A navigation list with 1-based positions First..Last (0 when empty) and a
// current position. Position 0 may hold a "none" entry (code letters and
// groups). Stepping wraps around; on an empty list it changes nothing.
template <typename T>
struct Nav_List {
    QList<T> Items; // Items[p] is position p; Items[0] is the "none" entry or unused
    int32_t First = 0;
    int32_t Last = 0;
    int32_t Index = 0;
    int32_t Capacity = 0;

    explicit Nav_List(int32_t capacity = 0) : Capacity(capacity) {}
    int32_t Count() const { return static_cast<int32_t>(Items.size()) - 1; }
    bool Empty() const { return Last < First || Last == 0; }
    T At(int32_t p) const { return (p >= 0 && p < Items.size()) ? Items[p] : T(); }
    T Current() const { return At(Index); }
    // Empties the list; none is what position 0 holds.
    void Clear(const T &none = T())
    {
        Items = {none};
        First = Last = 0;
    }
    // Appends an entry unless the capacity is reached.
    bool Append(const T &v)
    {
        if (Count() >= Capacity)
            return false;
        Items.append(v);
        return true;
    }
    // First := first, Last := the count when there are entries.
    void Close(int32_t first = 1)
    {
        if (Count() >= 1) {
            First = first;
            Last = Count();
        } else {
            First = Last = 0;
        }
    }
    void Step(int32_t delta)
    {
        if (Empty())
            return;
        if (delta > 0)
            Index = (Index >= Last || Index < First) ? First : Index + 1;
        else
            Index = (Index <= First || Index > Last) ? Last : Index - 1;
    }
};

// Operator key codes of the screen state machine.
enum : int32_t {
    KEY_UP = 0,
    KEY_DOWN = 1,
    KEY_ESC = 2,
    KEY_LEFT = 4,
    KEY_ENTER = 5,
    KEY_F1 = 7,
    KEY_F2 = 8,
};

// The keys of the operator as the keypad picture has them.
enum class OperatorKey {
    Up,
    Down,
    Esc,
    LeftReset,
    Enter,
    F1,
    F2,
    LoRe,
    Run,
    Stop,
};

class TOperator : public QObject {
    Q_OBJECT
public:
    // The operator of the simulated drive sim: it becomes the display cycle
    // of sim's tick and builds the monitor lists at sim's power changes.
    explicit TOperator(TSimulator &sim, QObject *parent = nullptr);
    ~TOperator() override;

    TSimulator &Sim;

    LcdModel Lcd;

    // ---- the parameter and monitors on the display
    TEdit_Selection Edit;            // records of the shown parameter
    int32_t LCD_Selection_Position = -1; // 1-based selection entry of the last formatted value, -1 none
    monitor_info LCD_Monitor_Info;
    monitor_info Line_Info[4];       // monitor lines: set A 1, 2, set B 1, 2
    int32_t Monitor_Line1 = 0, Monitor_Line2 = 0;
    int32_t Monitor_Line1_B = 0, Monitor_Line2_B = 0;
    QString Fault_Message_Text, Alarm_Name_Text, Alarm_Message_Text;

    // ---- navigation lists
    Nav_List<QChar> Nav_Letters{50}, Nav_Groups{50};
    Nav_List<int16_t> Nav_Numbers{99};
    QChar Nav_Letter, Nav_Group;
    Nav_List<int32_t> Modified{400}; // parameter indices; Index is the position shown
    QStringList Modified_Codes;
    Nav_List<int32_t> Quick{300};
    QStringList Quick_Codes;
    Nav_List<QChar> Mon_Letters{50}, Mon_Groups{50};
    Nav_List<int32_t> Mon_List{99}; // monitor indices
    QList<int16_t> Mon_Numbers;
    int32_t Mon_List_Index_B = 0;
    Nav_List<QChar> Code_Letters{50}, Code_Groups{50};
    Nav_List<int32_t> Code_Numbers{99}; // code numbers; Code_Params holds the parameter of each
    QList<int32_t> Code_Params;
    int32_t Modified_Count() const { return Modified.Empty() ? 0 : Modified.Last; }
    int32_t Quick_Count() const { return Quick.Empty() ? 0 : Quick.Last; }

    // ---- indicators of the display cycle
    int32_t Ref_Label_State = 0, Seq_Label_State = 0, FwdRev_Key_Label = 0, Direction_Label = 1;
    int32_t Alarm_Blink_Count = 0;
    bool RUNLED = false, ALMLED = false, FWDLED = false, FOUTLED = false, STOPLED = false;
    bool FAULT_LINE = false;
    bool Displays_Powered = false; // the seven-segment displays and the analog outputs
    QString StatusLabel, InfoLabel;
    bool InfoMainLabel = false;

    // ---- timers of the keypad (form-timer manners: enabling a running timer
    // keeps it running); the alarm and refused-reset timers are the drive's.
    TSimTimer LCDCommentTimer{250};
    TSimTimer OperatorLedTimer{500};
    TSimTimer RunLedSeq{150};
    TSimTimer RepeatTimerUp{150};
    TSimTimer RepeatTimerDown{150};
    TSimTimer LCD_Blink_Timer{500};

    // ---- display primitives
    void FormatLCDItem(int32_t given, int32_t kind);
    void FormatLCDValue(const PRM_Rec &p, int32_t source, int32_t given, bool editVisible, int32_t kind);
    void FormatLCDMonitor(const MON_Rec &m, int32_t given, int32_t kind, bool bitDisplay);
    void ShowEditMessage(const QString &text, int32_t kind);
    void IncrementEditValue(int32_t &value) { Step_Edit_Value(value, 1); }
    void DecrementEditValue(int32_t &value) { Step_Edit_Value(value, -1); }
    void StartCodeSelection();
    void AdvanceMonitorLines();
    void ToggleDirection();
    QString Lookup_Fault_Code(int16_t code);
    QString Lookup_Operator_Error_Code(int16_t code);
    QString Lookup_Autotune_Error_Code(int16_t code);
    QString Lookup_Alarm_Code(int16_t code);
    void LCD_Blink_TimerTimer();
    // The screens with a value editor or a list, whose cursor blinks.
    static bool Is_Edit_Screen(int32_t screen);
    // The display texts of the monitor lines (item kinds 10, 11, 13, 14).
    static QString Monitor_Line_Text(const monitor_info &info);

    // ---- keys
    void press(OperatorKey key);      // a plain click of a key
    void UpKey_LCD_Click();
    void Downkey_LCD_Click();
    void EscKey_LCD_Click();
    void LeftKey_LCD_Click();
    void EnterKey_LCD_Click();
    void F1KeyClick();
    void F2KeyClick();
    void LOREKEYClick();
    void RunKeyMouseDown();
    void RunKeyClick();
    void StopKeyClick();
    void UpKeyMouseDown();
    void UpKeyMouseUp();
    void DownkeyMouseDown();
    void DownkeyMouseUp();
    void OperatorKeyControl(int32_t key);
    // Processes pending events before a repeated key (the repeat timers).
    std::function<void()> ProcessMessages;

    // ---- selection and lists
    bool Select_Code(QChar letter, QChar digit, int32_t number);
    bool Select_Entry(int32_t parameter);
    // The cursor an editor opens with; false when the editor cannot open
    // (no parameter, or a value wider than five digits).
    bool Start_Cursor(uint16_t &cursor) const;
    void Build_Nav_Letters();
    void Build_Nav_Groups(QChar letter);
    void Build_Nav_Numbers(QChar letter, QChar group);
    void find_modified_parameters();
    void set_application_parameters();
    void Build_Mon_Letters();
    void Build_Mon_Groups(QChar letter);
    void Build_Mon_List(QChar letter, QChar group);
    void Build_Code_Letters();
    void Build_Code_Groups(QChar letter);
    void Build_Code_Numbers(QChar letter, QChar group);
    // Builds the monitor lists and puts both monitor sets on the first monitor.
    void Init_Monitor_Screen();
    // The window's show and every main power change: the next cycle redraws all.
    void Reset_Display();

    // ---- display cycle and LED timers
    void MainControl();
    void OperatorLedTimerTimer();
    void RunLedSeqTimer();
    void LCDCommentTimerTimer();

signals:
    // An LED, the status line or the displays' power changed.
    void indicatorsChanged();

private:
    void Step_Edit_Value(int32_t &value, int32_t delta);
    PRM_Rec *Shown_Parameter() const;
    int32_t Edit_Kind() const;        // EditType mod 1000 of the shown parameter
    bool Shown_Has_Selection() const; // SelectID of the shown parameter not 0
    bool Signed_Edit() const;         // the shown parameter accepts negative values
    bool Key_Start(bool clearFault);  // common start of UP, DOWN and ENTER
    void Key_End();
    bool tickWasRunning_ = false;
    void Dismiss_Alarm();
    void Cursor_Right();
    void Cursor_Left();
    void Open_Editor(int32_t screen);
    void Commit();
    void Enter_Monitor_Display();
    void Step_Monitor_Display(int32_t delta);
    void Step_Programming_List(int32_t delta);
    void Step_Entry_List(Nav_List<int32_t> &list, int32_t delta, bool emptyGoesTo18);
    void Read_Monitor_Selected(int32_t monitor);
    void Draw_Screen();
    void Draw_Message_Screen(const QString &line4, const QString &line5);
    void Edit_Screen_Lines(LcdScreen &s) const;
    void Alarm_Blink_Step();
    bool Alarm_Screen_Due() const; // the display cycle shows an alarm instead of the screen
    // A refused entry on an edit screen: the limits and "Limit Over" over it.
    bool Limit_Over_Due() const;
    void Show_Limit_Over();
    // What one display cycle drew; Unchanged: nothing (the fault screen follows).
    enum class Display_Shows { Screen, Refused_Reset, Fault, Alarm, Unchanged };
    void Status_Line(Display_Shows shows);
    // Signals indicatorsChanged when what it covers differs from the last
    // signal: the display cycle runs every 10 ms and mostly changes nothing.
    void Signal_Indicators();
    struct Indicators {
        bool Run = false, Alarm = false, Forward = false, FrequencyOut = false, Stop = false, Drive = false,
             Reverse = false, Local = false, FaultLine = false, Powered = false, InfoMain = false;
        QString Status, Info;
        bool operator==(const Indicators &) const = default;
    };
    Indicators Current_Indicators() const;
    Indicators signalled_;
    bool signalledOnce_ = false;
};
