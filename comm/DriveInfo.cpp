/*
 * Shows what a drive scan found in a fixed-size dialog and keeps its check box as a stored option.
 * ShowDriveInformation returns at once when PSetup exists and the option is off; otherwise it
 * fills four labels and runs the dialog modally. Every close passes through done, which writes the
 * box's state to the settings and to PSetup.
 */
#include "DriveInfo.h"
#include "ui_TDriveInformation.h"

#include "PSetup.h"
#include "WindowConventions.h"
#include "uReg.h"

TDriveInformation *DriveInformation = nullptr;

TDriveInformation::TDriveInformation(QWidget *parent) : QDialog(parent), ui(new Ui::TDriveInformation)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("DriveInformation"));
    Set_Fixed_Dialog(this, QStringLiteral("Drive Scanning Results"), TTitleButtons::Close, QSize(420, 200), true);
    Set_Dialog_Keys(this, ui->CloseButton, {ui->CloseButton});
    Lbl_001 = ui->Lbl_001;
    Lbl_002 = ui->Lbl_002;
    Lbl_003 = ui->Lbl_003;
    Lbl_004 = ui->Lbl_004;
    ShowDialog = ui->ShowDialog;
    CloseButton = ui->CloseButton;
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

TDriveInformation::~TDriveInformation()
{
    // The global is cleared only when it points at this dialog, so deleting another instance
    // leaves it intact.
    if (DriveInformation == this)
        DriveInformation = nullptr;
    delete ui;
}

void TDriveInformation::ShowDriveInformation(const QString &series, const QString &version, const QString &model,
                                             const QString &controlMethod)
{
    // Without PSetup the dialog is always shown.
    if (PSetup && !PSetup->Show_Scan_Information)
        return;
    Lbl_001->setText(series);
    Lbl_002->setText(version);
    Lbl_003->setText(model);
    Lbl_004->setText(controlMethod);
    CloseButton->setFocus();
    exec();
}

void TDriveInformation::FormClose()
{
    TReg reg(QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP"));
    reg.WriteBool(QStringLiteral("PRG"), QStringLiteral("L12"), ShowDialog->isChecked());
    if (PSetup)
        PSetup->Show_Scan_Information = ShowDialog->isChecked();
}

void TDriveInformation::done(int result)
{
    // Every way of closing (button, Escape, close box) stores the choice.
    FormClose();
    QDialog::done(result);
}
