/*
 * Moves parameter values between a project's drive slot and the drive over the link engine, and
 * imports them from a Vexil stick image. Each drive operation starts with Start, which checks the
 * slot and online state, scans the drive's identity and fills a Found record; then it compares
 * that identity with the project, may rebuild the project through Take_Identity, and reads with
 * Read_All or writes with Write_List. User interaction goes only through optional callbacks
 * (Notice, Message_Box, Enable_Commands and others); when one is unset, its step is skipped or
 * answered as declined. Abort_Heard routes the link's abort test to the progress window for the
 * length of each transfer.
 */
#include "ParameterTransfer.h"

#include "DrvDatabase.h"
#include "LinkEngine.h"
#include "ParamPresentation.h"
#include "ParamValues.h"
#include "StatusProgress.h"
#include "VexilImage.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QThread>
#include <utility>

namespace {

// Shared by the single and the list write whenever series or version differ from the project.
const QString Not_Matching_Write =
    QStringLiteral("Drive attached does not match drive selected in the program, unable to download parameter settings.");
const QString Vexil_Headline = QStringLiteral("Vexil (KRTX604) Project");

// A write of a parameter with one of these fixed ids over the whole path is followed by a volatile
// enter in Write_List.
bool Has_Volatile_Enter(const PRM_Rec &p) { return p.fixed_id == 1 || p.fixed_id == 40 || p.fixed_id == 50; }

// Waits ms milliseconds with the window's messages running.
void Pause(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        Process_Messages();
        QThread::msleep(static_cast<unsigned long>(qMin<qint64>(10, qMax<qint64>(0, ms - t.elapsed()))));
    }
}

// While the "Data Transfer" window shows, its Abort also keeps the link from
// dialling a dropped drive again: the transfer stops after that transaction
// all the same.
class Abort_Heard {
public:
    Abort_Heard(Link_Engine &link, const Transfer_Progress &progress)
        : link_(link), before_(std::exchange(link.Abort_Requested, [&progress] { return progress.Aborted(); }))
    {
    }
    ~Abort_Heard() { link_.Abort_Requested = std::move(before_); }
    Abort_Heard(const Abort_Heard &) = delete;
    Abort_Heard &operator=(const Abort_Heard &) = delete;

private:
    Link_Engine &link_;
    std::function<bool()> before_;
};

} // namespace

// The headline also serves Read_Drive_Parameters' question when the drive differs from the
// project.
const QString Parameter_Transfer::Read_Mismatch_Headline = QStringLiteral("Drive configuration does not match.");
const QString Parameter_Transfer::Read_Aborted = QStringLiteral("Data Transmission Operation Aborted!");
const QString Parameter_Transfer::Read_Failed = QStringLiteral("Reading the parameters from the drive failed.");
const QString Parameter_Transfer::Write_Failed = QStringLiteral("Writing the parameters to the drive failed.");
// Begins with a blank line because it is appended to Read_Aborted or Read_Failed in one warning.
const QString Parameter_Transfer::Read_Not_Taken =
    QStringLiteral("\n\nNo value was taken from the drive: the project keeps the values it had before the read.");
// Appended, like Read_Not_Taken, to the abort or failure text when a comparison ends early.
const QString Parameter_Transfer::Compare_Not_Done =
    QStringLiteral("\n\nNothing was compared: the drive values shown are those of the last complete comparison.");
const QString Parameter_Transfer::No_Differences =
    QStringLiteral("There are no differences between the working values and drive parameters for the selected mode "
                   "and access level.");

Parameter_Transfer::Parameter_Transfer(Link_Engine &link, Transfer_Progress &progress)
    : link_(link), progress_(progress)
{
}

// Notices go nowhere when no Notice handler is set.
void Parameter_Transfer::Tell(Notice_Kind kind, const QString &text) const
{
    if (Notice)
        Notice(kind, text);
}

// Without a Message_Box the answer is 2, which matches neither 1 nor 6, so every question the
// callers ask counts as declined and each mode-0 message is simply dropped.
int Parameter_Transfer::Ask(const QString &headline, const QString &text, int mode) const
{
    return Message_Box ? Message_Box(headline, text, mode) : 2;
}

void Parameter_Transfer::Enable(bool on) const
{
    if (Enable_Commands)
        Enable_Commands(on);
}

// A parameter is read only when it has a record, is available, has a register address above 0 and
// is shown for the drive's control method; the same test decides the counts of Read_All, the read
// and the comparison.
bool Parameter_Transfer::Readable(const Drive_Prm_Array &drive, int32_t index)
{
    const PRM_Rec *p = drive.Parameters[index];
    return p && p->Available && p->Address > 0 && Check_Control_Disp(drive.ControlMethodIndex, 0, p->ControlDisp);
}

// Matches the low 16 bits of the address against the register and returns the first readable index
// from 1 upward, or -1 when none matches, so a register of an unreadable parameter is never found.
int32_t Parameter_Transfer::Find_Parameter_By_Register(const Drive_Prm_Array &drive, uint16_t reg)
{
    for (int32_t i = 1; i <= drive.ParameterCount; ++i)
        if (Readable(drive, i) && static_cast<uint16_t>(drive.Parameters[i]->Address & 0xFFFF) == reg)
            return i;
    return -1;
}

