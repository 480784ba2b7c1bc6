#include "AboutProgram.h"
#include "Commerr.h"
#include "DriveInfo.h"
#include "MODSELECT.h"
#include "REVHIS.h"
#include "DataModel.h"
#include "DriveDoc.h"
#include "InfoBox.h"
#include "Projectinfo.h"
#include "ScriptEngineChanges.h"
#include "WINMSG.h"
#include "uLink.h"
#include "frmScriptEngineChanges.h"
#include "seachit.h"
#include "Helpers.h"
#include "Main.h"
#include "PSetup.h"
#include "Serial.h"
#include "Startup.h"
#include "SimInfo.h"
#include "Simulator.h"
#include "StatusProgress.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QLocale>
#include <QMenu>
#include <QFile>
#include <QProgressBar>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A link that reports a fixed quality, and counts the questions.
class FakeLink : public ILinkStatus {
public:
    bool Busy = false;
    int Quality = 73;
    int Asked = 0;
    bool Link_Busy() const override { return Busy; }
    int Link_Quality(int32_t) override { ++Asked; return Quality; }
    QString Link_Text() const override { return "RS-232 COM1 9600"; }
    QString Link_Text2() const override { return "Modbus RTU, drive address 31"; }
};

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM").clear();
        Init_Data_Model();
        Project_Active = false;
        Project_Modified = false;
        Database_Open = true;
        messages.clear();
        TMainform1::Information_Box = [this](QWidget *, const QString &, const QString &text) { messages << text; };
        Create_Program_Windows();
        form = Mainform1;
        form->resize(1200, 760);
        form->Set_Link_Status(&link);
    }
    void TearDown() override
    {
        Destroy_Program_Windows();
        Series_List.Clear();
        Series_Count = 0;
        Project_Active = false;
        Project_Modified = false;
        Database_Open = false;
        Init_Data_Model();
    }
    // A drive of series 1 (factory access level 5), version 1, model 1, with
    // an access-level parameter and a status monitor.
    static void Make_Drive(int32_t accessLevel, int32_t status, bool withStatusMonitor = true)
    {
        Drive_Series_Rec *series = Series_List.Ensure(1);
        series->DisplayName = "K9300";
        series->Wizard = 5;
        Series_Count = 1;
        Inverter_Flash_Version_Rec *version = series->Versions.Ensure(1);
        series->VersionCount = 1;
        version->Models.Ensure(1)->DisplayText = "K9-2A0010";
        version->ModelCount = 1;
        Drive_Prm_Array &d = Active_Drive();
        d.SeriesIndex = 1;
        d.VersionIndex = 1;
        d.ModelIndex = 1;
        d.Parameters.Ensure(1)->Value.Committed = accessLevel;
        d.ParameterCount = 1;
        d.Set_Special_Position(2, 1);
        d.Monitors.Ensure(1)->RawValue = status;
        d.MonitorCount = 1;
        d.Set_Monitor_Position(1015, withStatusMonitor ? 1 : -1);
    }
    // Alt and the letter, and how often the command ran. The command is
    // observed, not run (the form is not used for it afterwards).
    int Runs_By_Letter(QAction *command, Qt::Key key)
    {
        QObject::disconnect(command, &QAction::triggered, nullptr, nullptr);
        int runs = 0;
        const auto conn = QObject::connect(command, &QAction::triggered, form, [&runs] { ++runs; });
        QTest::keyClick(form, key, Qt::AltModifier);
        (void)Wait_Until([&runs] { return runs > 0; });
        QObject::disconnect(conn);
        return runs;
    }
    // Shows each dialog of the program on its own, with a project open, and
    // runs check on it.
    void For_Each_Dialog(const std::function<void(QDialog *, const std::string &name)> &check)
    {
        Project_Active = true;
        // The simulator's information window too, built with the simulator,
        // and the communication error dialog, built at the first report.
        Simulator_Window();
        Comm_Error_Dialog();
        for (QDialog *d : form->findChildren<QDialog *>()) {
            // The simulator needs a project's drive to stay open; its own
            // test walks it.
            if (!d->isWindow() || d->inherits("TSimForm2"))
                continue;
            Show_Active(d);
            if (d->isVisible())
                check(d, d->objectName().toStdString());
            d->hide();
        }
    }
    // Shows the window and waits for its first-show steps (they run once it
    // has painted), as before a user's first command.
    void Show_Form()
    {
        form->show();
        ASSERT_TRUE(Wait_Until([this] { return form->First_Show_Run(); }));
    }
    TMainform1 *form = nullptr;
    FakeLink link;
    QStringList messages;
};

TEST_F(MainFormTest, FrameHasTheDesignedPartsAndTitle)
{
    EXPECT_EQ(form->windowTitle(), "Velmora K9300 Programming Simulator");
    EXPECT_EQ(form->ParameterGroupTree->objectName(), "ParameterGroupTree");
    EXPECT_EQ(form->PRMGRID->objectName(), "PRMGRID");
    EXPECT_EQ(form->ParameterTabs->count(), 4);
    EXPECT_EQ(form->ParameterTabs->currentIndex(), 0);
    QStringList tabs;
    for (int i = 0; i < form->RibbonTabs->count(); ++i)
        tabs << form->RibbonTabs->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Home", "Edit", "Help"}));
    // No timer runs before the first showing; three of them never run.
    for (QTimer *t : {form->HeartbeatTimer, form->MultiFileTimer, form->FlashTimer, form->TerminateAPP,
                      form->CheckUpdateStartTimer, form->StatusBarInfoUpdate, form->ParameterOverviewUpdateTimer})
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
    EXPECT_EQ(form->StatusBarInfoUpdate->interval(), 500);
}

TEST_F(MainFormTest, FirstShowWithDatabaseStartsTheRefresh)
{
    Show_Form();
    EXPECT_TRUE(form->StatusBarInfoUpdate->isActive());
    // The hand-over of later starts is looked at every two seconds.
    EXPECT_TRUE(form->MultiFileTimer->isActive());
    EXPECT_EQ(form->MultiFileTimer->interval(), 2000);
    // An online drive is polled while the link is idle.
    EXPECT_TRUE(form->HeartbeatTimer->isActive());
    for (QTimer *t : {form->FlashTimer, form->TerminateAPP, form->CheckUpdateStartTimer})
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
    EXPECT_FALSE(form->stProjectClosed->isHidden());
    EXPECT_TRUE(form->RibbonTabs->isTabVisible(0));
    EXPECT_TRUE(messages.isEmpty());
    const QString dir = qEnvironmentVariableIsSet("K9_GRAB_DIR") ? qEnvironmentVariable("K9_GRAB_DIR") : Test_Home_Dir();
    EXPECT_TRUE(form->grab().save(dir + "/mainform.png"));
    if (qEnvironmentVariableIsSet("K9_GRAB_DIR")) {
        // Further views for a look by eye.
        form->RibbonTabs->setCurrentWidget(form->TabEdit);
        form->ParameterTabs->setCurrentIndex(2);
        form->grab().save(dir + "/mainform_operations.png");
        form->RibbonTabs->setCurrentWidget(form->TabHelp);
        form->ParameterTabs->setCurrentIndex(1);
        form->grab().save(dir + "/mainform_parameters.png");
    }
}

// The window opens with the focus on a control that shows it.
TEST_F(MainFormTest, TheWindowOpensWithItsFocusMarked)
{
    Show_Active(form);
    ASSERT_TRUE(Wait_Until([this] { return form->First_Show_Run(); }));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_NE(QApplication::focusWidget(), form->Focusbutton) << "the lock's own button has the focus";
    Expect_Focus_Shown(form);
}

