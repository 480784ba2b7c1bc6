/*
 * Param_Spec holds default settings for one parameter. Add_Param copies a spec into a new PRM_Rec,
 * filling each scriptable field through an Init_Scriptable_* helper, and stores it at
 * ParameterCount + 1 in slot 1. SetUp and TearDown both reinitialise the data model, slot 1 and
 * the frequency display globals. The other helpers append selection entries to a parameter and
 * units and series to the global lists, numbering each from 1.
 */
#pragma once
// A small hand-made drive in slot 1, with units and one series, for the tests
// of parameter values and presentation. Every test starts from a cleared model
// and leaves it cleared.

#include "DataModel.h"

#include <gtest/gtest.h>
#include <memory>

// The defaults give an available, unscaled two-byte parameter with a range of 0 to 100. Tests
// change only the fields they need and reset with Param_Spec() between parameters.
struct Param_Spec {
    QString Constant = QStringLiteral("b1-01");
    QString Name = QStringLiteral("Parameter");
    int32_t Address = 0x100;
    int32_t Size = 2;
    int32_t Min = 0;
    int32_t Max = 100;
    int32_t Value = 0;
    int32_t Def = 0;
    double Coef = 1;
    int32_t Digits = 0;
    int32_t DispType = 0;
    int32_t EditType = 0;
    QString ControlDisp = QStringLiteral("4444");
    QString UnitName;
    int32_t FixedId = 0;
    int32_t UserConst = 0;
    bool Available = true;
};

class DriveFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Init_Data_Model();
        Reset_Drive_Info(1);
        Frequency_Display_Mode = 0;
        Frequency_Display_Digits = 2;
    }
    void TearDown() override
    {
        Init_Data_Model();
        Reset_Drive_Info(1);
        Frequency_Display_Mode = 0;
        Frequency_Display_Digits = 2;
    }

    // Slot 1 is the one that SetUp and TearDown reset.
    Drive_Prm_Array &Drive() { return *Drive_Slot(1); }

    // Appends a parameter; returns its index.
    int32_t Add_Param(const Param_Spec &s)
    {
        Drive_Prm_Array &d = Drive();
        // One past the count, so the first parameter is 1. The count is raised only after the
        // record is stored.
        const int32_t i = d.ParameterCount + 1;
        auto p = std::make_unique<PRM_Rec>();
        p->Constant = s.Constant;
        p->ParamName = s.Name;
        p->OperatorText = s.Name.left(8);
        p->Address = s.Address;
        p->Size = s.Size;
        Init_Scriptable_Integer(p->MinVal, s.Min);
        Init_Scriptable_Integer(p->MaxVal, s.Max);
        Init_Scriptable_Integer(p->Value, s.Value);
        // The previous value starts equal to the value; a test that needs another one sets it
        // afterwards, as the text test does with 120.
        Init_Scriptable_Integer(p->PrevVal, s.Value);
        Init_Scriptable_Integer(p->DefVal, s.Def);
        Init_Scriptable_Float(p->UnitCoef, s.Coef);
        Init_Scriptable_Integer(p->UnitDigit, s.Digits);
        Init_Scriptable_Integer(p->DispType, s.DispType);
        Init_Scriptable_String(p->UnitName, s.UnitName);
        Init_Scriptable_Integer(p->DisplayFlag, 1);
        p->EditType = s.EditType;
        p->ControlDisp = s.ControlDisp;
        p->fixed_id = s.FixedId;
        p->UserConst = s.UserConst;
        p->OfflineEdit = 1;
        // Available and Editable both follow the spec's single flag.
        p->Available = p->Editable = s.Available ? 1 : 0;
        p->RowChanged = 0;
        d.Parameters.Set(i, std::move(p));
        d.ParameterCount = i;
        if (s.FixedId != 0)
            d.Set_Special_Position(s.FixedId, i);
        return i;
    }

    PRM_Rec &P(int32_t i) { return *Drive().Parameters[i]; }

    // C1-01, 10.0 sec, default 10.0 sec, 0.0 .. 6000.0 sec.
    static Param_Spec Acceleration_Spec()
    {
        Param_Spec s;
        s.Constant = "C1-01";
        s.Name = "Acceleration Time 1";
        s.Max = 60000;
        s.Value = 100;
        s.Def = 100;
        s.Coef = 0.1;
        s.Digits = 1;
        s.UnitName = "sec";
        s.EditType = 1;
        return s;
    }

    // Appends a selection entry (committed and pending) to a parameter.
    void Add_Entry(int32_t i, int32_t value, const QString &name, const QString &controlDisp = QStringLiteral("4444"))
    {
        PRM_Rec &p = P(i);
        // The next number comes from the committed count, and the count is rewritten once the
        // entry is filled, so entries are numbered 1, 2 and onward in call order.
        const int32_t n = p.Selection.Count.Committed + 1;
        Selection_Entry *e = p.Selection.Entry(n);
        Init_Scriptable_Integer(e->Value, value);
        Init_Scriptable_String(e->SelectName, name);
        Init_Scriptable_String(e->OperatorText, name.left(8));
        Init_Scriptable_String(e->ControlDisp, controlDisp);
        Init_Scriptable_Integer(p.Selection.Count, n);
        // Cleared so the parameter counts as unchanged after the fixture's own edits.
        p.RowChanged = 0;
    }

    void Add_Unit(int32_t id, const QString &name, const QString &unit, int32_t digits, double coef)
    {
        auto u = std::make_unique<UnitData>();
        u->UnitID = id;
        u->UnitName = name;
        u->Unit = unit;
        u->UnitDigit = digits;
        u->UnitCoef = coef;
        // Unit_Count is incremented first, so units are numbered from 1.
        Unit_List.Set(++Unit_Count, std::move(u));
    }

    // A series with two versions (each with two models), three control
    // methods and two initialization modes; returns its index.
    int32_t Add_Series(const QString &name, int32_t wizard = 5)
    {
        auto s = std::make_unique<Drive_Series_Rec>();
        s->SeriesName = name;
        s->DisplayName = name;
        s->Wizard = wizard;
        const int32_t versions[] = {1010, 1020};
        for (int v = 1; v <= 2; ++v) {
            auto ver = std::make_unique<Inverter_Flash_Version_Rec>();
            ver->Version = versions[v - 1];
            // The first model's kVAval is 0x20 in both versions; the second's is 0x22 for version
            // 1 and 0x23 for version 2.
            const int32_t kva[] = {0x20, 0x21 + v};
            for (int m = 1; m <= 2; ++m) {
                auto mod = std::make_unique<Inverter_Model_Rec>();
                mod->kVAval = kva[m - 1];
                ver->Models.Set(m, std::move(mod));
            }
            ver->ModelCount = 2;
            s->Versions.Set(v, std::move(ver));
        }
        s->VersionCount = 2;
        const int32_t methods[] = {0, 2, 3};
        for (int c = 1; c <= 3; ++c) {
            auto cm = std::make_unique<Inverter_Control_Method_Rec>();
            cm->DataValue = methods[c - 1];
            s->ControlMethods.Set(c, std::move(cm));
        }
        s->ControlMethodCount = 3;
        const int32_t modes[] = {2220, 3330};
        for (int k = 1; k <= 2; ++k) {
            auto im = std::make_unique<Inverter_Initmode_Rec>();
            im->VerMin = modes[k - 1];
            s->InitModes.Set(k, std::move(im));
        }
        s->InitModeCount = 2;
        // Series_Count is incremented first, so the value returned is the new series' index.
        Series_List.Set(++Series_Count, std::move(s));
        return Series_Count;
    }
};
