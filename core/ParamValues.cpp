#include "ParamValues.h"

// ---------------------------------------------------------------------------
// Units.

bool Find_Unit_Data(int32_t unitId, QString &name, QString &unit, int32_t &digits, double &coef)
{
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
    name.clear();
    unit.clear();
    digits = 0;
    coef = 0;
    return false;
}

bool Apply_Unit_Data(Drive_Prm_Array &drive, int32_t index, int32_t mode)
{
    PRM_Rec *p = Valid_Parameter_Index(drive, index) ? drive.Parameters[index] : nullptr;
    if (!p)
        return false;
    QString name, unit;
    int32_t digits = 0;
    double coef = 0;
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
    if (size == 1 && value >= 0x80 && value <= 0xFF)
        return value - 0x100;
    if (size == 2 && value >= 0x8000 && value <= 0xFFFF)
        return value - 0x10000;
    return value;
}
