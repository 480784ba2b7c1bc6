// The link dialog's communication half: the medium, the serial, Ethernet and
// USB settings and their store, the link test, the link quality, and the
// drive scan with "Connect to Drive / Go Online".

#include "Serial.h"
#include "ui_TDrive_Select_Serial_Setup.h"

#include "DrvDatabase.h"
#include "InputHold.h"
#include "LinkEngine.h"
#include "MessageBoxes.h"
#include "NetMedia.h"
#include "StatusProgress.h"
#include "UdevCalls.h"
#include "UsbCalls.h"
#include "WindowConventions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QMetaObject>

#include <QPointer>
#include <QScopedValueRollback>
#include <QSocketNotifier>

#include <memory>
#include <utility>
#include <vector>

// The default shows the scan message as an information box with a Close button. Because this is a
// static std::function, it can be replaced, and Scan_Message always goes through it.
std::function<void(QWidget *, const QString &, const QString &)> TDrive_Select_Serial_Setup::Scan_Message_Box =
    [](QWidget *parent, const QString &headline, const QString &text) {
        Show_Message_Box(parent, QMessageBox::Information, headline, text, QMessageBox::Close);
    };

namespace {

// Upper-case hex padded to at least two digits: 31 gives "1F", 5 gives "05", and 0x123 stays
// "123".
QString Two_Hex_Digits(int32_t v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

// Text that does not parse as hexadecimal, empty text included, gives def; an empty address field
// therefore reads as 31.
int32_t Hex_Or(const QString &text, int32_t def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 16);
    return ok ? v : def;
}

// Works like Hex_Or but in base 10, and a negative number also gives def.
int32_t Decimal_Or(const QString &text, int32_t def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok && v >= 0 ? v : def;
}

} // namespace

// The controls of the Ethernet rows, found by their designed names.
struct Ethernet_Row {
    QRadioButton *Select;
    QLineEdit *Name; // none for the direct row (its name is a label)
    QLineEdit *IP;
    QLineEdit *Port;
};

// Row 0 is the direct row, whose controls carry no number; rows 1 to 8 append their number, so row
// 3 is S3, Station3, IPADDR3 and PortNo3. A control that the form lacks comes back null.
static Ethernet_Row Row_Of(const QWidget *w, int i)
{
    const QString n = i == 0 ? QString() : QString::number(i);
    return {w->findChild<QRadioButton *>(i == 0 ? QStringLiteral("DEFAULT_IP") : QStringLiteral("S") + n),
            i == 0 ? nullptr : w->findChild<QLineEdit *>(QStringLiteral("Station") + n),
            w->findChild<QLineEdit *>(QStringLiteral("IPADDR") + n), w->findChild<QLineEdit *>(QStringLiteral("PortNo") + n)};
}

// k 0 names the unnumbered edit, and k 1 to 4 name the numbered ones.
static QLineEdit *Delay_Edit(const QWidget *w, bool response, int k)
{
    return w->findChild<QLineEdit *>((response ? QStringLiteral("Response_Delay_Ethernet")
                                               : QStringLiteral("Transmission_Delay_Ethernet")) +
                                     (k == 0 ? QString() : QString::number(k)));
}

