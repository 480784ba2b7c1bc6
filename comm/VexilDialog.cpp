// The link dialog's part in reading the parameter stick: the stick's port
// and serial settings, and the read that puts the identity the stick names
// into the drive selection page.

#include "Serial.h"
#include "ui_TDrive_Select_Serial_Setup.h"

#include "LinkEngine.h"
#include "NetMedia.h"
#include "PSetup.h"
#include "ParameterTransfer.h"
#include "StatusProgress.h"
#include "VexilLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

// The default lists every port k9net::Serial_Ports reports as a location/description pair, in that
// order; tests may assign another function.
std::function<QList<QPair<QString, QString>>()> TDrive_Select_Serial_Setup::Port_Descriptions = [] {
    QList<QPair<QString, QString>> ports;
    for (const k9net::TPort_Info &p : k9net::Serial_Ports())
        ports.append({p.Location, p.Description});
    return ports;
};

namespace {

// The stick's port shows its model code in its description.
const QString Stick_Model = QStringLiteral("KRTX-604");
// An item index into the baud-rate combo, not a rate.
constexpr int Baud_9600 = 2;

} // namespace

void TDrive_Select_Serial_Setup::SetVexilComport(bool force)
{
    // Without a setup object, the option falls back to the default of a freshly built TSetupModel.
    const bool option = PSetup ? PSetup->Vexil_Auto_Setup : TSetupModel().Vexil_Auto_Setup;
    const bool beyond = Edit_Row > Drives.DriveCount;
    // The function proceeds only when the option is on and the stick is present. The row must also
    // be beyond the project drives, or the online box must be unchecked. Example: Edit_Row 3 with
    // DriveCount 2 proceeds even while online is checked.
    if (!option || !Vexil_Present || !(beyond || !Online_checkbox->isChecked()))
        return;
    // The port combo must hold its list before a port can be matched in it.
    Finish_Port_Scan();
    // Names are compared case-insensitively. The outer loop does not stop, so when several ports
    // carry the stick's model code, the last one listed stays selected.
    for (const auto &[name, description] : Port_Descriptions()) {
        if (!description.contains(Stick_Model))
            continue;
        for (int i = 0; i < Comport_Selection->count(); ++i)
            if (Comport_Selection->itemText(i).toUpper() == name.toUpper()) {
                Comport_Selection->setCurrentIndex(i);
                break;
            }
    }
    // Without force, the baud rate is touched only when the first medium button is already on.
    if (!force && !SER1->isChecked())
        return;
    ui->Baudrate_Selection->setCurrentIndex(Baud_9600);
    if (force) {
        SER1->setChecked(true);
        SER2->setChecked(false);
        SER3->setChecked(false);
    }
    // Active_Comm_Setup is rebuilt from the new port and baud before the page is updated.
    Build_Comm_Setup();
    MainPageChange();
}

bool TDrive_Select_Serial_Setup::ScanAndReadVexilSetup(QByteArray &image, bool showProgress)
{
    // Emptied first, so every false return leaves the caller with no image.
    image.clear();
    Build_Comm_Setup();
    // The link is closed before SetVexilComport changes the port and rate under it. If that call
    // returns early, the settings built just above stand.
    Link->Close_Link();
    SetVexilComport(true);
    const QString refusal = vexil::Medium_Refusal(Link->Active_Comm_Setup);
    if (!refusal.isEmpty()) {
        Scan_Message(QStringLiteral("Vexil (KRTX604) Project"), refusal);
        return false;
    }
    if (!Link->Open_Link()) {
        const int32_t medium = Link->Active_Comm_Setup.Medium;
        // The error code follows the medium: 1 gives 7, 2 gives 8, any other gives 6.
        Link->Last_Link_Error = medium == 1 ? 7 : medium == 2 ? 8 : 6;
        Link->Show_Link_Error();
        Enable_Link_Controls(true);
        return false;
    }
    IStatusWindow &status = Status_Window();
    if (showProgress) {
        // A range of 39 matches the number of blocks in vexil::Read_Schedule.
        status.Set_Bar_Range(0, 39);
        status.Set_Bar_Position(0);
        status.Set_Status_Label(QStringLiteral("Reading data from Vexil..."));
        status.Set_Popup_Parent(TStatusOwner::MainWindow);
        status.Show_Status();
    }
    QByteArray read;
    const bool ok = vexil::Read_Vexil_Image(*Link, read, [&](int step) {
        if (showProgress)
            status.Set_Bar_Position(step);
        // Events are processed even without a progress window, so the rest of the window keeps
        // responding during the read.
        Process_Messages();
    });
    if (showProgress)
        status.Hide_Status();
    if (!ok)
        return false;
    drive_scan::Identity id;
    const QString verdict = Parameter_Transfer::Vexil_Identity(read, id);
    if (verdict == QStringLiteral("Vexil Data Error")) {
        Message_Box(this, QMessageBox::Information, verdict, QMessageBox::Ok);
        return false;
    }
    if (!verdict.isEmpty()) {
        Scan_Message(QStringLiteral("Vexil (KRTX604) Project"), verdict);
        return false;
    }
    // Combo indexes are the identity fields minus one; for example, series 3 selects index 2.
    // Drive_Loading silences the change handlers while the series list is rebuilt, and the series
    // handler is then run once by hand.
    Drive_Loading = true;
    Initialize_Drive_Series();
    DriveSeries_Combo->setCurrentIndex(id.Series - 1);
    Drive_Loading = false;
    DriveSeries_ComboPropertiesChange();
    // This order matters: each handler refills the lists below it, so the model, control and
    // initialization indexes are set only after the version handler has run.
    SoftwareVersion_Combo->setCurrentIndex(id.Version - 1);
    SoftwareVersion_ComboPropertiesChange();
    ModelRating_Combo->setCurrentIndex(id.Model - 1);
    ControlMethod_Combo->setCurrentIndex(id.ControlMethod - 1);
    Initialization_Combo->setCurrentIndex(id.InitMode - 1);
    Enable_Link_Controls(true);
    // The image is handed out only once the identity has been put into the combos.
    image = read;
    return true;
}
