/*
 * A modal window that shows the progress of a transfer and collects the user's wish to abort it.
 * Open_Status stores the bar maximum and text, hides Cancel when aborting is not allowed, and
 * shows the window. SetBar turns a count into a percentage of that maximum. Close_Status hides the
 * window again. Cancel and a confirmed Escape only set Aborted_, which the transfer reads through
 * Aborted(). Every call runs Process_Messages, so clicks are handled between the caller's steps.
 */
#include "StatusDialog.h"
#include "ui_TStatusDlg.h"

#include "Helpers.h"
#include "StatusProgress.h"
#include "WindowConventions.h"

#include "MessageBoxes.h"

// Cleared by the destructor when it still points at the instance being destroyed.
TStatusDlg *StatusDlg = nullptr;

const QString TStatusDlg::Abort_Question = QStringLiteral("Abort Data Transmission Operation?");

// Cancel is both an offered button and the default button, so Enter on the question keeps the
// transfer running; only Yes returns true.
std::function<bool(QWidget *, const QString &)> TStatusDlg::Confirm = [](QWidget *parent, const QString &question) {
    return Show_Message_Box(parent, QMessageBox::Question, QStringLiteral("Confirm"), question,
                            QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Yes;
};

TStatusDlg::TStatusDlg(QWidget *parent) : QDialog(parent), ui(new Ui::TStatusDlg)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("StatusDlg"));
    Set_Fixed_Dialog(this, QStringLiteral("Data Transfer"), TTitleButtons::None, QSize(420, 120), true);
    Set_Dialog_Keys(this, ui->Cancel, {});
    // The rest of the program waits while a transfer runs; the window itself
    // does not block its caller.
    setModal(true);
    Lbl_Status1 = ui->Lbl_Status1;
    ProgressBar1 = ui->ProgressBar1;
    Cancel = ui->Cancel;
    connect(Cancel, &QPushButton::clicked, this, &TStatusDlg::AbortClick);
}

TStatusDlg::~TStatusDlg()
{
    if (StatusDlg == this)
        StatusDlg = nullptr;
    delete ui;
}

void TStatusDlg::showEvent(QShowEvent *event)
{
    // Each showing starts with no abort pending, whichever path showed the window.
    Aborted_ = false;
    QDialog::showEvent(event);
}

void TStatusDlg::Open_Status(int32_t maximum, const QString &text, bool noAbort)
{
    No_Abort = noAbort;
    Cancel->setVisible(!noAbort);
    Active_ = true;
    // A maximum of zero or less keeps the previous one. Bar_Maximum_ starts at 100 and only takes
    // positive values, so SetBar never divides by zero.
    if (maximum > 0)
        Bar_Maximum_ = maximum;
    Lbl_Status1->setText(text);
    ProgressBar1->setValue(0);
    Aborted_ = false;
    show();
    raise();
    activateWindow();
    Process_Messages();
}

void TStatusDlg::SetBar(int32_t count)
{
    // Example: with maximum 39 and count 20, 2000/39 is 51.28, shown as 51. With maximum 8 and
    // count 1 the result is 12.5, which rounds away from zero to 13.
    ProgressBar1->setValue(static_cast<int>(RoundHalfAway(100.0L * count / Bar_Maximum_)));
    Process_Messages();
}

void TStatusDlg::Close_Status()
{
    // Active_ is cleared before hiding, so a reject() arriving from now on asks nothing.
    Active_ = false;
    hide();
    Process_Messages();
}

void TStatusDlg::AbortClick()
{
    // Only flags the abort; the window stays up until the caller sees Aborted() and calls
    // Close_Status.
    Aborted_ = true;
}

// Escape: the user's own wish to leave the window, confirmed first. Other
// windows taking the focus (the error dialog of a failed transaction) ask
// nothing.
void TStatusDlg::reject()
{
    // With aborting disabled or no transfer running, Escape is swallowed and the window stays
    // open. Without a Confirm function, nothing happens either.
    if (No_Abort || !Active_)
        return;
    if (Confirm && Confirm(this, Abort_Question)) {
        // Hides at once; the transfer stops only when it next polls Aborted().
        Aborted_ = true;
        Active_ = false;
        hide();
    }
}
