// The main window's project life cycle: new, open, save, close, the save
// question, changing the project drive, restoring factory defaults, the
// start-up chooser and the recent-file list.

#include "Main.h"

#include "DataModel.h"
#include "DrvDatabase.h"
#include "FileProject.h"
#include "Helpers.h"
#include "PSetup.h"
#include "StartupSelection.h"
#include "StatusProgress.h"
#include "uReg.h"

#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSaveFile>
#include <QScopeGuard>
#include <QToolButton>
#include <QTreeWidget>

using namespace project_file;

namespace {
// The window title, alone or after the name of the newest recent file.
const QString Main_Caption = QStringLiteral("Velmora K9300 Programming Simulator");
// The registry section of the recent-file list, with one key per position from F1 to F<Capacity>.
const QString History_Section = QStringLiteral("FILE_HISTORY");

QString Not_Built_Text(const QString &what)
{
    return what + QStringLiteral(" is not part of this build of the program.");
}

QMessageBox::StandardButton Ask(IProjectDialogs::Kind kind, const QString &text, QMessageBox::StandardButtons buttons)
{
    return Project_Dialogs().Message(kind, text, buttons);
}

void Tell(const QString &text, IProjectDialogs::Kind kind = IProjectDialogs::Information)
{
    Project_Dialogs().Message(kind, text, QMessageBox::Ok);
}

// The parameters whose values a load (of a project file, or of the stick's
// data) put outside their limits; `source` names where they came from.
void Tell_Values_Outside_Limits(const Drive_Prm_Array &drive, const QString &source)
{
    // Values_Outside_Limits gives one line per parameter, and an empty list means no message at
    // all.
    const QStringList outside = Values_Outside_Limits(drive);
    if (outside.isEmpty())
        return;
    // At most 25 lines are shown, each quoted. With 30 outside, 25 are listed and "... and 5 more"
    // closes the list.
    QStringList shown = outside.mid(0, 25);
    for (QString &line : shown)
        line = Quoted_Text(line);
    if (outside.size() > shown.size())
        shown << QStringLiteral("... and %1 more").arg(outside.size() - shown.size());
    Tell(source + QStringLiteral(" holds values outside the limits of these parameters:\r\r") +
             shown.join(QLatin1Char('\r')) +
             QStringLiteral("\r\rThe values were loaded as they are. Check them before writing the "
                            "parameters to a drive."),
         IProjectDialogs::Warning);
}

// The drive's identity indexes.
struct Drive_Identity {
    // The five indexes that name the drive; DriveSelection compares them before and after the
    // setup dialog and moves them between the old and the new drive data.
    int32_t Series, Version, Model, ControlMethod, InitMode;
    static Drive_Identity Of(const Drive_Prm_Array &d)
    {
        return {d.SeriesIndex, d.VersionIndex, d.ModelIndex, d.ControlMethodIndex, d.InitModeIndex};
    }
    bool operator==(const Drive_Identity &) const = default;
    void Into(Drive_Prm_Array &d) const
    {
        d.SeriesIndex = Series;
        d.VersionIndex = Version;
        d.ModelIndex = Model;
        d.ControlMethodIndex = ControlMethod;
        d.InitModeIndex = InitMode;
    }
};

// The program options; their defaults until the options window exists.
TSetupModel &Options()
{
    // Until PSetup exists, the options are read from, and written to, this one static set of
    // defaults for the rest of the run.
    static TSetupModel defaults;
    return PSetup ? static_cast<TSetupModel &>(*PSetup) : defaults;
}

bool Create_Drive_Data(int32_t slot)
{
    // Without a drive database nothing is created and the result is false, which every caller
    // treats as a failed build.
    return DDB && DDB->Create_Drive_Data(slot, true);
}
} // namespace

