/*
 * Shows communication errors in one modal dialog, created on first use by Comm_Error_Dialog and
 * kept in ERRFORM. Report_Comm_Error traces the message on a single line and, unless mode 5 is set
 * to be ignored in PSetup, hands the message, mode, kind and detail to Show_Report. Show_Report
 * shows the Retry and Ignore buttons according to the mode and runs the dialog. At show time
 * FormShow fills in the message and cause from the error kind. The button chosen becomes the
 * return code: 0 for retry, 2 for ignore, 3 for abort or any other close.
 */
#include "Commerr.h"
#include "ui_TERRFORM.h"

#include "Helpers.h"
#include "PSetup.h"
#include "WindowConventions.h"

#include <QMouseEvent>
#include <QStyle>

// The one shared dialog; the destructor sets this back to null so the next report builds a new
// dialog.
TERRFORM *ERRFORM = nullptr;
// When set, it supplies the parent of the dialog; it is consulted only when the dialog is created.
std::function<QWidget *()> TERRFORM::Owner;

namespace {
// The separator the cause texts are built with; FormShow turns each one into a line feed.
const QString CR = QStringLiteral("\r");
} // namespace

TERRFORM::TERRFORM(QWidget *parent) : QDialog(parent), ui(new Ui::TERRFORM)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("ERRFORM"));
    Set_Fixed_Dialog(this, QStringLiteral("Error Detected"), TTitleButtons::Close, QSize(500, 320));
    setModal(true);
    ERRMES2 = ui->ERRMES2;
    ERRCAUSE = ui->ERRCAUSE;
    ERRCAUSE_DETAIL = ui->ERRCAUSE_DETAIL;
    Image2 = ui->Image2;
    RetryB = ui->RetryB;
    Ignore = ui->Ignore;
    AbortB = ui->AbortB;
    ERRCAUSE_DETAIL->setVisible(false);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    Image2->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    // The information icon gets this event filter, so that a left click on it switches between the
    // cause and the detail.
    Image2->installEventFilter(this);
    // Return presses the focused button, Escape aborts.
    Set_Dialog_Keys(this, RetryB, {AbortB});
    Set_Tab_Order({RetryB, Ignore, AbortB});
    connect(RetryB, &QPushButton::clicked, this, &TERRFORM::RETRYBClick);
    connect(Ignore, &QPushButton::clicked, this, &TERRFORM::IGNOREClick);
    connect(AbortB, &QPushButton::clicked, this, &TERRFORM::ABORTBClick);
}

TERRFORM::~TERRFORM()
{
    // The pointer is cleared only when it refers to this dialog, so deleting some other instance
    // leaves the shared one in place.
    if (ERRFORM == this)
        ERRFORM = nullptr;
    delete ui;
}

QString TERRFORM::Kind_Message(int kind)
{
    switch (kind) {
    case 1:
    case 2:
    case 3:
    case 4:
    // Kinds 1 to 5 return no text, so the message passed to Show_Report stays. Any kind other than
    // 1 to 8, 0 included, replaces it with "Communication Error".
    case 5: return QString();
    case 6: return QStringLiteral("Communication port is not available or is already in use");
    case 7: return QStringLiteral("Unable to open network connection.");
    case 8: return QStringLiteral("Unable to communicate to drive.");
    default: return QStringLiteral("Communication Error");
    }
}

QString TERRFORM::Kind_Cause(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("Communication has not been established with the drive.") + CR + CR +
               QStringLiteral("Go to drive selection and communication setup to establish communication.");
    case 1:
    case 2:
        return QStringLiteral("Communication cable not connected or wired incorrectly.") + CR + CR +
               QStringLiteral("* Incorrect address selection") + CR +
               QStringLiteral("* Drive not turned ON or Firmware Version does not support parameter") + CR +
               QStringLiteral("* Serial converter not connected or wired incorrectly.");
    case 3:
        return QStringLiteral("Incorrect IP address") + CR + CR + QStringLiteral("* Data collisions") + CR +
               QStringLiteral("* Device with same IP address on network") + CR +
               QStringLiteral("* Ethernet cable shorted or bad connection");
    case 4:
        return QStringLiteral("Communication cable wired incorrectly") + CR + CR +
               QStringLiteral("* Transmission speed set incorrectly") + CR +
               QStringLiteral("* Echo suppression not activated") + CR +
               QStringLiteral("* Transmission wires shorted or bad connection");
    case 5:
        return QStringLiteral("Drive prohibits register write-in") + CR + CR +
               QStringLiteral("* Register value is out of range") + CR +
               QStringLiteral("* Register value falls outside range of other parameter") + CR +
               QStringLiteral("e.g. Max. frequency < register value sent to the drive");
    case 6: return QStringLiteral("Please check your computer and verify valid serial ports.");
    case 7:
        return QStringLiteral("Incorrect IP Address") + CR + QStringLiteral("Connection with host lost") + CR +
               QStringLiteral("Ethernet cable shorted or bad connection");
    case 8:
        return QStringLiteral("Unable to communicate using USB connection") + CR + CR +
               QStringLiteral("* Check if USB driver is installed correctly") + CR +
               QStringLiteral("* USB cable not plugged in or bad connection");
    // An unknown kind shows a lone dash as its cause.
    default: return QStringLiteral("-");
    }
}

