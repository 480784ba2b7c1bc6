/*
 * Builds the disclaimer dialog and keeps its "ShowDisclaimer" setting. The constructor wires both
 * buttons and makes the settings object through FormCreate. Each showing ticks the check box again
 * and sets the feedback link. Every close, whether by either button or the title bar, writes the
 * check box through closeEvent. The second button only marks the dialog as not accepted before
 * closing.
 */
#include "InfoBox.h"
#include "ui_TDisclaimerInformation.h"

#include "ProgramInfo.h"
#include "WindowConventions.h"
#include "uLink.h"
#include "uReg.h"

#include <QCloseEvent>

TDisclaimerInformation *DisclaimerInformation = nullptr;

TDisclaimerInformation::TDisclaimerInformation(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TDisclaimerInformation>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("DisclaimerInformation"));
    Set_Fixed_Dialog(this, QStringLiteral("Disclaimer"), TTitleButtons::Close, size());
    Set_Dialog_Keys(this, ui->CloseB, {});
    connect(ui->CloseB, &QPushButton::clicked, this, &TDisclaimerInformation::AcceptClick);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TDisclaimerInformation::CANCELClick);
    FormCreate();
}

TDisclaimerInformation::~TDisclaimerInformation()
{
    // The global pointer is cleared only when it names this dialog, so freeing any other instance
    // leaves it pointing where it was.
    if (DisclaimerInformation == this)
        DisclaimerInformation = nullptr;
}

QCheckBox *TDisclaimerInformation::ShowDialog() const
{
    return ui->ShowDialog;
}

TLink *TDisclaimerInformation::FeedbackLink1() const
{
    return ui->FeedbackLink1;
}

void TDisclaimerInformation::FormCreate()
{
    accepted_ = true;
    REGIST = std::make_unique<TReg>(QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP"));
}

void TDisclaimerInformation::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TDisclaimerInformation::FormShow()
{
    REGIST->Path = QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP");
    // Each showing starts ticked; the stored value is never read back here, so unticking the box
    // and then closing is the only way false gets stored.
    ui->ShowDialog->setChecked(true);
    ui->FeedbackLink1->URL = program_info::Feedback_Mail_Url();
    // The window opens on its default button, not on the link above it that
    // Return would open.
    ui->CloseB->setFocus();
}

void TDisclaimerInformation::Write_Show_Setting()
{
    REGIST->WriteBool(QStringLiteral("PRG"), QStringLiteral("ShowDisclaimer"), ui->ShowDialog->isChecked());
}

void TDisclaimerInformation::AcceptClick()
{
    Write_Show_Setting();
    close();
}

void TDisclaimerInformation::CANCELClick()
{
    accepted_ = false;
    close();
}

void TDisclaimerInformation::closeEvent(QCloseEvent *event)
{
    Write_Show_Setting();
    QDialog::closeEvent(event);
}
