/*
 * Runs one pass of a simulated variable-frequency drive each time the control-loop timer fires.
 * Tick runs the trip check and the main-control hook, then the output ramp, then either the
 * power-off reset or Model_Step. Model_Step is a fixed chain of steps that read drive parameters
 * and the terminals, work out the reference, the run command, the input-function words and the
 * alarms, and write the displays and monitors. All steps share one TSimulation_State. Several
 * steps read values that a later step in the chain rebuilds, so they see the values of the last
 * pass; the input words are one case. The member flags fastStopping_, jogRun_, runLocked_,
 * auxiliaryMarked_ and baseInput_ carry decisions between steps and passes, and MainPowerChange
 * clears them.
 */
#include "SimModel.h"

#include "SimAccess.h"
#include "SimFaults.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace {

// Callers act on the value only when this returns true; when the parameter cannot be read they
// keep a default or the value from the last pass.
bool Read(Prm_Code code, double &value)
{
    return Read_Drive_Parameter_Value(code, value);
}

// RoundHalfAway for values from the drive: a value beyond the 32-bit range
// counts as the nearest end of it, never as undefined behaviour.
int32_t Round(double x)
{
    // NaN and infinities give 0; 3.0e9 is clamped first and gives 2147483647.
    if (!std::isfinite(x))
        return 0;
    return RoundHalfAway(std::clamp(x, -2147483648.0, 2147483647.0));
}

// x rounded to the given decimals, halves away from zero.
double Round_Decimals(double x, int digits)
{
    // Example with 2 digits: f is 100, 50.125 becomes 5012.5, which rounds to 5013 and gives
    // 50.13.
    const double f = std::pow(10.0, digits);
    // A scaled value of 2e9 or more would not fit the integer rounding, so it comes back
    // unrounded; a non-finite value gives 0.
    if (!std::isfinite(x) || std::fabs(x * f) >= 2.0e9)
        return std::isfinite(x) ? x : 0.0;
    return RoundHalfAway(x * f) / f;
}

// These are bits of the input words as Input_Functions sets them. For example, 0x01 comes from
// setting 0x00, and 0x40 comes from setting 0x08 with its switch on or from 0x17 with its switch
// off.
constexpr uint32_t W1_THREE_WIRE = 0x01;
constexpr uint32_t W1_MULTI_STEP1 = 0x04;
constexpr uint32_t W1_MULTI_STEP2 = 0x08;
constexpr uint32_t W1_MULTI_STEP3 = 0x10;
constexpr uint32_t W1_ACCEL_SELECT1 = 0x20;
constexpr uint32_t W1_FAST_STOP_NC = 0x40; // also the cut-off input
constexpr uint32_t W1_CUT_OFF = 0x80;
constexpr uint32_t W1_OVERHEAT_ALARM = 0x100;
constexpr uint32_t W1_FORWARD_JOG = 0x1000;
constexpr uint32_t W1_REVERSE_JOG = 0x2000;
constexpr uint32_t W1_FAULT_RESET = 0x4000;
constexpr uint32_t W1_FAST_STOP = 0x8000;
constexpr uint32_t W1_PID_DISABLE = 0x20000;
constexpr uint32_t W1_ACCEL_SELECT2 = 0x40000;
constexpr uint32_t W1_MULTI_STEP4 = 0x1000000;
constexpr uint32_t W2_JOG = 0x08;
constexpr uint32_t W2_RAMP_HOLD = 0x10;
// No table entry sets word 3's 0x10. Only Terminal_Alarms sets it, and Input_Words clears it
// together with the whole word.
constexpr uint32_t W3_RUN_ALARM = 0x10;

bool Fast_Stop_Input()
{
    // Either fast-stop bit counts, the one that acts when its switch is on and the one that acts
    // when it is off.
    return (S().Input_Word1 & (W1_FAST_STOP | W1_FAST_STOP_NC)) != 0;
}

bool Run_Present()
{
    return S().Run_Forward || S().Run_Reverse;
}

// The terminal run command: two-wire from the forward/reverse settings, or
// three-wire with S1 run and S2 stop.
void Decode_Terminal_Run()
{
    TSimulation_State &s = S();
    // Two-wire mode. Settings 0x40/0x41 give forward/reverse while their switch is on, and
    // 0x42/0x43 while it is off. Both loops only ever set the flags, so any matching terminal adds
    // its direction. Forward and reverse together are left for Terminal_Alarms to raise as an
    // alarm.
    if (s.InitMode == 2220 && !(s.Input_Word1 & W1_THREE_WIRE)) {
        s.Run_Forward = s.Run_Reverse = false;
        for (int n = 1; n <= 8; ++n) {
            const int16_t set = s.Input_Settings.Get(n);
            const bool on = s.Switch.Get(n);
            if (set == 0x40 && on)
                s.Run_Forward = true;
            else if (set == 0x41 && on)
                s.Run_Reverse = true;
        }
        for (int n = 1; n <= 8; ++n) {
            const int16_t set = s.Input_Settings.Get(n);
            const bool on = s.Switch.Get(n);
            if (set == 0x42 && !on)
                s.Run_Forward = true;
            else if (set == 0x43 && !on)
                s.Run_Reverse = true;
        }
    } else {
        // This branch is a latch. Run_Forward keeps its value from the last pass and is set once
        // S1 and S2 are both set to 0x0F and both on.
        s.Run_Reverse = false;
        const bool threeWire = s.Input_Settings.Get(1) == 0x0F && s.Input_Settings.Get(2) == 0x0F;
        if (threeWire && s.Switch.Get(1) && s.Switch.Get(2))
            s.Run_Forward = true;
        // The latch opens only when S2 is set to 0x0F and its switch is off. Other clears come
        // from power-off, fast stop and jog release.
        if (s.Run_Forward && s.Input_Settings.Get(2) == 0x0F && !s.Switch.Get(2))
            s.Run_Forward = false;
    }
}

// An analog input in 0.1 % (0..1000).
float Analog_Value(int input)
{
    // Any input number other than 1 or 2 reads A3.
    switch (input) {
    case 1: return S().Analog_A1;
    case 2: return S().Analog_A2;
    default: return S().Analog_A3;
    }
}

// Adds an analog input (as percent of the maximum frequency) to both
// references, each held within plus or minus the maximum frequency.
void Add_Analog(int input)
{
    TSimulation_State &s = S();
    // Example: A2 at 250 gives x = 25.0 percent. The clamp bounds use the absolute maximum
    // frequency, so the lower bound never exceeds the upper one.
    const float x = Analog_Value(input) / 10.0f;
    const float fmax = std::fabs(s.Max_Frequency);
    s.Speed_Reference = std::clamp(s.Speed_Reference + Percent_To_Hz(x), -fmax, fmax);
    s.Speed_Reference_Display = std::clamp(s.Speed_Reference_Display + Percent_To_Display(x), -fmax, fmax);
}

} // namespace