// The mode picks which bits of KVADependent exclude a parameter: mode 0 any of the low three bits,
// mode 1 bit 0, mode 3 bit 2; fixed ids 6 and 7 are excluded in those modes, and any other mode
// accepts every non-null parameter.
bool Parameter_Transfer::Is_Transferable_Parameter(const Drive_Prm_Array &drive, int32_t index, int mode)
{
    const PRM_Rec *p = drive.Parameters[index];
    if (!p)
        return false;
    const bool sizeId = p->fixed_id == 6 || p->fixed_id == 7;
    const int a = p->KVADependent;
    switch (mode) {
    case 0: return !(sizeId || (a & 0x7));
    case 1: return !(sizeId || (a & 0x1));
    case 3: return !(sizeId || (a & 0x4));
    default: return true;
    }
}

// --- Common start ------------------------------------------------------------------

bool Parameter_Transfer::Start(int32_t slot, Found &f, bool showInformation)
{
    // Slots count from 1 to Drives.DriveCount; anything else yields no drive.
    f.Drive = slot >= 1 && slot <= Drives.DriveCount ? Drive_Slot(slot) : nullptr;
    if (!f.Drive) {
        Tell(Notice_Kind::Error, QStringLiteral("ERROR : Invalid reference drive network!"));
        return false;
    }
    if (!f.Drive->CommSetup.Online) {
        Tell(Notice_Kind::Information, QStringLiteral("Communication has not been established with the drive, click "
                                                      "on communication setup to go online."));
        return false;
    }
    // The drive's own series first, then every series; a link that failed
    // in the first (reported there) is not scanned again.
    if (!Scan || (!Scan(slot, true, f.Id) && (f.Id.Link_Failed || !Scan(slot, false, f.Id))))
        return false;
    f.Series = Series_List[f.Id.Series];
    if (!f.Series)
        return false;
    f.Name = f.Series->DisplayName;
    // Version, model and control method texts stay empty when their records are missing; only a
    // missing series record stops the start.
    const Inverter_Flash_Version_Rec *v = f.Series->Versions[f.Id.Version];
    f.Version = v ? v->VersionText : QString();
    const Inverter_Model_Rec *m = v ? v->Models[f.Id.Model] : nullptr;
    f.Model = m ? m->DisplayText : QString();
    const Inverter_Control_Method_Rec *c = f.Series->ControlMethods[f.Id.ControlMethod];
    f.Control = c ? c->InitName : QString();
    if (showInformation)
        Show_Information(f);
    return true;
}

void Parameter_Transfer::Show_Information(const Found &f) const
{
    if (Drive_Information)
        Drive_Information(f.Name, f.Version, f.Model, f.Control);
}

// For the same drive the init mode, control method and model are set through DDB and all three
// must succeed; for a different drive the user must answer 1, after which the identity is copied
// into the project and its data rebuilt with the commands disabled, and Drive_Rebuilt runs only
// when the rebuild succeeds.
bool Parameter_Transfer::Take_Identity(int32_t slot, Drive_Prm_Array &drive, const drive_scan::Identity &id,
                                       bool sameDrive, const QString &headline, const QString &question)
{
    if (sameDrive)
        return DDB && DDB->Set_Init_Mode(slot, id.InitMode) && DDB->Set_Control_Method(slot, id.ControlMethod) &&
               DDB->Set_Drive_Model(slot, id.Model);
    if (Ask(headline, question, 1) != 1)
        return false;
    drive.SeriesIndex = id.Series;
    drive.VersionIndex = id.Version;
    drive.ModelIndex = id.Model;
    drive.ControlMethodIndex = id.ControlMethod;
    drive.InitModeIndex = id.InitMode;
    Enable(false);
    const bool built = DDB && DDB->Create_Drive_Data(slot, true);
    if (built) {
        Process_Messages();
        if (Drive_Rebuilt)
            Drive_Rebuilt(slot);
    }
    Enable(true);
    return built;
}

// Reads every readable parameter into DriveVal. The parameters whose read the
// user ignored keep their working value there and are listed in `ignored`.
bool Parameter_Transfer::Read_All(int32_t slot, const Found &f, const QString &text, std::vector<int32_t> &ignored)
{
    // Counts the readable parameters first so the status bar's range equals the number of reads it
    // will advance through.
    Drive_Prm_Array &d = *f.Drive;
    int32_t count = 0;
    for (int32_t i = 1; i <= d.ParameterCount; ++i)
        count += Readable(d, i) ? 1 : 0;
    progress_.SetBar(0);
    progress_.Open_Status(count, text, false);
    // Declared after Open_Status, so the window's Abort is heard from the first read on and the
    // previous abort test returns when this function ends.
    const Abort_Heard heard(link_, progress_);
    int32_t done = 0;
    for (int32_t i = 1; i <= d.ParameterCount; ++i) {
        if (!Readable(d, i))
            continue;
        // Each read goes through the engine with 2 as its last argument; a failed read or an abort
        // seen after it closes the window and reports failure, leaving earlier reads in DriveVal.
        if (!link_.Read_Parameter(slot, i, 2) || progress_.Aborted()) {
            progress_.Close_Status();
            return false;
        }
        // Last_Ignored refers to the read just made; indices are pushed in rising order, which
        // Compare_Drive_Parameters relies on.
        if (link_.Last_Ignored)
            ignored.push_back(i);
        progress_.SetBar(++done);
    }
    progress_.Close_Status();
    return true;
}

// --- Read ----------------------------------------------------------------------------

