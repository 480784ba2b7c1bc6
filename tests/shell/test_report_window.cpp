// The report through the real main window on a project of the sample drive
// database: the export buttons with the proposed file name, failures told to
// the user, the notes of the open project, the print preview, and the e-mail
// handed to a stand-in composer; plus the e-mail argument rules.
#include "FileProject.h"
#include "Main.h"
#include "OutlookMail.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "PSetup.h"
#include "ReportExport.h"
#include "core/test_database_fixture.h"
#include "test_project_support.h"

#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

namespace {

// A mailto: address taken apart: the recipient and the decoded fields, the
// body's line breaks as the program has them.
struct Mailto {
    QString to, subject, body;
    QStringList attach;
};

Mailto Parse_Mailto(const QString &address)
{
    Mailto m;
    if (!address.startsWith(QLatin1String("mailto:")))
        return {QStringLiteral("<not a mailto address: %1>").arg(address), {}, {}, {}};
    const QString rest = address.mid(7);
    const QString path = rest.section(QLatin1Char('?'), 0, 0);
    m.to = QUrl::fromPercentEncoding(path.toLatin1());
    const QString query = rest.contains(QLatin1Char('?')) ? rest.section(QLatin1Char('?'), 1) : QString();
    for (const QString &field : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const QString name = field.section(QLatin1Char('='), 0, 0);
        const QString value = QUrl::fromPercentEncoding(field.section(QLatin1Char('='), 1).toLatin1());
        if (name == QLatin1String("subject"))
            m.subject = value;
        else if (name == QLatin1String("body"))
            m.body = QString(value).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        else if (name == QLatin1String("attach"))
            m.attach << value;
    }
    return m;
}

QString Pdf_Text(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ReportWindow : public fixture::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (!Use_Built_Sample())
            GTEST_SKIP() << "the sample drive database is not built";
        ASSERT_TRUE(Open());
        Set_Status_Window(&status);
        savedTemp = Temp_Folder;
        Temp_Folder = Path(QStringLiteral("tmp"));
        QDir().mkpath(Temp_Folder);
        savedProgram = TMailSender::Program;
        TMainform1::Information_Box = [this](QWidget *, const QString &, const QString &text) { infos << text; };
        form = new TMainform1;
        form->resize(1200, 800);
        PSetup = new TPSetup(form);
        PSetup->Show_Startup_Selection = false;
        form->Change_drive_setup = [this](int32_t slot, bool) {
            Select_Drive(3, slot);
            return 1;
        };
        form->Show_Project_Info = [](QString &name, QString &user, QString &notes) {
            name = QStringLiteral("Cooling tower");
            user = QStringLiteral("Jo");
            notes = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Fan drive on the roof\\par Check the belt\\par}");
            return 1;
        };
        form->NewProjectClick();
        ASSERT_TRUE(Project_Active) << dialogs.Texts().toStdString();
        form->ParameterOverviewClick();
    }
    void TearDown() override
    {
        delete form;
        PSetup = nullptr;
        TMainform1::Report_Preview_Hook = nullptr;
        TMainform1::Report_Print_Module = savedPrintModule;
        TMailSender::Program = savedProgram;
        Temp_Folder = savedTemp;
        Set_Status_Window(nullptr);
        DatabaseTest::TearDown();
    }
    template <typename T>
    T *Child(const char *name)
    {
        return form->findChild<T *>(QString::fromLatin1(name));
    }
    // A stand-in composer: writes its arguments one a line to the file and ends with code.
    QString Fake_Composer(int code)
    {
        const QString script = Path(QStringLiteral("composer-%1.sh").arg(code));
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit %2\n")
                    .arg(Path(QStringLiteral("composer.args")))
                    .arg(code)
                    .toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }

    THeadlessStatus status;
    Dialogs_Guard guard;
    Scripted_Dialogs &dialogs = guard.Dialogs;
    QStringList infos;
    TMainform1 *form = nullptr;
    QString savedTemp, savedProgram;
    const char *savedPrintModule = TMainform1::Report_Print_Module;
};

