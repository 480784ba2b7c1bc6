#pragma once
// A hand-made drive in slot 1 with the settings and monitors the simulated
// drive reads, a fresh simulation state and a simulator; the drive is
// switched on with the keypad as reference and run source, a 60 Hz maximum,
// 10 s ramps and no minimum frequency unless a test sets them otherwise.

#include "SimAccess.h"
#include "SimModel.h"
#include "SimState.h"
#include "core/test_values_fixture.h"

#include <cmath>
#include <memory>

class SimDrive : public DriveFixture {
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        Simulation_State = TSimulation_State();
        Init_Simulator_Module();
        Frequency_Display_Mode = 0;
        Add("A1-02", 2);
        Add("b1-01", 0);
        Add("b1-02", 0);
        Add("b1-03", 0);
        Add("b1-04", 0);
        Add("b5-01", 0, 1, 0, 4);
        Add("b5-02", 100, 0.01, 0, 2500); // gain 1.00
        Add("b5-03", 10, 0.1, 0, 3600);   // 1.0 s
        Add("b5-05", 0, 0.01, 0, 1000);
        Add("b5-09", 0, 1, 0, 1);
        for (const char *c : {"C1-01", "C1-02", "C1-03", "C1-04", "C1-05", "C1-06", "C1-07", "C1-08", "C1-09"})
            Add(c, 100, 0.1, 0, 60000);
        for (int n = 1; n <= 17; ++n)
            Add(QStringLiteral("d1-%1").arg(n, 2, 10, QLatin1Char('0')), 0, 0.01, 0, 40000);
        Add("E1-04", 6000, 0.01, 0, 40000);
        Add("E1-09", 0, 0.01, 0, 40000);
        for (int n = 1; n <= 8; ++n)
            Add(QStringLiteral("H1-%1").arg(n, 2, 10, QLatin1Char('0')), 0x0F, 1, 0, 0xFF, 5);
        for (const char *c : {"H3-02", "H3-06", "H3-10"})
            Add(c, 0x0F, 1, 0, 0xFF, 5); // not used
        for (const char *c : {"H3-03", "H3-07", "H3-11"})
            Add(c, 1000, 0.1, -9999, 9999);
        for (const char *c : {"H3-04", "H3-08", "H3-12"})
            Add(c, 0, 0.1, -9999, 9999);
        for (const char *c : {"U1-01", "U1-02", "U1-05", "U1-10", "U1-13", "U1-16", "U4-02", "U5-01", "U5-02",
                              "U5-03", "U5-04"})
            Add_Monitor(c);
        sim = std::make_unique<TSimulator>();
        Power(true);
    }
    void TearDown() override
    {
        sim.reset();
        Simulation_State = TSimulation_State();
        DriveFixture::TearDown();
    }

    // A parameter by its code with a raw value; returns its index.
    int32_t Add(const QString &code, int32_t raw, double coef = 1, int32_t min = 0, int32_t max = 0x7FFF,
                int32_t dispType = 0, int32_t fixedId = 0)
    {
        Param_Spec s;
        s.Constant = code;
        s.Value = s.Def = raw;
        s.Coef = coef;
        s.Min = min;
        s.Max = max;
        s.DispType = dispType;
        s.FixedId = fixedId;
        s.Address = 0x100 + Drive().ParameterCount;
        const int32_t i = Add_Param(s);
        P(i).CodeLetter = code[0];
        P(i).CodeDigit = code[1];
        P(i).CodeNumber = static_cast<int16_t>(code.mid(3, 2).toInt());
        return i;
    }
    // A monitor in hundredths (a raw 3000 is 30.00).
    int32_t Add_Monitor(const QString &code)
    {
        Drive_Prm_Array &d = Drive();
        const int32_t i = d.MonitorCount + 1;
        auto m = std::make_unique<MON_Rec>();
        m->Constant = code;
        m->CodeLetter = code[0];
        m->CodeDigit = code[1];
        m->CodeNumber = static_cast<int16_t>(code.mid(3, 2).toInt());
        Init_Scriptable_Float(m->UnitCoef, 0.01);
        Init_Scriptable_Integer(m->UnitDigit, 2);
        m->MinRange = -100000;
        m->MaxRange = 100000;
        m->Available = m->Available2 = 1;
        d.Monitors.Set(i, std::move(m));
        d.MonitorCount = i;
        return i;
    }
    // Sets a parameter's raw value in place (the tick reads it on its next pass).
    void Set(const QString &code, int32_t raw)
    {
        const int32_t i = Find_Drive_Parameter(code[0], code[1], code.mid(3, 2).toInt());
        ASSERT_GT(i, 0) << code.toStdString();
        Init_Scriptable_Integer(P(i).Value, raw);
    }
    // Sets a parameter, adding it (wide limits) when the drive lacks it.
    void Put(const QString &code, int32_t raw, double coef = 1, int32_t dispType = 0, int32_t fixedId = 0)
    {
        const int32_t i = Find_Drive_Parameter(code[0], code[1], code.mid(3, 2).toInt());
        if (i > 0)
            Init_Scriptable_Integer(P(i).Value, raw);
        else
            Add(code, raw, coef, -100000, 100000, dispType, fixedId);
    }
    // The engineering value of a monitor (hundredths).
    double Monitor(const QString &code)
    {
        const int32_t m = Find_Drive_Monitor(code[0], code[1], code.mid(3, 2).toInt());
        return m > 0 ? Drive().Monitors[m]->RawValue / 100.0 : NAN;
    }

    void Power(bool on)
    {
        Simulation_State.MainPower = on;
        sim->MainPowerChange();
    }
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            sim->Tick();
    }
    // Ticks until the output is at target (within 0.005 Hz); the number of
    // ticks, or -1 when it is not there after limit ticks.
    int Ticks_To(double target, int limit = 100000)
    {
        for (int n = 1; n <= limit; ++n) {
            sim->Tick();
            if (std::fabs(Simulation_State.Output_Frequency - target) < 0.005)
                return n;
        }
        return -1;
    }
    // The RUN and STOP keys of the keypad.
    void Run_Key(bool reverse = false)
    {
        Simulation_State.Run_Forward = !reverse;
        Simulation_State.Run_Reverse = reverse;
        Simulation_State.Stop_Request = false;
    }
    void Stop_Key()
    {
        Simulation_State.Stop_Key_Pressed = true;
        Simulation_State.Stop_Request = true;
        Simulation_State.Run_Forward = Simulation_State.Run_Reverse = false;
    }
    void Switch(int n, bool on) { Simulation_State.Switch.Put(n, on); }

    TSimulation_State &St() { return Simulation_State; }
    std::unique_ptr<TSimulator> sim;
};