// ---------------------------------------------------------------------------
// Input function bits.

namespace {

// Setting is an H1 terminal value. Bit is OR'd into input word Word (1..3) when the switch state
// matches ActsWhenOn.
struct Input_Function {
    int16_t Setting;
    uint8_t Word;
    uint32_t Bit;
    bool ActsWhenOn; // N.O.; false: acts while the switch is off
};

// A linear scan finds the first entry with the setting. Settings not listed, such as 0x0F, set no
// bit. Settings 0x20..0x2F are handled apart from this table, and two settings may share one bit.
constexpr Input_Function Input_Functions[] = {
    {0x00, 1, 0x01, true},       {0x01, 1, 0x02, true},       {0x03, 1, 0x04, true},
    {0x04, 1, 0x08, true},       {0x05, 1, 0x10, true},       {0x06, 2, 0x08, true},
    {0x07, 1, 0x20, true},       {0x08, 1, 0x40, true},       {0x09, 1, 0x80, false},
    {0x0A, 2, 0x10, true},       {0x0B, 1, 0x100, true},      {0x0C, 1, 0x200, true},
    {0x10, 1, 0x400, true},      {0x11, 1, 0x800, true},      {0x12, 1, 0x1000, true},
    {0x13, 1, 0x2000, true},     {0x14, 1, 0x4000, true},     {0x15, 1, 0x8000, true},
    {0x16, 2, 0x20, true},       {0x17, 1, 0x40, false},      {0x18, 1, 0x10000, true},
    {0x19, 1, 0x20000, true},    {0x1A, 1, 0x40000, true},    {0x1B, 1, 0x80000, true},
    {0x1E, 1, 0x100000, true},   {0x30, 1, 0x400000, true},   {0x31, 1, 0x800000, true},
    {0x32, 1, 0x1000000, true},  {0x34, 1, 0x2000000, true},  {0x35, 1, 0x4000000, true},
    {0x40, 2, 0x400000, true},   {0x41, 2, 0x800000, true},   {0x42, 2, 0x1000000, false},
    {0x43, 2, 0x2000000, false}, {0x44, 1, 0x8000000, true},  {0x45, 1, 0x10000000, true},
    {0x46, 1, 0x20000000, true}, {0x60, 1, 0x40000000, true}, {0x61, 2, 0x4000000, true},
    {0x62, 2, 0x8000000, true},  {0x65, 2, 0x10000000, true}, {0x66, 2, 0x20000000, false},
    {0x67, 2, 0x04, true},       {0x68, 2, 0x40000000, true}, {0x6A, 1, 0x80000000, true},
    {0x75, 2, 0x01, true},       {0x76, 2, 0x02, true},       {0x7A, 2, 0x80000000, false},
    {0x7B, 3, 0x01, true},       {0x7C, 3, 0x02, true},       {0x7D, 3, 0x04, false},
    {0x7E, 3, 0x08, true},
};

uint32_t &Word(uint8_t n)
{
    // Any number other than 1 or 2 selects word 3.
    return n == 1 ? S().Input_Word1 : n == 2 ? S().Input_Word2 : S().Input_Word3;
}

// External-fault bits of terminals S1..S8: (word, bit when on, bit when off).
struct External_Fault_Bits {
    uint8_t Word;
    uint32_t On;
    uint32_t Off;
};
// Indexed by terminal minus 1; terminal S8's bits are in word 3.
constexpr std::array<External_Fault_Bits, 8> External_Fault_Terminals = {{
    {2, 0x100, 0x200},
    {2, 0x400, 0x800},
    {2, 0x1000, 0x2000},
    {2, 0x4000, 0x8000},
    {2, 0x10000, 0x20000},
    {2, 0x40000, 0x80000},
    {2, 0x100000, 0x200000},
    {3, 0x20000, 0x40000},
}};

} // namespace

void Set_External_Fault_Mode(int16_t setting)
{
    // Each pair of settings shares one mode. For example, 0x25 gives (0x25-0x20)/2 = 2 and mode
    // 0x0A. Bit 0x08 of the mode makes a fault coast (Stop_Flags) and bit 0x20 makes it fast-stop
    // (Ramp_Steps). A setting outside the range leaves the mode as it was.
    static constexpr int32_t modes[] = {0x03, 0x05, 0x0A, 0x0C, 0x22, 0x24, 0x12, 0x14};
    if (setting >= 0x20 && setting <= 0x2F)
        S().External_Fault_Mode = modes[(setting - 0x20) / 2];
}

void Set_Input_Function_Bits(bool switchOn, int16_t setting, int32_t terminal)
{
    // External fault. An even setting acts while its switch is on and sets the On bit; an odd
    // setting acts while it is off and sets the Off bit. Example: 0x21 on terminal 3 with its
    // switch off sets word 2 bit 0x2000 and mode 0x03. Each acting terminal overwrites the mode,
    // so the last one wins.
    if (setting >= 0x20 && setting <= 0x2F) {
        // Terminals outside 1..8 would index past the array.
        if (terminal < 1 || terminal > 8)
            return;
        const bool even = setting % 2 == 0;
        if (even != switchOn)
            return;
        const External_Fault_Bits &b = External_Fault_Terminals[terminal - 1];
        Word(b.Word) |= even ? b.On : b.Off;
        Set_External_Fault_Mode(setting);
        return;
    }
    // The scan stops at the first matching setting, whether or not the switch state lets it act.
    for (const Input_Function &f : Input_Functions)
        if (f.Setting == setting) {
            if (f.ActsWhenOn == switchOn)
                Word(f.Word) |= f.Bit;
            return;
        }
}

// ---------------------------------------------------------------------------

TSimulator::TSimulator(QObject *parent) : QObject(parent)
{
    // Each timer runs its handler through this callback.
    ControlLoopTimer.OnTimer = [this] { Tick(); };
    SoftStart.OnTimer = [this] { SoftStartTimer(); };
    DCBUSTIMER.OnTimer = [this] { DCBUSTIMERTimer(); };
    MonitorTimer.OnTimer = [this] { MonitorTimerTimer(); };
    OLTIMER.OnTimer = [this] { OLTIMERTimer(); };
    DelayTimer.OnTimer = [this] { DelayTimerTimer(); };
    AlarmActiveTimer.OnTimer = [this] { AlarmActiveTimerTimer(); };
    Cycle_Run_Command_Message_Timer.OnTimer = [this] { Cycle_Run_Command_Message_TimerTimer(); };
}

TSimulator::~TSimulator() = default;

