#include "Main.h"

#include "ui_TMainform1.h"
#include "ui_TParametersPage.h"

#include "DataModel.h"
#include "DrvDatabase.h"
#include "FirstPaint.h"
#include "Helpers.h"
#include "Loadscr.h"
#include "ParamPresentation.h"
#include "PSetup.h"
#include "Pictures.h"
#include "StatusProgress.h"
#include "TnsAutoUpdate.h"
#include "uLink.h"
#include "uReg.h"
#include "WindowConventions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include "MessageBoxes.h"

#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

TMainform1 *Mainform1 = nullptr;

const std::array<THotSpotPlace, 7> TMainform1::HotSpotPlaces = {{
    {"HotSpot_NewProject", 229, 128, true},
    {"HotSpot_OpenProject", 441, 150, true},
    {"HotSpot_StartupTools", 410, 114, false},
    {"HotSpot_Wizard", 806, 130, false},
    {"HotSpot_ParameterOperations", 672, 153, true},
    {"HotSpot_SearchParameters", 882, 322, true},
    {"HotSpot_HelpOverview", 484, 356, true},
}};

static constexpr int HotSpotWidth = 116;
static constexpr int HotSpotHeight = 58;

std::function<void(QWidget *, const QString &, const QString &)> TMainform1::Information_Box =
    [](QWidget *parent, const QString &title, const QString &text) {
        Show_Message_Box(parent, QMessageBox::Information, title, text, QMessageBox::Ok);
    };

// The welcome page's background: the drawn picture centred on the page,
// 1000 x 416 at its own size.
class TWelcomeBackground : public QWidget {
public:
    explicit TWelcomeBackground(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("MainMenuBackground"));
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0xf4, 0xf8, 0xfd));
        setPalette(pal);
        setMinimumSize(1000, 416);
    }
    std::function<void()> Resized;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The picture for the screen's pixel ratio, drawn once (the page
        // repaints on every resize and on every tab change).
        const qreal dpr = devicePixelRatioF();
        if (picture.isNull() || !qFuzzyCompare(picture.devicePixelRatio(), dpr))
            picture = Shell_Picture(QStringLiteral("welcome"), QSize(1000, 416), dpr);
        QPainter p(this);
        p.drawPixmap(QPoint((width() - 1000) / 2, (height() - 416) / 2), picture);
    }
    void resizeEvent(QResizeEvent *) override
    {
        if (Resized)
            Resized();
    }

private:
    QPixmap picture;
};

namespace {

// Every stop of the ribbon marks the focus alike, to be seen at a glance: a
// 2-pixel dark frame round a light fill (the application button turns from
// dark to light). Borders are 2 pixels wide in every state, so the focus
// moves no caption.
const char *RibbonStyle = R"(
#RibbonMenu { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #dbe7f7, stop:1 #c4d8f0); border-bottom: 1px solid #8db2e3; }
#RibbonTabs::pane { border: 1px solid #8db2e3; border-radius: 3px; top: -1px;
  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #f6f9fd, stop:0.7 #e3edfa, stop:1 #d3e2f6); }
#RibbonTabs QTabBar::tab { padding: 3px 15px; margin-right: 2px; border: 2px solid transparent; color: #15428b; }
#RibbonTabs QTabBar::tab:selected { background: #f6f9fd; border: 1px solid #8db2e3; border-bottom-color: #f6f9fd;
  padding: 4px 16px; border-top-left-radius: 3px; border-top-right-radius: 3px; }
#RibbonTabs QTabBar::tab:hover:!selected { background: #eaf2fc; border-radius: 3px; }
#RibbonTabs QTabBar::tab:selected:focus { background: #fff4d0; border: 2px solid #15428b; padding: 3px 15px; }
QFrame[ribbonGroup="true"] { border-right: 1px solid #a9c3e4; }
QLabel[ribbonCaption="true"] { color: #3e6aaa; }
#RibbonTabs QToolButton { border: 2px solid transparent; border-radius: 3px; padding: 1px; color: #15428b; }
#RibbonTabs QToolButton:hover { border: 1px solid #e3c26a; padding: 2px;
  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #fffbe8, stop:1 #ffe7a2); }
#RibbonTabs QToolButton:disabled { color: #8ea4c2; }
#QuickAccess QToolButton { border-radius: 2px; }
#QuickAccess QToolButton:hover { background: #fff2c4; }
#RibbonTabs QToolButton:focus { border: 2px solid #15428b; padding: 1px; background: #fff4d0; }
#RibbonTabs QToolButton:pressed { background: #ffd57a; }
#RibbonTabs #ApplicationButton { border: 2px solid #15428b; border-radius: 13px; padding: 1px 9px; color: white; font-weight: bold;
  background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #5b93d8, stop:1 #1d4f8f); }
#RibbonTabs #ApplicationButton::menu-indicator { image: none; }
#RibbonTabs #ApplicationButton:focus { color: #15428b; background: #fff4d0; }
)";

// The status bar's buttons mark the focus as the ribbon's do.
const char *StatusStyle = R"(
#StatusBar { background: qlineargradient(x1:0,y1:0,x2:0,y2:1, stop:0 #dbe7f7, stop:1 #b9d0ee); border-top: 1px solid #8db2e3; }
#StatusBar QToolButton { border: 2px solid transparent; border-radius: 2px; padding: 0px 5px; color: #15428b; }
#StatusBar QToolButton:hover { border-color: #e3c26a; background: #fff2c4; }
#StatusBar QToolButton:focus { border-color: #15428b; background: #fff4d0; }
#StatusBar QLabel { color: #15428b; padding: 0 6px; }
#StatusBar #stFaultLabel { color: white; background: #c8281e; font-weight: bold; border-radius: 2px; }
#StatusBar #stDriveReady { color: white; background: #2e8b3e; font-weight: bold; border-radius: 2px; }
#StatusBar #stModified { font-weight: bold; color: #a0301e; }
#StatusBar #AutoUpdate_Label { font-weight: bold; color: #a06000; }
)";

QString Ribbon_Caption(const QString &text)
{
    // Every caption takes two lines, so short ones line up with the long.
    const QString plain = QString(text).remove(QLatin1Char('&'));
    if (plain.size() <= 12 || !text.contains(QLatin1Char(' ')))
        return text + QLatin1Char('\n');
    // Break at the blank nearest the middle.
    int best = -1;
    for (int i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char(' ') && (best < 0 || std::abs(i - text.size() / 2) < std::abs(best - text.size() / 2)))
            best = i;
    QString out = text;
    out[best] = QLatin1Char('\n');
    return out;
}

void Set_Shown(QWidget *w, bool shown)
{
    // Only a change is applied, so unchanged items are not redrawn.
    if (w->isHidden() == shown)
        w->setVisible(shown);
}

void Set_Enabled(QAction *a, bool enabled)
{
    if (a->isEnabled() != enabled)
        a->setEnabled(enabled);
}

void Set_Text(QAbstractButton *b, const QString &text)
{
    if (b->text() != text)
        b->setText(text);
}

} // namespace