// The calls at the end run in order: the port scan starts first, the stored settings then fill the
// controls (waiting for the port list only when they name a port by position), the USB check and
// the labels follow on the filled form, and the device watch starts last, so a device change only
// ever refreshes a complete form.
void TDrive_Select_Serial_Setup::Setup_Link_Controls()
{
    CommunicationSetupPage = ui->CommunicationSetupPage;
    CommunicationPage = ui->CommunicationPage;
    SER1 = ui->SER1;
    SER2 = ui->SER2;
    SER3 = ui->SER3;
    Online_checkbox = ui->Online_checkbox;
    ScanDrive = ui->ScanDrive;
    Scanbutton = ui->Scanbutton;
    TestCom = ui->TestCom;
    Communication_test_bar = ui->Communication_test_bar;
    Comport_Selection = ui->Comport_Selection;
    Comm_Address_Selection = ui->Comm_Address_Selection;
    lblComsetup = ui->lblComsetup;
    lblIPAddr = ui->lblIPAddr;
    lblUSBComsetup = ui->lblUSBComsetup;

    // The setup page is reached by buttons, not by a tab of its own.
    Hide_Page_Tabs(MainPage);
    for (QComboBox *c : {ui->Comport_Selection, ui->Baudrate_Selection, ui->Parity_Selection}) {
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(16);
    }
    ui->SerialSetupLayout->setRowStretch(8, 1);
    // Alt+S and Alt+C belong to "Select Drive" and "Cancel": "Scan Drive",
    // "Communication Setup" and "Connect to Drive / Go Online" underline
    // another letter of their captions in the form.
    connect(ui->HelpButton, &QPushButton::clicked, this, &TDrive_Select_Serial_Setup::HelpButtonClick);
    // A range of 0 to 100, because the link test and the scan set percentages.
    Communication_test_bar->setRange(0, 100);
    Communication_test_bar->setValue(0);

    // Key filters: addresses are hexadecimal, delays and ports decimal
    // digits only, IP addresses digits and points.
    const auto filter = [this](QLineEdit *e, const char *pattern) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(pattern)), e));
    };
    filter(ui->Comm_Address_Selection, "[0-9A-Fa-f]{0,3}");
    filter(ui->Comm_Address_Selection2, "[0-9A-Fa-f]{0,3}");
    filter(ui->Response_Delay_Comm, "[0-9]{0,4}");
    filter(ui->Transmission_Delay_Comm, "[0-9]{0,3}");
    // Five Ethernet delay pairs, numbered 0 to 4; as on the serial tab, response delays take up to
    // four digits and transmission delays up to three.
    for (int k = 0; k <= 4; ++k) {
        filter(Delay_Edit(this, true, k), "[0-9]{0,4}");
        filter(Delay_Edit(this, false, k), "[0-9]{0,3}");
    }
    for (int i = 0; i <= 8; ++i) {
        const Ethernet_Row r = Row_Of(this, i);
        filter(r.IP, "[0-9.]{0,20}");
        filter(r.Port, "[0-9]{0,5}");
    }

    // Checks on leaving a field.
    connect(ui->Comm_Address_Selection, &QLineEdit::editingFinished, this,
            [this] { Check_Field(ui->Comm_Address_Selection, Check_Address); });
    connect(ui->Comm_Address_Selection2, &QLineEdit::editingFinished, this,
            [this] { Check_Field(ui->Comm_Address_Selection2, Check_Address); });
    connect(ui->Response_Delay_Comm, &QLineEdit::editingFinished, this,
            [this] { Check_Field(ui->Response_Delay_Comm, Check_Response_Delay); });
    connect(ui->Transmission_Delay_Comm, &QLineEdit::editingFinished, this,
            [this] { Check_Field(ui->Transmission_Delay_Comm, Check_Transmission_Delay); });
    // The port of each of the nine rows, the direct row's included.
    for (int i = 0; i <= 8; ++i) {
        QLineEdit *port = Row_Of(this, i).Port;
        connect(port, &QLineEdit::editingFinished, this, [this, port] { Check_Field(port, Check_Port); });
    }
    for (int k = 0; k <= 4; ++k) {
        QLineEdit *resp = Delay_Edit(this, true, k);
        QLineEdit *tx = Delay_Edit(this, false, k);
        connect(resp, &QLineEdit::editingFinished, this, [this, resp] { Check_Field(resp, Check_Response_Delay); });
        connect(tx, &QLineEdit::editingFinished, this, [this, tx] { Check_Field(tx, Check_Transmission_Delay); });
    }

    // Medium and tabs always agree.
    connect(SER1, &QRadioButton::clicked, this, [this] { Show_Setup_Tab(0); });
    connect(SER2, &QRadioButton::clicked, this, [this] { Show_Setup_Tab(1); });
    connect(SER3, &QRadioButton::clicked, this, [this] {
        Show_Setup_Tab(2);
        Check_Usb_Vendor();
    });
    // The USB tab chosen by the user, however (a click, the arrow keys on
    // the tab bar, Ctrl+Tab), tells when no vendor id is set; the tab the
    // window turns to itself (its medium when it opens) tells nothing.
    connect(CommunicationPage, &QTabWidget::currentChanged, this, [this](int tab) {
        CommunicationPageChange(tab);
        if (tab == 2 && !Turning_Tab)
            Check_Usb_Vendor();
    });
    connect(MainPage, &QTabWidget::currentChanged, this, [this] { MainPageChange(); });
    // The tab turns first, so the setup page opens on the medium asked for.
    const auto open_setup = [this](int tab) {
        Show_Setup_Tab(tab);
        MainPage->setCurrentWidget(CommunicationSetupPage);
    };
    connect(ui->ConfigureConnection, &QPushButton::clicked, this, [open_setup] { open_setup(0); });
    // Each medium's "Modify" link is reached and opened from the keyboard too.
    for (QLabel *link : {ui->LinkSerialSetup, ui->LinkEthernetSetup, ui->LinkUSBSetup})
        Set_Link_Keys(link);
    connect(ui->LinkSerialSetup, &QLabel::linkActivated, this, [open_setup] { open_setup(0); });
    connect(ui->LinkEthernetSetup, &QLabel::linkActivated, this, [open_setup] { open_setup(1); });
    connect(ui->LinkUSBSetup, &QLabel::linkActivated, this, [this, open_setup] {
        open_setup(2);
        Check_Usb_Vendor();
    });
    connect(ui->CloseCommSetup, &QPushButton::clicked, this, [this] { MainPage->setCurrentWidget(DriveSelectionPage); });
    connect(TestCom, &QPushButton::clicked, this, &TDrive_Select_Serial_Setup::TestComClick);
    connect(Scanbutton, &QPushButton::clicked, this, &TDrive_Select_Serial_Setup::ScanbuttonClick);
    connect(ScanDrive, &QPushButton::clicked, this, &TDrive_Select_Serial_Setup::ScanDriveClick);
    // The project's drives share the one link: once it is closed (a link
    // test, a scan, the stick, a drive that dropped the connection, a port
    // that went away) none of them is online until the user connects again,
    // and what a drive last said of itself no longer holds. A drop that the
    // transaction under way dials again brings back the drives it took.
    connect(Link, &Link_Engine::Link_Closed, Online_checkbox, [this] {
        Online_checkbox->setChecked(false);
        Rows_Taken_Offline.clear();
        for (int32_t row = 1; row <= Drives.DriveCount; ++row)
            if (Drive_Prm_Array *drive = Drive_Slot(row); drive && drive->CommSetup.Online) {
                drive->CommSetup.Online = 0;
                drive->Store_Status_Word(0);
                Rows_Taken_Offline.push_back(row);
            }
    });
    // std::exchange empties the list before the loop, so a second reopen restores nothing. A row
    // past the current drive count or without a slot is skipped, and the checkbox is checked only
    // when at least one row comes back.
    connect(Link, &Link_Engine::Link_Reopened, Online_checkbox, [this] {
        for (const int32_t row : std::exchange(Rows_Taken_Offline, {}))
            if (Drive_Prm_Array *drive = row <= Drives.DriveCount ? Drive_Slot(row) : nullptr) {
                drive->CommSetup.Online = 1;
                Online_checkbox->setChecked(true);
            }
    });
    connect(Link, &Link_Engine::Status_Line, ui->ListStatus, [this](const QString &line) { ui->ListStatus->addItem(line); });

    Fill_Comport_List();
    Load_Comm_Settings();
    Check_USB_Devices();
    MainPageChange();
    Watch_Devices();
}