void TMainform1::Connect_Project_Commands()
{
    // The large and the small button of each command run the same handler.
    for (QAction *a : {OpenButton, OpenButtonSmall})
        connect(a, &QAction::triggered, this, &TMainform1::OpenFileClick);
    for (QAction *a : {SaveButton, SaveButtonSmall})
        connect(a, &QAction::triggered, this, &TMainform1::SaveClickProject);
    for (QAction *a : {SaveAsButtonProject, SaveAsMenuButton})
        connect(a, &QAction::triggered, this, &TMainform1::SaveAsProjectClick);
    for (QAction *a : {ProjectInfoButton, ProjectInfoButtonSmall})
        connect(a, &QAction::triggered, this, &TMainform1::projectInformationButtonClick);
    connect(ButtonNewProject, &QAction::triggered, this, &TMainform1::NewProjectClick);
    connect(CloseProjectButton, &QAction::triggered, this, &TMainform1::CloseProjectClick);
    connect(DriveSelectionButton, &QAction::triggered, this, &TMainform1::DriveSelectionClick);
    connect(SimulatorButton, &QAction::triggered, this, &TMainform1::SimulatorClick);
    connect(RestoreDefaultButton, &QAction::triggered, this, &TMainform1::RestoreParametersClick);
    connect(stModified, &QToolButton::clicked, this, &TMainform1::SaveClickProject);
    for (QToolButton *b : {stProjectActive, stProjectClosed})
        connect(b, &QToolButton::clicked, this, &TMainform1::stProjectActiveClick);
    // The online/offline button and the drive label on the status bar both open the drive
    // selection.
    for (QToolButton *b : {btnOnlineOffline, stDriveInfoLabel})
        connect(b, &QToolButton::clicked, this, &TMainform1::DriveSelectionClick);

    // Before the program ends on an unexpected error the open project goes to
    // a new file, without any dialog.
    Emergency_Save_Hook = [](const QString &name) {
        // QSaveFile writes to a temporary file and replaces the target only on commit. A failed
        // open, a short write or a failed commit returns false and leaves any earlier file under
        // that name as it was.
        QSaveFile file(name);
        const QByteArray content = Project_File_Content(Drives);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
    };
    // The start-up chooser is created once and reused by every startup_window.
    if (!ProjectView)
        ProjectView = new TProjectView(this);
}

// ---------------------------------------------------------------------------
// Project state

void TMainform1::Set_Project_Status(bool active)
{
    // Closing resets the overview, search, mail form, drive setting columns and slot data of the
    // active drive; opening only sets the flag, since the callers fill the page themselves.
    if (!active) {
        Reset_Project_Info();
        Clear_Project_Modified();
        Clear_Parameter_Overview();
        clear_and_enable_search();
        clear_email_form();
        clear_drive_setting_overview();
        // clear_and_enable_search above enables the field; this leaves it cleared and disabled
        // while no project is open.
        if (SearchEdit)
            SearchEdit->setEnabled(false);
        Reset_Drive_Record(Active_Drive_Slot);
        Reset_Drive_Info(Active_Drive_Slot);
        Reset_Comm_Setup(Active_Drive_Slot);
        if (Simulator_Project_Closed)
            Simulator_Project_Closed();
    }
    Project_Active = active;
}

bool TMainform1::Ask_Save_Active_Project()
{
    // Nothing to ask when no project is open or neither the project nor any drive has unsaved
    // changes; the caller may go on.
    if (!Project_Active || !(Project_Modified || Any_Drive_Modified()))
        return true;
    const auto answer = Ask(IProjectDialogs::Confirmation, QStringLiteral("Save active project?"),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort);
    // Yes goes on only if the save succeeds, so a cancelled or failed save keeps the project open.
    // Abort stops the caller, and No lets it go on without saving.
    if (answer == QMessageBox::Yes)
        return SaveProject();
    return answer == QMessageBox::No;
}

