/*
 * Checks the drive data model without a database. It covers scriptable values with a committed and
 * a pending half that mark the row owning them, the bounds of the indexed arrays and drive slots,
 * and field and code lookups on a loaded parameter. It also checks the state Init_Data_Model
 * leaves in both slots. Owner marks are checked by setting the owner byte to 0 and watching
 * whether a call sets it back to 1.
 */
#include "DataModel.h"

#include <gtest/gtest.h>

TEST(Scriptable, LifeCycle)
{
    uint8_t owner = 0;
    TScriptableInteger v;
    v.Owner = &owner;
    // Init writes both halves and sets the byte Owner points at to 1.
    Init_Scriptable_Integer(v, 5);
    EXPECT_EQ(owner, 1);
    EXPECT_EQ(v.Committed, 5);
    EXPECT_EQ(v.Pending, 5);
    owner = 0;

    // Equal halves: accept and commit change nothing, no mark.
    Accept_Scriptable_Integer(v, true);
    Commit_Scriptable_Integer(v, true, true);
    EXPECT_EQ(owner, 0);
    EXPECT_EQ(v.Changed, 0);

    // Mode 0 writes only Pending. Reading mode 0 gives Pending (9), mode 1 gives Committed (5),
    // and any other mode gives 0.
    Set_Scriptable_Integer(v, 0, 9);
    EXPECT_EQ(Get_Scriptable_Integer(v, 0), 9);
    EXPECT_EQ(Get_Scriptable_Integer(v, 1), 5);
    EXPECT_EQ(Get_Scriptable_Integer(v, 7), 0);
    EXPECT_TRUE(Scriptable_Integer_Differs(v));
    EXPECT_EQ(owner, 0) << "a pending write does not mark the row";

    // Roll back through commit(false) keeps Changed as it was.
    Commit_Scriptable_Integer(v, false, true);
    EXPECT_EQ(v.Pending, 5);
    EXPECT_EQ(v.Changed, 0);

    Set_Scriptable_Integer(v, 0, 11);
    // Accepting with false takes Pending 11 into Committed and marks the owner, but leaves Changed
    // at 0. The commit with true below sets Changed to 1.
    Accept_Scriptable_Integer(v, false);
    EXPECT_EQ(v.Committed, 11);
    EXPECT_EQ(v.Changed, 0);
    EXPECT_EQ(owner, 1);

    Set_Scriptable_Integer(v, 0, 12);
    Commit_Scriptable_Integer(v, true, true);
    EXPECT_EQ(v.Committed, 12);
    EXPECT_EQ(v.Changed, 1);

    // Mode 1 writes both halves, which is why Committed reads 3 once the mode 2 call is ignored.
    Set_Scriptable_Integer(v, 1, 3); // mode 1 is init
    EXPECT_EQ(v.Pending, 3);
    Set_Scriptable_Integer(v, 2, 99); // any other mode: nothing
    EXPECT_EQ(v.Committed, 3);
    EXPECT_EQ(v.Changed, 1) << "Changed is never cleared";
}

TEST(Scriptable, StringsAndFloatsCompareExactly)
{
    TScriptableString s;
    // Both types compare exactly: "Hz" and "hz" differ, and so do floats 1e-12 apart.
    Init_Scriptable_String(s, "Hz");
    Set_Scriptable_String(s, 0, "hz");
    EXPECT_TRUE(Scriptable_String_Differs(s));
    Roll_Back_Scriptable_String(s);
    EXPECT_FALSE(Scriptable_String_Differs(s));
    EXPECT_EQ(Get_Scriptable_String(s, 5), QString());

    TScriptableFloat f;
    Init_Scriptable_Float(f, 0.1);
    Set_Scriptable_Float(f, 0, 0.1 + 1e-12);
    EXPECT_TRUE(Scriptable_Float_Differs(f));
}

