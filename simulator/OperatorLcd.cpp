// Value formatting for the operator's display, the value stepping of the
// edit screen, the monitor lines, the code lookups and the cursor blink.
#include "Operator.h"
#include "ParamValues.h"
#include "SimFaults.h"
#include "SimState.h"

#include <cmath>
#include <cstdlib>

namespace {
// "%n.ns": right-aligned in n cells, cut to n characters.
QString Right(const QString &text, int n)
{
    // Text longer than n keeps its first n characters, so Right("1234567", 5) gives "12345", while
    // Right("42", 5) gives "   42".
    return text.left(n).rightJustified(n, QLatin1Char(' '));
}

// "%-n.ns": left-aligned in n cells, cut to n characters.
QString Left(const QString &text, int n)
{
    return text.left(n).leftJustified(n, QLatin1Char(' '));
}

// The value being edited in the five value cells: five digits with leading
// zeros; a negative value keeps its sign in the leftmost cell.
QString Edit_Digits(int32_t value)
{
    // The negation is done in 64 bits so that the lowest int32_t value does not overflow. For
    // example, -42 gives "-0042". rightJustified does not cut, so a magnitude over four digits
    // gives more than five characters.
    if (value < 0)
        return QLatin1Char('-') + QString::number(-static_cast<int64_t>(value)).rightJustified(4, QLatin1Char('0'));
    // For example, 42 gives "00042".
    return QString::number(value).rightJustified(5, QLatin1Char('0'));
}

// Places the digits of a list or hexadecimal value by the field width W.
QString Place_Digits(int32_t width, const QString &d)
{
    // With the digit counts handled case by case, the result fills the five value cells. For
    // example, width 3 and "7" give "  7  ", and width 4 and "12" give "  12 ". Digit strings
    // longer than the field fall to Left, which cuts them to five cells.
    const qsizetype len = d.size();
    const QString b = QStringLiteral(" ");
    switch (width) {
    case 1: return b + d + QStringLiteral("   ");
    case 2:
        if (len == 1)
            return b + d + QStringLiteral("   ");
        if (len == 2)
            return d + QStringLiteral("   ");
        return Left(d, 5);
    case 3:
        if (len == 1)
            return QStringLiteral("  ") + d + QStringLiteral("  ");
        if (len == 2)
            return b + d + QStringLiteral("  ");
        if (len == 3)
            return d + QStringLiteral("  ");
        return Left(d, 5);
    case 4:
        if (len <= 3)
            return QString(4 - len, QLatin1Char(' ')) + d + b;
        return d + b;
    default: return Left(d, 5);
    }
}

// The source selects which copy of the raw value is shown: 0 the current value, 1 the previous
// value, 2 the caller's given value, 3 the drive value, 4 the default. Any other source yields 0.
int32_t Raw_Of_Source(const PRM_Rec &p, int32_t source, int32_t given)
{
    switch (source) {
    case 0: return Get_Scriptable_Integer(p.Value, 1);
    case 1: return Get_Scriptable_Integer(p.PrevVal, 1);
    case 2: return given;
    case 3: return p.DriveVal;
    case 4: return Get_Scriptable_Integer(p.DefVal, 1);
    default: return 0;
    }
}

// Shown for code 0 and for codes with no table row.
const QString No_Code = QStringLiteral("   --");

// The short name of a row in upper case; message := its message text. No
// row (or the code 0): "   --" and the message as it was.
QString Short_Name(const Sim_Fault_Rec *row, int16_t code, QString &message)
{
    // Code 0 gives the dashes even when a row exists. In that case the caller's message is left
    // untouched.
    if (code == 0 || !row)
        return No_Code;
    message = row->Text;
    return row->Code.toUpper();
}
} // namespace

// The result can be null, so each caller here checks it before use.
PRM_Rec *TOperator::Shown_Parameter() const
{
    return Active_Drive().Parameter(Simulation_State.Current_Parameter);
}

int32_t TOperator::Edit_Kind() const
{
    const PRM_Rec *p = Shown_Parameter();
    // Only the last three decimal digits count; for example, EditType 2003 gives kind 3. With no
    // shown parameter the kind is 0.
    return p ? p->EditType % 1000 : 0;
}

bool TOperator::Shown_Has_Selection() const
{
    const PRM_Rec *p = Shown_Parameter();
    // A nonzero SelectID marks a parameter whose values come from a named list.
    return p && Get_Scriptable_Integer(p->SelectID, 1) != 0;
}

