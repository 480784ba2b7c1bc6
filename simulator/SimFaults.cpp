// The code tables of the simulated drive, the Simulate buttons, the keypad
// RESET and the trips the drive raises by itself (cut-off, motor overload,
// external faults) with the motor quantities they depend on.
#include "SimFaults.h"

#include "SimAccess.h"
#include "SimModel.h"

#include <algorithm>
#include <cmath>

namespace {

// Appends one row after the last; once Count reaches N the row is dropped without notice. Rows are
// 1-based, and Items holds one entry per row at Items[row - 1], as the code without spaces, a
// comma and the text. When Items already holds an entry at that place, it is overwritten, so rows
// and entries stay aligned. Codes are cut to 16 characters and texts to 80.
template <int N>
void Add_Row(Sim_Fault_Table<N> &table, int16_t number, const QString &code, const QString &text)
{
    if (table.Count >= N)
        return;
    ++table.Count;
    Sim_Fault_Rec *row = table.Rows.At(table.Count);
    row->Number = number;
    row->Code = code.left(16);
    row->Text = text.left(80);
    QString shortCode = row->Code;
    shortCode.remove(QLatin1Char(' '));
    if (table.Items.size() >= table.Count)
        table.Items[table.Count - 1] = shortCode + QStringLiteral(", ") + row->Text;
    else
        table.Items << shortCode + QStringLiteral(", ") + row->Text;
}

// A linear search from row 1 in which the earliest match wins. Fault_Rows uses 12 for both oL2 and
// oL4, so looking up 12 gives the oL2 row. The same holds for 65 (FbH before oFA3x) and 66 (EF1
// before oFA4x).
template <int N>
const Sim_Fault_Rec *First_Row(const Sim_Fault_Table<N> &table, int16_t number)
{
    for (int i = 1; i <= table.Count; ++i)
        if (table.Rows.At(i)->Number == number)
            return table.Rows.At(i);
    return nullptr;
}

// Yields null for row 0 and for any row past Count. Trip stores row 0, so Active_Fault_Entry then
// falls back to a lookup by code.
template <int N>
const Sim_Fault_Rec *Row(const Sim_Fault_Table<N> &table, int32_t row)
{
    return row >= 1 && row <= table.Count ? table.Rows.At(row) : nullptr;
}

// One row of a built-in table; Fill turns the narrow strings into QString as UTF-8.
struct Row_Text {
    int16_t Number;
    const char *Code;
    const char *Text;
};

// List order matters, since First_Row returns the earliest row with a number. Trip(11) resolves to
// oL1 here, and the numbers in External_Fault_Codes resolve to the EF1..EF8 rows.
constexpr Row_Text Fault_Rows[] = {
    {34, "bUS", "Option Communication Error"},
    {33, "CE", " KORVLIN/Modbus Communication Error"},
    {37, "CF", " Control Fault"},
    {131, "CPF02", "A/D Conversion Error"},
    {132, "CPF03", "PWM Data Fault"},
    {134, "CPF05", "Adjustment abnormality of two CPUs"},
    {135, "CPF06", "Drive specification mismatch during Terminal Board or Control Board replacement"},
    {136, "CPF07", "Terminal Board Communication Fault"},
    {137, "CPF08", "EEPROM Serial Communications Fault"},
    {140, "CPF11", "RAM Fault"},
    {141, "CPF12", "FLASH Memory Fault"},
    {142, "CPF13", "Watchdog Circuit Exception"},
    {143, "CPF14", "Control Circuit Fault"},
    {145, "CPF16", "Clock Fault"},
    {146, "CPF17", "Timing Fault"},
    {147, "CPF18", "Control Circuit Fault"},
    {148, "CPF19", "Control Circuit Fault"},
    {149, "CPF20", "RAM Fault, FLASH Memory Fault, Watchdog Circuit Exception Clock Fault"},
    {150, "CPF21", "RAM Fault, FLASH Memory Fault, Watchdog Circuit Exception Clock Fault"},
    {151, "CPF22", "A/D Conversion Error"},
    {152, "CPF23", "PWM Feedback Data Fault"},
    {153, "CPF24", "Drive Capacity Signal Fault"},
    {154, "CPF25", ""},
    {25, "dEv", "Excessive Speed Deviation (for Simple V/f with PG)"},
    {39, "EF0", "Option Card External Fault"},
    {66, "EF1", "External Fault Terminal S1"},
    {67, "EF2", "External Fault Terminal S2"},
    {17, "EF3", "External Fault Terminal S3"},
    {18, "EF4", "External Fault Terminal S4"},
    {19, "EF5", "External Fault Terminal S5"},
    {20, "EF6", "External Fault Terminal S6"},
    {21, "EF7", "External Fault Terminal S7"},
    {22, "EF8", "External Fault Terminal S8"},
    {23, "FAn", "Inverter internal cooler fan breakdown"},
    {65, "FbH", "Excessive PID Feedback"},
    {40, "FbL", "PID Feedback Loss"},
    {6, "GF", "Ground Fault"},
    {28, "LF", "Output Phase Loss"},
    {54, "LF2", "Output Open Phase"},
    {7, "oC", "Overcurrent"},
    {256, "oFA00", "Option Card Fault (port A)"},
    {257, "oFA01", "Option Card Fault (port A)"},
    {258, "oFA02", "Option Card Fault (port A)"},
    {259, "oFA03", "Option Card Fault (port A)"},
    {260, "oFA04", "Option Card Fault (port A)"},
    {261, "oFA05", "Option Card Fault (port A)"},
    {65, "oFA3x", "Option Card Fault (port A)"},
    {66, "oFA4x", "Option Card Fault (port A)"},
    {305, "OFA30", "Option Card Fault (port A)"},
    {306, "OFA31", "Option Card Fault (port A)"},
    {307, "OFA32", "Option Card Fault (port A)"},
    {308, "OFA33", "Option Card Fault (port A)"},
    {309, "OFA34", "Option Card Fault (port A)"},
    {310, "OFA35", "Option Card Fault (port A)"},
    {311, "OFA36", "Option Card Fault (port A)"},
    {312, "OFA37", "Option Card Fault (port A)"},
    {313, "OFA38", "Option Card Fault (port A)"},
    {314, "OFA39", "Option Card Fault (port A)"},
    {315, "OFA40", "Option Card Fault (port A)"},
    {316, "OFA41", "Option Card Fault (port A)"},
    {317, "OFA42", "Option Card Fault (port A)"},
    {318, "OFA43", "Option Card Fault (port A)"},
    {9, "oH", "Heatsink Overheat"},
    {10, "oH1", "Heatsink Overheat"},
    {29, "oH3", "Motor Overheat 1 (PTC input)"},
    {32, "oH4", "Motor Overheat 2 (PTC input)"},
    {11, "oL1", "Motor Overload"},
    {12, "oL2", "Drive Overload"},
    {13, "oL3", "Overtorque Detection 1"},
    {12, "oL4", "Overtorque Detection 2"},
    {43, "oL7", "High Slip Braking OL"},
    {30, "oPr", "Operator Connection Fault"},
    {24, "oS", "Overspeed (for Simple V/f with PG)"},
    {8, "ov", "Overvoltage"},
    {27, "PF", "Input Phase Loss"},
    {26, "PGo", "PG Disconnect (for Simple V/f with PG)"},
    {16, "rH", "Dynamic Braking Resistor"},
    {15, "rr", "Dynamic Braking Transistor"},
    {59, "SEr", "Too Many Speed Search Restarts"},
    {55, "STO", "Pull-Out Detection"},
    {41, "UL3", "Undertorque Detection 1"},
    {42, "UL4", "Undertorque Detection 2"},
    {2, "Uv1", "Undervoltage"},
    {3, "Uv2", "Control Power Supply Undervoltage"},
    {4, "Uv3", "Soft Charge Circuit Fault"},
};

// The numbers run 1..40 in list order, so a row index equals its number. Drive_Trips relies on
// this when it takes row 9 + terminal - 1, which for terminal 1 is row 9, EF1.
constexpr Row_Text Alarm_Rows[] = {
    {1, "bb", "Drive Quellgate"},
    {2, "bUS", " Option Card Communications Error"},
    {3, "CALL", " Serial Communication Transmission Error"},
    {4, "CE", " KORVLIN/Modbus Communication Error"},
    {5, "dEv", " Excessive Speed Deviation (for Simple V/f with PG)"},
    {6, "dnE", " Drive Disabled"},
    {7, "EF", " Run Command Input Error"},
    {8, "EF0", " Option Card External Fault"},
    {9, "EF1", " External Fault Terminal S1"},
    {10, "EF2", " External Fault Terminal S2"},
    {11, "EF3", " External Fault Terminal S3"},
    {12, "EF4", " External Fault Terminal S4"},
    {13, "EF5", " External Fault Terminal S5"},
    {14, "EF6", " External Fault Terminal S6"},
    {15, "EF7", " External Fault Terminal S7"},
    {16, "EF8", " External Fault Terminal S8"},
    {17, "FbH", " Excessive PID Feedback"},
    {18, "FbL", " PID Feedback Loss"},
    {19, "Hbb", " Hardwire Quellgate Signal Input"},
    {20, "HbbF", " Hardwire Quellgate Signal Input"},
    {21, "HCA", " Current Alarm"},
    {22, "LT-1", " Cooling Fan Maintenance Time"},
    {23, "LT-2", " Capacitor Maintenance Time"},
    {24, "LT-3", " DC bus Pre-charge Relay Maintenance Time"},
    {25, "oH", " Heatsink Overheat"},
    {26, "oH2", " Drive Overheat"},
    {27, "oH3", " Motor Overheat"},
    {28, "oL3", " Overtorque 1"},
    {29, "oL4", " Overtorque 2"},
    {30, "oS", " Overspeed (for Simple V/f with PG)"},
    {31, "ov", " Overvoltage"},
    {32, "PASS", " KORVLIN/Modbus Test Mode Complete"},
    {33, "PGo", " PG Disconnect (for Simple V/f with PG)"},
    {34, "rUn", " During Run 2, Motor Switch Command Input"},
    {35, "rUnC", " Run Command Reset"},
    {36, "UL3", " Undertorque 1"},
    {37, "UL4", " Undertorque 2"},
    {38, "Uv", " Undervoltage"},
    {39, "Hbb", " External Quellgate"},
    {40, "CrST", " Ext Run Active"},
};

// The numbers run 1..11 in list order, the same as the row indexes that Raise receives from the
// operator-error buttons.
constexpr Row_Text Operator_Error_Rows[] = {
    {1, "oPE01", "Drive kVA Setting Error"},
    {2, "oPE02", "Parameter Setting Range Error"},
    {3, "oPE03", "Multi-Function Input Setting Error"},
    {4, "oPE05", "Run Command Selection Error"},
    {5, "oPE07", "Multi-Function Analog Input Selection Error"},
    {6, "oPE08", "Parameter Selection Error"},
    {7, "oPE09", "PID Control Selection Error"},
    {8, "oPE10", "V/f Data Setting Error"},
    {9, "oPE11", "Carrier Frequency Setting Error"},
    {10, "Hbb", " External Quellgate"},
    {11, "bb", " Drive Quellgate"},
};

// The numbers run 1..12 in list order, matching the row indexes used by AutotuneButtonClick.
constexpr Row_Text Autotune_Error_Rows[] = {
    {1, "Er-01", "Motor Data Error"},
    {2, "Er-02", "Alarm"},
    {3, "Er-03", "STOP button Input"},
    {4, "Er-04", "Line-to-Line Resistance Error"},
    {5, "Er-05", "No-Load Current Error"},
    {6, "Er-08", "Rated Slip Error"},
    {7, "Er-09", "Acceleration Error"},
    {8, "Er-11", "Motor Speed Error"},
    {9, "Er-12", "Current Detection Error"},
    {10, "End1", " Excessive V/f Setting"},
    {11, "End2", " Motor Iron Core Saturation Coefficient Error"},
    {12, "End3", " Rated Current Setting Alarm"},
};

// Resets Count and Items before adding, so calling it again rebuilds the table rather than
// appending to it. Rows beyond the capacity N are dropped by Add_Row.
template <int N, size_t M>
void Fill(Sim_Fault_Table<N> &table, const Row_Text (&rows)[M])
{
    table.Count = 0;
    table.Items.clear();
    for (const Row_Text &r : rows)
        Add_Row(table, r.Number, QString::fromUtf8(r.Code), QString::fromUtf8(r.Text));
}

} // namespace

