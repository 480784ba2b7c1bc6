#pragma once
// The link dialog "Drive Selection": the one window through which a project
// drive's identity (series, software version, rating, control method and
// initialization mode) is chosen and reconciled with the drive in the
// project. One instance, created when first needed and kept until the end.

#include "CommSettings.h"
#include "DriveScan.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPair>
#include <QMessageBox>
#include <QString>
#include <cstdint>
#include <functional>
#include <future>
#include <vector>

class Link_Engine;
struct udev;
struct udev_monitor;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace Ui {
class TDrive_Select_Serial_Setup;
}

class TDrive_Select_Serial_Setup : public QDialog {
    Q_OBJECT

public:
    explicit TDrive_Select_Serial_Setup(QWidget *parent = nullptr);
    ~TDrive_Select_Serial_Setup() override;

    // Dialog results.
    static constexpr int Result_Select_Drive = 1;
    static constexpr int Result_Cancelled = 2;

    // Shows the dialog for project drive `row` (unless quiet) and brings the
    // drive's identity in line with the chosen one:
    //  -1 cancelled (the dialog was not closed with "Select Drive", or the
    //     mismatch question was cancelled), or `row` is not a project drive;
    //   1 the series or software version changed: the identity was taken
    //     from the combos, or a selection failed after "Yes"; the drive's
    //     data must be built anew;
    //   2 the identity is kept, or was changed in place.
    int Change_drive_setup(int32_t row, bool quiet);
    // Fills the window from project drive `row` (its identity).
    void Load_Drive_Comm_Setup(int32_t row);

    // The lists of the drive selection page.
    bool Initialize_Drive_Series();        // false when the database has no series
    void Update_Software_Version_Series(); // also the model list, unless held off
    void Update_Model_Series();
    void Update_ControlMode_Series();
    void Update_InitMode_Series();
    void Set_ControlMode_Default();
    void Set_InitMode_Default();
    void Update_Drive_Image();

    // Change handlers of the series and version combos.
    void DriveSeries_ComboPropertiesChange();
    void SoftwareVersion_ComboPropertiesChange();

    void FormShow();
    void OKButtonClick();
    void CancelButtonClick();
    // The help topic of the window, through Help_Hook.
    void HelpButtonClick();
    // The program's help for a topic; set by the program.
    std::function<void(const QString &topic)> Help_Hook;

    int Dialog_Result() const { return ModalResultValue; }
    int32_t Drive_Row() const { return Edit_Row; }

    // The question asked when only the rating, control method or
    // initialization mode differ from the project drive.
    static QString Mismatch_Question();

    // The program's message dialogs as this window shows them; replaceable
    // so that tests can answer them. Returns the button chosen.
    static std::function<QMessageBox::StandardButton(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                                     QMessageBox::StandardButtons buttons)>
        Message_Box;

    // The drive link: every register transfer of the program goes through it.
    Link_Engine *Link = nullptr;

    // --- Link settings (the communication half of the window) -------------
    // The system's serial ports; a device path may also be typed.
    void Fill_Comport_List();
    Comm_Settings Read_Controls() const;
    void Write_Controls(const Comm_Settings &s);
    // Active_Comm_Setup from the controls, and the response watchdog for it.
    void Build_Comm_Setup();
    // Build_Comm_Setup, then the drive `row` takes the link settings.
    void Apply_Comm_Setup(int32_t row);
    void Save_Comm_Settings();
    void Load_Comm_Settings();
    // Link quality in percent, every 500 ms from the main window; closes the
    // link when it falls to nothing.
    int Link_Quality(int32_t row);
    // One poll of an online drive that is otherwise idle: a status read
    // without dialog; a failure counts towards the link quality and clears
    // the stored status. User input waits while it runs. False when the
    // drive did not answer.
    bool Drive_Heartbeat(int32_t row);
    // The drive's USB port and the stick on the bus.
    void Check_USB_Devices();
    // False, after telling the user so, when no USB vendor id is set.
    bool Check_Usb_Vendor();
    bool USB_Drive_Present() const;
    bool Vexil_Present = false;

    // Pages and buttons.
    void MainPageChange();
    void Show_Setup_Tab(int tab); // 0 serial, 1 Ethernet, 2 USB
    void CommunicationPageChange(int tab);
    void TestComClick();
    void ScanbuttonClick();
    void ScanDriveClick();

