// The main window's parameter report: the report pages under the overview
// grid, the preview and print of the report, its eight exports and the
// e-mail of the report as a PDF attachment.
#include "Main.h"
#include "ui_TMainform1.h"
#include "ui_TParametersPage.h"

#include "FileProject.h"
#include "LazyLibrary.h"
#include "OutlookMail.h"
#include "Pictures.h"
#include "Report.h"
#include "ReportPrinting.h"
#include "ReportExport.h"
#include "WindowConventions.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

std::function<void(QDialog *)> TMainform1::Report_Preview_Hook;
const char *TMainform1::Report_Print_Module = "k9300sim-print.so";

// A message of the status bar, a label of its own in the bar's layout, so
// that it takes the room the status items leave and never lies over them
// (the bar's own message is drawn across its items, which the status
// refresh shows again meanwhile). Shortened in the middle when it does not
// fit, the whole text then its tooltip; gone after a while.
class TStatus_Message final : public QLabel {
public:
    static constexpr int Shown_Ms = 8000;

    explicit TStatus_Message(QWidget *parent) : QLabel(parent)
    {
        setObjectName(QStringLiteral("StatusMessage"));
        setTextFormat(Qt::PlainText);
        // Its size follows the room it gets, not its text.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        expiry_.setSingleShot(true);
        connect(&expiry_, &QTimer::timeout, this, &QWidget::hide);
    }
    void Show(const QString &text)
    {
        full_ = text;
        Fit();
        show();
        expiry_.start(Shown_Ms);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        Fit();
    }

private:
    void Fit()
    {
        const QString shown = fontMetrics().elidedText(full_, Qt::ElideMiddle, contentsRect().width());
        setText(shown);
        setToolTip(shown == full_ ? QString() : full_);
    }
    QString full_;
    QTimer expiry_;
};

namespace {
void Tell_Error(const QString &text)
{
    Project_Dialogs().Message(IProjectDialogs::Error, text, QMessageBox::Ok);
}

// The report of one preview or print, laid out for the paper the printer
// has each time the printing asks.
class TReport_Pages : public IReport_Document {
public:
    TReport_Pages(const Report_Header &header, const Report_Row_Set &rows) : header_(header), rows_(rows) {}

    int Lay_Out(QSizeF pagePoints) override
    {
        layout_ = std::make_unique<TReportLayout>(header_, rows_, pagePoints);
        return layout_->Page_Count();
    }
    void Paint_Page(QPainter &painter, int page, const QRectF &target) override
    {
        if (layout_)
            layout_->Paint_Page(painter, page, target);
    }
    void Tell_Error(const QString &error) override { ::Tell_Error(error); }

private:
    Report_Header header_;
    Report_Row_Set rows_;
    std::unique_ptr<TReportLayout> layout_;
};


// Qt's printing library, in the module opened at the first preview or print;
// null, and the user told why, when it cannot be opened.
IReport_Printing *Report_Printing()
{
    const k9lazy::TLibrary module{TMainform1::Report_Print_Module, "the printing module", true};
    QString error;
    if (const auto entry = reinterpret_cast<decltype(&k9_report_printing)>(
            k9lazy::Symbol(module, "k9_report_printing", error)))
        return entry();
    Tell_Error(error);
    return nullptr;
}
} // namespace

void TMainform1::Setup_Report()
{
    Mail_Sender = new TMailSender(this);
    // The message takes the free room after the status items; the hints of
    // the command under the mouse keep a share of it after the message.
    StatusMessage = new TStatus_Message(StatusBar);
    StatusBar->removeWidget(StatusHint);
    StatusBar->addWidget(StatusMessage, 3);
    StatusBar->addWidget(StatusHint, 1);
    StatusHint->show();
    StatusMessage->hide();
    connect(PrintReportButton, &QAction::triggered, this, &TMainform1::Preview_reportClick);
    connect(PrintButton, &QAction::triggered, this, &TMainform1::print_reportClick);
    connect(PrintParametersLink, &QAction::triggered, this, &TMainform1::print_reportClick);
    connect(ExportPdfButton, &QAction::triggered, this, [this] { Export_Report_Click(Report_Format::PDF); });
    connect(ExportButton, &QAction::triggered, this, &TMainform1::ExportReportButtonClick);
    connect(EmailButton, &QAction::triggered, this, &TMainform1::EmailReportButtonClick);
}