TEST_F(ReportWindow, ExportButtonsProposeTheProjectNameAndWriteTheReport)
{
    form->ExportButton->trigger();
    EXPECT_EQ(form->ReportSelection->currentWidget()->objectName(), QStringLiteral("ReportExportPage"));
    EXPECT_EQ(form->ReportSelection->height(), 115);
    form->grab().save(Test_Grab_Dir() + QStringLiteral("/report_export_page.png"));
    const QString file = Path(QStringLiteral("out.pdf"));
    dialogs.File_Names.push_back(file);
    Child<QPushButton>("PDF")->click();
    // The dialog gets the folder and the bare name apart.
    EXPECT_EQ(dialogs.Last_Proposed, QStringLiteral("Cooling tower Parameters.pdf"));
    EXPECT_EQ(dialogs.Last_Folder, QDir::homePath());
    ASSERT_TRUE(QFileInfo::exists(file)) << dialogs.Texts().toStdString();
    const QString text = Pdf_Text(file);
    ASSERT_FALSE(Report_Rows.empty());
    EXPECT_EQ(Report_Row_Count, static_cast<int32_t>(Report_Rows.size()));
    const Report_Row &first = *std::find_if(Report_Rows.begin(), Report_Rows.end(), [](auto &r) { return !r.Heading; });
    for (const QString &expected : {QStringLiteral("Parameter Settings Report (Program)"), QStringLiteral("Cooling tower"),
                                    first.Code, first.Value, QStringLiteral("Fan drive on the roof")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();

    // A name typed without the extension gets it; a project without name and
    // file proposes the program's default project name.
    Drives.ProjectName.clear();
    Drives.ProjectFile.clear();
    dialogs.File_Names.push_back(Path(QStringLiteral("sheet")));
    Child<QPushButton>("XLS")->click();
    EXPECT_EQ(dialogs.Last_Proposed, QStringLiteral("DIRUZ Project Parameters.xlsx"));
    EXPECT_TRUE(QFileInfo::exists(Path(QStringLiteral("sheet.xlsx"))));

    // A saved project proposes its own file name in its own folder.
    Drives.ProjectFile = Path(QStringLiteral("Tower 2.DIRUZProj"));
    Child<QPushButton>("RTF")->click();
    EXPECT_EQ(dialogs.Last_Proposed, QStringLiteral("Tower 2 Parameters.rtf"));
    EXPECT_EQ(dialogs.Last_Folder, QFileInfo(Drives.ProjectFile).absolutePath());

    // A cancelled file dialog writes nothing and says nothing.
    dialogs.Messages.clear();
    Child<QPushButton>("RTF")->click();
    EXPECT_TRUE(dialogs.Messages.empty());

    // A failed export is told, and the window is unlocked again.
    dialogs.File_Names.push_back(Path(QStringLiteral("missing/out.html")));
    Child<QPushButton>("HTM")->click();
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].kind, IProjectDialogs::Error);
    EXPECT_TRUE(dialogs.Messages[0].text.contains(QStringLiteral("could not be exported")));
    EXPECT_TRUE(form->RibbonMenu->isEnabled());
}

