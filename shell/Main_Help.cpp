// The main window's help, documents and information commands: program help
// by topic, the help page, the drive documentation, the about box and the
// feedback mail.

#include "Main.h"
#include "ui_TMainform1.h"

#include "AboutProgram.h"
#include "DriveDoc.h"
#include "FileProject.h"
#include "DataModel.h"
#include "Helpers.h"
#include "HelpRouter.h"
#include "HelpTopics.h"
#include "PdfViewer.h"
#include "ProgramInfo.h"
#include "Startup.h"
#include "TnsAutoUpdate.h"
#include "uLink.h"
#include "WindowConventions.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>

// Wires the help and information actions to their handlers and creates the two hidden links, so it
// must run before any of those commands or the feedback mail can be used.
void TMainform1::Setup_Help()
{
    connect(ProgramHelpButton, &QAction::triggered, this, &TMainform1::HelpContentsClick);
    connect(RibbonHelpButton, &QAction::triggered, this, &TMainform1::RibbonMenuHelpButtonClick);
    connect(DriveDocumentationLink, &QAction::triggered, this, &TMainform1::DrivePDFClick);
    connect(VersionButton, &QAction::triggered, this, &TMainform1::ProgramVersionClick);
    // The help key opens the same welcome topic as the help buttons.
    Set_Help_Key(this, [this] { HelpContentsClick(); });

    // Hidden links that open web documents and the feedback mail.
    PDFLINK = new TLink(this);
    PDFLINK->setObjectName(QStringLiteral("PDFLINK"));
    PDFLINK->hide();
    // The feedback link gets its mail address once here; DummyLinkClick later only clicks it.
    FeedbackLink1 = new TLink(QStringLiteral("Submit Comments, Suggestions or Bugs"), this);
    FeedbackLink1->setObjectName(QStringLiteral("FeedbackLink1"));
    FeedbackLink1->URL = program_info::Feedback_Mail_Url();
    FeedbackLink1->hide();
}

// Every help command goes through here with a topic, opened from the help file in the program
// folder.
void TMainform1::GetHelp(const QString &topic)
{
    // The compiled HTML help is always available here: no WinHelp file is used.
    Show_Help_Topic(Program_Folder + QLatin1Char('/') + Help_File_Name, topic);
}

void TMainform1::HelpDocsClick()
{
    StartupToolsClick();
}

void TMainform1::HelpContentsClick()
{
    GetHelp(help_topic::Welcome);
}

void TMainform1::RibbonMenuHelpButtonClick()
{
    GetHelp(help_topic::Welcome);
}

// Documentation_Window may return null, and then nothing opens; otherwise the window runs modally
// until closed.
void TMainform1::DrivePDFClick()
{
    if (TDocForm *documents = Documentation_Window())
        documents->exec();
}

void TMainform1::ProgramVersionClick()
{
    if (TAboutBox *about = About_Window())
        about->exec();
}

void TMainform1::DummyLinkClick()
{
    // The mail opens only when the user answers Ok; Cancel or closing the box does nothing.
    if (Project_Dialogs().Message(IProjectDialogs::Confirmation,
                                  QStringLiteral("Click \"Ok\" to Submit comments, suggestion or bugs via e-mail."),
                                  QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
        FeedbackLink1->Click();
}

void TMainform1::Open_PDF_File(const QString &name)
{
    // The check counts the viewer as missing both when the hook is unset and when it reports no
    // viewer.
    if (!Pdf_Viewer_Available || !Pdf_Viewer_Available()) {
        Project_Dialogs().Message(IProjectDialogs::Information, Pdf_Viewer_Missing_Text);
        return;
    }
    // Only documents inside the program folder are opened.
    const QString path = Program_Folder + QLatin1Char('/') + name;
    // canonicalFilePath resolves "..", links and the like and is empty for a file that does not
    // exist. With the folder /opt/sim, the name "../other/a.pdf" gives /opt/other/a.pdf, which
    // fails the prefix test. The added "/" keeps a sibling such as /opt/simx from passing as
    // inside /opt/sim.
    const QFileInfo file(path);
    const QString folder = QFileInfo(Program_Folder).canonicalFilePath();
    const QString canonical = file.canonicalFilePath();
    if (!file.isFile() || folder.isEmpty() || !canonical.startsWith(folder + QLatin1Char('/'))) {
        Project_Dialogs().Message(IProjectDialogs::Error, QStringLiteral("PDF File not found!"));
        return;
    }
    // With no URL opener set, a document that passed every check opens nothing and shows no
    // message.
    if (TLink::Open_Url)
        TLink::Open_Url(QUrl::fromLocalFile(canonical));
}

void TMainform1::Open_Web_File(const QString &address)
{
    // The link takes the address before the check, so a rejected address is still stored on it.
    PDFLINK->URL = address;
    if (!TLink::Web_Url(address))
        Project_Dialogs().Message(IProjectDialogs::Information, QStringLiteral("Document Not Found."));
    else
        PDFLINK->Click();
}

QString TMainform1::Update_Control_Url(const QString &server, const QString &updateFileMain)
{
    // An empty server address gives an empty URL.
    if (server.isEmpty())
        return QString();
    QString base = server;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The database's file name is one part of the address, whatever it holds.
    const QString file = updateFileMain.isEmpty()
                             ? QStringLiteral("K9300SIM.INF")
                             : QString::fromLatin1(QUrl::toPercentEncoding(updateFileMain));
    // Percent-encoding also turns "/" and spaces into escapes, so "a b/c.inf" becomes
    // "a%20b%2Fc.inf" and stays a single path segment.
    return base + QStringLiteral("/update/KTR/K9300SIM/") + file;
}

void TMainform1::Init_Auto_Update()
{
    // With no update dialog there is nothing to set up.
    if (!UpdateAvailableDialog)
        return;
    const QString server = TUpdateAvailableDialog::Server_Address();
    auto init = [&](const QString &url) {
        UpdateAvailableDialog->InitAutoUpdate(TUpdateAvailableDialog::Setup_Path(),
                                              QStringLiteral("Velmora K9300 Programming Simulator"),
                                              TUpdateAvailableDialog::Update_User_Id(),
                                              TUpdateAvailableDialog::Update_Password(), url,
                                              QStringLiteral("NT2657_FZH_984"));
    };
    // The default control file is always set up first; the active database may set it up a second
    // time with its own file.
    init(Update_Control_Url(server, QString()));
    // Database_List is read from 1 to Database_Count. Only the first valid record whose file name
    // matches the active database, in any case, is used, and the loop stops there even when that
    // record names no update file.
    for (int32_t i = 1; i <= Database_Count; ++i) {
        const Database_Record *r = Database_List[i];
        if (r && r->Valid && r->FileName.compare(Active_Database, Qt::CaseInsensitive) == 0) {
            if (!r->UpdateFileMain.isEmpty())
                init(Update_Control_Url(server, r->UpdateFileMain));
            break;
        }
    }
}
