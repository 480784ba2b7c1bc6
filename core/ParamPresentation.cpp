/*
 * Turns a drive's parameter and monitor records into display texts and reads typed numbers back. A
 * raw register value is scaled by its unit coefficient and shown as fixed decimals or uppercase
 * hex; Round_To_Raw and the parsers go the other way. Get_Parameter_Info gathers limits, value,
 * unit, selection name and search text for one parameter from a chosen source and half;
 * Get_Monitor_Info does the same for a monitor reading. Visibility and the combo lists follow the
 * drive's access-level parameter and control-method index, which picks one class character from
 * each ControlDisp string.
 */
#include "ParamPresentation.h"

#include "ParamValues.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

// ---------------------------------------------------------------------------
// Numbers.

double Unit_Coefficient(double coef)
{
    // A zero coefficient counts as 1, so an unset coefficient shows the raw value instead of zero.
    return coef == 0 ? 1.0 : coef;
}

int32_t Round_To_Raw(long double x)
{
    constexpr long double lo = std::numeric_limits<int32_t>::min();
    constexpr long double hi = std::numeric_limits<int32_t>::max();
    // NaN gives 0 and values beyond the int32 range saturate, so the rounding below always fits.
    if (std::isnan(x))
        return 0;
    if (x <= lo)
        return std::numeric_limits<int32_t>::min();
    if (x >= hi)
        return std::numeric_limits<int32_t>::max();
    // Taken to six decimals first: 12.35 / 0.1 is 123.4999... in binary and
    // must round as the decimal 123.5 the user meant.
    return RoundHalfAway(std::round(x * 1e6L) / 1e6L);
}

QString Format_Fixed(double value, int32_t digits)
{
    // Decimals are held to 0..15, and NaN or infinity prints as zero.
    digits = std::clamp(digits, 0, 15);
    if (!std::isfinite(value))
        value = 0;
    const bool negative = value < 0;
    // Fifteen significant decimal digits are what a double holds reliably;
    // rounding those (and not the binary fraction) keeps 2.5 -> "3" and
    // 1.15 -> "1.2" as the user reads them.
    const QString sci = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde+XX
    const qsizetype e = sci.indexOf(QLatin1Char('e'));
    std::string dg;
    dg += sci.at(0).toLatin1();
    for (qsizetype i = 2; i < e; ++i)
        dg += sci.at(i).toLatin1();
    // Digits before the point: 9.96 (e+00) gives 1; 0.046 (e-02) gives -1, so two zeros are padded
    // in front and the point moves to 1.
    int point = sci.mid(e + 1).toInt() + 1; // digits before the decimal point
    if (point < 1) {
        dg.insert(0, static_cast<size_t>(1 - point), '0');
        point = 1;
    }
    // Trace of 9.96 to one decimal: digits "0996…", point 2, keep 3; the digit 6 at index 3 rounds
    // up and the carry turns 099 into 100, giving "10.0".
    dg.insert(0, 1, '0'); // room for a carry
    ++point;
    const size_t keep = static_cast<size_t>(point + digits);
    if (dg.size() < keep + 1)
        dg.append(keep + 1 - dg.size(), '0');
    const bool up = dg[keep] >= '5';
    dg.resize(keep);
    if (up) {
        for (size_t i = keep; i-- > 0;) {
            if (dg[i] == '9') {
                dg[i] = '0';
            } else {
                ++dg[i];
                break;
            }
        }
    }
    std::string whole = dg.substr(0, static_cast<size_t>(point));
    const std::string frac = dg.substr(static_cast<size_t>(point));
    const size_t nz = whole.find_first_not_of('0');
    whole = nz == std::string::npos ? std::string("0") : whole.substr(nz);
    // The sign is dropped when rounding leaves only zeros: -0.04 with one decimal prints "0.0".
    const bool zero = dg.find_first_not_of('0') == std::string::npos;
    std::string out = (negative && !zero) ? "-" : "";
    out += whole;
    if (digits > 0)
        out += "." + frac;
    return QString::fromLatin1(out.c_str());
}