bool TMainform1::Check_Project_Active_Save()
{
    // On true the project, if one was open, has been closed; on false it stays open and the caller
    // must stop.
    if (!Project_Active)
        return true;
    if (!Ask_Save_Active_Project())
        return false;
    Set_Project_Status(false);
    return true;
}

// ---------------------------------------------------------------------------
// New project, close, drive selection

void TMainform1::NewProjectClick()
{
    if (!Check_Project_Active_Save())
        return;
    Start_New_Project(true);
}

void TMainform1::start_new_project_no_startup()
{
    Start_New_Project(false);
}

// withInformation is true for New Project, which opens with the project information dialog. The
// drive selection with no project open passes false, skipping that dialog but loading the saved
// communication setup first.
void TMainform1::Start_New_Project(bool withInformation)
{
    const bool opened = Open_New_Project([&](int32_t slot) {
        // Any answer but 1 from the information dialog cancels the new project.
        if (withInformation && Show_Project_Info &&
            Show_Project_Info(Drives.ProjectName, Drives.UserName, Drives.ProjectNotes) != 1)
            return false;
        if (!Change_drive_setup) {
            Tell(Not_Built_Text(QStringLiteral("The drive selection")));
            return false;
        }
        if (!withInformation && Load_Drive_Comm_Setup)
            Load_Drive_Comm_Setup(slot);
        // Only 1 from the drive setup counts as a chosen drive; any other result cancels.
        if (Change_drive_setup(slot, false) != 1)
            return false;
        WelcomeWindowClick();
        Process_Messages();
        // The drive data is built for the identity just chosen. It starts unmodified, so a new
        // project with no edits asks no save question.
        if (!Create_Drive_Data(slot))
            return false;
        Clear_Drive_Modified();
        return true;
    });
    if (!opened)
        return;
    startup_window();
    Focus_Work_Start();
}

// Clears slot data, calls `build` for the active slot and, when it returns true, shows the new
// project. The menus stay locked while `build` runs, and the guard unlocks them on every return,
// including a failed or cancelled build.
bool TMainform1::Open_New_Project(const std::function<bool(int32_t slot)> &build)
{
    const int32_t slot = Active_Drive_Slot;
    WelcomeWindowClick();
    Reset_Project_Info();
    Reset_Drive_Record(slot);
    Reset_Drive_Info(slot);
    Reset_Comm_Setup(slot);
    enable_menu_functions(false);
    bool opened = false;
    // Every way out unlocks; a project that did not open leaves slot 1 reset.
    const auto done = qScopeGuard([&] {
        // A build that failed part way leaves no half-made drive data in the slot.
        if (!opened) {
            Reset_Drive_Record(slot);
            Reset_Drive_Info(slot);
        }
        enable_menu_functions(true);
    });
    if (!build(slot))
        return false;
    opened = true;
    // Clearing sets Rebuild_Pending, so the first group the tree shows refills the grid model for
    // the new drive instead of reusing old rows.
    Clear_Parameter_Overview();
    Initialize_parameter_tree(slot);
    Set_Project_Status(true);
    clear_and_enable_search();
    clear_email_form();
    clear_drive_setting_overview();
    enable_menu_functions(true);
    return true;
}

void TMainform1::NewProjectFromStickClick()
{
    // All three hooks are needed, so the whole command is refused when any one is unset.
    if (!Read_Stick || !Load_Stick_Parameters || !Change_drive_setup) {
        Tell(Not_Built_Text(QStringLiteral("The parameter stick")));
        return;
    }
    if (!Check_Project_Active_Save())
        return;
    // The link dialog reads the stick with its serial settings and takes
    // the identity the stick names; the drive is built for it, then filled.
    const bool opened = Open_New_Project([this](int32_t slot) {
        if (Load_Drive_Comm_Setup)
            Load_Drive_Comm_Setup(slot);
        QByteArray image;
        // The stick is read before the drive setup, and the setup is called with true so it takes
        // the identity the stick names. A failed read never opens the setup.
        if (!Read_Stick(image) || Change_drive_setup(slot, true) != 1)
            return false;
        Process_Messages();
        // The stick's values are loaded only when the drive data could be created; either failure
        // leaves the slot reset.
        return Create_Drive_Data(slot) && Load_Stick_Parameters(slot, image);
    });
    if (!opened)
        return;
    Tell_Values_Outside_Limits(Active_Drive(), QStringLiteral("The Vexil"));
    ParameterOverviewClick();
    Focus_Work_Start();
}