// The message after an export is read in the room the status items leave
// free: whole, or shortened with the whole text as its tooltip, beside the
// items and over none of them, also once the status refresh has shown them.
TEST_F(ReportWindow, TheExportMessageShowsBesideTheStatusItems)
{
    Show_Active(form);
    form->StatusBarInfoUpdateTimer();
    const QList<QWidget *> items = {form->btnOnlineOffline, form->stDriveInfoLabel, form->stProjectActive};
    const QString folder = Path(QStringLiteral("Exports of the cooling tower project for the service team"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const int width : {1400, 760}) {
        SCOPED_TRACE(width);
        form->resize(width, 800);
        const QString file = folder + QStringLiteral("/out-%1.pdf").arg(width);
        dialogs.File_Names.push_back(file);
        Child<QPushButton>("PDF")->click();
        ASSERT_TRUE(QFileInfo::exists(file)) << dialogs.Texts().toStdString();
        form->StatusBarInfoUpdateTimer(); // the refresh while the message shows
        QCoreApplication::processEvents();
        form->StatusBar->grab().save(Test_Grab_Dir() + QStringLiteral("/export_message_%1.png").arg(width));
        EXPECT_TRUE(form->StatusBar->currentMessage().isEmpty()) << "no message drawn over the items";
        const QString expected = QStringLiteral("Parameter overview exported to ") + QDir::toNativeSeparators(file);
        QLabel *message = nullptr;
        for (QLabel *label : form->StatusBar->findChildren<QLabel *>())
            if (label->isVisible() && (label->text() == expected || label->toolTip() == expected))
                message = label;
        ASSERT_NE(message, nullptr) << "the message in a place of its own";
        if (message->text() != expected) {
            EXPECT_EQ(message->toolTip(), expected);
            EXPECT_TRUE(message->text().contains(QChar(0x2026))) << message->text().toStdString();
        }
        EXPECT_LE(message->fontMetrics().horizontalAdvance(message->text()), message->contentsRect().width())
            << "the text fits its place";
        for (QWidget *item : items)
            ASSERT_TRUE(item->isVisible()) << Control_Name(item);
        for (QWidget *item : form->StatusBar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (item == message || !item->isVisible())
                continue;
            EXPECT_FALSE(message->geometry().intersects(item->geometry())) << Control_Name(item) << " under the message";
        }
    }
}

TEST_F(ReportWindow, TheReportPrintsTheOpenProjectsNotesNotALeftoverFile)
{
    QFile stale(Temp_Folder + QStringLiteral("/QORV_PROJ_INFO.rtf"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("{\\rtf1 Notes of an older project\\par}");
    stale.close();
    ASSERT_TRUE(form->Export_Report_File(Report_Format::HTML, Path(QStringLiteral("r.html"))));
    QFile html(Path(QStringLiteral("r.html")));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(html.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Fan drive on the roof")));
    EXPECT_TRUE(text.contains(QStringLiteral("Check the belt")));
    EXPECT_FALSE(text.contains(QStringLiteral("older project")));
    EXPECT_FALSE(text.contains(QStringLiteral("fonttbl")));
}

TEST_F(ReportWindow, PrintPreviewShowsTheReport)
{
    int pages = 0;
    TMainform1::Report_Preview_Hook = [&](QDialog *preview) {
        preview->show();
        auto *view = preview->findChild<QPrintPreviewWidget *>();
        ASSERT_NE(view, nullptr);
        (void)Wait_Until([view] { return view->pageCount() > 1; });
        pages = view->pageCount();
        view->fitToWidth();
        QTest::qWait(100);
        preview->grab().save(Test_Grab_Dir() + QStringLiteral("/report_preview.png"));
        preview->close();
    };
    form->findChild<QPushButton *>(QStringLiteral("PreviewReportButton"))->click();
    EXPECT_GT(pages, 1);
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().toStdString();
}

// The preview opens with the focus on the page: without a click, Page Down
// turns to the next page, End to the last, Page Up back and Home to the first.
TEST_F(ReportWindow, PreviewPagesWithTheKeysAtOnce)
{
    TMainform1::Report_Preview_Hook = [&](QDialog *preview) {
        Show_Active(preview);
        auto *view = preview->findChild<QPrintPreviewWidget *>();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(Wait_Until([view] { return view->pageCount() > 2; }));
        ASSERT_EQ(view->currentPage(), 1);
        const struct {
            Qt::Key key;
            int page;
        } steps[] = {{Qt::Key_PageDown, 2}, {Qt::Key_End, view->pageCount()}, {Qt::Key_PageUp, view->pageCount() - 1},
                     {Qt::Key_Home, 1}, {Qt::Key_PageUp, 1}};
        for (const auto &step : steps) {
            Key(preview, step.key);
            EXPECT_TRUE(Wait_Until([&] { return view->currentPage() == step.page; }))
                << "key " << step.key << ": page " << view->currentPage() << ", not " << step.page;
            // The toolbar's page number (its edit takes whole numbers) shows it too.
            QStringList numbers;
            for (const QLineEdit *edit : preview->findChildren<QLineEdit *>())
                if (qobject_cast<const QIntValidator *>(edit->validator()))
                    numbers << edit->text();
            EXPECT_EQ(numbers, QStringList{QString::number(step.page)}) << "key " << step.key;
        }
        preview->close();
    };
    form->findChild<QPushButton *>(QStringLiteral("PreviewReportButton"))->click();
}

// The preview is worked from the keyboard: it opens with the focus on the
// page, marked; Tab reaches every command of its toolbar (zoom, page
// layout, the pages, page setup, print), each marked when it has the focus;
// the desktop's print key prints.
TEST_F(ReportWindow, ThePreviewIsWorkedFromTheKeyboard)
{
    bool ran = false;
    TMainform1::Report_Preview_Hook = [&](QDialog *preview) {
        ran = true;
        Show_Active(preview);
        auto *pages = preview->findChild<QPrintPreviewWidget *>();
        ASSERT_NE(pages, nullptr);
        ASSERT_TRUE(Wait_Until([pages] { return pages->pageCount() > 1; }));
        QWidget *opened = QApplication::focusWidget();
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(pages->isAncestorOf(opened)) << "the focus on the page, not " << Control_Name(opened);
        // The mark shows at once, before any key moved the focus.
        const QImage marked = opened->grab().toImage();
        QToolBar *bar = preview->findChild<QToolBar *>();
        ASSERT_NE(bar, nullptr);
        preview->setFocus(Qt::OtherFocusReason);
        EXPECT_NE(opened->grab().toImage(), marked) << "the page shows that it has the focus";
        opened->setFocus(Qt::OtherFocusReason);

        const QList<QWidget *> stops = Tab_Chain(preview, 80);
        for (QAction *a : bar->actions()) {
            // Its buttons (the page number and zoom fields are Tab stops of their own).
            auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a));
            if (!button || !button->isVisible() || !button->isEnabled())
                continue;
            EXPECT_TRUE(stops.contains(button)) << a->text().toStdString() << " is no Tab stop";
        }
        opened->setFocus(Qt::OtherFocusReason);
        Expect_Tab_Stops_Show_The_Focus(preview, "report preview", 80);

        // Ctrl+P asks for the printer (or the file) to print to.
        opened->setFocus(Qt::OtherFocusReason);
        QPointer<QWidget> asked;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != preview) {
                asked = modal;
                poll.stop();
                static_cast<QDialog *>(modal)->reject();
            }
        });
        poll.start();
        QTimer::singleShot(Test_Wait_Ms, &poll, &QTimer::stop);
        const QKeyCombination print = QKeySequence(QKeySequence::Print)[0];
        Key(preview, print.key(), print.keyboardModifiers());
        (void)Wait_Until([&] { return !asked.isNull() || !poll.isActive(); });
        EXPECT_FALSE(asked.isNull()) << "Ctrl+P prints";
        preview->close();
    };
    form->findChild<QPushButton *>(QStringLiteral("PreviewReportButton"))->click();
    EXPECT_TRUE(ran);
}

