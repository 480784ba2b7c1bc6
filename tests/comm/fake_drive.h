#pragma once
// The fake drive answering as a series of the drive database: the options
// of the tests' Modbus server that set its identity registers.

#include "DataModel.h"

#include <QStringList>

// Series s with its newest software version, and model, control method and
// initialization mode by their 1-based positions.
inline QStringList Fake_Drive_Options(const Drive_Series_Rec &s, int model, int controlMethod, int initMode)
{
    const Inverter_Flash_Version_Rec *v = s.Versions[s.VersionCount];
    const std::pair<int32_t, int32_t> registers[] = {
        {s.InvMemoAdr, s.InvMemoKey},
        {s.softwareversion_address, v->Version},
        {s.Invmodel_address, v->Models[model]->kVAval},
        {s.ctrlmethod_address, s.ControlMethods[controlMethod]->DataValue},
        {s.Initmode_address, s.InitModes[initMode]->VerMin},
    };
    QStringList options;
    for (auto [reg, value] : registers)
        options << QStringLiteral("--set") << QStringLiteral("%1=%2").arg(reg).arg(value);
    return options;
}
