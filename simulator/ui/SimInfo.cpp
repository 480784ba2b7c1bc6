/*
 * Loads an RTF information text into the dialog's read-only text view and shows it modally. When
 * the text cannot be loaded, a message is shown and exec returns Rejected without opening the
 * window. exec sets the show-at-start check box from PSetup, and FormClose writes it back to
 * PSetup and its REGIST store. FormClose runs from done() on every close and on the failed-load
 * path. SimInformation points at the single instance, and the destructor clears that pointer.
 */
#include "SimInfo.h"

#include "ui_TSimInformation.h"

#include "Helpers.h"
#include "PSetup.h"
#include "RtfConverter.h"
#include "Simulator.h"
#include "WindowConventions.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QTextDocument>

TSimInformation *SimInformation = nullptr;

// Each stage can end the load with false: open, read error, non-RTF text, a failed conversion, or
// a document left empty.
bool Load_Simulation_Information(const QString &path, QTextDocument &doc)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    // RTF is 7-bit text; other characters come as escapes.
    const QString text = QString::fromLatin1(data);
    if (!Is_Rtf_Text(text))
        return false;
    return Rtf_To_Document(text, doc) && !doc.isEmpty();
}

TSimInformation::TSimInformation(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TSimInformation>())
{
    ui->setupUi(this);
    Set_Fixed_Dialog(this, QStringLiteral("Simulator Information"), TTitleButtons::Close, QSize(680, 560));
    Set_Dialog_Keys(this, ui->CloseB, {ui->CloseB});
    Set_Help_Topic(this, TSimForm2::Help_Topic);
    connect(ui->CloseB, &QPushButton::clicked, this, &TSimInformation::CloseBClick);
    ui->REVEDIT->setReadOnly(true);
    ui->REVEDIT->setFocus();
}

TSimInformation::~TSimInformation()
{
    // Clears the global only when it still refers to this dialog, so a newer instance is not
    // forgotten.
    if (SimInformation == this)
        SimInformation = nullptr;
}

int TSimInformation::exec()
{
    // Centred on the main window, the outermost owner.
    QWidget *owner = parentWidget();
    // Climbs the parent chain to the top-level ancestor.
    while (owner && owner->parentWidget())
        owner = owner->parentWidget();
    Centre_Window(this, owner);
    // With no PSetup the box starts checked.
    ui->ShowDialog->setChecked(PSetup ? PSetup->Show_Simulation_Info : true);
    if (!Load_Simulation_Information(QDir(Program_Folder).filePath(Simulation_Info_File), *ui->REVEDIT->document())) {
        TSimForm2::Message(parentWidget(), TSimForm2::Message_Kind::Information,
                           QStringLiteral("Simulation Information Unavailable!"));
        // QDialog::exec and done() never run on this path, so the option is saved here instead.
        FormClose();
        return QDialog::Rejected;
    }
    // The text shows from its start.
    ui->REVEDIT->verticalScrollBar()->setValue(0);
    ui->REVEDIT->moveCursor(QTextCursor::Start);
    ui->REVEDIT->setFocus();
    return QDialog::exec();
}

void TSimInformation::CloseBClick()
{
    accept();
}

void TSimInformation::done(int result)
{
    // done() is reached by accept, reject and the title bar's close, so the option is saved on
    // every way out.
    FormClose();
    QDialog::done(result);
}

void TSimInformation::FormClose()
{
    // Without PSetup the option is neither kept nor written.
    if (!PSetup)
        return;
    PSetup->Show_Simulation_Info = ui->ShowDialog->isChecked();
    PSetup->REGIST.WriteBool(QStringLiteral("PRG"), QStringLiteral("L60"), PSetup->Show_Simulation_Info);
}