void TMainform1::Setup_Report_Page()
{
    ReportSelection = page_->ReportSelection;
    EmailFormAddr = page_->EmailFormAddr;
    EmailSubject = page_->EmailSubject;
    EmailBody = page_->EmailBody;
    MAILSTAT = page_->MAILSTAT;
    CreateMail = page_->CreateMail;

    connect(page_->PreviewReportButton, &QPushButton::clicked, this, &TMainform1::Preview_reportClick);
    connect(page_->PrintReportPageButton, &QPushButton::clicked, this, &TMainform1::print_reportClick);
    connect(page_->EditParameterButton, &QPushButton::clicked, this, &TMainform1::Edit_ParameterClick);
    const std::pair<QPushButton *, Report_Format> exports[] = {
        {page_->PDF, Report_Format::PDF},   {page_->XLS, Report_Format::XLS}, {page_->RTF, Report_Format::RTF},
        {page_->HTM, Report_Format::HTML},  {page_->JPG, Report_Format::JPEG}, {page_->GIF, Report_Format::GIF},
        {page_->BMP, Report_Format::BMP},   {page_->TIFF, Report_Format::TIFF}};
    for (const auto &[button, format] : exports) {
        button->setToolTip(QStringLiteral("Export the parameter overview as ") +
                           Format_Info(format).Filter.section(QLatin1Char(' '), 0, -2));
        connect(button, &QPushButton::clicked, this, [this, format = format] { Export_Report_Click(format); });
    }
    page_->PDFQuickButton->setIcon(Ribbon_Icon(QStringLiteral("export")));
    page_->MailQuickButton->setIcon(Ribbon_Icon(QStringLiteral("email")));
    connect(page_->PDFQuickButton, &QToolButton::clicked, this, [this] { Export_Report_Click(Report_Format::PDF); });
    connect(page_->MailQuickButton, &QToolButton::clicked, this, &TMainform1::MailQuickButtonClick);
    connect(CreateMail, &QPushButton::clicked, this, &TMainform1::CreateMailClick);
    connect(ReportSelection, &QTabWidget::currentChanged, this, &TMainform1::ReportSelectionChange);
    connect(Mail_Sender, &TMailSender::Finished, this, [this](bool ok, const QString &error) {
        MAILSTAT->setText(QStringLiteral("-"));
        CreateMail->setEnabled(true);
        if (!ok)
            Tell_Error(error);
    });
    Set_Tab_Order({EmailFormAddr, EmailSubject, EmailBody, CreateMail});
    ReportSelectionChange(ReportSelection->currentIndex());
}

// ---------------------------------------------------------------------------
// Rows and texts

void TMainform1::Initialize_Print_Overview()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    Report_Selection selection;
    selection.Search = Overview_Kind == 2;
    selection.SearchText = SearchEdit->text();
    const int32_t node = Tree_Node_Item(ParameterGroupTree->currentItem());
    const Parameter_Group_Item *item = Active_Drive().GroupItems[node];
    selection.ModifiedOnly = item && item->ID == MODIFIED_PARAMETERS_NODE;
    Report_Rows = Build_Report_Rows(Active_Drive(), selection);
    Report_Row_Count = static_cast<int32_t>(Report_Rows.size());
}

Report_Header TMainform1::Report_Header_Texts() const
{
    Report_Header h;
    const Drive_Prm_Array &drive = Active_Drive();
    h.Title = Report_Title(Overview_Kind);
    if (const Drive_Series_Rec *series = Series_List[drive.SeriesIndex]) {
        h.ModelNumber = series->SeriesName;
        if (const Inverter_Flash_Version_Rec *version = series->Versions[drive.VersionIndex]) {
            if (const Inverter_Model_Rec *model = version->Models[drive.ModelIndex])
                h.ModelNumber += QLatin1Char(' ') + model->DisplayText;
            h.SoftwareVersion = QString::number(version->Version);
        }
    }
    h.ProjectName = Drives.ProjectName;
    h.UserName = Drives.UserName;
    // The notes of the open project itself, never a file another window left.
    h.Notes = Drives.ProjectNotes;
    h.Footer = Report_Footer_Text();
    h.Printed = QDateTime::currentDateTime();
    return h;
}

// ---------------------------------------------------------------------------
// Preview and print

void TMainform1::Preview_reportClick()
{
    if (No_Project_Active_Message())
        return;
    IReport_Printing *printing = Report_Printing();
    if (!printing)
        return;
    Initialize_Print_Overview();
    TReport_Pages document(Report_Header_Texts(), Report_Rows);
    const std::unique_ptr<QDialog> preview(printing->New_Preview(document, this));
    Set_Caption(preview.get(), QStringLiteral("Report Preview"));
    // Zoom, page layout, the pages, page setup and print from the keyboard too.
    Set_Tool_Bar_Tab_Stops(preview.get());
    preview->resize(std::max(900, width() * 3 / 4), std::max(700, height() - 40));
    if (Report_Preview_Hook)
        Report_Preview_Hook(preview.get());
    else
        preview->exec();
}

void TMainform1::print_reportClick()
{
    if (No_Project_Active_Message())
        return;
    IReport_Printing *printing = Report_Printing();
    if (!printing)
        return;
    Initialize_Print_Overview();
    TReport_Pages document(Report_Header_Texts(), Report_Rows);
    printing->Print(document, this);
}

// ---------------------------------------------------------------------------
// Exports