bool TOperator::Signed_Edit() const
{
    const PRM_Rec *p = Shown_Parameter();
    // A negative minimum makes Step_Edit_Value treat the leftmost cell as a sign instead of a
    // digit.
    return p && Get_Scriptable_Integer(p->MinVal, 1) < 0;
}

void TOperator::FormatLCDItem(int32_t given, int32_t kind)
{
    const Drive_Prm_Array &d = Active_Drive();
    const TSimulation_State &s = Simulation_State;
    auto value = [&](int32_t index, int32_t source) {
        if (const PRM_Rec *p = d.Parameter(index))
            FormatLCDValue(*p, source, given, true, kind);
    };
    auto monitor = [&](int32_t index) {
        if (const MON_Rec *m = d.Monitor(index))
            FormatLCDMonitor(*m, given, kind, false);
    };
    auto line = [&](int32_t index, monitor_info &info) {
        if (const MON_Rec *m = d.Monitor(index)) {
            Get_Monitor_Info(*m, false, info);
            // ValueText is overwritten with the whole assembled line, so the slot then holds
            // display text, not the bare value.
            info.ValueText = Monitor_Line_Text(info);
        }
    };
    // Kinds 0–3 format the shown parameter, and kinds 7–9 format the current entry of Modified.
    // Kinds 4–6 and 12 format a monitor, and kinds 10, 11, 13 and 14 fill one Line_Info slot each.
    // A missing record, or any other kind, leaves the display untouched.
    switch (kind) {
    case 0:
    case 1: value(s.Current_Parameter, SOURCE_VALUE); break;
    case 2:
    case 3: value(s.Current_Parameter, SOURCE_GIVEN); break;
    case 4:
    case 5:
    case 6: monitor(s.Monitor_Index); break;
    case 7:
    case 8: value(Modified.Current(), SOURCE_VALUE); break;
    case 9: value(Modified.Current(), SOURCE_GIVEN); break;
    case 10: line(Monitor_Line1, Line_Info[0]); break;
    case 11: line(Monitor_Line2, Line_Info[1]); break;
    case 12: monitor(s.Monitor_Index_B); break;
    case 13: line(Monitor_Line1_B, Line_Info[2]); break;
    case 14: line(Monitor_Line2_B, Line_Info[3]); break;
    default: break;
    }
}

QString TOperator::Monitor_Line_Text(const monitor_info &info)
{
    // For example, code "U1-01", value "60.00" and unit "Hz" give "U1-01  60.00Hz".
    return info.Code + QStringLiteral("  ") + Right(info.ValueText, 5) + info.Unit;
}