void TMainform1::OverwriteFromStickClick()
{
    if (No_Project_Active_Message())
        return;
    if (!Read_Stick || !Load_Stick_Parameters) {
        Tell(Not_Built_Text(QStringLiteral("The parameter stick")));
        return;
    }
    const int32_t slot = Active_Drive_Slot;
    QByteArray image;
    // The stick is read before the menus are locked. A failed read returns with the project
    // unchanged and the menus never locked.
    if (!Read_Stick(image))
        return;
    enable_menu_functions(false);
    const bool loaded = Load_Stick_Parameters(slot, image);
    enable_menu_functions(true);
    if (!loaded)
        return;
    // The warning comes before the overview, which then shows the loaded values.
    Tell_Values_Outside_Limits(*Drive_Slot(slot), QStringLiteral("The Vexil"));
    ParameterOverviewClick();
}

void TMainform1::CloseProjectClick()
{
    if (No_Project_Active_Message())
        return;
    // Only when the save question lets it go on does the project close and the welcome page show.
    if (Check_Project_Active_Save()) {
        Set_Project_Status(false);
        WelcomeWindowClick();
    }
}

void TMainform1::stProjectActiveClick()
{
    // The status buttons close an open project or start a new one, depending on the state.
    if (Project_Active)
        CloseProjectClick();
    else
        NewProjectClick();
}

void TMainform1::DriveSelectionClick()
{
    DriveSelection();
}

// Returns -1 when no project is open (a new project is started instead) or the drive selection is
// not built. Otherwise it returns the setup's result: 1 for a new drive, 2 for the same drive with
// its setup changed, anything else for a cancel that changes nothing here.
int TMainform1::DriveSelection()
{
    if (!Project_Active) {
        start_new_project_no_startup();
        return -1;
    }
    if (!Change_drive_setup) {
        Tell(Not_Built_Text(QStringLiteral("The drive selection")));
        return -1;
    }
    const int32_t slot = Active_Drive_Slot;
    enable_menu_functions(false);
    const auto unlock = qScopeGuard([this] { enable_menu_functions(true); });
    // Kept so a drive whose setup changed in place can be told from an unchanged one, and so the
    // old drive can get its former identity back.
    const Drive_Identity before = Drive_Identity::Of(*Drive_Slot(slot));
    const int result = Change_drive_setup(slot, false);
    if (result == 1) {
        Process_Messages();
        WelcomeWindowClick();
        Process_Messages();
        // The new drive is built beside the old one, which stays on failure.
        Clear_Parameter_Overview();
        // The setup has already written the new identity into the slot. The old data moves out,
        // the slot starts empty with that new identity and the old communication setup, and the
        // old data gets its previous identity back so restoring it gives the former drive.
        Drive_Prm_Array old = std::move(*Drive_Slot(slot));
        Drive_Prm_Array &fresh = *Drive_Slot(slot);
        fresh = Drive_Prm_Array();
        Drive_Identity::Of(old).Into(fresh);
        fresh.CommSetup = old.CommSetup;
        before.Into(old);
        // The model was cleared above, so a failure restores the old drive and rebuilds its tree
        // from the restored data.
        if (Create_Drive_Data(slot)) {
            // The project's drive is another one now: an unsaved change.
            Drive_Slot(slot)->Modified = 1;
            Clear_Parameter_Overview();
            Process_Messages();
            Initialize_parameter_tree(slot);
            clear_and_enable_search();
            // Unlocked here already, before the start-up chooser opens; the guard unlocks again on
            // return.
            enable_menu_functions(true);
            startup_window();
            Focus_Work_Start();
        } else {
            *Drive_Slot(slot) = std::move(old);
            Initialize_parameter_tree(slot);
            Tell(QStringLiteral("The data of the selected drive could not be created, the project keeps its drive!"),
                 IProjectDialogs::Error);
        }
    } else if (result == 2) {
        // "Yes" to the drive's setup changed the identity in place, and with
        // it the parameters its scripts set: an unsaved change.
        if (!(Drive_Identity::Of(*Drive_Slot(slot)) == before))
            Drive_Slot(slot)->Modified = 1;
        clear_drive_setting_overview();
        Process_Messages();
        const QTreeWidgetItem *node = ParameterGroupTree ? ParameterGroupTree->currentItem() : nullptr;
        // rebuild is true because the changed setup can change every row, not only edited ones.
        Update_Parameter_Table(Tree_Node_Item(node), slot, Overview_Filter_Kind, true);
    }
    return result;
}

