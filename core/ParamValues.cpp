/*
 * Implements the value-changing path for parameters and monitors, together with the catalogue
 * lookups that path relies on. Set_Parameter_Value is the common end point. The scaled, combo and
 * user-parameter variants turn their input into a raw value and hand it on. It checks limits and
 * the selection list, runs dependency processing through frmScriptEngineChanges, then refreshes
 * the drive's model, control-method and init-mode positions and the user-parameter list. Values
 * read from the drive go to DriveVal through the same limit checks, without dependencies. Edit
 * text goes through Parameter_Text_To_Value, which clamps it and reformats it through
 * Get_Parameter_Info. Monitor values become raw values stored by Store_Monitor_Raw.
 */
#include "ParamValues.h"

#include "ParamPresentation.h"
#include "ScriptEngineChanges.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Units.

bool Find_Unit_Data(int32_t unitId, QString &name, QString &unit, int32_t &digits, double &coef)
{
    // Unit_List is scanned from 1 to Unit_Count and null entries are skipped. The first match
    // wins, so a later duplicate UnitID is never returned.
    for (int32_t i = 1; i <= Unit_Count; ++i) {
        const UnitData *u = Unit_List[i];
        if (u && u->UnitID == unitId) {
            name = u->UnitName;
            unit = u->Unit;
            digits = u->UnitDigit;
            coef = u->UnitCoef;
            return true;
        }
    }
    // On a miss the outputs are reset rather than left as the caller passed them. A coef of 0 is
    // what Unit_Coefficient treats as 1.
    name.clear();
    unit.clear();
    digits = 0;
    coef = 0;
    return false;
}

bool Apply_Unit_Data(Drive_Prm_Array &drive, int32_t index, int32_t mode)
{
    // The index is validated before Parameters is indexed. A null entry at a valid index also
    // gives false.
    PRM_Rec *p = Valid_Parameter_Index(drive, index) ? drive.Parameters[index] : nullptr;
    if (!p)
        return false;
    QString name, unit;
    int32_t digits = 0;
    double coef = 0;
    // mode picks which UnitID half chooses the unit. An unknown unit returns before any
    // Set_Scriptable call, so the parameter keeps its earlier unit fields.
    if (!Find_Unit_Data(Get_Scriptable_Integer(p->UnitID, mode), name, unit, digits, coef))
        return false;
    Set_Scriptable_String(p->UnitName, mode, name);
    Set_Scriptable_String(p->Unit, mode, unit);
    Set_Scriptable_Integer(p->UnitDigit, mode, digits);
    Set_Scriptable_Float(p->UnitCoef, mode, coef);
    return true;
}

bool Apply_Unit_Data(int32_t slot, int32_t index, int32_t mode)
{
    Drive_Prm_Array *drive = Drive_Slot(slot);
    return drive && Apply_Unit_Data(*drive, index, mode);
}

// ---------------------------------------------------------------------------
// Lookups.

int32_t Find_Parameter_By_Address(const Drive_Prm_Array &drive, int32_t address)
{
    // A matching but unavailable parameter is skipped. Among several available ones with the same
    // address, the lowest index wins.
    for (int32_t i = 1; i <= drive.ParameterCount; ++i) {
        const PRM_Rec *p = drive.Parameters[i];
        if (p && p->Address == address && p->Available)
            return i;
    }
    return -1;
}

int32_t Find_Parameter_By_Address(int32_t slot, int32_t address)
{
    const Drive_Prm_Array *drive = Drive_Slot(slot);
    return drive ? Find_Parameter_By_Address(*drive, address) : -1;
}

int32_t Find_Series_By_Name(const QString &name)
{
    // Both names are upper-cased, so "abc" matches "ABC". 0 means not found because Series_List is
    // 1-based.
    const QString wanted = name.toUpper();
    for (int32_t i = 1; i <= Series_Count; ++i) {
        const Drive_Series_Rec *s = Series_List[i];
        if (s && s->SeriesName.toUpper() == wanted)
            return i;
    }
    return 0;
}

