// From the program's windows to the drive and back: go online with the fake
// drive, read all parameters into the project, change a value, compare (the
// difference is marked), write it, and find the new value in the drive.

#include "DataModel.h"
#include "LinkEngine.h"
#include "Main.h"
#include "PRMGRP2.h"
#include "PSetup.h"
#include "ParamValues.h"
#include "Serial.h"
#include "Startup.h"
#include "WINMSG.h"
#include "StatusProgress.h"
#include "comm/drive_selection_support.h"
#include "comm/fake_drive.h"
#include "comm/link_peers.h"
#include "comm/transfer_support.h"
#include "core/test_database_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QFile>

namespace {

class TransferEndToEnd : public fixture::DatabaseTest {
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
        PSetup->Show_Scan_Information = false;
    }
    // The fake drive on a pty with the sample's first identity, a ready and
    // stopped status and `extra`; the link dialog is pointed at it and the
    // drive goes online ("Connect to Drive / Go Online").
    void Go_Online(const QStringList &extra)
    {
        const Drive_Series_Rec *s = Series_List[1];
        ASSERT_TRUE(pty.Ready);
        record = pty.dir.filePath("record.txt");
        drive = Modbus_Peer::Rtu(pty.B, 0x1F,
                                 Fake_Drive_Options(*s, 1, 1, 1) +
                                     QStringList{"--record", record, "--set", "0x0020=0x0040"} + extra);
        ASSERT_TRUE(drive->Ready);
        ASSERT_EQ(Go_Online_Serial(Drive_Select_Serial_Setup, [] { return Mainform1->Change_drive_setup(1, false); },
                                   pty.A),
                  1);
        ASSERT_TRUE(DDB->Create_Drive_Data(1, false));
        ASSERT_EQ(Drive_Slot(1)->CommSetup.Online, 1);
    }
    // The requests the fake drive received.
    QStringList Requests() const
    {
        QFile f(record);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        return QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void TearDown() override
    {
        drive.reset();
        Destroy_Program_Windows();
        Project_Active = false;
        Database_Open = false;
        Set_Status_Window(nullptr);
        DatabaseTest::TearDown();
    }
    THeadlessStatus status;
    Pty_Pair pty;
    QString record;
    std::unique_ptr<Modbus_Peer> drive;
};

} // namespace

TEST_F(TransferEndToEnd, ReadChangeCompareWrite)
{
    // b1-01 is 3 in the drive.
    ASSERT_GT(Index_Of(*Drive_Slot(1), "b1-01"), 0);
    const int32_t reg = Drive_Slot(1)->Parameters[Index_Of(*Drive_Slot(1), "b1-01")]->Address;
    ASSERT_NO_FATAL_FAILURE(Go_Online({"--set", QStringLiteral("%1=3").arg(reg)}));
    Drive_Prm_Array &d = *Drive_Slot(1);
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

// A running drive (status word 0x0041: running bit 0, ready bit 6) is asked
// about before anything is written: the run-lock question comes up, and
// after Cancel the drive received no write at all.
TEST_F(TransferEndToEnd, RunningDriveGetsTheRunLockQuestionBeforeAnyWrite)
{
    ASSERT_NO_FATAL_FAILURE(Go_Online({"--running"}));
    Drive_Prm_Array &d = *Drive_Slot(1);
    const int32_t locked = Index_Of(d, "b1-01");
    ASSERT_GT(locked, 0);
    ASSERT_EQ(d.Parameters[locked]->Changeflg, 0);
    uint16_t status = 0;
    ASSERT_TRUE(Drive_Select_Serial_Setup->Link->Read_Register(d.CommSetup, 0x0020, status, "K9300", 2, true));
    ASSERT_EQ(status, 0x0041);

    QStringList asked;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!ShowMessageTN || !ShowMessageTN->isVisible())
            return;
        asked << ShowMessageTN->Headline();
        ShowMessageTN->CancelButton()->click();
    });
    poll.start();
    const qsizetype before = Requests().size();
    ASSERT_TRUE(Write_Drive_Parameters_Hook);
    EXPECT_FALSE(Write_Drive_Parameters_Hook(1, {{locked, 0}}));
    poll.stop();
    ASSERT_EQ(asked.size(), 1) << asked.join(" | ").toStdString();
    EXPECT_TRUE(asked[0].endsWith(" is currently running!")) << asked[0].toStdString();
    for (const QString &r : Requests().mid(before))
        EXPECT_TRUE(r.startsWith("03 ")) << "written to a running drive: " << r.toStdString();
}
