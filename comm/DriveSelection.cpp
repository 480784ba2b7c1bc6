// The drive selection page of the link dialog: the lists of series, software
// versions, ratings, control methods and initialization modes of the drive
// database, the series picture, the filling of the page from a project drive
// and the reconciling of the chosen identity with the drive.

#include "Serial.h"

#include "DataModel.h"
#include "DrvDatabase.h"
#include "Helpers.h"
#include "LinkEngine.h"
#include "PSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QSignalBlocker>

namespace {

// Series_List is 1-based and combo rows are 0-based, so row 0 is series 1; callers check the
// result for null.
const Drive_Series_Rec *Selected_Series(const QComboBox *seriesCombo)
{
    return Series_List[seriesCombo->currentIndex() + 1];
}

// Selects entry `index` without running the change handlers; an index
// outside the list leaves nothing selected.
void Select(QComboBox *combo, int index)
{
    const QSignalBlocker quiet(combo);
    // An out-of-range index clears the selection rather than clamping: asking for row 5 of a 3-row
    // list leaves no current row.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// Replaces a combo's items without running its change handler.
void Refill(QComboBox *combo, const QStringList &items)
{
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(items);
}

} // namespace

bool TDrive_Select_Serial_Setup::Latest_Software_Preselected() const
{
    // The option's default holds until the options window exists.
    return PSetup ? PSetup->Default_Latest_Software : TSetupModel().Default_Latest_Software;
}

// A missing series record still gets an empty row so that row i-1 stays series i; the result says
// whether there is any series at all.
bool TDrive_Select_Serial_Setup::Initialize_Drive_Series()
{
    QStringList names;
    for (int i = 1; i <= Series_Count; ++i) {
        const Drive_Series_Rec *s = Series_List[i];
        names << (s ? s->DisplayName : QString());
    }
    Refill(DriveSeries_Combo, names);
    return Series_Count > 0;
}

// Null version records also keep empty rows to hold the row alignment. With the latest-software
// option the last row is selected, else the first: for four versions, row 3 or row 0, and an empty
// list selects nothing. The model list then follows unless it is held.
void TDrive_Select_Serial_Setup::Update_Software_Version_Series()
{
    QStringList items;
    const Drive_Series_Rec *series = Selected_Series(DriveSeries_Combo);
    if (series) {
        for (int i = 1; i <= series->VersionCount; ++i) {
            const Inverter_Flash_Version_Rec *v = series->Versions[i];
            if (!v) {
                items << QString();
                continue;
            }
            items << (v->Info.isEmpty() ? v->VersionText : v->VersionText + QLatin1Char(' ') + v->Info);
        }
    }
    Refill(SoftwareVersion_Combo, items);
    Select(SoftwareVersion_Combo, Latest_Software_Preselected() ? items.size() - 1 : 0);
    Update_Model_Series();
}

// Skipped while Hold_Model_Refill is set, so a caller can settle the version row first. The models
// come from the version at the current row (row r is version r+1), and the first model is
// selected.
void TDrive_Select_Serial_Setup::Update_Model_Series()
{
    if (Hold_Model_Refill)
        return;
    QStringList items;
    const Drive_Series_Rec *series = Selected_Series(DriveSeries_Combo);
    const Inverter_Flash_Version_Rec *version =
        series ? series->Versions[SoftwareVersion_Combo->currentIndex() + 1] : nullptr;
    if (version) {
        for (int i = 1; i <= version->ModelCount; ++i) {
            const Inverter_Model_Rec *m = version->Models[i];
            items << (m ? m->DisplayText : QString());
        }
    }
    Refill(ModelRating_Combo, items);
    Select(ModelRating_Combo, 0);
}

// Null method records keep empty rows so that row i-1 stays method i.
void TDrive_Select_Serial_Setup::Update_ControlMode_Series()
{
    QStringList items;
    const Drive_Series_Rec *series = Selected_Series(DriveSeries_Combo);
    if (series) {
        for (int i = 1; i <= series->ControlMethodCount; ++i) {
            const Inverter_Control_Method_Rec *c = series->ControlMethods[i];
            items << (c ? c->InitName : QString());
        }
    }
    Refill(ControlMethod_Combo, items);
    // A series whose first control method is not to be shown keeps its
    // control method: the list is there, but cannot be changed.
    const Inverter_Control_Method_Rec *first = series ? series->ControlMethods[1] : nullptr;
    ControlMethod_Combo->setEnabled(series && series->ControlMethodCount > 0 && first && first->DefaultVisible >= 1);
}

// The same rule as for control methods applies: the list can be changed only when the first mode
// exists and its DefaultVisible is 1 or more.
void TDrive_Select_Serial_Setup::Update_InitMode_Series()
{
    QStringList items;
    const Drive_Series_Rec *series = Selected_Series(DriveSeries_Combo);
    if (series) {
        for (int i = 1; i <= series->InitModeCount; ++i) {
            const Inverter_Initmode_Rec *m = series->InitModes[i];
            items << (m ? m->InitName : QString());
        }
    }
    Refill(Initialization_Combo, items);
    const Inverter_Initmode_Rec *first = series ? series->InitModes[1] : nullptr;
    Initialization_Combo->setEnabled(series && series->InitModeCount > 0 && first && first->DefaultVisible >= 1);
}

// Falls back to row 0, then picks the first method whose DefaultValue is not negative and equals
// its DataValue. The loop stops at the shorter of the record count and the list length.
void TDrive_Select_Serial_Setup::Set_ControlMode_Default()
{
    Select(ControlMethod_Combo, 0);
    const Drive_Series_Rec *series = Selected_Series(DriveSeries_Combo);
    if (!series)
        return;
    for (int i = 1; i <= series->ControlMethodCount && i <= ControlMethod_Combo->count(); ++i) {
        const Inverter_Control_Method_Rec *c = series->ControlMethods[i];
        if (c && c->DefaultValue >= 0 && c->DefaultValue == c->DataValue) {
            Select(ControlMethod_Combo, i - 1);
            return;
        }
    }
}

// Same as the control method default, with the mode's VerMin as the value compared.
void TDrive_Select_Serial_Setup::Set_InitMode_Default()
{
    Select(Initialization_Combo, 0);
    const Drive_Series_Rec *series = Selected_Series(DriveSeries_Combo);
    if (!series)
        return;
    for (int i = 1; i <= series->InitModeCount && i <= Initialization_Combo->count(); ++i) {
        const Inverter_Initmode_Rec *m = series->InitModes[i];
        if (m && m->DefaultValue >= 0 && m->DefaultValue == m->VerMin) {
            Select(Initialization_Combo, i - 1);
            return;
        }
    }
}

void TDrive_Select_Serial_Setup::Update_Drive_Image()
{
    const Drive_Series_Rec *series = Selected_Series(DriveSeries_Combo);
    QPixmap picture;
    if (series && !series->Drive_Image_Link.isEmpty()) {
        // The database names the picture the Windows way; it lies in the
        // program folder, and only a picture there is shown: a name that
        // leads out of it (".." or a link) reads nothing.
        QString link = series->Drive_Image_Link;
        link.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // canonicalPath is empty when the folder does not exist, and then no picture is shown.
        const QString folder = QDir(Program_Folder).canonicalPath();
        // canonicalFilePath resolves ".." and links and is empty for a missing file, so the prefix
        // test sees where the name really leads: "img/a.png" passes, "../a.png" does not.
        const QString file = QFileInfo(folder + QLatin1Char('/') + link).canonicalFilePath();
        const bool inside = !folder.isEmpty() && !QDir::isAbsolutePath(link) &&
                            file.startsWith(folder + QLatin1Char('/'));
        if (inside && QFileInfo(file).isFile() && picture.load(file)) {
            // Larger pictures are scaled down to the picture panel's room.
            const QSize room(180, 220);
            // A 360x220 picture becomes 180x110; one that fits within 180x220 keeps its size.
            if (picture.width() > room.width() || picture.height() > room.height())
                picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            DriveImage->setPixmap(picture);
        } else {
            // A failed load is discarded so the placeholder shows instead.
            picture = QPixmap();
        }
    }
    // With no picture, the label is cleared and the NoImage placeholder takes its place.
    const bool shown = !picture.isNull();
    if (!shown)
        DriveImage->clear();
    DriveImage->setVisible(shown);
    NoImage->setVisible(!shown);
}

void TDrive_Select_Serial_Setup::DriveSeries_ComboPropertiesChange()
{
    // Ignored while Load_Drive_Comm_Setup fills the page; that routine sets each list itself.
    if (Drive_Loading)
        return;
    Update_Drive_Image();
    // The version list selects its entry first; the models follow that entry.
    Hold_Model_Refill = true;
    Update_Software_Version_Series();
    Hold_Model_Refill = false;
    // The models are built once, from the version row just selected.
    Update_Model_Series();
    Update_ControlMode_Series();
    Set_ControlMode_Default();
    Update_InitMode_Series();
    Set_InitMode_Default();
}

void TDrive_Select_Serial_Setup::SoftwareVersion_ComboPropertiesChange()
{
    if (Drive_Loading)
        return;
    Update_Model_Series();
    Update_ControlMode_Series();
    Set_ControlMode_Default();
    Update_InitMode_Series();
    Set_InitMode_Default();
}

QString TDrive_Select_Serial_Setup::Mismatch_Question()
{
    return QStringLiteral("The program drive setup currently does not match the setup of the drive connected, "
                          "would you like to change the program setup to match the drive?\n\n"
                          "Note: Parameters related to the drive setup will automatically be changed.");
}

// Returns -1 when the row is invalid, the dialog is left without Result_Select_Drive, or the
// mismatch question is cancelled. It returns 1 when series or version changed, or when applying
// the new selections failed. It returns 2 when the drive keeps series and version and the rest
// matches or is accepted. quiet skips the dialog and takes the page as it stands.
int TDrive_Select_Serial_Setup::Change_drive_setup(int32_t row, bool quiet)
{
    Edit_Row = row;
    // Only rows 1 through DriveCount name a drive.
    Drive_Prm_Array *drive = row >= 1 && row <= Drives.DriveCount ? Drive_Slot(row) : nullptr;
    if (!drive) {
        Message_Box(this, QMessageBox::Information,
                    QStringLiteral("Invalid drive selection record, serial setup currently unavailable!"),
                    QMessageBox::Ok);
        return -1;
    }
    if (!quiet) {
        exec();
        if (ModalResultValue != Result_Select_Drive)
            return -1;
    }
    // Combo rows are 0-based and drive indexes 1-based, so an empty selection gives 0.
    const int32_t series = DriveSeries_Combo->currentIndex() + 1;
    const int32_t version = SoftwareVersion_Combo->currentIndex() + 1;
    const int32_t model = ModelRating_Combo->currentIndex() + 1;
    const int32_t controlMethod = ControlMethod_Combo->currentIndex() + 1;
    const int32_t initMode = Initialization_Combo->currentIndex() + 1;

    // Whatever the identity comes to, the window's link settings become the
    // drive's.
    const auto applied = [this, row](int result) {
        Apply_Comm_Setup(row);
        return result;
    };
    // A new series or version replaces the whole identity without a question.
    if (series != drive->SeriesIndex || version != drive->VersionIndex) {
        drive->SeriesIndex = series;
        drive->VersionIndex = version;
        drive->ControlMethodIndex = controlMethod;
        drive->InitModeIndex = initMode;
        drive->ModelIndex = model;
        return applied(1);
    }
    // Nothing differs, so the drive is left as it is.
    if (model == drive->ModelIndex && initMode == drive->InitModeIndex && controlMethod == drive->ControlMethodIndex)
        return applied(2);

    switch (Message_Box(this, QMessageBox::Question, Mismatch_Question(),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: {
        // Each selection runs the dependencies of its parameter; the first
        // that fails ends them and the drive's data is built anew.
        const bool ok = DDB && DDB->Set_Init_Mode(row, initMode) && DDB->Set_Control_Method(row, controlMethod) &&
                        DDB->Set_Drive_Model(row, model);
        // Full success returns 2; a failed dependency returns 1, as for a new series or version.
        return applied(ok ? 2 : 1);
    }
    case QMessageBox::No:
        return applied(2);
    // Cancel, or any other answer, takes the drive offline both on the page and in its record,
    // still applies the link settings, and returns -1.
    default:
        Online_checkbox->setChecked(false);
        drive->CommSetup.Online = 0;
        return applied(-1);
    }
}

// Drive_Loading keeps the series and version handlers from acting while the page is filled; the
// picture is drawn once at the end, after the flag is cleared.
void TDrive_Select_Serial_Setup::Load_Drive_Comm_Setup(int32_t row)
{
    const Drive_Prm_Array *drive = row >= 1 && row <= Drives.DriveCount ? Drive_Slot(row) : nullptr;
    if (!drive) {
        Message_Box(this, QMessageBox::Critical, QStringLiteral("ERROR : Invalid reference drive network!"),
                    QMessageBox::Ok);
        return;
    }
    Drive_Loading = true;
    if (drive->SeriesIndex > 0) {
        // Each list is refilled only where the window differs from the drive.
        if (DriveSeries_Combo->currentIndex() != drive->SeriesIndex - 1 ||
            DriveSeries_Combo->count() != Series_Count) {
            Initialize_Drive_Series();
            Select(DriveSeries_Combo, drive->SeriesIndex - 1);
            Update_Software_Version_Series();
            Update_ControlMode_Series();
            Select(ControlMethod_Combo, drive->ControlMethodIndex - 1);
            Update_InitMode_Series();
            Select(Initialization_Combo, drive->InitModeIndex - 1);
        }
        if (SoftwareVersion_Combo->currentIndex() != drive->VersionIndex - 1) {
            // The hold keeps the version refill from building models for the preselected row; the
            // drive's version is selected first and the models are built from it.
            Hold_Model_Refill = true;
            Update_Software_Version_Series();
            Hold_Model_Refill = false;
            Select(SoftwareVersion_Combo, drive->VersionIndex - 1);
            Update_Model_Series();
            Select(ModelRating_Combo, drive->ModelIndex - 1);
        }
        // Each later check catches a difference the earlier ones left. A drive with the same
        // series and version but another model, for example, refills only the model list.
        if (ModelRating_Combo->currentIndex() != drive->ModelIndex - 1) {
            Update_Model_Series();
            Select(ModelRating_Combo, drive->ModelIndex - 1);
        }
        if (ControlMethod_Combo->currentIndex() != drive->ControlMethodIndex - 1) {
            Update_ControlMode_Series();
            Select(ControlMethod_Combo, drive->ControlMethodIndex - 1);
        }
        if (Initialization_Combo->currentIndex() != drive->InitModeIndex - 1) {
            Update_InitMode_Series();
            Select(Initialization_Combo, drive->InitModeIndex - 1);
        }
    } else {
        // A drive without a series gets the first series, its preselected version, and the default
        // control method and initialization mode.
        Initialize_Drive_Series();
        Select(DriveSeries_Combo, 0);
        Update_Software_Version_Series();
        Update_ControlMode_Series();
        Set_ControlMode_Default();
        Update_InitMode_Series();
        Set_InitMode_Default();
    }
    // The link half: the drive's own settings, or the stored ones for a
    // drive whose settings were never set.
    Link->Active_Comm_Setup = drive->CommSetup;
    MainPageChange();
    // A negative Medium marks a drive whose settings were never set.
    if (drive->CommSetup.Medium < 0) {
        Load_Comm_Settings();
    } else {
        // The settings come from the record together with the controls' current values. The medium
        // name is rebuilt from them, and the register offset is -1 when the medium is 1 and 0
        // otherwise.
        Comm_Settings s = Settings_From_Record(drive->CommSetup, Read_Controls());
        Write_Controls(s);
        Link->Active_Comm_Setup.MediumName = ::Build_Comm_Setup(s, drive->CommSetup).MediumName;
        Link->Active_Comm_Setup.Protocol = s.Medium;
        Link->Active_Comm_Setup.RegisterOffset = s.Medium == 1 ? -1 : 0;
    }
    MainPageChange();
    Drive_Loading = false;
    Update_Drive_Image();
}