static const Drive_Series_Rec *Series_At(int32_t series)
{
    // Guards every series lookup. Index 0 (the not-found result of Find_Series_By_Name) or an
    // index beyond Series_Count gives nullptr, and the callers then return 0.
    return (series >= 1 && series <= Series_Count) ? Series_List[series] : nullptr;
}

int32_t Find_Series_Version(int32_t series, int32_t version)
{
    const Drive_Series_Rec *s = Series_At(series);
    if (!s)
        return 0;
    for (int32_t i = 1; i <= s->VersionCount; ++i) {
        const Inverter_Flash_Version_Rec *v = s->Versions[i];
        if (v && v->Version == version)
            return i;
    }
    return 0;
}

int32_t Find_Series_Model(int32_t series, int32_t version, int32_t model)
{
    const Drive_Series_Rec *s = Series_At(series);
    // version is a 1-based position within Versions, such as Find_Series_Version returns, not a
    // version number.
    if (!s || version < 1 || version > s->VersionCount)
        return 0;
    const Inverter_Flash_Version_Rec *v = s->Versions[version];
    if (!v)
        return 0;
    for (int32_t i = 1; i <= v->ModelCount; ++i) {
        const Inverter_Model_Rec *m = v->Models[i];
        if (m && m->kVAval == model)
            return i;
    }
    return 0;
}

int32_t Find_Control_Method(int32_t series, int32_t code)
{
    const Drive_Series_Rec *s = Series_At(series);
    if (!s)
        return 0;
    for (int32_t i = 1; i <= s->ControlMethodCount; ++i) {
        const Inverter_Control_Method_Rec *c = s->ControlMethods[i];
        if (c && c->DataValue == code)
            return i;
    }
    return 0;
}

int32_t Find_Init_Mode(int32_t series, int32_t code)
{
    const Drive_Series_Rec *s = Series_At(series);
    if (!s)
        return 0;
    for (int32_t i = 1; i <= s->InitModeCount; ++i) {
        const Inverter_Initmode_Rec *m = s->InitModes[i];
        if (m && m->VerMin == code)
            return i;
    }
    return 0;
}

// ---------------------------------------------------------------------------

int32_t Sign_Extend_Register(int32_t value, int32_t size)
{
    // Example: size 1 with 0xFE (254) gives -2; size 2 with 0xFFFF gives -1. Negative values,
    // values above the register's unsigned range, and sizes other than 1 or 2 pass through
    // unchanged.
    if (size == 1 && value >= 0x80 && value <= 0xFF)
        return value - 0x100;
    if (size == 2 && value >= 0x8000 && value <= 0xFFFF)
        return value - 0x10000;
    return value;
}

// ---------------------------------------------------------------------------
// Set operations.

// The sign extension and limit checks shared by every path that takes a raw
// value in: edit kind 3 has no lower limit.
bool Outside_Limits(const PRM_Rec &p, int32_t value)
{
    // EditType is taken modulo 1000, so 3, 1003 and 2003 all drop the lower limit, while the upper
    // limit always applies. Example: MinVal 0, MaxVal 100 and EditType 1003 accept -5 but refuse
    // 150.
    return (value < p.MinVal.Committed && p.EditType % 1000 != 3) || value > p.MaxVal.Committed;
}

// The lower limit is tested first: with MinVal above MaxVal a value below
// the minimum is refused as such, also when it is above the maximum too.
static int32_t Check_Limits(const PRM_Rec &p, int32_t &value)
{
    // The sign extension writes back through the reference, so callers store the extended value.
    // Example: size 1 with MinVal -10 turns 0xF6 into -10, which then passes.
    if (p.MinVal.Committed < 0)
        value = Sign_Extend_Register(value, p.Size);
    if (!Outside_Limits(p, value))
        return SET_OK;
    return value < p.MinVal.Committed && p.EditType % 1000 != 3 ? SET_BELOW_MIN : SET_ABOVE_MAX;
}