bool Parameter_Transfer::Read_Drive_Parameters(int32_t slot)
{
    // Start shows the drive information here; on failure the commands are enabled again since
    // nothing else will.
    Found f;
    if (!Start(slot, f, true)) {
        Enable(true);
        return false;
    }
    Drive_Prm_Array &d = *f.Drive;
    // The project as it is before the read: a read that does not complete
    // leaves it so, values, identity and modified marks alike.
    const Drive_Prm_Array before = d;
    const bool modifiedBefore = Project_Modified;
    // Restores the snapshot after a failed or refused read; a changed series or version means the
    // parameter array was rebuilt, so its DriveVal values are not carried over. Otherwise
    // read[i-1] holds the DriveVal of parameter i: with 300 parameters read has 300 entries and
    // parameter 1 takes read[0].
    const auto keep_project = [&] {
        const bool rebuilt = d.SeriesIndex != before.SeriesIndex || d.VersionIndex != before.VersionIndex;
        // What was read stays in DriveVal, outside the project's values.
        std::vector<int32_t> read;
        if (!rebuilt)
            for (int32_t i = 1; i <= d.ParameterCount; ++i)
                read.push_back(d.Parameters[i] ? d.Parameters[i]->DriveVal : 0);
        d = before;
        for (int32_t i = 1; i <= d.ParameterCount && i <= static_cast<int32_t>(read.size()); ++i)
            if (PRM_Rec *p = d.Parameters[i])
                p->DriveVal = read[static_cast<size_t>(i - 1)];
        Project_Modified = modifiedBefore;
        if (rebuilt && Drive_Rebuilt)
            Drive_Rebuilt(slot);
        Enable(true);
    };
    // Only series and version decide whether the drive is the same; model, control method and init
    // mode are then taken over without a question.
    const bool same = f.Id.Series == d.SeriesIndex && f.Id.Version == d.VersionIndex;
    if (!Take_Identity(slot, d, f.Id, same, Read_Mismatch_Headline,
                       QStringLiteral("The drive connected does not match the drive selection in the active project, "
                                      "would you like to update the active project and read the ") +
                           f.Name + QStringLiteral(" parameters?"))) {
        keep_project();
        return false;
    }
    int32_t count = 0;
    for (int32_t i = 1; i <= d.ParameterCount; ++i)
        count += Readable(d, i) ? 1 : 0;
    if (count == 0) {
        Tell(Notice_Kind::Error, QStringLiteral("No parameters to read."));
        keep_project();
        return false;
    }
    std::vector<int32_t> ignored;
    if (!Read_All(slot, f, QStringLiteral("Reading parameters from the ") + f.Name + QStringLiteral(", ") + f.Model,
                  ignored)) {
        // The abort state is read before keep_project, which runs the rebuilt handler and enables
        // the commands.
        const bool aborted = progress_.Aborted();
        keep_project();
        Tell(Notice_Kind::Warning, (aborted ? Read_Aborted : Read_Failed) + Read_Not_Taken);
        return false;
    }
    Enable(false);
    // First pass: every value the drive gave that lies within its limits
    // becomes the working value, with its dependencies.
    for (int32_t i = 1; i <= d.ParameterCount; ++i) {
        if (!Readable(d, i))
            continue;
        PRM_Rec &p = *d.Parameters[i];
        p.ReadVal = p.DriveVal;
        // Only a value accepted by Set_Parameter_Drive_Value (result 0) marks the row when it
        // differs from the committed value and becomes the working value.
        if (Set_Parameter_Drive_Value(slot, d, i, p.DriveVal) == 0) {
            if (p.Value.Committed != p.DriveVal)
                p.RowChanged = 1;
            Set_Parameter_Value(slot, d, i, p.ReadVal, false, true);
        }
    }
    // Second pass: dependency scripts of later parameters may have changed
    // values read earlier; the drive's values are put back.
    for (int32_t i = 1; i <= d.ParameterCount; ++i)
        if (Readable(d, i))
            Set_Parameter_Value(slot, d, i, d.Parameters[i]->ReadVal, false, true);
    Build_User_Parameter_List(d);
    Enable(true);
    return true;
}

// --- Compare ---------------------------------------------------------------------------