// Without udev, or when the monitor cannot be made or started, this returns with no watch set up.
// Otherwise the monitor listens for USB devices and serial ttys, and its notifier is a child of
// the window.
void TDrive_Select_Serial_Setup::Watch_Devices()
{
    if (!k9lazy::Open_Or_Warn(k9lazy::Udev))
        return; // the lists are read when the window opens
    Udev = udev_new();
    Device_Monitor = Udev ? udev_monitor_new_from_netlink(Udev, "udev") : nullptr;
    if (!Device_Monitor)
        return; // no notice on this system: the lists are read when the window opens
    udev_monitor_filter_add_match_subsystem_devtype(Device_Monitor, "usb", "usb_device");
    udev_monitor_filter_add_match_subsystem_devtype(Device_Monitor, "tty", nullptr);
    if (udev_monitor_enable_receiving(Device_Monitor) < 0)
        return;
    auto *notifier = new QSocketNotifier(udev_monitor_get_fd(Device_Monitor), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        // Every queued device event is read and released before the one refresh, so a burst of
        // events costs a single Device_Change.
        while (udev_device *d = udev_monitor_receive_device(Device_Monitor))
            udev_device_unref(d);
        Device_Change();
    });
}

void TDrive_Select_Serial_Setup::Device_Change()
{
    // The wait cursor covers the USB enumeration and the port read in this thread.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Check_USB_Devices();
    Refresh_Port_List();
    QApplication::restoreOverrideCursor();
}

void TDrive_Select_Serial_Setup::Check_Field(QLineEdit *edit, Field_Check (*check)(const QString &))
{
    // Checking_Field is set only while the warning is up, so an editingFinished caused by the
    // warning's focus change returns here at once.
    if (Checking_Field)
        return;
    const Field_Check r = check(edit->text());
    // The check's text always replaces the field, so a value it corrects shows even when there is
    // no warning.
    edit->setText(r.Text);
    if (r.Warning.isEmpty())
        return;
    // The warning takes the focus; its own focus change must not check again.
    Checking_Field = true;
    QApplication::beep();
    Message_Box(this, QMessageBox::Warning, r.Warning, QMessageBox::Ok);
    Checking_Field = false;
}

// When Fill_Comport_List calls this, it runs on the scan thread; the list is sorted, so its order
// does not depend on the order of enumeration.
std::function<QStringList()> TDrive_Select_Serial_Setup::Port_Paths = [] {
    QStringList ports;
    for (const k9net::TPort_Info &p : k9net::Serial_Ports())
        ports << p.Location;
    ports.sort();
    return ports;
};

void TDrive_Select_Serial_Setup::Fill_Comport_List()
{
    // A scan still running is waited for, so two scans never overlap and the older list is put in
    // first.
    Finish_Port_Scan();
    // The worker only reads the ports; the combo box is filled on the window's thread.
    Port_Scan = std::async(std::launch::async, [this] {
        QStringList ports = Port_Paths();
        // Put in by the window's own thread; the window waits for the scan
        // before it goes, so it is there when this arrives.
        QMetaObject::invokeMethod(this, [this] { Finish_Port_Scan(); }, Qt::QueuedConnection);
        return ports;
    });
    // Only the flags change here: Link_Open and the active record's Online are cleared without a
    // call to Close_Link, so this line sends no Link_Closed.
    Link->Link_Open = false;
    Link->Active_Comm_Setup.Online = 0;
}

void TDrive_Select_Serial_Setup::Finish_Port_Scan() const
{
    // get blocks until the worker is done and leaves the future invalid, so each scan's list is
    // put in once. Whichever comes first, the queued call or a direct caller, puts it in, and the
    // other finds nothing.
    if (Port_Scan.valid())
        Put_Port_List(Port_Scan.get());
}

