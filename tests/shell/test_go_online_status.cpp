// From the program's own windows to a drive and back: the link dialog is
// pointed at the fake drive on a pty, "Connect to Drive / Go Online" is
// pressed, and the main window's status bar shows the drive ONLINE with its
// identity.

#include "LinkEngine.h"
#include "LinkTransport.h"
#include "PRMGRP2.h"
#include "comm/link_bytes.h"
#include "online_project_fixture.h"
#include "window_input.h"

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QSerialPort>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

namespace {

using GoOnlineStatus = OnlineProjectTest;

// Project drive 1 online with the fake drive over Modbus TCP (station 1 on
// 127.0.0.1 at the drive's port), the tests' response delay.
void Online_Over_Tcp(const Modbus_Peer &drive)
{
    Link_Engine &link = *Drive_Selection_Window()->Link;
    comm_setup_record &c = link.Active_Comm_Setup;
    Reset_Comm_Setup_Record(c);
    c.Medium = c.Protocol = 1;
    c.RegisterOffset = -1;
    c.Station = 1;
    c.StationIP[1] = "127.0.0.1";
    c.StationPort[1] = QString::number(drive.Port);
    c.TxDelayIP.fill(0);
    // A stopped server's dropped connection fails the reads at once all the
    // same.
    c.RespDelayIP.fill(Test_Response_Delay_Ms);
    link.Set_Watchdog_Interval(Link_Engine::Watchdog_Interval_For(c));
    ASSERT_TRUE(link.Open_Link());
    Drive_Slot(1)->CommSetup = c;
}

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
    Drive_Selection_Window()->Link->Set_Watchdog_Interval(1);
    for (int i = 0; i < 25 && d.CommSetup.Online; ++i) {
        uint16_t value = 0;
        Drive_Selection_Window()->Link->Read_Register(d.CommSetup, 0x0020, value, "Drive", 0, false);
        Mainform1->StatusBarInfoUpdateTimer();
    }
    EXPECT_EQ(d.CommSetup.Online, 0);
    Mainform1->StatusBarInfoUpdateTimer();
    EXPECT_EQ(Mainform1->btnOnlineOffline->text(), "OFFLINE");
}