bool Parameter_Transfer::Compare_Drive_Parameters(int32_t slot)
{
    // Cleared first so a comparison that stops early reports no stale list.
    Not_Compared.clear();
    Found f;
    if (!Start(slot, f, false)) {
        Enable(true);
        return false;
    }
    Drive_Prm_Array &d = *f.Drive;
    // Unlike the read, a comparison needs all four identity parts equal and never offers to change
    // the project.
    if (f.Id.Series != d.SeriesIndex || f.Id.Model != d.ModelIndex || f.Id.ControlMethod != d.ControlMethodIndex ||
        f.Id.Version != d.VersionIndex) {
        Tell(Notice_Kind::Information,
             QStringLiteral("Drive parameters comparison function can only performed when drive series, software "
                            "version and control mode matches the current project settings."));
        return false;
    }
    Show_Information(f);
    int32_t count = 0;
    for (int32_t i = 1; i <= d.ParameterCount; ++i)
        count += Readable(d, i) ? 1 : 0;
    if (count == 0) {
        Tell(Notice_Kind::Error, QStringLiteral("No parameters to compare."));
        return false;
    }
    std::vector<int32_t> ignored;
    if (!Read_All(slot, f, QStringLiteral("Comparing parameters against the ") + f.Name + QStringLiteral(", ") + f.Model,
                  ignored)) {
        Tell(Notice_Kind::Warning, (progress_.Aborted() ? Read_Aborted : Read_Failed) + Compare_Not_Done);
        return false;
    }
    Enable(false);
    bool difference = false;
    // Since ignored is in rising index order, one cursor walks it alongside the loop: with ignored
    // = {4, 9}, parameters 4 and 9 are set aside and every other readable index is compared.
    size_t next = 0;
    for (int32_t i = 1; i <= d.ParameterCount; ++i) {
        if (!Readable(d, i))
            continue;
        // A value the drive did not give is no drive value: not compared.
        if (next < ignored.size() && ignored[next] == i) {
            ++next;
            Not_Compared.push_back(i);
            continue;
        }
        PRM_Rec &p = *d.Parameters[i];
        // A drive value outside the limits is neither stored as the comparison value nor counted
        // as a difference.
        if (Set_Parameter_Drive_Value(slot, d, i, p.DriveVal) != 0)
            continue;
        // Only a changed comparison value marks its row, so unchanged rows are not redrawn.
        if (p.CompareVal != p.DriveVal) {
            p.CompareVal = p.DriveVal;
            p.RowChanged = 1;
        }
        if (p.Value.Committed != p.DriveVal)
            difference = true;
    }
    Enable(true);
    // A list of uncompared parameters replaces the no-differences notice even when nothing else
    // differed; real differences produce no notice here.
    if (!Not_Compared.empty()) {
        QStringList codes;
        for (int32_t i : Not_Compared)
            codes << d.Parameters[i]->Constant;
        Tell(Notice_Kind::Warning,
             QStringLiteral("These parameters were not read from the drive and were not compared: %1.")
                 .arg(codes.join(QStringLiteral(", "))));
    } else if (!difference) {
        Tell(Notice_Kind::Information, No_Differences);
    }
    return true;
}

// --- Drive state ------------------------------------------------------------------------

int32_t Parameter_Transfer::Read_Running_State(int32_t slot)
{
    // Bit 3 of the drive status; any negative result collapses to -1, which every caller treats as
    // a failed read.
    const int32_t r = link_.Read_Status_Bit(slot, 3);
    return r < 0 ? -1 : r;
}

bool Parameter_Transfer::Check_Drive_Ready(int32_t slot, const QString &name)
{
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d)
        return false;
    // A drive without a status monitor is taken as ready without any transaction.
    MON_Rec *m = d->StatusMonitor() > 0 ? d->Monitor(d->StatusMonitor()) : nullptr;
    if (!m)
        return true;
    // The status is read now: a value stored by an earlier read or by the
    // simulator says nothing of the drive as it is. A status the user
    // ignored is unknown, and an unknown drive is not ready.
    int32_t status = 0;
    if (!link_.Read_Drive_Register(slot, m->Address, status, 2))
        return false;
    const bool known = !link_.Last_Ignored;
    if (known)
        d->Store_Status_Word(status);
    // Ready only when the read status was not ignored and has Status_Word_Ready set; otherwise the
    // user is told how to check the drive and the check fails.
    if (known && (status & Status_Word_Ready))
        return true;
    Ask(QStringLiteral("The ") + name + QStringLiteral(" is not ready!"),
        QStringLiteral("Please check the digital operator and verify the ") + name +
            QStringLiteral(" status.\n\nNote: If the ") + name +
            QStringLiteral(" is in program mode simple exit program mode and try again."),
        0);
    return false;
}

// --- Write ---------------------------------------------------------------------------------

bool Parameter_Transfer::Enter(const Found &f, int32_t reg)
{
    return link_.Write_Register(f.Drive->CommSetup, static_cast<uint16_t>(reg), 0, f.Series->SeriesName, 2,
                                f.Series->InverterType);
}

bool Parameter_Transfer::Write_Single_Parameter(int32_t slot, int32_t index, uint16_t value, bool skipModelCheck)
{
    Found f;
    if (!Start(slot, f, true))
        return false;
    Drive_Prm_Array &d = *f.Drive;
    const PRM_Rec *p = d.Parameters[index];
    if (!p)
        return false;
    // skipModelCheck lets Initialize_Drive write after a model mismatch; series and version must
    // match in every case.
    if (f.Id.Series != d.SeriesIndex || (!skipModelCheck && f.Id.Model != d.ModelIndex) ||
        f.Id.Version != d.VersionIndex) {
        Tell(Notice_Kind::Information, Not_Matching_Write);
        return false;
    }
    // Only a parameter with Changeflg 0 needs the drive stopped; a failed running-state read ends
    // the write silently.
    if (p->Changeflg == 0) {
        const int32_t running = Read_Running_State(slot);
        if (running < 0)
            return false;
        if (running == 1) {
            Tell(Notice_Kind::Warning, QStringLiteral("Drive is currently running. The drive has to be stopped "
                                                      "before selected parameters can be written."));
            return false;
        }
    }
    if (!Check_Drive_Ready(slot, f.Name))
        return false;
    progress_.Open_Status(1, QStringLiteral("Writing parameter to the ") + f.Series->SeriesName, false);
    const Abort_Heard heard(link_, progress_);
    // The value goes out, then a non-volatile enter; an abort after the value write stops before
    // the enter.
    if (!link_.Write_Parameter_Value(slot, index, value, 2) || progress_.Aborted()) {
        progress_.Close_Status();
        return false;
    }
    progress_.SetBar(1);
    if (!Enter(f, f.Series->EnterNonVolatile)) {
        progress_.Close_Status();
        return false;
    }
    progress_.Close_Status();
    return true;
}