TEST_F(MainFormTest, FirstShowWithoutDatabaseShowsTheOutOfDateState)
{
    Database_Open = false;
    Show_Form();
    EXPECT_FALSE(form->StatusBarInfoUpdate->isActive());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("The drive database "));
    EXPECT_TRUE(messages[0].contains("is out of date and requires updating before this version of the program can be used. "
                                     "Please download and install the latest update or run the automatic update function."));
    EXPECT_TRUE(messages[0].endsWith("To select another database go to the program setup and select a different database file then restart this program."));
    EXPECT_FALSE(form->ButtonNewProject->isEnabled());
    EXPECT_FALSE(form->ButtonFindParameters->isEnabled());
    for (QToolButton *spot : form->HotSpots)
        EXPECT_FALSE(spot->isEnabled());
    for (QWidget *w : std::initializer_list<QWidget *>{form->stProjectClosed, form->PRMGRID, form->ParameterGroupTree,
                                                       form->ParameterOverviewParentPanel, form->MainProgramPanel, form->StatusBar})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(form->RibbonTabs->isTabVisible(form->RibbonTabs->indexOf(form->TabHome)));
    EXPECT_FALSE(form->RibbonTabs->isTabVisible(form->RibbonTabs->indexOf(form->TabEdit)));
    EXPECT_TRUE(form->RibbonTabs->isTabVisible(form->RibbonTabs->indexOf(form->TabHelp)));
    // No check ran, so no update is claimed.
    EXPECT_TRUE(form->AutoUpdate_Label->isHidden());
    for (QAction *a : {form->OpenButton, form->OpenButtonSmall, form->SaveButton, form->SaveButtonSmall, form->SaveAsMenuButton,
                       form->SaveAsButtonProject, form->PrintButton, form->ProjectInfoButton, form->CloseProjectButton})
        EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
    // No button of a hidden command stays on screen (quick access bar included).
    for (QToolButton *b : form->findChildren<QToolButton *>()) {
        if (b->defaultAction() && !b->defaultAction()->isVisible()) {
            EXPECT_FALSE(b->isVisibleTo(form)) << b->defaultAction()->objectName().toStdString();
        }
    }
    // The options and the help stay usable.
    EXPECT_TRUE(form->OptionsButton->isEnabled());
    EXPECT_TRUE(form->ExitButton->isVisible());
}

// Notes whether a window has painted anything yet.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *window) : window_(window) { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool Painted = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == window_)
            Painted = true;
        return false;
    }

private:
    QWidget *window_;
};

TEST_F(MainFormTest, OtherWindowsAreBuiltOnceTheMainWindowHasPainted)
{
    // At start-up the main window comes first and the others after its first paint.
    Destroy_Program_Windows();
    Create_Main_Window();
    form = Mainform1;
    form->resize(1200, 760);
    form->Set_Link_Status(&link);
    EXPECT_EQ(PSetup, nullptr);
    PaintWatch watch(form);
    int built = 0;
    bool builtAfterPaint = false;
    form->Create_Later_Windows = [&] {
        ++built;
        builtAfterPaint = watch.Painted;
        Create_Later_Windows();
    };
    form->show();
    ASSERT_TRUE(Wait_Until([this] { return form->First_Show_Run(); }));
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(builtAfterPaint);
    EXPECT_NE(PSetup, nullptr);
    // The options are read; the options window's controls wait for its first showing.
    EXPECT_TRUE(PSetup->findChildren<QWidget *>().isEmpty());
    // The first showing's steps ran with them, and only once.
    EXPECT_TRUE(form->StatusBarInfoUpdate->isActive());
    EXPECT_TRUE(messages.isEmpty());
    // Shown again: painted again, and what that paint queued has run.
    watch.Painted = false;
    form->hide();
    form->show();
    ASSERT_TRUE(Wait_Until([&watch] { return watch.Painted; }));
    bool queuedAfter = false;
    QTimer::singleShot(0, form, [&queuedAfter] { queuedAfter = true; });
    ASSERT_TRUE(Wait_Until([&queuedAfter] { return queuedAfter; }));
    EXPECT_EQ(built, 1);
}

// At start-up the parameters page, which the first paint never shows, is
// built once the window has painted, before the other windows: the same
// page, in the same place of the Tab order, as one built with the window.
TEST_F(MainFormTest, TheParametersPageIsBuiltOnceTheMainWindowHasPainted)
{
    Destroy_Program_Windows();
    Create_Main_Window(TMainform1::TParameters_Page::After_First_Paint);
    form = Mainform1;
    form->resize(1200, 760);
    form->Set_Link_Status(&link);
    EXPECT_EQ(form->PRMGRID, nullptr);
    EXPECT_EQ(form->findChild<QTreeWidget *>(), nullptr);
    PaintWatch watch(form);
    bool builtAfterPaint = false;
    form->Create_Later_Windows = [&] {
        builtAfterPaint = watch.Painted && form->PRMGRID;
        Create_Later_Windows();
    };
    form->show();
    ASSERT_TRUE(Wait_Until([this] { return form->First_Show_Run(); }));
    EXPECT_TRUE(builtAfterPaint);

    // One built with the window, shown and through its first steps the same way.
    TMainform1 withWindow;
    withWindow.resize(1200, 760);
    withWindow.Set_Link_Status(&link);
    withWindow.show();
    ASSERT_TRUE(Wait_Until([&withWindow] { return withWindow.First_Show_Run(); }));
    // Tab's round through the window's controls (the window itself takes no
    // focus, so where the round starts does not matter).
    const auto tabRound = [](QWidget *window) {
        QStringList round;
        for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                round << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) + " in " +
                                                          w->parentWidget()->objectName()
                                                    : w->objectName());
        const qsizetype start = round.indexOf("ApplicationButton");
        return start < 0 ? round : round.mid(start) + round.mid(0, start);
    };
    EXPECT_EQ(tabRound(form), tabRound(&withWindow));
    // The page shows the same.
    for (TMainform1 *w : {form, &withWindow})
        w->ParameterOverviewPageShow();
    QWidget *page = form->findChild<QWidget *>("ParametersPage");
    QWidget *samePage = withWindow.findChild<QWidget *>("ParametersPage");
    ASSERT_TRUE(Wait_Until([&] { return page->isVisible() && samePage->isVisible(); }));
    EXPECT_EQ(page->grab().toImage(), samePage->grab().toImage());
    EXPECT_TRUE(form->PRMGRID->isVisible());
}

TEST_F(MainFormTest, FirstShowStepsRunWhenTheScreenNeverShowsTheWindow)
{
    // A window the screen does not show is never exposed: its first-show
    // steps still run, a moment after it was shown.
    Destroy_Program_Windows();
    Create_Main_Window();
    form = Mainform1;
    form->Set_Link_Status(&link);
    int built = 0;
    form->Create_Later_Windows = [&] {
        ++built;
        Create_Later_Windows();
    };
    form->setAttribute(Qt::WA_DontShowOnScreen);
    QElapsedTimer shown;
    shown.start();
    form->show();
    ASSERT_TRUE(Wait_Until([this] { return form->First_Show_Run(); }));
    // Not at once: no paint started them (a timer may end a little early).
    EXPECT_GE(shown.elapsed(), TMainform1::First_Show_Latest_Ms * 9 / 10);
    EXPECT_EQ(built, 1);
    EXPECT_TRUE(form->StatusBarInfoUpdate->isActive());
}

