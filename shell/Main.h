#pragma once
// The main window: ribbon, welcome page, parameter page, status bar, and the
// routines that lock the window during long operations and refresh the status
// items. Project, overview and edit commands live in their own source files
// (Main_Project.cpp, Main_Overview.cpp, Main_Edit.cpp) and declare their
// members in the marked sections below.

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QStatusBar;
class QTableView;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QLineEdit;
class QModelIndex;
class ParameterOverviewModel;
class ParameterOverviewProxy;
class TStatus_Message;
class QWidget;
class QPlainTextEdit;
class QDialog;
class QPushButton;
class TMailSender;
struct Report_Header;
enum class Report_Format;
class QDate;
class QLocale;
class TReg;
class TWelcomeBackground;

namespace Ui {
class TMainform1;
class TParametersPage;
}

// What the main window asks of the link settings (the drive-selection dialog)
// every 500 ms. Until a link dialog registers itself the drive is offline.
class ILinkStatus {
public:
    virtual ~ILinkStatus() = default;
    virtual bool Link_Busy() const = 0;
    virtual int Link_Quality(int32_t slot) = 0; // 0..100
    virtual QString Link_Text() const = 0;       // status caption of the active link
    virtual QString Link_Text2() const = 0;      // its hint
    // One poll of the online drive `slot` when the link is idle (no
    // transaction, no transfer, no open dialog); nothing otherwise. False
    // when the drive did not answer the poll.
    virtual bool Drive_Heartbeat(int32_t /*slot*/) { return true; }
};

// A welcome-page hot spot: a transparent click area over the background picture.
struct THotSpotPlace {
    const char *Name;
    int X;
    int Y;
    bool Visible;
};

class TMainform1 : public QMainWindow {
    Q_OBJECT

public:
    // When the parameters page (tree, overview grid, report tabs) is built:
    // with the window, or once the window has painted, so that the program's
    // first paint does not wait for a page the start never shows.
    enum class TParameters_Page { With_Window, After_First_Paint };
    explicit TMainform1(QWidget *parent = nullptr, TParameters_Page page = TParameters_Page::With_Window);
    ~TMainform1() override;
    // Builds the parameters page once; the first Run_First_Show and the
    // commands that show the page call it.
    void Build_Parameters_Page();

    // ---- frame: locking, status bar, pages --------------------------------
    // Locks (false) or unlocks (true) every command surface. No count: the
    // caller that locked unlocks.
    void enable_menu_functions(bool enable);
    // With no project open tells "There is currently no project active!" and
    // returns true; false while a project is open.
    bool No_Project_Active_Message();
    // The 500 ms status refresh; public so that tests can drive it.
    void StatusBarInfoUpdateTimer();
    // Welcome hot spots laid out over the centred background.
    void FormResize();
    void WelcomeWindowClick();         // page 0
    void ParameterOverviewPageShow();  // page 1
    void ParameterOperationsClick();   // page 2
    void StartupToolsClick();          // page 3
    void PreferencesClick();           // the options window, modal
    void dxBarButtonExitClick();       // "E&xit"
    // First-show steps; split out so that both the real show and the tests run them.
    void Run_First_Show();
    // Run_First_Show, the first time only: after the first paint, or at the
    // latest First_Show_Latest_Ms after the first showing.
    void Run_First_Show_Once();
    bool First_Show_Run() const { return FirstShowRun; }
    static constexpr int First_Show_Latest_Ms = 1000;
    // The program's other windows, built by the first Run_First_Show before
    // anything uses them.
    std::function<void()> Create_Later_Windows;
    // Every 2000 ms from start-up: a file handed over by a second start is
    // opened and the window comes to the front.
    void MultiFileTimerTimer();
    // Every 2500 ms from start-up: an online drive is polled while the link
    // is idle, so a drive that went away takes the link offline.
    void HeartbeatTimerTimer();
    // Shows the window over the others (restored when minimized).
    void Bring_To_Front();
    // The weekly update reminder; true when the update window is due.
    static bool Update_Reminder_Due(const QString &stored, const QDate &today, QString &toWrite);
    static bool Update_Reminder_Due(const QString &stored, const QDate &today, QString &toWrite, const QLocale &locale);