void TOperator::FormatLCDValue(const PRM_Rec &p, int32_t source, int32_t given, bool editVisible, int32_t kind)
{
    Lcd.SetEditVisible(editVisible);
    parameter_info &info = Edit.LCD_Param_Info;
    // The shared info is reset so that no selection or unit text from the previous call survives.
    info = parameter_info();
    info.Code = p.Constant;
    info.Name = p.OperatorText;
    info.OperatorText = p.OperatorText;
    info.DisplayFlag = Get_Scriptable_Integer(p.DisplayFlag, 1);

    const int32_t digits = std::abs(Get_Scriptable_Integer(p.UnitDigit, 1));
    const double coef = Unit_Coefficient(Get_Scriptable_Float(p.UnitCoef, 1));
    const int32_t minVal = Get_Scriptable_Integer(p.MinVal, 1);
    const int32_t maxVal = Get_Scriptable_Integer(p.MaxVal, 1);
    info.MinText = Format_Fixed(minVal * coef, digits);
    info.MaxText = Format_Fixed(maxVal * coef, digits);
    Edit.Edit_Min_Text = info.MinText;
    Edit.Edit_Max_Text = info.MaxText;
    // The decimal point takes no cell of its own, so it is not counted. For example, min "0.00",
    // max "400.00" and 2 digits give width 6 - 1 = 5.
    info.Width = static_cast<int32_t>(std::max(info.MinText.size(), info.MaxText.size())) - (digits > 0 ? 1 : 0);

    const int32_t v = Raw_Of_Source(p, source, given);
    const double x = v * coef;
    info.RawText = QString::number(v);
    // The rounded scaled value r is used for hex display, address lookup and the selection-entry
    // match below.
    const int32_t r = Round_To_Raw(x);

    const int32_t dispType = Get_Scriptable_Integer(p.DispType, 1);
    // The low three digits pick the layout. Type 2 shows a whole magnitude and type 4 a magnitude
    // with decimals. Type 5 shows hex, or at 2005 a parameter reference. Everything else shows the
    // signed value with decimals.
    switch (dispType % 1000) {
    case 2: info.ValueText = Format_Fixed(std::fabs(x), 0); break;
    case 4: info.ValueText = Format_Fixed(std::fabs(x), digits); break;
    case 5:
        if (dispType == 2005) {
            // A stored value of 0 means no target, which shows "-----". Otherwise r is taken as
            // the target parameter's address.
            const int32_t target = Get_Scriptable_Integer(p.Value, 1) == 0
                                       ? -1
                                       : Find_Parameter_By_Address(Active_Drive(), r);
            const PRM_Rec *t = Active_Drive().Parameter(target);
            info.ValueText = t ? t->Constant : QStringLiteral("-----");
            if (kind <= 1 && Get_Scriptable_Integer(p.Value, 1) != 0)
                info.SelectionText = t ? t->ParamName : QStringLiteral("No message text");
        } else {
            // The hex width follows the largest allowed value; for example, maxVal 0xFF gives 2
            // and 0x1FFF gives 4.
            info.Width = maxVal < 0x10 ? 1 : maxVal < 0x100 ? 2 : maxVal < 0x1000 ? 3 : 4;
            info.ValueText = Format_Hex(r, 1);
        }
        break;
    default: info.ValueText = Format_Fixed(x, digits); break;
    }

    info.Unit = Get_Scriptable_String(p.UnitName, 1);
    info.UnitBlank = info.Unit.isEmpty() ? QString() : QLatin1Char(' ') + info.Unit;
    // -1 means no entry matched. Entries are numbered from 1, and the first entry whose value
    // equals r wins.
    LCD_Selection_Position = -1;
    const int32_t entries = Get_Scriptable_Integer(p.Selection.Count, 1);
    for (int i = 1; i <= entries; ++i) {
        const Selection_Entry *e = p.Selection.Peek(i);
        if (e && Get_Scriptable_Integer(e->Value, 1) == r) {
            const QString op = Get_Scriptable_String(e->OperatorText, 1);
            info.SelectionText = op.isEmpty() ? Get_Scriptable_String(e->SelectName, 1) : op;
            LCD_Selection_Position = i;
            break;
        }
    }
    // Kind 3 always labels the cells "U1-01", whatever the parameter.
    if (kind == 3)
        info.Code = QStringLiteral("U1-01");

    Lcd.SetCodeCells(info.Code);
    Lcd.SetEqualsCell(QStringLiteral("="));
    Lcd.SetDecimalPoint(digits);

    QString d = info.ValueText;
    // The point is drawn separately by SetDecimalPoint, so only the digits go into the value
    // cells.
    d.remove(QLatin1Char('.'));
    // The layout follows the shown parameter's edit type, not p's. For kinds 7–9 these can be
    // different parameters.
    const PRM_Rec *shown = Shown_Parameter();
    const int32_t editKind = shown ? shown->EditType % 1000 : 0;
    const bool hasSelection = shown && Get_Scriptable_Integer(shown->SelectID, 1) != 0;
    // Kinds above 3 skip placement, and d keeps the bare digits.
    if (kind <= 3) {
        // Type 1 stays a digit edit even with a list, and type 3 is the code picker; the other
        // list-backed types are placed by width.
        if (editKind == 2 || (editKind != 1 && editKind != 3 && hasSelection)) {
            d = Place_Digits(info.Width, d);
        } else if (editKind == 3 && kind >= 2) {
            // Letter index 0 means no code is chosen yet. Otherwise, for example, letter "b",
            // group "1" and number 4 give "b1-04".
            if (Code_Letters.Index == 0) {
                d = QStringLiteral("-----");
                info.SelectionText = QStringLiteral("No message text");
            } else {
                const int32_t n = Code_Numbers.Current();
                const PRM_Rec *t = Active_Drive().Parameter(Code_Params.value(Code_Numbers.Index, -1));
                info.SelectionText = t ? t->ParamName : QString();
                d = QString(Code_Letters.Current()) + Code_Groups.Current() + QLatin1Char('-') +
                    QString::number(n).rightJustified(2, QLatin1Char('0'));
            }
        } else if (kind >= 2) {
            // While editing, the cells show the value being typed rather than the stored one.
            d = Edit_Digits(given);
        } else {
            d = Right(d, 5);
        }
    }
    Lcd.SetValueCells(d);

    // The unit cells come from Edit.Selected_Param_Info, not from the info just built. When a list
    // entry matched, that info's value is wrapped in asterisks before the unit, and the whole is
    // cut to six cells.
    const QString unit = Edit.Selected_Param_Info.Unit.left(6);
    const QString u = LCD_Selection_Position >= 0
                          ? QLatin1Char('*') + Edit.Selected_Param_Info.ValueText + QLatin1Char('*') + unit
                          : unit;
    Lcd.SetUnitCells(Left(u, 6));
}