QString Format_Hex(int32_t value, int32_t digits)
{
    // Negative values show their 32-bit two's complement: -1 gives "FFFFFFFF"; digits pads with
    // zeros but never cuts.
    return QString::number(static_cast<quint32>(value), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

bool Parse_Number(const QString &text, double &value)
{
    // Only plain decimals with an optional sign and exponent, with '.' whatever the locale: "1,5",
    // "0x10", "inf" and an overflowing "1e400" fail, and value is untouched on failure.
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool Parse_Hex(const QString &text, int32_t &value)
{
    // At most eight digits and no prefix, so any match fits 32 bits; "FFFFFFFF" gives -1.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{1,8}$"));
    const QString t = text.trimmed();
    if (!hex.match(t).hasMatch())
        return false;
    bool ok = false;
    const uint v = t.toUInt(&ok, 16);
    if (!ok)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

// ---------------------------------------------------------------------------
// Display texts.

bool Get_Parameter_Info(const Drive_Prm_Array &drive, int32_t index, int32_t source, int32_t half, int32_t value,
                        parameter_info &info)
{
    // Cleared first, so a failed call leaves empty texts.
    info = parameter_info();
    const PRM_Rec *p = Valid_Parameter_Index(drive, index) ? drive.Parameters[index] : nullptr;
    if (!p)
        return false;

    info.Code = p->Constant;
    info.Name = p->ParamName;
    info.OperatorText = p->OperatorText;
    info.DisplayFlag = p->DisplayFlag.Committed;

    // Widened before abs, so the most negative int32 does not overflow.
    const int32_t digits = std::clamp(std::abs(static_cast<int64_t>(Get_Scriptable_Integer(p->UnitDigit, half))),
                                      int64_t(0), int64_t(15));
    const double coef = Unit_Coefficient(Get_Scriptable_Float(p->UnitCoef, half));
    const int32_t dispType = Get_Scriptable_Integer(p->DispType, half);
    // kind is the last three digits of the display type; 2005, a register reference, also has kind
    // 5 and is told apart below.
    const int32_t kind = dispType % 1000;
    const int32_t minVal = p->MinVal.Committed;
    const int32_t maxVal = p->MaxVal.Committed;

    // Limits.
    if (kind == 5) {
        // Both hex limits share one length: four digits when the scaled maximum passes 255, e.g. 0
        // and 300 give "0000" and "012C".
        const int32_t hexDigits = Round_To_Raw(static_cast<long double>(maxVal) * coef) > 255 ? 4 : 2;
        info.MinText = Format_Hex(Round_To_Raw(static_cast<long double>(minVal) * coef), hexDigits);
        info.MaxText = Format_Hex(Round_To_Raw(static_cast<long double>(maxVal) * coef), hexDigits);
    } else {
        info.MinText = Format_Fixed(minVal * coef, digits);
        info.MaxText = Format_Fixed(maxVal * coef, digits);
    }
    info.Width = static_cast<int32_t>(std::max(info.MaxText.size(), info.MinText.size()));
    // The decimal point is not counted: limits "0.0" and "400.0" give width 4.
    if (digits > 0)
        --info.Width;

    // The raw value of the source.
    int32_t raw = 0;
    // Any source not named here reads the current value; a source outside 0..4 still gets RawText
    // "0".
    switch (source) {
    case SOURCE_PREVIOUS: raw = Get_Scriptable_Integer(p->PrevVal, half); break;
    case SOURCE_GIVEN: raw = value; break;
    case SOURCE_COMPARE: raw = p->CompareVal; break;
    case SOURCE_DEFAULT: raw = Get_Scriptable_Integer(p->DefVal, half); break;
    default: raw = Get_Scriptable_Integer(p->Value, half); break;
    }
    const double scaled = raw * coef;
    info.RawText = (source >= 0 && source <= 4) ? QString::number(raw) : QStringLiteral("0");

    QString referencedName;
    switch (kind) {
    // Kinds 2 and 4 show the magnitude without sign; kind 2 also without decimals.
    case 2: info.ValueText = Format_Fixed(std::fabs(scaled), 0); break;
    case 4: info.ValueText = Format_Fixed(std::fabs(scaled), digits); break;
    case 5:
        if (dispType == 2005) {
            // The raw value is a register address here: 0 means unmapped, otherwise the parameter
            // at that address lends its code as the value and its name as selection and search
            // text.
            if (raw == 0) {
                info.ValueText = QStringLiteral("Not Mapped");
            } else {
                const int32_t ref = Find_Parameter_By_Address(drive, raw);
                if (ref > 0) {
                    info.ValueText = drive.Parameters[ref]->Constant;
                    referencedName = drive.Parameters[ref]->ParamName;
                    info.SelectionText = referencedName;
                } else {
                    info.ValueText = QStringLiteral("Not Found");
                }
            }
        } else {
            // Length and width follow this half's maximum: 0x0FFF gives four digits but width 3,
            // 0xFF two digits and width 2, 0xF width 1.
            const int32_t hexMax = Get_Scriptable_Integer(p->MaxVal, half);
            if (hexMax > 255) {
                info.ValueText = Format_Hex(Round_To_Raw(scaled), 4);
                info.Width = hexMax < 0x1000 ? 3 : 4;
            } else {
                info.ValueText = Format_Hex(Round_To_Raw(scaled), 2);
                info.Width = hexMax < 0x10 ? 1 : 2;
            }
        }
        break;
    default: info.ValueText = Format_Fixed(scaled, digits); break;
    }

    info.Unit = Get_Scriptable_String(p->UnitName, half);
    if (!info.Unit.isEmpty())
        info.UnitBlank = QLatin1Char(' ') + info.Unit;

    // Selection entries are compared with the raw value: the list holds raw values.
    const SelectionPrm &sel = p->Selection;
    // Entries outside the limits are skipped without taking a position: with entries 5, 10, 20 and
    // minimum 8, raw 20 gets position 1.
    const int32_t count = std::min(Get_Scriptable_Integer(sel.Count, half), SelectionPrm::Capacity);
    int32_t position = -1;
    bool found = false;
    for (int32_t k = 1; k <= count; ++k) {
        const Selection_Entry *e = sel.Peek(k);
        if (!e)
            break;
        const int32_t v = Get_Scriptable_Integer(e->Value, half);
        if (v < minVal || v > maxVal)
            continue;
        ++position;
        if (v == raw) {
            info.SelectionText = Get_Scriptable_String(e->SelectName, half);
            info.SelectionPosition = position;
            found = true;
            break;
        }
    }
    // No match gives position 0; SelectionText keeps only what the register-reference case set.
    if (!found)
        info.SelectionPosition = 0;

    // Fields are joined with single spaces even when some are empty.
    info.SearchText = info.Code + QLatin1Char(' ') + info.Name + QLatin1Char(' ') + info.ValueText + QLatin1Char(' ') +
                      info.Unit + QLatin1Char(' ') + referencedName;
    return true;
}

bool Get_Parameter_Info(int32_t slot, int32_t index, int32_t source, int32_t half, int32_t value,
                        parameter_info &info)
{
    const Drive_Prm_Array *drive = Drive_Slot(slot);
    if (!drive) {
        info = parameter_info();
        return false;
    }
    return Get_Parameter_Info(*drive, index, source, half, value, info);
}

bool Is_Frequency_Monitor(const MON_Rec &m)
{
    // Only these two fixed ids follow the frequency display mode.
    return m.fixed_id == 1001 || m.fixed_id == 1002;
}

// Decimal places of the frequency display: 1..3, else 0 (the raw value itself).
static int32_t Frequency_Digits()
{
    const int32_t d = Round_To_Raw(Frequency_Display_Digits);
    return (d >= 1 && d <= 3) ? d : 0;
}

void Get_Monitor_Info(const MON_Rec &m, bool bitView, monitor_info &info)
{
    info = monitor_info();
    info.Code = m.Constant;
    info.Name = m.MonName;
    info.OperatorText = m.OperatorText;
    const double coef = Unit_Coefficient(m.UnitCoef.Committed);
    info.Minimum = m.MinRange * coef;
    info.Maximum = m.MaxRange * coef;
    info.Digits = std::clamp(std::abs(static_cast<int64_t>(m.UnitDigit.Committed)), int64_t(0), int64_t(15));

    int32_t raw = m.RawValue;
    // A signed range read as unsigned 16 bits is folded back: with MinRange -100, MaxRange 100,
    // raw 65526 (0xFFF6) becomes -10; 0x8000 itself is left alone.
    if (m.MinRange < 0 && raw > m.MaxRange && raw > 0x8000 && (raw & 0x8000))
        raw = static_cast<int16_t>(raw & 0xFFFF);

    double value = raw;
    if (Is_Frequency_Monitor(m)) {
        switch (Frequency_Display_Mode) {
        // Mode 0 scales by the coefficient; modes 1..3 ignore it and divide by 10 to the frequency
        // digits, e.g. raw 6000 with 2 digits gives 60; any other mode shows the raw value.
        case 0: value = raw * coef; break;
        case 1:
        case 2:
        case 3: value = raw / std::pow(10.0, Frequency_Digits()); break;
        default: value = raw; break;
        }
    } else if (m.DispType == 10) {
        // Scaled against a full scale of 8192: raw 4096 with MaxRange 200 and coefficient 1 gives
        // 100.
        value = coef * raw * m.MaxRange / 8192.0;
    } else {
        value = raw * coef;
    }
    info.Value = value;

    // Bit view always shows the whole number and a bit state, whatever DispType says.
    const int32_t kind = bitView ? 6 : m.DispType;
    switch (kind) {
    case 2: info.ValueText = Format_Fixed(std::fabs(value), 0); break;
    case 4: info.ValueText = Format_Fixed(std::fabs(value), info.Digits); break;
    case 5: info.ValueText = Format_Hex(Round_To_Raw(value), m.MaxRange < 256 ? 2 : 4); break;
    case 6: {
        const int32_t whole = Round_To_Raw(value);
        info.ValueText = QString::number(whole);
        // A bit position outside 0..31 shows state 1.
        info.BitState = (m.BitPosition < 0 || m.BitPosition > 31)
                            ? 1
                            : ((static_cast<uint32_t>(whole) >> m.BitPosition) & 1u);
        break;
    }
    default: info.ValueText = Format_Fixed(value, info.Digits); break;
    }

    if (Is_Frequency_Monitor(m)) {
        // Mode 3 and unknown modes leave a frequency monitor with no unit.
        switch (Frequency_Display_Mode) {
        case 0: info.Unit = QStringLiteral("Hz"); break;
        case 1: info.Unit = QStringLiteral("%"); break;
        case 2: info.Unit = QStringLiteral("RPM"); break;
        default: break;
        }
    } else {
        info.Unit = m.UnitName;
    }
    // The blank form follows the unit shown, so a frequency monitor never
    // pairs "RPM" with " Hz".
    if (!info.Unit.isEmpty())
        info.UnitBlank = QLatin1Char(' ') + info.Unit;
}

// ---------------------------------------------------------------------------
// Access level and classes.

static const Drive_Series_Rec *Drive_Series(const Drive_Prm_Array &drive)
{
    // A series index outside 1..Series_Count gives null, so no level counts as factory level.
    return (drive.SeriesIndex >= 1 && drive.SeriesIndex <= Series_Count) ? Series_List[drive.SeriesIndex] : nullptr;
}

// The access level: the committed value of the access-level parameter; false
// when the drive has none.
static bool Access_Level(const Drive_Prm_Array &drive, int32_t &level)
{
    const PRM_Rec *p = drive.Parameter(drive.AccessLevelParam());
    if (!p)
        return false;
    level = p->Value.Committed;
    return true;
}

static bool Factory_Level(const Drive_Prm_Array &drive, int32_t level)
{
    const Drive_Series_Rec *s = Drive_Series(drive);
    return s && level == s->Wizard;
}

static bool In_Range(QChar c, char lo, char hi)
{
    // Compares UTF-16 code units against ASCII bounds, so lowercase letters never fall in
    // 'A'..'Z'.
    return c.unicode() >= static_cast<ushort>(lo) && c.unicode() <= static_cast<ushort>(hi);
}

// Classes shown at the drive's access level. A drive without an access-level
// parameter shows every class.
static bool Class_Visible(const Drive_Prm_Array &drive, QChar c, bool include)
{
    int32_t level = 0;
    if (!Access_Level(drive, level))
        return In_Range(c, '1', '9') || In_Range(c, 'A', 'Z');
    // Factory level shows 1-9 and A-F whether include is set or not; levels 0 and 1 show one class
    // each; other levels show 1-9 and A-E, with F only when include is set.
    if (Factory_Level(drive, level))
        return In_Range(c, '1', '9') || In_Range(c, 'A', 'F');
    if (level == 0)
        return c == QLatin1Char('4') || (include && c == QLatin1Char('F'));
    if (level == 1)
        return c == QLatin1Char('3') || (include && c == QLatin1Char('F'));
    return In_Range(c, '1', '9') || In_Range(c, 'A', include ? 'F' : 'E');
}

// Classes of selection entries offered at the drive's access level (letters in
// either case). Without an access-level parameter every class is offered, as
// every parameter is shown.
static bool Entry_Class_Offered(const Drive_Prm_Array &drive, QChar c)
{
    // Upper-cased first, unlike Class_Visible; every non-factory level offers the same classes
    // here, levels 0 and 1 included.
    const QChar u = c.toUpper();
    int32_t level = 0;
    if (!Access_Level(drive, level))
        return In_Range(u, '1', '9') || In_Range(u, 'A', 'Z');
    return In_Range(u, '1', '9') || In_Range(u, 'A', Factory_Level(drive, level) ? 'F' : 'E');
}

bool Parameter_Visible(const Drive_Prm_Array &drive, int32_t index, bool include)
{
    const PRM_Rec *p = drive.Parameter(index);
    if (!p || !p->Available)
        return false;
    // Fixed ids 2 and 3 are shown whenever available, whatever their classes.
    if (p->fixed_id == 2 || p->fixed_id == 3)
        return true;
    const int32_t pos = drive.ControlMethodIndex;
    // ControlDisp holds one class character per control method, counted from 1; a method past its
    // end hides the parameter.
    if (pos < 1 || pos > p->ControlDisp.size())
        return false;
    return Class_Visible(drive, p->ControlDisp.at(pos - 1), include);
}

bool Check_Control_Disp(int32_t position, int32_t /*value*/, const QString &text)
{
    // The value is not consulted: only the character at the 1-based position, which must be 1-9 or
    // A-F.
    if (position < 1 || position > text.size())
        return false;
    const QChar c = text.at(position - 1);
    return In_Range(c, '1', '9') || In_Range(c, 'A', 'F');
}

QChar Get_Control_Disp_Char(int32_t position, const QString &text)
{
    // An out-of-range position gives '0', which Check_Control_Disp rejects.
    if (position < 1 || position > text.size())
        return QLatin1Char('0');
    return text.at(position - 1);
}

int32_t Get_Control_Method_Position(int32_t slot)
{
    const Drive_Prm_Array *drive = Drive_Slot(slot);
    // Position 1 when the drive or its control-method parameter is missing, or when the current
    // value matches no selection entry, since that leaves position 0.
    if (!drive)
        return 1;
    parameter_info info;
    if (!Get_Parameter_Info(*drive, drive->ControlMethodParam(), SOURCE_VALUE, 1, 0, info))
        return 1;
    return 1 + info.SelectionPosition;
}

QChar Get_Access_Level_Code(int32_t slot)
{
    const Drive_Prm_Array *drive = Drive_Slot(slot);
    int32_t level = 0;
    // No drive or no access-level parameter gives 'F', as the factory level does.
    if (!drive || !Access_Level(*drive, level))
        return QLatin1Char('F');
    if (Factory_Level(*drive, level))
        return QLatin1Char('F');
    if (level == 0)
        return QLatin1Char('X');
    if (level == 1)
        return QLatin1Char('4');
    return QLatin1Char('B');
}

// ---------------------------------------------------------------------------
// Combo boxes.

int32_t Fill_Selection_Combo(int32_t slot, int32_t index, Combo_Items &items)
{
    items.Clear();
    const Drive_Prm_Array *drive = Drive_Slot(slot);
    const PRM_Rec *p = drive && Valid_Parameter_Index(*drive, index) ? drive->Parameters[index] : nullptr;
    if (!p)
        return 0;
    const SelectionPrm &sel = p->Selection;
    // With ValuesOutsideList at 1 the result stays -1 unless the current value is listed;
    // otherwise it defaults to the first item.
    int32_t result = sel.ValuesOutsideList == 1 ? -1 : 0;
    // The list holds raw values, so the current value is compared raw.
    const int32_t current = p->Value.Committed;
    const int32_t minVal = p->MinVal.Committed;
    const int32_t maxVal = p->MaxVal.Committed;
    const int32_t dispType = p->DispType.Committed;
    const int32_t method = drive->ControlMethodIndex;
    // The class character below is read at method - 1, so a method below 1 returns the empty list.
    if (method < 1)
        return result;

    const int32_t count = std::min(sel.Count.Committed, SelectionPrm::Capacity);
    for (int32_t k = 1; k <= count; ++k) {
        const Selection_Entry *e = sel.Peek(k);
        if (!e)
            break;
        const int32_t v = e->Value.Committed;
        const QString &cd = e->ControlDisp.Committed;
        // An entry whose ControlDisp is shorter than the method index is left out.
        if (method > cd.size() || !Entry_Class_Offered(*drive, cd.at(method - 1)))
            continue;
        if (v < minVal || v > maxVal)
            continue;
        QString prefix;
        // Prefixes: hex as "0A:" or "012C:", decimal as "7:", padded to "07:" when 0..9 and the
        // maximum is at most 100; a register reference shows the name alone.
        if (dispType == 2005) {
            // a register reference shows the name alone
        } else if (dispType % 1000 == 5) {
            prefix = Format_Hex(v, maxVal > 255 ? 4 : 2) + QLatin1Char(':');
        } else {
            prefix = QString::number(v);
            if (v >= 0 && v < 10 && maxVal <= 100)
                prefix.prepend(QLatin1Char('0'));
            prefix += QLatin1Char(':');
        }
        // The index into Texts, which stays parallel to Values; a later duplicate value wins.
        if (v == current)
            result = static_cast<int32_t>(items.Texts.size());
        items.Texts << prefix + e->SelectName.Committed;
        items.Values << v;
    }
    return result;
}

int32_t Fill_User_Parameter_Combo(int32_t slot, int32_t index, Combo_Items &items)
{
    items.Clear();
    const Drive_Prm_Array *drive = Drive_Slot(slot);
    const PRM_Rec *p = drive && Valid_Parameter_Index(*drive, index) ? drive->Parameters[index] : nullptr;
    if (!p)
        return 0;
    // Addresses are raw register numbers: compared with the raw value.
    const int32_t current = p->Value.Committed;
    int32_t result = -1;
    // One item per user-parameter entry; entries without a parameter index show "Not Mapped".
    for (int32_t k = 1; k <= drive->UserParamCount; ++k) {
        const int32_t pi = User_Param_Index(*drive, k);
        const int32_t address = User_Param_Address(*drive, k);
        const PRM_Rec *u = pi > 0 ? drive->Parameter(pi) : nullptr;
        items.Texts << (u ? u->Constant + QLatin1Char(' ') + u->ParamName : QStringLiteral("Not Mapped"));
        items.Values << address;
        // The first entry with the current address is chosen; none chosen gives 0.
        if (result < 0 && address == current)
            result = k - 1;
    }
    return result < 0 ? 0 : result;
}

// ---------------------------------------------------------------------------
// User-parameter list.

int32_t User_Param_Index(const Drive_Prm_Array &drive, int32_t entry)
{
    // Entries count from 1 and read slot entry - 1; outside 1..UserParamCount gives 0.
    return (entry >= 1 && entry <= drive.UserParamCount) ? drive.UserParamIndex.Get(entry - 1) : 0;
}

int32_t User_Param_Address(const Drive_Prm_Array &drive, int32_t entry)
{
    return (entry >= 1 && entry <= drive.UserParamCount) ? drive.UserParamAddress.Get(entry - 1) : 0;
}

bool Build_User_Parameter_List(Drive_Prm_Array &drive)
{
    drive.UserParamIndex.Fill(0);
    drive.UserParamAddress.Fill(0);
    int32_t n = 1; // entry 1: no parameter mapped
    for (int32_t i = 1; i <= drive.ParameterCount; ++i) {
        const PRM_Rec *p = drive.Parameters[i];
        // Only parameters marked UserConst 1 or with fixed id 1, and visible without the include
        // classes, enter the list.
        if (!p || !(p->UserConst == 1 || p->fixed_id == 1) || !Parameter_Visible(drive, i, false))
            continue;
        // A failed Put ends the scan, keeping the entries stored so far.
        if (!drive.UserParamIndex.Put(n, i))
            break;
        drive.UserParamAddress.Put(n, p->Address);
        ++n;
    }
    // The count includes the unmapped first entry: three mapped parameters give 4.
    drive.UserParamCount = n;
    return true;
}