void TSimulator::Tick()
{
    // The loop timer stays off while a pass runs. Rearm's destructor turns it back on when the
    // function leaves, by any path.
    ControlLoopTimer.Set_Enabled(false);
    // Whatever a step does, the next pass comes.
    struct Rearm {
        TSimTimer &timer;
        ~Rearm() { timer.Set_Enabled(true); }
    } rearm{ControlLoopTimer};
    try {
        // The ramp runs before Model_Step, so it uses the references and flags that the last
        // pass's Model_Step left.
        if (UpdateMonitorPanel)
            UpdateMonitorPanel();
        if (S().MainPower)
            Drive_Trips();
        if (MainControl)
            MainControl();
        AccelDecelControl();
        if (!S().MainPower)
            Power_Off_Steps();
        else
            Model_Step();
    } catch (...) {
        // A throwing step drops the rest of the pass. Only the count of such passes remains.
        ++failedTicks_;
    }
}

// Runs every pass while the power is off. AccelDecelControl has already set the output to 0, and
// this clears the run command, the stop flags and delay timers 1 and 5.
void TSimulator::Power_Off_Steps()
{
    TSimulation_State &s = S();
    s.Soft_Start = false;
    s.Stop_Request = s.Coast_Stop = false;
    s.Motor_Fan_On = false;
    s.Run_Forward = s.Run_Reverse = false;
    s.Delay_Timers.At(1)->Enabled = false;
    s.Delay_Timers.At(5)->Enabled = false;
    s.DriveRunning = false;
    s.Output_Current = 0;
    fastStopping_ = false;
    jogRun_ = false;
    runLocked_ = false;
}

// The order of the steps carries meaning. Ramp_Steps, Jog and Reference_Finish read the input
// words as the last pass's Input_Words left them. Auxiliary_And_Multi_Step and Jog override what
// Reference set. Analog_Adjustments uses the baseInput_ and auxiliaryMarked_ they leave. Pid runs
// before Pid_Settings reads this pass's gains.
void TSimulator::Model_Step()
{
    if (S().Soft_Start && UpdateTrender)
        UpdateTrender();
    Maximum_Frequency();
    Ramp_Steps();
    Sources();
    Reference();
    Read_Terminal_Settings();
    Run_Command();
    TSimulation_State &s = S();
    // The drive counts as running while the output is nonzero, or while a run command is present
    // without a fault. Terminal_Alarms may clear this later in the pass.
    s.DriveRunning = std::fabs(s.Output_Frequency) > 0 || (Run_Present() && !s.Fault_Active);
    Auxiliary_And_Multi_Step();
    Jog();
    Analog_Adjustments();
    Pid();
    Reference_Finish();
    Stop_Flags();
    Input_Words();
    Terminal_Alarms();
    Start_Jump();
    Terminal_Reset_And_Fast_Stop();
    // Bit n-1 is set for each switch that is on; switches 1 and 3 on give 5.
    s.Terminal_Status = 0;
    for (int n = 1; n <= 8; ++n)
        if (s.Switch.Get(n))
            s.Terminal_Status = static_cast<int16_t>(s.Terminal_Status | (1 << (n - 1)));
    Outputs_And_Inputs();
    Motor_Fan();
    Stop_Cuts();
    Displays();
    Monitors();
    Pid_Settings();
    Analog_Settings();
    Run_Counter();
    Operator_Errors();
    AlarmActiveTimer.Set_Enabled(s.Terminal_Alarm && s.Operator_Screen != 24);
    Stop_Latch();
}

void TSimulator::Maximum_Frequency()
{
    TSimulation_State &s = S();
    // E1-04 is read only while stopped (no run command, output at most 0.1 Hz), so a change while
    // running does not rescale the ramp. It falls back to 60 when unreadable.
    if (!Run_Present() && std::fabs(s.Output_Frequency) <= 0.1f) {
        double v = 0;
        s.Max_Frequency = Read(Code("E1-04"), v) ? static_cast<float>(v) : 60.0f;
    }
    s.Max_Frequency_Scale = s.Max_Frequency;
}

// Ramp steps per 10 ms pass: the step that covers the maximum frequency in the
// set time (100 passes a second). A time of 0 gives a jump to the target.
// Small steps are kept as they are, so a long ramp still moves.
void TSimulator::Ramp_Steps()
{
    TSimulation_State &s = S();
    const uint32_t w1 = s.Input_Word1;
    // Two select bits give an index 0..3; both on give 3 and the pair C1-07/C1-08.
    s.Accel_Select = static_cast<int16_t>(((w1 & W1_ACCEL_SELECT1) ? 1 : 0) + ((w1 & W1_ACCEL_SELECT2) ? 2 : 0));
    static constexpr Prm_Code pairs[4][2] = {{Code("C1-01"), Code("C1-02")},
                                             {Code("C1-03"), Code("C1-04")},
                                             {Code("C1-05"), Code("C1-06")},
                                             {Code("C1-07"), Code("C1-08")}};
    Prm_Code accel = pairs[s.Accel_Select][0];
    Prm_Code decel = pairs[s.Accel_Select][1];
    // A fast stop keeps its own time until the output is down, even when its
    // input opens on the way; so does an external fault set up to fast-stop,
    // also once the run command it was detected with is gone.
    const bool faultFastStop = s.Fault_Active && (s.External_Fault_Mode & 0x20);
    if (Fast_Stop_Input() || fastStopping_ || faultFastStop) {
        accel = Code("C1-01");
        decel = Code("C1-09");
    }
    // Example: a maximum of 60 Hz and a time of 10 s give 6 Hz/s, which is 0.06 Hz per pass. A
    // time of 0 or less gives the whole maximum in one pass. An unreadable or non-finite time
    // gives 1 Hz per pass.
    auto step = [&s](Prm_Code code) {
        double t = 0;
        if (!Read(code, t) || !std::isfinite(t))
            return 1.0f;
        const double fmax = s.Max_Frequency;
        return static_cast<float>((t > 0 ? fmax / t : fmax * 100.0) / 100.0);
    };
    s.Accel_Step = step(accel);
    s.Decel_Step = step(decel);
}

void TSimulator::Sources()
{
    TSimulation_State &s = S();
    // In local mode the LEDs go off and the keypad flags keep their old values; later steps check
    // Local_Mode as well.
    if (s.Local_Mode) {
        s.REFLED = s.SEQLED = false;
        return;
    }
    double v = 0;
    // An unreadable b1-01 counts like any nonzero value, as the terminal reference.
    if (Read(Code("b1-01"), v) && Round(v) == 0) {
        s.Keypad_Reference = true;
        s.REFLED = false;
    } else {
        s.Keypad_Reference = false;
        s.REFLED = true;
    }
    // An unreadable b1-02 leaves Keypad_Run and SEQLED unchanged.
    if (Read(Code("b1-02"), v)) {
        s.Keypad_Run = Round(v) == 0;
        s.SEQLED = !s.Keypad_Run;
    }
}