void TMainform1::Export_Report_Click(Report_Format format)
{
    if (No_Project_Active_Message())
        return;
    const Report_Format_Info &info = Format_Info(format);
    const QString folder =
        Drives.ProjectFile.isEmpty() ? QDir::homePath() : QFileInfo(Drives.ProjectFile).absolutePath();
    const QString proposed = Get_active_project_filename() + QStringLiteral(" Parameters.") + info.Extension;
    // The dialog opens in the folder with the proposed name; a path in place
    // of the name would lose the folder.
    QString name =
        Project_Dialogs().Save_File_Name(QStringLiteral("Export to ") + info.Button, info.Filter, folder, proposed);
    if (name.isEmpty())
        return;
    const QString suffix = QFileInfo(name).suffix();
    if (!Format_Info(format).Filter.contains(QStringLiteral("*.") + suffix, Qt::CaseInsensitive) || suffix.isEmpty())
        name += QLatin1Char('.') + info.Extension;
    if (Export_Report_File(format, name))
        Show_Status_Message(QStringLiteral("Parameter overview exported to ") + QDir::toNativeSeparators(name));
}

bool TMainform1::Export_Report_File(Report_Format format, const QString &fileName)
{
    Initialize_Print_Overview();
    const Report_Header header = Report_Header_Texts();
    enable_menu_functions(false);
    const auto unlock = qScopeGuard([this] { enable_menu_functions(true); });
    QProgressDialog progress(QStringLiteral("Exporting the parameter overview..."), QStringLiteral("Cancel"), 0, 1, this);
    Set_Caption(&progress, QStringLiteral("Export"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const Report_Export_Result result =
        Export_Report(header, Report_Rows, format, fileName, [&progress](int done, int total) {
            progress.setMaximum(std::max(total, 1));
            progress.setValue(done);
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    progress.close();
    if (result.Cancelled) {
        Show_Status_Message(QStringLiteral("Export cancelled; no file was written."));
        return false;
    }
    if (!result.Ok) {
        Tell_Error(QStringLiteral("The parameter overview could not be exported.\r\r") + result.Error);
        return false;
    }
    return true;
}

void TMainform1::Show_Status_Message(const QString &text)
{
    StatusMessage->Show(text);
}

// ---------------------------------------------------------------------------
// E-mail

void TMainform1::clear_email_form()
{
    EmailFormAddr->clear();
    EmailSubject->clear();
    EmailBody->clear();
    Email_Subject.clear();
}

void TMainform1::CreateMailClick()
{
    if (No_Project_Active_Message())
        return;
    // Without a recipient the composer opens with the attachment alone and
    // the user names one there; a recipient that is given must be an address.
    const QString to = EmailFormAddr->text().trimmed();
    if (!to.isEmpty() && !Mail_Address_Valid(to)) {
        Tell_Error(QStringLiteral("\"%1\" is not an e-mail address.").arg(to));
        EmailFormAddr->setFocus();
        return;
    }
    if (Mail_Sender->Busy())
        return;
    // A folder of each mail's own: the mail program may still read the
    // attachment of an earlier mail.
    QTemporaryDir folder(QDir(Temp_Folder.isEmpty() ? QDir::tempPath() : Temp_Folder)
                             .filePath(QStringLiteral("k9300sim-mail-XXXXXX")));
    if (!folder.isValid()) {
        Tell_Error(QStringLiteral("The folder of the e-mail attachment could not be created: ") + folder.errorString());
        return;
    }
    CreateMail->setEnabled(false);
    const QString file = QDir(folder.path()).filePath(Get_active_project_filename() + QStringLiteral(" Parameters.pdf"));
    if (!Export_Report_File(Report_Format::PDF, file)) {
        CreateMail->setEnabled(true);
        return; // the folder goes with its guard
    }
    // From here the sender keeps the folder or removes it.
    folder.setAutoRemove(false);
    Mail_Folder = folder.path();
    MAILSTAT->setText(QStringLiteral("Opening email program..."));
    const QStringList request = {QStringLiteral("to=") + to, QStringLiteral("subject=") + EmailSubject->text(),
                                 QStringLiteral("body=") + EmailBody->toPlainText(),
                                 QStringLiteral("attachment0=") + file};
    Mail_Sender->Send(Mail_Arguments(EmailSubject->text(), EmailBody->toPlainText(), Mail_Attachments(request), to),
                      Mail_Folder);
}

// ---------------------------------------------------------------------------
// Report pages

void TMainform1::ExportReportButtonClick()
{
    ParameterOverviewPageShow();
    ReportSelection->setCurrentWidget(page_->ReportExportPage);
}

void TMainform1::EmailReportButtonClick()
{
    ParameterOverviewPageShow();
    ReportSelection->setCurrentWidget(page_->ReportEmailPage);
}

void TMainform1::MailQuickButtonClick()
{
    ReportSelection->setCurrentWidget(page_->ReportEmailPage);
}

void TMainform1::ReportSelectionChange(int page)
{
    ReportSelection->setFixedHeight(ReportSelection->widget(page) == page_->ReportEmailPage ? 289 : 115);
}
