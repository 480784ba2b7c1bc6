// From the program's windows to the drive and back: go online with the fake
// drive, read all parameters into the project, change a value, compare (the
// difference is marked), write it, and find the new value in the drive; a
// read that does not complete; the parameter stick read into the project.

#include "Commerr.h"
#include "LinkEngine.h"
#include "PRMGRP2.h"
#include "ParamValues.h"
#include "ParameterTransfer.h"
#include "StatusDialog.h"
#include "WINMSG.h"
#include "comm/fake_stick.h"
#include "comm/transfer_support.h"
#include "online_project_fixture.h"
#include "test_project_support.h"

#include <QFile>
#include <QProgressBar>
#include <QToolButton>

namespace {

class TransferEndToEnd : public OnlineProjectTest {
protected:
    // The fake drive running (status word 0x0041: running bit 0, ready bit
    // 6), recording its requests into `record`, and the project online with
    // it. b1-01, which may not change while the drive runs: its index.
    void Online_With_Running_Drive(const QString &record, int32_t &locked)
    {
        ASSERT_NO_FATAL_FAILURE(Start_Drive({"--record", record, "--set", "0x0020=0x0040", "--running"}));
        ASSERT_EQ(Go_Online(), 1);
        locked = Index_Of(*Drive_Slot(1), "b1-01");
        ASSERT_GT(locked, 0);
        ASSERT_EQ(Drive_Slot(1)->Parameters[locked]->Changeflg, 0);
    }
    // Once the "Data Transfer" bar has reached 5 %, the drive goes away
    // (silent; Abort in "Error Detected" then) or Abort is pressed; `stopped`
    // tells that it happened. Message boxes are read into `boxes`.
    void Stop_Transfer_Halfway(bool silent, bool &stopped)
    {
        stopped = false;
        Watch_Windows([this, silent, &stopped] {
            if (ERRFORM && ERRFORM->isVisible())
                ERRFORM->AbortB->click();
            if (stopped || !StatusDlg->isVisible() || StatusDlg->ProgressBar1->value() < 5)
                return;
            stopped = true;
            if (silent)
                drive.reset();
            else
                StatusDlg->Cancel->click();
        });
    }
};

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
    ASSERT_TRUE(Drive_Selection_Window()->Link->Read_Register(d.CommSetup, static_cast<uint16_t>(reg), held, "K9300", 2, true));
    EXPECT_EQ(held, 2);
}

// A read of all parameters that does not complete (Abort in "Data Transfer",
// or the drive going silent and Abort in "Error Detected") tells the user so
// and leaves the project as it was: identity, values and modified marks.
TEST_F(TransferEndToEnd, AnAbortedOrFailedReadKeepsTheProject)
{
    ASSERT_NO_FATAL_FAILURE(Start_Drive({"--set", "0x0020=0x0040"}));
    ASSERT_EQ(Go_Online(), 1);
    Drive_Prm_Array &d = *Drive_Slot(1);
    const int32_t b101 = Index_Of(d, "b1-01");
    ASSERT_GT(b101, 0);
    struct Case {
        const char *what;
        bool silent; // the drive goes away, else Abort is pressed
        QString notice;
    };
    const Case cases[] = {
        {"abort", false, Parameter_Transfer::Read_Aborted + Parameter_Transfer::Read_Not_Taken},
        {"drive gone", true, Parameter_Transfer::Read_Failed + Parameter_Transfer::Read_Not_Taken},
    };
    for (const Case &c : cases) {
        // The project holds another rating than the drive and a change of
        // its own: the read would take the drive's rating first.
        ASSERT_TRUE(DDB->Set_Drive_Model(1, 2)) << c.what;
        const int32_t own = d.Parameters[b101]->Value.Committed == 2 ? 1 : 2;
        ASSERT_EQ(Set_Parameter_Value(1, d, b101, own, false, false), 0) << c.what;
        Project_Modified = true;
        std::vector<int32_t> values;
        for (int32_t i = 1; i <= d.ParameterCount; ++i)
            values.push_back(d.Parameters[i]->Value.Committed);
        const uint8_t driveModified = d.Modified;
        boxes.clear();
        bool stopped = false;
        Stop_Transfer_Halfway(c.silent, stopped);
        Mainform1->Read_Drive_Parameters(1, 0);
        watcher.reset();
        EXPECT_TRUE(stopped) << c.what;
        EXPECT_EQ(boxes, QStringList{c.notice}) << c.what;
        EXPECT_EQ(d.ModelIndex, 2) << c.what;
        std::vector<int32_t> after;
        for (int32_t i = 1; i <= d.ParameterCount; ++i)
            after.push_back(d.Parameters[i]->Value.Committed);
        EXPECT_TRUE(after == values) << c.what;
        EXPECT_EQ(d.Parameters[b101]->Value.Committed, own) << c.what;
        EXPECT_EQ(d.Modified, driveModified) << c.what;
        EXPECT_TRUE(Project_Modified) << c.what;
        EXPECT_TRUE(Mainform1->RibbonMenu->isEnabled()) << c.what;
    }
}