    void Set_Link_Status(ILinkStatus *link) { LinkStatus = link; }
    // Services of modules outside the shell, set where the program starts.
    std::function<void()> AutoUpdate_Click;           // the update window, when built
    // Shows the information message of the program (QMessageBox in a test
    // hook so that tests can answer it).
    static std::function<void(QWidget *, const QString &, const QString &)> Information_Box;

    // Commands of the ribbon, application menu, quick-access bar and pages.
    // One action per designed control; the sections below connect them.
    QAction *ButtonNewProject = nullptr;      // "&New"
    QAction *OpenButton = nullptr;            // "&Open" (large)
    QAction *OpenButtonSmall = nullptr;       // "&Open" (quick access)
    QAction *SaveButton = nullptr;            // "&Save" (large)
    QAction *SaveButtonSmall = nullptr;       // "&Save" (quick access)
    QAction *SaveAsButtonProject = nullptr;   // "Save As..."
    QAction *SaveAsMenuButton = nullptr;      // "Save As..." in the application menu
    QAction *ProjectInfoButton = nullptr;     // "Project &Info"
    QAction *ProjectInfoButtonSmall = nullptr;// "Project &Info" (quick access)
    QAction *PrintButton = nullptr;           // "&Print"
    QAction *CloseProjectButton = nullptr;    // "Close Project"
    QAction *SimulatorOptionsButton = nullptr;// "Simulator Opt&ions"
    QAction *ExitButton = nullptr;            // "E&xit"
    QAction *SimulatorButton = nullptr;       // "Programming Simulato&r"
    QAction *DriveSelectionButton = nullptr;  // "&Drive Selection"
    QAction *PrintReportButton = nullptr;     // "&Print / Report Preview"
    QAction *WelcomeMenuButton = nullptr;     // "Welcome &Menu"
    QAction *ParameterOverviewButton = nullptr; // "Parameter &Overview"
    QAction *ParameterOperationsButton = nullptr; // "Param&eter Operations"
    QAction *OptionsButton = nullptr;         // "Opt&ions"
    QAction *HelpDocumentsButton = nullptr;   // "Help Documents"
    QAction *ModifiedParameterButton = nullptr; // "Modified Parameter"
    QAction *RestoreDefaultButton = nullptr;  // "Restore to Defa&ult"
    QAction *ButtonFindParameters = nullptr;  // "&Find Parameters"
    QAction *ExportButton = nullptr;          // "Export"
    QAction *EmailButton = nullptr;           // "E-mail"
    QAction *PrintParametersLink = nullptr;   // "Print Parameters" (parameter operations page)
    QAction *ExportPdfButton = nullptr;       // "&Export to PDF" (parameter operations page)
    QAction *ProgramHelpButton = nullptr;     // "Program Help"
    QAction *DriveDocumentationButton = nullptr; // "Drive Documention"
    QAction *VersionButton = nullptr;         // "Version"
    QAction *CheckForUpdateButton = nullptr;  // "Check for Update"
    QAction *RibbonHelpButton = nullptr;      // the ribbon's help button
    QAction *CompareButton = nullptr;         // "&Compare with Drive"
    QAction *StickNewProjectButton = nullptr; // "New Project from Stic&k"
    QAction *StickOverwriteButton = nullptr;  // "Over&write from Stick"

    // The ribbon and its parts.
    QWidget *RibbonMenu = nullptr;
    QTabWidget *RibbonTabs = nullptr;
    QToolButton *ApplicationButton = nullptr;
    QMenu *ApplicationMenu = nullptr;
    QMenu *RecentProjectsMenu = nullptr;      // the "Recent Projects" pane
    QWidget *TabHome = nullptr;
    QWidget *TabEdit = nullptr;
    QWidget *TabHelp = nullptr;
    QToolButton *Focusbutton = nullptr;

    // Central area.
    QWidget *MainProgramPanel = nullptr;
    QStackedWidget *ParameterTabs = nullptr;
    TWelcomeBackground *MainMenuBackground = nullptr;
    std::array<QToolButton *, 7> HotSpots{};
    QWidget *ParameterOverviewParentPanel = nullptr;
    QTreeWidget *ParameterGroupTree = nullptr;
    QTableView *PRMGRID = nullptr;
    QWidget *SearchPanel = nullptr;

