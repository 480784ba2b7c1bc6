#include "SimAccess.h"

#include "DrvDatabase.h"
#include "ParamValues.h"
#include "SimState.h"

#include <QHash>
#include <QList>

#include <algorithm>
#include <cmath>

namespace {

Monitor_Range last_range;

// The records of a list (parameters or monitors) by their code parts, built
// once per list and kept while the list holds the same records: a tick looks
// up dozens of codes, and a search through a drive of 2000 parameters each
// time made the tick grow with the drive. The first available record in list
// order wins, as the search did; the availability is looked at on each
// lookup, since it changes with the settings.
template <typename T, int N>
class TCode_Index {
public:
    int32_t Find(const Links<T, N> &list, int32_t count, QChar letter, QChar digit, int32_t number)
    {
        if (&list != list_ || list.Stamp() != stamp_ || count != count_)
            Build(list, count);
        const auto it = index_.constFind(Key(letter, digit, number));
        if (it == index_.constEnd())
            return -1;
        for (const int32_t i : *it) {
            const T *r = list[i];
            // A record whose code changed in place no longer counts here.
            if (r && r->Available && Key(r->CodeLetter, r->CodeDigit, r->CodeNumber) == it.key())
                return i;
        }
        return -1;
    }

private:
    // Letters and digits without letter case.
    static uint64_t Key(QChar letter, QChar digit, int32_t number)
    {
        return (uint64_t(letter.toUpper().unicode()) << 48) | (uint64_t(digit.toUpper().unicode()) << 32) |
               uint32_t(number);
    }
    void Build(const Links<T, N> &list, int32_t count)
    {
        index_.clear();
        for (int32_t i = 1; i <= count; ++i)
            if (const T *r = list[i])
                index_[Key(r->CodeLetter, r->CodeDigit, r->CodeNumber)].append(i);
        list_ = &list;
        stamp_ = list.Stamp();
        count_ = count;
    }

    const Links<T, N> *list_ = nullptr;
    uint64_t stamp_ = 0;
    int32_t count_ = -1;
    QHash<uint64_t, QList<int32_t>> index_;
};

template <typename T, int N>
int32_t Find_By_Code(const Links<T, N> &list, int32_t count, QChar letter, QChar digit, int32_t number)
{
    thread_local TCode_Index<T, N> index;
    return index.Find(list, count, letter, digit, number);
}

// The engineering value of a parameter's committed working value.
double Engineering_Value(const PRM_Rec &p)
{
    const int32_t raw = p.Value.Committed;
    if (p.DispType.Committed % 1000 == 5)
        return raw;
    return raw * Unit_Coefficient(p.UnitCoef.Committed);
}

// The number of a monitor's value text as the views show it.
bool Monitor_Number(const MON_Rec &m, monitor_info &info, double &value)
{
    Get_Monitor_Info(m, false, info);
    return Parse_Number(info.ValueText, value);
}

} // namespace

// ---------------------------------------------------------------------------
// Parameters.

int32_t Find_Drive_Parameter(QChar letter, QChar digit, int32_t number)
{
    const Drive_Prm_Array *d = Drive_Slot(Active_Drive_Slot);
    return d ? Find_By_Code(d->Parameters, d->ParameterCount, letter, digit, number) : -1;
}

bool Read_Drive_Parameter(QChar letter, QChar digit, int32_t number, float &value)
{
    value = 0;
    Simulation_State.Selection_Text.clear();
    const int32_t i = Find_Drive_Parameter(letter, digit, number);
    if (i < 0)
        return false;
    const PRM_Rec &p = *Drive_Slot(Active_Drive_Slot)->Parameters[i];
    value = static_cast<float>(Engineering_Value(p));
    // The name of the value in the parameter's own list, whatever the display
    // type: the terminal settings are hexadecimal and their hints name the
    // terminal's function.
    parameter_info info;
    if (Get_Parameter_Info(Active_Drive_Slot, i, SOURCE_VALUE, 1, 0, info))
        Simulation_State.Selection_Text = info.SelectionText;
    return true;
}