bool Parameter_Transfer::Initialize_Drive(int32_t slot, const Found &f)
{
    Drive_Prm_Array &d = *f.Drive;
    // Needs an initialize parameter above 0 and a value from the Choose_Initialization callback;
    // without either nothing is written.
    const int32_t init = d.InitializeParam();
    if (init <= 0)
        return false;
    d.SelectedParameter = init;
    uint16_t value = 0;
    if (!Choose_Initialization || !Choose_Initialization(slot, value))
        return false;
    // When the series has a control method parameter, its project value goes out first with a
    // volatile enter, before the initialization value.
    if (d.ControlMethodParam() > 0) {
        if (!link_.Write_Parameter(slot, d.ControlMethodParam(), 2) || !Enter(f, f.Series->EnterVolatile)) {
            progress_.Close_Status();
            return false;
        }
    }
    // Write_Single_Parameter runs its own Start, identity, running and ready checks again before
    // sending the value.
    if (!Write_Single_Parameter(slot, init, value, true))
        return false;
    IStatusWindow &status = Status_Window();
    status.Set_Bar_Range(0, 3);
    status.Set_Status_Label(QStringLiteral("Please wait while initialization is completed..."));
    status.Set_Popup_Parent(TStatusOwner::MainWindow);
    status.Set_Bar_Position(0);
    status.Show_Status();
    Process_Messages();
    // The bar's range is 0 to 3 and four steps of Initialization_Step_Ms pass, each leaving the
    // bar at 0, 1, 2 and 3 in turn.
    for (int step = 0; step < 4; ++step) {
        Pause(Initialization_Step_Ms);
        status.Set_Bar_Position(step);
        Process_Messages();
    }
    status.Hide_Status();
    Process_Messages();
    return true;
}

bool Parameter_Transfer::Write_Drive_Parameters(int32_t slot, const std::vector<Write_List_Item> &list)
{
    Not_Written.clear();
    Found f;
    if (!Start(slot, f, true))
        return false;
    Drive_Prm_Array &d = *f.Drive;
    if (f.Id.Series != d.SeriesIndex || f.Id.Version != d.VersionIndex) {
        Tell(Notice_Kind::Information, Not_Matching_Write);
        return false;
    }
    // A model mismatch does not stop the write: it limits it to size-independent parameters once
    // the user answers 6.
    const bool sizeMismatch = f.Id.Model != d.ModelIndex;
    bool runLocked = false;
    // The running state is read only when some listed parameter has Changeflg 0.
    for (const Write_List_Item &item : list)
        if (const PRM_Rec *p = d.Parameters[item.Index]; p && p->Changeflg == 0)
            runLocked = true;
    if (sizeMismatch &&
        Ask(f.Name + QStringLiteral(" size (KVA) does not match size selected in the project!"),
            QStringLiteral("Some parameters are drive size (e.g. motor setup) dependent and therefore cannot be "
                           "transferred.\n\nTransfer non-drive size related parameters only?"),
            3) != 6)
        return false;
    // Set when the user agrees to write to a running drive; only parameters with Changeflg other
    // than 0 then go out.
    bool runningOnly = false;
    if (runLocked) {
        const int32_t running = Read_Running_State(slot);
        if (running < 0)
            return false;
        if (running == 1) {
            if (Ask(f.Name + QStringLiteral(" is currently running!"),
                    QStringLiteral("Some parameters cannot be modified while the ") + f.Name +
                        QStringLiteral(" is running.\n\nTransfer parameters that are allowed to be changed during "
                                       "running?"),
                    3) != 6)
                return false;
            runningOnly = true;
        }
    }
    if (!Check_Drive_Ready(slot, f.Name))
        return false;

    // A changed control method means initializing the drive and then writing every eligible
    // parameter instead of the list.
    if (f.Id.ControlMethod != d.ControlMethodIndex) {
        // A control method the scan could not tell is no reason to
        // initialize the drive.
        if (f.Id.ControlMethod <= 0) {
            Tell(Notice_Kind::Warning, QStringLiteral("The control method of the ") + f.Name +
                                           QStringLiteral(" could not be read; no parameters were written."));
            return false;
        }
        if (Ask(QStringLiteral("Control method has changed."),
                QStringLiteral("The Control method in the ") + f.Series->SeriesName +
                    QStringLiteral(" can only be changed through intialization, please select initialization mode in "
                                   "the next window and press Set to initialize the ") +
                    f.Series->SeriesName + QStringLiteral(" before continuing."),
                1) != 1) {
            progress_.Close_Status();
            return false;
        }
        const int32_t running = Read_Running_State(slot);
        if (running < 0)
            return false;
        if (running == 1) {
            Ask(f.Name + QStringLiteral(" is currently running!"),
                QStringLiteral("The drive can only be initialized when it is not running"), 0);
            return false;
        }
        if (!Check_Drive_Ready(slot, f.Name) || !Initialize_Drive(slot, f))
            return false;
        // Collects every parameter that is transferable under the size rule, available, addressed,
        // visible, displayed and shown for the control method; each item has Enter 0, so
        // Write_List adds no per-item enters beyond its volatile one.
        std::vector<Write_List_Item> all;
        for (int32_t i = 1; i <= d.ParameterCount; ++i) {
            const PRM_Rec *p = d.Parameters[i];
            if (p && (!sizeMismatch || Is_Transferable_Parameter(d, i, 0)) && p->Available && p->Address > 0 &&
                Parameter_Visible(d, i, false) && p->DisplayFlag.Committed == 1 &&
                Check_Control_Disp(d.ControlMethodIndex, 0, p->ControlDisp))
                all.push_back({i, 0});
        }
        return Write_List(slot, f, all, true, sizeMismatch, false);
    }
    if (!runningOnly)
        return Write_List(slot, f, list, false, sizeMismatch, false);
    // Yes to a running drive: what may not change while it runs stays out
    // and the user is told so; a write of nothing else sends nothing.
    bool nothingElse = true;
    for (const Write_List_Item &item : list) {
        const PRM_Rec *p = d.Parameters[item.Index];
        if (p && p->Changeflg != 0)
            nothingElse = false;
        else if (p && std::find(Not_Written.begin(), Not_Written.end(), item.Index) == Not_Written.end())
            Not_Written.push_back(item.Index);
    }
    QStringList codes;
    for (int32_t i : Not_Written)
        codes << d.Parameters[i]->Constant;
    const QString notice = QStringLiteral("The ") + f.Name +
                           QStringLiteral(" is running; these parameters can only be changed while it is stopped "
                                          "and were not written: %1.")
                               .arg(codes.join(QStringLiteral(", ")));
    // When nothing may change, no write is attempted but the notice still lists what was kept out;
    // when a write fails, only Write_List's own warning shows.
    const bool written = !nothingElse && Write_List(slot, f, list, false, sizeMismatch, true);
    if (written || nothingElse)
        Tell(Notice_Kind::Warning, notice);
    return written;
}