TEST(DataModel, ParameterFieldsMarkTheirOwnRow)
{
    PRM_Rec p;
    // Every field, including those inside selection entries, marks the RowChanged of its own
    // record. Entries exist only for indexes 1 to 300.
    p.RowChanged = 0;
    Init_Scriptable_Integer(p.MaxVal, 100);
    EXPECT_EQ(p.RowChanged, 1);
    p.RowChanged = 0;
    Init_Scriptable_String(p.Selection.Entry(3)->SelectName, "x");
    EXPECT_EQ(p.RowChanged, 1);
    EXPECT_EQ(p.Selection.Entry(301), nullptr);
    EXPECT_EQ(p.Selection.Entry(0), nullptr);

    // A copy marks its own row, not the original's.
    PRM_Rec copy = p;
    p.RowChanged = 0;
    copy.RowChanged = 0;
    // Copying a record points the copy's fields at the copy's own RowChanged.
    Init_Scriptable_Integer(copy.Value, 1);
    Init_Scriptable_Integer(copy.Selection.Entry(3)->Value, 1);
    EXPECT_EQ(copy.RowChanged, 1);
    EXPECT_EQ(p.RowChanged, 0);
}

TEST(DataModel, IndexesOutsideTheCapacityAreRefused)
{
    Init_Data_Model();
    Drive_Prm_Array &d = *Drive_Slot(1);
    // Parameters refuses 0 and 2001, Monitors 501, GroupItems 301 and UserParamIndex 2001.
    // Valid_Parameter_Index also needs a record at the index.
    EXPECT_FALSE(d.Parameters.Set(2001, std::make_unique<PRM_Rec>()));
    EXPECT_FALSE(d.Parameters.Set(0, std::make_unique<PRM_Rec>()));
    EXPECT_EQ(d.Parameters[2001], nullptr);
    EXPECT_EQ(d.Parameters[-1], nullptr);
    EXPECT_FALSE(Valid_Parameter_Index(d, 5)) << "empty link";
    ASSERT_TRUE(d.Parameters.Set(5, std::make_unique<PRM_Rec>()));
    EXPECT_TRUE(Valid_Parameter_Index(d, 5));
    EXPECT_FALSE(Valid_Parameter_Index(d, 2001));
    EXPECT_FALSE(Valid_Parameter_Index(d, 0));
    EXPECT_EQ(d.Monitors.Ensure(501), nullptr);
    EXPECT_EQ(d.GroupItems.Ensure(301), nullptr);
    EXPECT_FALSE(d.UserParamIndex.Put(2001, 1));
    EXPECT_EQ(Drive_Slot(0), nullptr);
    EXPECT_EQ(Drive_Slot(3), nullptr);
    EXPECT_TRUE(Valid_Drive_Slot(1));
    EXPECT_TRUE(Valid_Drive_Slot(2));
    EXPECT_FALSE(Valid_Drive_Slot(3));
    Free_Drive_Records(1);
}

TEST(DataModel, FieldAndCodeLookups)
{
    Init_Data_Model();
    Drive_Prm_Array &d = *Drive_Slot(1);
    auto p = std::make_unique<PRM_Rec>();
    p->Constant = "b1-01";
    Init_Scriptable_Integer(p->Value, 1);
    Init_Scriptable_Integer(p->DefVal, 2);
    Init_Scriptable_Integer(p->DisplayFlag, 3);
    Init_Scriptable_Integer(p->DispType, 4);
    Init_Scriptable_Integer(p->MaxVal, 5);
    Init_Scriptable_Integer(p->MinVal, 6);
    Init_Scriptable_Integer(p->PrevVal, 7);
    Init_Scriptable_Integer(p->SelectID, 8);
    Init_Scriptable_Integer(p->UnitID, 9);
    Set_Scriptable_Integer(p->Value, 0, 100); // pending is not what is read
    d.Parameters.Set(1, std::move(p));
    d.ParameterCount = 1;
    // Each field holds its code plus 1, so the loop checks the code order and that the committed 1
    // is read, not the pending 100.
    for (int code = 0; code <= 8; ++code)
        EXPECT_EQ(Get_Parameter_Field(Drives, 1, 1, code), code + 1) << code;
    // An unknown code, a slot outside 1 and 2, or an index past ParameterCount reads 0.
    EXPECT_EQ(Get_Parameter_Field(Drives, 1, 1, 9), 0);
    EXPECT_EQ(Get_Parameter_Field(Drives, 3, 1, 0), 0);
    EXPECT_EQ(Get_Parameter_Field(Drives, 1, 2, 0), 0);
    // Only code 0 gives the Constant. Code 1, and slot 2 with no parameters loaded, give an empty
    // string.
    EXPECT_EQ(Get_Parameter_Constant(Drives, 1, 1, 0), "b1-01");
    EXPECT_EQ(Get_Parameter_Constant(Drives, 1, 1, 1), "");
    EXPECT_EQ(Get_Parameter_Constant(Drives, 2, 1, 0), "");
    Free_Drive_Records(1);
}