// Appends to the live table in S(). A later Fill_Fault_Tables discards rows added this way.
void Add_Fault_Entry(int16_t number, const QString &code, const QString &text)
{
    Add_Row(S().Fault_Table, number, code, text);
}

void Add_Alarm_Entry(int16_t number, const QString &code, const QString &text)
{
    Add_Row(S().Alarm_Table, number, code, text);
}

void Add_Operator_Error_Entry(int16_t number, const QString &code, const QString &text)
{
    Add_Row(S().Operator_Error_Table, number, code, text);
}

void Add_Autotune_Error_Entry(int16_t number, const QString &code, const QString &text)
{
    Add_Row(S().Autotune_Error_Table, number, code, text);
}

// Rebuilds all four tables from the built-in rows, replacing whatever they held before.
void Fill_Fault_Tables()
{
    Fill(S().Fault_Table, Fault_Rows);
    Fill(S().Alarm_Table, Alarm_Rows);
    Fill(S().Operator_Error_Table, Operator_Error_Rows);
    Fill(S().Autotune_Error_Table, Autotune_Error_Rows);
}

const Sim_Fault_Rec *Lookup_Fault_Row(int16_t number)
{
    return First_Row(S().Fault_Table, number);
}

const Sim_Fault_Rec *Lookup_Alarm_Row(int16_t number)
{
    return First_Row(S().Alarm_Table, number);
}