    // Status bar.
    QStatusBar *StatusBar = nullptr;
    QToolButton *btnOnlineOffline = nullptr;
    QToolButton *stDriveInfoLabel = nullptr;
    QToolButton *stProjectActive = nullptr;
    QToolButton *stProjectClosed = nullptr;
    QToolButton *stModified = nullptr;
    QProgressBar *CommunicationStrength = nullptr;
    QLabel *stCommunicationInfo = nullptr;
    QLabel *stDriveReady = nullptr;
    QLabel *stFaultLabel = nullptr;
    QLabel *stFactoryMode = nullptr;
    QToolButton *AutoUpdate_Label = nullptr;
    QLabel *StatusHint = nullptr; // hints of the command under the mouse

    // Timers; only the status refresh, the hand-over and the one-shot overview
    // timer ever run.
    QTimer *StatusBarInfoUpdate = nullptr;
    QTimer *ParameterOverviewUpdateTimer = nullptr;
    QTimer *HeartbeatTimer = nullptr;
    // The heartbeat's pace while the drive answers.
    static constexpr int Heartbeat_Interval_Ms = 2500;
    QTimer *MultiFileTimer = nullptr;
    QTimer *FlashTimer = nullptr;
    QTimer *TerminateAPP = nullptr;
    QTimer *CheckUpdateStartTimer = nullptr;

    TReg *REGIST = nullptr;

    static const std::array<THotSpotPlace, 7> HotSpotPlaces;

    // ---- project life cycle ----------------------------------------------
    // (shell/Main_Project.cpp: new, open, save, close, drive selection,
    // restore defaults, the start-up chooser and the recent-file list)
    void Connect_Project_Commands();
    void Set_Project_Status(bool active);
    // "Save active project?" when the project changed; true when the caller
    // may go on, the project then closed.
    bool Check_Project_Active_Save();
    // The save question alone: true when the caller may replace the project.
    bool Ask_Save_Active_Project();
    // New project with (true) or without the project information window.
    void Start_New_Project(bool withInformation);
    // The new project's steps in project slot 1, emptied first, with the
    // window locked: `build` gives the drive its identity and data (false:
    // no project, the slot is emptied again). True when the project opened.
    bool Open_New_Project(const std::function<bool(int32_t slot)> &build);
    void NewProjectClick();
    void start_new_project_no_startup();
    void CloseProjectClick();
    void stProjectActiveClick();
    void DriveSelectionClick();
    int DriveSelection();
    void startup_window();
    // After a project opened: the focus goes where its work starts.
    void Focus_Work_Start();
    void RestoreParametersClick();
    void projectInformationButtonClick();
    void SimulatorClick();
    void ApplicationMenuExtraPaneItemClick(int index);
    // The parameter stick: a new project from its data, or the open
    // project's parameters overwritten with them.
    void NewProjectFromStickClick();
    void OverwriteFromStickClick();
    void Load_Project_History();
    void Save_Project_History();
    void Add_Recent_File_to_History(const QString &path);
    void Update_Recent_Files_Panel();
    void Add_Recent_File_to_Panel(const QString &path);
    QStringList Recent_Files_Pane() const; // the pane's item texts, in order
    void OpenFileClick();
    void OpenFile(const QString &fileName);
    void SaveClickProject();
    bool SaveProject();
    void SaveAsProjectClick();
    bool SaveProjectAs();
    QString Get_active_project_filename() const;

