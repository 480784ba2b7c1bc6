// From the program's own windows to a drive and back: the link dialog is
// pointed at the fake drive on a pty, "Connect to Drive / Go Online" is
// pressed, and the main window's status bar shows the drive ONLINE with its
// identity.

#include "LinkEngine.h"
#include "online_project_fixture.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

namespace {

using GoOnlineStatus = OnlineProjectTest;

} // namespace

TEST_F(GoOnlineStatus, StatusBarGoesOnlineWithTheDrive)
{
    const Drive_Series_Rec *s = Series_List[1];
    const Inverter_Flash_Version_Rec *v = s->Versions[s->VersionCount];
    ASSERT_NO_FATAL_FAILURE(Start_Drive());

    Mainform1->StatusBarInfoUpdateTimer();
    EXPECT_EQ(Mainform1->btnOnlineOffline->text(), "OFFLINE");

    EXPECT_EQ(Go_Online(), 1);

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