const Sim_Fault_Rec *Lookup_Operator_Error_Row(int16_t number)
{
    return First_Row(S().Operator_Error_Table, number);
}

const Sim_Fault_Rec *Lookup_Autotune_Error_Row(int16_t number)
{
    return First_Row(S().Autotune_Error_Table, number);
}

// Fault_Kind 0 reads the fault table and 1 the autotune table; every other kind, including 3 from
// the operator-error button, reads the operator-error table. The stored row is trusted only while
// its number still equals Active_Fault_Code. Otherwise the first row with that code is used, which
// may be null when no row carries it.
const Sim_Fault_Rec *Active_Fault_Entry()
{
    const TSimulation_State &s = S();
    const Sim_Fault_Rec *chosen = nullptr;
    switch (s.Fault_Kind) {
    case 0: chosen = Row(s.Fault_Table, s.Active_Fault_Row); break;
    case 1: chosen = Row(s.Autotune_Error_Table, s.Active_Fault_Row); break;
    default: chosen = Row(s.Operator_Error_Table, s.Active_Fault_Row); break;
    }
    if (chosen && chosen->Number == s.Active_Fault_Code)
        return chosen;
    switch (s.Fault_Kind) {
    case 0: return Lookup_Fault_Row(s.Active_Fault_Code);
    case 1: return Lookup_Autotune_Error_Row(s.Active_Fault_Code);
    default: return Lookup_Operator_Error_Row(s.Active_Fault_Code);
    }
}

