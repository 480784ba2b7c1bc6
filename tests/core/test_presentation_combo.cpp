/*
 * Tests the QComboBox forms of the fill functions. They replace old items, store each value as
 * item data, select the current value and emit currentIndexChanged once, for the final selection.
 * The return value is the selected row, or -1 when nothing is selected.
 */
#include "ComboFill.h"
#include "ParamPresentation.h"
#include "test_values_fixture.h"

#include <QComboBox>
#include <QSignalSpy>

using ComboBoxFill = DriveFixture;

TEST_F(ComboBoxFill, ItemsCarryTheirValuesAndTheCurrentOneIsSelected)
{
    Drive().ControlMethodIndex = 1;
    Param_Spec s;
    s.Max = 300;
    s.Value = 200;
    const int32_t i = Add_Param(s);
    Add_Entry(i, 0, "Off");
    Add_Entry(i, 200, "On");

    QComboBox box;
    box.addItem("stale");
    // The spy counts the index changes the fill emits, including the removal of "stale".
    QSignalSpy changed(&box, &QComboBox::currentIndexChanged);
    EXPECT_EQ(Fill_Selection_Combo(1, i, &box), 1);
    ASSERT_EQ(box.count(), 2);
    EXPECT_EQ(box.itemText(0), "0:Off");
    EXPECT_EQ(box.itemData(1).toInt(), 200);
    EXPECT_EQ(box.currentIndex(), 1);
    // The currentData property is how the stored value of the selection is read back.
    EXPECT_EQ(box.property("currentData").toInt(), 200) << "what the set operation reads back";
    EXPECT_EQ(changed.count(), 1) << "only the final selection is announced";

    // Values outside the list accepted and the value not listed: nothing selected.
    P(i).Selection.ValuesOutsideList = 1;
    Init_Scriptable_Integer(P(i).Value, 150);
    // A value missing from the list, with outside values accepted, leaves no row selected.
    EXPECT_EQ(Fill_Selection_Combo(1, i, &box), -1);
    EXPECT_EQ(box.currentIndex(), -1);

    // An empty list leaves the box empty with nothing selected.
    Init_Scriptable_Integer(P(i).Selection.Count, 0);
    // A selection count of zero leaves no items.
    EXPECT_EQ(Fill_Selection_Combo(1, i, &box), -1);
    EXPECT_EQ(box.count(), 0);
}

TEST_F(ComboBoxFill, UserParameterBox)
{
    Drive().ControlMethodIndex = 1;
    Param_Spec s;
    s.Constant = "b1-01";
    s.Name = "Reference";
    s.Address = 0x180;
    s.UserConst = 1;
    Add_Param(s);
    s.Constant = "A2-01";
    s.Name = "User Parameter 1";
    s.UserConst = 0;
    s.DispType = 2005;
    s.Max = 0xFFFF;
    s.Value = 0x180;
    const int32_t user = Add_Param(s);
    Build_User_Parameter_List(Drive());

    QComboBox box;
    // Row 0 is "Not Mapped"; the held address 0x180 selects row 1.
    EXPECT_EQ(Fill_User_Parameter_Combo(1, user, &box), 1);
    EXPECT_EQ(box.currentText(), "b1-01 Reference");
    EXPECT_EQ(box.itemData(1).toInt(), 0x180);
    EXPECT_EQ(box.itemText(0), "Not Mapped");
}
