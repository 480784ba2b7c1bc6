// Services that change a loaded drive's values: restoring the defaults and
// selecting an initialization mode, control method or model, each followed
// by the dependency scripts of the parameter concerned.
#include "DrvDatabase.h"
#include "ParamPresentation.h"
#include "ScriptEngineChanges.h"

namespace {

enum TIdentity { idInitMode, idControlMethod, idModel };

} // namespace

bool TDDB::Restore_Default_Values(int32_t slot)
{
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d)
        return false;
    // The drive's identity stays: control method, initialization mode, model.
    const int32_t keep[3] = {d->ControlMethodParam(), d->InitModeParam(), d->ModelParam()};
    for (int i = 1; i <= d->ParameterCount; ++i) {
        if (i == keep[0] || i == keep[1] || i == keep[2])
            continue;
        PRM_Rec &p = *d->Parameters[i];
        const int32_t def = Get_Scriptable_Integer(p.DefVal, 1);
        Init_Scriptable_Integer(p.Value, def);
        p.DriveVal = def;
        p.CompareVal = def;
    }
    const int32_t trigger = d->ResetTriggerParam();
    if (const PRM_Rec *t = d->Parameter(trigger)) {
        frmScriptEngineChanges.ProgressMaximum = 912;
        frmScriptEngineChanges.Process_Dependencies(slot, *d, trigger, t->Value.Committed, 2,
                                                    QStringLiteral("Please wait processing dependencies..."));
    }
    Build_User_Parameter_List(*d);
    return true;
}

bool TDDB::Select_Identity(int32_t slot, int kind, int32_t n)
{
    Drive_Prm_Array *d = Drive_Slot(slot);
    const Drive_Series_Rec *series = d ? Series_List[d->SeriesIndex] : nullptr;
    if (!series)
        return false;
    int32_t *current = nullptr, param = -1, value = 0, maximum = 0, seriesMaximum = 0;
    QString text;
    bool known = false;
    switch (kind) {
    case idInitMode:
        current = &d->InitModeIndex;
        param = d->InitModeParam();
        if (const Inverter_Initmode_Rec *m = series->InitModes[n]; m && n <= series->InitModeCount) {
            value = m->VerMin;
            known = true;
        }
        maximum = 290;
        seriesMaximum = series->NOC_InitModeScript_Status;
        text = QStringLiteral("Please wait initialization mode dependencies...");
        break;
    case idControlMethod:
        current = &d->ControlMethodIndex;
        param = d->ControlMethodParam();
        if (const Inverter_Control_Method_Rec *c = series->ControlMethods[n]; c && n <= series->ControlMethodCount) {
            value = c->DataValue;
            known = true;
        }
        maximum = 223;
        seriesMaximum = series->NOC_ControlModeScript_Status;
        text = QStringLiteral("Please wait processing control mode dependencies...");
        break;
    default: {
        current = &d->ModelIndex;
        param = d->ModelParam();
        const Inverter_Flash_Version_Rec *v = series->Versions[d->VersionIndex];
        if (const Inverter_Model_Rec *m = v ? v->Models[n] : nullptr; m && n <= v->ModelCount) {
            value = m->kVAval;
            known = true;
        }
        maximum = 364;
        seriesMaximum = series->NOC_ModelKVAScript_Status;
        text = QStringLiteral("Please wait processing KVA selection dependencies...");
        break;
    }
    }
    if (n == *current)
        return true;
    PRM_Rec *p = d->Parameter(param);
    // No parameter of that kind, or no entry n in the series' list.
    if (!p || !known)
        return false;
    frmScriptEngineChanges.ProgressMaximum = static_cast<uint16_t>(seriesMaximum > 0 ? seriesMaximum : maximum);
    // Value and index are set, then the dependencies run; when the scripts
    // fail the drive keeps the identity it had, not a half-made change.
    const bool ok =
        frmScriptEngineChanges.Process_Identity_Change(slot, *d, param, value, *current, n, 2, text);
    if (kind == idControlMethod)
        Build_User_Parameter_List(*d);
    return ok;
}

bool TDDB::Set_Init_Mode(int32_t slot, int32_t n)
{
    return Select_Identity(slot, idInitMode, n);
}

bool TDDB::Set_Control_Method(int32_t slot, int32_t n)
{
    return Select_Identity(slot, idControlMethod, n);
}

bool TDDB::Set_Drive_Model(int32_t slot, int32_t n)
{
    return Select_Identity(slot, idModel, n);
}