// Printing is a module beside the program, opened at the first preview or
// print: one that cannot be opened is that command's error, in full, and
// nothing else happens.
TEST_F(ReportWindow, PreviewAndPrintTellAPrintingModuleThatCannotBeOpened)
{
    TMainform1::Report_Print_Module = "k9300sim-print-not-built.so";
    TMainform1::Report_Preview_Hook = [](QDialog *) { ADD_FAILURE() << "no preview without the printing module"; };
    const std::function<void()> commands[] = {
        [&] { form->findChild<QPushButton *>(QStringLiteral("PreviewReportButton"))->click(); },
        [&] { form->PrintButton->trigger(); },
    };
    for (const auto &command : commands) {
        dialogs.Messages.clear();
        command();
        ASSERT_EQ(dialogs.Messages.size(), 1u) << dialogs.Texts().toStdString();
        EXPECT_EQ(dialogs.Messages[0].kind, IProjectDialogs::Error);
        const QString text = dialogs.Messages[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("The printing module (%1/k9300sim-print-not-built.so) could not be opened: ")
                                        .arg(QCoreApplication::applicationDirPath())))
            << text.toStdString();
    }
}

TEST_F(ReportWindow, CommandsWithoutAProjectTellSo)
{
    form->Set_Project_Status(false);
    TMainform1::Report_Preview_Hook = [](QDialog *) { ADD_FAILURE() << "no preview without a project"; };
    const std::function<void()> commands[] = {
        [&] { form->Preview_reportClick(); },
        [&] { form->print_reportClick(); },
        [&] { Child<QPushButton>("GIF")->click(); },
        [&] { Child<QPushButton>("CreateMail")->click(); },
        // The other ways to the same commands.
        [&] { form->PrintParametersLink->trigger(); },
        [&] { form->ExportPdfButton->trigger(); },
        [&] { form->findChild<QToolButton *>(QStringLiteral("PDFQuickButton"))->click(); },
    };
    for (const auto &command : commands) {
        infos.clear();
        command();
        EXPECT_EQ(infos, QStringList{QStringLiteral("There is currently no project active!")});
    }
    EXPECT_TRUE(dialogs.Messages.empty());
}

