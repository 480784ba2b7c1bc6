// Program help: the compiled help file holds a page for every topic the
// program asks for, its links lead to pages it holds, and the help window
// follows them; a missing topic or file gives its message.

#include "AboutProgram.h"
#include "ChmFile.h"
#include "CpUsb.h"
#include "FileProject.h"
#include "Helpers.h"
#include "HelpRouter.h"
#include "HelpTopics.h"
#include "Main.h"
#include "PRMADV.h"
#include "PRMGRP2.h"
#include "PSetup.h"
#include "Projectinfo.h"
#include "Serial.h"
#include "SimInfo.h"
#include "Startup.h"
#include "TestSupport.h"
#include "TnsAutoUpdate.h"
#include "WindowTestSupport.h"
#include "seachit.h"
#include "opened_urls.h"
#include "test_project_support.h"
#include "uLink.h"
#include "uReg.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
QString Built_Help_File()
{
    return Test_Bin_Dir() + QLatin1Char('/') + Help_File_Name;
}

// The text of a topic's page of the built help file, without its markup;
// empty when the file or the page cannot be read.
QString Page_Text(const QString &topic)
{
    TChmFile chm;
    QByteArray page;
    if (!chm.Open(Built_Help_File()) || !chm.Read(topic + ".htm", page))
        return QString();
    return QString::fromUtf8(page).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
}

} // namespace

TEST(HelpFile, HoldsEveryTopicAndEveryLinkedPage)
{
    TChmFile chm;
    ASSERT_TRUE(chm.Open(Built_Help_File())) << Built_Help_File().toStdString();
    for (const QString &topic : help_topic::All()) {
        QByteArray page;
        ASSERT_TRUE(chm.Read(topic + ".htm", page)) << topic.toStdString();
        // Each page links to pages (and a style sheet) of the same file.
        const QRegularExpression href(QStringLiteral("(?:href|src)=\"([^\"#:]+)"));
        for (auto it = href.globalMatch(QString::fromUtf8(page)); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(chm.Contains(target)) << topic.toStdString() << " -> " << target.toStdString();
        }
    }
    // The viewer finds pages regardless of case; unknown ones are not there.
    EXPECT_TRUE(chm.Contains("/welcome.HTM"));
    EXPECT_FALSE(chm.Contains("/No_Such_Topic.htm"));
    TChmFile none;
    EXPECT_FALSE(none.Open(Test_Home_Dir() + "/missing.chm"));
}

TEST(HelpFile, NoChmIsRefused)
{
    QTemporaryDir dir;
    QFile f(dir.path() + "/fake.chm");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a compiled help file at all");
    f.close();
    TChmFile chm;
    EXPECT_FALSE(chm.Open(f.fileName()));
}

class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override { Program_Folder = Test_Bin_Dir(); }
    void TearDown() override
    {
        delete Help_Window();
        Program_Folder = saved;
    }
    QString saved = Program_Folder;
    Dialogs_Guard guard;
    Opened_Urls opened;
};

TEST_F(HelpWindowTest, ShowsTopicsAndFollowsLinks)
{
    Show_Help_Topic(Built_Help_File(), help_topic::Edit_Parameters);
    THelpWindow *w = Help_Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Current_Page().path(), "/Edit_Parameters.htm");
    EXPECT_TRUE(w->Browser()->toPlainText().contains("Related parameters"));

    struct Case {
        const char *link;
        const char *page;   // page on show afterwards
        const char *opened; // URL handed to the desktop, or ""
    } cases[] = {
        {"Welcome.htm", "/Welcome.htm", ""},
        {"Program_Setup.htm#x", "/Program_Setup.htm", ""},
        {"https://www.velmora.example/manuals", "/Program_Setup.htm", "https://www.velmora.example/manuals"},
        {"mailto:help@velmora.example", "/Program_Setup.htm", "mailto:help@velmora.example"},
        {"file:///etc/passwd", "/Program_Setup.htm", ""},
        {"javascript:alert(1)", "/Program_Setup.htm", ""},
    };
    for (const Case &c : cases) {
        opened.Urls.clear();
        emit w->Browser()->anchorClicked(QUrl(QString::fromLatin1(c.link)));
        EXPECT_EQ(w->Current_Page().path(), QString::fromLatin1(c.page)) << c.link;
        EXPECT_EQ(opened.Urls.isEmpty() ? QString() : opened.Urls.first().toString(), QString::fromLatin1(c.opened)) << c.link;
    }
    // Back returns to the previous topic.
    auto *back = w->findChild<QPushButton *>("BackButton");
    ASSERT_TRUE(back->isEnabled());
    back->click();
    EXPECT_EQ(w->Current_Page().path(), "/Welcome.htm");
    EXPECT_TRUE(guard.Dialogs.Messages.empty());
}