// An online drive that goes away while nothing else uses the link: the
// heartbeat's status reads fail without a dialog, the link quality falls and
// the status bar goes OFFLINE; a drive that answers again stays offline
// until the user goes online.
TEST_F(GoOnlineStatus, HeartbeatNoticesADriveThatWentAway)
{
    // A drive in fault: status word 0x4000 (fault bit 14, not ready).
    const QStringList options = Fake_Drive_Options(*Series_List[1], 1, 1, 1) + QStringList{"--set", "0x0020=0x0040", "--fault"};
    drive = Modbus_Peer::Rtu(pty.B, 0x1F, options);
    ASSERT_TRUE(drive->Ready);
    ASSERT_EQ(Go_Online(), 1);
    Drive_Prm_Array &d = *Drive_Slot(1);
    ASSERT_EQ(d.CommSetup.Online, 1);
    Link_Engine &link = *Drive_Selection_Window()->Link;
    int reports = 0;
    link.Report = [&reports](const QString &, int, int, const QString &) {
        ++reports;
        return 3;
    };

    // The drive answers: its status shows, the quality stays full.
    Mainform1->HeartbeatTimerTimer();
    Mainform1->StatusBarInfoUpdateTimer();
    EXPECT_EQ(Mainform1->btnOnlineOffline->text(), "ONLINE");
    EXPECT_TRUE(Mainform1->stDriveReady->isHidden());
    EXPECT_FALSE(Mainform1->stFaultLabel->isHidden());
    EXPECT_EQ(Mainform1->CommunicationStrength->value(), 100);
    EXPECT_TRUE(Mainform1->HeartbeatTimer->isActive() || !Mainform1->isVisible());

    // The drive goes away; short waits for its answers from now on (a busy
    // machine may well be slower than these for a drive that does answer).
    drive.reset();
    d.CommSetup.RespDelay = 1;
    link.Set_Watchdog_Interval(1);
    int polls = 0;
    QList<int> quality;
    while (d.CommSetup.Online && polls < 25) {
        Mainform1->HeartbeatTimerTimer();
        Mainform1->StatusBarInfoUpdateTimer();
        quality << Mainform1->CommunicationStrength->value();
        ++polls;
    }
    EXPECT_EQ(d.CommSetup.Online, 0) << "after " << polls << " polls";
    EXPECT_GT(polls, 1) << "the quality falls before the link closes";
    EXPECT_LT(quality.value(0), 100);
    EXPECT_EQ(reports, 0) << "the heartbeat shows no dialog";
    Mainform1->StatusBarInfoUpdateTimer();
    EXPECT_EQ(Mainform1->btnOnlineOffline->text(), "OFFLINE");
    EXPECT_TRUE(Mainform1->stFaultLabel->isHidden()) << "a drive that is gone shows no status";

    // The drive answers again: nothing takes it online by itself. A marker
    // request written on the line before and after the heartbeats brackets
    // what the drive got from them: the requests the pty kept while nobody
    // listened arrive before the first one, and a poll of the heartbeats
    // before the second one.
    const QString record = pty.dir.filePath("again.txt");
    drive = Modbus_Peer::Rtu(pty.B, 0x1F, options + QStringList{"--record", record});
    ASSERT_TRUE(drive->Ready);
    // Written through the link's port while it holds the line (it keeps
    // others out), else on a line of the test's own.
    auto *port = qobject_cast<QSerialPort *>(static_cast<Serial_Transport *>(link.Transport(k9link::Medium_Serial))->Port());
    ASSERT_NE(port, nullptr);
    const auto mark = [&](int reg) {
        const QByteArray request = Rtu({0x1F, 0x03, reg >> 8, reg & 0xFF, 0, 1});
        if (port->isOpen()) {
            ASSERT_EQ(port->write(request), request.size());
            ASSERT_TRUE(port->waitForBytesWritten(Test_Wait_Ms));
        } else {
            const int line = ::open(QFile::encodeName(pty.A).constData(), O_WRONLY | O_NOCTTY);
            ASSERT_GE(line, 0);
            const ssize_t written = ::write(line, request.constData(), static_cast<size_t>(request.size()));
            ::close(line);
            ASSERT_EQ(written, request.size());
        }
        const QString seen = QStringLiteral("03 %1 0001").arg(reg, 4, 16, QLatin1Char('0')).toUpper();
        ASSERT_TRUE(Wait_Until([&] { return Peer_Record(record).contains(seen); }))
            << Peer_Record(record).join('\n').toStdString();
    };
    ASSERT_NO_FATAL_FAILURE(mark(0x0F01));
    for (int i = 0; i < 3; ++i) {
        Mainform1->HeartbeatTimerTimer();
        Mainform1->StatusBarInfoUpdateTimer();
    }
    ASSERT_NO_FATAL_FAILURE(mark(0x0F02));
    EXPECT_EQ(Mainform1->btnOnlineOffline->text(), "OFFLINE");
    EXPECT_EQ(d.CommSetup.Online, 0);
    EXPECT_FALSE(link.Link_Open);
    const QStringList got = Peer_Record(record);
    EXPECT_EQ(got.mid(got.indexOf("03 0F01 0001")), (QStringList{"03 0F01 0001", "03 0F02 0001"}))
        << "the drive was polled while offline";
}

// While the drive selection owns the link (its scan, link test and stick)
// the heartbeat leaves it alone; under a dialog that does not use the link
// it polls as usual.
TEST_F(GoOnlineStatus, HeartbeatWaitsOnlyForTheWindowsThatUseTheLink)
{
    const QString record = pty.dir.filePath("record.txt");
    drive = Modbus_Peer::Rtu(pty.B, 0x1F,
                                  Fake_Drive_Options(*Series_List[1], 1, 1, 1) + QStringList{"--record", record});
    ASSERT_TRUE(drive->Ready);
    ASSERT_EQ(Go_Online(), 1);
    ASSERT_EQ(Drive_Slot(1)->CommSetup.Online, 1);
    const auto lines = [&record] {
        QFile f(record);
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    };
    const qsizetype before = lines();
    QDialog modal(Mainform1);
    QTimer::singleShot(0, [&] {
        Mainform1->HeartbeatTimerTimer();
        modal.reject();
    });
    modal.exec();
    EXPECT_EQ(lines(), before + 1) << "one status read under a dialog that does not use the link";
    Dialog_Answer answer;
    answer.When_Shown(Drive_Selection_Window(), [](TDrive_Select_Serial_Setup &dialog) {
        Mainform1->HeartbeatTimerTimer();
        dialog.CancelButton->click();
    });
    Mainform1->Change_drive_setup(1, false);
    EXPECT_EQ(answer.Shown, 1);
    EXPECT_EQ(lines(), before + 1) << "polled under the drive selection";
}