bool Read_Drive_Parameter_Value(QChar letter, QChar digit, int32_t number, double &value)
{
    value = 0;
    const int32_t i = Find_Drive_Parameter(letter, digit, number);
    if (i < 0)
        return false;
    value = Engineering_Value(*Drive_Slot(Active_Drive_Slot)->Parameters[i]);
    return true;
}

bool Read_Drive_Parameter_Value(Prm_Code code, double &value)
{
    return Read_Drive_Parameter_Value(QLatin1Char(code.Letter), QLatin1Char(code.Digit), code.Number, value);
}

bool Read_Drive_Parameter_By_Index(int32_t index, double &value)
{
    value = 0;
    const Drive_Prm_Array *d = Drive_Slot(Active_Drive_Slot);
    if (!d || !Valid_Parameter_Index(*d, index))
        return false;
    value = Engineering_Value(*d->Parameters[index]);
    return true;
}

bool Read_Special_Parameter(int32_t fixedId, double &value)
{
    value = 0;
    const Drive_Prm_Array *d = Drive_Slot(Active_Drive_Slot);
    return d && Read_Drive_Parameter_By_Index(d->Special_Position(fixedId), value);
}

// ---------------------------------------------------------------------------
// Monitors.

int32_t Find_Drive_Monitor(QChar letter, QChar digit, int32_t number)
{
    const Drive_Prm_Array *d = Drive_Slot(Active_Drive_Slot);
    return d ? Find_By_Code(d->Monitors, d->MonitorCount, letter, digit, number) : -1;
}

void Write_Drive_Monitor(QChar letter, QChar digit, int32_t number, double value)
{
    const int32_t m = Find_Drive_Monitor(letter, digit, number);
    Drive_Prm_Array *d = Drive_Slot(Active_Drive_Slot);
    if (m < 0 || !d)
        return;
    if (DDB)
        DDB->Calculate_Monitor_Value(Active_Drive_Slot, m);
    Set_Monitor_Value(Active_Drive_Slot, *d, m, value);
}

void Write_Drive_Monitor(Prm_Code code, double value)
{
    Write_Drive_Monitor(QLatin1Char(code.Letter), QLatin1Char(code.Digit), code.Number, value);
}

bool Read_Monitor(QChar letter, QChar digit, int32_t number, double &value)
{
    value = 0;
    const int32_t m = Find_Drive_Monitor(letter, digit, number);
    if (m < 0)
        return false;
    monitor_info info;
    const bool ok = Monitor_Number(*Drive_Slot(Active_Drive_Slot)->Monitors[m], info, value);
    last_range.Minimum = info.Minimum;
    last_range.Maximum = info.Maximum;
    return ok;
}

const Monitor_Range &Last_Monitor_Range()
{
    return last_range;
}

bool Read_Monitor_By_Index(int32_t index, int32_t &raw, double &value)
{
    const Drive_Prm_Array *d = Drive_Slot(Active_Drive_Slot);
    const MON_Rec *m = (d && index > 0) ? d->Monitor(index) : nullptr;
    if (!m)
        return false;
    monitor_info info;
    raw = m->RawValue;
    value = 0;
    return Monitor_Number(*m, info, value);
}

bool Read_Monitor_Parameter(int32_t index, int32_t &raw, double &value)
{
    Q_UNUSED(value);
    if (index <= 0)
        return false;
    const Drive_Prm_Array *d = Drive_Slot(Active_Drive_Slot);
    const MON_Rec *m = d ? d->Monitor(Simulation_State.Monitor_Index) : nullptr;
    raw = m ? m->RawValue : 0;
    return false;
}

// ---------------------------------------------------------------------------
// The keypad editor's parameter.