// A compare that does not complete says so: nothing was compared, and the
// drive values the overview shows stay those of the last compare.
TEST_F(TransferEndToEnd, AnAbortedOrFailedCompareSaysNothingWasCompared)
{
    const struct {
        const char *what;
        bool silent;
        QString notice;
    } cases[] = {
        {"abort", false, Parameter_Transfer::Read_Aborted + Parameter_Transfer::Compare_Not_Done},
        {"drive gone", true, Parameter_Transfer::Read_Failed + Parameter_Transfer::Compare_Not_Done},
    };
    for (const auto &c : cases) {
        ASSERT_NO_FATAL_FAILURE(Start_Drive({"--set", "0x0020=0x0040"}));
        ASSERT_GE(Go_Online(), 1) << c.what; // 2 the second time: the project has the drive's identity
        Drive_Prm_Array &d = *Drive_Slot(1);
        std::vector<int32_t> shown;
        for (int32_t i = 1; i <= d.ParameterCount; ++i)
            shown.push_back(d.Parameters[i] ? d.Parameters[i]->CompareVal : 0);
        boxes.clear();
        bool stopped = false;
        Stop_Transfer_Halfway(c.silent, stopped);
        Mainform1->CompareParametersClick();
        watcher.reset();
        EXPECT_TRUE(stopped) << c.what;
        EXPECT_EQ(boxes, QStringList{c.notice}) << c.what;
        std::vector<int32_t> after;
        for (int32_t i = 1; i <= d.ParameterCount; ++i)
            after.push_back(d.Parameters[i] ? d.Parameters[i]->CompareVal : 0);
        EXPECT_TRUE(after == shown) << c.what;
        drive.reset();
    }
}

