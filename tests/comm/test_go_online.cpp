// Going online from the link dialog: the window is pointed at the fake drive
// on a pty, "Connect to Drive / Go Online" scans it, and the project drive
// takes the drive's identity and the link settings, online.

#include "Serial.h"

#include "LinkEngine.h"
#include "PSetup.h"
#include "StatusProgress.h"
#include "core/test_database_fixture.h"
#include "drive_selection_support.h"
#include "fake_drive.h"
#include "link_peers.h"
#include "uReg.h"

#include <QCheckBox>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace {

class GoOnline : public fixture::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Open_Built_Sample(status));
        Select_Drive(1); // the project has the oldest version; the drive has the newest
        ASSERT_TRUE(DDB->Create_Drive_Data(1, false));
        ASSERT_TRUE(pty.Ready);
        peer = Modbus_Peer::Rtu(pty.B, 0x1F, Fake_Drive_Options(*Series_List[1], 2, 1, 1));
        ASSERT_TRUE(peer->Ready);
        savedScan = TDrive_Select_Serial_Setup::Scan_Message_Box;
        TDrive_Select_Serial_Setup::Scan_Message_Box = [this](QWidget *, const QString &, const QString &text) {
            messages << text;
        };
        dialog = new TDrive_Select_Serial_Setup;
    }
    void TearDown() override
    {
        delete dialog;
        TDrive_Select_Serial_Setup::Scan_Message_Box = savedScan;
        Set_Status_Window(nullptr);
        DatabaseTest::TearDown();
    }
    // The window set to the serial link on the pty, with the tests' response
    // delay.
    static void Point_At(TDrive_Select_Serial_Setup &d, const QString &device)
    {
        d.SER1->click();
        d.Comport_Selection->setCurrentText(device);
        d.Comm_Address_Selection->setText("1F");
        d.findChild<QLineEdit *>("Transmission_Delay_Comm")->setText("0");
        d.findChild<QLineEdit *>("Response_Delay_Comm")->setText(QString::number(Test_Response_Delay_Ms));
    }

    THeadlessStatus status;
    Pty_Pair pty;
    std::unique_ptr<Modbus_Peer> peer;
    TDrive_Select_Serial_Setup *dialog = nullptr;
    Dialog_Answer answer;
    QStringList messages;
    decltype(TDrive_Select_Serial_Setup::Scan_Message_Box) savedScan;
};

} // namespace

TEST_F(GoOnline, ConnectToDriveTakesItsIdentityOnline)
{
    bool setupPageDisables = false;
    answer.When_Shown(dialog, [&](TDrive_Select_Serial_Setup &d) {
        d.MainPage->setCurrentWidget(d.CommunicationSetupPage);
        setupPageDisables = !d.ScanDrive->isEnabled() && !d.OKButton->isEnabled();
        d.MainPage->setCurrentWidget(d.DriveSelectionPage);
        Point_At(d, pty.A);
        EXPECT_TRUE(d.ScanDrive->isVisible());
        EXPECT_TRUE(d.ScanDrive->isEnabled());
        d.ScanDrive->click();
    });
    EXPECT_EQ(dialog->Change_drive_setup(1, false), 1); // another version: the drive is rebuilt
    EXPECT_TRUE(setupPageDisables);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(dialog->Went_Online());
    const Drive_Prm_Array &d = *Drive_Slot(1);
    const Drive_Series_Rec *s = Series_List[1];
    EXPECT_EQ(d.SeriesIndex, 1);
    EXPECT_EQ(d.VersionIndex, s->VersionCount);
    EXPECT_EQ(d.ModelIndex, 2);
    EXPECT_EQ(d.ControlMethodIndex, 1);
    EXPECT_EQ(d.InitModeIndex, 1);
    EXPECT_EQ(d.CommSetup.Online, 1);
    EXPECT_EQ(d.CommSetup.Medium, 0);
    EXPECT_EQ(d.CommSetup.PortDevice, pty.A);
    EXPECT_EQ(d.CommSetup.LinkText, "Serial [ttyA, Addr: 1F]");
    EXPECT_TRUE(dialog->Link->Link_Open);
    // The settings were stored: a new window loads the pty as its port.
    EXPECT_EQ(Load_Comm_Settings().PortDevice, pty.A);
}