// ---------------------------------------------------------------------------
// Buttons and RESET.

namespace {

// Raises row (1-based) of a table as the active trip of that kind.
template <int N>
void Raise(const Sim_Fault_Table<N> &table, int32_t row, int32_t kind)
{
    // A row outside the table leaves the trip state untouched.
    const Sim_Fault_Rec *r = Row(table, row);
    if (!r)
        return;
    TSimulation_State &s = S();
    s.Active_Fault_Code = r->Number;
    s.Active_Fault_Row = row;
    s.Fault_Kind = kind;
    s.Fault_Active = true;
}

} // namespace

// With main power off it raises nothing and returns the text for the caller to show. An empty
// string means the click was handled; it also switches the keypad to screen 0 and shows the fault.
QString TSimulator::FaultButtonClick(int32_t row)
{
    if (!S().MainPower)
        return Fault_Power_Off_Text;
    Raise(S().Fault_Table, row, 0);
    S().Fault_Shown = true;
    S().Operator_Screen = 0;
    return QString();
}

// The same as FaultButtonClick, for the autotune table as kind 1.
QString TSimulator::AutotuneButtonClick(int32_t row)
{
    if (!S().MainPower)
        return Fault_Power_Off_Text;
    Raise(S().Autotune_Error_Table, row, 1);
    S().Fault_Shown = true;
    S().Operator_Screen = 0;
    return QString();
}

// Raises an operator error as kind 3 but does not set Fault_Shown. It lasts while the button is
// held.
QString TSimulator::OprAlarmButtonDown(int32_t row)
{
    if (!S().MainPower)
        return Alarm_Power_Off_Text;
    Raise(S().Operator_Error_Table, row, 3);
    return QString();
}

