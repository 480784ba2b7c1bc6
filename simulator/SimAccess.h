#pragma once
// How the simulated drive reads its settings and writes its monitors: always
// in the active drive slot, through the parameter model's own records and its
// one monitor store, never through a copy, so that an edit made anywhere takes
// effect on the next tick.
//
// A parameter is addressed by its code parts (letter, digit, number: E, 1, 4
// for E1-04); letters and digits compare without letter case; only parameters
// that are Available take part; the first match in list order wins. A
// parameter that is not found reads as "not readable" with the value 0, and
// every caller then keeps its stated default.

#include "DataModel.h"
#include "ParamPresentation.h"

#include <QChar>
#include <QString>
#include <cstdint>

// The code parts of a parameter or monitor; Code("E1-04") builds them from a
// code text at compile time.
struct Prm_Code {
    char Letter = '-';
    char Digit = '-';
    int16_t Number = 0;
};
consteval Prm_Code Code(const char (&text)[6])
{
    return Prm_Code{text[0], text[1], static_cast<int16_t>((text[3] - '0') * 10 + (text[4] - '0'))};
}

// ---------------------------------------------------------------------------
// Parameters.

// Index of the parameter with these code parts in the active slot; -1 none.
int32_t Find_Drive_Parameter(QChar letter, QChar digit, int32_t number);
// Reads a parameter's working value in engineering units: the committed raw
// value times its unit coefficient, sign kept; a hexadecimal parameter gives
// its raw value. Keeps the selection text of the value in
// Simulation_State.Selection_Text (emptied when nothing is found or the
// value has no name in the parameter's list). false and 0 when not found.
bool Read_Drive_Parameter(QChar letter, QChar digit, int32_t number, float &value);
// The same without keeping the text.
bool Read_Drive_Parameter_Value(QChar letter, QChar digit, int32_t number, double &value);
bool Read_Drive_Parameter_Value(Prm_Code code, double &value);
// The same for parameter index of the active slot; false for an index
// outside its valid parameters.
bool Read_Drive_Parameter_By_Index(int32_t index, double &value);
// The parameter carrying a special fixed_id role (see Special_Parameter_Ids).
bool Read_Special_Parameter(int32_t fixedId, double &value);

// ---------------------------------------------------------------------------
// Monitors.

// Index of the available monitor with these code parts; -1 none.
int32_t Find_Drive_Monitor(QChar letter, QChar digit, int32_t number);
// Stores an engineering value in the monitor (after its range is worked out
// again from the parameters it depends on). A code that matches no monitor
// changes nothing.
void Write_Drive_Monitor(QChar letter, QChar digit, int32_t number, double value);
void Write_Drive_Monitor(Prm_Code code, double value);
// Reads a monitor as the views show it; true when its value text is a number.
// The monitor's scaled minimum and maximum become the last read range.
bool Read_Monitor(QChar letter, QChar digit, int32_t number, double &value);
// The range of the last monitor Read_Monitor found.
struct Monitor_Range {
    double Minimum = 0;
    double Maximum = 0;
};
const Monitor_Range &Last_Monitor_Range();
// A monitor of the active slot by its index: its raw value and the number of
// its value text. Index 0 or less: false, nothing changed.
bool Read_Monitor_By_Index(int32_t index, int32_t &raw, double &value);
// Used when the keypad enters the modified-parameter and quick-setting lists:
// raw := the raw value of the monitor at Simulation_State.Monitor_Index (for
// an index above 0); always false.
bool Read_Monitor_Parameter(int32_t index, int32_t &raw, double &value);

// ---------------------------------------------------------------------------
// The parameter shown by the keypad editor.

struct TEdit_Selection {
    parameter_info LCD_Param_Info;      // working value
    parameter_info Default_Param_Info;  // default value
    parameter_info Selected_Param_Info; // working value
    QString Edit_Min_Text;
    QString Edit_Max_Text;
    int32_t Selection_Index = 0;
    Combo_Items Selection_Items;     // the entries the editor steps through
    int32_t Referenced_Parameter = -1; // register reference: the parameter the value points at, -1 none
    QString Group_Text = QStringLiteral("Unknown");
    QString Group_Text2;
    QString Group_Operator_Text;
};

// Finds the parameter and fills the editor's records: Current_Parameter,
// Edit_Min and Edit_Max of Simulation_State, the three formatted records, the
// selection entries and the group texts. value := the committed raw value.
// false (Current_Parameter -1) when there is no such parameter.
bool Select_Edit_Parameter(QChar letter, QChar digit, int32_t number, int32_t &value, TEdit_Selection &selection);

// ---------------------------------------------------------------------------
// Motor overload.

// One overload step: the motor ratings, the integration interval (returned in
// intervalMs when L1-02 is readable, else left as it is) and the heating or
// cooling rate. true when the motor trips (protection on, fan turning and the
// level full).
bool Check_Motor_Overload(int32_t &intervalMs);
// One integration step of the overload level (kept within 0..100000).
void Integrate_Motor_Overload();