void TSimulator::Reference()
{
    TSimulation_State &s = S();
    // baseInput_ names the analog input the reference was taken from in this pass, so that
    // Analog_Adjustments does not add it twice; 0 means none.
    baseInput_ = 0;
    double v = 0;
    if (s.Keypad_Reference || s.Local_Mode) {
        if (Read(Code("d1-01"), v)) {
            s.Speed_Reference = Display_To_Hz(static_cast<float>(v));
            s.Speed_Reference_Display = Set_Reference_Display_Scale(static_cast<float>(v));
        }
        s.Reference_Source = 0;
        return;
    }
    // When b1-01 cannot be read, the references and Reference_Source keep their values from the
    // last pass.
    if (!Read(Code("b1-01"), v))
        return;
    s.Reference_Source = Round(v);
    switch (s.Reference_Source) {
    case 1:
        s.Speed_Reference = 0;
        // Example: A1's function is nonzero and A2's is 0, so the reference comes from A2 and
        // baseInput_ becomes 2.
        for (int input = 1; input <= 3; ++input)
            if (s.Analog_Function.Get(input) == 0) {
                const float x = Analog_Value(input) / 10.0f;
                s.Speed_Reference = Percent_To_Hz(x);
                s.Speed_Reference_Display = Percent_To_Display(x);
                baseInput_ = input;
                return;
            }
        s.Speed_Reference = s.Speed_Reference_Display = 0;
        break;
    case 2:
    case 3: s.Speed_Reference = s.Speed_Reference_Display = 0; break;
    case 4:
        s.Speed_Reference = Percent_To_Hz(s.Pulse_Input);
        s.Speed_Reference_Display = Percent_To_Display(s.Pulse_Input);
        break;
    // Unknown sources clear only the Hz reference; the display value stays as it was.
    default: s.Speed_Reference = 0; break;
    }
}

void TSimulator::Read_Terminal_Settings()
{
    Read_Terminals(true);
}

void TSimulator::Read_Terminal_Hints()
{
    Read_Terminals(false);
}

// The H1 and H2 settings with their hints; without settings the hints alone
// (the tick's settings stay those of the last tick).
void TSimulator::Read_Terminals(bool settings)
{
    TSimulation_State &s = S();
    for (int n = 1; n <= 8; ++n) {
        float v = 0;
        const bool ok = Read_Drive_Parameter(QLatin1Char('H'), QLatin1Char('1'), n, v);
        if (settings)
            s.Input_Settings.Put(n, ok ? static_cast<int16_t>(Round(v)) : int16_t(-1));
        // The hint is Selection_Text as it stands after each read, whether the read succeeded or
        // not.
        s.Switch_Hint.Put(n, s.Selection_Text);
    }
    for (int n = 1; n <= 3; ++n) {
        float v = 0;
        const bool ok = Read_Drive_Parameter(QLatin1Char('H'), QLatin1Char('2'), n, v);
        if (settings)
            s.Output_Settings.Put(n, ok ? static_cast<int16_t>(Round(v)) : int16_t(-1));
        s.Output_Hint.Put(n, s.Selection_Text);
    }
}

void TSimulator::Run_Command()
{
    TSimulation_State &s = S();
    // Run_Source stays 0 unless b1-02 is read. DriveRunning here is the value from the last pass,
    // since Model_Step sets it after this step.
    s.Run_Source = 0;
    double v = 0;
    if (s.Keypad_Run || s.Local_Mode) {
        // With the keypad or local mode, the run flags are left as the keypad set them.
        runLocked_ = false; // the RUN key gives a new run command
        return;
    }
    if (!Read(Code("b1-02"), v))
        return;
    s.Run_Source = static_cast<float>(Round(v));
    // In PRG mode with the drive stopped, the run flags from the last pass are kept and the
    // terminals are not decoded.
    if (!s.DriveRunning && s.Operator_Mode_PRG)
        return;
    // Any other run source clears the references but leaves the run flags as they are.
    if (Round(v) != 1) {
        s.Speed_Reference = s.Speed_Reference_Display = 0;
        return;
    }
    Decode_Terminal_Run();
    // After a fast stop a run command held at the terminals does not start
    // the drive again: it has to be given anew.
    if (runLocked_) {
        // While the lock holds, the terminal command is dropped each pass. The lock lifts on the
        // first pass with no command, so the next closing starts the drive.
        if (Run_Present())
            s.Run_Forward = s.Run_Reverse = false;
        else
            runLocked_ = false;
    }
}

void TSimulator::Auxiliary_And_Multi_Step()
{
    TSimulation_State &s = S();
    const uint32_t w1 = s.Input_Word1;
    auxiliaryMarked_ = false;
    // With multi-step input 1 on, the first analog input with function 2, checked in the order A1,
    // A3, A2, takes over the reference. That input bit then no longer counts toward the step
    // index.
    if (w1 & W1_MULTI_STEP1) {
        // A1, A3, A2: the first input set up as the auxiliary reference.
        static constexpr std::pair<Prm_Code, int> inputs[] = {
            {Code("H3-02"), 1}, {Code("H3-06"), 3}, {Code("H3-10"), 2}};
        for (const auto &[code, input] : inputs) {
            double v = 0;
            if (Read(code, v) && Round(v) == 2) {
                auxiliaryMarked_ = true;
                const float x = Analog_Value(input) / 10.0f;
                const float fmax = std::fabs(s.Max_Frequency);
                s.Speed_Reference = std::clamp(Percent_To_Hz(x), -fmax, fmax);
                s.Speed_Reference_Display = std::clamp(Percent_To_Display(x), -fmax, fmax);
                baseInput_ = 0;
                break;
            }
        }
    }
    // The step index is binary over the four inputs, and the reference comes from d1-(index+1).
    // Steps 2 and 3 on give index 6 and d1-07. With the auxiliary input in use and only step 1 on,
    // the index is 0 and the auxiliary reference stays. Adding step 2 gives d1-03, which overrides
    // it.
    const int index = ((w1 & W1_MULTI_STEP1) && !auxiliaryMarked_ ? 1 : 0) + ((w1 & W1_MULTI_STEP2) ? 2 : 0) +
                      ((w1 & W1_MULTI_STEP3) ? 4 : 0) + ((w1 & W1_MULTI_STEP4) ? 8 : 0);
    double v = 0;
    if (index > 0 && Read_Drive_Parameter_Value(QLatin1Char('d'), QLatin1Char('1'), index + 1, v)) {
        s.Speed_Reference = Display_To_Hz(static_cast<float>(v));
        s.Speed_Reference_Display = Set_Reference_Display_Scale(static_cast<float>(v));
        baseInput_ = 0;
    }
}