    // Windows of other modules that the project commands open, set by each
    // module when it is built. Without one, its command tells the user that
    // the window is not part of this build.
    // The project information window: 1 when the user confirmed the texts.
    std::function<int(QString &name, QString &user, QString &notes)> Show_Project_Info;
    // The drive-selection page of the link dialog: 1 identity chosen or
    // changed (drive data to be built), 2 kept or updated in place, -1 cancelled.
    std::function<int(int32_t slot, bool quiet)> Change_drive_setup;
    std::function<void(int32_t slot)> Load_Drive_Comm_Setup;
    std::function<void(int32_t slot, int mode)> Read_Drive_Parameters;
    // The parameter stick through the drive link: whether it can be read (it
    // is on the bus, or the link is a serial one that can reach its port);
    // reading its image, the drive selection taking the identity the image
    // names (false after its own message); importing an image into a drive.
    std::function<bool()> Stick_Readable;
    std::function<bool(QByteArray &image)> Read_Stick;
    std::function<bool(int32_t slot, const QByteArray &image)> Load_Stick_Parameters;
    // The simulator window: shown modally; switched off when a project closes.
    std::function<void()> Show_Simulator;
    std::function<void()> Simulator_Project_Closed;
    // Before the program ends on an unexpected error: writes the open,
    // modified project to the given new file (the caller makes sure it is not
    // the open project file); true when written.
    std::function<bool(const QString &)> Emergency_Save_Hook;

    // ---- parameter tree and overview -------------------------------------
    // (branch grid: shell/Main_Overview.cpp)
    // Wires the tree, the grid, the search field and the overview commands;
    // called once by the constructor.
    void Setup_Overview();
    void Initialize_parameter_tree(int32_t slot);
    void Update_Parameter_Table(int32_t groupItem, int32_t slot, uint8_t filterKind, bool rebuild);
    void Set_Filter_Overview(int32_t slot, int search);
    void Clear_Parameter_Overview();
    void clear_drive_setting_overview();
    void show_drive_setting_overview();
    void clear_and_enable_search();
    // Codes, values and defaults as wide as their longest shown text.
    void Fit_Overview_Columns();
    void ParameterGroupTreeChange();
    void ParameterGroupTreeClick();
    // A search: the text of the field changed (typed, or from the search
    // dialog).
    void SearchEditPropertiesChange();
    // A click on the search field: the search filter as for a change, but
    // nothing new was searched for, so the highlighted row stays.
    void SearchEditClick();
    void SearchEditExit();
    void ParameterOverviewUpdateTimerTimer();
    void ParameterOverviewClick();
    void ModifiedParameterOverviewClick();
    void FindParametersClick();
    void FindParametersMenuClick();
    // Runs the drive compare registered by the drive link and shows its
    // result.
    void CompareParametersClick();
    void Show_Compare_Result();
    void set_email_subject(const QString &subject);
    // The grid's row of a parameter (its PRMNUM cell); invalid when the grid
    // does not list it.
    QModelIndex Listed_Row(int32_t index) const;
    // Highlights the parameter's row when the grid lists it, else no row.
    void Highlight_Parameter_Row(int32_t index);
    // The tree item (1-based index into the drive's group items) of a node;
    // -1 for none.
    static int32_t Tree_Node_Item(const QTreeWidgetItem *node);
    uint8_t Get_Overview_Kind() const { return Overview_Kind; }
    uint8_t Overview_Filter_Kind = 0;
    bool Rebuild_Pending = true;
    bool Tree_Change_Pending = false;
    QString Email_Subject;
    ParameterOverviewModel *OverviewModel = nullptr;
    ParameterOverviewProxy *OverviewProxy = nullptr;
    QLineEdit *SearchEdit = nullptr;
    QLabel *Creating_overview = nullptr;
    // Reads every drive parameter's value into CompareVal (mode 0); the drive
    // link registers it. True when the compare completed.
    static std::function<bool(int32_t slot, int mode)> Compare_Drive_Parameters_Hook;


