#pragma once
// Parameter values and limits: the one road by which a parameter's working
// value changes (Set_Parameter_Value and its variants), the storing of values
// read from the drive and of simulated monitor values, the conversion of an
// edit text into a raw value, the unit lookup, the lookups of series,
// versions, models, control methods and initialization modes.
//
// Raw values are 32-bit signed integers in the parameter's register units;
// engineering value = raw value x UnitCoef (a coefficient of 0 counts as 1).
// Every refusal returns its result code without a message: the caller decides
// what to show.

#include "DataModel.h"

#include <QString>
#include <cstdint>

// Results of the set operations.
enum : int32_t {
    SET_OK = 0,            // accepted, or the value equals the committed value already
    SET_BELOW_MIN = 1,     // below MinVal
    SET_ABOVE_MAX = 2,     // above MaxVal
    SET_NOT_IN_LIST = 3,   // not a value of the selection list
    SET_NO_PARAMETER = 4,  // no such parameter (Parameter_Text_To_Value: not a number)
    SET_CANCELLED = -1,    // the user cancelled the related changes, or the script failed
};

// Processing flags handed to the dependency processing.
enum : uint8_t {
    DEP_CONFIRM = 1,  // ask for confirmation of related changes
    DEP_PROGRESS = 2, // show the progress window
    DEP_MARK = 4,     // mark accepted changes
};

// ---------------------------------------------------------------------------
// Units.

// The first unit of Unit_List with that UnitID; false (outputs emptied) when
// there is none.
bool Find_Unit_Data(int32_t unitId, QString &name, QString &unit, int32_t &digits, double &coef);
// Copies UnitName, Unit, UnitDigit and UnitCoef of the parameter's unit into
// the parameter. mode 0 reads the pending UnitID and writes the pending halves
// only; mode 1 reads the committed UnitID and writes both halves. false for an
// invalid index or an unknown unit (fields unchanged).
bool Apply_Unit_Data(Drive_Prm_Array &drive, int32_t index, int32_t mode);
bool Apply_Unit_Data(int32_t slot, int32_t index, int32_t mode);

// ---------------------------------------------------------------------------
// Lookups.

// Index of the first parameter (in index order) with that register Address
// that is Available; -1 when none.
int32_t Find_Parameter_By_Address(const Drive_Prm_Array &drive, int32_t address);
int32_t Find_Parameter_By_Address(int32_t slot, int32_t address);

// Index into Series_List of the series of that name (letter case ignored); 0 none.
int32_t Find_Series_By_Name(const QString &name);
// 1-based positions within the series (0 none, also for a series or version
// index out of range): software version by version number, model of a
// version by its kVA code, control method by its code (DataValue),
// initialization mode by its code (VerMin).
int32_t Find_Series_Version(int32_t series, int32_t version);
int32_t Find_Series_Model(int32_t series, int32_t version, int32_t model);
int32_t Find_Control_Method(int32_t series, int32_t code);
int32_t Find_Init_Mode(int32_t series, int32_t code);

// ---------------------------------------------------------------------------
// Sign extension of a raw register image: when the parameter accepts negative
// values (MinVal < 0) a 1- or 2-byte register reads 0x80..0xFF or
// 0x8000..0xFFFF for a negative number. Only values within the register's
// unsigned range are register images; any other value is returned unchanged.
int32_t Sign_Extend_Register(int32_t value, int32_t size);

// Whether a value lies outside the parameter's committed limits, as the set
// operation judges it: edit kind 3 has no lower limit.
bool Outside_Limits(const PRM_Rec &p, int32_t value);

// ---------------------------------------------------------------------------
// Set operations. slot is the drive slot (1 or 2) of drive.

// The one set operation: checks the value against the limits and the
// selection list, runs the parameter's dependency processing (confirm: ask
// for the "Related Parameters" dialog when other parameters change;
// showProgress: show the progress window), marks the change and applies the
// after-effects of the drive model, access level, control method and
// initialization mode. Returns a SET_ result.
int32_t Set_Parameter_Value(int32_t slot, Drive_Prm_Array &drive, int32_t index, int32_t value, bool confirm,
                            bool showProgress);
// The engineering value divided by the committed coefficient, rounded.
int32_t Set_Parameter_Value_Scaled(int32_t slot, Drive_Prm_Array &drive, int32_t index, double value, bool confirm,
                                   bool showProgress);
// The value carried by the selected item of the parameter's combo box
// (EditCombo, filled by Fill_Selection_Combo). No selected item -> 1; a
// position beyond the committed selection count -> 2.
int32_t Set_Parameter_From_Combo(int32_t slot, Drive_Prm_Array &drive, int32_t index, bool confirm);
// The selected item k (0-based) of the parameter's user-parameter combo box
// stands for user-parameter entry k + 1; its register address becomes the
// value. No selected item -> 1; a position beyond the list -> 2.
int32_t Set_User_Parameter_From_Combo(int32_t slot, Drive_Prm_Array &drive, int32_t index, bool confirm);

// Stores a value read from the drive in DriveVal after the limit checks
// (0, 1, 2 or 4); no dependencies, no marks.
int32_t Set_Parameter_Drive_Value(int32_t slot, Drive_Prm_Array &drive, int32_t index, int32_t value);

// Converts an edit text into a raw value (0, 1, 2, or 4 for a text that is not
// a number). The number is checked against both limits as it stands: no sign
// extension (a typed number is no register image) and no edit kind without
// a lower limit. The text is
// replaced by the formatted result: the value, the nearer limit, or the
// previous value when the text was not a number. On 0, result holds the raw
// value (both halves).
int32_t Parameter_Text_To_Value(int32_t slot, int32_t index, QString &text, TScriptableInteger &result);

// Stores a simulated engineering value in a monitor (1..MonitorCount) as its raw value.
int32_t Set_Monitor_Value(int32_t slot, Drive_Prm_Array &drive, int32_t monitor, double value);
// Stores a raw monitor value, sign-extended when the monitor's range is signed.
int32_t Store_Monitor_Raw(int32_t slot, Drive_Prm_Array &drive, int32_t monitor, int32_t raw);