void TDrive_Select_Serial_Setup::Refresh_Port_List()
{
    // A running scan is finished first, so its older list cannot later overwrite the list read
    // here.
    Finish_Port_Scan();
    Put_Port_List(Port_Paths());
}

void TDrive_Select_Serial_Setup::Put_Port_List(const QStringList &ports) const
{
    const QString typed = Comport_Selection->currentText();
    // Signals stay blocked while the list is rebuilt, so the clear and the refill report no change
    // of port; the text shown before is then put back.
    const QSignalBlocker quiet(Comport_Selection);
    Comport_Selection->clear();
    Comport_Selection->addItems(ports);
    Comport_Selection->setCurrentText(typed);
}

Comm_Settings TDrive_Select_Serial_Setup::Read_Controls() const
{
    // Waits for the port list so that findText sees every port.
    Finish_Port_Scan();
    Comm_Settings s;
    s.Medium = SER2->isChecked() ? 1 : SER3->isChecked() ? 2 : 0;
    // A port not in the list gives position 0; the typed path is kept in PortDevice either way.
    s.ComPort = std::max(Comport_Selection->findText(Comport_Selection->currentText()), 0);
    s.PortDevice = Comport_Selection->currentText().trimmed();
    s.BaudIndex = std::max(ui->Baudrate_Selection->currentIndex(), 0);
    s.ParityIndex = std::max(ui->Parity_Selection->currentIndex(), 0);
    s.StopBitsIndex = std::max(ui->Stopbit_selection->currentIndex(), 0);
    // An address that does not parse falls back to 31. The serial delays fall back to 1 and 10,
    // and the Ethernet delays to 0 and 200.
    s.DriveAddress = Hex_Or(ui->Comm_Address_Selection->text(), 31);
    s.UsbAddress = Hex_Or(ui->Comm_Address_Selection2->text(), 31);
    s.Echo = ui->ECHOB->isChecked();
    s.RTS = ui->RTS_Control_Selection->isChecked();
    s.TxDelay = Decimal_Or(ui->Transmission_Delay_Comm->text(), 1);
    s.RespDelay = Decimal_Or(ui->Response_Delay_Comm->text(), 10);
    s.Station = 0;
    // Station is the last checked row, or 0 when no row is checked; the direct row's name comes
    // from its label.
    for (int i = 0; i <= 8; ++i) {
        const Ethernet_Row r = Row_Of(this, i);
        s.IP[i] = r.IP->text();
        s.Port[i] = r.Port->text();
        s.StationName[i] = r.Name ? r.Name->text() : ui->lblDirectIPLabel->text();
        if (r.Select->isChecked())
            s.Station = i;
    }
    for (int k = 0; k <= 4; ++k) {
        s.TxDelayIP[k] = Decimal_Or(Delay_Edit(this, false, k)->text(), 0);
        s.RespDelayIP[k] = Decimal_Or(Delay_Edit(this, true, k)->text(), 200);
    }
    s.Online = Online_checkbox->isChecked();
    return s;
}

void TDrive_Select_Serial_Setup::Write_Controls(const Comm_Settings &s)
{
    (s.Medium == 1 ? SER2 : s.Medium == 2 ? SER3 : SER1)->setChecked(true);
    // A device path is kept as typed while the port list is still read;
    // a position in the list needs the list.
    if (s.PortDevice.isEmpty())
        Finish_Port_Scan();
    // A stored position past the end of the list leaves the current port as it is.
    if (!s.PortDevice.isEmpty())
        Comport_Selection->setCurrentText(s.PortDevice);
    else if (s.ComPort < Comport_Selection->count())
        Comport_Selection->setCurrentIndex(s.ComPort);
    ui->Baudrate_Selection->setCurrentIndex(s.BaudIndex);
    ui->Parity_Selection->setCurrentIndex(s.ParityIndex);
    ui->Stopbit_selection->setCurrentIndex(s.StopBitsIndex);
    ui->Comm_Address_Selection->setText(Two_Hex_Digits(s.DriveAddress));
    ui->Comm_Address_Selection2->setText(Two_Hex_Digits(s.UsbAddress));
    ui->ECHOB->setChecked(s.Echo);
    ui->RTS_Control_Selection->setChecked(s.RTS);
    ui->Transmission_Delay_Comm->setText(QString::number(s.TxDelay));
    ui->Response_Delay_Comm->setText(QString::number(s.RespDelay));
    for (int i = 0; i <= 8; ++i) {
        const Ethernet_Row r = Row_Of(this, i);
        r.IP->setText(s.IP[i]);
        r.Port->setText(s.Port[i]);
        if (r.Name)
            r.Name->setText(s.StationName[i]);
        else
            ui->lblDirectIPLabel->setText(s.StationName[0]);
        r.Select->setChecked(s.Station == i);
    }
    for (int k = 0; k <= 4; ++k) {
        Delay_Edit(this, false, k)->setText(QString::number(s.TxDelayIP[k]));
        Delay_Edit(this, true, k)->setText(QString::number(s.RespDelayIP[k]));
    }
    Online_checkbox->setChecked(s.Online);
    // A medium outside 0 to 2 shows the serial tab, and Show_Setup_Tab also checks that tab's
    // radio button.
    Show_Setup_Tab(s.Medium >= 0 && s.Medium <= 2 ? s.Medium : 0);
}