// Jog. A jog input that gives the run command also takes it back when it
// opens, also with the keypad as the run source; the output then ramps down
// as after any removed run command.
void TSimulator::Jog()
{
    TSimulation_State &s = S();
    const uint32_t w1 = s.Input_Word1;
    const bool jogRunInput = (w1 & (W1_FORWARD_JOG | W1_REVERSE_JOG)) != 0;
    // This releases only a run command that a jog input gave. It happens before the d1-17 read, so
    // it works even when d1-17 cannot be read.
    if (jogRun_ && !jogRunInput) {
        s.Run_Forward = s.Run_Reverse = false;
        jogRun_ = false;
    }
    double v = 0;
    if (!Read(Code("d1-17"), v))
        return;
    auto jogReference = [&] {
        s.Speed_Reference = Display_To_Hz(static_cast<float>(v));
        s.Speed_Reference_Display = Set_Reference_Display_Scale(static_cast<float>(v));
        baseInput_ = 0;
    };
    // The jog-reference input only sets the reference; it gives no run command.
    if (s.Input_Word2 & W2_JOG)
        jogReference();
    if (w1 & W1_FORWARD_JOG) {
        jogReference();
        s.Run_Forward = true;
        s.Run_Reverse = false;
        jogRun_ = true;
    }
    // With both jog inputs on, reverse comes last and wins.
    if (w1 & W1_REVERSE_JOG) {
        jogReference();
        s.Run_Forward = false;
        s.Run_Reverse = true;
        jogRun_ = true;
    }
}

// With the terminals as the reference source the analog inputs set up as
// frequency references are added together; each input counts once, also the
// one the reference was taken from.
void TSimulator::Analog_Adjustments()
{
    TSimulation_State &s = S();
    double v = 0;
    // Only with b1-01 = 1 is anything added.
    if (!Read(Code("b1-01"), v) || Round(v) != 1)
        return;
    // An A1 function of 1 clears the reference. Otherwise an A2 function of 1 adds A2 on top.
    if (s.Analog_Function.Get(1) == 1)
        s.Speed_Reference = s.Speed_Reference_Display = 0;
    else if (s.Analog_Function.Get(2) == 1)
        Add_Analog(2);
    const bool auxiliaryInUse = (s.Input_Word1 & W1_MULTI_STEP1) && auxiliaryMarked_;
    // A1 is never added here. Example: A1, A2 and A3 all set to function 0 give A1's reference,
    // since A1 is the base, plus A2 plus A3, each sum clamped.
    for (int input : {2, 3})
        if (s.Analog_Function.Get(input) == 0 && !auxiliaryInUse && input != baseInput_)
            Add_Analog(input);
}

// PID, in percent of the maximum frequency; bypassed while the PID-disable
// input is on.
void TSimulator::Pid()
{
    TSimulation_State &s = S();
    if (!(s.PID_Mode > 0 && !(s.Input_Word1 & W1_PID_DISABLE))) {
        s.PID_Output = s.PID_Feedback = s.PID_Error = s.PID_Setpoint = 0;
        return;
    }
    // The setpoint is the reference in percent of the maximum frequency. A function of 12 on A1 or
    // A2 overrides it, and A2 wins because it is checked last. Feedback comes from the first of
    // A1, A2 with function 11.
    s.PID_Setpoint = s.Max_Frequency != 0 ? s.Speed_Reference / s.Max_Frequency * 100.0f : 0.0f;
    if (s.Analog_Function.Get(1) == 12)
        s.PID_Setpoint = s.Analog_A1 / 10.0f;
    if (s.Analog_Function.Get(2) == 12)
        s.PID_Setpoint = s.Analog_A2 / 10.0f;
    if (s.Analog_Function.Get(1) == 11)
        s.PID_Feedback = s.Analog_A1 / 10.0f;
    else if (s.Analog_Function.Get(2) == 11)
        s.PID_Feedback = s.Analog_A2 / 10.0f;
    else
        s.PID_Feedback = 0;
    s.PID_Error = s.PID_Setpoint - s.PID_Feedback;
    // Integral times below 0.01 turn the integral term off rather than dividing by nearly zero.
    s.PID_Integral_Term = s.PID_Integral_Time < 0.01f ? 0.0f : s.PID_Error / (200.0f * s.PID_Integral_Time);
    s.PID_Derivative_Term = s.PID_Error * s.PID_Derivative_Time / 200.0f;
    // The output accumulates over passes. Setpoint 50, feedback 40, gain 1, Ti 1 and Td 0 give
    // error 10 and integral 0.05, so the output grows by 15 each pass until the clamp at 100.
    const float out = s.PID_Output + s.PID_Error * s.PID_Gain + 100.0f * s.PID_Integral_Term +
                      100.0f * s.PID_Derivative_Term;
    s.PID_Output = std::isfinite(out) ? std::clamp(out, 0.0f, 100.0f) : 0.0f;
}

void TSimulator::Reference_Finish()
{
    TSimulation_State &s = S();
    // The run-alarm bit seen here is the one Terminal_Alarms set in the last pass, because
    // Input_Words clears the words later in this pass.
    if (s.Input_Word3 & W3_RUN_ALARM)
        s.Speed_Reference = 0;
    if (s.Stop_Key_Pressed && std::fabs(s.Output_Frequency) < 1.0f)
        s.Output_Frequency = 0;
    s.Frequency_Reference = Round_Decimals(s.Speed_Reference, 2);
    s.Rounded_Output = Round_Decimals(s.Output_Frequency, 2);
    double v = 0;
    // The reference is made negative for reverse only when b1-04 reads 0. Any other or unreadable
    // value keeps it positive.
    if (Read(Code("b1-04"), v) && Round(v) == 0 && s.Run_Reverse)
        s.Frequency_Reference = -s.Frequency_Reference;
    if (!Run_Present())
        s.Frequency_Reference = 0;
}

void TSimulator::Stop_Flags()
{
    TSimulation_State &s = S();
    // While a fault is active, External_Fault_Mode is kept so the coast and fast-stop choices hold
    // until reset. Otherwise it is cleared here, before Input_Words sets it again.
    if (s.Fault_Active) {
        s.Stop_Request = true;
        s.Coast_Stop = (s.External_Fault_Mode & 0x08) != 0;
        return;
    }
    s.External_Fault_Mode = 0;
    double m = 0;
    s.Stop_Request = s.Coast_Stop = false;
    if (Read(Code("E1-09"), m)) {
        s.Min_Frequency = static_cast<float>(m);
        const float f = std::fabs(s.Output_Frequency);
        // Example with E1-09 at 1.5: running at 0.5 Hz, or stopped at 0.1 Hz or above, raises a
        // stop request. Min_Frequency changes only when E1-09 is readable.
        if ((!Run_Present() && f >= 0.1f) || (Run_Present() && f < m))
            s.Stop_Request = true;
    }
    // A fast stop ramps down at its own time whatever else holds.
    if (fastStopping_) {
        // The fast stop ends once the output reaches 0 or a run command returns.
        if (std::fabs(s.Output_Frequency) > 0 && !Run_Present()) {
            s.Stop_Request = true;
            s.Coast_Stop = false;
        } else {
            fastStopping_ = false;
        }
    }
}