    // --- Drive identification scan -----------------------------------------
    // The dialog form: opens the link on the window's settings and puts the
    // drive's identity into the five combos.
    bool ScanDriveSerialSetup(bool showProgress);
    // The project form, over every series or the drive's own series only.
    // The transfers try the drive's own series first and, when it finds
    // nothing, every series: the first keeps its verdict unless it is the
    // last word (a drive found), so that the user reads one message.
    bool Scan_Drive_Identity(int32_t slot, drive_scan::Identity &id, bool showProgress);
    bool Scan_Drive_Identity_Current(int32_t slot, drive_scan::Identity &id, bool showProgress);
    // Set by "Connect to Drive / Go Online" when it went online.
    bool Went_Online() const { return Connected; }

    // --- Parameter stick ----------------------------------------------------
    // Selects the stick's port (by its description) and, with force, the
    // serial link at 9600 baud; only with the option on, the stick present
    // and the drive not online.
    void SetVexilComport(bool force);
    // Reads the stick's image and selects the identity it names in the five
    // combos; false after its own message.
    bool ScanAndReadVexilSetup(QByteArray &image, bool showProgress);
    // The system's serial ports: name and description; replaceable for tests.
    static std::function<QList<QPair<QString, QString>>()> Port_Descriptions;
    // The device paths of the system's serial ports, sorted; replaceable for tests.
    static std::function<QStringList()> Port_Paths;

    // The messages of the drive scan (headline, text, a Close button);
    // replaceable so that the program shows them its way and tests read them.
    static std::function<void(QWidget *parent, const QString &headline, const QString &text)> Scan_Message_Box;

    // Published controls.
    QTabWidget *MainPage = nullptr;
    QWidget *DriveSelectionPage = nullptr;
    QComboBox *DriveSeries_Combo = nullptr;
    QComboBox *SoftwareVersion_Combo = nullptr;
    QComboBox *ModelRating_Combo = nullptr;
    QComboBox *ControlMethod_Combo = nullptr;
    QComboBox *Initialization_Combo = nullptr;
    QLabel *DriveImage = nullptr;
    QLabel *NoImage = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QWidget *CommunicationSetupPage = nullptr;
    QTabWidget *CommunicationPage = nullptr;
    QRadioButton *SER1 = nullptr;
    QRadioButton *SER2 = nullptr;
    QRadioButton *SER3 = nullptr;
    QCheckBox *Online_checkbox = nullptr;
    QPushButton *ScanDrive = nullptr;
    QPushButton *Scanbutton = nullptr;
    QPushButton *TestCom = nullptr;
    QProgressBar *Communication_test_bar = nullptr;
    QComboBox *Comport_Selection = nullptr;
    QLineEdit *Comm_Address_Selection = nullptr;
    QLabel *lblComsetup = nullptr;
    QLabel *lblIPAddr = nullptr;
    QLabel *lblUSBComsetup = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool Latest_Software_Preselected() const;
    void Setup_Link_Controls();
    void Check_Field(QLineEdit *edit, Field_Check (*check)(const QString &));
    void Enable_Link_Controls(bool on);
    void Scan_Message(const QString &headline, const QString &text);
    bool Scan_Project_Form(int32_t slot, int32_t onlySeries, drive_scan::Identity &id, bool showProgress,
                           const drive_scan::Message &message);

    Ui::TDrive_Select_Serial_Setup *ui;
    int ModalResultValue = Result_Cancelled;
    int32_t Edit_Row = 1;
    // Holds off the combos' change handlers while the window is filled from
    // a project drive.
    bool Drive_Loading = false;
    // Holds off refilling the model list while the version list is rebuilt.
    bool Hold_Model_Refill = false;
    // The medium last read from or written to the settings store.
    int32_t Saved_Medium = 0;
    bool Connected = false;
    // The project drives the last close of the link took offline.
    std::vector<int32_t> Rows_Taken_Offline;
    bool Checking_Field = false;
    // The window turns the setup tab itself (not the user).
    bool Turning_Tab = false;
    // The system's notice of plugged and unplugged devices.
    struct udev *Udev = nullptr;
    struct udev_monitor *Device_Monitor = nullptr;
    void Watch_Devices();
    void Device_Change();
    void Refresh_Port_List();
    // The first list of serial ports is read beside the start-up (reading
    // the system's devices takes a while) and put in once it is there, or as
    // soon as anything needs the list or the port chosen in it.
    mutable std::future<QStringList> Port_Scan;
    void Finish_Port_Scan() const;
    void Put_Port_List(const QStringList &ports) const;
    bool Usb_Drive_Found = false;
};

extern TDrive_Select_Serial_Setup *Drive_Select_Serial_Setup;