    // ---- reports, export and e-mail ---------------------------------------
    // (shell/Main_Report.cpp)
    // Wires the report pages under the grid and the report commands; called
    // once by the constructor.
    void Setup_Report();
    // Builds the report rows of the active drive for the overview shown.
    void Initialize_Print_Overview();
    // The report's title block texts of the open project.
    Report_Header Report_Header_Texts() const;
    void Preview_reportClick();
    void print_reportClick();
    // One of the eight export buttons: asks for the file and writes it.
    void Export_Report_Click(Report_Format format);
    // Exports without asking; true when written, failures told to the user.
    bool Export_Report_File(Report_Format format, const QString &fileName);
    void CreateMailClick();
    void clear_email_form();
    void ExportReportButtonClick();
    void EmailReportButtonClick();
    void MailQuickButtonClick();
    void ReportSelectionChange(int page);
    // What an export did, read in the status bar for a while: in the room
    // the status items leave free, shortened to fit with the whole text as
    // its tooltip.
    void Show_Status_Message(const QString &text);
    TStatus_Message *StatusMessage = nullptr;
    // Tests see the preview dialog (a print preview) here instead of its
    // modal run.
    static std::function<void(QDialog *)> Report_Preview_Hook;
    // The module that previews and prints the report, beside the executable.
    static const char *Report_Print_Module;
    QTabWidget *ReportSelection = nullptr;
    QLineEdit *EmailFormAddr = nullptr;
    QLineEdit *EmailSubject = nullptr;
    QPlainTextEdit *EmailBody = nullptr;
    QLabel *MAILSTAT = nullptr;
    QPushButton *CreateMail = nullptr;
    TMailSender *Mail_Sender = nullptr;
    // The private folder of the last e-mail's attachment; the mail sender
    // removes it when the hand-over fails, else when the program ends.
    QString Mail_Folder;

    // ---- parameter edit --------------------------------------------------
    // (branch grid: shell/Main_Edit.cpp)
    // Connects the grid's click and double click; called once by the constructor.
    void Setup_Edit();
    void ParameterCellClick(const QModelIndex &index);
    // The highlighted row of the grid changed (a click or the keys): its
    // parameter is the one "Edit Parameter" opens, none without a row.
    void ParameterRowHighlighted();
    void ParameterCellDblClick(const QModelIndex &index);
    void Edit_ParameterClick();
    void display_parameter_group(int32_t index);


    // ---- help, documents and information --------------------------------
    // (shell/Main_Help.cpp)
    // Wires the help commands, the help page's links and F1; called once by
    // the constructor.
    void Setup_Help();
    // Shows a help topic of the program's help file VSMK9300.chm.
    void GetHelp(const QString &topic);
    // Opens a PDF file of the program folder (name relative to it).
    void Open_PDF_File(const QString &name);
    // Opens a web document (http or https only).
    void Open_Web_File(const QString &address);
    void HelpDocsClick();
    void HelpContentsClick();
    void RibbonMenuHelpButtonClick();
    void DrivePDFClick();
    void ProgramVersionClick();
    void DummyLinkClick();
    // Gives the update window its settings: the update server's control file,
    // the one named by the active drive database when it names one.
    void Init_Auto_Update();
    static QString Update_Control_Url(const QString &server, const QString &updateFileMain);
    class TLink *PDFLINK = nullptr;        // hidden: opens web documents
    class TLink *FeedbackLink1 = nullptr;  // hidden: the feedback mail
    class TLink *DummyLink = nullptr;      // "Submit Comments, Suggestions or Bugs", built with the help page
    QAction *DriveDocumentationLink = nullptr; // the help page's "Drive Documentation"

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Build_Ribbon();
    void Fill_Ribbon_Tab(QWidget *tab); // its groups of commands, once
    void Build_Status_Bar();
    void Build_Welcome_Page();
    void Build_Pages();
    // The operations or the help page, built once, when first needed.
    void Build_Link_Page(QWidget *page);
    // The parts of the overview, edit and report set-up that concern the
    // parameters page's controls.
    void Setup_Overview_Page();
    void Setup_Report_Page();
    void Set_Project_Status_Frame(bool active);
    void Apply_Update_Reminder();
    void Hide_Project_Commands();
    bool FormCloseQuery();
    void FormClose();

    Ui::TMainform1 *ui;
    Ui::TParametersPage *page_ = nullptr;
    ILinkStatus *LinkStatus = nullptr;
    uint8_t Overview_Kind = 0;
    bool FirstShowDone = false;
    bool FirstShowRun = false;
    bool Closed = false;
    // The close query's question is open.
    bool Close_Asking = false;
    // The control that had the focus when the window last locked.
    QPointer<QWidget> Focus_Before_Lock;
};

extern TMainform1 *Mainform1;
// The parameter index of the overview row last clicked; -1 for none.
extern int32_t Clicked_Parameter;
