#pragma once
// Parameter presentation and visibility: display texts of parameters and
// monitors for every view (overview grid, edit dialogs, report, "Related
// Parameters" dialog, simulator keypad), the entries of the selection and
// user-parameter combo boxes, and which parameters and selection entries the
// user may see at the drive's access level and control method.
//
// Numbers are written and read in one fixed form, "." as the decimal point
// and no thousands separator, whatever the user's locale: a text this module
// produces always reads back to the same value.

#include "DataModel.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// ---------------------------------------------------------------------------
// Numbers.

// The coefficient that turns a raw value into an engineering value. A unit
// coefficient of 0 (a unit row without scaling) counts as 1 everywhere.
double Unit_Coefficient(double coef);

// Fixed-point text with the given number of decimals, halves rounded away from
// zero, "." as the decimal point, no thousands separator; a value that rounds
// to zero carries no sign. Decimals are limited to 0..15.
QString Format_Fixed(double value, int32_t digits);
// Upper-case hexadecimal of the 32-bit value with at least digits digits.
QString Format_Hex(int32_t value, int32_t digits);
// A decimal number with "." as the decimal point (optional sign, optional
// exponent, blanks around it ignored); false for anything else, a comma
// included, and for a number too large to hold.
bool Parse_Number(const QString &text, double &value);
// One to eight hexadecimal digits (blanks around them ignored) as a 32-bit value.
bool Parse_Hex(const QString &text, int32_t &value);
// RoundHalfAway of x taken to six decimals (so that binary fractions such as
// 12.35 / 0.1 round as the decimal value they stand for), held within the
// 32-bit range.
int32_t Round_To_Raw(long double x);

// ---------------------------------------------------------------------------
// Display texts.

// Sources of the value shown by Get_Parameter_Info.
enum : int32_t {
    SOURCE_VALUE = 0,   // Value
    SOURCE_PREVIOUS = 1, // PrevVal
    SOURCE_GIVEN = 2,   // the value handed in
    SOURCE_COMPARE = 3, // CompareVal
    SOURCE_DEFAULT = 4, // DefVal
};

struct parameter_info {
    QString Code;
    QString Name;
    QString OperatorText;
    int32_t DisplayFlag = 0;
    QString ValueText;
    QString SelectionText;     // the selection entry holding the value, or a referenced parameter's name
    QString Unit;
    QString UnitBlank;         // " " + Unit, or empty
    QString RawText;           // the raw value in decimal
    int32_t SelectionPosition = 0; // 0-based among the entries within the limits; 0 when not found
    QString SearchText;
    QString MinText;
    QString MaxText;
    int32_t Width = 0;         // digit positions of the longer limit text
};

struct monitor_info {
    QString Code;
    QString Name;
    QString OperatorText;
    QString ValueText;
    double Value = 0;
    double Minimum = 0;
    double Maximum = 0;
    QString Spare; // always empty
    QString Unit;
    QString UnitBlank;
    int32_t Digits = 0;
    uint8_t BitState = 0; // display kind 6: the monitor's bit is set
};

// Formats parameter index of a drive. half 0 reads the pending, 1 the
// committed halves of the scriptable fields (the limits are always the
// committed ones). false (info emptied) for an invalid slot or index.
bool Get_Parameter_Info(const Drive_Prm_Array &drive, int32_t index, int32_t source, int32_t half, int32_t value,
                        parameter_info &info);
bool Get_Parameter_Info(int32_t slot, int32_t index, int32_t source, int32_t half, int32_t value,
                        parameter_info &info);

// Formats a monitor; bitView shows it as one bit (display kind 6) whatever its kind.
void Get_Monitor_Info(const MON_Rec &monitor, bool bitView, monitor_info &info);
// The output and reference frequency monitors, shown in the frequency display unit.
bool Is_Frequency_Monitor(const MON_Rec &monitor);

// ---------------------------------------------------------------------------
// Combo boxes. The core gives the entry texts and the value each entry stands
// for; the window code puts them into its combo box (ui/ComboFill.h).

struct Combo_Items {
    QStringList Texts;
    QList<int32_t> Values;
    void Clear()
    {
        Texts.clear();
        Values.clear();
    }
};

// The selection entries the user may choose for the parameter; returns the
// item index of the current value (-1 when none and values outside the list
// are accepted, else 0).
int32_t Fill_Selection_Combo(int32_t slot, int32_t index, Combo_Items &items);
// One item per user-parameter list entry ("Not Mapped", or code and name),
// each carrying the entry's register address; returns the item of the current
// value, else 0.
int32_t Fill_User_Parameter_Combo(int32_t slot, int32_t index, Combo_Items &items);

// ---------------------------------------------------------------------------
// Visibility.

// The parameter is Available and its class for the drive's control method is
// one the access level shows (include adds the "F" class at levels 0 and 1).
bool Parameter_Visible(const Drive_Prm_Array &drive, int32_t index, bool include);
// True when character position (1-based) of text exists and is "1"-"9" or
// "A"-"F". The value argument plays no part.
bool Check_Control_Disp(int32_t position, int32_t value, const QString &text);
// The character at position (1-based), "0" when the text is shorter.
QChar Get_Control_Disp_Char(int32_t position, const QString &text);
// 1 + the selection position of the control method's committed value; 1 when
// the drive has no control-method parameter.
int32_t Get_Control_Method_Position(int32_t slot);
// "F" at the series' factory access level, "X" at 0, "4" at 1, "B" at 2 and
// every other level. A drive without an access-level parameter has full
// access: "F".
QChar Get_Access_Level_Code(int32_t slot);

// The user-parameter list: entry 1 is (0, 0), "no parameter mapped"; then
// every parameter that may be chosen as a user parameter (UserConst 1, or the
// control method) and is visible, in parameter order. Entry k is stored at
// UserParamIndex / UserParamAddress position k - 1, which is also the item
// index of the user-parameter combo box. Always true.
bool Build_User_Parameter_List(Drive_Prm_Array &drive);
int32_t User_Param_Index(const Drive_Prm_Array &drive, int32_t entry);
int32_t User_Param_Address(const Drive_Prm_Array &drive, int32_t entry);