TEST_F(HelpWindowTest, MissingTopicAndMissingFile)
{
    Show_Help_Topic(Built_Help_File(), "No_Such_Topic");
    ASSERT_NE(Help_Window(), nullptr);
    EXPECT_TRUE(Help_Window()->Browser()->toPlainText().contains("The help topic \"No_Such_Topic\" is not in the help file."));
    EXPECT_TRUE(guard.Dialogs.Messages.empty());

    const QString missing = Test_Home_Dir() + "/nowhere/VSMK9300.chm";
    Show_Help_Topic(missing, help_topic::Welcome);
    ASSERT_EQ(guard.Dialogs.Messages.size(), 1u);
    EXPECT_EQ(guard.Dialogs.Messages[0].kind, IProjectDialogs::Error);
    EXPECT_EQ(guard.Dialogs.Messages[0].text, "The help file \"" + missing + "\" cannot be opened.");
}

// The program's help entry points reach real topics of the built help file.
TEST_F(HelpWindowTest, CommandsAndHelpButtonsOpenTheirTopics)
{
    QSettings(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM").clear();
    Database_Open = true;
    Create_Program_Windows();
    Program_Folder = Test_Bin_Dir();
    Mainform1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Mainform1, Test_Wait_Ms));
    Mainform1->activateWindow();
    QTest::keyClick(Mainform1, Qt::Key_F1);
    ASSERT_NE(Help_Window(), nullptr);
    EXPECT_EQ(Help_Window()->Current_Page().path(), "/Welcome.htm");
    EXPECT_TRUE(Help_Window()->Browser()->toPlainText().contains("Welcome to the K9300 Programming Simulator"));

    // The options window's help button and F1 there.
    PSetup->show(); // the button follows whether help is offered
    auto *help = PSetup->findChild<QPushButton *>("Help");
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(help->isEnabled());
    help->click();
    EXPECT_EQ(Help_Window()->Current_Page().path(), "/Program_Setup.htm");
    PSetup->hide();
    Help_Window()->Show_Topic(Built_Help_File(), help_topic::Welcome);
    Mainform1->RibbonHelpButton->trigger();
    EXPECT_EQ(Help_Window()->Current_Page().path(), "/Welcome.htm");
    Destroy_Program_Windows();
    EXPECT_TRUE(guard.Dialogs.Messages.empty()) << guard.Dialogs.Texts().toStdString();
}

// "Drive Selection": its Help button and F1 open the page on communication.
TEST_F(HelpWindowTest, DriveSelectionHelpOpensTheCommunicationTopic)
{
    Database_Open = true;
    Create_Program_Windows();
    Program_Folder = Test_Bin_Dir();
    auto *help = Drive_Selection_Window()->findChild<QPushButton *>("HelpButton");
    ASSERT_NE(help, nullptr);
    Drive_Selection_Window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Drive_Selection_Window(), Test_Wait_Ms));
    ASSERT_TRUE(help->isEnabled());
    help->click();
    ASSERT_NE(Help_Window(), nullptr);
    EXPECT_EQ(Help_Window()->Current_Page().path(), "/Establish_Communication.htm");

    Help_Window()->Show_Topic(Built_Help_File(), help_topic::Welcome);
    Drive_Selection_Window()->activateWindow();
    QTest::keyClick(Drive_Selection_Window(), Qt::Key_F1);
    EXPECT_EQ(Help_Window()->Current_Page().path(), "/Establish_Communication.htm");
    Drive_Selection_Window()->hide();
    delete Help_Window();
    Destroy_Program_Windows();
    EXPECT_TRUE(guard.Dialogs.Messages.empty()) << guard.Dialogs.Texts().toStdString();
}

// Every window with a help topic has one F1 key, and it opens that topic.
TEST_F(HelpWindowTest, F1OpensTheTopicOfEachWindow)
{
    QSettings(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM").clear();
    Database_Open = true;
    Create_Program_Windows();
    // The simulator's windows are built when it is first opened.
    Simulator_Window();
    Program_Folder = Test_Bin_Dir();
    struct Case {
        QWidget *window;
        QString topic;
    } cases[] = {
        {Mainform1, help_topic::Welcome},
        {PSetup, help_topic::Program_Setup},
        {Project_Information_Window(), help_topic::Starting_a_New_Project},
        {GroupPRM2, help_topic::Edit_Parameters},
        {ADVPRM, help_topic::Edit_Parameters},
        {SimInformation, help_topic::Welcome},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window->objectName().toStdString());
        const QList<QShortcut *> keys = c.window->findChildren<QShortcut *>(QString(), Qt::FindDirectChildrenOnly);
        QShortcut *f1 = nullptr;
        for (QShortcut *k : keys) {
            if (k->key() == QKeySequence(QKeySequence::HelpContents)) {
                EXPECT_EQ(f1, nullptr) << "one F1 key";
                f1 = k;
            }
        }
        ASSERT_NE(f1, nullptr);
        if (Help_Window())
            Help_Window()->Show_Topic(Built_Help_File(), "No_Such_Topic");
        c.window->show();
        emit f1->activated();
        ASSERT_NE(Help_Window(), nullptr);
        EXPECT_EQ(Help_Window()->Current_Page().path(), "/" + c.topic + ".htm");
        c.window->hide();
    }
    Destroy_Program_Windows();
    EXPECT_TRUE(guard.Dialogs.Messages.empty()) << guard.Dialogs.Texts().toStdString();
}