void TSimulator::Input_Words()
{
    TSimulation_State &s = S();
    // The words are rebuilt from the switches and settings alone, so a bit lasts only while its
    // input acts.
    s.Input_Word1 = s.Input_Word2 = s.Input_Word3 = 0;
    for (int n = 1; n <= 8; ++n)
        Set_Input_Function_Bits(s.Switch.Get(n), s.Input_Settings.Get(n), n);
}

void TSimulator::Terminal_Alarms()
{
    TSimulation_State &s = S();
    s.Input_Word3 &= ~W3_RUN_ALARM;
    // Alarm_Shown is raised only on the pass the alarm begins, not again each pass.
    if (s.Run_Forward && s.Run_Reverse) {
        if (!s.Terminal_Alarm)
            s.Alarm_Shown = true;
        s.Input_Word3 |= W3_RUN_ALARM;
        s.Terminal_Alarm = true;
        s.DriveRunning = false;
    } else if (s.Input_Word1 & (W1_FAST_STOP_NC | W1_CUT_OFF)) {
        if (!s.Terminal_Alarm)
            s.Alarm_Shown = true;
        s.Terminal_Alarm = true;
        s.DriveRunning = false;
        s.Output_Frequency = 0;
    } else if (s.Terminal_Alarm && s.Safety_Input.Get(1) && s.Safety_Input.Get(2) &&
               !(s.Input_Word1 & W1_OVERHEAT_ALARM)) {
        // An open safety input and the overheat alarm input keep their alarm
        // (raised by the display cycle), so that the alarm screen comes up
        // after the alarm time, and again after a key dismissed it, for as
        // long as the input stays.
        s.Terminal_Alarm = false;
        s.Alarm_Shown = false;
        AlarmActiveTimer.Set_Enabled(false);
    }
}

void TSimulator::Start_Jump()
{
    TSimulation_State &s = S();
    // The jump applies only while a run command is present.
    if (!Run_Present())
        return;
    double v = 0;
    const float m = Read(Code("E1-09"), v) ? static_cast<float>(v) : 0.0f;
    const float f = std::fabs(s.Output_Frequency);
    // Example with E1-09 at 1.5: a reference of 30 Hz with the output at 0 jumps the output to
    // 1.5, or to -1.5 when the frequency reference is negative. A reference below the minimum
    // holds the output at 0.
    if (s.Speed_Reference > m && f < m) {
        if (s.Frequency_Reference < 0)
            s.Output_Frequency = -m;
        else if (Fast_Stop_Input())
            s.Output_Frequency = 0;
        else
            s.Output_Frequency = m;
    } else if (s.Speed_Reference < m && f < m) {
        s.Output_Frequency = 0;
    }
}

void TSimulator::Terminal_Reset_And_Fast_Stop()
{
    TSimulation_State &s = S();
    // A terminal reset clears the fault only while one is active, and it clears the saved trip
    // with it.
    if ((s.Input_Word1 & W1_FAULT_RESET) && s.Fault_Active) {
        savedTrip_ = {};
        s.Fault_Kind = 0;
        s.Fault_Shown = false;
        s.Fault_Active = false;
    }
    if (Fast_Stop_Input()) {
        // The run command goes; the output ramps down at the fast-stop time
        // from the next pass on (not to 0 at once for want of a run command).
        if (Run_Present() || std::fabs(s.Output_Frequency) > 0) {
            // fastStopping_ is set only when there is output to ramp down. runLocked_ makes
            // Run_Command drop a held terminal command until it is given anew.
            fastStopping_ = std::fabs(s.Output_Frequency) > 0;
            s.Stop_Request = fastStopping_;
            s.Coast_Stop = false;
        }
        s.Run_Forward = s.Run_Reverse = false;
        s.Frequency_Reference = 0;
        jogRun_ = false;
        runLocked_ = true;
    }
    double v = 0;
    // With b1-03 at 1, the output and motor frequency drop to 0 as soon as the run command is
    // gone, unless a fast stop is ramping.
    if (!Run_Present() && !fastStopping_ && Read(Code("b1-03"), v) && Round(v) == 1) {
        s.Output_Frequency = 0;
        s.Motor_Frequency = 0;
    }
}

void TSimulator::Motor_Fan()
{
    TSimulation_State &s = S();
    // The fan runs while the motor frequency is nonzero and at least Min_Frequency.
    s.Motor_Fan_On = !(std::fabs(s.Motor_Frequency) < s.Min_Frequency || s.Motor_Frequency == 0);
    // The interval keeps its old value when the maximum frequency is not positive.
    if (s.Max_Frequency > 0)
        s.Motor_Fan_Interval = 50;
}

void TSimulator::Stop_Cuts()
{
    TSimulation_State &s = S();
    // Below 2 Hz, a fault or the STOP latch ends the ramp at 0.
    if ((s.Fault_Active || s.Stop_Key_Pressed) && std::fabs(s.Output_Frequency) < 2.0f)
        s.Output_Frequency = 0;
    // The same 2 Hz cut applies when the PID output rounds to 0.
    if (s.PID_Active && Round(s.PID_Output) == 0 && s.Rounded_Output < 2.0)
        s.Output_Frequency = 0;
}

void TSimulator::Displays()
{
    TSimulation_State &s = S();
    s.Output_Frequency_Display = Hz_To_Display(s.Output_Frequency);
    s.FREF_DSP.Value = Set_Reference_Display_Unit(s.Speed_Reference);
    s.FREF_DSP.Precision = Reference_Display_Precision;
    s.FOUT_DSP.Value = s.Output_Frequency;
    s.FOUT_DSP.Precision = Reference_Display_Precision;
    s.IOUT_DSP.Value = s.Output_Current;
    s.TRQ_DSP.Value = s.Output_Torque;
    s.RUNLED_MAIN = s.DriveRunning;
    s.READYLED_MAIN = !s.Fault_Active;
    s.FAULTLED_MAIN = s.Fault_Active;
    s.REVLED_MAIN = s.REVLED;
}