void TDrive_Select_Serial_Setup::Build_Comm_Setup()
{
    // The previous active record is passed in along with the controls. The watchdog interval is
    // then derived from the new record, so after this call the two always match.
    Link->Active_Comm_Setup = ::Build_Comm_Setup(Read_Controls(), Link->Active_Comm_Setup);
    Link->Set_Watchdog_Interval(Link_Engine::Watchdog_Interval_For(Link->Active_Comm_Setup));
}

void TDrive_Select_Serial_Setup::Apply_Comm_Setup(int32_t row)
{
    Build_Comm_Setup();
    // Only rows 1 to DriveCount that have a slot take the setup; the active record is rebuilt even
    // when the row is refused.
    Drive_Prm_Array *drive = row >= 1 && row <= Drives.DriveCount ? Drive_Slot(row) : nullptr;
    if (!drive) {
        Message_Box(this, QMessageBox::Critical, QStringLiteral("ERROR : Invalid reference drive network!"),
                    QMessageBox::Ok);
        return;
    }
    drive->CommSetup = Link->Active_Comm_Setup;
}

void TDrive_Select_Serial_Setup::Save_Comm_Settings()
{
    const Comm_Settings s = Read_Controls();
    ::Save_Comm_Settings(s);
    // Saved_Medium follows what was just stored.
    Saved_Medium = s.Medium;
}

void TDrive_Select_Serial_Setup::Load_Comm_Settings()
{
    // The stored settings do not decide the online state: the checkbox keeps what it showed
    // before.
    const bool online = Online_checkbox->isChecked();
    Comm_Settings s = ::Load_Comm_Settings();
    s.Online = online;
    Write_Controls(s);
    Saved_Medium = s.Medium;
}

int TDrive_Select_Serial_Setup::Link_Quality(int32_t row)
{
    // Link_Quality_Step updates the step count in q from the failure count and may ask for the
    // link to close; the new count is kept for the next call.
    int32_t q = Link->Link_Quality_Steps;
    bool close = false;
    const int percent = Link_Quality_Step(q, Link->Consecutive_Failures, close);
    Link->Link_Quality_Steps = q;
    // On close, the link is shut and the row's record is rebuilt from the controls.
    if (close) {
        Link->Close_Link();
        Apply_Comm_Setup(row);
    }
    return percent;
}

bool TDrive_Select_Serial_Setup::Drive_Heartbeat(int32_t row)
{
    Drive_Prm_Array *drive = row >= 1 && row <= Drives.DriveCount ? Drive_Slot(row) : nullptr;
    // A missing drive, or a transaction already under way (the engine is not reentrant), counts as
    // alive: the heartbeat is skipped rather than failed.
    if (!drive || Link->Link_Busy)
        return true;
    const Input_Hold hold;
    // Reply_Failures starts from 0 for this read, and tries 0 is passed through to
    // Read_Status_Bit.
    Link->Reply_Failures = 0;
    const int32_t status = Link->Read_Status_Bit(row, 0);
    // A status of 0 (no status monitor) also counts as an answer and resets the failures.
    if (status < 0) {
        // The failed read has counted once; a silent drive counts twice, and
        // a USB drive that is no longer on the bus at once as lost.
        if (drive->CommSetup.Medium == 2 && !Link->USB_Drive_Present)
            Link->Consecutive_Failures = 20;
        else
            ++Link->Consecutive_Failures;
        // What the drive last said of itself no longer holds.
        drive->Store_Status_Word(0);
    } else {
        Link->Consecutive_Failures = 0;
    }
    // The receive buffer is cleared after a good read and after a failed one.
    Link->Clear_Receive_Buffer();
    return status >= 0;
}

void TDrive_Select_Serial_Setup::Check_USB_Devices()
{
    // The drive's port and the stick by their vendor and product ids.
    const Usb_Ids ids = Usb_Ids::Load();
    // Both flags start false, so a vendor id of 0, a libusb that does not load, or a failed init
    // reports neither the drive nor the stick.
    Usb_Drive_Found = false;
    Vexil_Present = false;
    libusb_context *ctx = nullptr;
    if (ids.Vendor != 0 && k9lazy::Open(k9lazy::Usb) && libusb_init(&ctx) == 0) {
        libusb_device **list = nullptr;
        // A negative count is an error: the loop does not run and no list is freed.
        const ssize_t n = libusb_get_device_list(ctx, &list);
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device_descriptor d{};
            if (libusb_get_device_descriptor(list[i], &d) != 0 || d.idVendor != ids.Vendor)
                continue;
            Usb_Drive_Found = Usb_Drive_Found || d.idProduct == ids.Drive_Product;
            Vexil_Present = Vexil_Present || d.idProduct == ids.Stick_Product;
        }
        // The 1 also drops the list's reference to each device.
        if (n >= 0)
            libusb_free_device_list(list, 1);
        libusb_exit(ctx);
    }
    // The engine's flag and the labels follow the result: the connected labels show when the drive
    // was found, and the disconnected ones when it was not.
    Link->USB_Drive_Present = Usb_Drive_Found;
    ui->USB_CONNECTED->setVisible(Usb_Drive_Found);
    ui->USB_CONNECTED2->setVisible(Usb_Drive_Found);
    ui->USB_CONNECTED3->setVisible(!Usb_Drive_Found);
    ui->USB_DISCONNECTED->setVisible(!Usb_Drive_Found);
    ui->VEXIL_FOUND->setVisible(Vexil_Present);
    // A USB link whose drive has gone is closed, and the closing takes the project's drives
    // offline through Link_Closed.
    if (!Usb_Drive_Found && Link->Active_Comm_Setup.Medium == 2)
        Link->Close_Link();
}