bool Select_Edit_Parameter(QChar letter, QChar digit, int32_t number, int32_t &value, TEdit_Selection &selection)
{
    selection = TEdit_Selection();
    Simulation_State.Selection_Text.clear();
    Simulation_State.Current_Parameter = -1;
    const int32_t i = Find_Drive_Parameter(letter, digit, number);
    if (i < 0)
        return false;
    const int32_t slot = Active_Drive_Slot;
    const Drive_Prm_Array &d = *Drive_Slot(slot);
    const PRM_Rec &p = *d.Parameters[i];
    Get_Parameter_Info(slot, i, SOURCE_VALUE, 1, 0, selection.LCD_Param_Info);
    Get_Parameter_Info(slot, i, SOURCE_DEFAULT, 1, 0, selection.Default_Param_Info);
    Get_Parameter_Info(slot, i, SOURCE_VALUE, 1, 0, selection.Selected_Param_Info);
    Simulation_State.Current_Parameter = i;
    Simulation_State.Edit_Min = p.MinVal.Committed;
    Simulation_State.Edit_Max = p.MaxVal.Committed;
    selection.Edit_Min_Text = selection.LCD_Param_Info.MinText;
    selection.Edit_Max_Text = selection.LCD_Param_Info.MaxText;
    value = p.Value.Committed;

    switch (p.EditType % 1000) {
    case 1: selection.Selection_Index = 0; break;
    case 2: selection.Selection_Index = Fill_Selection_Combo(slot, i, selection.Selection_Items); break;
    case 3:
        selection.Referenced_Parameter = Find_Parameter_By_Address(d, p.Value.Committed);
        selection.Selection_Index = Fill_User_Parameter_Combo(slot, i, selection.Selection_Items);
        break;
    default:
        selection.Selection_Index =
            p.SelectID.Committed != 0 ? Fill_Selection_Combo(slot, i, selection.Selection_Items) : 0;
        break;
    }

    Simulation_State.Selection_Text = selection.LCD_Param_Info.SelectionText;
    for (int32_t g = 1; g <= d.GroupItemCount; ++g) {
        const Parameter_Group_Item *item = d.GroupItems[g];
        if (item && item->ID == p.GroupItem) {
            selection.Group_Text = item->Name;
            selection.Group_Text2 = item->OperatorTextGroup;
            selection.Group_Operator_Text = selection.LCD_Param_Info.OperatorText;
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Motor overload.

bool Check_Motor_Overload(int32_t &intervalMs)
{
    TSimulation_State &s = Simulation_State;
    double v = 0;
    if (Read_Special_Parameter(43, v))
        s.Rated_Voltage = static_cast<float>(v);
    if (Read_Special_Parameter(30, v))
        s.Motor_Poles = static_cast<float>(v);
    double rated = 0;
    if (Read_Special_Parameter(31, rated))
        s.Motor_Rated_Current = static_cast<float>(rated);
    // An interval of 0 would make the timer fire without pause: L1-02 = 0
    // keeps the form's 100 ms; every other time constant is followed as set.
    if (Read_Drive_Parameter_Value(Code("L1-02"), v) && std::isfinite(v)) {
        const int32_t ms = RoundHalfAway(std::clamp(v * 100.0, 0.0, 1.0e9));
        intervalMs = ms > 0 ? ms : 100;
    }
    double setting = 0;
    const bool protection = Read_Special_Parameter(8, setting) && RoundHalfAway(setting) > 0;
    // Without a rated current there is nothing to compare with: no step.
    if (protection && rated > 0) {
        const double current = s.Output_Current;
        if (current > rated) {
            const double over = (current - rated) / rated * 100.0;
            s.Overload_Heat_Rate = static_cast<float>(over * over);
            s.Overload_Cool_Rate = 0;
        } else {
            const double under = (rated - current) / rated * 100.0;
            s.Overload_Cool_Rate = static_cast<float>(under * under);
            s.Overload_Heat_Rate = 0;
        }
    }
    // With the protection switched off the motor no longer heats up and
    // never trips, also when it was switched off halfway up.
    if (!protection) {
        s.Overload_Heat_Rate = 0;
        return false;
    }
    if (!s.Motor_Fan_On)
        return false;
    return s.Overload_Level >= 100000.0f;
}

void Integrate_Motor_Overload()
{
    TSimulation_State &s = Simulation_State;
    if (s.Overload_Heat_Rate > 0)
        s.Overload_Level += s.Overload_Heat_Rate;
    else
        s.Overload_Level -= s.Overload_Cool_Rate;
    s.Overload_Level = std::clamp(s.Overload_Level, 0.0f, 100000.0f);
}