void TMainform1::startup_window()
{
    const int32_t slot = Active_Drive_Slot;
    // Reads every drive value right after the project starts when the option asks for it and the
    // drive is online. The scan information is held back during that read, and the user's setting
    // is put back afterwards.
    if (Options().Read_All_After_Online && Drive_Slot(slot)->CommSetup.Online && Read_Drive_Parameters) {
        const bool show = Options().Show_Scan_Information;
        Options().Show_Scan_Information = false;
        Read_Drive_Parameters(slot, 0);
        Options().Show_Scan_Information = show;
    }
    if (!Options().Show_Startup_Selection)
        return;
    ProjectView->exec();
    Process_Messages();
    // Choice 2 opens the parameter overview on the first group, 3 the simulator and 4 the report
    // preview; any other choice stays on the current page.
    switch (ProjectView->Choice) {
    case 2:
        Set_Filter_Overview(slot, 0);
        Process_Messages();
        if (QTreeWidgetItem *first = ParameterGroupTree->topLevelItem(0)) {
            first->setExpanded(true);
            ParameterGroupTree->setCurrentItem(first);
            ParameterGroupTreeChange();
        }
        // Cleared so the next click on the already shown group does not fill the grid a second
        // time.
        Tree_Change_Pending = false;
        ParameterOverviewPageShow();
        repaint();
        break;
    case 3:
        SimulatorClick();
        break;
    case 4:
        Preview_reportClick();
        break;
    default:
        break;
    }
}

void TMainform1::Focus_Work_Start()
{
    // Not where the focus was before (the application menu, New Project):
    // there a keystroke meant for the project just opened would close it.
    QWidget *start = nullptr;
    // Tab 1 focuses the group tree, tab 0 the fifth hot spot, and any other tab the control
    // Focus_Shown_Control picks with no start given.
    if (ParameterTabs->currentIndex() == 1)
        start = ParameterGroupTree;
    else if (ParameterTabs->currentIndex() == 0)
        start = HotSpots[4]; // "Parameter Operations"
    Focus_Shown_Control(ParameterTabs->currentWidget(), start);
}

void TMainform1::RestoreParametersClick()
{
    if (No_Project_Active_Message())
        return;
    // A series index with no record gives an empty name in the question.
    const Drive_Series_Rec *series = Series_List[Active_Drive().SeriesIndex];
    const QString name = series ? series->SeriesName : QString();
    // The restore goes ahead only when the message box returns 1.
    if (Project_Dialogs().Message_Box(
            QStringLiteral("Restore ") + name + QStringLiteral(" parameters in the active project to factory default?"),
            QStringLiteral("Parameters will be set to factory default for the selected drive rating, control and "
                           "initialization mode."),
            1) != 1)
        return;
    // A restore that fails, or no drive database, leaves the project and the page as they were.
    if (DDB && DDB->Restore_Default_Values(Active_Drive_Slot)) {
        // The restored values are unsaved changes of the project.
        Active_Drive().Modified = 1;
        clear_drive_setting_overview();
        Initialize_parameter_tree(Active_Drive_Slot);
        ParameterOverviewClick();
    }
}