// F1 in a window without a topic of its own (the about box, the update
// dialog, the search, a report preview, a message box) shows the contents of
// the help, and Escape closes the help again.
TEST_F(HelpWindowTest, F1InEveryOtherWindowShowsTheContentsAndEscapeClosesTheHelp)
{
    QSettings(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM").clear();
    Database_Open = true;
    Create_Program_Windows();
    Program_Folder = Test_Bin_Dir();
    QPrinter printer;
    auto *preview = new QPrintPreviewDialog(&printer, Mainform1);
    auto *box = new QMessageBox(QMessageBox::Information, "Information", "Project Saved!", QMessageBox::Ok, Mainform1);
    for (QWidget *window : std::initializer_list<QWidget *>{static_cast<QWidget *>(About_Window()), UpdateAvailableDialog, Search_Dialog(), preview, box}) {
        SCOPED_TRACE(window->metaObject()->className());
        if (Help_Window())
            Help_Window()->hide();
        Show_Active(window);
        ASSERT_TRUE(QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 10000));
        Key(window, Qt::Key_F1);
        ASSERT_NE(Help_Window(), nullptr);
        EXPECT_TRUE(Help_Window()->isVisible());
        EXPECT_EQ(Help_Window()->Current_Page().path(), "/Welcome.htm");
        window->hide();
    }
    Show_Active(Help_Window());
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == Help_Window(); }, 10000));
    Key(Help_Window(), Qt::Key_Escape);
    EXPECT_FALSE(Help_Window()->isVisible());
    delete preview;
    delete box;
    Destroy_Program_Windows();
    EXPECT_TRUE(guard.Dialogs.Messages.empty()) << guard.Dialogs.Texts().toStdString();
}

// "Starting a new project" lists the windows in the order the program shows
// them: the project information first, then the drive selection.
TEST(HelpFile, NewProjectStepsFollowTheProgram)
{
    const QString text = Page_Text(help_topic::Starting_a_New_Project);
    ASSERT_FALSE(text.isEmpty());
    const qsizetype steps = text.indexOf(QStringLiteral("New project\n"));
    const qsizetype later = text.indexOf(QStringLiteral("Changing the drive later"));
    ASSERT_GE(steps, 0);
    ASSERT_GT(later, steps);
    const QString list = text.mid(steps, later - steps);
    const qsizetype info = list.indexOf(QStringLiteral("Project Information"), 0, Qt::CaseInsensitive);
    const qsizetype drive = list.indexOf(QStringLiteral("Drive Selection"), 0, Qt::CaseInsensitive);
    ASSERT_GE(info, 0);
    ASSERT_GE(drive, 0);
    EXPECT_LT(info, drive) << list.toStdString();
}

// The USB link needs the drive's vendor id in the settings: the help says
// so, with the very line the program asks for when it is missing.
TEST(HelpFile, CommunicationPageNamesTheUsbSetting)
{
    const QString text = Page_Text(help_topic::Establish_Communication);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains(QStringLiteral("no settings"), Qt::CaseInsensitive));
    const QStringList asked = Usb_Ids::Vendor_Unset_Message().split(QLatin1Char('\n'));
    const QString line = asked.last(); // the key and "=XXXX"
    ASSERT_TRUE(line.endsWith(QStringLiteral("USB_VENDOR_ID=XXXX"))) << line.toStdString();
    const QRegularExpression section(QStringLiteral("under (\\[[^]]+\\])"));
    const QString where = section.match(Usb_Ids::Vendor_Unset_Message()).captured(1);
    ASSERT_FALSE(where.isEmpty());
    EXPECT_TRUE(text.contains(line)) << line.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("under ") + where)) << where.toStdString();
    EXPECT_TRUE(text.contains(QFileInfo(TReg(QString()).Store_File()).fileName()));
}