static bool In_Selection_List(const PRM_Rec &p, int32_t value)
{
    // The count is clamped to SelectionPrm::Capacity. The scan stops at the first missing entry,
    // so entries after a gap are never matched.
    const int32_t count = std::min(p.Selection.Count.Committed, SelectionPrm::Capacity);
    for (int32_t k = 1; k <= count; ++k) {
        const Selection_Entry *e = p.Selection.Peek(k);
        if (!e)
            break;
        if (e->Value.Committed == value)
            return true;
    }
    return false;
}

static int32_t Committed_Value_Of(const Drive_Prm_Array &drive, int32_t index)
{
    const PRM_Rec *p = drive.Parameter(index);
    return p ? p->Value.Committed : 0;
}

int32_t Set_Parameter_Value(int32_t slot, Drive_Prm_Array &drive, int32_t index, int32_t value, bool confirm,
                            bool showProgress)
{
    PRM_Rec *p = Valid_Parameter_Index(drive, index) ? drive.Parameters[index] : nullptr;
    if (!p)
        return SET_NO_PARAMETER;
    // Every call marks the row, also when the value is then refused.
    p->RowChanged = 1;
    // Compared before sign extension. An unchanged value returns at once, skipping the limit, list
    // and dependency checks.
    if (value == p->Value.Committed)
        return SET_OK;
    const int32_t limits = Check_Limits(*p, value);
    if (limits != SET_OK)
        return limits;

    // All three flags start set and only DEP_CONFIRM and DEP_PROGRESS can be cleared, so DEP_MARK
    // is always passed.
    uint8_t flags = DEP_CONFIRM | DEP_PROGRESS | DEP_MARK;
    if (!confirm)
        flags &= ~DEP_CONFIRM;
    if (!showProgress)
        flags &= ~DEP_PROGRESS;
    const QString status = QStringLiteral("Please wait processing ") + p->Constant + QStringLiteral(" dependencies...");

    // Runs after the limit checks, so a value outside the limits reports the limit result even if
    // it is also missing from the list. Parameters without selection entries, or with
    // ValuesOutsideList 1, skip the list test.
    if (p->Selection.Count.Committed > 0 && !In_Selection_List(*p, value) && p->Selection.ValuesOutsideList != 1)
        return SET_NOT_IN_LIST;
    // This function never writes Value itself. NonDefault and Modified below read the committed
    // value as Process_Dependencies leaves it, and a false return skips them and every
    // after-effect.
    if (!frmScriptEngineChanges.Process_Dependencies(slot, drive, index, value, flags, status))
        return SET_CANCELLED;

    p->NonDefault = p->Value.Committed != p->DefVal.Committed ? 1 : 0;
    // Raised, never lowered: an accepted set that leaves the value as it was
    // must not hide the unsaved changes of other parameters.
    if (p->Value.Changed)
        drive.Modified = 1;

    // fixed_id selects the after-effect. 7 re-finds ModelIndex from the model parameter's
    // committed code. 2 rebuilds the user-parameter list. 1 updates ControlMethodIndex. 6 updates
    // InitModeIndex. A lookup result of 0 leaves the stored index unchanged.
    switch (p->fixed_id) {
    case 7: {
        // VersionIndex is passed as a version position and the model parameter's committed value
        // as the kVA code.
        const int32_t pos = Find_Series_Model(drive.SeriesIndex, drive.VersionIndex,
                                              Committed_Value_Of(drive, drive.ModelParam()));
        if (pos > 0)
            drive.ModelIndex = pos;
        break;
    }
    case 2:
        Build_User_Parameter_List(drive);
        break;
    case 1: {
        const int32_t pos = Find_Control_Method(drive.SeriesIndex, Committed_Value_Of(drive, drive.ControlMethodParam()));
        // The list is rebuilt only when the new code is found in the series. An unknown code
        // leaves both the index and the list as they were.
        if (pos > 0) {
            drive.ControlMethodIndex = pos;
            Build_User_Parameter_List(drive);
        }
        break;
    }
    case 6: {
        const int32_t pos = Find_Init_Mode(drive.SeriesIndex, Committed_Value_Of(drive, drive.InitModeParam()));
        if (pos > 0)
            drive.InitModeIndex = pos;
        break;
    }
    default:
        break;
    }
    return SET_OK;
}