static bool Offer_New_Project()
{
    // Only Yes starts a new project; Cancel leaves the program with no project.
    return Ask(IProjectDialogs::Confirmation,
               QStringLiteral("There is currently no project active, would you like to start a new project?"),
               QMessageBox::Yes | QMessageBox::Cancel) == QMessageBox::Yes;
}

void TMainform1::projectInformationButtonClick()
{
    if (!Project_Active) {
        if (Offer_New_Project())
            NewProjectClick();
        return;
    }
    if (Show_Project_Info)
        Show_Project_Info(Drives.ProjectName, Drives.UserName, Drives.ProjectNotes);
    else
        Tell(Not_Built_Text(QStringLiteral("The project information window")));
}

void TMainform1::SimulatorClick()
{
    if (!Project_Active) {
        if (Offer_New_Project())
            NewProjectClick();
        return;
    }
    if (Show_Simulator)
        Show_Simulator();
    else
        Tell(Not_Built_Text(QStringLiteral("The programming simulator")));
}

// ---------------------------------------------------------------------------
// Recent-file list

void TMainform1::Load_Project_History()
{
    // The list is read in key order. Empty keys and files that no longer exist are skipped, so the
    // entries kept are packed from position 1.
    Recent_Files = History_Record();
    for (int n = 1; n <= History_Record::Capacity; ++n) {
        const QString path = REGIST->ReadString(History_Section, QStringLiteral("F%1").arg(n), QString());
        if (!path.isEmpty() && QFileInfo(path).isFile())
            Recent_Files.Entries[++Recent_Files.Count] = path;
    }
    Update_Recent_Files_Panel();
}

void TMainform1::Save_Project_History()
{
    // Every position is written, empty ones too, so keys of entries dropped from the list are
    // cleared.
    for (int n = 1; n <= History_Record::Capacity; ++n)
        REGIST->WriteString(History_Section, QStringLiteral("F%1").arg(n), Recent_Files.Entries[n]);
}

void TMainform1::Add_Recent_File_to_History(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return;
    // The newest path goes to position 1, everything else moves down one, and the entry at
    // Capacity drops out. A path already in the list is not removed here;
    // Update_Recent_Files_Panel removes the older copy.
    for (int n = History_Record::Capacity; n > 1; --n)
        Recent_Files.Entries[n] = Recent_Files.Entries[n - 1];
    Recent_Files.Entries[1] = path;
    // Count grows by one per call but never past Capacity.
    Recent_Files.Count = std::min(Recent_Files.Count + 1, History_Record::Capacity);
    Update_Recent_Files_Panel();
}

void TMainform1::Update_Recent_Files_Panel()
{
    RecentProjectsMenu->clear();
    // Entries are added from the oldest to the newest, each inserted at the top, so the newest
    // ends first. The last call, for position 1, also leaves the window title on the newest file's
    // name.
    for (int n = History_Record::Capacity; n >= 1; --n)
        Add_Recent_File_to_Panel(Recent_Files.Entries[n]);
    // The pane is the list now: newest first, each path once, missing files out.
    const QStringList pane = Recent_Files_Pane();
    // The menu drops missing files and repeated paths, so the list is rebuilt from it to match
    // what the user sees.
    Recent_Files = History_Record();
    for (const QString &path : pane)
        Recent_Files.Entries[++Recent_Files.Count] = path;
    // An empty list is shown greyed and does not open: a submenu popped up
    // empty stayed shut for the rest of the run once it had entries.
    RecentProjectsMenu->menuAction()->setEnabled(!pane.isEmpty());
}