// The simulator, which most sessions never open, is built when it is first
// opened: the same window, its information window with it, and only once.
TEST_F(MainFormTest, TheSimulatorIsBuiltWhenItIsFirstOpened)
{
    EXPECT_EQ(SimForm2, nullptr);
    EXPECT_EQ(SimInformation, nullptr);
    // A project closed before it was ever opened leaves it as it is.
    form->Simulator_Project_Closed();
    EXPECT_EQ(SimForm2, nullptr);
    const auto savedMessage = TSimForm2::Message;
    PSetup->Show_Simulation_Info = false;
    // Opened without a project's drive, it shows as the simulator, says that
    // it has no parameter groups and closes again.
    QString caption;
    int shown = 0;
    TSimForm2::Message = [&](QWidget *parent, TSimForm2::Message_Kind, const QString &text) {
        EXPECT_EQ(text, "No Parameter groups found");
        shown += parent->isVisible();
        caption = parent->windowTitle();
    };
    form->Show_Simulator();
    TSimForm2 *const first = SimForm2;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(caption, "Simulator");
    EXPECT_EQ(first->size(), QSize(1003, 723));
    EXPECT_EQ(first->parentWidget(), form);
    ASSERT_NE(SimInformation, nullptr);
    EXPECT_EQ(SimInformation->parentWidget(), first);
    EXPECT_EQ(SimInformation->windowTitle(), "Simulator Information");
    // Opened again: the same window, which stays until it is closed.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (first->isVisible())
            first->reject();
    });
    closer.start(10);
    form->Show_Simulator();
    EXPECT_EQ(SimForm2, first);
    TSimForm2::Message = savedMessage;
}

// "Drive Selection" owns the link; it is built when the link is first needed,
// here the ribbon's drive selection: the same window, built once.
TEST_F(MainFormTest, TheDriveSelectionIsBuiltWhenItIsFirstNeeded)
{
    EXPECT_EQ(Drive_Select_Serial_Setup, nullptr);
    // The status bar asks for the stick without building it: the saved
    // serial link reaches a stick.
    form->StatusBarInfoUpdateTimer();
    EXPECT_EQ(Drive_Select_Serial_Setup, nullptr);
    EXPECT_TRUE(form->StickNewProjectButton->isEnabled());
    Make_Drive(5, 0);
    Project_Active = true;
    QString caption;
    int shown = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QDialog *dialog = Drive_Select_Serial_Setup;
        if (!dialog || !dialog->isVisible())
            return;
        ++shown;
        caption = dialog->windowTitle();
        dialog->findChild<QPushButton *>("CancelButton")->click();
    });
    answer.start(5);
    form->DriveSelectionButton->trigger();
    TDrive_Select_Serial_Setup *const first = Drive_Select_Serial_Setup;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(caption, "Drive Selection");
    EXPECT_EQ(first->parentWidget(), form);
    EXPECT_EQ(Drive_Selection_Window(), first);
    // Opened again: the same window.
    form->DriveSelectionButton->trigger();
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(Drive_Select_Serial_Setup, first);
}

// The program's window of that class, if it was built (while shown it may sit
// above another window than its owner).
template <class T> QDialog *Built_Window()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *window = qobject_cast<T *>(top) ? qobject_cast<T *>(top) : top->findChild<T *>())
            return window;
    return nullptr;
}

// Windows that few sessions open are built when they are first needed, owned
// by the main window, and the same window answers at every later opening.
TEST_F(MainFormTest, RarelyOpenedWindowsAreBuiltWhenFirstNeeded)
{
    Make_Drive(5, 0);
    Project_Active = true;
    QString name = "Pump station", user = "Operator", notes;
    const std::vector<TRelatedChangeRow> rows(1);
    struct Case {
        const char *caption; // the message box has a blank one
        QDialog *(*built)(); // the window if it exists, without building it
        std::function<void()> open;       // the way to it, answered by button
        const char *button;
    } cases[] = {
        {"Project Information", &Built_Window<TProject_Information>,
         [&] {
             EXPECT_EQ(form->Show_Project_Info(name, user, notes), 1);
             EXPECT_EQ(name, "Pump station");
         },
         "AcceptButton"},
        {" ", &Built_Window<TShowMessageTN>, [&] { form->RestoreParametersClick(); }, "CancelButton"},
        {"Parameter Search", &Built_Window<TSearchIt>, [&] { form->FindParametersClick(); },
         "CloseButton"},
        {"Drive Documentation", &Built_Window<TDocForm>, [&] { form->DrivePDFClick(); },
         "CloseButton"},
        {"Related Parameters", &Built_Window<TfrmScriptEngineChangesDialog>,
         [&] { EXPECT_EQ(frmScriptEngineChanges.Confirmation()->Confirm_Related_Changes(rows), DEP_RESULT_OK); },
         "btnOk"},
        {"Error Detected", &Built_Window<TERRFORM>,
         [] { EXPECT_EQ(Report_Comm_Error("Received CRC does not match!", 5, 2, QString()), 3); }, "AbortB"},
        {"About Velmora K9300 Programming Simulator Software", &Built_Window<TAboutBox>,
         [&] { form->ProgramVersionClick(); }, "CloseButton"},
        {"Modified Parameter Overview", &Built_Window<TModifiedSelection>,
         [] { Modified_Selection_Dialog()->exec(); }, "CancelButton"},
        // Nothing in the program shows the disclaimer; it is there when asked for.
        {"Disclaimer", &Built_Window<TDisclaimerInformation>, [] { Disclaimer_Window()->exec(); },
         "CloseB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.built(), nullptr);
        int shown = 0;
        QString caption;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QDialog *window = c.built();
            if (!window || !window->isVisible())
                return;
            ++shown;
            caption = window->windowTitle();
            window->findChild<QPushButton *>(c.button)->click();
        });
        answer.start(5);
        c.open();
        QDialog *const first = c.built();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->parentWidget(), form);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(caption, c.caption);
        // Opened again: the same window.
        c.open();
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(c.built(), first);
    }
    // The revision history (from the about box) and the scan results (after a
    // drive scan) wait the same way.
    EXPECT_EQ(Built_Window<TREVHIS1>(), nullptr);
    EXPECT_EQ(Built_Window<TDriveInformation>(), nullptr);
    ASSERT_NE(Revision_History_Window(), nullptr);
    EXPECT_EQ(Revision_History_Window()->parentWidget(), form);
    Project_Active = false;
}

// The pages that few sessions open (the operations and help pages, the Edit
// and Help tabs of the ribbon) are built the first time they show, by their
// commands or by any other road, and then show whole: every command on the
// screen and laid out, Tab running through them in their order on the screen.
TEST_F(MainFormTest, RarelyOpenedPagesAreBuiltWhenTheyFirstShow)
{
    QWidget *operations = form->findChild<QWidget *>("OperationsPage");
    QWidget *help = form->findChild<QWidget *>("HelpPage");
    for (QWidget *page : {operations, help, form->TabEdit, form->TabHelp})
        EXPECT_TRUE(page->findChildren<QToolButton *>().isEmpty()) << page->objectName().toStdString();
    EXPECT_EQ(form->DummyLink, nullptr);
    Show_Active(form);
    const auto shownWhole = [](QWidget *page) {
        const QList<QToolButton *> links = page->findChildren<QToolButton *>();
        bool whole = !links.isEmpty();
        for (QToolButton *b : links)
            whole = whole && b->isVisible() && b->width() >= 52 &&
                    page->rect().contains(b->geometry().translated(b->parentWidget()->mapTo(page, QPoint()))) &&
                    !b->text().isEmpty();
        return whole;
    };
    // Tab's way through the controls of pages, from one control on: which
    // page each control it meets is on, each page once.
    const auto tabWay = [](QWidget *from, std::initializer_list<QWidget *> pages) {
        QStringList way;
        for (QWidget *w = from->nextInFocusChain(); w != from; w = w->nextInFocusChain())
            for (QWidget *page : pages)
                if (page->isAncestorOf(w) && !way.contains(page->objectName()))
                    way << page->objectName();
        return way.join(", ").toStdString();
    };

    // The ribbon's Help tab first, the Edit tab after it.
    form->RibbonTabs->setCurrentWidget(form->TabHelp);
    EXPECT_TRUE(shownWhole(form->TabHelp));
    form->RibbonTabs->setCurrentWidget(form->TabEdit);
    EXPECT_TRUE(shownWhole(form->TabEdit));
    QWidget *welcome = form->findChild<QWidget *>("MainMenuBackground");
    EXPECT_EQ(tabWay(form->ApplicationButton, {form->TabHome, form->TabEdit, form->TabHelp, welcome}),
              "TabHome, TabEdit, TabHelp, MainMenuBackground");

    // The help page first, straight to the page; the operations page by its
    // command, once.
    form->ParameterTabs->setCurrentWidget(help);
    EXPECT_TRUE(shownWhole(help));
    ASSERT_NE(form->DummyLink, nullptr);
    EXPECT_TRUE(form->DummyLink->isVisible());
    form->ParameterOperationsClick();
    EXPECT_EQ(form->ParameterTabs->currentWidget(), operations);
    EXPECT_TRUE(shownWhole(operations));
    const int links = static_cast<int>(operations->findChildren<QToolButton *>().size());
    form->WelcomeWindowClick();
    form->ParameterOperationsClick();
    EXPECT_EQ(operations->findChildren<QToolButton *>().size(), links);

    EXPECT_EQ(tabWay(form->HotSpots.back(), {operations, help}), "OperationsPage, HelpPage");
}