void TSimulator::Monitors()
{
    const TSimulation_State &s = S();
    double method = 0;
    // The control method shows as 0 when A1-02 cannot be read.
    const double controlMethod = Read(Code("A1-02"), method) ? Round(method) : 0;
    const std::pair<Prm_Code, double> rows[] = {
        {Code("U1-01"), s.Speed_Reference_Display},
        {Code("U1-02"), s.Output_Frequency_Display},
        {Code("U1-03"), s.Output_Current},
        {Code("U1-04"), controlMethod},
        {Code("U1-05"), s.Output_Frequency_Display},
        {Code("U1-06"), s.Output_Voltage},
        {Code("U1-07"), s.DC_Bus_Max * 0.85 + s.DC_Bus_Ripple},
        {Code("U1-08"), double(s.Output_Current) * s.Output_Voltage * 1.73 / 1000.0},
        {Code("U1-09"), s.Output_Torque},
        {Code("U1-10"), double(s.Terminal_Status)},
        {Code("U1-11"), double(s.Output_Status)},
        {Code("U1-12"), 0},
        {Code("U1-13"), s.Analog_A1 / 10.0},
        {Code("U1-14"), s.Analog_A2 / 10.0},
        {Code("U1-15"), s.Analog_A3 / 10.0},
        {Code("U1-16"), s.Output_Frequency},
        {Code("U1-24"), s.Pulse_Slider * s.Pulse_Scale / 100.0},
        {Code("U1-25"), 1015},
        {Code("U1-26"), 10},
        {Code("U1-27"), 2892},
        {Code("U1-28"), 2892},
        {Code("U4-01"), 521},
        {Code("U4-02"), double(s.Run_Command_Count)},
        {Code("U4-03"), 702},
        {Code("U4-05"), 11},
        {Code("U4-07"), 5},
        {Code("U4-10"), 55},
        {Code("U4-11"), 0},
        {Code("U4-13"), 3.2},
        {Code("U4-14"), 15.2},
        {Code("U4-16"), 78},
        {Code("U4-18"), 78},
        {Code("U4-19"), 0},
        {Code("U4-20"), 0},
        {Code("U4-21"), 0},
        {Code("U4-22"), 0},
        {Code("U4-23"), 0},
        {Code("U5-01"), s.PID_Feedback},
        {Code("U5-02"), s.PID_Error},
        {Code("U5-03"), s.PID_Output},
        {Code("U5-04"), s.PID_Setpoint},
    };
    // A non-finite value is written as 0.
    for (const auto &[code, value] : rows)
        Write_Drive_Monitor(code, std::isfinite(value) ? value : 0.0);
}

void TSimulator::Pid_Settings()
{
    TSimulation_State &s = S();
    double mode = 0;
    // When b5-01 cannot be read, the mode, the active flag and the gains all stay as they were.
    if (!Read(Code("b5-01"), mode))
        return;
    s.PID_Mode = static_cast<int16_t>(Round(mode));
    s.PID_Active = s.PID_Mode > 0 && !(s.Input_Word1 & W1_PID_DISABLE);
    // The gains read here are used by the next pass's Pid, since Pid runs earlier in the chain.
    // Without PID they return to gain 1, integral time 1 and no derivative.
    if (s.PID_Active) {
        double v = 0;
        if (Read(Code("b5-02"), v))
            s.PID_Gain = static_cast<float>(v);
        if (Read(Code("b5-03"), v))
            s.PID_Integral_Time = static_cast<float>(v);
        if (Read(Code("b5-05"), v))
            s.PID_Derivative_Time = static_cast<float>(v);
        if (Read(Code("b5-09"), v))
            s.PID_Output_Reverse = static_cast<float>(v);
    } else {
        s.PID_Gain = 1.0f;
        s.PID_Integral_Time = 1.0f;
        s.PID_Derivative_Time = 0;
        s.PID_Output_Reverse = 0;
    }
}

void TSimulator::Analog_Settings()
{
    TSimulation_State &s = S();
    double v = 0;
    // The pulse scale falls back to 1000 when H6-02 cannot be read.
    s.Pulse_Scale = Read(Code("H6-02"), v) ? static_cast<float>(v) : 1000.0f;
    // (input, function, gain, bias)
    static constexpr struct {
        int Input;
        Prm_Code Function, Gain, Bias;
    } inputs[] = {
        {1, Code("H3-02"), Code("H3-03"), Code("H3-04")},
        {2, Code("H3-10"), Code("H3-11"), Code("H3-12")},
        {3, Code("H3-06"), Code("H3-07"), Code("H3-08")},
    };
    // A2's parameters are H3-10..12 and A3's H3-06..08. The defaults are written before each read,
    // so an unreadable gain or bias returns to 100 or 0. An unreadable function skips the whole
    // input.
    for (const auto &in : inputs) {
        if (!Read(in.Function, v))
            continue;
        s.Analog_Function.Put(in.Input, static_cast<float>(v));
        s.Analog_Gain.Put(in.Input, 100.0f);
        s.Analog_Bias.Put(in.Input, 0.0f);
        if (Read(in.Gain, v))
            s.Analog_Gain.Put(in.Input, static_cast<float>(v));
        if (Read(in.Bias, v))
            s.Analog_Bias.Put(in.Input, static_cast<float>(v));
    }
}

void TSimulator::Run_Counter()
{
    TSimulation_State &s = S();
    // The count rises once per rising edge of the run command; a command held for 50 passes counts
    // once.
    if (Run_Present()) {
        if (!s.Run_Command_Edge)
            ++s.Run_Command_Count;
        s.Run_Command_Edge = true;
    } else {
        s.Run_Command_Edge = false;
    }
}

// The STOP latch holds until the output is below 2 Hz and the run command is
// gone; a fault with a run command held sets it.
void TSimulator::Stop_Latch()
{
    TSimulation_State &s = S();
    if (Run_Present() && s.Fault_Active)
        s.Stop_Key_Pressed = true;
    else if (!Run_Present() && std::fabs(s.Output_Frequency) < 2.0f)
        s.Stop_Key_Pressed = false;
}

// ---------------------------------------------------------------------------
// The ramp.

