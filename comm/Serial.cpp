// The link dialog as a window: creation, showing and the buttons.

#include "Serial.h"

#include "UdevCalls.h"
#include "ui_TDrive_Select_Serial_Setup.h"

#include "DataModel.h"
#include "LinkEngine.h"
#include "MessageBoxes.h"
#include "WindowConventions.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>


TDrive_Select_Serial_Setup *Drive_Select_Serial_Setup = nullptr;

std::function<QMessageBox::StandardButton(QWidget *, QMessageBox::Icon, const QString &, QMessageBox::StandardButtons)>
    TDrive_Select_Serial_Setup::Message_Box =
        [](QWidget *parent, QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons) {
            return Show_Message_Box(parent, icon, Message_Box_Caption(icon), text, buttons);
        };

TDrive_Select_Serial_Setup::TDrive_Select_Serial_Setup(QWidget *parent)
    : QDialog(parent), ui(new Ui::TDrive_Select_Serial_Setup)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Drive_Select_Serial_Setup"));
    Link = new Link_Engine(this);
    MainPage = ui->MainPage;
    DriveSelectionPage = ui->DriveSelectionPage;
    DriveSeries_Combo = ui->DriveSeries_Combo;
    SoftwareVersion_Combo = ui->SoftwareVersion_Combo;
    ModelRating_Combo = ui->ModelRating_Combo;
    ControlMethod_Combo = ui->ControlMethod_Combo;
    Initialization_Combo = ui->Initialization_Combo;
    DriveImage = ui->DriveImage;
    NoImage = ui->NoImage;
    OKButton = ui->OKButton;
    CancelButton = ui->CancelButton;

    // Fixed lists: the user picks, never types.
    for (QComboBox *c : {DriveSeries_Combo, SoftwareVersion_Combo, ModelRating_Combo, ControlMethod_Combo,
                         Initialization_Combo}) {
        c->setEditable(false);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(40);
    }
    DriveImage->setVisible(false);
    Initialization_Combo->setEnabled(false);

    connect(DriveSeries_Combo, &QComboBox::currentIndexChanged, this,
            [this] { DriveSeries_ComboPropertiesChange(); });
    connect(SoftwareVersion_Combo, &QComboBox::currentIndexChanged, this,
            [this] { SoftwareVersion_ComboPropertiesChange(); });
    connect(OKButton, &QPushButton::clicked, this, &TDrive_Select_Serial_Setup::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TDrive_Select_Serial_Setup::CancelButtonClick);
    Setup_Link_Controls();
    Set_Fixed_Dialog(this, QStringLiteral("Drive Selection"));
    Set_Dialog_Keys(this, OKButton, {CancelButton});
}

TDrive_Select_Serial_Setup::~TDrive_Select_Serial_Setup()
{
    Finish_Port_Scan();
    Save_Comm_Settings();
    if (Device_Monitor)
        udev_monitor_unref(Device_Monitor);
    if (Udev)
        udev_unref(Udev);
    delete ui;
}

void TDrive_Select_Serial_Setup::showEvent(QShowEvent *event)
{
    // A window restored by the system is not shown anew.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TDrive_Select_Serial_Setup::FormShow()
{
    Finish_Port_Scan();
    // Closing the window any other way than "Select Drive" is a cancel.
    ModalResultValue = Result_Cancelled;
    Connected = false;
    Hold_Model_Refill = false;
    MainPage->setCurrentWidget(DriveSelectionPage);
    Load_Drive_Comm_Setup(Edit_Row);
    SetVexilComport(false);
    DriveSeries_Combo->setFocus();
}

void TDrive_Select_Serial_Setup::OKButtonClick()
{
    Online_checkbox->setChecked(false);
    Link->Close_Link();
    ModalResultValue = Result_Select_Drive;
    Save_Comm_Settings();
    accept();
}

void TDrive_Select_Serial_Setup::CancelButtonClick()
{
    ModalResultValue = Result_Cancelled;
    reject();
}

void TDrive_Select_Serial_Setup::HelpButtonClick()
{
    if (Help_Hook)
        Help_Hook(QStringLiteral("Establish_Communication"));
}