// A command of the operations and help pages that cannot run now looks so:
// its caption greys with its icon, as on the ribbon, and comes back dark
// once the command can run.
TEST_F(MainFormTest, DisabledPageLinksShowGreyCaptions)
{
    Show_Active(form);
    // The darkest pixel of the caption (right of the icon): its colour, where
    // the letters' strokes are solid.
    const auto captionLightness = [](QToolButton *link) {
        const QImage image = link->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = link->iconSize().width() + 8; x < image.width(); ++x)
                darkest = std::min(darkest, image.pixelColor(x, y).lightness());
        return darkest;
    };
    struct Case {
        const char *page;
        std::function<void()> open;
        QAction *off;
    };
    const Case cases[] = {
        {"OperationsPage", [this] { form->ParameterOperationsClick(); }, form->RestoreDefaultButton},
        {"HelpPage", [this] { form->StartupToolsClick(); }, form->CheckForUpdateButton},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        c.open();
        QWidget *page = form->findChild<QWidget *>(QString::fromLatin1(c.page));
        ASSERT_EQ(form->ParameterTabs->currentWidget(), page);
        QToolButton *link = nullptr;
        for (QToolButton *b : page->findChildren<QToolButton *>())
            if (b->defaultAction() == c.off)
                link = b;
        ASSERT_NE(link, nullptr);
        c.off->setEnabled(true);
        QCoreApplication::processEvents();
        const int enabled = captionLightness(link);
        c.off->setEnabled(false);
        QCoreApplication::processEvents();
        const int disabled = captionLightness(link);
        link->grab().save(Test_Grab_Dir() + QStringLiteral("/%1_disabled_link.png").arg(QString::fromLatin1(c.page)));
        EXPECT_LT(enabled, 110) << "a dark caption";
        EXPECT_GT(disabled, enabled + 50) << "greyed: " << disabled << " against " << enabled;
        c.off->setEnabled(true);
    }
}

TEST_F(MainFormTest, DriveWithoutAccessLevelParameterIsNotInFactoryMode)
{
    Init_Data_Model();
    Make_Drive(5, 0);
    Project_Active = true;
    form->StatusBarInfoUpdateTimer();
    EXPECT_FALSE(form->stFactoryMode->isHidden());
    // Full access for editing is not the factory level.
    Active_Drive().Set_Special_Position(2, -1);
    form->StatusBarInfoUpdateTimer();
    EXPECT_TRUE(form->stFactoryMode->isHidden());
    Project_Active = false;
}

struct StatusCase {
    bool project;
    bool online;
    int32_t status;     // raw value of the status monitor
    int32_t access;     // 5 is the factory level of the fixture's series
    bool modified;
    // expected
    bool ready, fault, factory, modifiedShown, infoShown;
    const char *onlineText;
};