// Clears only a kind-3 trip, so a fault raised while the button was held survives its release.
void TSimulator::OprAlarmButtonUp()
{
    TSimulation_State &s = S();
    if (!s.MainPower || s.Fault_Kind != 3)
        return;
    s.Fault_Active = s.Fault_Shown = false;
    s.Fault_Kind = 0;
}

// Leaves the fault state alone: it sets the simulated alarm code, marks the button as held and
// enables AlarmActiveTimer.
QString TSimulator::AlarmButtonDown(int32_t row)
{
    if (!S().MainPower)
        return Alarm_Power_Off_Text;
    const Sim_Fault_Rec *r = Row(S().Alarm_Table, row);
    if (!r)
        return QString();
    S().Simulated_Alarm_Code = r->Number;
    S().Alarm_Button_Held = true;
    S().Simulated_Alarm_Active = true;
    AlarmActiveTimer.Set_Enabled(true);
    return QString();
}

// Acts only when this button set the alarm. The external-fault alarms of Drive_Trips use EF_Alarm
// instead and are not cleared here.
void TSimulator::AlarmButtonUp()
{
    TSimulation_State &s = S();
    if (!s.MainPower || !s.Alarm_Button_Held)
        return;
    s.Alarm_Button_Held = false;
    s.Simulated_Alarm_Active = false;
}

// Returns false with no fault active and for kind 2, which RESET never clears.
bool TSimulator::Keypad_Reset()
{
    TSimulation_State &s = S();
    if (!s.Fault_Active || s.Fault_Kind == 2)
        return false;
    // While STOP is held the reset is refused. The message timer is disabled and then enabled, so
    // its interval restarts on every refused press.
    if (s.Stop_Key_Pressed) {
        s.Reset_Refused = true;
        Cycle_Run_Command_Message_Timer.Set_Enabled(false);
        Cycle_Run_Command_Message_Timer.Set_Enabled(true);
        return false;
    }
    // Row 0 leaves no stale row behind for Active_Fault_Entry.
    s.Fault_Kind = 0;
    s.Fault_Shown = s.Fault_Active = s.Reset_Refused = false;
    s.Active_Fault_Row = 0;
    return true;
}

// ---------------------------------------------------------------------------
// What the drive raises by itself, before the keypad draws.

namespace {

// External-fault bits of S1..S8, normally open then normally closed, and the
// fault code of each terminal (EF1..EF8).
struct External_Fault_Input {
    // 1..8; indexes External_Fault_Codes and the alarm row of the terminal.
    int Terminal;
    // 2 reads Input_Word2; any other value reads Input_Word3.
    uint8_t Word;
    uint32_t Bit;
};
// Each terminal has two adjacent bits, 0x100 and 0x200 for S1. Terminal 8 sits in word 3. Both
// entries of a terminal raise the same code.
constexpr External_Fault_Input External_Fault_Inputs[] = {
    {1, 2, 0x100},   {2, 2, 0x400},   {3, 2, 0x1000},   {4, 2, 0x4000},    {5, 2, 0x10000},
    {6, 2, 0x40000}, {7, 2, 0x100000}, {8, 3, 0x20000},  {1, 2, 0x200},     {2, 2, 0x800},
    {3, 2, 0x2000},  {4, 2, 0x8000},  {5, 2, 0x20000},  {6, 2, 0x80000},   {7, 2, 0x200000},
    {8, 3, 0x40000},
};
// Indexed by terminal - 1; the values equal the numbers of the EF1..EF8 rows in Fault_Rows.
constexpr int16_t External_Fault_Codes[] = {66, 67, 17, 18, 19, 20, 21, 22};

// Falls back when the parameter is unreadable or not above 0. This also keeps the base frequency
// used as a divisor in Drive_Trips from being zero.
double Special_Or(int32_t role, double fallback)
{
    double v = 0;
    return Read_Special_Parameter(role, v) && v > 0 ? v : fallback;
}

// Only the first trip switches the keypad to screen 0 and shows the fault. A later trip while one
// is active only replaces the code. Row 0 makes Active_Fault_Entry look the code up.
void Trip(int16_t code)
{
    TSimulation_State &s = S();
    if (!s.Fault_Active) {
        s.Operator_Screen = 0;
        s.Fault_Shown = true;
    }
    s.Fault_Active = true;
    s.Fault_Kind = 0;
    s.Active_Fault_Code = code;
    s.Active_Fault_Row = 0;
}

} // namespace