void TMainform1::Add_Recent_File_to_Panel(const QString &path)
{
    const QString document = QFileInfo(path).fileName();
    // Runs even for an empty or missing path; the title then falls back to the caption alone.
    setWindowTitle(document.isEmpty() ? Main_Caption : document + QStringLiteral(" - ") + Main_Caption);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // An earlier action with the same path is removed, so the path added last, the newer one, is
    // kept.
    for (QAction *a : RecentProjectsMenu->actions())
        if (a->data().toString() == path) {
            RecentProjectsMenu->removeAction(a);
            a->deleteLater();
        }
    // "&" is doubled so a path holding it is shown as written and not read as a menu shortcut.
    auto *item = new QAction(QString(path).replace(QLatin1Char('&'), QLatin1String("&&")), RecentProjectsMenu);
    item->setData(path);
    // The position is looked up when the action is triggered, since later insertions at the top
    // move it down.
    connect(item, &QAction::triggered, this, [this, item] {
        ApplicationMenuExtraPaneItemClick(static_cast<int>(RecentProjectsMenu->actions().indexOf(item)));
    });
    const QList<QAction *> items = RecentProjectsMenu->actions();
    // Inserted before the first action, or appended when the menu is empty, so the newest path is
    // on top.
    RecentProjectsMenu->insertAction(items.isEmpty() ? nullptr : items.first(), item);
}

QStringList TMainform1::Recent_Files_Pane() const
{
    QStringList paths;
    for (const QAction *a : RecentProjectsMenu->actions())
        paths << a->data().toString();
    return paths;
}

void TMainform1::ApplicationMenuExtraPaneItemClick(int index)
{
    const QStringList pane = Recent_Files_Pane();
    // An index outside the pane, such as -1 from an action no longer in the menu, opens nothing.
    if (index >= 0 && index < pane.size())
        OpenFile(pane.at(index));
}

// ---------------------------------------------------------------------------
// Open, save, save as

void TMainform1::OpenFileClick()
{
    const QString name =
        Project_Dialogs().Open_File_Name(QStringLiteral("Open Project File"), File_Filter, Options().Default_Project_Folder);
    // An empty name means the dialog was cancelled.
    if (!name.isEmpty())
        OpenFile(name);
}

void TMainform1::OpenFile(const QString &fileName)
{
    // Without an open drive database no project file is opened, and no message is shown.
    if (!Database_Open)
        return;
    if (!QFileInfo(fileName).isFile()) {
        Tell(QStringLiteral("File does not exist!"));
        enable_menu_functions(true);
        return;
    }
    const bool wasActive = Project_Active;
    bool cleared = false;
    // Asked once the file is known to be sound; the open project is replaced
    // only when the new one is complete.
    const auto mayReplace = [&] {
        if (!Ask_Save_Active_Project())
            return false;
        WelcomeWindowClick();
        Clear_Parameter_Overview();
        cleared = true;
        Process_Messages();
        enable_menu_functions(false);
        return true;
    };
    const Project_Load_Result result = Load_Project_File(fileName, mayReplace);
    if (result == Project_Load_Result::Loaded) {
        if (Simulator_Project_Closed)
            Simulator_Project_Closed();
        clear_drive_setting_overview();
        // A loaded project always works on slot 1.
        Active_Drive_Slot = 1;
        Initialize_parameter_tree(1);
        Set_Project_Status(true);
        clear_and_enable_search();
        clear_email_form();
        enable_menu_functions(true);
        Add_Recent_File_to_History(fileName);
        Tell_Values_Outside_Limits(*Drive_Slot(1), QStringLiteral("The project file"));
        if (Options().Open_Info_After_Load) {
            // Without the information window the project counts as confirmed; if the window is
            // shown and not confirmed, the current page stays.
            const int confirmed =
                Show_Project_Info ? Show_Project_Info(Drives.ProjectName, Drives.UserName, Drives.ProjectNotes) : 1;
            if (confirmed == 1) {
                if (Options().Open_Overview_After_Load)
                    ParameterOverviewClick();
                else
                    WelcomeWindowClick();
            }
        }
    } else if (cleared && wasActive) {
        // The project that was open is back: show it again.
        Initialize_parameter_tree(Active_Drive_Slot);
    }
    enable_menu_functions(true);
    if (result == Project_Load_Result::Loaded)
        Focus_Work_Start();
}