TEST_F(MainFormTest, StatusRefreshTable)
{
    const std::vector<StatusCase> cases = {
        {false, false, 0x4040, 5, true, false, false, false, false, false, "OFFLINE"},
        {false, true, 0x4040, 5, true, false, false, false, false, false, "OFFLINE"}, // online needs a project
        {true, false, 0x0000, 2, false, false, false, false, false, false, "OFFLINE"},
        {true, false, 0x0040, 2, false, true, false, false, false, false, "OFFLINE"},
        {true, true, 0x4000, 2, false, false, true, false, false, true, "ONLINE"},
        {true, true, 0x4040, 5, true, true, true, true, true, true, "ONLINE"},
        {true, false, 0x0000, 0, true, false, false, false, true, false, "OFFLINE"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const StatusCase &c = cases[i];
        Init_Data_Model();
        Make_Drive(c.access, c.status);
        Project_Active = c.project;
        Project_Modified = c.modified;
        Active_Drive().CommSetup.Online = c.online ? 1 : 0;
        form->StatusBarInfoUpdateTimer();
        SCOPED_TRACE(i);
        EXPECT_EQ(!form->stDriveReady->isHidden(), c.ready);
        EXPECT_EQ(!form->stFaultLabel->isHidden(), c.fault);
        EXPECT_EQ(!form->stFactoryMode->isHidden(), c.factory);
        EXPECT_EQ(!form->stModified->isHidden(), c.modifiedShown);
        EXPECT_EQ(!form->stCommunicationInfo->isHidden(), c.infoShown);
        EXPECT_EQ(!form->CommunicationStrength->isHidden(), c.project && c.online);
        EXPECT_EQ(form->CommunicationStrength->value(), c.project && c.online ? 73 : 0);
        EXPECT_EQ(form->btnOnlineOffline->text(), c.onlineText);
        EXPECT_EQ(!form->btnOnlineOffline->isHidden(), c.project);
        EXPECT_EQ(!form->stProjectActive->isHidden(), c.project);
        EXPECT_EQ(!form->stProjectClosed->isHidden(), !c.project);
        EXPECT_EQ(!form->stDriveInfoLabel->isHidden(), c.project);
        for (QAction *a : {form->CloseProjectButton, form->PrintReportButton, form->PrintButton, form->SaveAsButtonProject,
                           form->SaveButtonSmall, form->SaveButton})
            EXPECT_EQ(a->isEnabled(), c.project) << a->objectName().toStdString();
        if (c.project) {
            EXPECT_EQ(form->stDriveInfoLabel->text(), "K9300 K9-2A0010");
            EXPECT_EQ(form->stCommunicationInfo->text(), "RS-232 COM1 9600");
            EXPECT_EQ(form->stCommunicationInfo->toolTip(), "Modbus RTU, drive address 31");
        }
    }
}

TEST_F(MainFormTest, StatusRefreshDriveDetails)
{
    // A drive without a status monitor never shows "Rdy" or "Fault".
    Make_Drive(2, 0x4040, false);
    Project_Active = true;
    form->StatusBarInfoUpdateTimer();
    EXPECT_TRUE(form->stDriveReady->isHidden());
    EXPECT_TRUE(form->stFaultLabel->isHidden());
    // A modified drive shows "Modified" without a modified project.
    Active_Drive().Modified = 1;
    form->StatusBarInfoUpdateTimer();
    EXPECT_FALSE(form->stModified->isHidden());
    // While the link is busy the quality is not asked for.
    Active_Drive().CommSetup.Online = 1;
    link.Busy = true;
    link.Asked = 0;
    form->StatusBarInfoUpdateTimer();
    EXPECT_EQ(link.Asked, 0);
    EXPECT_FALSE(form->CommunicationStrength->isHidden());
    link.Busy = false;
    form->StatusBarInfoUpdateTimer();
    EXPECT_EQ(link.Asked, 1);
    if (qEnvironmentVariableIsSet("K9_GRAB_DIR")) {
        Active_Drive().Monitors[1]->RawValue = 0x4040;
        Active_Drive().Set_Monitor_Position(1015, 1);
        form->show();
        form->StatusBarInfoUpdateTimer();
        QTest::qWait(30);
        form->StatusBar->grab().save(qEnvironmentVariable("K9_GRAB_DIR") + "/statusbar.png");
    }
}

TEST_F(MainFormTest, LockAndUnlockEveryCommandSurface)
{
    Show_Form();
    IStatusWindow &status = Status_Window();
    const auto surfaces = [this] {
        std::vector<QWidget *> w = {form->stProjectClosed, form->PRMGRID, form->ParameterGroupTree, form->RibbonMenu,
                                    form->SearchPanel, form->ParameterOverviewParentPanel, form->MainProgramPanel, form->StatusBar};
        for (QToolButton *spot : form->HotSpots)
            w.push_back(spot);
        return w;
    };
    form->ParameterGroupTree->setFocus();
    form->enable_menu_functions(false);
    for (QWidget *w : surfaces())
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(form->ButtonNewProject->isEnabled());
    EXPECT_FALSE(form->ButtonFindParameters->isEnabled());
    status.Show_Status();
    // No count: one unlock undoes two locks.
    form->enable_menu_functions(false);
    QElapsedTimer timer;
    timer.start();
    form->enable_menu_functions(true);
    EXPECT_GE(timer.elapsed(), 100);
    for (QWidget *w : surfaces())
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(form->ButtonNewProject->isEnabled());
    EXPECT_TRUE(form->ButtonFindParameters->isEnabled());
    EXPECT_FALSE(status.Status_Visible());
}

TEST_F(MainFormTest, NoProjectMessage)
{
    EXPECT_TRUE(form->No_Project_Active_Message());
    EXPECT_EQ(messages, QStringList({"There is currently no project active!"}));
    Project_Active = true;
    EXPECT_FALSE(form->No_Project_Active_Message());
    EXPECT_EQ(messages.size(), 1);
}

TEST_F(MainFormTest, WelcomeHotSpotsFollowTheCentredPicture)
{
    Show_Form();
    const QWidget *bg = form->HotSpots[0]->parentWidget();
    for (size_t i = 0; i < TMainform1::HotSpotPlaces.size(); ++i) {
        const auto &place = TMainform1::HotSpotPlaces[i];
        EXPECT_EQ(form->HotSpots[i]->x(), RoundHalfAway((bg->width() - 1000) / 2.0 + place.X)) << place.Name;
        EXPECT_EQ(form->HotSpots[i]->y(), RoundHalfAway((bg->height() - 416) / 2.0 + place.Y)) << place.Name;
        EXPECT_EQ(!form->HotSpots[i]->isHidden(), place.Visible) << place.Name;
    }
    // The operations hot spot shows page 2.
    form->HotSpots[4]->click();
    EXPECT_EQ(form->ParameterTabs->currentIndex(), 2);
    form->WelcomeMenuButton->trigger();
    EXPECT_EQ(form->ParameterTabs->currentIndex(), 0);
}

TEST(UpdateReminder, SevenWholeDaysInEitherDirection)
{
    const QDate today(2026, 12, 12);
    const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
    const QString todayText = QLocale::system().toString(today, format);
    struct Case {
        QString stored;
        bool due;
        bool writes;
    };
    const std::vector<Case> cases = {
        {QLocale::system().toString(today.addDays(-6), format), false, false},
        {QLocale::system().toString(today.addDays(-7), format), true, true},
        {QLocale::system().toString(today.addDays(7), format), true, true},
        {QLocale::system().toString(today.addDays(6), format), false, false},
        {todayText, false, false},
        {"no date", false, true},
        {"", false, true},
    };
    for (const Case &c : cases) {
        QString write;
        EXPECT_EQ(TMainform1::Update_Reminder_Due(c.stored, today, write), c.due) << c.stored.toStdString();
        EXPECT_EQ(write == todayText, c.writes) << c.stored.toStdString();
    }
}

TEST(UpdateReminder, StoredDateReadsBackInLocalesWithTwoDigitYears)
{
    // Short formats such as M/d/yy must not read the stored date a century off.
    const QDate today(2026, 12, 12);
    for (const char *name : {"en_US", "de_DE", "en_GB", "C"}) {
        const QLocale locale(name);
        QString written;
        TMainform1::Update_Reminder_Due(QString(), today, written, locale);
        ASSERT_FALSE(written.isEmpty()) << name;
        EXPECT_TRUE(written.contains("2026")) << name << " " << written.toStdString();
        // The date written today is not due three or six days later, and is seven days later.
        QString write;
        EXPECT_FALSE(TMainform1::Update_Reminder_Due(written, today.addDays(3), write, locale)) << name;
        EXPECT_TRUE(write.isEmpty()) << name;
        EXPECT_FALSE(TMainform1::Update_Reminder_Due(written, today.addDays(6), write, locale)) << name;
        EXPECT_TRUE(TMainform1::Update_Reminder_Due(written, today.addDays(7), write, locale)) << name;
    }
}

} // namespace

// The project information command opens the window with the open project's
// texts; what the user confirms becomes the project's.
TEST_F(MainFormTest, ProjectInformationCommandOpensTheWindow)
{
    Project_Active = true;
    Drives.ProjectName = "Pump station";
    Drives.UserName = "J. Doe";
    Drives.ProjectNotes = "{\\rtf1 Fan}";
    QString shownName;
    QTimer::singleShot(0, [&] {
        auto *window = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), "Project Information");
        auto *name = window->findChild<QLineEdit *>("ProjectName_Edit");
        shownName = name->text();
        name->end(false);
        QTest::keyClicks(name, " 2");
        window->findChild<QPushButton *>("AcceptButton")->click();
    });
    form->ProjectInfoButton->trigger();
    EXPECT_EQ(shownName, "Pump station");
    EXPECT_EQ(Drives.ProjectName, "Pump station 2");
    EXPECT_TRUE(Project_Modified);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    Drives.ProjectName.clear();
    Drives.UserName.clear();
    Drives.ProjectNotes.clear();
}

// Every underlined letter of the ribbon's captions runs its command. A
// command on two tabs may have another letter on each: the letters of one
// tab are unique with those of every page under it.
TEST_F(MainFormTest, RibbonLettersRunTheirCommands)
{
    Project_Active = true;
    // Online, with the stick in reach: the drive commands are offered.
    Active_Drive().CommSetup.Online = 1;
    form->Stick_Readable = [] { return true; };
    form->StatusBarInfoUpdateTimer();
    Show_Active(form);
    struct Case {
        QWidget *tab;
        Qt::Key key;
        QAction *command;
    };
    const std::vector<Case> cases = {
        {form->TabHome, Qt::Key_N, form->ButtonNewProject},
        {form->TabHome, Qt::Key_O, form->OpenButton},
        {form->TabHome, Qt::Key_S, form->SaveButton},
        {form->TabHome, Qt::Key_E, form->SaveAsButtonProject},
        {form->TabHome, Qt::Key_F, form->ProjectInfoButton},
        {form->TabHome, Qt::Key_R, form->SimulatorButton},
        {form->TabHome, Qt::Key_D, form->DriveSelectionButton},
        {form->TabHome, Qt::Key_P, form->PrintReportButton},
        {form->TabHome, Qt::Key_U, form->WelcomeMenuButton},
        {form->TabHome, Qt::Key_W, form->ParameterOverviewButton},
        {form->TabHome, Qt::Key_M, form->ParameterOperationsButton},
        {form->TabHome, Qt::Key_I, form->OptionsButton},
        {form->TabHome, Qt::Key_H, form->HelpDocumentsButton},
        {form->TabEdit, Qt::Key_D, form->DriveSelectionButton},
        {form->TabEdit, Qt::Key_O, form->ParameterOverviewButton},
        {form->TabEdit, Qt::Key_M, form->ModifiedParameterButton},
        {form->TabEdit, Qt::Key_U, form->RestoreDefaultButton},
        {form->TabEdit, Qt::Key_F, form->ButtonFindParameters},
        {form->TabEdit, Qt::Key_P, form->ExportButton},
        {form->TabEdit, Qt::Key_E, form->EmailButton},
        {form->TabEdit, Qt::Key_H, form->CompareButton},
        {form->TabEdit, Qt::Key_N, form->StickNewProjectButton},
        {form->TabEdit, Qt::Key_W, form->StickOverwriteButton},
        {form->TabHelp, Qt::Key_P, form->ProgramHelpButton},
        {form->TabHelp, Qt::Key_D, form->DriveDocumentationButton},
        {form->TabHelp, Qt::Key_S, form->VersionButton},
        {form->TabHelp, Qt::Key_I, form->OptionsButton},
        {form->TabHelp, Qt::Key_U, form->CheckForUpdateButton},
    };
    for (const Case &c : cases) {
        form->RibbonTabs->setCurrentWidget(c.tab);
        EXPECT_EQ(Runs_By_Letter(c.command, c.key), 1)
            << c.command->text().toStdString() << " on " << c.tab->objectName().toStdString();
    }
    // No letter is underlined twice on one tab.
    for (QWidget *tab : {form->TabHome, form->TabEdit, form->TabHelp}) {
        QStringList letters;
        for (QToolButton *b : tab->findChildren<QToolButton *>())
            if (const QKeySequence k = QKeySequence::mnemonic(b->text()); !k.isEmpty()) {
                EXPECT_FALSE(letters.contains(k.toString())) << k.toString().toStdString() << " on " << tab->objectName().toStdString();
                letters << k.toString();
            }
    }
}