// A drive pulled while the edit dialog is open: the heartbeat goes on under
// the dialog, the status bar goes OFFLINE and the dialog no longer offers
// "Write to Drive", only the plain save.
TEST_F(GoOnlineStatus, APulledDriveGoesOfflineUnderTheEditDialog)
{
    ASSERT_NO_FATAL_FAILURE(Start_Drive({"--set", "0x0020=0x0040"}));
    ASSERT_EQ(Go_Online(), 1);
    Drive_Prm_Array &d = *Drive_Slot(1);
    ASSERT_EQ(d.CommSetup.Online, 1);
    for (int32_t i = 1; i <= d.ParameterCount; ++i)
        if (d.Parameters[i]->Constant == "C1-01")
            d.SelectedParameter = i;
    TGroupPRM2 *edit = Group_Edit_Dialog();
    edit->Owner = Mainform1;
    edit->FillControls(1, d);
    bool offered = false, offeredAfter = true, saveAfter = false;
    int polls = 0;
    QTimer::singleShot(0, [&] {
        offered = !edit->WriteToDrive()->isHidden();
        drive.reset();
        d.CommSetup.RespDelay = 1; // short waits only for the drive that is gone
        Drive_Selection_Window()->Link->Set_Watchdog_Interval(1);
        while (d.CommSetup.Online && polls < 25) {
            Mainform1->HeartbeatTimerTimer();
            Mainform1->StatusBarInfoUpdateTimer();
            ++polls;
        }
        offeredAfter = !edit->WriteToDrive()->isHidden();
        saveAfter = !edit->SavePrmButton()->isHidden();
        edit->reject();
    });
    edit->exec();
    EXPECT_TRUE(offered);
    EXPECT_EQ(d.CommSetup.Online, 0) << "after " << polls << " polls";
    Mainform1->StatusBarInfoUpdateTimer();
    EXPECT_EQ(Mainform1->btnOnlineOffline->text(), "OFFLINE");
    EXPECT_TRUE(Mainform1->stDriveReady->isHidden());
    EXPECT_FALSE(offeredAfter) << "Write to Drive offered for a drive that is gone";
    EXPECT_TRUE(saveAfter);
}

// Keys typed and a button clicked while the heartbeat's read waits for a
// slow drive: none of them runs while the read waits (it would start a
// second transaction), and all of them arrive afterwards, in their order.
TEST_F(GoOnlineStatus, InputDuringAPollArrivesAfterIt)
{
    ASSERT_NO_FATAL_FAILURE(Start_Drive());
    ASSERT_EQ(Go_Online(), 1);
    ASSERT_EQ(Drive_Slot(1)->CommSetup.Online, 1);
    // From now on the drive answers each request 120 ms after it came; the
    // link waits for it well beyond that.
    drive = Modbus_Peer::Rtu(pty.B, 0x1F,
                             Fake_Drive_Options(*Series_List[1], 1, 1, 1) + QStringList{"--delay", "120"});
    ASSERT_TRUE(drive->Ready);
    Drive_Slot(1)->CommSetup.RespDelay = 200;
    Drive_Selection_Window()->Link->Set_Watchdog_Interval(200);
    const Link_Engine &link = *Drive_Selection_Window()->Link;
    QWidget window;
    auto *edit = new QLineEdit(&window);
    auto *button = new QPushButton(QStringLiteral("Project Info"), &window);
    button->setFocusPolicy(Qt::NoFocus); // the keys stay in the edit
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(button);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QStringList clicks; // the edit's text at each click, marked when the link was busy
    QObject::connect(button, &QPushButton::clicked,
                     [&] { clicks << edit->text() + (link.Link_Busy ? " (busy)" : ""); });
    bool duringPoll = false;
    QTimer::singleShot(0, [&] {
        duringPoll = link.Link_Busy;
        Window_Keys(Window_Of(&window), "b1-01");
        Window_Click(button);
        Window_Keys(Window_Of(&window), " motor");
    });
    Mainform1->HeartbeatTimerTimer();
    ASSERT_TRUE(duringPoll) << "the input came while the poll waited";
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit->text() == "b1-01 motor" && !clicks.isEmpty(); }, 20000))
        << edit->text().toStdString();
    EXPECT_EQ(clicks, QStringList{"b1-01"});
}

