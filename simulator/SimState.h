#pragma once
// The state of the simulated drive: one drive per program run, shared by the
// control tick, the terminals, the fault simulation, the keypad and the
// simulator window. Frequencies are in Hz and signed (negative = reverse)
// unless a name says otherwise. The model keeps no copy of the drive's
// settings: they are read from the active drive slot where they are used.
//
// The panel inputs (main power, switches, knobs, slider) are plain values
// here; the window's widgets only set them. The indicators the tick drives
// (LEDs, seven-segment displays, the motor picture) are plain values too; the
// window shows them.

#include "DataModel.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// One row of a fault, alarm, operator-error or auto-tuning-error table.
struct Sim_Fault_Rec {
    int16_t Number = 0; // code number
    QString Code;       // at most 16 characters
    QString Text;       // at most 80 characters
};

// A table of codes, rows 1..Count in the order added, with the texts of its
// drop-down list (item i is row i + 1).
template <int N>
struct Sim_Fault_Table {
    static constexpr int Capacity = N;
    CheckedArray<Sim_Fault_Rec, 1, N> Rows;
    int32_t Count = 0;
    QStringList Items;
};

// A software delay of an output function, advanced every 100 ms.
struct Delay_Timer_Rec {
    bool Enabled = false;
    float Elapsed = 0; // s
    float Setpoint = 0; // s
    bool Done = false;
};

// The seven-segment displays of the main panel.
struct Seven_Segment {
    double Value = 0;
    int32_t Precision = 1;
};

struct TSimulation_State {
    TSimulation_State(); // input and output settings unread (-1), safety inputs closed, gains 100 %

    // ---- panel inputs (set by the window)
    bool MainPower = false;
    CheckedArray<bool, 1, 8> Switch;           // SW1..SW8: input S1..S8 on
    CheckedArray<bool, 1, 2> Safety_Input;      // QUELLGATE_EXT, QUELLGATE_EXT2: connected
    CheckedArray<double, 1, 3> Analog_Knob;     // A1POT..A3POT, 0..10 V
    double Pulse_Slider = 0;                    // RPINPUT, 0..100 %
    double Motor_Current_Knob = 0;              // MotorCurrent: load current in % of rated
    double Motor_Torque_Knob = 0;               // MotorTorque: load torque in %

    // ---- window fields the rest of the program reads
    bool DriveRunning = false; // output non-zero, or a run command without an active fault
    bool FirstShow = true;
    int32_t InitMode = 2220;
    bool Soft_Start = false;   // set by the soft-start timer; the tick then feeds the trend chart

    // ---- screen and reference
    int32_t Operator_Screen = 0;
    float Speed_Reference = 0;
    float Speed_Reference_Display = 0;
    double Frequency_Reference = 0; // ramp target
    float Output_Frequency = 0;
    double Rounded_Output = 0;
    float Output_Frequency_Display = 0;
    float Max_Frequency = 60.0f;
    float Max_Frequency_Scale = 60.0f;
    float Min_Frequency = 0;
    float Accel_Step = 0;
    float Decel_Step = 0;
    int16_t Accel_Select = 0;
    int32_t Reference_Source = 0;
    float Run_Source = 0;
    bool Local_Mode = false;
    bool Keypad_Reference = false;
    bool Keypad_Run = false;

    // ---- run and stop
    bool Run_Forward = false;
    bool Run_Reverse = false;
    bool Stop_Request = false;
    bool Coast_Stop = false;
    bool Stop_Key_Pressed = false;
    int16_t Run_Command_Count = 0;
    bool Run_Command_Edge = false;

    // ---- terminals
    CheckedArray<int16_t, 1, 8> Input_Settings;  // H1-01..H1-08, -1 when unreadable
    CheckedArray<int16_t, 1, 3> Output_Settings; // H2-01..H2-03, -1 when unreadable
    CheckedArray<QString, 1, 8> Switch_Hint;     // the selection text of each H1 setting
    CheckedArray<QString, 1, 3> Output_Hint;     // the selection text of each H2 setting
    uint32_t Input_Word1 = 0;
    uint32_t Input_Word2 = 0;
    uint32_t Input_Word3 = 0;
    int32_t External_Fault_Mode = 0;
    int16_t Terminal_Status = 0;
    int16_t Output_Status = 0;
    int16_t U1_12_Word = 0;
    float Analog_A1 = 0; // 0.1 % (0..1000) after gain and bias
    float Analog_A2 = 0;
    float Analog_A3 = 0;
    CheckedArray<float, 1, 3> Analog_Function;
    CheckedArray<float, 1, 3> Analog_Gain;
    CheckedArray<float, 1, 3> Analog_Bias;
    float Pulse_Input = 0;
    float Pulse_Scale = 1000.0f;
    float Speed_Agree_Width = 0;
    CheckedArray<Delay_Timer_Rec, 1, 6> Delay_Timers;