// On every page of the main window, under every ribbon tab, each underlined
// letter is one control's and Alt and the letter reaches it.
TEST_F(MainFormTest, EveryUnderlinedLetterIsUniqueAndWorksOnEveryPage)
{
    Project_Active = true;
    form->StatusBarInfoUpdateTimer();
    Show_Active(form);
    for (int page = 0; page < form->ParameterTabs->count(); ++page) {
        for (QWidget *tab : {form->TabHome, form->TabEdit, form->TabHelp}) {
            form->ParameterTabs->setCurrentIndex(page);
            form->RibbonTabs->setCurrentWidget(tab);
            Expect_Accelerators_Work(form, "page " + std::to_string(page) + ", ribbon tab " + tab->objectName().toStdString());
        }
    }
    // The pages within the pages (the report pages under the grid among
    // them), under every ribbon tab.
    for (QWidget *tab : {form->TabHome, form->TabEdit, form->TabHelp}) {
        form->RibbonTabs->setCurrentWidget(tab);
        Expect_Accelerators_Work_On_Every_Page(form, "ribbon tab " + tab->objectName().toStdString());
    }
    // The links of the parameter operations and help pages run their
    // commands by their letters, whichever ribbon tab is open.
    enum Page { Operations, Help };
    struct Case {
        Page page;
        Qt::Key key;
        QAction *command;
    } cases[] = {
        {Operations, Qt::Key_V, form->ParameterOverviewButton}, {Operations, Qt::Key_T, form->ButtonFindParameters},
        {Operations, Qt::Key_X, form->ExportPdfButton},         {Operations, Qt::Key_L, form->RestoreDefaultButton},
        {Operations, Qt::Key_C, form->DriveSelectionButton},    {Operations, Qt::Key_A, form->ModifiedParameterButton},
        {Help, Qt::Key_G, form->ProgramHelpButton},             {Help, Qt::Key_C, form->DriveDocumentationLink},
        {Help, Qt::Key_V, form->VersionButton},                 {Help, Qt::Key_K, form->CheckForUpdateButton},
    };
    for (QWidget *tab : {form->TabHome, form->TabEdit, form->TabHelp}) {
        for (const Case &c : cases) {
            if (c.page == Operations)
                form->ParameterOperationsClick();
            else
                form->StartupToolsClick();
            form->RibbonTabs->setCurrentWidget(tab);
            EXPECT_EQ(Runs_By_Letter(c.command, c.key), 1)
                << c.command->text().toStdString() << " on " << tab->objectName().toStdString();
        }
    }
}

// The letters of the program's dialogs, each shown on its own, on every
// page.
TEST_F(MainFormTest, EveryUnderlinedLetterOfTheDialogsIsUniqueAndWorks)
{
    For_Each_Dialog([](QDialog *d, const std::string &name) {
        Expect_Accelerators_Work(d, name);
        Expect_Accelerators_Work_On_Every_Page(d, name);
    });
}

// Each dialog of the program opens with its focus marked, and every control
// Tab reaches on it shows the focus.
TEST_F(MainFormTest, EveryDialogOpensWithItsFocusMarkedAndMarksEveryStop)
{
    For_Each_Dialog([](QDialog *d, const std::string &name) {
        SCOPED_TRACE(name);
        Expect_Focus_Shown(d);
        QWidget *first = QApplication::focusWidget();
        Key(d, Qt::Key_Tab);
        const bool more = QApplication::focusWidget() != first;
        first->setFocus(Qt::TabFocusReason);
        if (more)
            Expect_Tab_Stops_Show_The_Focus(d, name);
    });
}

// The hint of the command under the mouse shows beside the status items,
// not across them, and the status refresh keeps them readable.
TEST_F(MainFormTest, StatusHintsCoverNoStatusItem)
{
    Make_Drive(1, 0x40);
    Project_Active = true;
    Project_Modified = true;
    Show_Active(form);
    form->StatusBarInfoUpdateTimer();
    QStatusTipEvent tip(QStringLiteral("Open a project file"));
    QApplication::sendEvent(form->findChild<QToolButton *>(), &tip);
    form->StatusBarInfoUpdateTimer();
    QApplication::processEvents();

    EXPECT_TRUE(form->StatusBar->currentMessage().isEmpty()) << "no message painted across the bar";
    ASSERT_TRUE(form->StatusHint->isVisible());
    EXPECT_EQ(form->StatusHint->text(), "Open a project file");
    int shown = 0;
    for (QWidget *w : std::initializer_list<QWidget *>{form->btnOnlineOffline, form->stDriveInfoLabel, form->stProjectActive,
                                                       form->stModified, form->stDriveReady, form->AutoUpdate_Label}) {
        if (!w->isVisible())
            continue;
        ++shown;
        EXPECT_FALSE(w->geometry().intersects(form->StatusHint->geometry())) << w->objectName().toStdString();
    }
    EXPECT_GE(shown, 4);

    QStatusTipEvent none{QString()};
    QApplication::sendEvent(form, &none);
    EXPECT_TRUE(form->StatusHint->text().isEmpty()) << "the hint goes when the mouse leaves";
}

// "Recent Projects" opens no empty window while it is empty, and opens once it
// has entries.
TEST_F(MainFormTest, RecentProjectsOpenAfterBeingPointedAtEmpty)
{
    Show_Active(form);
    QMenu *menu = form->ApplicationMenu;
    QMenu *recent = form->RecentProjectsMenu;
    // Points at the list; whether it opened. Waits until it opens where it
    // should (opens), else until twice the delay a pointed-at submenu opens
    // after has passed.
    const auto pointAtRecent = [&](bool opens) {
        menu->popup(form->mapToGlobal(QPoint(20, 40)));
        EXPECT_TRUE(Wait_Until([menu] { return menu->isVisible(); }));
        const QPoint at = menu->actionGeometry(recent->menuAction()).center();
        // From the first item down, as a hand moves.
        const QPoint from = menu->actionGeometry(menu->actions().first()).center();
        for (int step = 0; step <= 8; ++step) {
            QTest::mouseMove(menu, from + (at - from) * step / 8);
            QTest::qWait(15);
        }
        QTimer moment;
        moment.setSingleShot(true);
        moment.start(2 * menu->style()->styleHint(QStyle::SH_Menu_SubMenuPopupDelay, nullptr, menu));
        (void)Wait_Until([&] { return recent->isVisible() || (!opens && !moment.isActive()); });
        const bool shown = recent->isVisible();
        menu->hide();
        QTest::qWait(20);
        return shown;
    };
    ASSERT_TRUE(form->Recent_Files_Pane().isEmpty());
    // An empty popup is no list: on X11 it could not be shown and kept the
    // submenu from opening ever after.
    EXPECT_FALSE(pointAtRecent(false)) << "an empty list opens no window";
    EXPECT_FALSE(form->RecentProjectsMenu->menuAction()->isEnabled());
    const QString file = Test_Home_Dir() + "/recent.DIRUZProj";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    form->Add_Recent_File_to_History(file);
    EXPECT_TRUE(pointAtRecent(true)) << "the filled list opens";
    EXPECT_EQ(recent->actions().size(), 1);
}

