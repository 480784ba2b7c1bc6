#include "Startup.h"

#include "AboutProgram.h"
#include "DriveDoc.h"
#include "HelpRouter.h"
#include "HelpTopics.h"
#include "InfoBox.h"
#include "Main.h"
#include "MessageBoxes.h"
#include "Commerr.h"
#include "DriveInfo.h"
#include "MODSELECT.h"
#include "PRMGRP2.h"
#include "PRMADV.h"
#include "PSetup.h"
#include "LinkEngine.h"
#include "ParameterTransfer.h"
#include "Projectinfo.h"
#include "REVHIS.h"
#include "Serial.h"
#include "StatusDialog.h"
#include "StatusProgress.h"
#include "TnsAutoUpdate.h"
#include "SimInfo.h"
#include "Simulator.h"
#include "WINMSG.h"
#include "WindowConventions.h"
#include "frmScriptEngineChanges.h"
#include "seachit.h"
#include "uReg.h"

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRadioButton>
#include <QStandardPaths>
#include <QThread>
#include <optional>

// Builds the window into its program-wide pointer on the first call.
template <class T> static T *Build_Once(T *&window)
{
    if (!window && Mainform1)
        window = new T(Mainform1);
    return window;
}

// The "Related Parameters" window; the core reaches it only through its
// confirmation interface.
static TfrmScriptEngineChangesDialog *frmScriptEngineChangesDialog = nullptr;

namespace {
// Stands for "Related Parameters" in the dependency processing until a
// change first asks to be confirmed, which builds the window; the window then
// answers in its place.
class TRelated_Changes_On_Demand : public IRelatedChangesConfirmation {
public:
    int Confirm_Related_Changes(const std::vector<TRelatedChangeRow> &rows) override
    {
        TfrmScriptEngineChangesDialog *dialog = Build_Once(frmScriptEngineChangesDialog);
        return dialog ? dialog->Confirm_Related_Changes(rows) : DEP_RESULT_CANCEL;
    }
};
TRelated_Changes_On_Demand Related_Changes_On_Demand;
} // namespace

QString Single_Copy_Lock_Path()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/Velmora K9300 Programming Simulator Software.lock");
}

static QString Lock_Error_Text(const QLockFile &lock)
{
    switch (lock.error()) {
    case QLockFile::PermissionError: return QStringLiteral("the folder of the lock file cannot be written");
    case QLockFile::LockFailedError: return QStringLiteral("the lock file cannot be replaced");
    default: return QStringLiteral("the lock file cannot be created");
    }
}

TSingle_Copy Acquire_Single_Copy(const QString &path)
{
    TSingle_Copy result;
    result.Path = path;
    // Two tries: a copy starting at this very moment may have created its
    // lock file without having written it yet.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto lock = std::make_unique<QLockFile>(path);
        // A running copy holds the lock for as long as it lives: no age
        // limit. A lock whose process is gone is stale and tryLock removes it.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            result.Lock = std::move(lock);
            return result;
        }
        qint64 pid = 0;
        QString host, app;
        if (lock->error() == QLockFile::LockFailedError && lock->getLockInfo(&pid, &host, &app)) {
            // A readable lock that tryLock did not find stale: a live copy.
            result.Running_Copy = true;
            return result;
        }
        const QFileInfo info(path);
        if (info.isSymLink()) {
            // The program never makes a link there; whatever it points to,
            // it is no lock of a running copy.
            QFile::remove(path);
        } else if (info.isDir()) {
            result.Reason = QStringLiteral("a folder of that name is in its place");
            return result;
        } else if (info.exists() && !lock->removeStaleLockFile()) {
            // An empty or damaged file is taken over unless a process still
            // holds it open as its lock (a copy being started).
            if (attempt == 0) {
                QThread::msleep(200);
                continue;
            }
        }
        if (lock->tryLock(0)) {
            result.Lock = std::move(lock);
            return result;
        }
        result.Reason = Lock_Error_Text(*lock);
        if (attempt == 0)
            QThread::msleep(200);
    }
    return result;
}

QString Single_Copy_Failure_Text(const TSingle_Copy &result)
{
    return QStringLiteral("The program cannot start: no other copy of it is running, but its lock file\r\r") +
           result.Path + QStringLiteral("\r\rcannot be taken: ") + result.Reason +
           QStringLiteral(".\r\rRemove what is in its place and start the program again.");
}

