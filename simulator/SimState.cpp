/*
 * Holds the single shared simulation state and the two resets it gets. The constructor sets the
 * defaults once; Reset_Simulator_State clears the run-time fields at start-up and at every
 * main-power change; Init_Simulator_Module runs that reset and then also sets the keypad screen
 * and the bus ripple.
 */
#include "SimState.h"

TSimulation_State::TSimulation_State()
{
    // -1 marks each terminal setting as unread, closed safety inputs give no safety stop, and a
    // 100 % gain passes the analog inputs through unchanged.
    Input_Settings.Fill(-1);
    Output_Settings.Fill(-1);
    Safety_Input.Fill(true);
    Analog_Gain.Fill(100.0f);
}

TSimulation_State Simulation_State;

void Reset_Simulator_State()
{
    TSimulation_State &s = Simulation_State;
    s.Motor_Poles = 4.0f;
    s.Reference_Source = 0;
    s.Power_On_Text1 = QStringLiteral("U1-02=  0.00Hz");
    s.Power_On_Text2 = QStringLiteral("U1-03=  0.0A");
    s.Overload_Level = s.Overload_Heat_Rate = s.Overload_Cool_Rate = 0;
    s.Edit_Cursor = 0;
    s.Reference_Edit_Cursor = 0;
    s.Entry_Accepted_Count = s.Limit_High_Count = s.Limit_Low_Count = 0;
    s.Operator_Locked = false;
    // Only the counts go to 0, so every table reads as empty; its Rows and Items are left as they
    // were.
    s.Fault_Table.Count = s.Alarm_Table.Count = 0;
    s.Operator_Error_Table.Count = s.Autotune_Error_Table.Count = 0;
    s.Terminal_Alarm = s.Alarm_Shown = s.Alarm_Button_Held = s.Simulated_Alarm_Active = false;
    s.Fault_Shown = s.Fault_Active = false;
    s.Active_Fault_Row = 0;
    s.Cutoff_Announced = s.EF_Alarm = s.EF_Alarm_Pending = false;
    s.Terminal_Status = s.Output_Status = s.U1_12_Word = 0;
    s.Analog_A1 = s.Analog_A2 = 0;
    s.Local_Mode = s.Keypad_Reference = s.Keypad_Run = s.Reverse_Selected = false;
    s.Accel_Select = 0;
    s.Input_Word1 = s.Input_Word2 = s.Input_Word3 = 0;
    s.External_Fault_Mode = 0;
    s.RunLed_Step = 0;
    s.Stop_Key_Pressed = s.Reset_Refused = false;
    s.Fault_Kind = 0;
    s.Run_Command_Count = 0;
    s.Run_Command_Edge = false;
    s.Min_Frequency = 0;
}

void Init_Simulator_Module()
{
    Reset_Simulator_State();
    Simulation_State.Operator_Screen = 0;
    Simulation_State.DC_Bus_Ripple = 0;
}
