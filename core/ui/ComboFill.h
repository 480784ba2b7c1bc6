#pragma once
// Puts the core's combo entries into a combo box: each item carries the value
// it stands for as its item data (Qt::UserRole), which is what the set
// operations read back from the parameter's combo box.

#include <cstdint>

class QComboBox;
struct Combo_Items;

// Replaces the items of box and selects the item index given (-1: none).
void Fill_Combo_Box(QComboBox *box, const Combo_Items &items, int32_t selected);

// The selection entries of parameter index of a drive slot; returns and
// selects the item of the current value (see Fill_Selection_Combo).
int32_t Fill_Selection_Combo(int32_t slot, int32_t index, QComboBox *box);
// The user-parameter list; returns and selects the item of the current value.
int32_t Fill_User_Parameter_Combo(int32_t slot, int32_t index, QComboBox *box);