    // ---- PID (percent)
    int16_t PID_Mode = 0;
    bool PID_Active = false;
    float PID_Setpoint = 0;
    float PID_Feedback = 0;
    float PID_Error = 0;
    float PID_Output = 0;
    float PID_Integral_Term = 0;
    float PID_Derivative_Term = 0;
    float PID_Gain = 1.0f;
    float PID_Integral_Time = 1.0f;
    float PID_Derivative_Time = 0;
    float PID_Output_Reverse = 0;

    // ---- motor and bus
    float Motor_Frequency = 0;
    float Output_Current = 0;
    float Output_Voltage = 0;
    float Output_Torque = 0;
    float Motor_Rated_Current = 0;
    float Motor_Poles = 4.0f;
    float Rated_Voltage = 0;
    float Overload_Level = 0;
    float Overload_Heat_Rate = 0;
    float Overload_Cool_Rate = 0;
    float DC_Bus_Max = 800.0f;
    int32_t DC_Bus_Ripple = 0;

    // ---- faults and alarms
    int16_t Active_Fault_Code = 0;
    int32_t Fault_Kind = 0; // 0 fault, 1 auto-tuning error, 2 operator error from the settings, 3 held by its button
    bool Fault_Active = false;
    bool Fault_Shown = false;
    bool Reset_Refused = false;
    bool Terminal_Alarm = false;
    bool Alarm_Shown = false;
    int32_t Active_Fault_Row = 0; // the table row the user simulated (0: by code number)
    QString Operator_Error_Settings; // the settings that cause the operator error on show, e.g. "H1-05"
    int16_t Simulated_Alarm_Code = 0;
    bool Alarm_Button_Held = false;
    bool Simulated_Alarm_Active = false;
    Sim_Fault_Table<100> Fault_Table;
    Sim_Fault_Table<100> Alarm_Table;
    Sim_Fault_Table<20> Operator_Error_Table;
    Sim_Fault_Table<20> Autotune_Error_Table;

    // ---- digital operator (keypad)
    uint16_t Edit_Cursor = 0;
    uint16_t Reference_Edit_Cursor = 0; // the d1-01 edit cursor
    int32_t Edit_Value = 0;
    int32_t Edit_Min = 0;
    int32_t Edit_Max = 0;
    int32_t Current_Parameter = -1;
    int32_t Monitor_Index = 0;
    int32_t Monitor_Index_B = 0;
    int32_t Entry_Accepted_Count = 0;
    int32_t Limit_High_Count = 0;
    int32_t Limit_Low_Count = 0;
    bool Operator_Locked = false;
    bool Reverse_Selected = false;
    bool Operator_Mode_PRG = false; // the keypad's mode indicator shows PRG
    QString Power_On_Text1 = QStringLiteral("U1-02=  0.00Hz");
    QString Power_On_Text2 = QStringLiteral("U1-03=  0.0A");
    int32_t RunLed_Step = 0;

    // ---- indicators driven by the tick
    bool REFLED = false;        // reference not from the keypad
    bool SEQLED = false;        // run command not from the keypad
    bool REVLED = false;        // the keypad's reverse LED (set by the keypad)
    bool DRVLED = false;        // the keypad's DRIVE mode LED (set by the keypad)
    bool DRVLED_Enabled = true;
    bool LOCAL_REMOTE_LED = false;
    bool RUNLED_MAIN = false;
    bool READYLED_MAIN = false;
    bool FAULTLED_MAIN = false;
    bool REVLED_MAIN = false;
    Seven_Segment FREF_DSP, FOUT_DSP, IOUT_DSP, TRQ_DSP;
    bool Motor_Fan_On = false;   // MOTOR fan state
    int32_t Motor_Fan_Interval = 0;
    double RPM = 0;              // motor speed display
    bool M1M2 = false, M3M4 = false, M5M6 = false; // multi-function outputs
    double FMOUTPUT = 0, AMOUTPUT = 0; // analog outputs, V
    double MPOUTPUT = 0;               // pulse output
    bool Cutoff_Announced = false; // the present cut-off condition has raised Alarm_Shown
    bool EF_Alarm = false;         // an external-fault input in alarm-only mode acts
    bool EF_Alarm_Pending = false;

    int32_t Reference_Display_Mode = 0; // display unit setting behind the reference display

    // ---- the last parameter read with its text kept
    QString Selection_Text;
};

// The module state of the simulator.
extern TSimulation_State Simulation_State;
// The short name by which the model's files reach it.
inline TSimulation_State &S() { return Simulation_State; }

// Clears the state at start-up and at every change of the main power switch.
// The panel inputs and the window fields are kept.
void Reset_Simulator_State();
// Start-up of the module: the state reset, the keypad on screen 0, no DC bus ripple.
void Init_Simulator_Module();
