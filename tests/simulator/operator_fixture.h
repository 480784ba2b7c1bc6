#pragma once
// A hand-made drive in slot 1 and an operator with the main power on. Every
// test starts from a cleared model and simulation state and leaves them so.

#include "Operator.h"
#include "SimState.h"
#include "core/test_values_fixture.h"

#include <memory>

class OperatorTest : public DriveFixture {
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        Clear_State();
        Simulation_State.MainPower = true;
        Drive().ControlMethodIndex = 1;
        sim = std::make_unique<TSimulator>();
        op = std::make_unique<TOperator>(*sim);
    }
    void TearDown() override
    {
        op.reset();
        sim.reset();
        Clear_State();
        DriveFixture::TearDown();
    }
    static void Clear_State()
    {
        Simulation_State = TSimulation_State();
        Simulation_State.Safety_Input.Fill(true);
        Simulation_State.Input_Settings.Fill(-1);
        Simulation_State.Output_Settings.Fill(-1);
    }

    // A parameter description: code, limits, value, unit coefficient and
    // decimals, display and edit types, unit.
    static Param_Spec Spec(const char *code, int32_t min, int32_t max, int32_t value, double coef = 1, int32_t digits = 0,
                           int32_t dispType = 0, int32_t editType = 1, const char *unit = "")
    {
        Param_Spec s;
        s.Constant = QString::fromLatin1(code);
        s.Min = min;
        s.Max = max;
        s.Value = s.Def = value;
        s.Coef = coef;
        s.Digits = digits;
        s.DispType = dispType;
        s.EditType = editType;
        s.UnitName = QString::fromLatin1(unit);
        return s;
    }

    // Appends a parameter with its code parts taken from its code.
    int32_t Add(const Param_Spec &s, int32_t selectId = 0)
    {
        const int32_t i = Add_Param(s);
        PRM_Rec &p = P(i);
        p.CodeLetter = s.Constant[0];
        p.CodeDigit = s.Constant[1];
        p.CodeNumber = static_cast<int16_t>(s.Constant.mid(3, 2).toInt());
        Init_Scriptable_Integer(p.SelectID, selectId);
        p.RowChanged = 0;
        return i;
    }

    int32_t Add_Monitor(const QString &code, int32_t raw, double coef, int32_t digits, const QString &unit,
                        int32_t dispType = 1, int32_t fixedId = 0)
    {
        Drive_Prm_Array &d = Drive();
        const int32_t i = d.MonitorCount + 1;
        auto m = std::make_unique<MON_Rec>();
        m->Constant = code;
        m->CodeLetter = code[0];
        m->CodeDigit = code[1];
        m->CodeNumber = static_cast<int16_t>(code.mid(3, 2).toInt());
        m->OperatorText = QStringLiteral("Mon ") + code;
        Init_Scriptable_Float(m->UnitCoef, coef);
        Init_Scriptable_Integer(m->UnitDigit, digits);
        m->UnitName = unit;
        m->DispType = dispType;
        m->fixed_id = fixedId;
        m->RawValue = raw;
        m->MaxRange = 0xFFFF;
        m->GroupID = 1;
        m->Available = 1;
        d.Monitors.Set(i, std::move(m));
        d.MonitorCount = i;
        return i;
    }

    // Shows parameter i on the operator as the keypad selects it.
    void Show(int32_t i) { ASSERT_TRUE(op->Select_Entry(i)); }

    std::unique_ptr<TSimulator> sim;
    std::unique_ptr<TOperator> op;
};