// The same over Modbus TCP: the drive's server stops while the project is
// online; the heartbeat's reads fail on the dropped link until the status bar
// shows the drive OFFLINE.
TEST_F(GoOnlineStatus, HeartbeatNoticesAStoppedTcpDrive)
{
    drive = Modbus_Peer::Tcp({"--set", "0x001F=0x0040"}); // status register 0x0020 is 0x001F on the wire
    ASSERT_TRUE(drive->Ready);
    ASSERT_NO_FATAL_FAILURE(Online_Over_Tcp(*drive));
    Drive_Prm_Array &d = *Drive_Slot(1);
    ASSERT_EQ(d.CommSetup.Online, 1);

    Mainform1->HeartbeatTimerTimer();
    Mainform1->StatusBarInfoUpdateTimer();
    EXPECT_EQ(Mainform1->btnOnlineOffline->text(), "ONLINE");
    EXPECT_FALSE(Mainform1->stDriveReady->isHidden());

    drive.reset();
    ASSERT_TRUE(Wait_Until([] { return !Drive_Selection_Window()->Link->Link_Open; })) << "the drop reaches the link";
    int polls = 0;
    while (d.CommSetup.Online && polls < 25) {
        Mainform1->HeartbeatTimerTimer();
        Mainform1->StatusBarInfoUpdateTimer();
        ++polls;
    }
    EXPECT_EQ(d.CommSetup.Online, 0) << "after " << polls << " polls";
    Mainform1->StatusBarInfoUpdateTimer();
    EXPECT_EQ(Mainform1->btnOnlineOffline->text(), "OFFLINE");
    EXPECT_TRUE(Mainform1->stDriveReady->isHidden());
}

// The fake drive's --running and --fault reach the status word where the
// program reads it, over Modbus TCP as over RTU: a running TCP drive is
// running to the run-lock test, a faulted one shows Fault.
TEST_F(GoOnlineStatus, RunningAndFaultedTcpDrivesShowTheirStatus)
{
    const struct {
        const char *option;
        int32_t running;
        uint16_t bits;
    } cases[] = {{"--running", 1, Status_Word_Running | Status_Word_Ready}, {"--fault", 0, Status_Word_Fault}};
    for (const auto &c : cases) {
        drive = Modbus_Peer::Tcp({c.option});
        ASSERT_TRUE(drive->Ready);
        ASSERT_NO_FATAL_FAILURE(Online_Over_Tcp(*drive));
        Link_Engine &link = *Drive_Selection_Window()->Link;
        EXPECT_EQ(link.Read_Status_Bit(1, 0), c.running) << c.option;
        const Drive_Prm_Array &d = *Drive_Slot(1);
        const int32_t word = d.Monitor(d.StatusMonitor())->RawValue;
        EXPECT_EQ(word & (Status_Word_Running | Status_Word_Ready | Status_Word_Fault), c.bits) << c.option;
        link.Close_Link();
        drive.reset();
    }
}