// Each control Tab reaches on the main window shows that it has the focus,
// on every page and under every ribbon tab, with a project open. The button
// that takes the focus while the window locks is no Tab stop, and still
// takes the focus from the control that had it.
TEST_F(MainFormTest, EveryTabStopShowsTheFocus)
{
    Make_Drive(2, 0x4040);
    Project_Active = true;
    Project_Modified = true;
    ASSERT_NO_FATAL_FAILURE(Show_Form());
    Show_Active(form);
    form->StatusBarInfoUpdateTimer();
    struct Case {
        int page;
        QWidget *ribbonTab;
    };
    const Case cases[] = {{0, form->TabHome}, {1, form->TabHome}, {2, form->TabHome},
                          {3, form->TabHome}, {0, form->TabEdit}, {0, form->TabHelp}};
    for (const Case &c : cases) {
        form->ParameterTabs->setCurrentIndex(c.page);
        form->RibbonTabs->setCurrentWidget(c.ribbonTab);
        form->ApplicationButton->setFocus(Qt::TabFocusReason);
        Expect_Tab_Stops_Show_The_Focus(form, "page " + std::to_string(c.page) + ", ribbon tab " +
                                                  c.ribbonTab->objectName().toStdString());
    }

    form->ParameterOverviewPageShow();
    form->ParameterGroupTree->setFocus();
    form->enable_menu_functions(false);
    EXPECT_EQ(QApplication::focusWidget(), form->Focusbutton) << "the lock takes the focus from the tree";
    form->enable_menu_functions(true);
}

// Each command of every ribbon tab can be reached by Alt and a letter,
// whichever page is shown under it (that the letters are unique with the
// page's is checked by EveryUnderlinedLetterIsUniqueAndWorksOnEveryPage).
TEST_F(MainFormTest, EveryRibbonCommandHasALetter)
{
    Project_Active = true;
    form->StatusBarInfoUpdateTimer();
    Show_Active(form);
    for (QWidget *tab : {form->TabHome, form->TabEdit, form->TabHelp}) {
        form->RibbonTabs->setCurrentWidget(tab);
        const QList<QToolButton *> commands = tab->findChildren<QToolButton *>();
        ASSERT_FALSE(commands.isEmpty()) << tab->objectName().toStdString();
        for (QToolButton *b : commands)
            EXPECT_FALSE(QKeySequence::mnemonic(b->text()).isEmpty())
                << b->text().toStdString() << " on " << tab->objectName().toStdString();
    }
}

// Tab from a ribbon tab's bar goes on to that tab's commands, in their
// order, whichever tab is open and whenever it was first opened.
TEST_F(MainFormTest, TabFromTheRibbonTabsGoesToTheirCommands)
{
    Project_Active = true;
    form->StatusBarInfoUpdateTimer();
    Show_Active(form);
    for (QWidget *tab : {form->TabHelp, form->TabEdit, form->TabHome, form->TabHelp}) {
        SCOPED_TRACE(tab->objectName().toStdString());
        form->RibbonTabs->setCurrentWidget(tab);
        QList<QToolButton *> commands;
        for (QToolButton *b : tab->findChildren<QToolButton *>())
            if (b->isVisible() && b->isEnabled())
                commands << b;
        ASSERT_FALSE(commands.isEmpty());
        std::sort(commands.begin(), commands.end(), [tab](QWidget *a, QWidget *b) {
            return a->mapTo(tab, QPoint()).x() < b->mapTo(tab, QPoint()).x();
        });
        form->RibbonTabs->tabBar()->setFocus(Qt::TabFocusReason);
        for (QToolButton *b : commands) {
            Key(form, Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), b) << "next: " << b->text().toStdString() << ", not "
                                                      << (QApplication::focusWidget() ? Control_Name(QApplication::focusWidget()) : "nothing");
        }
        // And back to the bar.
        for (qsizetype i = commands.size() - 1; i > 0; --i)
            Key(form, Qt::Key_Backtab);
        Key(form, Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), form->RibbonTabs->tabBar());
    }
}

// The desktop's keys for Open, Save and Print run those commands under
// every ribbon tab, while the command is offered.
TEST_F(MainFormTest, TheDesktopsKeysForOpenSaveAndPrint)
{
    struct Case {
        QKeySequence::StandardKey keys;
        QAction *command;
        bool project;
        int runs;
    };
    const Case cases[] = {
        {QKeySequence::Open, form->OpenButton, false, 1},
        {QKeySequence::Open, form->OpenButton, true, 1},
        {QKeySequence::Save, form->SaveButton, true, 1},
        {QKeySequence::Save, form->SaveButton, false, 0},
        {QKeySequence::Print, form->PrintButton, true, 1},
        {QKeySequence::Print, form->PrintButton, false, 0},
    };
    Show_Active(form);
    for (const Case &c : cases)
        for (QWidget *tab : {form->TabHome, form->TabEdit, form->TabHelp}) {
            Project_Active = c.project;
            form->StatusBarInfoUpdateTimer();
            form->RibbonTabs->setCurrentWidget(tab);
            QObject::disconnect(c.command, &QAction::triggered, nullptr, nullptr);
            int runs = 0;
            const auto conn = QObject::connect(c.command, &QAction::triggered, form, [&runs] { ++runs; });
            const QKeyCombination k = QKeySequence(c.keys)[0];
            Key(form, k.key(), k.keyboardModifiers());
            if (c.runs > 0)
                (void)Wait_Until([&runs] { return runs > 0; });
            QObject::disconnect(conn);
            EXPECT_EQ(runs, c.runs) << QKeySequence(c.keys).toString().toStdString() << " on "
                                    << tab->objectName().toStdString() << (c.project ? " with" : " without") << " a project";
        }
}