void TERRFORM::showEvent(QShowEvent *event)
{
    // The texts are filled in before the base class shows the dialog, and every showing starts
    // with the cause visible and the detail hidden.
    FormShow();
    QDialog::showEvent(event);
}

void TERRFORM::FormShow()
{
    ERRCAUSE_DETAIL->setVisible(false);
    // Labels break lines at line feeds; the texts keep their carriage returns.
    ERRCAUSE_DETAIL->setText(QString(Detail).replace(QStringLiteral("\n\r"), QStringLiteral("\n")));
    ERRCAUSE->setVisible(true);
    const QString message = Kind_Message(Error_Kind);
    if (!message.isEmpty())
        ERRMES2->setText(message);
    ERRCAUSE->setText(QString(Kind_Cause(Error_Kind)).replace(CR, QStringLiteral("\n")));
}

void TERRFORM::RETRYBClick()
{
    Retry_Chosen = true;
    // Retry and Ignore both accept; the flags, not the dialog result, tell Show_Report which
    // button was pressed.
    done(QDialog::Accepted);
}

void TERRFORM::IGNOREClick()
{
    Ignore_Chosen = true;
    done(QDialog::Accepted);
}

void TERRFORM::ABORTBClick()
{
    Retry_Chosen = false;
    done(QDialog::Rejected);
}

void TERRFORM::Image2Click()
{
    // Without a detail there is nothing to show instead of the cause, so the click does nothing.
    if (Detail.isEmpty())
        return;
    ERRCAUSE_DETAIL->setVisible(!ERRCAUSE_DETAIL->isVisible());
    ERRCAUSE->setVisible(!ERRCAUSE->isVisible());
}

bool TERRFORM::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Image2 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        Image2Click();
        // The release is consumed here, so the label never gets it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

int TERRFORM::Show_Report(const QString &message, int mode, int kind, const QString &detail)
{
    // A negative mode leaves only Abort. Mode 0 shows Ignore but disables it.
    RetryB->setVisible(mode >= 0);
    Ignore->setVisible(mode >= 0);
    // Both flags are cleared before exec, so the choice made at the previous report cannot carry
    // over.
    Ignore_Chosen = false;
    Ignore->setEnabled(mode != 0);
    ERRMES2->setText(message);
    Error_Kind = kind;
    Detail = detail;
    Retry_Chosen = false;
    (mode >= 0 ? RetryB : AbortB)->setFocus();
    {
        // A window that stays on top would otherwise cover the dialog.
        const Above_Top_Window above(this);
        exec();
    }
    if (Ignore_Chosen)
        return 2;
    // Abort, Escape and closing the window all leave Retry_Chosen false and return 3.
    return Retry_Chosen ? 0 : 3;
}

int Report_Comm_Error(const QString &message, int mode, int kind, const QString &detail)
{
    QString line = message;
    // Backspaces, line feeds and carriage returns become spaces, so the trace gets one line; the
    // dialog still receives the message unchanged.
    for (QChar c : {QChar(u'\b'), QChar(u'\n'), QChar(u'\r')})
        line.replace(c, QLatin1Char(' '));
    TraceMessage(QStringLiteral("Communication Error: ") + line);
    // A mode 5 report returns 5 without a dialog when the setup says to ignore communication
    // errors.
    if (mode == 5 && PSetup && PSetup->Ignore_Comm_Errors)
        return 5;
    return Comm_Error_Dialog()->Show_Report(message, mode, kind, detail);
}

TERRFORM *Comm_Error_Dialog()
{
    if (!ERRFORM)
        ERRFORM = new TERRFORM(TERRFORM::Owner ? TERRFORM::Owner() : nullptr);
    return ERRFORM;
}
