#include "Startup.h"

#include "Main.h"
#include "Commerr.h"
#include "DriveInfo.h"
#include "MODSELECT.h"
#include "PRMGRP2.h"
#include "PRMADV.h"
#include "PSetup.h"
#include "LinkEngine.h"
#include "Projectinfo.h"
#include "Serial.h"
#include "SimInfo.h"
#include "Simulator.h"
#include "WINMSG.h"
#include "frmScriptEngineChanges.h"
#include "seachit.h"
#include "uReg.h"

#include <QDir>
#include <QStandardPaths>

// The "Related Parameters" window; the core reaches it only through its
// confirmation interface.
static TfrmScriptEngineChangesDialog *frmScriptEngineChangesDialog = nullptr;

QString Single_Copy_Lock_Path()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/Velmora K9300 Programming Simulator Software.lock");
}

std::unique_ptr<QLockFile> Acquire_Single_Copy()
{
    auto lock = std::make_unique<QLockFile>(Single_Copy_Lock_Path());
    // A running copy holds the lock for as long as it lives: no age limit. A
    // lock whose process is gone is stale and tryLock removes it.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    return nullptr;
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
};
TDialogLinkStatus Dialog_Link_Status;

} // namespace

void Create_Program_Windows()
{
    // 1 main window
    Mainform1 = new TMainform1;
    // 2 link dialog "Drive Selection": new projects and drive selection go
    // through it
    Drive_Select_Serial_Setup = new TDrive_Select_Serial_Setup(Mainform1);
    Mainform1->Change_drive_setup = [](int32_t slot, bool quiet) {
        return Drive_Select_Serial_Setup->Change_drive_setup(slot, quiet);
    };
    Mainform1->Load_Drive_Comm_Setup = [](int32_t slot) { Drive_Select_Serial_Setup->Load_Drive_Comm_Setup(slot); };
    Mainform1->Set_Link_Status(&Dialog_Link_Status);
    TDrive_Select_Serial_Setup::Scan_Message_Box = [](QWidget *, const QString &headline, const QString &text) {
        if (ShowMessageTN)
            ShowMessageTN->ShowMessageBox(headline, text, 0);
    };
    // 4 parameter edit dialog
    GroupPRM2 = new TGroupPRM2(Mainform1);
    // 6 options
    PSetup = new TPSetup(Mainform1);
    // 8 simulator, 9 its information window
    SimForm2 = new TSimForm2(Mainform1);
    SimInformation = new TSimInformation(SimForm2);
    Mainform1->Show_Simulator = [] { SimForm2->exec(); };
    Mainform1->Simulator_Project_Closed = [] { SimForm2->Project_Closed(); };
    // 11 message box
    ShowMessageTN = new TShowMessageTN(Mainform1);
    // 14 parameter search
    SearchIt = new TSearchIt(Mainform1);
    // 17 "Related Parameters": registers itself as the confirmation of
    // dependency changes for the whole program
    frmScriptEngineChangesDialog = new TfrmScriptEngineChangesDialog(Mainform1);
    // 18 modified overview choice
    ModifiedSelection = new TModifiedSelection(Mainform1);
    // 19 edit dialog of the initialization parameter
    ADVPRM = new TADVPRM(Mainform1);
    // communication error dialog "Error Detected"
    ERRFORM = new TERRFORM(Mainform1);
    // "Drive Scanning Results"
    DriveInformation = new TDriveInformation(Mainform1);
    // the project information window: new projects, the project information
    // command and opening a project show it
    Project_Information = new TProject_Information(Mainform1);
    Mainform1->Show_Project_Info = [](QString &name, QString &user, QString &notes) {
        return Project_Information->Show_Project_Info(name, user, notes);
    };
}

void Destroy_Program_Windows()
{
    delete ERRFORM; // clears ERRFORM
    delete DriveInformation; // clears DriveInformation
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
    delete SearchIt;
    SearchIt = nullptr;
    delete ShowMessageTN;
    if (Mainform1) {
        Mainform1->Show_Simulator = nullptr;
        Mainform1->Simulator_Project_Closed = nullptr;
    }
    delete SimForm2; // with its information window
    delete PSetup;
    delete GroupPRM2;
    GroupPRM2 = nullptr;
    if (Mainform1) {
        Mainform1->Set_Link_Status(nullptr);
        Mainform1->Change_drive_setup = nullptr;
        Mainform1->Load_Drive_Comm_Setup = nullptr;
    }
    delete Drive_Select_Serial_Setup;
    Drive_Select_Serial_Setup = nullptr;
    delete Mainform1;
}
