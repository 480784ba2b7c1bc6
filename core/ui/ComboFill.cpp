/*
 * Fills Qt combo boxes from the core's entry lists: each wrapper gets the texts, values and
 * selected index from the Combo_Items overload, then Fill_Combo_Box adds the items with their
 * values as item data.
 */
#include "ComboFill.h"

#include "ParamPresentation.h"

#include <QComboBox>
#include <QSignalBlocker>

void Fill_Combo_Box(QComboBox *box, const Combo_Items &items, int32_t selected)
{
    if (!box)
        return;
    // Filling is no user choice: listeners hear only the final selection.
    {
        const QSignalBlocker block(box);
        box->clear();
        // Only pairs present in both lists are added; extra texts or values are dropped.
        for (qsizetype i = 0; i < items.Texts.size() && i < items.Values.size(); ++i)
            box->addItem(items.Texts.at(i), QVariant::fromValue<int>(items.Values.at(i)));
        // Adding to an empty box selects item 0 by itself; resetting to -1 under the blocker lets
        // the final selection outside it always signal a change, even for item 0.
        box->setCurrentIndex(-1);
    }
    box->setCurrentIndex(selected < box->count() ? selected : -1);
}

int32_t Fill_Selection_Combo(int32_t slot, int32_t index, QComboBox *box)
{
    Combo_Items items;
    const int32_t selected = Fill_Selection_Combo(slot, index, items);
    Fill_Combo_Box(box, items, selected);
    return selected;
}

int32_t Fill_User_Parameter_Combo(int32_t slot, int32_t index, QComboBox *box)
{
    Combo_Items items;
    const int32_t selected = Fill_User_Parameter_Combo(slot, index, items);
    Fill_Combo_Box(box, items, selected);
    return selected;
}