void TSimulator::AccelDecelControl()
{
    // Power off forces the output to 0 before anything else.
    TSimulation_State &s = S();
    if (!s.MainPower) {
        s.Output_Frequency = 0;
        s.Rounded_Output = 0;
        return;
    }
    double t = 0;
    // With PID the target is the PID output in percent of the maximum: 50 % of 60 Hz gives 30 Hz.
    if (s.PID_Active) {
        t = s.PID_Output * s.Max_Frequency / 100.0;
        if (Round(s.PID_Output) == 0 && s.Rounded_Output < 1.0) {
            t = 0;
            s.Frequency_Reference = 0;
        }
    } else {
        t = s.Frequency_Reference;
    }
    // A fault forces a target of 0. Ramp hold freezes the output only without a fault, and it
    // leaves all ramp state unchanged.
    if (s.Fault_Active) {
        t = 0;
        s.Frequency_Reference = 0;
    } else if (s.Input_Word2 & W2_RAMP_HOLD) {
        return;
    }
    // The safety input stops the output at once; a fault that shares its code
    // number (oH1) stops as any other fault.
    if (s.Active_Fault_Code == 10 && s.Fault_Active && (s.Fault_Kind == 2 || s.Fault_Kind == 3)) {
        s.Stop_Key_Pressed = false;
        t = 0;
        s.Frequency_Reference = 0;
        s.Rounded_Output = 0;
    }
    if (s.Stop_Key_Pressed) {
        t = 0;
        s.Frequency_Reference = 0;
    }
    // The target is cut to float precision, the precision the state keeps.
    t = static_cast<float>(t);
    // The comparisons use the output rounded to 2 decimals by Reference_Finish, while the step is
    // applied to the unrounded output.
    const double r = s.Rounded_Output;
    const double acc = s.Accel_Step;
    const double dec = s.Decel_Step;
    double f = s.Output_Frequency;
    const bool run = Run_Present();
    // A trip ramps the output down like a stop request (unless it coasts):
    // the keypad's display cycle has already taken the run command away.
    const bool stopRequest = s.Stop_Request || s.Fault_Active;

    // A target and an output both within 0.001 of zero, and less than one step apart, settle at
    // exactly 0.
    if (std::fabs(t - r) < dec && std::fabs(t - r) < acc && std::fabs(t) < 0.001 && std::fabs(r) < 0.001) {
        f = 0;
    } else {
        const int dir = t > r ? 1 : t < r ? -1 : 0;
        // Away from zero is acceleration, toward zero deceleration, in either
        // direction of rotation; a change of direction first decelerates to 0.
        const bool accelerating = dir != 0 && (dir > 0 ? r >= 0 : r <= 0);
        const bool decelerating = dir != 0 && !accelerating;
        // A step that lands near 0 ends at 0; a target reached is kept, so a
        // ramp time of 0 jumps to any reference, however small.
        if (accelerating && run) {
            // Example: step 0.06, output 0, target 30 gives 0.06 this pass. A target within one
            // step is taken exactly.
            if (std::fabs(t - r) > acc) {
                f += dir * acc;
                if (std::fabs(f) < acc)
                    f = 0;
            } else {
                f = t;
            }
        } else if (decelerating && (run || stopRequest)) {
            // A coasting stop drops the output to 0 at once instead of ramping.
            if (stopRequest && s.Coast_Stop) {
                f = 0;
            } else {
                const double target = (t > 0) != (r > 0) && t != 0 ? 0.0 : t;
                if (std::fabs(target - r) > dec) {
                    f += dir * dec;
                    if (std::fabs(f) < dec)
                        f = 0;
                } else {
                    f = target;
                }
            }
        } else if (!run) {
            // Without a run command and without a stop request the output drops to 0. Otherwise it
            // moves toward 0 by one deceleration step, whatever the target is.
            if (!stopRequest || s.Coast_Stop) {
                f = 0;
            } else {
                f = f < 0 ? f + dec : f - dec;
                if (std::fabs(f) < dec)
                    f = 0;
            }
        }
    }
    s.Output_Frequency = static_cast<float>(f);
    // The two cuts end any ramp under 1 Hz with a fault and the latch, or under 2 Hz with the
    // latch alone.
    if (s.Fault_Active && s.Stop_Key_Pressed && std::fabs(s.Output_Frequency) < 1.0f) {
        s.Output_Frequency = 0;
        s.Rounded_Output = 0;
    }
    if (s.Stop_Key_Pressed && std::fabs(s.Output_Frequency) < 2.0f) {
        s.Output_Frequency = 0;
        s.Rounded_Output = 0;
    }
}

// ---------------------------------------------------------------------------
// Power and the small timers.

void TSimulator::MainPowerChange()
{
    TSimulation_State &s = S();
    // The keypad state is taken before Reset_Simulator_State runs.
    const bool keypadBefore = s.Keypad_Run || s.Local_Mode;
    s.DriveRunning = false;
    if (s.MainPower) {
        // Soft_Start is set only when this timer fires, and Model_Step calls UpdateTrender only
        // from then on.
        SoftStart.Set_Enabled(true);
        s.Run_Source = 0;
        double v = 0;
        if (!keypadBefore && Read(Code("b1-02"), v)) {
            s.Run_Source = static_cast<float>(Round(v));
            if (Round(v) == 1)
                Decode_Terminal_Run();
            else
                s.Speed_Reference = s.Speed_Reference_Display = 0;
        }
        Reset_Simulator_State();
        if (Init_Monitor_Screen)
            Init_Monitor_Screen();
        // The fault tables are emptied and filled again at each power-on.
        Fill_Fault_Tables();
        s.Operator_Screen = 0;
        s.DC_Bus_Ripple = 0;
        s.DriveRunning = false;
    } else {
        Reset_Simulator_State();
        if (Init_Monitor_Screen)
            Init_Monitor_Screen();
        s.LOCAL_REMOTE_LED = false;
        s.Soft_Start = false;
    }
    // The bus voltage the monitors show: the top of U1-07's range.
    if (Find_Drive_Monitor(QLatin1Char('U'), QLatin1Char('1'), 7) > 0) {
        double bus = 0;
        Read_Monitor(QLatin1Char('U'), QLatin1Char('1'), 7, bus);
        const double top = Last_Monitor_Range().Maximum;
        s.DC_Bus_Max = top > 0 ? static_cast<float>(top) : 800.0f;
    }
    // These flags would otherwise carry a fast stop, a jog run or a run lock into the next power
    // cycle.
    fastStopping_ = false;
    jogRun_ = false;
    runLocked_ = false;
    savedTrip_ = {};
}

bool TSimulator::Motor_Overload_Step()
{
    // Check_Motor_Overload may change the interval through the reference, and the new value is
    // applied to OLTIMER.
    int32_t interval = OLTIMER.Interval();
    const bool trip = Check_Motor_Overload(interval);
    OLTIMER.Set_Interval(interval);
    return trip;
}

void TSimulator::SoftStartTimer()
{
    // Fires once per power-on: it disables itself before setting Soft_Start.
    SoftStart.Set_Enabled(false);
    S().Soft_Start = true;
}

void TSimulator::DCBUSTIMERTimer()
{
    // The ripple is 0, 1 or 2.
    S().DC_Bus_Ripple = static_cast<int32_t>(random_() % 3);
}

void TSimulator::MonitorTimerTimer()
{
    Write_Drive_Monitor(Code("U1-07"), S().DC_Bus_Max * 0.85 + S().DC_Bus_Ripple);
}

void TSimulator::OLTIMERTimer()
{
    Integrate_Motor_Overload();
}

void TSimulator::DelayTimerTimer()
{
    // Each enabled delay timer gains 0.1 per call. Done is set once the elapsed time reaches the
    // setpoint, and nothing here clears it or stops the count.
    for (int i = 1; i <= 6; ++i) {
        Delay_Timer_Rec &t = *S().Delay_Timers.At(i);
        if (!t.Enabled)
            continue;
        t.Elapsed += 0.1f;
        if (t.Elapsed >= t.Setpoint)
            t.Done = true;
    }
}

void TSimulator::AlarmActiveTimerTimer()
{
    // A one-shot: the alarm screen is raised once per enabling. Model_Step enables it again while
    // the terminal alarm lasts.
    AlarmActiveTimer.Set_Enabled(false);
    S().Alarm_Shown = true;
}

void TSimulator::Cycle_Run_Command_Message_TimerTimer()
{
    // A one-shot that clears the refused-reset flag after one interval.
    Cycle_Run_Command_Message_Timer.Set_Enabled(false);
    S().Reset_Refused = false;
}
