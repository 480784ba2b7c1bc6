// From the program's windows to the drive and back: go online with the fake
// drive, read all parameters into the project, change a value, compare (the
// difference is marked), write it, and find the new value in the drive.

#include "LinkEngine.h"
#include "PRMGRP2.h"
#include "ParamValues.h"
#include "comm/transfer_support.h"
#include "online_project_fixture.h"

namespace {

using TransferEndToEnd = OnlineProjectTest;

} // namespace

TEST_F(TransferEndToEnd, ReadChangeCompareWrite)
{
    const QString record = pty.dir.filePath("record.txt");
    // b1-01 is 3 in the drive.
    ASSERT_GT(Index_Of(*Drive_Slot(1), "b1-01"), 0);
    const int32_t reg = Drive_Slot(1)->Parameters[Index_Of(*Drive_Slot(1), "b1-01")]->Address;
    ASSERT_NO_FATAL_FAILURE(Start_Drive(
        {"--record", record, "--set", "0x0020=0x0040", "--set", QStringLiteral("%1=3").arg(reg)}));
    ASSERT_EQ(Go_Online(), 1);
    Drive_Prm_Array &d = *Drive_Slot(1);
    ASSERT_EQ(d.CommSetup.Online, 1);
    // the drive was built anew for the drive's version
    const int32_t b101 = Index_Of(d, "b1-01");
    ASSERT_GT(b101, 0);
    PRM_Rec &p = *d.Parameters[b101];
    ASSERT_EQ(p.Address, reg);
    ASSERT_NE(p.Value.Committed, 3);

    // Read all: the drive's 3 becomes the working value.
    Mainform1->Read_Drive_Parameters(1, 0);
    EXPECT_EQ(p.Value.Committed, 3);
    EXPECT_TRUE(Mainform1->isEnabled());

    // A change in the project, then the compare marks it.
    ASSERT_EQ(Set_Parameter_Value(1, d, b101, 2, false, false), 0);
    Mainform1->CompareParametersClick();
    EXPECT_EQ(p.CompareVal, 3);
    EXPECT_EQ(p.Value.Committed, 2);
    EXPECT_NE(p.CompareVal, p.Value.Committed); // the overview shows the drive's 3 beside the working 2

    // The edit dialog's write: the edited parameter and what its edit changed.
    ASSERT_TRUE(Write_Drive_Parameters_Hook);
    EXPECT_TRUE(Write_Drive_Parameters_Hook(1, {{b101, 0}}));
    uint16_t held = 0;
    ASSERT_TRUE(Drive_Select_Serial_Setup->Link->Read_Register(d.CommSetup, static_cast<uint16_t>(reg), held, "K9300", 2, true));
    EXPECT_EQ(held, 2);
}