QString TMainform1::Get_active_project_filename() const
{
    // The saved file's name without its extension, for example "pump.v2" for
    // "C:/jobs/pump.v2.prj".
    if (!Drives.ProjectFile.isEmpty())
        return QFileInfo(Drives.ProjectFile).completeBaseName();
    if (!Drives.ProjectName.isEmpty()) {
        QString name = Drives.ProjectName;
        // A name taken from the project name is made fit for a file name first, and fileName then
        // drops any folder part left in it.
        SanitizeFileName(name);
        return QFileInfo(name).fileName();
    }
    return Default_Project_Name;
}

bool TMainform1::SaveProjectAs()
{
    if (No_Project_Active_Message())
        return false;
    // The dialog starts in the project file's folder, or in the default project folder for a
    // project never saved.
    const QString folder = Drives.ProjectFile.isEmpty() ? Options().Default_Project_Folder
                                                        : QFileInfo(Drives.ProjectFile).absolutePath();
    QString name = Project_Dialogs().Save_File_Name(QStringLiteral("Save Pelmont Industrial Project File"), File_Filter,
                                                    folder, Get_active_project_filename());
    if (name.isEmpty())
        return false;
    // The project extension is applied before the existence check, so the question about replacing
    // a file concerns the file actually written.
    name = With_Project_Extension(name);
    if (QFileInfo::exists(name) &&
        Ask(IProjectDialogs::Warning, name + QStringLiteral(" already exists!\rDo you want to replace it?"),
            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    // A failed write keeps the old file name and the unsaved state.
    if (!Write_Project_File(name))
        return false;
    Clear_Project_Modified();
    Drives.ProjectFile = name;
    Add_Recent_File_to_History(name);
    return true;
}

bool TMainform1::SaveProject()
{
    if (No_Project_Active_Message())
        return false;
    if (Drives.ProjectFile.isEmpty())
        return SaveProjectAs();
    const QString extension = File_Extension(Drives.ProjectFile);
    // File_Extension includes the dot, so it is compared with "." + Extension in any case. A
    // mismatch is saved only after the user agrees to switch the name to the default extension.
    if (extension.compare(QLatin1Char('.') + Extension, Qt::CaseInsensitive) != 0) {
        if (Ask(IProjectDialogs::Confirmation,
                QStringLiteral("The current project filename extention (") + extension +
                    QStringLiteral(") does not match the default filename extention (.") + Extension +
                    QStringLiteral(") the program will automatically update the active project filename extention to "
                                   "the default extention."),
                QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
            return false;
        Drives.ProjectFile = With_Project_Extension(Drives.ProjectFile);
    }
    // The overwrite question comes on every save to an existing file; anything but Yes keeps the
    // project unsaved.
    if (QFileInfo::exists(Drives.ProjectFile) &&
        Ask(IProjectDialogs::Confirmation, QStringLiteral("Overwrite project file?"),
            QMessageBox::Yes | QMessageBox::Cancel) != QMessageBox::Yes)
        return false;
    if (!Write_Project_File(Drives.ProjectFile))
        return false;
    Clear_Project_Modified();
    Tell(QStringLiteral("Project Saved!"));
    return true;
}

void TMainform1::SaveClickProject()
{
    // On a failed or cancelled save the modified state stays.
    if (SaveProject())
        Clear_Project_Modified();
}

void TMainform1::SaveAsProjectClick()
{
    if (SaveProjectAs())
        Clear_Project_Modified();
}