// Runs in a fixed order: the run command is dropped while faulted, then cut-off, motor quantities,
// overload and external faults. A trip raised late in one call stops the run only on the next
// call.
void TSimulator::Drive_Trips()
{
    TSimulation_State &s = S();
    if (s.Fault_Active)
        s.Run_Forward = s.Run_Reverse = false;

    // Cut-off: the base-block inputs and the safety inputs.
    if ((s.Input_Word1 & 0xC0) || !s.Safety_Input.Get(1) || !s.Safety_Input.Get(2)) {
        s.Terminal_Alarm = true;
        if (!s.Cutoff_Announced)
            s.Alarm_Shown = s.Cutoff_Announced = true;
        s.Motor_Frequency = 0;
    } else {
        s.Motor_Frequency = s.Output_Frequency;
        s.Cutoff_Announced = false;
    }

    // Motor quantities from the load knobs.
    const double rated = s.Motor_Rated_Current;
    if (s.Motor_Frequency != 0) {
        // The torque term uses the Output_Torque left by the previous call, since torque is worked
        // out below. For example, rated 10 A, knob 50 and torque 100 give 5 + 5 = 10 A, capped at
        // 20 A.
        const double current = s.Motor_Current_Knob * rated / 100.0 + rated * std::fabs(s.Output_Torque) / 200.0;
        s.Output_Current = static_cast<float>(std::min(current, 2.0 * rated));
    } else {
        s.Output_Current = 0;
    }
    // These default to 230 V and 60 Hz when the special parameters are unreadable or not positive.
    // For example, 30 Hz on those defaults gives 115 V.
    const double volts = Special_Or(43, 230.0);
    const double base = Special_Or(41, 60.0);
    s.Output_Voltage = static_cast<float>(std::fabs(s.Motor_Frequency) / base * volts);
    // Torque follows the knob only while current is asked for and the motor turns. Its sign
    // follows the direction of the frequency.
    if (s.Motor_Current_Knob > 0 && s.Output_Voltage > 0 && s.Motor_Frequency != 0)
        s.Output_Torque = static_cast<float>(s.Motor_Frequency > 0 ? s.Motor_Torque_Knob : -s.Motor_Torque_Knob);
    else
        s.Output_Torque = 0;
    // For example, 60 Hz with 4 poles gives 1800 rpm. Zero or negative poles give 0.
    s.RPM = s.Motor_Poles > 0 ? std::fabs(s.Motor_Frequency) * 120.0 / s.Motor_Poles : 0.0;

    // A true result trips oL1, code 11. Bit 0x100 of Input_Word1 raises the terminal alarm only
    // when no overload trip occurred on this call.
    if (Motor_Overload_Step())
        Trip(11);
    else if (s.Input_Word1 & 0x100)
        s.Terminal_Alarm = true;

    // Recomputed on every call, so the external-fault alarm drops as soon as no input asks for it.
    s.EF_Alarm = s.EF_Alarm_Pending = false;
    const bool run = s.Run_Forward || s.Run_Reverse;
    for (const External_Fault_Input &in : External_Fault_Inputs) {
        const uint32_t word = in.Word == 2 ? s.Input_Word2 : s.Input_Word3;
        if (!(word & in.Bit))
            continue;
        // An input counts when mode bit 0x02 is set, or when bit 0x04 is set and a run command is
        // present.
        const int32_t mode = s.External_Fault_Mode;
        if (!((mode & 0x02) || ((mode & 0x04) && run)))
            continue;
        // Bit 0x10 turns the fault into an alarm. For terminal 1 it takes alarm row 9, EF1. When
        // the table has no such row, the previous alarm code is kept.
        if (mode & 0x10) {
            if (const Sim_Fault_Rec *alarm = Row(s.Alarm_Table, 9 + in.Terminal - 1))
                s.Simulated_Alarm_Code = alarm->Number;
            s.EF_Alarm = s.EF_Alarm_Pending = true;
            AlarmActiveTimer.Set_Enabled(false);
        } else {
            // When several inputs trip on one call, the last in list order sets the code. Bit 0x20
            // also sets bit 0x8000 of Input_Word1.
            Trip(External_Fault_Codes[in.Terminal - 1]);
            if (mode & 0x20)
                s.Input_Word1 |= 0x8000;
        }
    }
}
