/*
 * Runs the program's own modal message box. ShowMessageBox sets the headline and explanation as
 * plain lines, records the button mode and runs exec above the topmost window. showEvent then
 * reads that mode to choose the buttons shown and gives the first of them default and focus. Each
 * button ends the dialog with its own modal result, and the window's close box counts as Cancel.
 */
#include "WINMSG.h"
#include "ui_TShowMessageTN.h"

#include "MessageBoxes.h"
#include "Pictures.h"
#include "WindowConventions.h"

#include <QKeyEvent>
#include <QPushButton>

// The shared instance; the destructor resets it to null when that instance is the one destroyed,
// so it never points at a deleted box.
TShowMessageTN *ShowMessageTN = nullptr;

TShowMessageTN::TShowMessageTN(QWidget *parent)
    : QDialog(parent), ui(new Ui::TShowMessageTN)
{
    ui->setupUi(this);
    // Headlines and explanations quote project files and the drive database:
    // plain text, never markup.
    ui->MainLabel->setTextFormat(Qt::PlainText);
    ui->CommentsLabel->setTextFormat(Qt::PlainText);
    setObjectName(QStringLiteral("ShowMessageTN"));
    // No caption; the system menu only, on top.
    Set_Fixed_Dialog(this, QString(), TTitleButtons::Close, QSize(810, 172), true);
    setModal(true);
    ui->IconImage->setPixmap(Shell_Picture(QStringLiteral("message"), QSize(64, 64)));
    QPalette pal = ui->MessagePanel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    ui->MessagePanel->setPalette(pal);
    ui->ButtonPanel->setStyleSheet(QStringLiteral("#ButtonPanel { border-top: 1px solid #b9cde8; }"));
    // Close answers mrAbort while the close box answers mrCancel, so the two results stay
    // distinct.
    connect(ui->CloseB, &QPushButton::clicked, this, [this] { done(mrAbort); });
    connect(ui->OkButton, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(ui->CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(ui->NoButton, &QPushButton::clicked, this, [this] { done(mrNo); });
    connect(ui->YesButton, &QPushButton::clicked, this, [this] { done(mrYes); });
    // Escape presses whichever of Cancel and Close is shown.
    Set_Dialog_Keys(this, nullptr, {ui->CancelButton, ui->CloseB});
    // Mode 0 falls under "any other", so the box shows Close only until ShowMessageBox sets a
    // mode.
    ButtonMode = 0;
}

TShowMessageTN::~TShowMessageTN()
{
    delete ui;
    if (ShowMessageTN == this)
        ShowMessageTN = nullptr;
}

QPushButton *TShowMessageTN::CloseB() const { return ui->CloseB; }
QPushButton *TShowMessageTN::OkButton() const { return ui->OkButton; }
QPushButton *TShowMessageTN::CancelButton() const { return ui->CancelButton; }
QPushButton *TShowMessageTN::NoButton() const { return ui->NoButton; }
QPushButton *TShowMessageTN::YesButton() const { return ui->YesButton; }
QString TShowMessageTN::Headline() const { return ui->MainLabel->text(); }
QString TShowMessageTN::Explanation() const { return ui->CommentsLabel->text(); }

int TShowMessageTN::ShowMessageBox(const QString &headline, const QString &explanation, int mode)
{
    ui->MainLabel->setText(Plain_Lines(headline));
    ui->CommentsLabel->setText(Plain_Lines(explanation));
    // Only showEvent reads the mode, so it must be set before exec shows the window.
    ButtonMode = mode;
    // Above the window on top while shown, centred on it.
    const Above_Top_Window above(this);
    return exec();
}

void TShowMessageTN::showEvent(QShowEvent *event)
{
    // Example: mode 2 shows Yes, No and Cancel and hides Close, while mode 5 is unknown and shows
    // Close alone.
    const bool okCancel = ButtonMode == 1;
    const bool yesNoCancel = ButtonMode == 2;
    const bool yesCancel = ButtonMode == 3;
    const bool known = okCancel || yesNoCancel || yesCancel;
    ui->OkButton->setVisible(okCancel);
    ui->YesButton->setVisible(yesNoCancel || yesCancel);
    ui->NoButton->setVisible(yesNoCancel);
    // Cancel and Close are never both visible, so Escape always finds exactly one of them shown.
    ui->CancelButton->setVisible(known);
    ui->CloseB->setVisible(!known);
    QDialog::showEvent(event);
    // Return presses the focused button, as on any dialog of the desktop.
    QPushButton *first = known ? (okCancel ? ui->OkButton : ui->YesButton) : ui->CloseB;
    first->setDefault(true);
    first->setFocus();
}

void TShowMessageTN::reject()
{
    // The close box of the window.
    done(mrCancel);
}