// The compare is offered on the "Parameter Operations" page and the ribbon
// once the project is online; it marks the parameter the drive holds
// otherwise.
TEST_F(TransferEndToEnd, CompareFromTheOperationsPage)
{
    QToolButton *link = nullptr;
    Mainform1->ParameterOperationsClick();
    for (auto *b : Mainform1->findChild<QWidget *>("OperationsPage")->findChildren<QToolButton *>())
        if (b->defaultAction() == Mainform1->CompareButton)
            link = b;
    ASSERT_NE(link, nullptr);
    Mainform1->StatusBarInfoUpdateTimer();
    EXPECT_FALSE(Mainform1->CompareButton->isEnabled()); // offline

    const int32_t reg = Drive_Slot(1)->Parameters[Index_Of(*Drive_Slot(1), "b1-01")]->Address;
    ASSERT_NO_FATAL_FAILURE(Start_Drive({"--set", "0x0020=0x0040", "--set", QStringLiteral("%1=3").arg(reg)}));
    ASSERT_EQ(Go_Online(), 1);
    Drive_Prm_Array &d = *Drive_Slot(1);
    PRM_Rec &p = *d.Parameters[Index_Of(d, "b1-01")];
    ASSERT_NE(p.Value.Committed, 3);
    Mainform1->StatusBarInfoUpdateTimer();
    ASSERT_TRUE(Mainform1->CompareButton->isEnabled());
    Watch_Windows();
    Mainform1->ParameterOperationsClick();
    link->click();
    EXPECT_EQ(p.CompareVal, 3);
    EXPECT_NE(p.Value.Committed, 3); // the working value stays
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

// The stick commands: offered while a serial link can reach the stick (or
// it was found on the bus); the stick on a pty is read into the open project
// and into a new one, and values its data put outside their limits are
// listed as a project file's are.
TEST_F(TransferEndToEnd, StickIntoTheProjectAndANewProject)
{
    Dialogs_Guard guard;
    Drive_Prm_Array &d = *Drive_Slot(1);
    const int32_t b101 = Index_Of(d, "b1-01"), l401 = Index_Of(d, "L4-01"), e104 = Index_Of(d, "E1-04");
    ASSERT_GT(b101, 0);
    ASSERT_GT(l401, 0);
    ASSERT_GT(e104, 0);
    const int32_t c101 = Index_Of(d, "C1-01");
    ASSERT_GT(c101, 0);
    const auto reg = [&d](int32_t i) { return static_cast<uint16_t>(d.Parameters[i]->Address); };
    const uint16_t own = d.Parameters[b101]->Value.Committed == 2 ? 1 : 2;
    // A speed agreement level of 50 Hz, then a maximum frequency of 40 Hz,
    // which lowers the level's upper limit below it; an acceleration time
    // above its limit already when it is set.
    const int32_t above = d.Parameters[c101]->MaxVal.Committed + 1;
    ASSERT_LE(above, 0xFFFF);
    const QString aboveText = QStringLiteral("C1-01 = %1 (limits %2 .. %3)")
                                  .arg(above)
                                  .arg(d.Parameters[c101]->MinVal.Committed)
                                  .arg(above - 1);
    Stick stick(pty.B, Image_For(d, {{reg(b101), own}, {reg(l401), 5000}, {reg(e104), 4000},
                                     {reg(c101), static_cast<uint16_t>(above)}}));

    TDrive_Select_Serial_Setup &link = *Drive_Selection_Window();
    struct Case {
        const char *what;
        QRadioButton *medium;
        bool onBus;
        bool offered;
    };
    const Case cases[] = {
        {"Ethernet", link.SER2, false, false},
        {"Ethernet, the stick on the bus", link.SER2, true, true},
        {"serial", link.SER1, false, true},
    };
    for (const Case &c : cases) {
        c.medium->click();
        link.Vexil_Present = c.onBus;
        Mainform1->StatusBarInfoUpdateTimer();
        EXPECT_EQ(Mainform1->StickOverwriteButton->isEnabled(), c.offered) << c.what;
        EXPECT_EQ(Mainform1->StickNewProjectButton->isEnabled(), c.offered) << c.what;
    }
    // The stick's port, stored as "Select Drive" stores it, with the tests'
    // response delay.
    link.Comport_Selection->setCurrentText(pty.A);
    link.findChild<QLineEdit *>(QStringLiteral("Response_Delay_Comm"))
        ->setText(QString::number(Test_Response_Delay_Ms));
    link.Save_Comm_Settings();

    Mainform1->StickOverwriteButton->trigger();
    EXPECT_EQ(stick.Requests.size(), 39);
    EXPECT_EQ(d.Parameters[b101]->Value.Committed, own);
    EXPECT_EQ(d.Parameters[l401]->Value.Committed, 5000);
    EXPECT_EQ(d.Parameters[e104]->Value.Committed, 4000);
    EXPECT_EQ(Drives.ProjectNotes, "Vexil Project");
    const QString listed = guard.Dialogs.Texts();
    EXPECT_TRUE(listed.contains("The Vexil holds values outside the limits of these parameters:")) << listed.toStdString();
    EXPECT_TRUE(listed.contains("L4-01 = 5000 (limits 0 .. 4000)")) << listed.toStdString();
    EXPECT_TRUE(listed.contains(aboveText)) << listed.toStdString();
    EXPECT_EQ(d.Parameters[c101]->Value.Committed, above) << "taken as the stick has it";

    // A new project from the stick: the unsaved project is not saved (No).
    guard.Dialogs.Messages.clear();
    guard.Dialogs.Answers = {QMessageBox::No};
    Drives.ProjectName = "Pump 3";
    Mainform1->StickNewProjectButton->trigger();
    EXPECT_EQ(stick.Requests.size(), 78);
    ASSERT_TRUE(Project_Active);
    Drive_Prm_Array &n = *Drive_Slot(1);
    EXPECT_EQ(n.SeriesIndex, 1);
    EXPECT_EQ(n.Parameters[Index_Of(n, "b1-01")]->Value.Committed, own);
    EXPECT_EQ(n.Parameters[Index_Of(n, "E1-04")]->Value.Committed, 4000);
    EXPECT_EQ(Drives.ProjectName, "");
    EXPECT_TRUE(guard.Dialogs.Texts().contains("L4-01 = 5000 (limits 0 .. 4000)")) << guard.Dialogs.Texts().toStdString();
    EXPECT_TRUE(guard.Dialogs.Texts().contains(aboveText)) << guard.Dialogs.Texts().toStdString();
}

// A running drive (status word 0x0041: running bit 0, ready bit 6) is asked
// about before anything is written: the run-lock question comes up, and
// after Cancel the drive received no write at all.
TEST_F(TransferEndToEnd, RunningDriveGetsTheRunLockQuestionBeforeAnyWrite)
{
    const QString record = pty.dir.filePath("record.txt");
    int32_t locked = -1;
    ASSERT_NO_FATAL_FAILURE(Online_With_Running_Drive(record, locked));
    Drive_Prm_Array &d = *Drive_Slot(1);
    uint16_t status = 0;
    ASSERT_TRUE(Drive_Selection_Window()->Link->Read_Register(d.CommSetup, 0x0020, status, "K9300", 2, true));
    ASSERT_EQ(status, 0x0041);

    QStringList asked;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!Message_Window()->isVisible())
            return;
        asked << Message_Window()->Headline();
        Message_Window()->CancelButton()->click();
    });
    poll.start();
    const qsizetype before = Peer_Record(record).size();
    ASSERT_TRUE(Write_Drive_Parameters_Hook);
    EXPECT_FALSE(Write_Drive_Parameters_Hook(1, {{locked, 0}}));
    poll.stop();
    ASSERT_EQ(asked.size(), 1) << asked.join(" | ").toStdString();
    EXPECT_TRUE(asked[0].endsWith(" is currently running!")) << asked[0].toStdString();
    for (const QString &r : Peer_Record(record).mid(before))
        EXPECT_TRUE(r.startsWith("03 ")) << "written to a running drive: " << r.toStdString();
}

