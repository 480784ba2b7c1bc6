#pragma once
// Terminal helpers of the simulated drive: the settings of the multi-function
// inputs compared across terminals, and a monitor as percent of its full scale
// for the analog and pulse outputs.

#include <cstdint>
#include <initializer_list>

// true when the setting is neither 0x0F (not used) nor an external fault
// (0x20..0x2F) and another of S1..S8 has it too. An unreadable setting (-1)
// is no setting and never a duplicate.
bool Check_Duplicate_Input_Setting(int16_t setting, int32_t terminal);
// true when another terminal among S1..S7 has one of the settings; S8 takes
// no part; a terminal outside 1..7 gives false.
bool Setting_On_Other_Terminal(std::initializer_list<int16_t> settings, int32_t terminal);
// The monitor of a monitor selection (102: U1-02) in percent of its full
// scale; 0 when the monitor is missing or its full scale is 0.
float Monitor_Percent(int32_t selection);