void TOperator::FormatLCDMonitor(const MON_Rec &m, int32_t given, int32_t kind, bool bitDisplay)
{
    monitor_info &info = LCD_Monitor_Info;
    Get_Monitor_Info(m, bitDisplay, info);
    info.Name = m.OperatorText;
    int32_t decimals = info.Digits;
    const int32_t kindOfValue = bitDisplay ? 6 : m.DispType;
    // Frequency monitors take their decimals from the frequency display setting when its mode is 1
    // to 3. Their text is re-formatted unless the display type is 2, 5 or 6, and bit display
    // always counts as type 6.
    if (Is_Frequency_Monitor(m) && Frequency_Display_Mode >= 1 && Frequency_Display_Mode <= 3) {
        decimals = Round_To_Raw(Frequency_Display_Digits);
        if (kindOfValue != 2 && kindOfValue != 5 && kindOfValue != 6)
            info.ValueText = Format_Fixed(kindOfValue == 4 ? std::fabs(info.Value) : info.Value, decimals);
    }
    Lcd.SetCodeCells(m.Constant);
    Lcd.SetEqualsCell(QStringLiteral("="));
    Lcd.SetDecimalPoint(decimals);
    QString d = info.ValueText;
    d.remove(QLatin1Char('.'));
    // Kind 6 shows the value being edited; other kinds show the monitor's own value right-aligned.
    Lcd.SetValueCells(kind == 6 ? Edit_Digits(given) : Right(d, 5));
    Lcd.SetUnitCells(Left(info.Unit.left(6), 6));
}

void TOperator::ShowEditMessage(const QString &text, int32_t kind)
{
    // Only kinds 15 and 16 write a message; other kinds do nothing.
    if (kind == 15 || kind == 16)
        Lcd.WriteEditMessage(text, 1, true);
}

void TOperator::Step_Edit_Value(int32_t &value, int32_t delta)
{
    const int32_t kind = Edit_Kind();
    // In the code picker the cursor picks the cell: 16 the letter, 8 the group, 3 the number. A
    // new letter rebuilds the groups, and a new letter or group rebuilds the numbers. Each rebuilt
    // list restarts at its first entry.
    if (kind == 3) {
        const uint16_t c = Simulation_State.Edit_Cursor;
        if (c == 16) {
            Code_Letters.Step(delta);
            Build_Code_Groups(Code_Letters.Current());
            Code_Groups.Index = Code_Groups.First;
        } else if (c == 8) {
            Code_Groups.Step(delta);
        } else if (c == 3) {
            Code_Numbers.Step(delta);
        }
        if (c == 16 || c == 8) {
            Build_Code_Numbers(Code_Letters.Current(), Code_Groups.Current());
            Code_Numbers.Index = Code_Numbers.First;
        }
        const PRM_Rec *t = Active_Drive().Parameter(Code_Params.value(Code_Numbers.Index, -1));
        // The edited value becomes the picked parameter's address. It is 0 while no letter is
        // chosen or when no parameter matches.
        value = (Code_Letters.Index >= 1 && t) ? t->Address : 0;
        return;
    }
    // Edit type 1 is a number edited digit by digit even where its values
    // have names; the list step is for type 2 and the other types with a list.
    if (kind == 2 || (kind != 1 && Shown_Has_Selection())) {
        const int32_t n = static_cast<int32_t>(Edit.Selection_Items.Values.size());
        if (n == 0)
            return;
        int32_t &i = Edit.Selection_Index;
        // Stepping wraps around the list. With n = 3, index 2 plus one goes to 0, and index 0
        // minus one goes to 2; an out-of-range index stepping down lands on the last entry.
        if (delta > 0)
            i = (i >= n - 1) ? 0 : i + 1;
        else
            i = (i < 1 || i > n - 1) ? n - 1 : i - 1;
        value = Edit.Selection_Items.Values[i];
        return;
    }
    int32_t step = 0;
    // The cursor is a one-bit mask per cell, from units (1) up to ten-thousands (16). Any other
    // cursor value leaves the value unchanged.
    switch (Simulation_State.Edit_Cursor) {
    case 1: step = 1; break;
    case 2: step = 10; break;
    case 4: step = 100; break;
    case 8: step = 1000; break;
    case 16: step = 10000; break;
    default: return;
    }
    if (Signed_Edit()) {
        // The leftmost cell holds the sign; the other four the digits.
        if (step == 10000)
            value = -value;
        else if (std::abs(value + delta * step) <= 9999)
            value += delta * step;
        return;
    }
    const int32_t next = value + delta * step;
    // Changes that leave 0..99999 are dropped; for example, 99990 + 10 keeps 99990.
    if (next >= 0 && next <= 99999)
        value = next;
}

