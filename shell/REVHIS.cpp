#include "REVHIS.h"
#include "ui_TREVHIS1.h"

#include "FileProject.h"
#include "Helpers.h"
#include "RtfConverter.h"
#include "Windows1252.h"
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
    // The history is RTF from its first byte to the close of its outer
    // group; larger than notes may be, it is no history of this program.
    bool closed = false;
    QByteArray rtf;
    if (file.open(QIODevice::ReadOnly) && file.size() <= Notes_Size_Limit)
        rtf = file.readAll();
    if (!rtf.startsWith("{\\rtf") || !Rtf_To_Document(Decode_Windows1252(rtf), *ui->REVEDIT->document(), &closed) ||
        !closed) {
        ui->REVEDIT->clear();
        Project_Dialogs().Message(IProjectDialogs::Information, QStringLiteral("Revision History Unavailable!"));
        return false;
    }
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
