// The control terminals of the simulated drive: multi-function outputs with
// their delays, the analog and pulse outputs, the analog and pulse inputs,
// and the checks of the drive's settings that raise operator errors.
#include "SimTerminals.h"

#include "SimAccess.h"
#include "SimModel.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Reads a drive parameter and gives an empty optional when the read fails or the value is NaN or
// infinite, so callers can tell an unreadable setting from one set to 0.
std::optional<double> Value(Prm_Code code)
{
    double v = 0;
    if (Read_Drive_Parameter_Value(code, v) && std::isfinite(v))
        return v;
    return std::nullopt;
}

// The setting checks use this, so an unreadable parameter compares as 0 there.
double Value_Or_0(Prm_Code code)
{
    return Value(code).value_or(0.0);
}

int32_t Rounded(double v)
{
    // Clamping to ±2.0e9 before rounding keeps the result inside the int32_t range, and NaN or
    // infinity gives 0.
    return std::isfinite(v) ? RoundHalfAway(std::clamp(v, -2.0e9, 2.0e9)) : 0;
}

bool Run_Command_Present()
{
    return S().Run_Forward || S().Run_Reverse;
}

// Looks at S1..S8 for a terminal that has this setting and whose switch is on; any one such
// terminal is enough.
bool Any_Terminal_On_With(int16_t setting)
{
    for (int n = 1; n <= 8; ++n)
        if (S().Input_Settings.Get(n) == setting && S().Switch.Get(n))
            return true;
    return false;
}

// Gain G and bias B (percent) applied to a value: the drive's analog scaling.
double Gain_Bias(double x, double gain, double bias)
{
    // With bias 0 the slope is gain/100. A bias shrinks the slope so the top of the scale stays
    // put: gain 100 and bias 20 give g = 80 × 1 / 100 = 0.8. Then x = 0 maps to 0 × 0.8 + 2 = 2,
    // and x = 10 maps to 8 + 2 = 10.
    const double g = bias != 0 ? (100.0 - bias) * (gain / 100.0) / 100.0 : gain / 100.0;
    // The bias in percent adds bias/10. For example, 20 % lifts the result by 2 on a 0..10 scale.
    return x * g + bias / 10.0;
}

} // namespace

bool Check_Duplicate_Input_Setting(int16_t setting, int32_t terminal)
{
    // Unreadable settings (negative), 0x0F and 0x20..0x2F may appear on several terminals without
    // counting as duplicates.
    if (setting < 0 || setting == 0x0F || (setting >= 0x20 && setting <= 0x2F))
        return false;
    for (int n = 1; n <= 8; ++n)
        if (n != terminal && S().Input_Settings.Get(n) == setting)
            return true;
    return false;
}

bool Setting_On_Other_Terminal(std::initializer_list<int16_t> settings, int32_t terminal)
{
    // S8 takes no part, so terminal 8 and numbers outside 1..7 give false before any comparison.
    if (terminal < 1 || terminal > 7)
        return false;
    for (int n = 1; n <= 7; ++n) {
        if (n == terminal)
            continue;
        for (int16_t s : settings)
            if (S().Input_Settings.Get(n) == s)
                return true;
    }
    return false;
}

float Monitor_Percent(int32_t selection)
{
    // Splits the selection into the hundreds and the rest. For example, 102 gives group "1" and
    // number 2, that is U1-02. Only the first character of the group is used as the monitor's
    // digit.
    const QString group = QString::number(selection / 100);
    const QChar digit = group.isEmpty() ? QLatin1Char('0') : group.at(0);
    const int32_t number = selection % 100;
    double value = 0;
    // A monitor that cannot be found gives 0 % instead of reading an empty value.
    if (Find_Drive_Monitor(QLatin1Char('U'), digit, number) < 0)
        return 0;
    Read_Monitor(QLatin1Char('U'), digit, number, value);
    // The full scale comes from the range of the monitor just read, so Read_Monitor must come
    // first. A maximum of 0 falls back to 100, which makes the value itself the percent.
    double full = Last_Monitor_Range().Maximum;
    if (full == 0)
        full = 100;
    int32_t role = 0;
    // U1-01, U1-02 and U1-05 take their full scale from the parameter with special role 41, U1-03
    // from role 17 and U1-06 from role 43. That parameter replaces the monitor range only when it
    // reads and is above 0.
    if (digit == QLatin1Char('1') && (number == 1 || number == 2 || number == 5))
        role = 41;
    else if (digit == QLatin1Char('1') && number == 3)
        role = 17;
    else if (digit == QLatin1Char('1') && number == 6)
        role = 43;
    double special = 0;
    if (role != 0 && Read_Special_Parameter(role, special) && special > 0)
        full = special;
    // For example, a value of 30 with a full scale of 60 gives 50 %.
    return full != 0 ? static_cast<float>(value / full * 100.0) : 0.0f;
}