bool TDrive_Select_Serial_Setup::Check_Usb_Vendor()
{
    if (Usb_Ids::Load().Vendor != 0)
        return true;
    Message_Box(this, QMessageBox::Warning, Usb_Ids::Vendor_Unset_Message(), QMessageBox::Ok);
    return false;
}

bool TDrive_Select_Serial_Setup::USB_Drive_Present() const { return Usb_Drive_Found; }

void TDrive_Select_Serial_Setup::MainPageChange()
{
    // OK and Scan Drive work only on the drive selection page.
    const bool selection = MainPage->currentWidget() == DriveSelectionPage;
    OKButton->setEnabled(selection);
    ScanDrive->setEnabled(selection);
    // E.g. port ttyUSB0 with address 1F shows "[ttyUSB0 :1F]".
    lblComsetup->setText(QStringLiteral("[%1 :%2]").arg(Comport_Selection->currentText(), Comm_Address_Selection->text()));
    lblUSBComsetup->setText(QStringLiteral("[%1]").arg(ui->Comm_Address_Selection2->text()));
    // The label names the connection dialled: the direct row always dials
    // the Modbus TCP port, whatever its port field holds.
    QString text, hint;
    const auto where = [](const Ethernet_Row &r, int i) {
        return QStringLiteral("%1 :%2").arg(r.IP->text(), i == 0 ? QString::number(comm_range::Direct_Port)
                                                                    : r.Port->text());
    };
    // If more than one row is checked, the last one wins. A named row shows its name, with the IP
    // and port as its tooltip; an unnamed row or the direct row shows its IP and port.
    for (int i = 0; i <= 8; ++i) {
        const Ethernet_Row r = Row_Of(this, i);
        if (!r.Select->isChecked())
            continue;
        if (i > 0 && !r.Name->text().isEmpty()) {
            text = QStringLiteral("[%1]").arg(r.Name->text());
            hint = QStringLiteral("[IP:%1]").arg(where(r, i));
        } else {
            text = QStringLiteral("[%1]").arg(where(r, i));
        }
    }
    // When no row is checked, the direct row is shown.
    if (text.isEmpty())
        text = QStringLiteral("[%1]").arg(where(Row_Of(this, 0), 0));
    lblIPAddr->setText(text);
    lblIPAddr->setToolTip(hint);
}

void TDrive_Select_Serial_Setup::Show_Setup_Tab(int tab)
{
    // Turning_Tab is true only for this call, so the currentChanged handler skips the USB vendor
    // warning. CommunicationPageChange is called directly because setCurrentIndex emits nothing
    // when the tab is already current.
    const QScopedValueRollback turning(Turning_Tab, true);
    CommunicationPage->setCurrentIndex(tab);
    CommunicationPageChange(tab);
}

void TDrive_Select_Serial_Setup::CommunicationPageChange(int tab)
{
    (tab == 1 ? SER2 : tab == 2 ? SER3 : SER1)->setChecked(true);
}

void TDrive_Select_Serial_Setup::Enable_Link_Controls(bool on)
{
    // The test and the scan run the event loop while they wait, so these controls are turned off
    // to keep the user from starting a second transaction or leaving the window in the meantime.
    for (QWidget *w : std::initializer_list<QWidget *>{TestCom, ScanDrive, Scanbutton, MainPage, OKButton, CancelButton})
        w->setEnabled(on);
}