TMainform1::TMainform1(QWidget *parent, TParameters_Page page)
    : QMainWindow(parent), ui(new Ui::TMainform1)
{
    Init_Shell_Resources();
    ui->setupUi(this);
    setObjectName(QStringLiteral("Mainform1"));
    // 1. caption
    setWindowTitle(QStringLiteral("Velmora K9300 Programming Simulator"));
    setWindowIcon(Application_Icon());
    // 2. settings path of the main window
    REGIST = new TReg(QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP"));

    MainProgramPanel = ui->MainProgramPanel;
    ParameterTabs = ui->ParameterTabs;
    StatusBar = ui->StatusBar;

    Build_Ribbon();
    Build_Welcome_Page();
    Build_Pages();
    Build_Status_Bar();

    // A 1 x 1 button outside the visible area takes the focus while the
    // window locks, so no control about to be disabled keeps it. It is given
    // the focus, never reached by Tab: there it would show nothing.
    Focusbutton = new QToolButton(this);
    Focusbutton->setObjectName(QStringLiteral("Focusbutton"));
    Focusbutton->setGeometry(-10, -10, 1, 1);
    Focusbutton->setFocusPolicy(Qt::NoFocus);

    auto makeTimer = [this](const char *name, int interval, bool singleShot) {
        auto *t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(interval);
        t->setSingleShot(singleShot);
        return t;
    };
    StatusBarInfoUpdate = makeTimer("StatusBarInfoUpdate", 500, false);
    ParameterOverviewUpdateTimer = makeTimer("ParameterOverviewUpdateTimer", 10, true);
    HeartbeatTimer = makeTimer("HeartbeatTimer", Heartbeat_Interval_Ms, false);
    MultiFileTimer = makeTimer("MultiFileTimer", 2000, false);
    FlashTimer = makeTimer("FlashTimer", 500, false);
    TerminateAPP = makeTimer("TerminateAPP", 1500, false);
    CheckUpdateStartTimer = makeTimer("CheckUpdateStartTimer", 5000, false);
    connect(StatusBarInfoUpdate, &QTimer::timeout, this, &TMainform1::StatusBarInfoUpdateTimer);
    connect(MultiFileTimer, &QTimer::timeout, this, &TMainform1::MultiFileTimerTimer);
    connect(HeartbeatTimer, &QTimer::timeout, this, &TMainform1::HeartbeatTimerTimer);
    Setup_Overview();
    Setup_Edit();
    Setup_Report();
    Setup_Help();

    if (page == TParameters_Page::With_Window)
        Build_Parameters_Page();

    // 3. welcome page
    ParameterTabs->setCurrentIndex(0);
    // 4. recent files (the project life cycle connects its reader)
    Connect_Project_Commands();
    Load_Project_History();
    // 5.
    Overview_Kind = 0;
}

TMainform1::~TMainform1()
{
    // The central area goes while the window is still whole: the last events
    // of its widgets reach handlers that use the window.
    StatusBarInfoUpdate->stop();
    // Plain helper objects of the sections (event watchers) go first, so no
    // event of a dying widget reaches them.
    const QObjectList helpers = children();
    for (QObject *o : helpers)
        if (o->metaObject() == &QObject::staticMetaObject)
            delete o;
    delete takeCentralWidget();
    delete REGIST;
    delete page_;
    delete ui;
    if (Mainform1 == this)
        Mainform1 = nullptr;
}

namespace {
// Builds a page (of the central area, of the ribbon) the first time it
// shows: until then it costs neither the start nor memory. Built while the
// page is being shown, before it paints: what it gets shows with it, laid out.
class TBuild_When_Shown : public QObject {
public:
    TBuild_When_Shown(QWidget *page, std::function<void()> build) : QObject(page), build_(std::move(build))
    {
        page->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *page = static_cast<QWidget *>(watched);
            page->removeEventFilter(this);
            build_();
            // Children given to a page already on the screen wait to be
            // shown.
            for (QWidget *w : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                    w->show();
            if (page->layout())
                page->layout()->activate();
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> build_;
};

// The controls of a page Tab can reach, in the order Tab reaches them.
QList<QWidget *> Tab_Stops(QWidget *page)
{
    QList<QWidget *> list;
    QWidget *window = page->window();
    for (QWidget *w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            list << w;
    return list;
}

// Puts the controls of a page built late in the Tab order right after before,
// in their own order, where they would have been had the page been built
// with the window.
void Tab_After(QWidget *before, QWidget *page)
{
    for (QWidget *w : Tab_Stops(page)) {
        QWidget::setTabOrder(before, w);
        before = w;
    }
}

} // namespace

void TMainform1::Build_Parameters_Page()
{
    if (page_)
        return;
    page_ = new Ui::TParametersPage;
    auto *panel = new QWidget(ui->ParametersPage);
    page_->setupUi(panel);
    ui->ParametersLayout->addWidget(panel);
    ParameterOverviewParentPanel = panel;
    ParameterGroupTree = page_->ParameterGroupTree;
    PRMGRID = page_->PRMGRID;
    SearchPanel = page_->SearchPanel;
    page_->ParameterSplitter->setStretchFactor(0, 0);
    page_->ParameterSplitter->setStretchFactor(1, 1);
    page_->ParameterSplitter->setSizes({280, 900});
    Setup_Overview_Page();
    Setup_Report_Page();
    // Tab moves on from the grid to the search field, as in the dialogs.
    Set_Tab_Leaves_Grids(panel);
    // Built after the status bar: its controls come before the status bar's,
    // as on the screen.
    Tab_After(HotSpots.back(), panel);
}

void TMainform1::Build_Ribbon()
{
    auto act = [this](const char *name, const QString &text, const QString &hint, const char *icon) {
        auto *a = new QAction(Ribbon_Icon(QString::fromLatin1(icon)), text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    ButtonNewProject = act("ButtonNewProject", "&New", "Start a new project", "new");
    OpenButton = act("OpenButton", "&Open", "Open a project file", "open");
    OpenButtonSmall = act("OpenButtonSmall", "&Open", "Open a project file", "open");
    SaveButton = act("SaveButton", "&Save", "Save the active project", "save");
    SaveButtonSmall = act("SaveButtonSmall", "&Save", "Save the active project", "save");
    SaveAsButtonProject = act("SaveAsButtonProject", "Save As...", "Save the active project under a new name", "saveas");
    SaveAsMenuButton = act("SaveAsMenuButton", "Save &As...", "Save the active project under a new name", "saveas");
    ProjectInfoButton = act("ProjectInfoButton", "Project In&fo", "View or edit the project information", "info");
    ProjectInfoButtonSmall = act("ProjectInfoButtonSmall", "Project &Info", "View or edit the project information", "info");
    PrintButton = act("PrintButton", "&Print", "Print the parameter report", "print");
    CloseProjectButton = act("CloseProjectButton", "&Close Project", "Close the active project", "close");
    SimulatorOptionsButton = act("SimulatorOptionsButton", "Simulator Opt&ions", "Program options", "options");
    ExitButton = act("ExitButton", "E&xit", "Exit the program", "exit");
    SimulatorButton = act("SimulatorButton", "Programming Simulato&r", "Open the programming simulator", "simulator");
    DriveSelectionButton = act("DriveSelectionButton", "&Drive Selection", "Select the drive of the project and its link", "drive");
    PrintReportButton = act("PrintReportButton", "&Print / Report Preview", "Preview and print the parameter report", "report");
    WelcomeMenuButton = act("WelcomeMenuButton", "Welcome &Menu", "Show the welcome page", "home");
    ParameterOverviewButton = act("ParameterOverviewButton", "Parameter &Overview", "Show the parameter overview", "overview");
    ParameterOperationsButton = act("ParameterOperationsButton", "Param&eter Operations", "Show the parameter operations", "operations");
    OptionsButton = act("OptionsButton", "Opt&ions", "Program options", "options");
    HelpDocumentsButton = act("HelpDocumentsButton", "Help Documents", "Program help and available documentation", "helpdoc");
    ModifiedParameterButton = act("ModifiedParameterButton", "Modified Parameter", "Show the modified parameters", "modified");
    RestoreDefaultButton = act("RestoreDefaultButton", "Restore to Defa&ult", "Restore the project's parameters to factory default", "restore");
    ButtonFindParameters = act("ButtonFindParameters", "&Find Parameters", "Search the parameters", "find");
    ExportButton = act("ExportButton", "Export", "Export the parameter list", "export");
    EmailButton = act("EmailButton", "E-mail", "Send the parameter list by e-mail", "email");
    PrintParametersLink = act("PrintParametersLink", "Print Parameters", "Print parameter overview", "print");
    ExportPdfButton = act("ExportPdfButton", "&Export to PDF", "Export the parameter overview as a PDF document", "export");
    ProgramHelpButton = act("ProgramHelpButton", "Program Help", "Open the program help", "help");
    DriveDocumentationButton = act("DriveDocumentationButton", "Drive Documention", "Drive manuals and documents", "documentation");
    VersionButton = act("VersionButton", "Version", "Program version and database revisions", "version");
    CheckForUpdateButton = act("CheckForUpdateButton", "Check for Update", "Check if an update of this software is available", "update");
    RibbonHelpButton = act("RibbonHelpButton", "Help", "Program help", "help");
    DriveDocumentationLink = act("URL28", "Drive Documentation", "View the available drive documentation", "documentation");
    CompareButton = act("CompareButton", "Compare wit&h Drive", "Compare the working values with the drive's parameters", "drive");
    StickNewProjectButton = act("StickNewProjectButton", "&New Project from Stick",
                                "Start a new project from the data of the Vexil parameter stick", "new");
    StickOverwriteButton = act("StickOverwriteButton", "Over&write from Stick",
                               "Overwrite the active project's parameters with the data of the Vexil parameter stick", "open");

    // The desktop's keys for the commands that have one; they work whichever
    // ribbon tab is open, while the command is offered.
    for (const auto &[a, keys] : {std::pair{OpenButton, QKeySequence::Open}, std::pair{SaveButton, QKeySequence::Save},
                                  std::pair{PrintButton, QKeySequence::Print}}) {
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    // Enabled by the status refresh once the link allows them.
    for (QAction *a : {CompareButton, StickNewProjectButton, StickOverwriteButton})
        a->setEnabled(false);

    // Built in its place and styled once it is whole: a styled widget moved
    // to another parent, or given children one by one, has its look worked
    // out again each time.
    RibbonMenu = new QWidget(ui->centralwidget);
    RibbonMenu->setObjectName(QStringLiteral("RibbonMenu"));
    auto *ribbonLayout = new QVBoxLayout(RibbonMenu);
    ribbonLayout->setContentsMargins(4, 4, 4, 4);
    ribbonLayout->setSpacing(0);

    RibbonTabs = new QTabWidget(RibbonMenu);
    RibbonTabs->setObjectName(QStringLiteral("RibbonTabs"));
    RibbonTabs->setDocumentMode(false);
    ribbonLayout->addWidget(RibbonTabs);

    // Application menu and quick access bar left of the tabs.
    auto *corner = new QWidget(RibbonTabs);
    auto *cornerLayout = new QHBoxLayout(corner);
    cornerLayout->setContentsMargins(0, 0, 8, 2);
    cornerLayout->setSpacing(2);
    ApplicationButton = new QToolButton(corner);
    ApplicationButton->setObjectName(QStringLiteral("ApplicationButton"));
    ApplicationButton->setText(QStringLiteral("K9300"));
    ApplicationButton->setIcon(Application_Icon());
    ApplicationButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ApplicationButton->setPopupMode(QToolButton::InstantPopup);
    ApplicationButton->setToolTip(QStringLiteral("Application menu"));
    // Each entry of the open menu runs by a letter of its own caption:
    // Project Info takes F, as on the Home tab, leaving I to Simulator
    // Options; Save As, Close Project and Recent Projects have one too.
    ApplicationMenu = new QMenu(ApplicationButton);
    ApplicationMenu->setObjectName(QStringLiteral("ApplicationMenu"));
    ApplicationMenu->addAction(ButtonNewProject);
    ApplicationMenu->addAction(OpenButton);
    ApplicationMenu->addAction(SaveButton);
    ApplicationMenu->addAction(SaveAsMenuButton);
    ApplicationMenu->addAction(ProjectInfoButton);
    ApplicationMenu->addAction(PrintButton);
    ApplicationMenu->addAction(CloseProjectButton);
    ApplicationMenu->addSeparator();
    RecentProjectsMenu = ApplicationMenu->addMenu(QStringLiteral("&Recent Projects"));
    RecentProjectsMenu->setObjectName(QStringLiteral("RecentProjectsMenu"));
    ApplicationMenu->addSeparator();
    ApplicationMenu->addAction(SimulatorOptionsButton);
    ApplicationMenu->addAction(ExitButton);
    ApplicationButton->setMenu(ApplicationMenu);
    cornerLayout->addWidget(ApplicationButton);
    auto *qat = new QWidget(corner);
    qat->setObjectName(QStringLiteral("QuickAccess"));
    auto *qatLayout = new QHBoxLayout(qat);
    qatLayout->setContentsMargins(6, 0, 0, 0);
    qatLayout->setSpacing(1);
    QList<QWidget *> beforeTabs{ApplicationButton};
    for (QAction *a : {OpenButtonSmall, SaveButtonSmall, ProjectInfoButtonSmall}) {
        auto *b = new QToolButton(qat);
        beforeTabs << b;
        b->setDefaultAction(a);
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(true);
        // A hidden command leaves the bar, as it leaves the menus.
        QObject::connect(a, &QAction::changed, b, [a, b] { b->setVisible(a->isVisible()); });
        qatLayout->addWidget(b);
    }
    cornerLayout->addWidget(qat);
    RibbonTabs->setCornerWidget(corner, Qt::TopLeftCorner);

    auto *help = new QToolButton(RibbonTabs);
    help->setObjectName(QStringLiteral("RibbonHelp"));
    help->setDefaultAction(RibbonHelpButton);
    help->setIconSize(QSize(18, 18));
    help->setAutoRaise(true);
    RibbonTabs->setCornerWidget(help, Qt::TopRightCorner);

    auto makeTab = [this](const char *name, const QString &caption) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(name));
        auto *layout = new QHBoxLayout(page);
        layout->setContentsMargins(4, 2, 4, 0);
        layout->setSpacing(4);
        RibbonTabs->addTab(page, caption);
        return page;
    };
    // Tab runs as the ribbon reads: the application menu and the quick access
    // bar, then the tabs, the open tab's commands and the help button. The
    // tab widget is no stop of its own: as one it handed the focus on to its
    // tab bar, so Tab from the controls before the ribbon passed over the
    // application menu and the quick access bar, which only Shift+Tab
    // reached.
    RibbonTabs->setFocusProxy(nullptr);
    RibbonTabs->setFocusPolicy(Qt::NoFocus);
    beforeTabs << RibbonTabs->tabBar();
    for (qsizetype i = 1; i < beforeTabs.size(); ++i)
        QWidget::setTabOrder(beforeTabs[i - 1], beforeTabs[i]);
    TabHome = makeTab("TabHome", QStringLiteral("Home"));
    Fill_Ribbon_Tab(TabHome);
    // The commands of the tabs filled later come in before the help button.
    QWidget::setTabOrder(Tab_Stops(TabHome).back(), help);
    // The other tabs are filled when first opened.
    TabEdit = makeTab("TabEdit", QStringLiteral("Edit"));
    TabHelp = makeTab("TabHelp", QStringLiteral("Help"));
    new TBuild_When_Shown(TabEdit, [this] { Fill_Ribbon_Tab(TabEdit); });
    new TBuild_When_Shown(TabHelp, [this] { Fill_Ribbon_Tab(TabHelp); });

    RibbonMenu->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    static_cast<QVBoxLayout *>(ui->centralwidget->layout())->insertWidget(0, RibbonMenu, 0);
    static_cast<QVBoxLayout *>(ui->centralwidget->layout())->setStretch(1, 1);
    RibbonMenu->setStyleSheet(QString::fromLatin1(RibbonStyle));

    connect(WelcomeMenuButton, &QAction::triggered, this, &TMainform1::WelcomeWindowClick);
    connect(CompareButton, &QAction::triggered, this, &TMainform1::CompareParametersClick);
    connect(StickNewProjectButton, &QAction::triggered, this, &TMainform1::NewProjectFromStickClick);
    connect(StickOverwriteButton, &QAction::triggered, this, &TMainform1::OverwriteFromStickClick);
    connect(ParameterOperationsButton, &QAction::triggered, this, &TMainform1::ParameterOperationsClick);
    connect(OptionsButton, &QAction::triggered, this, &TMainform1::PreferencesClick);
    connect(SimulatorOptionsButton, &QAction::triggered, this, &TMainform1::PreferencesClick);
    connect(ExitButton, &QAction::triggered, this, &TMainform1::dxBarButtonExitClick);
    connect(HelpDocumentsButton, &QAction::triggered, this, &TMainform1::StartupToolsClick);
    connect(DriveDocumentationButton, &QAction::triggered, this, &TMainform1::StartupToolsClick);
    // The update window, once it exists, answers both update commands.
    connect(CheckForUpdateButton, &QAction::triggered, this, [this] {
        if (AutoUpdate_Click)
            AutoUpdate_Click();
    });
    connect(RibbonTabs, &QTabWidget::tabBarClicked, this, [this](int index) {
        if (index == RibbonTabs->indexOf(TabHome))
            WelcomeWindowClick();
    });
}

void TMainform1::Fill_Ribbon_Tab(QWidget *tab)
{
    // Every command of a tab has an underlined letter that no other control
    // in reach of Alt shares while the tab is open: not its neighbours, not
    // the controls of whichever page shows under the ribbon. A command keeps
    // the letter of its own caption where that is free; on the crowded Home
    // tab some commands underline another letter of their caption, and a
    // caption without a letter gets one (the caption's text stays the same).
    struct TRibbonCommand {
        QAction *action;
        QString caption = {}; // the command's own text when empty
    };
    auto addGroup = [tab](const char *name, const QString &caption, std::initializer_list<TRibbonCommand> commands) {
        auto *group = new QFrame(tab);
        group->setObjectName(QString::fromLatin1(name));
        group->setProperty("ribbonGroup", true);
        auto *v = new QVBoxLayout(group);
        v->setContentsMargins(2, 0, 6, 1);
        v->setSpacing(0);
        auto *row = new QHBoxLayout;
        row->setSpacing(1);
        row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        for (const auto &[a, own] : commands) {
            auto *b = new QToolButton(group);
            b->setDefaultAction(a);
            // The caption keeps its mnemonic and its "..."; long captions take
            // two lines, as on a ribbon.
            auto caption = [a, own] { return Ribbon_Caption(own.isEmpty() ? a->text() : own); };
            b->setText(caption());
            // A change of the action (enabled, visible) would reset the text.
            QObject::connect(a, &QAction::changed, b, [b, caption] { b->setText(caption()); });
            b->setFixedHeight(68);
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setIconSize(QSize(32, 32));
            // Sized for the whole caption: the styled button would elide it.
            int textWidth = 0;
            for (const QString &line : b->text().remove(QLatin1Char('&')).split(QLatin1Char('\n')))
                textWidth = std::max(textWidth, b->fontMetrics().horizontalAdvance(line));
            b->setMinimumWidth(std::max(52, textWidth + 12));
            b->setAutoRaise(true);
            row->addWidget(b);
        }
        v->addLayout(row);
        auto *label = new QLabel(caption, group);
        label->setProperty("ribbonCaption", true);
        label->setAlignment(Qt::AlignCenter);
        v->addWidget(label);
        static_cast<QHBoxLayout *>(tab->layout())->addWidget(group);
    };

    if (tab == TabHome) {
        addGroup("GroupProject", QStringLiteral("Project"),
                 {{ButtonNewProject}, {OpenButton}, {SaveButton}, {SaveAsButtonProject, QStringLiteral("Sav&e As...")},
                  {ProjectInfoButton}});
        addGroup("GroupQuickAccess", QStringLiteral("Quick Access"), {{SimulatorButton}, {DriveSelectionButton}, {PrintReportButton}});
        addGroup("GroupView", QStringLiteral("View"),
                 {{WelcomeMenuButton, QStringLiteral("Welcome Men&u")},
                  {ParameterOverviewButton, QStringLiteral("Parameter Overvie&w")},
                  {ParameterOperationsButton, QStringLiteral("Para&meter Operations")},
                  {OptionsButton},
                  {HelpDocumentsButton, QStringLiteral("&Help Documents")}});
    } else if (tab == TabEdit) {
        addGroup("GroupParameters", QStringLiteral("Parameters"),
                 {{DriveSelectionButton}, {ParameterOverviewButton}, {ModifiedParameterButton, QStringLiteral("&Modified Parameter")},
                  {RestoreDefaultButton}, {ButtonFindParameters}, {ExportButton, QStringLiteral("Ex&port")},
                  {EmailButton, QStringLiteral("&E-mail")}});
        addGroup("GroupDrive", QStringLiteral("Drive"), {{CompareButton}, {StickNewProjectButton}, {StickOverwriteButton}});
    } else {
        addGroup("GroupHelpMenu", QStringLiteral("Help Menu"),
                 {{ProgramHelpButton, QStringLiteral("&Program Help")},
                  {DriveDocumentationButton, QStringLiteral("&Drive Documention")},
                  {VersionButton, QStringLiteral("Ver&sion")},
                  {OptionsButton},
                  {CheckForUpdateButton, QStringLiteral("Check for &Update")}});
    }
    static_cast<QHBoxLayout *>(tab->layout())->addStretch(1);

    // Tab goes from the tab bar to the open tab's commands, then on to the
    // ribbon's help button: the commands of each tab follow those of the
    // tabs before it (only the open tab's can take the focus).
    QWidget *before = RibbonTabs->tabBar();
    for (int i = 0; i < RibbonTabs->indexOf(tab); ++i)
        if (const QList<QWidget *> earlier = Tab_Stops(RibbonTabs->widget(i)); !earlier.isEmpty())
            before = earlier.back();
    Tab_After(before, tab);
}

void TMainform1::Build_Welcome_Page()
{
    MainMenuBackground = new TWelcomeBackground(ui->WelcomePage);
    ui->WelcomeLayout->addWidget(MainMenuBackground);
    static const char *hints[7] = {
        "Click here to start a new project",
        "Click here to open a project file",
        "Startup tools",
        "Application wizard",
        "Click here to view parameter operations",
        "Click here to search parameters",
        "Click here to view program help and available documentation",
    };
    for (size_t i = 0; i < HotSpotPlaces.size(); ++i) {
        auto *spot = new QToolButton(MainMenuBackground);
        spot->setObjectName(QString::fromLatin1(HotSpotPlaces[i].Name));
        spot->setCursor(Qt::PointingHandCursor);
        spot->setToolTip(QString::fromLatin1(hints[i]));
        spot->setAutoRaise(true);
        spot->resize(HotSpotWidth, HotSpotHeight);
        spot->setVisible(HotSpotPlaces[i].Visible);
        HotSpots[i] = spot;
    }
    // One look for every spot, given once they are all there.
    MainMenuBackground->setStyleSheet(QStringLiteral(
        "QToolButton { background: transparent; border: 2px solid transparent; border-radius: 8px; }"
        "QToolButton:hover { border-color: #e3a92a; }"
        "QToolButton:focus { border-color: #15428b; background: rgba(255, 244, 208, 220); }"
        "QToolButton:pressed { background: rgba(255, 213, 122, 90); }"));
    connect(HotSpots[0], &QToolButton::clicked, ButtonNewProject, &QAction::trigger);
    connect(HotSpots[1], &QToolButton::clicked, OpenButton, &QAction::trigger);
    connect(HotSpots[2], &QToolButton::clicked, this, &TMainform1::StartupToolsClick);
    connect(HotSpots[4], &QToolButton::clicked, this, &TMainform1::ParameterOperationsClick);
    connect(HotSpots[5], &QToolButton::clicked, ButtonFindParameters, &QAction::trigger);
    connect(HotSpots[6], &QToolButton::clicked, this, &TMainform1::StartupToolsClick);
    MainMenuBackground->Resized = [this] { FormResize(); };
}

void TMainform1::Build_Pages()
{
    // Shown by their commands, which build them first, or by any other road.
    new TBuild_When_Shown(ui->OperationsPage, [this] { Build_Link_Page(ui->OperationsPage); });
    new TBuild_When_Shown(ui->HelpPage, [this] { Build_Link_Page(ui->HelpPage); });
}

void TMainform1::Build_Link_Page(QWidget *page)
{
    if (page->layout()->count() > 0)
        return; // built already
    // Pages 2 and 3: large links to the same commands as the ribbon. A link
    // whose command has a letter on a ribbon tab shows a letter of its own
    // that no ribbon tab uses: the ribbon stays in view with any of its tabs
    // open, and a letter shown twice would run neither command.
    struct TPageLink {
        QAction *action;
        QString description;
        QString caption = {}; // the command's own text when empty
    };
    auto linkPage = [](QWidget *page, QVBoxLayout *layout, const QString &title, const QString &text,
                       std::initializer_list<TPageLink> links) {
        page->setAutoFillBackground(true);
        QPalette pal = page->palette();
        pal.setColor(QPalette::Window, QColor(0xf4, 0xf8, 0xfd));
        page->setPalette(pal);
        layout->setContentsMargins(40, 28, 40, 28);
        layout->setSpacing(12);
        auto *head = new QLabel(title, page);
        QFont f = head->font();
        f.setPointSize(16);
        f.setBold(true);
        head->setFont(f);
        head->setProperty("pageHead", true);
        layout->addWidget(head);
        auto *sub = new QLabel(text, page);
        sub->setProperty("pageText", true);
        layout->addWidget(sub);
        for (const auto &[action, description, own] : links) {
            auto *row = new QHBoxLayout;
            auto *b = new QToolButton(page);
            b->setDefaultAction(action);
            const auto caption = [action, own] { return own.isEmpty() ? action->text() : own; };
            b->setText(caption());
            QObject::connect(action, &QAction::changed, b, [b, caption] { b->setText(caption()); });
            b->setIconSize(QSize(32, 32));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setMinimumWidth(230);
            b->setAutoRaise(true);
            b->setCursor(Qt::PointingHandCursor);
            b->setProperty("pageLink", true);
            row->addWidget(b);
            auto *d = new QLabel(description, page);
            d->setProperty("pageText", true);
            row->addWidget(d, 1);
            layout->addLayout(row);
        }
        layout->addStretch(1);
        // The page's look in one sheet, given once the page is whole: a
        // sheet of each link's own is read and applied link by link. A
        // command that cannot run greys as on the ribbon: the sheet's own
        // colour would otherwise keep its caption dark.
        page->setStyleSheet(QStringLiteral("QLabel[pageHead=\"true\"] { color: #123463; }"
                                           "QLabel[pageText=\"true\"] { color: #4a5c74; }"
                                           "QToolButton[pageLink=\"true\"] { color: #15428b; font-weight: bold; text-align: left; }"
                                           "QToolButton[pageLink=\"true\"]:hover { color: #c06000; }"
                                           "QToolButton[pageLink=\"true\"]:disabled { color: #8ea4c2; }"));
    };
    // Tab runs from the welcome page through the operations page to the
    // help page, whichever of them was built first.
    QWidget *before = HotSpots.back();
    if (page == ui->OperationsPage) {
        linkPage(ui->OperationsPage, ui->OperationsLayout, QStringLiteral("Parameter Operations"),
                 QStringLiteral("Work with the parameters of the active project."),
                 {{ParameterOverviewButton, QStringLiteral("View, print preview, export or e-mail all parameters."), QStringLiteral("Parameter O&verview")},
                  {ModifiedParameterButton, QStringLiteral("View the parameters that differ from the default or from the drive."), QStringLiteral("Modified P&arameter")},
                  {ButtonFindParameters, QStringLiteral("Search the parameters by code, name, value or description."), QStringLiteral("Find Parame&ters")},
                  {PrintParametersLink, QStringLiteral("Print the parameter overview of the active project.")},
                  {ExportPdfButton, QStringLiteral("Save the parameter overview as a PDF document."), QStringLiteral("E&xport to PDF")},
                  {RestoreDefaultButton, QStringLiteral("Set the parameters of the active project to factory default."), QStringLiteral("Restore to Defau&lt")},
                  {DriveSelectionButton, QStringLiteral("Change the drive of the project and its link."), QStringLiteral("Drive Sele&ction")},
                  {CompareButton, QStringLiteral("Read the drive's parameters and show where they differ from the working values."), QStringLiteral("Compare Settin&gs with Drive")},
                  {StickNewProjectButton, QStringLiteral("Read the Vexil parameter stick and start a new project with its data."), QStringLiteral("New Project from Stic&k")},
                  {StickOverwriteButton, QStringLiteral("Read the Vexil parameter stick into the parameters of the active project."), QStringLiteral("Cop&y Stick into Project")}});
    } else {
        linkPage(ui->HelpPage, ui->HelpLayout, QStringLiteral("Help"),
                 QStringLiteral("Program help and available documentation."),
                 {{ProgramHelpButton, QStringLiteral("Open the program help."), QStringLiteral("Pro&gram Help")},
                  {DriveDocumentationLink, QStringLiteral("Quick start guides and technical manuals of the drive series."), QStringLiteral("Drive Do&cumentation")},
                  {VersionButton, QStringLiteral("Program version and drive database revisions."), QStringLiteral("&Version")},
                  {CheckForUpdateButton, QStringLiteral("Check if an update of this software is available. (Requires internet connection)."), QStringLiteral("Chec&k for Update")}});
        // The page's feedback link, above its closing stretch.
        DummyLink = new TLink(QStringLiteral("Submit Comments, Suggestions or Bugs"), ui->HelpPage);
        DummyLink->setObjectName(QStringLiteral("DummyLink"));
        DummyLink->Clicked = [this] { DummyLinkClick(); };
        ui->HelpLayout->insertWidget(std::max(0, ui->HelpLayout->count() - 1), DummyLink);
        if (const QList<QWidget *> operations = Tab_Stops(ui->OperationsPage); !operations.isEmpty())
            before = operations.back();
    }
    Tab_After(before, page);
}

void TMainform1::Build_Status_Bar()
{
    StatusBar->setSizeGripEnabled(true);
    auto button = [this](const char *name, const QString &caption, const QString &hint) {
        auto *b = new QToolButton(StatusBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->hide();
        return b;
    };
    auto label = [this](const char *name, const QString &caption, const QString &hint) {
        auto *l = new QLabel(caption, StatusBar);
        l->setObjectName(QString::fromLatin1(name));
        l->setToolTip(hint);
        l->hide();
        return l;
    };
    btnOnlineOffline = button("btnOnlineOffline", QStringLiteral("OFFLINE"), QStringLiteral("Communication Status"));
    stDriveInfoLabel = button("stDriveInfoLabel", QString(), QStringLiteral("Active Drive Selected, click here to view / edit"));
    stProjectActive = button("stProjectActive", QStringLiteral("Close Project"), QStringLiteral("Click here to close the active project"));
    stProjectClosed = button("stProjectClosed", QStringLiteral("Start Project"), QStringLiteral("Click here to start a new project"));
    stModified = button("stModified", QStringLiteral("Modified"), QStringLiteral("Click here to save active project"));
    CommunicationStrength = new QProgressBar(StatusBar);
    CommunicationStrength->setObjectName(QStringLiteral("CommunicationStrength"));
    CommunicationStrength->setRange(0, 100);
    CommunicationStrength->setValue(0);
    CommunicationStrength->setTextVisible(false);
    CommunicationStrength->setFixedSize(90, 14);
    CommunicationStrength->setToolTip(QStringLiteral("Communication strength"));
    stCommunicationInfo = label("stCommunicationInfo", QString(), QString());
    stCommunicationInfo->show();
    stDriveReady = label("stDriveReady", QStringLiteral("Rdy"), QStringLiteral("Drive ready"));
    stFaultLabel = label("stFaultLabel", QStringLiteral("Fault"), QStringLiteral("Drive Fault Active"));
    stFactoryMode = label("stFactoryMode", QStringLiteral("Factory Mode"), QStringLiteral("Factory Mode"));
    // Shown only once a check has found an update.
    AutoUpdate_Label = button("AutoUpdate_Label", QStringLiteral("Update Available"), QString());
    connect(AutoUpdate_Label, &QToolButton::clicked, CheckForUpdateButton, &QAction::trigger);

    // The status items stretch on the left, the update item sits on the right.
    for (QWidget *w : std::initializer_list<QWidget *>{btnOnlineOffline, stDriveInfoLabel, stProjectActive, stProjectClosed,
                                                       stModified, CommunicationStrength, stCommunicationInfo, stDriveReady,
                                                       stFaultLabel, stFactoryMode})
        StatusBar->addWidget(w);
    // Hints take the free space after the status items instead of being
    // drawn across the whole bar, over the items.
    StatusHint = new QLabel(StatusBar);
    StatusHint->setObjectName(QStringLiteral("StatusHint"));
    StatusHint->setTextFormat(Qt::PlainText);
    StatusHint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusBar->addWidget(StatusHint, 1);
    StatusBar->addPermanentWidget(AutoUpdate_Label);
    // Styled once its items are in place, as the ribbon.
    StatusBar->setStyleSheet(QString::fromLatin1(StatusStyle));
}

// ---------------------------------------------------------------------------

bool TMainform1::event(QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        StatusHint->setText(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TMainform1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!FirstShowDone) {
        FirstShowDone = true;
        // After the window has painted, so its messages show over it (and
        // the windows built then do not hold up its first showing); a window
        // the screen does not show at once starts all the same.
        After_First_Paint(this, [this] { Run_First_Show_Once(); });
        QTimer::singleShot(First_Show_Latest_Ms, this, &TMainform1::Run_First_Show_Once);
    }
}

void TMainform1::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainform1::FormResize()
{
    if (!MainMenuBackground)
        return;
    const double w = MainMenuBackground->width();
    const double h = MainMenuBackground->height();
    for (size_t i = 0; i < HotSpotPlaces.size(); ++i)
        HotSpots[i]->move(RoundHalfAway((w - 1000) / 2 + HotSpotPlaces[i].X), RoundHalfAway((h - 416) / 2 + HotSpotPlaces[i].Y));
}

void TMainform1::Set_Project_Status_Frame(bool active)
{
    Set_Project_Status(active);
}

void TMainform1::Run_First_Show_Once()
{
    if (FirstShowRun)
        return;
    FirstShowRun = true;
    Run_First_Show();
}

void TMainform1::Run_First_Show()
{
    // 0. the parameters page and the windows built once the main window is up
    Build_Parameters_Page();
    if (Create_Later_Windows) {
        const std::function<void()> create = std::move(Create_Later_Windows);
        Create_Later_Windows = nullptr;
        create();
    }
    // 1. the project state: the no-project state at start-up
    Set_Project_Status_Frame(Project_Active);
    StatusBarInfoUpdateTimer();
    // 2.
    FormResize();
    // 3. the feedback link is set up with the help commands; 4, 5.
    Init_Auto_Update();
    if (Database_Open) {
        if (UpdateAvailableDialog && PSetup)
            PSetup->Update_Notification = UpdateAvailableDialog->UpdateNotification;
        // The status item shows only once the check has found an update.
        AutoUpdate_Label->setText(QStringLiteral("Update Available"));
        Set_Shown(AutoUpdate_Label, false);
        Free_Loading_Screen();
        StatusBarInfoUpdate->start();
        if (UpdateAvailableDialog)
            UpdateAvailableDialog->Startup_Notice();
        HeartbeatTimer->start();
        // The file named on the program's own command line, then the files
        // later starts hand over: neither waits for the update server, whose
        // answer may take up to its deadline.
        if (Startup_File_Exists)
            OpenFile(Startup_File);
        MultiFileTimer->start();
        Set_Shown(AutoUpdate_Label, UpdateAvailableDialog && UpdateAvailableDialog->Startup_Check());
        Apply_Update_Reminder();
    } else {
        for (QWidget *w : std::initializer_list<QWidget *>{stProjectClosed, PRMGRID, ParameterGroupTree,
                                                           ParameterOverviewParentPanel, MainProgramPanel, StatusBar})
            w->setEnabled(false);
        for (QToolButton *spot : HotSpots)
            spot->setEnabled(false);
        ButtonNewProject->setEnabled(false);
        ButtonFindParameters->setEnabled(false);
        Hide_Project_Commands();
        Free_Loading_Screen();
        Information_Box(this, QStringLiteral("Information"),
                        QStringLiteral("The drive database ") + (PSetup ? PSetup->Database_Selection_Text() : QString()) +
                            QStringLiteral(" is out of date and requires updating before this version of the program can be used. ") +
                            QStringLiteral("Please download and install the latest update or run the automatic update function.") +
                            QStringLiteral("\n\n") +
                            QStringLiteral("To select another database go to the program setup and select a different database file then restart this program."));
    }
}

// The system's short date format with the year in four digits: a two-digit
// year would read back a century off ("12/12/26" as 1926) and make the
// reminder due at every start.
static QString Reminder_Date_Format(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

void TMainform1::Apply_Update_Reminder()
{
    const QString today = QLocale::system().toString(QDate::currentDate(), Reminder_Date_Format(QLocale::system()));
    if (PSetup && PSetup->Update_Notification) {
        REGIST->WriteString(QStringLiteral("PRG"), QStringLiteral("AutoUpdateReminder"), today);
        return;
    }
    const QString stored = REGIST->ReadString(QStringLiteral("PRG"), QStringLiteral("AutoUpdateReminder"), today);
    QString toWrite;
    const bool due = Update_Reminder_Due(stored, QDate::currentDate(), toWrite);
    // A due reminder is only used up when the update window can be shown;
    // with no update server configured there is nothing to remind of.
    if (due && (!AutoUpdate_Click || (UpdateAvailableDialog && !UpdateAvailableDialog->Server_Configured())))
        return;
    if (!toWrite.isEmpty())
        REGIST->WriteString(QStringLiteral("PRG"), QStringLiteral("AutoUpdateReminder"), toWrite);
    if (due)
        AutoUpdate_Click();
}

void TMainform1::Hide_Project_Commands()
{
    // With no usable database only the Help tab stays.
    for (QWidget *tab : {TabHome, TabEdit}) {
        const int i = RibbonTabs->indexOf(tab);
        if (i >= 0)
            RibbonTabs->setTabVisible(i, false);
    }
    for (QAction *a : {OpenButton, OpenButtonSmall, SaveButton, SaveButtonSmall, SaveAsMenuButton, SaveAsButtonProject,
                       PrintButton, ProjectInfoButton, ProjectInfoButtonSmall, CloseProjectButton})
        a->setVisible(false);
}

void TMainform1::MultiFileTimerTimer()
{
    MultiFileTimer->stop();
    // A project is not replaced under an open dialog or during a long
    // operation: the hand-over waits for the next turn.
    if (QApplication::activeModalWidget() || !RibbonMenu->isEnabled()) {
        MultiFileTimer->start();
        return;
    }
    // A second start writes the hand-over from its own process.
    REGIST->Refresh();
    const QString active = REGIST->ReadString(QStringLiteral("OpenFile"), QStringLiteral("Active"), QStringLiteral("0"));
    if (active == QLatin1String("1")) {
        // Written only when it changes, not every two seconds.
        REGIST->WriteString(QStringLiteral("OpenFile"), QStringLiteral("Active"), QStringLiteral("0"));
        const QString fileName = REGIST->ReadString(QStringLiteral("OpenFile"), QStringLiteral("FileName"), QString());
        Bring_To_Front();
        if (QFileInfo(fileName).isFile())
            OpenFile(fileName);
    }
    MultiFileTimer->start();
}

void TMainform1::HeartbeatTimerTimer()
{
    if (!Project_Active || !LinkStatus || Active_Drive().CommSetup.Online == 0)
        return;
    // Held off while the poll runs: its read lets the timers run. A drive
    // that did not answer is asked again at the pace of the status bar, so
    // that a pulled drive goes offline within seconds, not half a minute.
    HeartbeatTimer->stop();
    const bool answered = LinkStatus->Drive_Heartbeat(Active_Drive_Slot);
    // The link quality is weighed as soon as the poll ends: a refresh that
    // falls within a poll skips it, and on a slow link most of them do, so
    // the tenth unanswered poll would wait for a refresh that finds the link
    // idle before the drive showed OFFLINE.
    StatusBarInfoUpdateTimer();
    HeartbeatTimer->start(answered ? Heartbeat_Interval_Ms : StatusBarInfoUpdate->interval());
}

void TMainform1::Bring_To_Front()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

bool TMainform1::Update_Reminder_Due(const QString &stored, const QDate &today, QString &toWrite)
{
    return Update_Reminder_Due(stored, today, toWrite, QLocale::system());
}

bool TMainform1::Update_Reminder_Due(const QString &stored, const QDate &today, QString &toWrite, const QLocale &locale)
{
    const QString format = Reminder_Date_Format(locale);
    toWrite = locale.toString(today, format);
    const QDate date = locale.toDate(stored, format);
    if (!date.isValid())
        return false; // unreadable: today is written, nothing shown
    const qint64 days = std::llabs(date.daysTo(today));
    if (days >= 7)
        return true;
    toWrite.clear(); // within the week nothing is written
    return false;
}

// ---------------------------------------------------------------------------

void TMainform1::StatusBarInfoUpdateTimer()
{
    Drive_Prm_Array &drive = Active_Drive();
    bool online = Project_Active && drive.CommSetup.Online != 0;
    // 1. link quality, weighed first: a quality that fell to nothing closes
    // the link, and this refresh then shows the drive offline, not the next.
    int quality = -1;
    if (online && LinkStatus && !LinkStatus->Link_Busy()) {
        quality = qBound(0, LinkStatus->Link_Quality(Active_Drive_Slot), 100);
        online = drive.CommSetup.Online != 0;
    }
    // The drive commands follow the link: the compare needs the drive
    // online, the stick commands a stick within reach.
    Set_Enabled(CompareButton, online);
    const bool stick = Stick_Readable && Stick_Readable();
    Set_Enabled(StickNewProjectButton, stick);
    Set_Enabled(StickOverwriteButton, stick && Project_Active);
    Set_Shown(CommunicationStrength, online);
    if (!online)
        quality = 0;
    if (quality >= 0 && CommunicationStrength->value() != quality)
        CommunicationStrength->setValue(quality);
    if (Project_Active) {
        // 2.1 drive status bits
        const MON_Rec *status = drive.StatusMonitor() >= 0 ? drive.Monitor(drive.StatusMonitor()) : nullptr;
        if (!status) {
            Set_Shown(stDriveReady, false);
            Set_Shown(stFaultLabel, false);
        } else {
            Set_Shown(stDriveReady, (status->RawValue & Status_Word_Ready) != 0);
            Set_Shown(stFaultLabel, (status->RawValue & Status_Word_Fault) != 0);
        }
        // 2.2 factory access level; a drive without an access-level parameter
        // is given full access for editing, but it is not in factory mode
        const QChar level = Get_Access_Level_Code(Active_Drive_Slot);
        Set_Shown(stFactoryMode, Active_Drive().AccessLevelParam() > 0 && level.toUpper() == QLatin1Char('F'));
        // 2.3, 2.4
        Set_Shown(stProjectActive, true);
        Set_Shown(stProjectClosed, false);
        for (QAction *a : {CloseProjectButton, PrintReportButton, PrintButton, SaveAsButtonProject, SaveAsMenuButton,
                           SaveButtonSmall, SaveButton})
            Set_Enabled(a, true);
        // 2.5
        Set_Shown(stModified, Project_Modified || Any_Drive_Modified());
        // 2.6 series display name and model
        QString info;
        if (const Drive_Series_Rec *series = Series_List[drive.SeriesIndex]) {
            info = series->DisplayName;
            if (const Inverter_Flash_Version_Rec *version = series->Versions[drive.VersionIndex])
                if (const Inverter_Model_Rec *model = version->Models[drive.ModelIndex])
                    info += QLatin1Char(' ') + model->DisplayText;
        }
        Set_Text(stDriveInfoLabel, info);
        Set_Shown(stDriveInfoLabel, true);
        // 2.7 link descriptions
        const QString text = LinkStatus ? LinkStatus->Link_Text() : drive.CommSetup.LinkText;
        const QString hint = LinkStatus ? LinkStatus->Link_Text2() : drive.CommSetup.LinkText2;
        if (stCommunicationInfo->text() != text)
            stCommunicationInfo->setText(text);
        if (stCommunicationInfo->toolTip() != hint)
            stCommunicationInfo->setToolTip(hint);
        // 2.8
        Set_Text(btnOnlineOffline, online ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"));
        Set_Shown(btnOnlineOffline, true);
        Set_Shown(stCommunicationInfo, online);
    } else {
        // 3.
        for (QWidget *w : std::initializer_list<QWidget *>{stFaultLabel, stDriveReady, stFactoryMode, stProjectActive,
                                                           stCommunicationInfo, stModified, stDriveInfoLabel, btnOnlineOffline})
            Set_Shown(w, false);
        Set_Shown(stProjectClosed, true);
        Set_Text(btnOnlineOffline, QStringLiteral("OFFLINE"));
        for (QAction *a : {CloseProjectButton, SaveButtonSmall, SaveButton, SaveAsButtonProject, SaveAsMenuButton,
                           PrintReportButton, PrintButton})
            Set_Enabled(a, false);
    }
}

void TMainform1::enable_menu_functions(bool enable)
{
    // 1. the focus leaves every control about to be disabled (it comes back
    //    on unlock)
    if (QWidget *focus = focusWidget(); focus && focus != Focusbutton)
        Focus_Before_Lock = focus;
    Focusbutton->setFocus();
    // 2.
    ButtonNewProject->setEnabled(enable);
    ButtonFindParameters->setEnabled(enable);
    for (QToolButton *spot : HotSpots)
        spot->setEnabled(enable);
    for (QWidget *w : std::initializer_list<QWidget *>{stProjectClosed, PRMGRID, ParameterGroupTree, RibbonMenu, SearchPanel,
                                                       ParameterOverviewParentPanel, MainProgramPanel, StatusBar})
        w->setEnabled(enable);
    // 3. on unlock the database module's progress window goes away
    if (enable) {
        Process_Messages();
        Status_Window().Hide_Status();
        QThread::msleep(100);
        Process_Messages();
        // The hidden button shows no focus: the control that had it takes it
        // back while it is still shown, else the first one of the page shown.
        if (focusWidget() == Focusbutton)
            Focus_Shown_Control(ParameterTabs->currentWidget(), Focus_Before_Lock);
    }
}

bool TMainform1::No_Project_Active_Message()
{
    if (Project_Active)
        return false;
    Information_Box(this, QStringLiteral("Information"), QStringLiteral("There is currently no project active!"));
    return true;
}

void TMainform1::WelcomeWindowClick()
{
    ParameterTabs->setCurrentIndex(0);
    RibbonTabs->setCurrentWidget(TabHome);
}

void TMainform1::ParameterOverviewPageShow()
{
    Build_Parameters_Page();
    ParameterTabs->setCurrentIndex(1);
}

void TMainform1::ParameterOperationsClick()
{
    Build_Link_Page(ui->OperationsPage);
    ParameterTabs->setCurrentIndex(2);
}

void TMainform1::StartupToolsClick()
{
    Build_Link_Page(ui->HelpPage);
    ParameterTabs->setCurrentIndex(3);
}

void TMainform1::PreferencesClick()
{
    if (PSetup)
        PSetup->exec();
}

void TMainform1::dxBarButtonExitClick()
{
    close();
}

// ---------------------------------------------------------------------------

bool TMainform1::FormCloseQuery()
{
    return Check_Project_Active_Save();
}

void TMainform1::FormClose()
{
    Save_Project_History();
    if (DDB)
        DDB->Close_Database();
}

void TMainform1::closeEvent(QCloseEvent *event)
{
    if (Closed) {
        event->accept();
        return;
    }
    // A second close while the first one's question is open waits for its
    // answer: it neither asks again nor closes under the question.
    if (Close_Asking) {
        event->ignore();
        return;
    }
    bool close = false;
    {
        const QScopedValueRollback asking(Close_Asking, true);
        close = FormCloseQuery();
    }
    if (!close) {
        event->ignore();
        return;
    }
    Closed = true;
    FormClose();
    event->accept();
}