// ---------------------------------------------------------------------------
// Outputs.

namespace {

// A torque-detection output: N.O. on once the torque has stayed at or above
// the level for the delay; N.C. the opposite.
bool Torque_Detection(int timer, Prm_Code level, bool normallyClosed)
{
    Delay_Timer_Rec &t = *S().Delay_Timers.At(timer);
    const std::optional<double> l = Value(level);
    // An unreadable level counts as torque below the level and clears the timer.
    if (l && S().Output_Torque >= *l) {
        t.Enabled = true;
        // The delay is loaded from L6-03 only while the elapsed time rounds to 0. A change of
        // L6-03 during a running delay takes effect only after the timer clears.
        if (Rounded(t.Elapsed) == 0)
            if (const std::optional<double> delay = Value(Code("L6-03")))
                t.Setpoint = static_cast<float>(*delay);
    } else {
        // Dropping below the level clears elapsed and Done, so the full delay must pass again
        // before the output comes on.
        t.Enabled = false;
        t.Elapsed = 0;
        t.Done = false;
    }
    // This function only enables, loads and clears the timer. Done is read as the timer record
    // holds it, and the N.C. form is true while no detection is done.
    return normallyClosed ? !t.Done : t.Done;
}

// The timer output: on b4-01 after its input closes, off b4-02 after it opens.
bool Timer_Output()
{
    // Timers 5 and 6 belong to this output; timers 1..4 belong to the torque detections.
    Delay_Timer_Rec &on = *S().Delay_Timers.At(5);
    Delay_Timer_Rec &off = *S().Delay_Timers.At(6);
    auto reset = [](Delay_Timer_Rec &t) {
        t.Enabled = false;
        t.Elapsed = 0;
        t.Done = false;
    };
    // While an input set to 0x18 is on, any off delay in progress is dropped and the on delay
    // runs.
    if (Any_Terminal_On_With(0x18)) {
        reset(off);
        on.Enabled = true;
        if (Rounded(on.Elapsed) == 0)
            if (const std::optional<double> d = Value(Code("b4-01")))
                on.Setpoint = static_cast<float>(*d);
        return on.Done;
    }
    on.Enabled = false;
    // The input opened before the on delay finished, so the output never came on. The on timer is
    // cleared and no off delay starts.
    if (!on.Done) {
        reset(on);
        return false;
    }
    // The output came on, so it stays true until the off delay is done. For example, with b4-02 =
    // 2 it holds for 2 s after the input opens, and then both timers clear.
    off.Enabled = true;
    if (Rounded(off.Elapsed) == 0)
        if (const std::optional<double> d = Value(Code("b4-02")))
            off.Setpoint = static_cast<float>(*d);
    if (!off.Done)
        return true;
    reset(on);
    reset(off);
    return false;
}

// One output function. Each output works out its own bounds.
bool Output_Function(int16_t setting)
{
    TSimulation_State &s = S();
    const double fa = std::fabs(s.Output_Frequency);
    const double fr = std::fabs(s.Speed_Reference);
    const double width = s.Speed_Agree_Width;
    const bool run = Run_Command_Present();
    auto within = [](double lo, double x, double hi) { return lo <= x && x <= hi; };
    switch (setting) {
    case 0x00: return run;
    case 0x01: return fa < s.Min_Frequency;
    // Speed agree holds when the reference lies within the width of the output frequency, with the
    // lower bound clipped at 0. For example, fa 50 and width 2 accept fr from 48 to 52.
    case 0x02: return within(std::max(fa - width, 0.0), fr, fa + width) && run;
    case 0x03:
    case 0x04:
    case 0x05: {
        const std::optional<double> l1 = Value(Code("L4-01")), l2 = Value(Code("L4-02"));
        if (!l1 || !l2)
            return false;
        // The band is L4-01 ± L4-02. For example, 30 ± 2 gives lo 28 and hi 32. 0x03 needs both
        // reference and output inside the band, 0x04 needs the output at or below 28, and 0x05
        // needs it at or above 32.
        const double lo = std::max(*l1 - *l2, 0.0), hi = *l1 + *l2;
        if (setting == 0x03)
            return within(lo, fr, hi) && within(lo, fa, hi);
        if (setting == 0x04)
            return fa <= lo;
        return fa >= std::max(hi, 0.0);
    }
    case 0x06: return s.DRVLED;
    case 0x0A: return s.LOCAL_REMOTE_LED;
    case 0x0B: return Torque_Detection(1, Code("L6-02"), false);
    case 0x0E: return s.Fault_Active;
    case 0x10: return s.Terminal_Alarm;
    case 0x12: return Timer_Output();
    case 0x13: {
        const std::optional<double> l4 = Value(Code("L4-04"));
        // True while the output lies within ±L4-04 of the reference; an unreadable L4-04 gives
        // false.
        return l4 && within(std::max(fr - *l4, 0.0), fa, fr + *l4);
    }
    case 0x14:
    case 0x15:
    case 0x16: {
        const std::optional<double> l3 = Value(Code("L4-03")), l4 = Value(Code("L4-04"));
        if (!l3 || !l4)
            return false;
        if (setting == 0x14) {
            // 0x14 uses the full L4-04 width around L4-03. 0x15 and 0x16 use half of it: L4-03 =
            // 30 and L4-04 = 4 make 0x15 true at fa ≤ 32 and 0x16 at fa ≥ 28.
            const double lo = std::max(*l3 - *l4, 0.0), hi = *l3 + *l4;
            return within(lo, fr, hi) && within(lo, fa, hi);
        }
        if (setting == 0x15)
            return fa <= *l3 + *l4 / 2;
        return fa >= std::max(*l3 - *l4 / 2, 0.0);
    }
    // Timers 1 and 2 share level L6-02, and timers 3 and 4 share L6-05. The even setting of each
    // pair is the N.C. form.
    case 0x17: return Torque_Detection(2, Code("L6-02"), true);
    case 0x18: return Torque_Detection(3, Code("L6-05"), false);
    case 0x19: return Torque_Detection(4, Code("L6-05"), true);
    case 0x1A: return s.REVLED;
    // True only when every bit of 0x0B is set in the active fault code.
    case 0x1F: return (s.Active_Fault_Code & 0x0B) == 0x0B;
    case 0x37: {
        const std::optional<double> m = Value(Code("E1-09"));
        // This case compares the signed output frequency, where the other cases use its magnitude.
        return m && s.Output_Frequency >= *m && run;
    }
    case 0x38: return Any_Terminal_On_With(0x6A) && s.DRVLED_Enabled;
    case 0x3C: return !s.LOCAL_REMOTE_LED;
    default: return false;
    }
}

// An analog output in volts from its monitor selection, gain and bias; false
// (output unchanged) while a setting is unreadable.
bool Analog_Output(Prm_Code selection, Prm_Code gain, Prm_Code bias, double &volts)
{
    const std::optional<double> sel = Value(selection), g = Value(gain), b = Value(bias);
    if (!sel || !g || !b)
        return false;
    // The monitor percent becomes 0..10 V (50 % gives 5 V), then passes through gain and bias and
    // is clipped to 0..10 V.
    const double out = Gain_Bias(Monitor_Percent(Rounded(*sel)) * 10.0 / 100.0, *g, *b);
    volts = out > 10 ? 10.0 : out < 0 ? 0.0 : out;
    return true;
}

} // namespace