void TOperator::StartCodeSelection()
{
    // The letter index starts at 0, so the picker first shows "-----", while groups and numbers
    // start at index 1. With no letters the groups are not rebuilt, but the numbers are still
    // built from whatever Current() returns.
    Build_Code_Letters();
    if (!Code_Letters.Empty()) {
        Code_Letters.Index = 0;
        Build_Code_Groups(Code_Letters.Current());
        Code_Groups.Index = 1;
    }
    Build_Code_Numbers(Code_Letters.Current(), Code_Groups.Current());
    Code_Numbers.Index = 1;
}

void TOperator::AdvanceMonitorLines()
{
    if (Mon_List.Empty())
        return;
    // Past Last, or below First, the position wraps to First. For example, with First 1, Last 3
    // and Index 3, the lines show entries 1 and 2.
    auto next = [&](int32_t p) { return (p + 1 > Mon_List.Last || p + 1 < Mon_List.First) ? Mon_List.First : p + 1; };
    int32_t l1 = next(Mon_List.Index);
    int32_t l2 = next(l1);
    Monitor_Line1 = Mon_List.At(l1);
    Monitor_Line2 = Mon_List.At(l2);
    // The second monitor set follows its own index in the same way.
    l1 = next(Mon_List_Index_B);
    l2 = next(l1);
    Monitor_Line1_B = Mon_List.At(l1);
    Monitor_Line2_B = Mon_List.At(l2);
}

void TOperator::ToggleDirection()
{
    TSimulation_State &s = Simulation_State;
    // While SEQLED is set, the direction key is ignored.
    if (s.SEQLED)
        return;
    s.Reverse_Selected = !s.Reverse_Selected;
    // A running drive switches to the newly selected direction; a stopped drive only changes the
    // selection.
    if (s.Run_Forward || s.Run_Reverse) {
        s.Run_Forward = !s.Reverse_Selected;
        s.Run_Reverse = s.Reverse_Selected;
    }
}

QString TOperator::Lookup_Fault_Code(int16_t code)
{
    // The three code lookups share Fault_Message_Text. It keeps its old text when the code has no
    // row.
    return Short_Name(Lookup_Fault_Row(code), code, Fault_Message_Text);
}

QString TOperator::Lookup_Operator_Error_Code(int16_t code)
{
    return Short_Name(Lookup_Operator_Error_Row(code), code, Fault_Message_Text);
}

QString TOperator::Lookup_Autotune_Error_Code(int16_t code)
{
    return Short_Name(Lookup_Autotune_Error_Row(code), code, Fault_Message_Text);
}

QString TOperator::Lookup_Alarm_Code(int16_t code)
{
    const Sim_Fault_Rec *row = Lookup_Alarm_Row(code);
    if (code == 0 || !row)
        return No_Code;
    // Alarms keep the upper-case name and the message in their own fields, but return the code in
    // the case it is stored.
    Alarm_Name_Text = row->Code.toUpper();
    Alarm_Message_Text = row->Text;
    return row->Code;
}

bool TOperator::Is_Edit_Screen(int32_t screen)
{
    switch (screen) {
    case 6:
    case 14:
    case 15:
    case 16:
    case 17:
    case 19:
    case 20:
    case 27: return true;
    default: return false;
    }
}

void TOperator::LCD_Blink_TimerTimer()
{
    const bool editing = Is_Edit_Screen(Simulation_State.Operator_Screen);
    // Edit screens blink the cell under Edit_Cursor; other screens pass cursor 0 with blinking
    // off.
    Lcd.Blink(editing ? Simulation_State.Edit_Cursor : 0, editing);
}