// A drive that stopped answering is polled again at once, not after the
// heartbeat's resting interval, so that a pulled drive goes OFFLINE within
// seconds; a drive that answers is polled at the resting interval.
TEST_F(GoOnlineStatus, HeartbeatPollsAgainSoonAfterAFailedPoll)
{
    ASSERT_NO_FATAL_FAILURE(Start_Drive({"--set", "0x0020=0x0040"}));
    ASSERT_EQ(Go_Online(), 1);
    Drive_Prm_Array &d = *Drive_Slot(1);
    ASSERT_EQ(d.CommSetup.Online, 1);
    QTimer &timer = *Mainform1->HeartbeatTimer;
    const int resting = timer.interval();

    Mainform1->HeartbeatTimerTimer();
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), resting) << "a drive that answers";

    drive.reset();
    d.CommSetup.RespDelay = 1; // short waits only for the drive that is gone
    Drive_Selection_Window()->Link->Set_Watchdog_Interval(1);
    Mainform1->HeartbeatTimerTimer();
    EXPECT_TRUE(timer.isActive());
    EXPECT_LE(timer.interval() * 4, resting) << "a drive that did not answer";
    // Until the link closes the polls follow at that pace: ten of them take
    // the drive offline (each failed poll counts twice of the twenty).
    int polls = 1;
    while (d.CommSetup.Online && polls < 25) {
        Mainform1->HeartbeatTimerTimer();
        Mainform1->StatusBarInfoUpdateTimer(); // the status bar refreshes as often as the fast poll
        ++polls;
    }
    EXPECT_EQ(d.CommSetup.Online, 0);
    EXPECT_LE(polls, 12);
}

// The tenth unanswered poll takes the drive OFFLINE by itself, with the status
// bar showing it at once: the decision does not wait for a status refresh that
// happens to find the link idle (on a slow link most of them fall within a
// poll and skip the quality).
TEST_F(GoOnlineStatus, TheTenthUnansweredPollShowsTheDriveOffline)
{
    ASSERT_NO_FATAL_FAILURE(Start_Drive({"--set", "0x0020=0x0040"}));
    ASSERT_EQ(Go_Online(), 1);
    Mainform1->StatusBarInfoUpdateTimer();
    ASSERT_EQ(Mainform1->btnOnlineOffline->text(), "ONLINE");
    Drive_Prm_Array &d = *Drive_Slot(1);

    drive.reset();
    d.CommSetup.RespDelay = 1;
    Drive_Selection_Window()->Link->Set_Watchdog_Interval(1);
    QStringList seen; // the status bar after each poll
    for (int poll = 1; poll <= 12 && d.CommSetup.Online; ++poll) {
        Mainform1->HeartbeatTimerTimer();
        seen << Mainform1->btnOnlineOffline->text();
    }
    QStringList expected(9, QStringLiteral("ONLINE"));
    expected << QStringLiteral("OFFLINE");
    EXPECT_EQ(seen.join(' ').toStdString(), expected.join(' ').toStdString());
    EXPECT_EQ(d.CommSetup.Online, 0);
    EXPECT_FALSE(Drive_Selection_Window()->Link->Link_Open);
}

// The drive selection dialog's link test uses the one link: when it closes
// the online project's link (here to test an Ethernet station nobody answers
// at) and the user cancels, the project is offline, not ONLINE with a link
// that no longer reaches its drive, and no longer shows the drive ready.
TEST_F(GoOnlineStatus, ALinkTestInTheDriveSelectionTakesTheProjectOffline)
{
    ASSERT_NO_FATAL_FAILURE(Start_Drive({"--set", "0x0020=0x0040"}));
    ASSERT_EQ(Go_Online(), 1);
    ASSERT_EQ(Drive_Slot(1)->CommSetup.Online, 1);
    Mainform1->HeartbeatTimerTimer();
    Mainform1->StatusBarInfoUpdateTimer();
    ASSERT_FALSE(Mainform1->stDriveReady->isHidden());
    Drive_Selection_Window()->Link->Report = [](const QString &, int, int, const QString &) { return 3; };
    Dialog_Answer answer;
    answer.When_Shown(Drive_Selection_Window(), [](TDrive_Select_Serial_Setup &dialog) {
        dialog.SER2->click();
        dialog.findChild<QRadioButton *>(QStringLiteral("S1"))->click();
        dialog.findChild<QLineEdit *>(QStringLiteral("IPADDR1"))->setText(QStringLiteral("127.0.0.1"));
        dialog.findChild<QLineEdit *>(QStringLiteral("PortNo1"))->setText(QStringLiteral("1"));
        dialog.TestCom->click();
        dialog.CancelButton->click();
    });
    EXPECT_EQ(Mainform1->Change_drive_setup(1, false), -1);
    EXPECT_EQ(answer.Shown, 1);
    EXPECT_FALSE(Drive_Selection_Window()->Link->Link_Open);
    EXPECT_EQ(Drive_Slot(1)->CommSetup.Online, 0);
    Mainform1->StatusBarInfoUpdateTimer();
    EXPECT_EQ(Mainform1->btnOnlineOffline->text(), "OFFLINE");
    EXPECT_TRUE(Mainform1->stDriveReady->isHidden()) << "what the drive said of itself no longer holds";
}