// Tab and Shift+Tab, pressed on the window, go round every control in
// mirror order, with no project and with a project open on the overview,
// as the window reads: the ribbon (application menu, quick access bar, tab
// bar, the open tab's commands, help button), the page, the status bar.
TEST_F(MainFormTest, TabGoesRoundTheWholeWindowBothWays)
{
    Make_Drive(2, 0x4040);
    ASSERT_NO_FATAL_FAILURE(Show_Form());
    Show_Active(form);
    struct Case {
        const char *name;
        bool project;
        QWidget *ribbonTab;
        std::function<QList<QWidget *>()> page; // the page's and status bar's stops, in order
    };
    const Case cases[] = {
        {"no project, welcome page", false, form->TabHome,
         [this] {
             form->WelcomeWindowClick();
             return QList<QWidget *>{form->HotSpots[0], form->HotSpots[1], form->stProjectClosed};
         }},
        {"a project on the overview", true, form->TabHome,
         [this] {
             form->clear_and_enable_search();
             form->ParameterOverviewPageShow();
             return QList<QWidget *>{form->ParameterGroupTree, form->PRMGRID,          form->SearchEdit,
                                     form->btnOnlineOffline,   form->stDriveInfoLabel, form->stProjectActive,
                                     form->stModified};
         }},
        {"a project, the Edit tab open", true, form->TabEdit,
         [this] {
             form->WelcomeWindowClick();
             return QList<QWidget *>{form->HotSpots[0], form->btnOnlineOffline, form->stModified};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Project_Active = c.project;
        Project_Modified = c.project;
        form->StatusBarInfoUpdateTimer();
        const QList<QWidget *> page = c.page();
        form->RibbonTabs->setCurrentWidget(c.ribbonTab);
        QList<QWidget *> ribbon{form->ApplicationButton};
        for (QWidget *area : {form->findChild<QWidget *>("QuickAccess"), static_cast<QWidget *>(form->RibbonTabs->tabBar()),
                              c.ribbonTab, form->findChild<QWidget *>("RibbonHelp")})
            for (QWidget *w : QList<QWidget *>{area} + area->findChildren<QWidget *>())
                if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                    ribbon << w;
        page.first()->setFocus(Qt::TabFocusReason);
        QList<QWidget *> round = Expect_Tab_Both_Ways(form, c.name);
        // Read from the application menu on.
        const qsizetype start = round.indexOf(form->ApplicationButton);
        if (start < 0) {
            ADD_FAILURE() << "the application menu is not reached: " << Stop_Names(round);
            continue;
        }
        round = round.mid(start) + round.mid(0, start);
        EXPECT_EQ(Stop_Names(round.mid(0, ribbon.size())), Stop_Names(ribbon));
        qsizetype last = ribbon.size() - 1;
        for (QWidget *w : page) {
            const qsizetype at = round.indexOf(w);
            EXPECT_GT(at, last) << Control_Name(w) << " is not reached after the one before: " << Stop_Names(round);
            last = std::max(last, at);
        }
    }
}

namespace {

// WCAG's contrast ratio of two colours (1 the same, 21 black on white).
double Contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How strongly the focus marks `area` of the control with the focus: the
// pixels of the window there that change, focused against not, by a
// contrast of 3:1 or more, counted in rings round the area's edge (a
// 1-pixel line all round gives 1 at the most; a 2-pixel frame about 2, less
// its rounded corners; a changed fill more).
double Focus_Mark_Rings(QWidget *window, QWidget *w, QWidget *elsewhere, QRect area)
{
    const QRect at(w->mapTo(window, area.topLeft()), area.size());
    w->setFocus(Qt::TabFocusReason);
    const QImage focused = window->grab(at).toImage().convertToFormat(QImage::Format_RGB32);
    elsewhere->setFocus(Qt::TabFocusReason);
    const QImage unfocused = window->grab(at).toImage().convertToFormat(QImage::Format_RGB32);
    int strong = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (Contrast(focused.pixel(x, y), unfocused.pixel(x, y)) >= 3.0)
                ++strong;
    const qreal dpr = focused.devicePixelRatio();
    return strong / (dpr * dpr) / (2.0 * (area.width() + area.height()));
}

} // namespace

// Every stop of the ribbon and its quick access bar (the application menu
// and the help button among them) marks the focus so it is seen at a
// glance: a frame of strong contrast two pixels wide, not a line.
TEST_F(MainFormTest, EveryRibbonStopMarksItsFocusClearly)
{
    Make_Drive(2, 0x4040);
    Project_Active = true;
    ASSERT_NO_FATAL_FAILURE(Show_Form());
    Show_Active(form);
    form->StatusBarInfoUpdateTimer();
    QWidget *elsewhere = form->HotSpots[0];
    for (QWidget *tab : {form->TabHome, form->TabEdit, form->TabHelp}) {
        form->RibbonTabs->setCurrentWidget(tab);
        QList<QWidget *> stops{form->ApplicationButton};
        for (QWidget *area : {form->findChild<QWidget *>("QuickAccess"), static_cast<QWidget *>(form->RibbonTabs->tabBar()),
                              tab, form->findChild<QWidget *>("RibbonHelp")})
            for (QWidget *w : QList<QWidget *>{area} + area->findChildren<QWidget *>())
                if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
                    stops << w;
        for (QWidget *w : stops) {
            // The tab bar marks its open tab.
            QTabBar *bar = qobject_cast<QTabBar *>(w);
            const QRect area = bar ? bar->tabRect(bar->currentIndex()) : w->rect();
            const double rings = Focus_Mark_Rings(form, w, elsewhere, area);
            EXPECT_GE(rings, 1.4) << Control_Name(w) << " " << (bar ? "" : qobject_cast<QAbstractButton *>(w)->text().toStdString())
                                  << " on " << tab->objectName().toStdString();
        }
    }
}

// The status bar's buttons and the welcome page's spots mark the focus as
// the ribbon does, to be seen at a glance.
TEST_F(MainFormTest, StatusBarAndWelcomeStopsMarkTheirFocusClearly)
{
    Make_Drive(2, 0x4040);
    Project_Active = true;
    ASSERT_NO_FATAL_FAILURE(Show_Form());
    Show_Active(form);
    form->StatusBarInfoUpdateTimer();
    QList<QWidget *> stops;
    for (QWidget *w : form->StatusBar->findChildren<QWidget *>())
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            stops << w;
    ASSERT_FALSE(stops.isEmpty()) << "the status bar offers its buttons";
    for (QToolButton *spot : form->HotSpots)
        if (spot->isVisible() && spot->isEnabled())
            stops << spot;
    for (QWidget *w : stops) {
        const double rings = Focus_Mark_Rings(form, w, form->ApplicationButton, w->rect());
        EXPECT_GE(rings, 1.4) << Control_Name(w) << " " << qobject_cast<QAbstractButton *>(w)->text().toStdString();
    }
}

// The application menu, opened from the keyboard, has a letter of its own
// for every entry, and the letter runs the entry (Recent Projects opens its
// list).
TEST_F(MainFormTest, ApplicationMenuLettersRunTheirEntries)
{
    Project_Active = true;
    form->StatusBarInfoUpdateTimer();
    const QString file = Test_Home_Dir() + "/recent.DIRUZProj";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    form->Add_Recent_File_to_History(file);
    Show_Active(form);
    QMenu *menu = form->ApplicationMenu;
    QStringList letters;
    for (const QAction *a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        const QString letter = QKeySequence::mnemonic(a->text()).toString();
        EXPECT_FALSE(letter.isEmpty()) << a->text().toStdString() << " has no letter";
        EXPECT_FALSE(!letter.isEmpty() && letters.contains(letter)) << a->text().toStdString() << " shares " << letter.toStdString();
        letters << letter;
    }
    struct Case {
        Qt::Key key;
        QAction *entry;
    };
    const Case cases[] = {
        {Qt::Key_N, form->ButtonNewProject},       {Qt::Key_O, form->OpenButton},
        {Qt::Key_S, form->SaveButton},             {Qt::Key_A, form->SaveAsMenuButton},
        {Qt::Key_F, form->ProjectInfoButton},      {Qt::Key_P, form->PrintButton},
        {Qt::Key_C, form->CloseProjectButton},     {Qt::Key_R, form->RecentProjectsMenu->menuAction()},
        {Qt::Key_I, form->SimulatorOptionsButton}, {Qt::Key_X, form->ExitButton},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry->text().toStdString());
        // The entry is observed, not run.
        const bool list = c.entry->menu() != nullptr;
        if (!list)
            QObject::disconnect(c.entry, &QAction::triggered, nullptr, nullptr);
        int runs = 0;
        const auto conn = QObject::connect(c.entry, &QAction::triggered, form, [&runs] { ++runs; });
        bool listOpened = false;
        QTimer::singleShot(0, form, [&] {
            ASSERT_TRUE(Wait_Until([menu] { return menu->isVisible(); }));
            QTest::keyClick(form->windowHandle(), c.key);
            if (list)
                listOpened = Wait_Until([&] { return form->RecentProjectsMenu->isVisible(); });
            // A letter that ran nothing leaves the menu open.
            menu->close();
        });
        form->ApplicationButton->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form->windowHandle(), Qt::Key_Space);
        QObject::disconnect(conn);
        if (list)
            EXPECT_TRUE(listOpened) << "the list does not open";
        else
            EXPECT_EQ(runs, 1);
    }
}