void TSimulator::Outputs_And_Inputs()
{
    TSimulation_State &s = S();
    // The width keeps its previous value when L4-02 cannot be read.
    if (const std::optional<double> w = Value(Code("L4-02")))
        s.Speed_Agree_Width = static_cast<float>(*w);
    // The status is rebuilt from 0 on each pass. Output n sets bit n−1, that is 1, 2 or 4.
    s.Output_Status = 0;
    static constexpr int16_t bits[] = {1, 2, 4};
    for (int n = 1; n <= 3; ++n)
        if (Output_Function(s.Output_Settings.Get(n)))
            s.Output_Status = static_cast<int16_t>(s.Output_Status | bits[n - 1]);
    // Each terminal pair takes its own bit of the status word.
    s.M1M2 = s.Output_Status & 1;
    s.M3M4 = s.Output_Status & 2;
    s.M5M6 = s.Output_Status & 4;

    // When a selection, gain or bias cannot be read, Analog_Output returns without writing, and
    // the output keeps its last volts.
    Analog_Output(Code("H4-01"), Code("H4-02"), Code("H4-03"), s.FMOUTPUT);
    Analog_Output(Code("H4-04"), Code("H4-05"), Code("H4-06"), s.AMOUTPUT);
    const std::optional<double> mpSel = Value(Code("H6-06")), mpScale = Value(Code("H6-07"));
    // Monitor percent times H6-07 over 100. For example, 50 % with H6-07 at 1440 gives 720. Either
    // setting unreadable gives 0.
    s.MPOUTPUT = mpSel && mpScale ? Monitor_Percent(Rounded(*mpSel)) * *mpScale / 100.0 : 0.0;

    for (int input = 1; input <= 3; ++input) {
        const double t = Gain_Bias(s.Analog_Knob.Get(input), s.Analog_Gain.Get(input), s.Analog_Bias.Get(input));
        // The input passes through gain and bias, then is scaled ×100 and clipped to 0..1000. For
        // example, knob 5 with gain 100 and bias 0 gives 500. NaN or infinity gives 0.
        const float value = !std::isfinite(t) ? 0.0f : t > 10.0 ? 1000.0f : t < 0.0 ? 0.0f : static_cast<float>(t * 100.0);
        (input == 1 ? s.Analog_A1 : input == 2 ? s.Analog_A2 : s.Analog_A3) = value;
    }
    s.Pulse_Input = static_cast<float>(s.Pulse_Slider);
}