int32_t Set_Parameter_Value_Scaled(int32_t slot, Drive_Prm_Array &drive, int32_t index, double value, bool confirm,
                                   bool showProgress)
{
    const PRM_Rec *p = Valid_Parameter_Index(drive, index) ? drive.Parameters[index] : nullptr;
    if (!p)
        return SET_NO_PARAMETER;
    // Example: 12.35 with UnitCoef 0.01 gives 1235, and a coefficient of 0 divides by 1. Limits
    // and sign extension are left to Set_Parameter_Value.
    const int32_t raw = Round_To_Raw(static_cast<long double>(value) / Unit_Coefficient(p->UnitCoef.Committed));
    return Set_Parameter_Value(slot, drive, index, raw, confirm, showProgress);
}

// The selected item of a parameter's combo box: its position (-1 none) and
// the value it carries.
static int Selected_Item(const PRM_Rec &p, int32_t &value)
{
    if (!p.EditCombo)
        return -1;
    // The widget is read through its currentIndex and currentData properties. Data that does not
    // convert to an integer counts as no selection.
    const int item = p.EditCombo->property("currentIndex").toInt();
    bool ok = false;
    value = p.EditCombo->property("currentData").toInt(&ok);
    return (item >= 0 && ok) ? item : -1;
}

int32_t Set_Parameter_From_Combo(int32_t slot, Drive_Prm_Array &drive, int32_t index, bool confirm)
{
    const PRM_Rec *p = Valid_Parameter_Index(drive, index) ? drive.Parameters[index] : nullptr;
    if (!p)
        return SET_NO_PARAMETER;
    int32_t value = 0;
    const int item = Selected_Item(*p, value);
    if (item < 0)
        return SET_BELOW_MIN;
    // The bound is the committed selection count. The value set is the item's own data, not the
    // list entry at that position.
    if (item >= p->Selection.Count.Committed)
        return SET_ABOVE_MAX;
    return Set_Parameter_Value(slot, drive, index, value, confirm, true);
}

int32_t Set_User_Parameter_From_Combo(int32_t slot, Drive_Prm_Array &drive, int32_t index, bool confirm)
{
    const PRM_Rec *p = Valid_Parameter_Index(drive, index) ? drive.Parameters[index] : nullptr;
    if (!p)
        return SET_NO_PARAMETER;
    if (!p->EditCombo)
        return SET_BELOW_MIN;
    const int item = p->EditCombo->property("currentIndex").toInt();
    if (item < 0)
        return SET_BELOW_MIN;
    // Example: with UserParamCount 5, items 0..4 map to entries 1..5, and item 0 sets the address
    // of entry 1.
    if (item + 1 > drive.UserParamCount)
        return SET_ABOVE_MAX;
    return Set_Parameter_Value(slot, drive, index, User_Param_Address(drive, item + 1), confirm, true);
}

int32_t Set_Parameter_Drive_Value(int32_t /*slot*/, Drive_Prm_Array &drive, int32_t index, int32_t value)
{
    PRM_Rec *p = Valid_Parameter_Index(drive, index) ? drive.Parameters[index] : nullptr;
    if (!p)
        return SET_NO_PARAMETER;
    // Uses the same limit checks and sign extension as a user set. It has no selection-list test,
    // no RowChanged mark and no dependencies, and only DriveVal changes.
    const int32_t limits = Check_Limits(*p, value);
    if (limits != SET_OK)
        return limits;
    p->DriveVal = value;
    return SET_OK;
}

// The value text Get_Parameter_Info gives for raw (committed fields).
static QString Formatted(const Drive_Prm_Array &drive, int32_t index, int32_t source, int32_t raw)
{
    parameter_info info;
    // half 1 formats from the committed fields. SOURCE_GIVEN formats raw, while SOURCE_PREVIOUS
    // ignores raw and shows PrevVal.
    Get_Parameter_Info(drive, index, source, 1, raw, info);
    return info.ValueText;
}

