/*
 * Runs the about box, which shows the version, the web address and a list of valid database
 * revisions, and opens the revision history. The constructor fills the revision list once. Each
 * show refreshes the texts, selects the first revision again and focuses Close.
 */
#include "AboutProgram.h"
#include "ui_TAboutBox.h"

#include "DataModel.h"
#include "Pictures.h"
#include "ProgramInfo.h"
#include "REVHIS.h"
#include "Startup.h"
#include "WindowConventions.h"
#include "uLink.h"

// Set elsewhere; the destructor clears it only while it points to this box.
TAboutBox *AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TAboutBox>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("AboutBox"));
    Set_Fixed_Dialog(this, QStringLiteral("About..."), TTitleButtons::Close, size());
    // Close is both the default button and the cancel button, so Return and Escape both close the
    // box through accept.
    Set_Dialog_Keys(this, ui->CloseButton, {ui->CloseButton});
    connect(ui->CloseButton, &QPushButton::clicked, this, &TAboutBox::CloseButtonClick);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TAboutBox::BitBtn1Click);
    FormCreate();
}

TAboutBox::~TAboutBox()
{
    if (AboutBox == this)
        AboutBox = nullptr;
}

QComboBox *TAboutBox::RevisionBox() const
{
    return ui->RevisionBox;
}

TLink *TAboutBox::URL() const
{
    return ui->URL;
}

QString TAboutBox::Version_Text() const
{
    return ui->Version->text();
}

void TAboutBox::FormCreate()
{
    ui->RevisionBox->clear();
    // Database_List is read from index 1 to Database_Count inclusive. Null or invalid records are
    // skipped, and each entry reads like "Name: V3".
    for (int32_t i = 1; i <= Database_Count; ++i)
        if (const Database_Record *r = Database_List[i]; r && r->Valid)
            ui->RevisionBox->addItem(r->DBDisplayName + QStringLiteral(": V") + r->Revision_Number);
    // An empty list gets index -1, so no entry is selected.
    ui->RevisionBox->setCurrentIndex(ui->RevisionBox->count() > 0 ? 0 : -1);
}

void TAboutBox::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TAboutBox::FormShow()
{
    // The picture is drawn when the box is first shown, not at start-up.
    if (ui->Image1->pixmap().isNull())
        ui->Image1->setPixmap(Shell_Picture(QStringLiteral("k9300"), QSize(120, 120)));
    ui->Version->setText(QStringLiteral("Version ") + program_info::Version);
    Set_Caption(this, QStringLiteral("About ") + program_info::Product_Name);
    ui->URL->setText(program_info::Web_Address);
    // The link's shown text and its URL field are both set to the same address.
    ui->URL->URL = program_info::Web_Address;
    if (ui->RevisionBox->count() > 0)
        ui->RevisionBox->setCurrentIndex(0);
    // The box opens on its default button, not on the web link above it that
    // Return would open.
    ui->CloseButton->setFocus();
}

void TAboutBox::BitBtn1Click()
{
    // The history window may be null, and then nothing opens. Otherwise it runs modally over the
    // box.
    if (TREVHIS1 *history = Revision_History_Window())
        history->exec();
}

void TAboutBox::CloseButtonClick()
{
    accept();
}