// However the link closes, the next status refresh shows the drive OFFLINE
// and no longer offers Compare: the Ethernet drive closes its connection on
// a poll, the serial port goes away (both ends of the pty pair), or the
// redial of a drive that dropped the connection is aborted (OFFLINE already
// while that question is open). A dropped connection that the redial
// mends leaves the drive online.
TEST_F(GoOnlineStatus, EveryCloseOfTheLinkShowsTheDriveOfflineAtTheNextRefresh)
{
    enum Way { Tcp_Drop, Port_Gone, Redial_Aborted, Redial_Mended };
    const struct {
        const char *name;
        Way way;
        bool online; // after
    } cases[] = {
        {"the Ethernet drive closes its connection", Tcp_Drop, false},
        {"the serial port goes away", Port_Gone, false},
        {"the redial of a dropped drive is aborted", Redial_Aborted, false},
        {"the redial of a dropped drive connects", Redial_Mended, true},
    };
    Link_Engine &link = *Drive_Selection_Window()->Link;
    const auto refreshed = [] {
        Mainform1->StatusBarInfoUpdateTimer();
        return Mainform1->btnOnlineOffline->text().toStdString();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList asked; // the status bar while each question of the link was open: kind text
        link.Report = [&](const QString &, int, int kind, const QString &) {
            asked << QStringLiteral("%1 %2").arg(kind).arg(QString::fromStdString(refreshed()));
            return kind == 7 && c.way == Redial_Aborted ? k9link::Result_Failed : k9link::Result_Send_Again;
        };
        switch (c.way) {
        case Port_Gone:
            ASSERT_NO_FATAL_FAILURE(Start_Drive({"--set", "0x0020=0x0040"}));
            ASSERT_EQ(Go_Online(), 1);
            break;
        case Tcp_Drop:
        case Redial_Mended:
            drive = Modbus_Peer::Tcp({"--drop-after", "1"});
            ASSERT_TRUE(drive->Ready);
            ASSERT_NO_FATAL_FAILURE(Online_Over_Tcp(*drive));
            break;
        case Redial_Aborted:
            drive = Modbus_Peer::Tcp({"--gone-after", "1"});
            ASSERT_TRUE(drive->Ready);
            ASSERT_NO_FATAL_FAILURE(Online_Over_Tcp(*drive));
            break;
        }
        Drive_Prm_Array &d = *Drive_Slot(1);
        ASSERT_EQ(refreshed(), "ONLINE");
        ASSERT_TRUE(Mainform1->CompareButton->isEnabled());

        switch (c.way) {
        case Port_Gone:
            pty.Stop();
            [[fallthrough]];
        case Tcp_Drop:
            Mainform1->HeartbeatTimerTimer(); // the poll the drive drops, or that finds no port
            ASSERT_TRUE(Wait_Until([&link] { return !link.Link_Open; })) << "the link closes";
            break;
        case Redial_Aborted:
        case Redial_Mended: {
            // A read of a transfer: it reports, and dials a dropped drive again.
            int32_t value = 0;
            EXPECT_EQ(link.Read_Drive_Register(1, 0x0020, value, 2), c.online);
            EXPECT_EQ(link.Link_Open, c.online);
            break;
        }
        }
        EXPECT_EQ(refreshed(), c.online ? "ONLINE" : "OFFLINE");
        EXPECT_EQ(d.CommSetup.Online, c.online ? 1 : 0);
        EXPECT_EQ(Mainform1->CompareButton->isEnabled(), c.online) << "Compare offered";
        if (c.way == Redial_Aborted) {
            EXPECT_TRUE(asked.contains("7 OFFLINE")) << asked.join(", ").toStdString();
        }

        link.Close_Link();
        drive.reset();
    }
}