TEST_F(GoOnline, ASilentOrMissingDriveStaysOffline)
{
    peer.reset(); // nobody answers on the pty
    QList<int> kinds;
    dialog->Link->Report = [&](const QString &, int, int kind, const QString &) {
        kinds << kind;
        return 3;
    };
    answer.When_Shown(dialog, [&](TDrive_Select_Serial_Setup &d) {
        Point_At(d, pty.A);
        d.findChild<QLineEdit *>("Response_Delay_Comm")->setText("5");
        d.ScanDrive->click(); // fails: the window stays
        Point_At(d, "/nonexistent/tty");
        d.ScanDrive->click(); // the port does not open
        d.CancelButton->click();
    });
    EXPECT_EQ(dialog->Change_drive_setup(1, false), -1);
    EXPECT_FALSE(dialog->Went_Online());
    EXPECT_EQ(messages.value(0).toStdString(),
              "Unable to determine drive series. Please check communication settings, connection and try again.");
    EXPECT_EQ(kinds, QList<int>{6}); // the port, shown as the link test shows it
    EXPECT_EQ(Drive_Slot(1)->CommSetup.Online, 0);
}

// Both scan forms show the "Status" window while they scan and hide it after.
TEST_F(GoOnline, ScansShowTheStatusWindow)
{
    // Notes what the window shows at every step of the bar.
    class Watching_Status : public THeadlessStatus {
    public:
        void Set_Bar_Position(int position) override
        {
            THeadlessStatus::Set_Bar_Position(position);
            if (position > 0)
                Steps << QStringLiteral("%1 %2").arg(Status_Visible() ? "shown" : "hidden", Status_Label());
        }
        QStringList Steps;
    } watch;
    Set_Status_Window(&watch);
    Point_At(*dialog, pty.A);
    EXPECT_TRUE(dialog->ScanDriveSerialSetup(true));
    ASSERT_FALSE(watch.Steps.isEmpty());
    EXPECT_EQ(watch.Steps.first(), "shown Please wait scanning drive...");
    EXPECT_EQ(watch.Steps.filter("hidden").size(), 0) << watch.Steps.join('\n').toStdString();
    EXPECT_FALSE(watch.Status_Visible());
    EXPECT_EQ(watch.Popup_Parent(), TStatusOwner::MainWindow);

    watch.Steps.clear();
    Drive_Prm_Array &d = *Drive_Slot(1);
    d.CommSetup = dialog->Link->Active_Comm_Setup;
    d.CommSetup.Online = 1;
    drive_scan::Identity id;
    EXPECT_TRUE(dialog->Scan_Drive_Identity(1, id, true));
    ASSERT_FALSE(watch.Steps.isEmpty());
    EXPECT_EQ(watch.Steps.first(), "shown Please wait scanning drive...");
    EXPECT_FALSE(watch.Status_Visible());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    Set_Status_Window(&status);
}