// A running drive and Yes to the run-lock question: the parameters that may
// not change while it runs are not written, the user is told which, and the
// edited parameter counts as written only when it went to the drive (its
// drive column is not set to a value the drive does not hold).
TEST_F(TransferEndToEnd, RunningDriveYesTellsWhatWasNotWritten)
{
    const QString record = pty.dir.filePath("record.txt");
    int32_t locked = -1;
    ASSERT_NO_FATAL_FAILURE(Online_With_Running_Drive(record, locked));
    Drive_Prm_Array &d = *Drive_Slot(1);
    const int32_t run = Index_Of(d, "A1-00");
    ASSERT_GT(run, 0);
    ASSERT_EQ(d.Parameters[run]->Changeflg, 1);
    const QString lockedWrite = QStringLiteral("10 %1 ").arg(d.Parameters[locked]->Address, 4, 16, QChar('0')).toUpper();
    const QString runWrite = QStringLiteral("10 %1 ").arg(d.Parameters[run]->Address, 4, 16, QChar('0')).toUpper();
    Watch_Windows([] {
        if (Message_Window()->isVisible() && Message_Window()->YesButton()->isVisible())
            Message_Window()->YesButton()->click();
    });
    const struct {
        const char *what;
        std::vector<Write_List_Item> list;
        bool written;    // the edited (first) parameter reached the drive
        bool anyWrite;   // something was sent to the drive at all
    } cases[] = {
        {"only a run-locked parameter: nothing is sent", {{locked, 0}}, false, false},
        {"edited run-locked, another may change", {{locked, 0}, {run, 0}}, false, true},
        {"edited may change, another run-locked", {{run, 0}, {locked, 0}}, true, true},
    };
    ASSERT_TRUE(Write_Drive_Parameters_Hook);
    for (const auto &c : cases) {
        boxes.clear();
        const qsizetype before = Peer_Record(record).size();
        EXPECT_EQ(Write_Drive_Parameters_Hook(1, c.list), c.written) << c.what;
        QStringList writes;
        for (const QString &r : Peer_Record(record).mid(before))
            if (r.startsWith("10 "))
                writes << r;
        EXPECT_FALSE(writes.join('|').contains(lockedWrite)) << c.what;
        EXPECT_EQ(writes.join('|').contains(runWrite), c.anyWrite) << c.what;
        EXPECT_EQ(!writes.isEmpty(), c.anyWrite) << c.what << ": " << writes.join(" | ").toStdString();
        ASSERT_EQ(boxes.size(), 1) << c.what << ": " << boxes.join(" | ").toStdString();
        EXPECT_TRUE(boxes[0].contains("b1-01")) << c.what << ": " << boxes[0].toStdString();
    }
}

// "Write to Drive" with the drive pulled: the scan of the drive's own series
// and then of every series find nothing, and the user reads it once.
TEST_F(TransferEndToEnd, APulledDriveIsToldOnceOnWrite)
{
    ASSERT_NO_FATAL_FAILURE(Start_Drive({"--set", "0x0020=0x0040"}));
    ASSERT_EQ(Go_Online(), 1);
    Drive_Prm_Array &d = *Drive_Slot(1);
    const int32_t run = Index_Of(d, "A1-00");
    ASSERT_GT(run, 0);
    drive.reset();
    d.CommSetup.RespDelay = 1; // short waits only for the drive that is gone
    Drive_Selection_Window()->Link->Set_Watchdog_Interval(1);
    QStringList shown;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!Message_Window()->isVisible())
            return;
        shown << Message_Window()->Explanation();
        Message_Window()->CloseB()->click();
    });
    poll.start();
    ASSERT_TRUE(Write_Drive_Parameters_Hook);
    EXPECT_FALSE(Write_Drive_Parameters_Hook(1, {{run, 0}}));
    poll.stop();
    EXPECT_EQ(shown, QStringList{drive_scan::No_Series});
}