bool Parameter_Transfer::Write_List(int32_t slot, const Found &f, const std::vector<Write_List_Item> &items,
                                    bool allPath, bool sizeMismatch, bool runningOnly)
{
    if (items.empty()) {
        Tell(Notice_Kind::Information, QStringLiteral("No parameters to write."));
        return false;
    }
    Drive_Prm_Array &d = *f.Drive;
    const Drive_Series_Rec &s = *f.Series;
    // The drive's automatic dependencies are switched off while the list
    // goes in, so that it takes the values as they come.
    const bool autoMode = s.Autodependency_address > 0 && !s.Autodependency_ID.isEmpty();
    // What goes out, in order; the autodependency parameter goes last.
    std::vector<Write_List_Item> planned;
    int32_t autodependency = -1;
    for (const Write_List_Item &item : items) {
        const PRM_Rec *p = d.Parameters[item.Index];
        if (!p)
            continue;
        // The autodependency parameter is taken out of its place and appended once at the end, so
        // it goes last.
        if (autoMode && p->Constant == s.Autodependency_ID)
            autodependency = item.Index;
        else if ((!sizeMismatch || Is_Transferable_Parameter(d, item.Index, 0)) &&
                 (allPath || !runningOnly || p->Changeflg != 0))
            planned.push_back(item);
    }
    if (autodependency >= 0)
        planned.push_back({autodependency, 0});

    // sent counts the planned items fully written; with unanswered, the item at that position may
    // have reached the drive.
    size_t sent = 0;
    bool unanswered = false; // the write that stopped got no reply: it may have been taken
    bool switched = false;   // the automatic dependencies are off in the drive
    bool restored = false;   // ... and back as they were (or as the list sets them)
    // A write that stops says what reached the drive, what may have and what
    // did not.
    const auto fail = [&] {
        progress_.Close_Status();
        QStringList done, unconfirmed, left;
        // Splits the planned items around sent: with 5 planned, sent = 2 and unanswered, items 0
        // and 1 are written, item 2 is not confirmed and items 3 and 4 are not written.
        for (size_t i = 0; i < planned.size(); ++i)
            (i < sent ? done : i == sent && unanswered ? unconfirmed : left)
                << d.Parameters[planned[i].Index]->Constant;
        QString text = progress_.Aborted() ? Read_Aborted : Write_Failed;
        const QString comma = QStringLiteral(", ");
        QStringList lines;
        if (!done.isEmpty())
            lines << QStringLiteral("Written to the drive: %1.").arg(done.join(comma));
        if (!unconfirmed.isEmpty())
            lines << QStringLiteral("Not confirmed: %1.").arg(unconfirmed.join(comma));
        if (lines.isEmpty())
            lines << QStringLiteral("No parameter was written to the drive.");
        else if (!left.isEmpty())
            lines << QStringLiteral("Not written: %1.").arg(left.join(comma));
        text += QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
        // Switched but not restored means the drive still holds the switch value written for the
        // transfer; the text names it as a parameter when the address belongs to one.
        if (switched && !restored) {
            // The switch is a register of the drive; the database may know
            // it as a parameter.
            const QString reg = QStringLiteral("0x%1").arg(
                QString::number(s.Autodependency_address, 16).toUpper(), 4, QLatin1Char('0'));
            const int32_t at = Find_Parameter_By_Address(d, s.Autodependency_address);
            const QString item = at > 0 ? d.Parameters[at]->Constant + QStringLiteral(" (register ") + reg + ')'
                                        : QStringLiteral("Register ") + reg;
            text += QStringLiteral("\n\n") + item +
                    QStringLiteral(" was switched off in the drive for the transfer and was not set back.");
        }
        // Any write that reached or may have reached the drive lacks the final enter commands.
        if (!done.isEmpty() || !unconfirmed.isEmpty())
            text += QStringLiteral("\n\nThe drive did not receive the final enter commands: it may not keep the "
                                   "values written.");
        Tell(Notice_Kind::Warning, text);
        return false;
    };
    const int32_t n = static_cast<int32_t>(items.size());
    const QString text = QStringLiteral("Writing parameters to the ") + f.Name + QStringLiteral(", ") + f.Model;
    progress_.SetBar(0);
    int32_t counter = 0;
    int32_t kept = 0;
    progress_.Open_Status(autoMode ? n + 2 : n, text, false);
    const Abort_Heard heard(link_, progress_);
    // Reads the switch's current value into kept, then writes the series' switch value and a
    // volatile enter before any parameter.
    if (autoMode) {
        if (!link_.Read_Drive_Register(slot, s.Autodependency_address, kept, 2))
            return fail();
        progress_.SetBar(++counter);
        // Marked before the write, since a write without a reply may still have been taken.
        switched = true; // once the write goes out, whatever its answer
        if (!link_.Write_Drive_Register(slot, s.Autodependency_address, s.Autodependency_data, 2))
            return fail();
        progress_.SetBar(++counter);
        if (!Enter(f, s.EnterVolatile))
            return fail();
    }
    for (const Write_List_Item &item : planned) {
        // An Abort pressed while the bar moved is heard before the next
        // parameter goes out.
        if (progress_.Aborted())
            return fail();
        const PRM_Rec &p = *d.Parameters[item.Index];
        // Whole writes go through Write_Parameter; the others send only the low 16 bits of the
        // committed value.
        const bool whole = allPath || item.Index == autodependency;
        bool ok = whole ? link_.Write_Parameter(slot, item.Index, 2)
                        : link_.Write_Parameter_Value(slot, item.Index, p.Value.Committed & 0xFFFF, 2);
        // Reflects only the last write: a failed enter after a good write leaves it false, so that
        // item counts as not written.
        unanswered = !ok && link_.Last_Unanswered;
        // After a whole write the volatile enter follows only for parameters with a volatile enter
        // and never for the autodependency itself; otherwise item.Enter 1 asks for a volatile and
        // 2 for a non-volatile enter.
        if (ok && whole)
            ok = item.Index == autodependency || !Has_Volatile_Enter(p) || Enter(f, s.EnterVolatile);
        else if (ok && item.Enter == 1)
            ok = Enter(f, s.EnterVolatile);
        else if (ok && item.Enter == 2)
            ok = Enter(f, s.EnterNonVolatile);
        if (!ok)
            return fail();
        ++sent;
        // The switch counts as set back once the autodependency parameter itself has been written.
        restored = restored || item.Index == autodependency;
        if (progress_.Aborted())
            return fail();
        progress_.SetBar(++counter);
    }
    // Without the autodependency in the list, the value read into kept goes back into the switch
    // register.
    if (autoMode && autodependency < 0) {
        if (!link_.Write_Drive_Register(slot, s.Autodependency_address, kept, 2))
            return fail();
        restored = true;
        progress_.SetBar(++counter);
    }
    // The drive takes the values only with both enter commands; without them
    // the write has not succeeded.
    if (!Enter(f, s.EnterVolatile) || !Enter(f, s.EnterNonVolatile))
        return fail();
    progress_.Close_Status();
    return true;
}

