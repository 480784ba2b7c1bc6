#pragma once
// The hand-made drive of the shell tests: the drive of the value tests with
// the parameters the overview and the edit dialogs are shown on. The
// program's information boxes are collected in messages, not shown.

#include "core/test_values_fixture.h"
#include "Main.h"

#include <QStringList>

class ShellDrive : public DriveFixture {
protected:
    void SetUp() override
    {
        DriveFixture::SetUp();
        Drive().ControlMethodIndex = 1;
        savedInformationBox_ = TMainform1::Information_Box;
        TMainform1::Information_Box = [this](QWidget *, const QString &, const QString &text) { messages << text; };
    }
    void TearDown() override
    {
        TMainform1::Information_Box = savedInformationBox_;
        DriveFixture::TearDown();
    }
    // A1-01, the access level (fixed_id 2), at level 2 ("B").
    int32_t Add_Access_Level()
    {
        Param_Spec s;
        s.Constant = "A1-01";
        s.Name = "Access Level Selection";
        s.Max = 2;
        s.Value = 2;
        s.Def = 2;
        s.FixedId = 2;
        s.ControlDisp = "0000";
        return Add_Param(s);
    }
    // The acceleration time C1-01 shown at the given control-method classes.
    int32_t Add_Acceleration(const QString &controlDisp = QStringLiteral("4444"))
    {
        Param_Spec s = Acceleration_Spec();
        s.ControlDisp = controlDisp;
        return Add_Param(s);
    }

    QStringList messages;

private:
    decltype(TMainform1::Information_Box) savedInformationBox_;
};