// ---------------------------------------------------------------------------
// Setting checks.

namespace {

// An error holds when one terminal has a setting from Left and another terminal has one from
// Right.
struct Conflict {
    std::initializer_list<int16_t> Left;
    std::initializer_list<int16_t> Right;
};

QString H1(int32_t terminal)
{
    // For example, terminal 3 gives "H1-03".
    return QStringLiteral("H1-%1").arg(terminal, 2, 10, QLatin1Char('0'));
}

// The first terminal 1..7 (other than except) set to one of settings; 0 none.
int32_t Terminal_1_7_With(std::initializer_list<int16_t> settings, int32_t except = 0)
{
    // Terminals form the outer loop, so the lowest-numbered match wins whatever the order of the
    // settings list.
    for (int n = 1; n <= 7; ++n)
        for (int16_t s : settings)
            if (n != except && S().Input_Settings.Get(n) == s)
                return n;
    return 0;
}

// Each check returns the settings that cause its error, or nothing when the
// error does not hold.
QString Ope03()
{
    const TSimulation_State &s = S();
    static const Conflict conflicts[] = {
        {{0x10, 0x11}, {0x0A, 0x1E, 0x44, 0x45, 0x46, 0x75, 0x76}},
        {{0x0A}, {0x10, 0x11, 0x1E, 0x44, 0x45, 0x46, 0x75, 0x76}},
        {{0x44, 0x45, 0x46}, {0x0A, 0x10, 0x11, 0x1E, 0x75, 0x76}},
        {{0x75, 0x76}, {0x0A, 0x1E, 0x44, 0x45, 0x46}},
        {{0x61}, {0x62}},
        {{0x15}, {0x17}},
        {{0x65}, {0x66, 0x68, 0x7A, 0x7B}},
        {{0x66}, {0x65, 0x68, 0x7A, 0x7B}},
        {{0x68}, {0x65, 0x66, 0x7A, 0x7B}},
        {{0x7A}, {0x65, 0x66, 0x68, 0x7B}},
        {{0x7B}, {0x65, 0x66, 0x68, 0x7A}},
        {{0x16}, {0x1A}},
        {{0x40, 0x41}, {0x42, 0x43}},
        {{0x60}, {0x6A}},
    };
    // The first conflict found is reported with the lower terminal first. For example, S2 = 0x10
    // and S5 = 0x0A give "H1-02 and H1-05".
    for (int n = 1; n <= 7; ++n)
        for (const Conflict &c : conflicts)
            for (int16_t left : c.Left)
                if (s.Input_Settings.Get(n) == left)
                    if (const int32_t other = Terminal_1_7_With(c.Right, n))
                        return H1(std::min(n, other)) + QStringLiteral(" and ") + H1(std::max(n, other));
    // Unreadable values count as 0 here, so they never meet the conditions below that need 4, 1, 3
    // or a positive value.
    const int32_t b115 = Rounded(Value_Or_0(Code("b1-15")));
    const int32_t h601 = Rounded(Value_Or_0(Code("H6-01")));
    if (const int32_t t = Terminal_1_7_With({0x02}); t && b115 == 4 && h601 > 0)
        return H1(t) + QStringLiteral(", b1-15 and H6-01");
    if (b115 == 1) {
        static const char *const functions[] = {"H3-02", "H3-10", "H3-06"};
        // Inputs 1, 2 and 3 are reported as H3-02, H3-10 and H3-06; the first input with function
        // 0 is the one named.
        for (int input = 1; input <= 3; ++input)
            if (s.Analog_Function.Get(input) == 0)
                return QStringLiteral("b1-15 and ") + QLatin1String(functions[input - 1]);
    }
    if (const int32_t t = Terminal_1_7_With({0x7E}); t && h601 != 3)
        return H1(t) + QStringLiteral(" and H6-01");
    const int32_t up = Terminal_1_7_With({0x10, 0x75});
    const int32_t down = Terminal_1_7_With({0x11, 0x76});
    if (s.PID_Active && (up || down))
        return H1(up ? up : down) + QStringLiteral(" and b5-01");
    // The duplicate check covers S1..S8, while the conflicts above cover only S1..S7.
    for (int n = 1; n <= 8; ++n)
        if (Check_Duplicate_Input_Setting(s.Input_Settings.Get(n), n))
            return H1(n);
    // An up setting without a down one, or the reverse, is checked last, so every other cause
    // takes precedence.
    if ((up != 0) != (down != 0))
        return H1(up ? up : down);
    return QString();
}

QString Ope07()
{
    const TSimulation_State &s = S();
    const float f1 = s.Analog_Function.Get(1), f2 = s.Analog_Function.Get(2);
    const int32_t h601 = Rounded(Value_Or_0(Code("H6-01")));
    const int32_t b518 = Rounded(Value_Or_0(Code("b5-18")));
    const bool pid = s.PID_Active;
    const auto input = [&](float function) {
        // Names H3-02 when input 1 has the function, otherwise H3-10.
        return QLatin1String(f1 == function ? "H3-02" : "H3-10");
    };
    // Functions 0 and 15 may repeat on both inputs. With PID active, only a repeated function 11
    // is reported.
    if (f1 != 0 && f1 != 15 && f1 == f2 && (!pid || f1 == 11))
        return QStringLiteral("H3-02 and H3-10");
    if ((f1 == 11 || f2 == 11) && pid && h601 == 1)
        return input(11) + QStringLiteral(", b5-01 and H6-01");
    if ((f1 == 12 || f2 == 12) && pid && h601 == 2)
        return input(12) + QStringLiteral(", b5-01 and H6-01");
    if ((f1 == 12 || f2 == 12) && pid && b518 == 1)
        return input(12) + QStringLiteral(", b5-01 and b5-18");
    return QString();
}

QString Ope08()
{
    const int32_t m = Rounded(Value_Or_0(Code("A1-02")));
    const int32_t h601 = Rounded(Value_Or_0(Code("H6-01")));
    // Unreadable values count as 0, so an unreadable A1-02 counts as mode 0 in this check.
    if ((m == 0 || m == 2) && h601 == 3)
        return QStringLiteral("A1-02 and H6-01");
    if (m == 2 && Rounded(Value_Or_0(Code("n2-02"))) > Rounded(Value_Or_0(Code("n2-03"))))
        return QStringLiteral("A1-02, n2-02 and n2-03");
    if (m == 2 && Rounded(Value_Or_0(Code("C4-02"))) > Rounded(Value_Or_0(Code("C4-06"))))
        return QStringLiteral("A1-02, C4-02 and C4-06");
    if (m == 5 || m == 6) {
        bool allZero = true;
        for (Prm_Code c : {Code("E5-02"), Code("E5-03"), Code("E5-04"), Code("E5-05"), Code("E5-06"), Code("E5-07")})
            allZero = allZero && Value_Or_0(c) == 0;
        if (allZero)
            return QStringLiteral("A1-02 and E5-02 to E5-07");
        // Only reached when at least one of E5-02..E5-07 is non-zero.
        if (Value_Or_0(Code("E5-03")) == 0 && Value_Or_0(Code("E5-09")) != 0 && Value_Or_0(Code("E5-24")) != 0)
            return QStringLiteral("E5-03, E5-09 and E5-24");
    }
    return QString();
}

QString Ope09()
{
    const int32_t b103 = Rounded(Value_Or_0(Code("b1-03")));
    if (Value_Or_0(Code("b5-15")) > 0 && (b103 == 2 || b103 == 3) && S().PID_Active)
        return QStringLiteral("b5-01, b5-15 and b1-03");
    return QString();
}

QString Ope10()
{
    const int32_t m = Rounded(Value_Or_0(Code("A1-02")));
    const double e104 = Value_Or_0(Code("E1-04")), e106 = Value_Or_0(Code("E1-06"));
    const double e107 = Value_Or_0(Code("E1-07")), e109 = Value_Or_0(Code("E1-09"));
    const double e304 = Value_Or_0(Code("E3-04")), e306 = Value_Or_0(Code("E3-06"));
    const double e307 = Value_Or_0(Code("E3-07")), e309 = Value_Or_0(Code("E3-09"));
    const bool pm = m == 5 || m == 6;
    // Outside modes 5 and 6, E1-04 ≥ E1-06 ≥ E1-07 ≥ E1-09 must hold. Mode 5 checks only E1-04 ≥
    // E1-06, and mode 6 is not checked. For example, 60, 50, 3, 1.5 passes.
    if ((!pm && !(e104 >= e106 && e106 >= e107 && e107 >= e109)) || (m == 5 && e104 < e106))
        return QStringLiteral("E1-04, E1-06, E1-07 and E1-09");
    if (!pm && !(e304 >= e306 && e306 >= e307 && e307 >= e309))
        return QStringLiteral("E3-04, E3-06, E3-07 and E3-09");
    return QString();
}

QString Ope11()
{
    // C6-05 is rounded before comparing; C6-04 and C6-03 are compared unrounded.
    if (Rounded(Value_Or_0(Code("C6-05"))) > 6 && Value_Or_0(Code("C6-04")) > Value_Or_0(Code("C6-03")))
        return QStringLiteral("C6-03, C6-04 and C6-05");
    return QString();
}

} // namespace