// --- Parameter stick import --------------------------------------------------------------

QString Parameter_Transfer::Vexil_Identity(const QByteArray &image, drive_scan::Identity &id)
{
    // The identity is reset at every call and again for each candidate series, so after the loop
    // it holds the last series examined.
    id = drive_scan::Identity();
    vexil::VexilImage v;
    if (!vexil::LoadVexilImage(v, image, true))
        return QStringLiteral("Vexil Data Error");
    const QString code = vexil::Vexil_Series_Text(v);
    bool found = false;
    for (int32_t i = 1; i <= Series_Count && !found; ++i) {
        const Drive_Series_Rec *s = Series_List[i];
        // A series matches when its VexilID contains the stick's series text; several series may
        // be tried in turn.
        if (!s || s->VexilID.isEmpty() || !s->VexilID.contains(code, Qt::CaseSensitive))
            continue;
        id = drive_scan::Identity();
        id.Series = i;
        for (int32_t k = 1; k <= s->VersionCount && !id.Version; ++k)
            if (const Inverter_Flash_Version_Rec *ver = s->Versions[k]; ver && ver->Version == vexil::Vexil_Version(v))
                id.Version = k;
        // No matching version moves on to the next series, while a missing model or control method
        // ends the search, so the verdict names the part that failed last.
        if (!id.Version)
            continue;
        const Inverter_Flash_Version_Rec *ver = s->Versions[id.Version];
        for (int32_t k = 1; k <= ver->ModelCount && !id.Model; ++k)
            if (const Inverter_Model_Rec *m = ver->Models[k]; m && m->kVAval == vexil::Vexil_Model(v))
                id.Model = k;
        if (!id.Model)
            break;
        // Series without a control method address take method 1; otherwise the stick's method
        // value must match one of the list's data values.
        if (s->ctrlmethod_address > 0) {
            for (int32_t k = 1; k <= s->ControlMethodCount && !id.ControlMethod; ++k)
                if (const Inverter_Control_Method_Rec *c = s->ControlMethods[k];
                    c && c->DataValue == vexil::Vexil_Control_Method(v))
                    id.ControlMethod = k;
        } else {
            id.ControlMethod = 1;
        }
        if (s->Initmode_address > 0) {
            // The series' default mode, as the drive selection page takes
            // it: the first of the list when none is marked.
            for (int32_t k = 1; k <= s->InitModeCount && id.InitMode <= 0; ++k)
                if (const Inverter_Initmode_Rec *m = s->InitModes[k];
                    m && m->DefaultValue >= 0 && m->DefaultValue == m->VerMin)
                    id.InitMode = k;
            if (id.InitMode <= 0 && s->InitModeCount > 0)
                id.InitMode = 1;
        } else {
            id.InitMode = 1;
        }
        // Success needs both a control method and an init mode above 0.
        found = id.ControlMethod > 0 && id.InitMode > 0;
        if (!id.ControlMethod)
            break;
    }
    const QString update = QStringLiteral(" is currently not supported by this software. Please check if an update for "
                                          "this software is available.");
    // The first missing part decides the text, checked from series down to init mode; an empty
    // string means a complete identity.
    if (!id.Series)
        return QStringLiteral("Stored drive series") + update;
    if (!id.Version)
        return QStringLiteral("Stored drive software version") + update;
    if (!id.Model)
        return QStringLiteral("Stored drive model (KVA)") + update;
    if (!id.ControlMethod)
        return QStringLiteral("Stored drive control mode") + update;
    if (id.InitMode <= 0)
        return QStringLiteral("Stored drive initialization mode") + update;
    return QString();
}

