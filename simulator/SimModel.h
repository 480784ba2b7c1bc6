#pragma once
// The simulated drive: the control tick that moves the output frequency one
// ramp step and recomputes the drive from the active drive's parameters and
// the panel inputs, and the small timers of the model. The tick runs on a
// 10 ms timer while the simulator window is shown; tests call Tick() directly.
// All state lives in Simulation_State (SimState.h).

#include "SimState.h"
#include "SimTimer.h"

#include <QObject>
#include <QString>
#include <functional>
#include <random>

class TSimulator : public QObject {
    Q_OBJECT
public:
    explicit TSimulator(QObject *parent = nullptr);
    ~TSimulator() override;

    // ---- timers of the model (intervals in ms)
    TSimTimer ControlLoopTimer{10};
    TSimTimer SoftStart{100};
    TSimTimer DCBUSTIMER{1000};
    TSimTimer MonitorTimer{1000};
    TSimTimer OLTIMER{100, true};
    TSimTimer DelayTimer{100, true};
    TSimTimer AlarmActiveTimer{7500};
    TSimTimer Cycle_Run_Command_Message_Timer{5000};

    // One pass of the control tick. It switches its timer off while it runs and
    // on again at its end, also when a step throws, so the simulation never
    // stops for good.
    void Tick();
    // One ramp step (the first thing a tick does to the drive).
    void AccelDecelControl();
    // Main power switched (Simulation_State.MainPower already set).
    void MainPowerChange();

    // The terminals' part of a tick: multi-function outputs, analog and pulse
    // outputs, then the analog and pulse inputs.
    void Outputs_And_Inputs();

    // One motor-overload step (called by the keypad display cycle): the
    // overload timer follows L1-02; true when the motor trips.
    bool Motor_Overload_Step();

    // ---- timer handlers
    void SoftStartTimer();
    void DCBUSTIMERTimer();
    void MonitorTimerTimer();
    void OLTIMERTimer();
    void DelayTimerTimer();
    void AlarmActiveTimerTimer();
    void Cycle_Run_Command_Message_TimerTimer();

    // ---- what the keypad, the trend chart and the window add to a tick
    std::function<void()> UpdateMonitorPanel; // monitor panel refresh, at the start of a tick
    // The keypad's display cycle, at the start of a tick. The drive's own part
    // of that cycle (cut-off, motor quantities, overload and external-fault
    // trips) runs in the model just before it, so the keypad only draws.
    std::function<void()> MainControl;
    std::function<void()> UpdateTrender;      // trend chart, once the soft start is over
    std::function<void()> Init_Monitor_Screen; // keypad monitor lists, at each power change

    // ---- the Simulate buttons (row: 1-based row of the button's table);
    // with main power off nothing changes and the text to show is returned
    QString FaultButtonClick(int32_t row);
    QString AutotuneButtonClick(int32_t row);
    QString OprAlarmButtonDown(int32_t row);
    void OprAlarmButtonUp();
    QString AlarmButtonDown(int32_t row);
    void AlarmButtonUp();
    // RESET on the keypad: clears a fault, or is refused (Reset_Refused, shown
    // for 5 s) while the STOP latch holds; false when nothing was cleared.
    bool Keypad_Reset();

    // The hints of the input switches and the outputs: the functions their
    // terminals are set to, read from the settings (so they show while the
    // power is off as well).
    void Read_Terminal_Hints();

    // The number of ticks whose step threw (the tick went on at the next pass).
    int32_t Failed_Ticks() const { return failedTicks_; }

private:
    void Drive_Trips();
    void Model_Step();
    void Power_Off_Steps();
    void Maximum_Frequency();
    void Ramp_Steps();
    void Sources();
    void Reference();
    void Read_Terminal_Settings();
    void Read_Terminals(bool settings);
    void Run_Command();
    void Auxiliary_And_Multi_Step();
    void Jog();
    void Analog_Adjustments();
    void Pid();
    void Reference_Finish();
    void Stop_Flags();
    void Input_Words();
    void Terminal_Alarms();
    void Start_Jump();
    void Terminal_Reset_And_Fast_Stop();
    void Motor_Fan();
    void Stop_Cuts();
    void Displays();
    void Monitors();
    void Pid_Settings();
    void Analog_Settings();
    void Run_Counter();
    void Operator_Errors();
    void Stop_Latch();

    bool auxiliaryMarked_ = false; // an analog input gives the auxiliary reference this pass
    int baseInput_ = 0;            // the analog input (1..3) the reference was taken from, 0 none
    bool fastStopping_ = false;    // a fast stop ramps the output down
    bool jogRun_ = false;          // the run command came from a jog input
    bool runLocked_ = false;       // a fast stop took the run command; the terminals must give it anew
    // The trip an operator error replaced, restored once the error is gone.
    struct Saved_Trip {
        bool Valid = false;
        int16_t Code = 0;
        int32_t Kind = 0;
        bool Shown = false;
        int32_t Row = 0;
    } savedTrip_;
    int32_t failedTicks_ = 0;
    std::minstd_rand random_;
};

// ---- frequency display units (set the display record of the parameter model)
float Hz_To_Display(float hz);
float Display_To_Hz(float x);
float Set_Reference_Display_Scale(float x);
float Percent_To_Hz(float percent);
float Percent_To_Display(float percent);
float Set_Reference_Display_Unit(float x);

// Input function bits of one terminal (S1..S8) with its switch state.
void Set_Input_Function_Bits(bool switchOn, int16_t setting, int32_t terminal);
void Set_External_Fault_Mode(int16_t setting);