// The link test reads the status register ten times with the bar following;
// the link stays open. A port that does not open shows kind 6.
TEST_F(GoOnline, LinkTest)
{
    QList<int> kinds;
    dialog->Link->Report = [&](const QString &, int, int kind, const QString &) {
        kinds << kind;
        return 3;
    };
    dialog->Load_Drive_Comm_Setup(1);
    Point_At(*dialog, pty.A);
    QList<int> bar;
    QObject::connect(dialog->Communication_test_bar, &QProgressBar::valueChanged, [&](int v) { bar << v; });
    dialog->TestCom->click();
    EXPECT_EQ(bar, (QList<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EXPECT_TRUE(dialog->Link->Link_Open);
    EXPECT_TRUE(dialog->TestCom->isEnabled());
    EXPECT_TRUE(kinds.isEmpty());

    Point_At(*dialog, "/nonexistent/tty");
    dialog->TestCom->click();
    EXPECT_EQ(kinds, QList<int>{6});
    EXPECT_EQ(dialog->Communication_test_bar->value(), 0);
}

namespace {

// A drive on the USB port that answers nothing; present until unplugged.
class Plugged_Usb : public CpUsb_Backend {
public:
    bool Open() override { return true; }
    void Close() override {}
    bool Ready() override { return true; }
    int Write(const uint8_t *, int length, int) override { return length; }
    int Read(uint8_t *, int, int) override { return 0; }
    void Reset() override {}
};

} // namespace

// The device check finds no drive on the USB port (none is plugged in here):
// a link on the USB medium is closed.
TEST(LinkDialogUsb, UnpluggedDriveClosesTheUsbLink)
{
    const auto saved = TDrive_Select_Serial_Setup::Message_Box;
    TDrive_Select_Serial_Setup::Message_Box = [](QWidget *, QMessageBox::Icon, const QString &,
                                                 QMessageBox::StandardButtons) { return QMessageBox::Ok; };
    TDrive_Select_Serial_Setup dialog;
    dialog.Link->USB_Device.Backend = std::make_unique<Plugged_Usb>();
    dialog.Link->USB_Drive_Present = true;
    dialog.SER3->click();
    dialog.Build_Comm_Setup();
    ASSERT_TRUE(dialog.Link->Open_Link());
    dialog.Online_checkbox->setChecked(true);
    dialog.Check_USB_Devices();
    EXPECT_FALSE(dialog.USB_Drive_Present());
    EXPECT_FALSE(dialog.Link->Link_Open);
    EXPECT_FALSE(dialog.Online_checkbox->isChecked());
    TDrive_Select_Serial_Setup::Message_Box = saved;
}

// With no USB vendor id set nothing can be found on USB: choosing or testing
// the USB medium says so and names the setting and the file that holds it.
TEST(LinkDialogUsb, UnsetVendorIdIsNamedWithItsSettingsFile)
{
    TReg reg(Comm_Settings_Key);
    reg.DeleteValue(QString(), "USB_VENDOR_ID");
    QStringList warned;
    const auto saved = TDrive_Select_Serial_Setup::Message_Box;
    TDrive_Select_Serial_Setup::Message_Box = [&warned](QWidget *, QMessageBox::Icon icon, const QString &text,
                                                        QMessageBox::StandardButtons) {
        EXPECT_EQ(icon, QMessageBox::Warning);
        warned << text;
        return QMessageBox::Ok;
    };
    {
        TDrive_Select_Serial_Setup dialog;
        int reports = 0;
        dialog.Link->Report = [&reports](const QString &, int, int, const QString &) {
            ++reports;
            return 3;
        };
        dialog.SER3->click();
        ASSERT_EQ(warned.size(), 1);
        const QString file = QSettings(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM").fileName();
        EXPECT_TRUE(warned[0].contains("USB_VENDOR_ID")) << warned[0].toStdString();
        EXPECT_TRUE(warned[0].contains(file)) << warned[0].toStdString();
        // The test and the scans say the same instead of a failed open.
        dialog.TestCom->click();
        dialog.Scanbutton->click();
        dialog.ScanDrive->click();
        ASSERT_EQ(warned.size(), 4);
        for (const QString &w : warned)
            EXPECT_EQ(w, warned[0]);
        EXPECT_EQ(reports, 0);
        EXPECT_TRUE(dialog.TestCom->isEnabled());
        EXPECT_FALSE(dialog.Online_checkbox->isChecked());

        // The line the message names is where the program reads the id.
        reg.WriteString(QString(), "USB_VENDOR_ID", "0A5B");
        EXPECT_EQ(Usb_Ids::Load().Vendor, 0x0A5B);
        QFile ini(file);
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString content = QString::fromUtf8(ini.readAll());
        const QString line = warned[0].section('\n', -1).section('=', 0, 0);
        EXPECT_TRUE(content.contains(line + "=0A5B")) << line.toStdString() << "\n" << content.toStdString();
        dialog.SER1->click();
        dialog.SER3->click();
        EXPECT_EQ(warned.size(), 4) << "a vendor id is set";
    }
    reg.DeleteValue(QString(), "USB_VENDOR_ID");
    TDrive_Select_Serial_Setup::Message_Box = saved;
}

// The Ethernet label names the connection dialled: the direct row always
// dials 502; a station port is checked against 1..65535 when it is left.
TEST(LinkDialogEthernet, LabelNamesThePortDialled)
{
    QStringList warned;
    const auto saved = TDrive_Select_Serial_Setup::Message_Box;
    TDrive_Select_Serial_Setup::Message_Box = [&warned](QWidget *, QMessageBox::Icon, const QString &text,
                                                        QMessageBox::StandardButtons) {
        warned << text;
        return QMessageBox::Ok;
    };
    {
        TDrive_Select_Serial_Setup dialog;
        const auto edit = [&dialog](const char *name) { return dialog.findChild<QLineEdit *>(name); };
        const auto select = [&dialog](const char *name) { dialog.findChild<QRadioButton *>(name)->setChecked(true); };
        edit("IPADDR")->setText("10.0.0.5");
        edit("PortNo")->setText("1502");
        select("DEFAULT_IP");
        dialog.MainPageChange();
        EXPECT_EQ(dialog.lblIPAddr->text(), "[10.0.0.5 :502]");

        edit("IPADDR3")->setText("10.0.0.7");
        edit("PortNo3")->setText("35555");
        edit("Station3")->setText("");
        select("S3");
        dialog.MainPageChange();
        EXPECT_EQ(dialog.lblIPAddr->text(), "[10.0.0.7 :35555]");
        edit("Station3")->setText("Pump");
        dialog.MainPageChange();
        EXPECT_EQ(dialog.lblIPAddr->text(), "[Pump]");
        EXPECT_EQ(dialog.lblIPAddr->toolTip(), "[IP:10.0.0.7 :35555]");

        edit("PortNo3")->setText("35555");
        emit edit("PortNo3")->editingFinished();
        EXPECT_TRUE(warned.isEmpty());
        edit("PortNo3")->setText("70000");
        emit edit("PortNo3")->editingFinished();
        EXPECT_EQ(warned, QStringList{"Port number range 1 - 65535"});
        EXPECT_EQ(edit("PortNo3")->text(), "502");
    }
    TDrive_Select_Serial_Setup::Message_Box = saved;
}