bool Parameter_Transfer::Load_Vexil_Parameters(int32_t slot, const QByteArray &image)
{
    // Same slot rule as Start, but no link is needed: everything comes from the image.
    Drive_Prm_Array *d = slot >= 1 && slot <= Drives.DriveCount ? Drive_Slot(slot) : nullptr;
    if (!d) {
        Tell(Notice_Kind::Error, QStringLiteral("ERROR : Invalid reference drive network!"));
        return false;
    }
    vexil::VexilImage v;
    if (!vexil::LoadVexilImage(v, image, true))
        return false;
    drive_scan::Identity id;
    const QString verdict = Vexil_Identity(image, id);
    if (!verdict.isEmpty()) {
        Ask(Vexil_Headline, verdict, 0);
        return false;
    }
    const Drive_Series_Rec *own = Series_List[d->SeriesIndex];
    const Inverter_Flash_Version_Rec *ownVersion = own ? own->Versions[d->VersionIndex] : nullptr;
    // The stick counts as the same drive when the project's series VexilID contains its series
    // text and the project's version equals the stick's, mirroring the series-and-version test of
    // a drive read.
    const bool same = own && own->VexilID.contains(vexil::Vexil_Series_Text(v), Qt::CaseSensitive) && ownVersion &&
                      ownVersion->Version == vexil::Vexil_Version(v);
    // A failed selection leaves the project as it is and says so: nothing of
    // the stick was taken.
    if (!Take_Identity(slot, *d, id, same, QStringLiteral("Vexil configuration does not match."),
                       QStringLiteral("The configuration stored in the Vexil does not match the drive selection in "
                                      "the active project, would you like to update the active project and read the "
                                      "modified parameters from the Vexil?")))
        return false;
    if (!vexil::LoadVexilImage(v, image, true))
        return false;
    // Two passes of the whole entry list, so that values changed by dependency scripts of later
    // parameters are set again; the first pass fails the import when no register of the stick
    // belongs to a readable parameter.
    for (int pass = 1; pass <= 2; ++pass) {
        uint16_t reg = 0, value = 0;
        if (!vexil::VexilFirstEntry(v, reg, value))
            return false;
        bool any = false;
        // A continue in this do-while jumps to the condition, so an unknown register still
        // advances to the next entry.
        do {
            const int32_t index = Find_Parameter_By_Register(*d, reg);
            if (index < 0)
                continue;
            any = true;
            Set_Parameter_Value(slot, *d, index, value, false, true);
        } while (vexil::VexilNextEntry(v, reg, value));
        if (pass == 1 && !any)
            return false;
    }
    // The set operation refuses a value outside the limits in force; such a
    // value is taken as the stick has it, as a project file's is, so that
    // the warning after the import lists it with the others.
    uint16_t reg = 0, value = 0;
    for (bool more = vexil::VexilFirstEntry(v, reg, value); more; more = vexil::VexilNextEntry(v, reg, value)) {
        const int32_t index = Find_Parameter_By_Register(*d, reg);
        PRM_Rec *p = index < 0 ? nullptr : d->Parameter(index);
        if (!p)
            continue;
        // Registers of parameters whose minimum is negative are sign-extended by their size;
        // others are taken unsigned.
        const int32_t raw = p->MinVal.Committed < 0 ? Sign_Extend_Register(value, p->Size) : value;
        // Only a value that differs from the current one and lies outside the limits is stored
        // here; all others were handled by the set operation above.
        if (raw == p->Value.Committed || !Outside_Limits(*p, raw))
            continue;
        Init_Scriptable_Integer(p->Value, raw);
        p->NonDefault = raw != p->DefVal.Committed ? 1 : 0;
        p->RowChanged = 1;
        d->Modified = 1;
    }
    // The project's name and user are cleared and its notes marked as from a Vexil;
    // Project_Texts_Changed lets the view show them.
    Drives.ProjectName.clear();
    Drives.UserName.clear();
    Drives.ProjectNotes = QStringLiteral("Vexil Project");
    if (Project_Texts_Changed)
        Project_Texts_Changed();
    Enable(true);
    return true;
}
