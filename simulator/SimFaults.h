#pragma once
// The codes the simulated drive can show (faults, alarms, operator errors,
// auto-tuning errors) and their look-ups.

#include "SimState.h"

#include <QString>

// Adds a row when the table has room: code cut to 16 and text to 80
// characters; the list item is the code without blanks, ", " and the text.
void Add_Fault_Entry(int16_t number, const QString &code, const QString &text);
void Add_Alarm_Entry(int16_t number, const QString &code, const QString &text);
void Add_Operator_Error_Entry(int16_t number, const QString &code, const QString &text);
void Add_Autotune_Error_Entry(int16_t number, const QString &code, const QString &text);
// Empties the four tables and adds every row in the drive's order.
void Fill_Fault_Tables();

// The first row with that code number; nullptr when there is none.
const Sim_Fault_Rec *Lookup_Fault_Row(int16_t number);
const Sim_Fault_Rec *Lookup_Alarm_Row(int16_t number);
const Sim_Fault_Rec *Lookup_Operator_Error_Row(int16_t number);
const Sim_Fault_Rec *Lookup_Autotune_Error_Row(int16_t number);
// The row of the active trip, from the table of its kind: the row the user
// simulated when there is one (rows may share a code number), else the first
// row with its code number.
const Sim_Fault_Rec *Active_Fault_Entry();

// Messages of the Simulate buttons while the main power is off.
inline const QString Fault_Power_Off_Text =
    QStringLiteral("To use the fault simulation the Main Power Switch has to be in the On position");
inline const QString Alarm_Power_Off_Text =
    QStringLiteral("To use the alarm simulation the Main Power Switch has to be in the On position");