TEST(DataModel, StartupResetsAndCopiesSlotOne)
{
    Drive_Slot(1)->Modified = 1;
    Drive_Slot(1)->CommSetup.DriveAddress = 5;
    Drive_Slot(1)->Set_Special_Position(7, 12);
    Drives.ProjectName = "x";
    Project_Modified = true;
    Active_Drive_Slot = 2;
    // Both slots get the same defaults: no selection, no model or status positions, and the
    // default communication settings.
    Init_Data_Model();
    EXPECT_EQ(Active_Drive_Slot, 1);
    EXPECT_EQ(Drives.DriveCount, 1);
    EXPECT_TRUE(Drives.ProjectName.isEmpty());
    EXPECT_FALSE(Project_Modified);
    for (int slot : {1, 2}) {
        const Drive_Prm_Array &d = *Drive_Slot(slot);
        EXPECT_EQ(d.Modified, 0);
        EXPECT_EQ(d.SelectedParameter, -1);
        EXPECT_EQ(d.ModelParam(), -1);
        EXPECT_EQ(d.StatusMonitor(), -1);
        EXPECT_EQ(d.CommSetup.DriveAddress, 31);
        EXPECT_EQ(d.CommSetup.StationNames[0], "Direct IP");
        EXPECT_EQ(d.CommSetup.StationNames[8], "Drive 8");
        EXPECT_EQ(d.CommSetup.StationPort[3], "502");
        EXPECT_EQ(d.CommSetup.StationIP[0], "192.16.1.20");
        EXPECT_EQ(d.CommSetup.StationAddress, "192.16.1.20:502");
        EXPECT_EQ(d.CommSetup.BaudIndex, 2);
        EXPECT_EQ(d.CommSetup.RespDelayIP[5], 100);
    }
}

TEST(DataModel, ModifiedFlagsFollowDriveCount)
{
    Init_Data_Model();
    Drive_Slot(2)->Modified = 1;
    // Any_Drive_Modified looks only at slots up to DriveCount. Clear_Project_Modified clears both
    // the drive flags and Project_Modified.
    EXPECT_FALSE(Any_Drive_Modified()) << "slot 2 is beyond DriveCount";
    Drives.DriveCount = 2;
    EXPECT_TRUE(Any_Drive_Modified());
    Project_Modified = true;
    Clear_Project_Modified();
    EXPECT_FALSE(Any_Drive_Modified());
    EXPECT_FALSE(Project_Modified);
    Reset_Project_Info();
}

TEST(DataModel, SpecialPositions)
{
    Drive_Prm_Array d;
    // Codes 16 and 1015 match the fixed_id values of T1-01 and U1-02 in the sample rows. Unknown
    // code 999 is refused and reads -1.
    EXPECT_TRUE(d.Set_Special_Position(16, 40));
    EXPECT_EQ(d.ResetTriggerParam(), 40);
    EXPECT_FALSE(d.Set_Special_Position(999, 1));
    EXPECT_EQ(d.Special_Position(999), -1);
    EXPECT_TRUE(d.Set_Monitor_Position(1015, 3));
    EXPECT_EQ(d.StatusMonitor(), 3);
}