void Write_Hand_Over(const QStringList &args)
{
    const QString joined = args.join(QLatin1Char(' '));
    TReg reg(QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP"));
    // The name goes first: the running copy reads it once Active says "1".
    reg.WriteString(QStringLiteral("OpenFile"), QStringLiteral("FileName"), joined);
    reg.WriteString(QStringLiteral("OpenFile"), QStringLiteral("Active"),
                    joined.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
}

void Clear_Hand_Over()
{
    TReg reg(QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP"));
    reg.WriteString(QStringLiteral("OpenFile"), QStringLiteral("Active"), QStringLiteral("0"));
}

namespace {

// What the main window asks of the link every 500 ms, answered by the link
// dialog.
class TDialogLinkStatus : public ILinkStatus {
public:
    bool Link_Busy() const override
    {
        return Drive_Select_Serial_Setup && Drive_Select_Serial_Setup->Link->Link_Busy;
    }
    int Link_Quality(int32_t slot) override
    {
        return Drive_Select_Serial_Setup ? Drive_Select_Serial_Setup->Link_Quality(slot) : 0;
    }
    QString Link_Text() const override
    {
        return Drive_Select_Serial_Setup ? Drive_Select_Serial_Setup->Link->Active_Comm_Setup.LinkText : QString();
    }
    QString Link_Text2() const override
    {
        return Drive_Select_Serial_Setup ? Drive_Select_Serial_Setup->Link->Active_Comm_Setup.LinkText2 : QString();
    }
    bool Drive_Heartbeat(int32_t slot) override
    {
        // Only a link at rest is polled: a transfer (with its "Data
        // Transfer" window), or a scan, a link test or the stick in the
        // drive selection owns it. Any other window, modal or not, leaves the
        // link alone: the poll goes on under it (holding the input meanwhile),
        // so that the status bar still tells whether the drive answers.
        if (!Drive_Select_Serial_Setup || Transfers_Running > 0 || Drive_Select_Serial_Setup->isVisible() ||
            (StatusDlg && StatusDlg->Active()))
            return true;
        return Drive_Select_Serial_Setup->Drive_Heartbeat(slot);
    }
    // Transfers under way (each command counts itself while it runs).
    static inline int Transfers_Running = 0;
};
TDialogLinkStatus Dialog_Link_Status;

// Counts a transfer as running for its lifetime.
struct Transfer_Running {
    Transfer_Running() { ++TDialogLinkStatus::Transfers_Running; }
    ~Transfer_Running() { --TDialogLinkStatus::Transfers_Running; }
};

} // namespace

// The parameter transfer between the project and the drive at the end of the
// link, with the program's windows.
static Parameter_Transfer *Transfer = nullptr;

// The transfer, built with the link it runs on (Drive_Selection_Window).
static void Build_Transfer()
{
    Transfer = new Parameter_Transfer(*Drive_Select_Serial_Setup->Link, *StatusDlg);
    Transfer->Message_Box = [](const QString &headline, const QString &text, int mode) {
        TShowMessageTN *box = Message_Window();
        return box ? box->ShowMessageBox(headline, text, mode) : int(TShowMessageTN::mrCancel);
    };
    Transfer->Notice = [](Notice_Kind kind, const QString &text) {
        // The texts name parameters and quote the drive: plain text, the program's captions.
        const QMessageBox::Icon icon = kind == Notice_Kind::Error     ? QMessageBox::Critical
                                       : kind == Notice_Kind::Warning ? QMessageBox::Warning
                                                                      : QMessageBox::Information;
        Show_Message_Box(Mainform1, icon, Message_Box_Caption(icon), text, QMessageBox::Ok);
    };
    Transfer->Scan = [](int32_t slot, bool current, drive_scan::Identity &id) {
        return current ? Drive_Select_Serial_Setup->Scan_Drive_Identity_Current(slot, id, true)
                       : Drive_Select_Serial_Setup->Scan_Drive_Identity(slot, id, true);
    };
    Transfer->Drive_Information = [](const QString &series, const QString &version, const QString &model,
                                     const QString &method) {
        if (TDriveInformation *results = Build_Once(DriveInformation))
            results->ShowDriveInformation(series, version, model, method);
    };
    Transfer->Choose_Initialization = [](int32_t slot, uint16_t &value) {
        Drive_Prm_Array *drive = Drive_Slot(slot);
        if (!drive || !ADVPRM)
            return false;
        ADVPRM->FillControls(slot, *drive);
        ADVPRM->exec();
        if (!ADVPRM->SetPressed)
            return false;
        value = ADVPRM->SelectedValue;
        return true;
    };
    Transfer->Enable_Commands = [](bool enable) { Mainform1->enable_menu_functions(enable); };
    Transfer->Drive_Rebuilt = [](int32_t slot) {
        Mainform1->Clear_Parameter_Overview();
        Process_Messages();
        Mainform1->Initialize_parameter_tree(slot);
        Mainform1->clear_and_enable_search();
        Mainform1->clear_drive_setting_overview();
    };
}

// The transfer needs the link, which comes with the "Drive Selection" window.
static Parameter_Transfer &Link_Transfer()
{
    Drive_Selection_Window();
    if (!Transfer)
        Build_Transfer();
    return *Transfer;
}

// Whether the saved link settings name the serial link; read once, when the
// status bar first asks, and only while the link window is not built (only
// that window changes them).
static std::optional<bool> Saved_Link_Serial;

static void Create_Transfer()
{
    StatusDlg = new TStatusDlg(Mainform1);
    Mainform1->Read_Drive_Parameters = [](int32_t slot, int) {
        const Transfer_Running running;
        Link_Transfer().Read_Drive_Parameters(slot);
    };
    TMainform1::Compare_Drive_Parameters_Hook = [](int32_t slot, int) {
        const Transfer_Running running;
        return Link_Transfer().Compare_Drive_Parameters(slot);
    };
    Write_Drive_Parameters_Hook = [](int32_t slot, const std::vector<Write_List_Item> &list) {
        const Transfer_Running running;
        Parameter_Transfer &transfer = Link_Transfer();
        // The edited parameter (the list's first) counts as written only
        // when it went to the drive.
        const std::vector<int32_t> &skipped = transfer.Not_Written;
        return transfer.Write_Drive_Parameters(slot, list) && !list.empty() &&
               std::find(skipped.begin(), skipped.end(), list.front().Index) == skipped.end();
    };
    // The stick is read through its virtual serial port: found on the bus,
    // or any serial link the user points at it.
    Mainform1->Stick_Readable = [] {
        if (!Drive_Select_Serial_Setup) {
            // A serial link reaches the stick whatever is on the bus; any
            // other link needs the bus watched, which the link window does.
            if (!Saved_Link_Serial)
                Saved_Link_Serial = Load_Comm_Settings().Medium == 0;
            if (*Saved_Link_Serial)
                return true;
        }
        TDrive_Select_Serial_Setup *link = Drive_Selection_Window();
        return link->Vexil_Present || link->SER1->isChecked();
    };
    Mainform1->Read_Stick = [](QByteArray &image) { return Drive_Selection_Window()->ScanAndReadVexilSetup(image, true); };
    Mainform1->Load_Stick_Parameters = [](int32_t slot, const QByteArray &image) {
        return Link_Transfer().Load_Vexil_Parameters(slot, image);
    };
}

static void Destroy_Transfer()
{
    Write_Drive_Parameters_Hook = nullptr;
    TMainform1::Compare_Drive_Parameters_Hook = nullptr;
    if (Mainform1) {
        Mainform1->Read_Drive_Parameters = nullptr;
        Mainform1->Stick_Readable = nullptr;
        Mainform1->Read_Stick = nullptr;
        Mainform1->Load_Stick_Parameters = nullptr;
    }
    delete Transfer;
    Transfer = nullptr;
    Saved_Link_Serial.reset();
    delete StatusDlg; // clears StatusDlg
}

TSimForm2 *Simulator_Window()
{
    // The largest window of the program, with the trend chart and the
    // instruments: most sessions never open it, so it is not built at
    // start-up. Until it is, the simulated drive has never run, and the
    // model's timers would find nothing to do (the motor has no heat to
    // shed). Built once, it stays until the program ends like the others.
    if (!SimForm2 && Mainform1) {
        SimForm2 = new TSimForm2(Mainform1);
        SimInformation = new TSimInformation(SimForm2);
    }
    return SimForm2;
}

TDrive_Select_Serial_Setup *Drive_Selection_Window()
{
    // "Drive Selection" owns the link: its settings, the USB devices and the
    // engine. Until it is first needed (a new project, the drive selection,
    // a transfer or the stick) no link can be open, and the status bar asks
    // nothing of it. Built once, it stays until the program ends.
    if (!Drive_Select_Serial_Setup && Mainform1) {
        Drive_Select_Serial_Setup = new TDrive_Select_Serial_Setup(Mainform1);
        // A drive lost while the parameter dialog is open takes its "Write
        // to Drive" away; dialled again, it gives it back.
        if (GroupPRM2)
            for (const auto change : {&Link_Engine::Link_Closed, &Link_Engine::Link_Reopened})
                QObject::connect(Drive_Select_Serial_Setup->Link, change, GroupPRM2, &TGroupPRM2::Show_Save_Buttons);
        Drive_Select_Serial_Setup->Help_Hook = [](const QString &topic) {
            if (Help_Opener)
                Help_Opener(topic);
        };
        Install_Help_Key(Drive_Select_Serial_Setup, QStringLiteral("HelpButton"));
        if (StatusDlg)
            Build_Transfer();
        Saved_Link_Serial.reset();
    }
    return Drive_Select_Serial_Setup;
}

// The windows below are shown by few commands, some never in a session:
// each is built on its first call (once the main window exists) and then
// kept until the program ends, so what it holds stays between openings.

TShowMessageTN *Message_Window()
{
    return Build_Once(ShowMessageTN);
}

TProject_Information *Project_Information_Window()
{
    if (Project_Information || !Build_Once(Project_Information))
        return Project_Information;
    Project_Information->Get_Help = [](const QString &topic) {
        if (Help_Opener)
            Help_Opener(topic);
    };
    Install_Help_Key(Project_Information, QStringLiteral("HelpButton"));
    return Project_Information;
}

TDocForm *Documentation_Window()
{
    return Build_Once(DocForm);
}

TDisclaimerInformation *Disclaimer_Window()
{
    return Build_Once(DisclaimerInformation);
}

TAboutBox *About_Window()
{
    return Build_Once(AboutBox);
}

TREVHIS1 *Revision_History_Window()
{
    return Build_Once(REVHIS1);
}

void Create_Main_Window(TMainform1::TParameters_Page page)
{
    // 1 main window
    Mainform1 = new TMainform1(nullptr, page);
}

void Create_Later_Windows()
{
    // 2 link dialog "Drive Selection": new projects and drive selection go
    // through it; built when first needed (Drive_Selection_Window)
    Mainform1->Change_drive_setup = [](int32_t slot, bool quiet) {
        return Drive_Selection_Window()->Change_drive_setup(slot, quiet);
    };
    Mainform1->Load_Drive_Comm_Setup = [](int32_t slot) { Drive_Selection_Window()->Load_Drive_Comm_Setup(slot); };
    Mainform1->Set_Link_Status(&Dialog_Link_Status);
    TDrive_Select_Serial_Setup::Scan_Message_Box = [](QWidget *, const QString &headline, const QString &text) {
        if (TShowMessageTN *box = Message_Window())
            box->ShowMessageBox(headline, text, 0);
    };
    // 3 revision history: built when first opened (Revision_History_Window)
    // 4 parameter edit dialog
    GroupPRM2 = new TGroupPRM2(Mainform1);
    // 5 automatic update
    UpdateAvailableDialog = new TUpdateAvailableDialog(Mainform1);
    // 6 options
    PSetup = new TPSetup(Mainform1);
    PSetup->Proxy_Settings_Requested = [] { UpdateAvailableDialog->ShowProxySettingDialog(); };
    PSetup->Update_Notification_Changed = [](bool on) { UpdateAvailableDialog->SetUpdateNotification(on); };
    Mainform1->AutoUpdate_Click = [] {
        UpdateAvailableDialog->ShowUpdateDialog(QString());
        if (PSetup)
            PSetup->Update_Notification = UpdateAvailableDialog->UpdateNotification;
    };
    // 7 about box: built when first opened (About_Window)
    // 8 simulator, 9 its information window: built when the simulator is
    // first opened (Simulator_Window)
    Mainform1->Show_Simulator = [] { Simulator_Window()->exec(); };
    Mainform1->Simulator_Project_Closed = [] {
        // A simulator never opened still has the state a closed project
        // leaves: main power off, information due at the first show.
        if (SimForm2)
            SimForm2->Project_Closed();
    };
    // 11 message box: built when first needed (Message_Window)
    // 14 parameter search: built when first opened (Search_Dialog)
    // 17 "Related Parameters": the confirmation of dependency changes for the
    // whole program, built when a change first asks for it
    frmScriptEngineChanges.Set_Confirmation(&Related_Changes_On_Demand);
    // 18 modified overview choice: built when first asked (Modified_Selection_Dialog)
    // 19 edit dialog of the initialization parameter
    ADVPRM = new TADVPRM(Mainform1);
    // communication error dialog "Error Detected": built over the main window
    // at the first report (Comm_Error_Dialog)
    TERRFORM::Owner = [] { return static_cast<QWidget *>(Mainform1); };
    // "Drive Scanning Results": built when a scan first has results to show
    // "Data Transfer" and the transfer that drives it
    Create_Transfer();
    // the project information window: new projects, the project information
    // command and opening a project show it; built when first shown
    // (Project_Information_Window)
    Mainform1->Show_Project_Info = [](QString &name, QString &user, QString &notes) {
        return Project_Information_Window()->Show_Project_Info(name, user, notes);
    };
    // 20, 21 drive documentation and disclaimer: built when first asked for
    // (Documentation_Window, Disclaimer_Window)

    // Help of the windows that ask for a topic; F1 presses their help button
    // (the simulator's windows name their topic to the program's help).
    Help_Opener = [](const QString &topic) { Mainform1->GetHelp(topic); };
    // Every other window (message boxes and previews included) shows the
    // contents of the help.
    Set_Help_For_Every_Window(help_topic::Welcome);
    // Shift+F10 opens context menus in every window, as the menu key does.
    Set_Context_Menu_Key();
    const auto help = Help_Opener;
    GroupPRM2->Help_Hook = help;
    ADVPRM->Help_Hook = help;
    PSetup->Help_Requested = help;
    Install_Help_Key(GroupPRM2, QStringLiteral("Help_Button"));
    Install_Help_Key(ADVPRM, QStringLiteral("Help_Button"));
    // F1 there opens the topic of its Help button, whose controls are built
    // when the window first shows.
    Set_Help_Topic(PSetup, help_topic::Program_Setup);
}

void Create_Program_Windows()
{
    Create_Main_Window();
    Create_Later_Windows();
}

void Destroy_Program_Windows()
{
    Destroy_Transfer();
    delete ERRFORM; // clears ERRFORM
    TERRFORM::Owner = nullptr;
    delete DriveInformation; // clears DriveInformation
    delete DisclaimerInformation;
    delete DocForm;
    if (Mainform1)
        Mainform1->Show_Project_Info = nullptr;
    delete Project_Information;
    Project_Information = nullptr;
    delete ADVPRM;
    ADVPRM = nullptr;
    delete ModifiedSelection;
    ModifiedSelection = nullptr;
    delete frmScriptEngineChangesDialog;
    frmScriptEngineChangesDialog = nullptr;
    if (frmScriptEngineChanges.Confirmation() == &Related_Changes_On_Demand)
        frmScriptEngineChanges.Set_Confirmation(nullptr);
    delete SearchIt;
    SearchIt = nullptr;
    delete ShowMessageTN;
    delete AboutBox;
    if (Mainform1) {
        Mainform1->Show_Simulator = nullptr;
        Mainform1->Simulator_Project_Closed = nullptr;
    }
    delete SimForm2; // with its information window
    Help_Opener = nullptr;
    delete PSetup;
    if (Mainform1)
        Mainform1->AutoUpdate_Click = nullptr;
    delete UpdateAvailableDialog;
    delete GroupPRM2;
    GroupPRM2 = nullptr;
    delete REVHIS1;
    if (Mainform1) {
        Mainform1->Set_Link_Status(nullptr);
        Mainform1->Change_drive_setup = nullptr;
        Mainform1->Load_Drive_Comm_Setup = nullptr;
    }
    delete Drive_Select_Serial_Setup;
    Drive_Select_Serial_Setup = nullptr;
    delete Mainform1;
}
