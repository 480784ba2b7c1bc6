// From the program's own windows to a drive and back: the link dialog is
// pointed at the fake drive on a pty, "Connect to Drive / Go Online" is
// pressed, and the main window's status bar shows the drive ONLINE with its
// identity.

#include "DataModel.h"
#include "LinkEngine.h"
#include "Main.h"
#include "Serial.h"
#include "Startup.h"
#include "StatusProgress.h"
#include "comm/drive_selection_support.h"
#include "comm/fake_drive.h"
#include "comm/link_peers.h"
#include "core/test_database_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

class GoOnlineStatus : public fixture::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Set_Status_Window(&status);
        ASSERT_TRUE(Use_Built_Sample());
        ASSERT_TRUE(Open());
        Select_Drive(1);
        ASSERT_TRUE(DDB->Create_Drive_Data(1, false));
        Project_Active = true;
        Database_Open = true;
        Create_Program_Windows();
    }
    void TearDown() override
    {
        Destroy_Program_Windows();
        Project_Active = false;
        Database_Open = false;
        Set_Status_Window(nullptr);
        DatabaseTest::TearDown();
    }
    THeadlessStatus status;
};

} // namespace

TEST_F(GoOnlineStatus, StatusBarGoesOnlineWithTheDrive)
{
    const Drive_Series_Rec *s = Series_List[1];
    const Inverter_Flash_Version_Rec *v = s->Versions[s->VersionCount];
    Pty_Pair pty;
    ASSERT_TRUE(pty.Ready);
    auto drive = Modbus_Peer::Rtu(pty.B, 0x1F, Fake_Drive_Options(*s, 1, 1, 1));
    ASSERT_TRUE(drive->Ready);

    Mainform1->StatusBarInfoUpdateTimer();
    EXPECT_EQ(Mainform1->btnOnlineOffline->text(), "OFFLINE");

    Dialog_Answer answer;
    answer.When_Shown(Drive_Select_Serial_Setup, [&](TDrive_Select_Serial_Setup &d) {
        d.SER1->click();
        d.Comport_Selection->setCurrentText(pty.A);
        d.findChild<QLineEdit *>("Transmission_Delay_Comm")->setText("0");
        d.ScanDrive->click();
    });
    EXPECT_EQ(Mainform1->Change_drive_setup(1, false), 1);
    ASSERT_TRUE(DDB->Create_Drive_Data(1, false)); // the caller rebuilds the drive for its new version

    Mainform1->StatusBarInfoUpdateTimer();
    EXPECT_EQ(Mainform1->btnOnlineOffline->text(), "ONLINE");
    EXPECT_EQ(Mainform1->stDriveInfoLabel->text(), s->DisplayName + " " + v->Models[1]->DisplayText);
    EXPECT_EQ(Mainform1->stCommunicationInfo->text(), "Serial [ttyA, Addr: 1F]");
    EXPECT_FALSE(Mainform1->stCommunicationInfo->isHidden());
    EXPECT_EQ(Mainform1->CommunicationStrength->value(), 100);

    // The drive goes silent: the quality falls with every failed read until
    // the link closes and the drive is offline.
    drive.reset();
    Drive_Prm_Array &d = *Drive_Slot(1);
    d.CommSetup.RespDelay = 1;
    Drive_Select_Serial_Setup->Link->Set_Watchdog_Interval(1);
    for (int i = 0; i < 25 && d.CommSetup.Online; ++i) {
        uint16_t value = 0;
        Drive_Select_Serial_Setup->Link->Read_Register(d.CommSetup, 0x0020, value, "Drive", 0, false);
        Mainform1->StatusBarInfoUpdateTimer();
    }
    EXPECT_EQ(d.CommSetup.Online, 0);
    Mainform1->StatusBarInfoUpdateTimer();
    EXPECT_EQ(Mainform1->btnOnlineOffline->text(), "OFFLINE");
}