void TDrive_Select_Serial_Setup::TestComClick()
{
    // The USB medium needs a vendor id; without one, the warning is shown and nothing runs.
    if (SER3->isChecked() && !Check_Usb_Vendor())
        return;
    Enable_Link_Controls(false);
    Build_Comm_Setup();
    // The link is closed first so that it opens on the new settings; the close sends Link_Closed.
    Link->Close_Link();
    const int32_t medium = Link->Active_Comm_Setup.Medium;
    // USB gets 25 test reads and other media 10; after read i the bar shows i*100/n, so read 5 of
    // 25 gives 20.
    const int n = medium == 2 ? 25 : 10;
    Communication_test_bar->setValue(0);
    if (!Link->Open_Link()) {
        // The code tells which medium failed to open: 6 serial, 7 Ethernet, 8 USB.
        Link->Last_Link_Error = medium == 1 ? 7 : medium == 2 ? 8 : 6;
        Link->Show_Link_Error();
    } else if (const Drive_Series_Rec *s = Series_List[DriveSeries_Combo->currentIndex() + 1];
               s && s->InvMemoAdr != 0) {
        // Series_List is indexed from 1 and the combo box from 0. The reads run only when the
        // chosen series has a nonzero InvMemoAdr, and the link stays open after the test.
        for (int i = 1; i <= n; ++i) {
            uint16_t v = 0;
            // Each read of register 0x0020 gets two tries and reports its own error; the first
            // failure empties the bar and ends the test.
            if (!Link->Read_Register(Link->Active_Comm_Setup, 0x0020, v, QStringLiteral("Drive"), 2, true)) {
                Communication_test_bar->setValue(0);
                break;
            }
            Communication_test_bar->setValue(i * 100 / n);
        }
    }
    Enable_Link_Controls(true);
}

void TDrive_Select_Serial_Setup::Scan_Message(const QString &headline, const QString &text)
{
    Scan_Message_Box(this, headline, text);
}

namespace {

// The database module's "Status" window over a scan of `series` series.
void Show_Scan_Status(int32_t series)
{
    // DDB may be absent. The status window is shown over the main window, and Process_Messages
    // paints it before the first read.
    if (DDB)
        DDB->Start_Progress(series);
    IStatusWindow &w = Status_Window();
    w.Set_Status_Label(QStringLiteral("Please wait scanning drive..."));
    w.Set_Popup_Parent(TStatusOwner::MainWindow);
    w.Show_Status();
    Process_Messages();
}

void Hide_Scan_Status()
{
    if (DDB)
        DDB->Set_Progress(0);
    Status_Window().Hide_Status();
    Process_Messages();
}

} // namespace

void TDrive_Select_Serial_Setup::ScanbuttonClick()
{
    if (SER3->isChecked() && !Check_Usb_Vendor())
        return;
    // Only fills the combo boxes with what the scan finds: nothing is saved and the window stays
    // open.
    ScanDriveSerialSetup(false);
}

void TDrive_Select_Serial_Setup::ScanDriveClick()
{
    if (SER3->isChecked() && !Check_Usb_Vendor())
        return;
    // Only a scan that identified the drive saves the settings, marks the window connected and
    // online, and closes it with Result_Select_Drive.
    if (!ScanDriveSerialSetup(false))
        return;
    Save_Comm_Settings();
    Connected = true;
    Online_checkbox->setChecked(true);
    ModalResultValue = Result_Select_Drive;
    accept();
}