int32_t Parameter_Text_To_Value(int32_t slot, int32_t index, QString &text, TScriptableInteger &result)
{
    const Drive_Prm_Array *drive = Drive_Slot(slot);
    const PRM_Rec *p = drive && Valid_Parameter_Index(*drive, index) ? drive->Parameters[index] : nullptr;
    if (!p)
        return SET_NO_PARAMETER;

    long double number = 0;
    bool parsed = false;
    // Display kind 5, taken modulo 1000, reads hexadecimal text. Every other kind reads a decimal
    // with "." as the point.
    if (p->DispType.Committed % 1000 == 5) {
        int32_t h = 0;
        parsed = Parse_Hex(text, h);
        number = h;
    } else {
        double d = 0;
        parsed = Parse_Number(text, d);
        number = d;
    }
    if (!parsed) {
        // A non-number is replaced by the previous value's text. result is left untouched.
        text = Formatted(*drive, index, SOURCE_PREVIOUS, 0);
        return SET_NO_PARAMETER;
    }

    // A typed number is the value itself, never a register image, and the
    // user types within both limits whatever the edit kind: the text is
    // clamped to the nearer limit, which is what the field then shows and
    // what a save stores.
    const int32_t raw = Round_To_Raw(number / Unit_Coefficient(p->UnitCoef.Committed));
    // Example: limits 0..500, coef 0.1 and text "60.04" give 600.4, which rounds to 600. That is
    // above 500, so the text becomes the formatted 500 and result stays unset.
    if (raw < p->MinVal.Committed) {
        text = Formatted(*drive, index, SOURCE_GIVEN, p->MinVal.Committed);
        return SET_BELOW_MIN;
    }
    if (raw > p->MaxVal.Committed) {
        text = Formatted(*drive, index, SOURCE_GIVEN, p->MaxVal.Committed);
        return SET_ABOVE_MAX;
    }
    Init_Scriptable_Integer(result, raw);
    text = Formatted(*drive, index, SOURCE_GIVEN, raw);
    return SET_OK;
}

int32_t Store_Monitor_Raw(int32_t /*slot*/, Drive_Prm_Array &drive, int32_t monitor, int32_t raw)
{
    MON_Rec *m = drive.Monitor(monitor);
    // The result is 0 on every path, and a missing monitor stores nothing.
    if (!m)
        return 0;
    // Only a monitor whose range reaches below zero has its register image extended.
    if (m->MinRange < 0)
        raw = Sign_Extend_Register(raw, m->Size);
    m->RawValue = raw;
    return 0;
}

int32_t Set_Monitor_Value(int32_t slot, Drive_Prm_Array &drive, int32_t monitor, double value)
{
    const MON_Rec *m = drive.Monitor(monitor);
    if (!m)
        return 0;
    // The inverse of the monitor's display: a coefficient of 0 counts as 1.
    const long double coef = Unit_Coefficient(m->UnitCoef.Committed);
    const long double v = value;
    int32_t raw = 0;
    // Monitors 1001 and 1002 follow the frequency display settings. Mode 0 divides by the
    // coefficient. Modes 1 to 3 scale by 10^d when d is 1..3 and otherwise take the value
    // unscaled. Any other mode stores 0. Example: mode 1 with 2 digits turns 59.95 into 5995.
    if (m->fixed_id == 1001 || m->fixed_id == 1002) {
        const int32_t d = Round_To_Raw(Frequency_Display_Digits);
        switch (Frequency_Display_Mode) {
        case 0: raw = Round_To_Raw(v / coef); break;
        case 1:
        case 2:
        case 3: raw = (d >= 1 && d <= 3) ? Round_To_Raw(v * std::pow(10.0L, d)) : Round_To_Raw(v); break;
        default: raw = 0; break;
        }
    } else if (m->DispType == 10) {
        // Display kind 10 expresses the value against 8192 at MaxRange. Example: coef 1, MaxRange
        // 100 and value 50 give 4096. A MaxRange of 0 stores 0 instead of dividing.
        raw = m->MaxRange != 0 ? Round_To_Raw(v * 8192 / (coef * m->MaxRange)) : 0;
    } else {
        raw = Round_To_Raw(v / coef);
    }
    return Store_Monitor_Raw(slot, drive, monitor, raw);
}