// The first operator error that holds, in the drive's order, replaces the
// trip on display; an earlier fault comes back when the error is corrected.
void TSimulator::Operator_Errors()
{
    TSimulation_State &s = S();
    int16_t code = 0;
    QString settings; // none for the safety switches of the panel
    // Either safety input off gives code 10 with no settings, ahead of every setting check.
    if (!s.Safety_Input.Get(1) || !s.Safety_Input.Get(2)) {
        code = 10;
    } else if (settings = Ope03(); !settings.isEmpty()) {
        code = 3;
    } else if (std::lround(s.Run_Source) == 3) {
        code = 4;
        settings = QStringLiteral("b1-02");
    } else {
        // The remaining checks run in table order, and the first one that returns settings sets
        // the code.
        static constexpr struct {
            int16_t Code;
            QString (*Check)();
        } checks[] = {{5, Ope07}, {6, Ope08}, {7, Ope09}, {8, Ope10}, {9, Ope11}};
        for (const auto &c : checks)
            if (settings = c.Check(); !settings.isEmpty()) {
                code = c.Code;
                break;
            }
    }
    // Cleared to empty whenever no error holds.
    s.Operator_Error_Settings = settings;

    if (code != 0) {
        // Only a trip of kind 0 or 1 is saved. An operator error already shown (kind 2) is not
        // saved, so one repeated on every pass never overwrites the stored trip.
        if (s.Fault_Active && (s.Fault_Kind == 0 || s.Fault_Kind == 1)) {
            savedTrip_ = {true, s.Active_Fault_Code, s.Fault_Kind, s.Fault_Shown, s.Active_Fault_Row};
        }
        s.Fault_Kind = 2;
        s.Fault_Active = true;
        s.Active_Fault_Code = code;
        s.Active_Fault_Row = 0;
        return;
    }
    // Nothing to undo unless an operator error is what is shown.
    if (s.Fault_Kind != 2)
        return;
    s.Stop_Key_Pressed = false;
    s.Fault_Active = s.Fault_Shown = false;
    s.Fault_Kind = 0;
    // The saved trip comes back as it was and is then dropped, so it is restored only once.
    if (savedTrip_.Valid) {
        s.Fault_Active = true;
        s.Active_Fault_Code = savedTrip_.Code;
        s.Fault_Kind = savedTrip_.Kind;
        s.Fault_Shown = savedTrip_.Shown;
        s.Active_Fault_Row = savedTrip_.Row;
        savedTrip_ = {};
    }
}