TEST_F(ReportWindow, EmailHandsThePdfToTheComposerAndTellsItsFailures)
{
    form->EmailButton->trigger();
    EXPECT_EQ(form->ReportSelection->currentWidget()->objectName(), QStringLiteral("ReportEmailPage"));
    EXPECT_EQ(form->ReportSelection->height(), 289);
    form->grab().save(Test_Grab_Dir() + QStringLiteral("/report_email_page.png"));
    EXPECT_FALSE(form->EmailSubject->text().isEmpty()) << "the overview sets the subject";
    form->EmailSubject->setText(QStringLiteral("Settings; $(touch x) 'quoted'"));
    form->EmailBody->setPlainText(QStringLiteral("Line 1\nLine 2"));

    // An address that is none, or that a command would read as an option, runs nothing.
    TMailSender::Program = Fake_Composer(0);
    for (const char *bad : {"-oProxyCommand=x@y.z", "not an address", "a@b c"}) {
        dialogs.Messages.clear();
        form->EmailFormAddr->setText(QString::fromLatin1(bad));
        form->CreateMail->click();
        ASSERT_EQ(dialogs.Messages.size(), 1u) << bad;
        EXPECT_EQ(dialogs.Messages[0].kind, IProjectDialogs::Error);
        EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("composer.args")))) << bad;
    }

    dialogs.Messages.clear();
    form->EmailFormAddr->setText(QStringLiteral("service@example.com"));
    QSignalSpy done(form->Mail_Sender, &TMailSender::Finished);
    form->CreateMail->click();
    EXPECT_EQ(form->MAILSTAT->text(), QStringLiteral("Opening email program..."));
    EXPECT_FALSE(form->CreateMail->isEnabled());
    ASSERT_TRUE(done.wait(Test_Wait_Ms));
    EXPECT_TRUE(done.at(0).at(0).toBool());
    EXPECT_EQ(form->MAILSTAT->text(), QStringLiteral("-"));
    EXPECT_TRUE(form->CreateMail->isEnabled());
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().toStdString();
    QFile args(Path(QStringLiteral("composer.args")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList got = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'));
    const QString pdf = form->Mail_Folder + QStringLiteral("/Cooling tower Parameters.pdf");
    ASSERT_EQ(got.size(), 2); // one argument, then the end of the file
    const Mailto mail = Parse_Mailto(got[0]);
    EXPECT_EQ(mail.to, "service@example.com");
    EXPECT_EQ(mail.subject, "Settings; $(touch x) 'quoted'");
    EXPECT_EQ(mail.body, "Line 1\nLine 2");
    EXPECT_EQ(mail.attach, QStringList{pdf});
    EXPECT_TRUE(Pdf_Text(pdf).contains(QStringLiteral("Cooling tower")));
    EXPECT_EQ(QFileInfo(form->Mail_Folder).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0)
        << "the attachment folder is private";

    // Without a recipient the composer opens with the attachment and no
    // recipient.
    form->EmailFormAddr->clear();
    done.clear();
    form->CreateMail->click();
    ASSERT_TRUE(done.wait(Test_Wait_Ms));
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().toStdString();
    args.close();
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const Mailto alone = Parse_Mailto(QString::fromUtf8(args.readAll()).section(QLatin1Char('\n'), 0, 0));
    EXPECT_EQ(alone.to, "");
    EXPECT_EQ(alone.attach, QStringList{form->Mail_Folder + QStringLiteral("/Cooling tower Parameters.pdf")});
    EXPECT_EQ(alone.subject, "Settings; $(touch x) 'quoted'");

    // The composer's failure and a composer that is not there are told.
    struct Failure {
        QString program;
        const char *told;
    } failures[] = {
        {Fake_Composer(3), "Error detected while sending mail [no e-mail program is set up for this desktop]"},
        {Path(QStringLiteral("no-such-composer")), "could not be started"},
    };
    for (const Failure &f : failures) {
        TMailSender::Program = f.program;
        dialogs.Messages.clear();
        done.clear();
        form->CreateMail->click();
        ASSERT_TRUE(done.wait(Test_Wait_Ms)) << f.told;
        ASSERT_EQ(dialogs.Messages.size(), 1u) << f.told;
        EXPECT_TRUE(dialogs.Messages[0].text.contains(QString::fromLatin1(f.told)))
            << dialogs.Messages[0].text.toStdString();
        EXPECT_EQ(form->MAILSTAT->text(), QStringLiteral("-"));
        EXPECT_TRUE(form->CreateMail->isEnabled());
    }

    // Closing the project empties the mail fields.
    form->Set_Project_Status(false);
    EXPECT_TRUE(form->EmailFormAddr->text().isEmpty() && form->EmailSubject->text().isEmpty() &&
                form->EmailBody->toPlainText().isEmpty());
}

// The attachment's private folder goes at once when the hand-over fails.
// One the mail program was handed stays while the program runs (the mail
// program reads the attachment when it likes, not before the hand-over
// ends), also past a later mail that failed, and goes when the program ends.
TEST_F(ReportWindow, TheAttachmentFolderGoesWhenTheHandOverFailsAndAtExit)
{
    const auto mailFolders = [this] {
        return QDir(Temp_Folder).entryList({QStringLiteral("k9300sim-mail-*")}, QDir::Dirs | QDir::Files | QDir::Hidden);
    };
    QSignalSpy done(form->Mail_Sender, &TMailSender::Finished);
    const auto send = [&](const QString &program, bool ok) {
        TMailSender::Program = program;
        done.clear();
        form->CreateMail->click();
        ASSERT_TRUE(done.wait(Test_Wait_Ms));
        EXPECT_EQ(done.at(0).at(0).toBool(), ok);
    };
    for (const QString &failing : {Fake_Composer(3), Path(QStringLiteral("no-such-composer"))}) {
        SCOPED_TRACE(failing.toStdString());
        ASSERT_NO_FATAL_FAILURE(send(failing, false));
        EXPECT_EQ(mailFolders(), QStringList()) << "a failed hand-over leaves nothing";
    }
    ASSERT_NO_FATAL_FAILURE(send(Fake_Composer(0), true));
    const QStringList handed = mailFolders();
    ASSERT_EQ(handed.size(), 1);
    const QString pdf = QDir(Temp_Folder).filePath(handed[0] + QStringLiteral("/Cooling tower Parameters.pdf"));
    EXPECT_TRUE(QFileInfo::exists(pdf)) << "the mail program may still read it";
    ASSERT_NO_FATAL_FAILURE(send(Fake_Composer(3), false));
    EXPECT_EQ(mailFolders(), handed);
    EXPECT_TRUE(QFileInfo::exists(pdf));

    // The program ends: its main window goes.
    delete form;
    form = nullptr;
    PSetup = nullptr;
    EXPECT_EQ(mailFolders(), QStringList()) << "nothing left at exit";
}

TEST(MailArguments, AddressesAttachmentsAndTheArgumentList)
{
    struct Address {
        const char *text;
        bool valid;
    } addresses[] = {
        {"service@example.com", true},  {"first.last+tag@mail.example.co.uk", true}, {"a@localhost", true},
        {"", false},                    {"-x@example.com", false},                  {"--attach=/etc/passwd", false},
        {"a@b c", false},               {"a b@c.d", false},                         {"a@-b.c", false},
        {"a@b.c?subject=x", false},     {"a@b.c;rm", false},                        {"a'b@c.d", false},
        {"@example.com", false},        {"a@", false},                              {"mailto:a@b.c", false},
    };
    for (const Address &a : addresses)
        EXPECT_EQ(Mail_Address_Valid(QString::fromLatin1(a.text)), a.valid) << a.text;

    struct Attach {
        QStringList values;
        QStringList files;
    } attachments[] = {
        {{"to=a@b.c", "attachment0=/t/a.pdf"}, {"/t/a.pdf"}},
        {{"attachment0=/t/a.pdf", "attachment2=/t/c.pdf"}, {"/t/a.pdf"}}, // none for 1: one file
        {{"attachment1=/t/b.pdf", "attachment0=/t/a.pdf"}, {"/t/a.pdf", "/t/b.pdf"}},
        {{"attachment0=", "attachment1=/t/b.pdf"}, {}},
        {{"subject=x"}, {}},
    };
    for (const Attach &a : attachments)
        EXPECT_EQ(Mail_Attachments(a.values), a.files) << a.values.join(',').toStdString();

    EXPECT_EQ(Mail_Arguments("S", "B", {"/t/a b.pdf"}, "x@y.z"),
              (QStringList{"mailto:x@y.z?subject=S&body=B&attach=/t/a%20b.pdf"}));
    EXPECT_EQ(Mail_Arguments("", "", {}, "x@y.z"), (QStringList{"mailto:x@y.z"}));
    EXPECT_EQ(Mail_Arguments("", "", {"/t/a.pdf"}, ""), (QStringList{"mailto:?attach=/t/a.pdf"}));
}

// The real xdg-email hands the mail to the mailer the desktop names; without
// a desktop that is $MAILER, here a stand-in that keeps what it was given.
// Subject, body and attachment arrive as they were typed, also where the
// shell's echo would read them as its own (backslashes, "\c", "-n").
TEST(MailArguments, TextsReachTheMailerUnchangedThroughXdgEmail)
{
    const QString xdgEmail = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (xdgEmail.isEmpty())
        GTEST_SKIP() << "xdg-email is not installed";
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("mailer.args"));
    const QString mailer = dir.filePath(QStringLiteral("mailer.sh"));
    {
        QFile f(mailer);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(record).toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString attachment = dir.filePath(QStringLiteral("C:\\new \\c -n Zoë Parameters.pdf"));
    {
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        QString to, subject, body;
    } cases[] = {
        {"service@example.com", "C:\\new", "-n"},
        {"", "\\c cut here", "Path C:\\new\\table\nLine 2 \\c\n\n-e end"},
        {"a.b+c@example.com", "-n", "Zoë & € 100% ?x=y#z 'q' \"d\" $(touch x) `id`"},
        {"", "", "-n"},
    };
    const QByteArray savedMailer = qgetenv("MAILER");
    qputenv("MAILER", mailer.toLocal8Bit());
    const QString savedProgram = TMailSender::Program;
    TMailSender::Program = xdgEmail;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subject.toStdString() + " / " + c.body.toStdString());
        QFile::remove(record);
        TMailSender sender;
        QSignalSpy done(&sender, &TMailSender::Finished);
        ASSERT_TRUE(sender.Send(Mail_Arguments(c.subject, c.body, {attachment}, c.to)));
        ASSERT_TRUE(done.wait(Test_Wait_Ms));
        EXPECT_TRUE(done.at(0).at(0).toBool()) << done.at(0).at(1).toString().toStdString();
        QFile got(record);
        ASSERT_TRUE(got.open(QIODevice::ReadOnly));
        const Mailto mail = Parse_Mailto(QString::fromUtf8(got.readAll()));
        EXPECT_EQ(mail.to, c.to);
        EXPECT_EQ(mail.subject, c.subject);
        EXPECT_EQ(mail.body, c.body);
        EXPECT_EQ(mail.attach, QStringList{attachment});
    }
    TMailSender::Program = savedProgram;
    if (savedMailer.isNull())
        qunsetenv("MAILER");
    else
        qputenv("MAILER", savedMailer);
}

} // namespace
