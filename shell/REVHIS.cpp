#include "REVHIS.h"
#include "ui_TREVHIS1.h"

#include "FileProject.h"
#include "Helpers.h"
#include "RtfText.h"
#include "WindowConventions.h"

#include <QFile>
#include <QScrollBar>

TREVHIS1 *REVHIS1 = nullptr;

TREVHIS1::TREVHIS1(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TREVHIS1>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("REVHIS1"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Set_Caption(this, QStringLiteral("Revision History"));
    Set_Dialog_Keys(this, ui->ok_button, {ui->ok_button});
    connect(ui->ok_button, &QPushButton::clicked, this, &TREVHIS1::OkButtonClick);
}

TREVHIS1::~TREVHIS1()
{
    if (REVHIS1 == this)
        REVHIS1 = nullptr;
}

QTextEdit *TREVHIS1::REVEDIT() const
{
    return ui->REVEDIT;
}

bool TREVHIS1::FormShow()
{
    QFile file(Program_Folder + QStringLiteral("/K9300SIM_REV.rtf"));
    QString html;
    // A history file larger than this is no history of this program.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 8 * 1024 * 1024 || !Rtf_To_Html(file.readAll(), html)) {
        Project_Dialogs().Message(IProjectDialogs::Information, QStringLiteral("Revision History Unavailable!"));
        return false;
    }
    ui->REVEDIT->setHtml(html);
    ui->REVEDIT->verticalScrollBar()->setValue(0);
    return true;
}

int TREVHIS1::exec()
{
    // Without a history the window closes before it shows.
    if (!FormShow())
        return QDialog::Rejected;
    return QDialog::exec();
}

void TREVHIS1::OkButtonClick()
{
    accept();
}