bool TDrive_Select_Serial_Setup::ScanDriveSerialSetup(bool showProgress)
{
    using namespace drive_scan;
    // The controls stay off until done turns them back on, which happens on every return.
    Enable_Link_Controls(false);
    Build_Comm_Setup();
    Link->Close_Link();
    Build_Comm_Setup();
    Communication_test_bar->setValue(0);
    const auto done = [this](bool result) {
        Enable_Link_Controls(true);
        return result;
    };
    // The same codes per medium as in the link test.
    if (!Link->Open_Link()) {
        const int32_t medium = Link->Active_Comm_Setup.Medium;
        Link->Last_Link_Error = medium == 1 ? 7 : medium == 2 ? 8 : 6;
        Link->Show_Link_Error();
        return done(false);
    }
    if (showProgress)
        Show_Scan_Status(Series_Count);
    // A copy, so every read of the scan uses the record the link was opened with, even though the
    // series change below runs in between.
    const comm_setup_record rec = Link->Active_Comm_Setup;
    Identity id;
    // Series are tried from 1. A missing series, or one that Series_Matches rejects, is passed
    // over; the bar shows i*100/Series_Count.
    for (int32_t i = 1; i <= Series_Count; ++i) {
        const Drive_Series_Rec *s = Series_List[i];
        if (!s)
            continue;
        if (showProgress && DDB)
            DDB->Set_Progress(i);
        Communication_test_bar->setValue(i * 100 / Series_Count);
        if (!Series_Matches(*Link, rec, *s))
            continue;
        // Each series tried starts a fresh identity, so after the loop id holds the result of the
        // last series tried.
        id = Identity();
        id.Series = i;
        DriveSeries_Combo->setCurrentIndex(i - 1); // runs the series change
        const auto read = [&](int32_t reg, int32_t &value) {
            uint16_t v = 0;
            // No tries and no report: a failed read shows no dialog, and the scan gives its own
            // message instead.
            const bool ok = Link->Read_Register(rec, static_cast<uint16_t>(reg), v, s->DisplayName, 0, false);
            value = v;
            return ok;
        };
        int32_t v = 0;
        // A failed read ends the whole scan instead of moving on to the next series.
        if (!read(s->softwareversion_address, v)) {
            Scan_Message(Headline, QStringLiteral("Unable to scan drive software version. Please check communication "
                                                  "connection and try again."));
            break;
        }
        // Versions are numbered from 1, and 0 means none was found, so a version the series does
        // not know moves the scan on to the next series.
        for (int32_t k = 1; k <= s->VersionCount && id.Version == 0; ++k)
            if (s->Versions[k]->Version == v)
                id.Version = k;
        if (id.Version == 0)
            continue;
        SoftwareVersion_Combo->setCurrentIndex(id.Version - 1);
        const Inverter_Flash_Version_Rec *version = s->Versions[id.Version];
        if (!read(s->Invmodel_address, v)) {
            Scan_Message(Headline,
                         QStringLiteral("Unable to scan drive model. Please check communication connection and try again."));
            break;
        }
        for (int32_t k = 1; k <= version->ModelCount && id.Model == 0; ++k)
            if (version->Models[k]->kVAval == v)
                id.Model = k;
        if (id.Model == 0)
            continue;
        ModelRating_Combo->setCurrentIndex(id.Model - 1);
        // A control method address of 0 means no method is read, and the first method is taken.
        if (s->ctrlmethod_address == 0) {
            id.ControlMethod = 1;
        } else if (!read(s->ctrlmethod_address, v)) {
            Scan_Message(Headline, QStringLiteral("Unable to scan control method. Please check communication "
                                                  "connection and try again."));
            break;
        } else {
            for (int32_t k = 1; k <= s->ControlMethodCount && id.ControlMethod == 0; ++k)
                if (s->ControlMethods[k]->DataValue == v)
                    id.ControlMethod = k;
        }
        if (id.ControlMethod > 0)
            ControlMethod_Combo->setCurrentIndex(id.ControlMethod - 1);
        if (s->Initmode_address == 0) {
            id.InitMode = 1;
        } else if (!read(s->Initmode_address, v)) {
            // A failed mode read ends the scan without a message; Verdict then judges what was
            // found.
            break;
        } else {
            for (int32_t k = 1; k <= s->InitModeCount && id.InitMode <= 0; ++k)
                if (s->InitModes[k]->VerMin == v)
                    id.InitMode = k;
        }
        if (id.InitMode > 0)
            Initialization_Combo->setCurrentIndex(id.InitMode - 1);
        // Only a complete identity stops the loop; otherwise the next series is tried with a fresh
        // identity.
        if (id.ControlMethod > 0 && id.InitMode > 0)
            break;
    }
    if (showProgress)
        Hide_Scan_Status();
    // Lets pending events run before the verdict is shown.
    QCoreApplication::processEvents();
    Communication_test_bar->setValue(0);
    // In this form a method or mode that was not found fails the scan.
    if (id.InitMode == 0)
        id.InitMode = -1;
    bool result = false;
    // A non-empty verdict is shown and always fails the scan, whatever Verdict put in result.
    const QString verdict = Verdict(id, result);
    if (!verdict.isEmpty()) {
        Scan_Message(Headline, verdict);
        result = false;
    }
    return done(result);
}

bool TDrive_Select_Serial_Setup::Scan_Project_Form(int32_t slot, int32_t onlySeries, drive_scan::Identity &id,
                                                   bool showProgress, const drive_scan::Message &message)
{
    // Only project slots 1 and 2 can be scanned.
    const Drive_Prm_Array *drive = slot >= 1 && slot <= 2 ? Drive_Slot(slot) : nullptr;
    if (!drive)
        return false;
    // The callback shows the status window at position 1, sets the position on each call, and
    // hides the window at position 0; without showProgress it does nothing.
    const auto progress = [showProgress](int32_t position, int32_t maximum) {
        if (!showProgress)
            return;
        if (position == 0) { // after the last series
            Hide_Scan_Status();
            return;
        }
        if (position == 1)
            Show_Scan_Status(maximum);
        if (DDB)
            DDB->Set_Progress(position);
    };
    return drive_scan::Scan_Drive_Identity(*Link, drive->CommSetup, onlySeries, id, message, progress);
}

bool TDrive_Select_Serial_Setup::Scan_Drive_Identity(int32_t slot, drive_scan::Identity &id, bool showProgress)
{
    // Every message of the scan is shown as it comes.
    return Scan_Project_Form(slot, 0, id, showProgress,
                             [this](const QString &headline, const QString &text) { Scan_Message(headline, text); });
}

bool TDrive_Select_Serial_Setup::Scan_Drive_Identity_Current(int32_t slot, drive_scan::Identity &id,
                                                              bool showProgress)
{
    const Drive_Prm_Array *drive = slot >= 1 && slot <= 2 ? Drive_Slot(slot) : nullptr;
    // Only a drive that has a series chosen and is online is scanned here.
    if (!drive || drive->SeriesIndex <= 0 || !drive->CommSetup.Online)
        return false;
    // The scan of every series follows one that finds nothing here and
    // gives the one verdict: this scan's own is only said when it is the last.
    QString headline, text;
    const bool found = Scan_Project_Form(slot, drive->SeriesIndex, id, showProgress,
                                         [&headline, &text](const QString &h, const QString &t) {
                                             headline = h;
                                             text = t;
                                         });
    // When this scan finds nothing, its message is dropped.
    if (found && !text.isEmpty())
        Scan_Message(headline, text);
    return found;
}
