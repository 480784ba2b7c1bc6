// The project life cycle through the real main window and the real drive
// database module over a small sample database: a project created, saved,
// closed and opened again; the save question; the recent-file list; the file
// name rules of Save and Save As; refusals that keep the open project.

#include "FileProject.h"
#include "Main.h"
#include "ParamValues.h"
#include "PSetup.h"
#include "StartupSelection.h"
#include "core/test_database_fixture.h"
#include "test_project_support.h"
#include "Loadscr.h"
#include "Startup.h"
#include "WindowTestSupport.h"
#include "TnsAutoUpdate.h"
#include "WebUpdate.h"
#include "uReg.h"
#include "update_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Each test gets a fresh main window over a freshly opened database. Its information box, drive
// setup dialog and project information dialog are replaced by lambdas that record or script their
// answers, so nothing waits for a user.
class ProjectLifeCycleBase : public fixture::DatabaseTest {
public:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The status window is set before the database is made and opened; TearDown unsets it
        // again after the main window is gone.
        Set_Status_Window(&status);
        // This is virtual so the sample variant can copy the generated database instead. It may
        // skip or fail, so the check below stops SetUp before Open and before the window is built;
        // TearDown then deletes a null form.
        Make_Database_File();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(Open());
        // Information boxes are collected in infos instead of shown; the restore test reads the
        // text for the case without a project.
        TMainform1::Information_Box = [this](QWidget *, const QString &, const QString &text) { infos << text; };
        form = new TMainform1;
        // PSetup gets the main window as parent, so it dies with the window; TearDown only clears
        // the pointer.
        PSetup = new TPSetup(form);
        // Both options are off by default so New and Open show neither the start-up chooser nor
        // the project information; the focus and chooser tests switch them on per case.
        PSetup->Show_Startup_Selection = false;
        PSetup->Open_Info_After_Load = false;
        // The drive setup hook counts its calls, puts chosenVersion into the given slot and
        // returns chosenAnswer. Tests steer it by setting chosenVersion (77 makes the drive data
        // fail, 3 fits the sample database) or chosenAnswer (-1 cancels, 2 keeps the drive).
        form->Change_drive_setup = [this](int32_t slot, bool) {
            ++driveDialogs;
            Select_Drive(chosenVersion, slot);
            return chosenAnswer;
        };
        // It fills in fixed project information and confirms with 1. Round_Trip expects these
        // exact strings back after a reopen, including a non-ASCII user name and RTF notes with CR
        // LF line ends.
        form->Show_Project_Info = [](QString &name, QString &user, QString &notes) {
            name = QStringLiteral("Cooling tower");
            user = QString::fromUtf8("Zoë");
            notes = QStringLiteral("{\\rtf1\\ansi\r\n\\par Fan\r\n}");
            return 1;
        };
    }
    void TearDown() override
    {
        // The window goes before the database fixture tears down, so its shutdown still finds the
        // database.
        delete form;
        PSetup = nullptr; // owned by the main window
        Set_Status_Window(nullptr);
        DatabaseTest::TearDown();
    }
    // The small database of the database tests; the sample variant below
    // takes the program's generated STD.SIMDATA.
    virtual void Make_Database_File() { Make_Sample(); }
    QString File(const QString &name) const { return Path(name); }
    // It creates an empty file. The recent-file list keeps only files that exist, and opening such
    // an empty file fails with "no drive record".
    void Touch(const QString &path) const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A project opened by "New" with the sample's drive.
    void New_Project()
    {
        // NewProjectClick goes through the drive setup hook. On failure the assertion prints every
        // scripted dialog text to show why no project opened.
        form->NewProjectClick();
        ASSERT_TRUE(Project_Active) << dialogs.Texts().toStdString();
        ASSERT_GT(Active_Drive().ParameterCount, 0);
    }

    // The window shown as at start-up with the database open (until the
    // fixture ends), and a new project saved as "tower": saved is its file.
    void Show_With_Saved_Project(QString &saved)
    {
        // With Database_Open set, the first show runs as it would at start-up with a database.
        Database_Open = true;
        form->resize(1200, 760);
        Show_Active(form);
        // The first-show steps must have run before the project is made, or they could run later
        // over the new project.
        ASSERT_TRUE(Wait_Until([this] { return form->First_Show_Run(); }));
        New_Project();
        // The scripted save dialog answers with the queued name, so the name has to be pushed
        // before SaveAsProjectClick asks.
        dialogs.File_Names.push_back(File("tower.DIRUZProj"));
        form->SaveAsProjectClick();
        saved = File("tower.DIRUZProj");
        ASSERT_TRUE(QFile::exists(saved)) << dialogs.Texts().toStdString();
    }

    // Output sink for status messages, set as the status window in SetUp.
    THeadlessStatus status;
    // The guard installs scripted dialogs for the test's lifetime; dialogs is a reference into it
    // that records messages and hands out queued answers and file names.
    Dialogs_Guard guard;
    Scripted_Dialogs &dialogs = guard.Dialogs;
    QStringList infos;
    TMainform1 *form = nullptr;
    // Incremented by the drive setup hook; Round_Trip expects exactly one call during New.
    int driveDialogs = 0;
    int32_t chosenVersion = 2;
    int chosenAnswer = 1;
};
using ProjectLifeCycle = ProjectLifeCycleBase;

// One parameter as seen through the database: its constant code and the nine fields with codes 0
// to 8. Equality compares both, so two snapshots are equal only if every parameter matches in
// order.
struct Field_Snapshot {
    QString code;
    std::array<int32_t, 9> fields;
    bool operator==(const Field_Snapshot &o) const { return code == o.code && fields == o.fields; }
};

// Parameters are indexed from 1 to ParameterCount. The code comes from d, but the fields are read
// from slot 1 of Drives whatever d is.
std::vector<Field_Snapshot> Snapshot(const Drive_Prm_Array &d)
{
    std::vector<Field_Snapshot> out;
    for (int i = 1; i <= d.ParameterCount; ++i) {
        Field_Snapshot s{d.Parameters[i]->Constant, {}};
        for (int code = 0; code <= 8; ++code)
            s.fields[code] = Get_Parameter_Field(Drives, 1, i, code);
        out.push_back(s);
    }
    return out;
}

// A project created through "New", changed, saved with "Save As", closed
// and opened again shows the same values.
void Round_Trip(ProjectLifeCycleBase &t);

TEST_F(ProjectLifeCycle, ACreatedProjectSavedClosedAndOpenedShowsTheSameValues)
{
    Round_Trip(*this);
}

// The same over the program's generated sample database.
class ProjectLifeCycleOnSample : public ProjectLifeCycle {
protected:
    // It copies the generated STD.SIMDATA from the test binary folder into the fixture's folder.
    // GTEST_SKIP returns from this function, and SetUp then sees IsSkipped and stops.
    void Make_Database_File() override
    {
        const QString sample = Test_Bin_Dir() + QStringLiteral("/STD.SIMDATA");
        if (!QFileInfo::exists(sample))
            GTEST_SKIP() << "the sample drive database is not built";
        ASSERT_TRUE(QFile::copy(sample, Path(QStringLiteral("STD.SIMDATA"))));
    }
};

TEST_F(ProjectLifeCycleOnSample, ACreatedProjectSavedClosedAndOpenedShowsTheSameValues)
{
    // The sample database is run with version 3 instead of the default 2.
    chosenVersion = 3;
    Round_Trip(*this);
}

// New, change values, Save As, close, open. Each step checks the state the next step relies on,
// and the final snapshot comparison shows that every field survived the file.
void Round_Trip(ProjectLifeCycleBase &t)
{
    TMainform1 *form = t.form;
    Scripted_Dialogs &dialogs = t.dialogs;
    t.New_Project();
    EXPECT_EQ(t.driveDialogs, 1);
    EXPECT_GT(form->ParameterGroupTree->topLevelItemCount(), 0);
    Drive_Prm_Array &d = Active_Drive();
    // Working values the user changed through the set operation.
    int changed = 0;
    // At most three parameters are raised to their maximum. Those unavailable, those with a
    // SelectID above 0, and those already at or above the maximum are skipped. A result of 0 from
    // the set counts as a change; for example, value 10 with maximum 50 becomes 50.
    for (int i = 1; i <= d.ParameterCount && changed < 3; ++i) {
        const PRM_Rec &p = *d.Parameters[i];
        if (!p.Available || p.SelectID.Committed > 0 || p.MaxVal.Committed <= p.Value.Committed)
            continue;
        if (Set_Parameter_Value(1, d, i, p.MaxVal.Committed, false, false) == 0)
            ++changed;
    }
    ASSERT_GT(changed, 0);
    EXPECT_TRUE(Any_Drive_Modified());
    const auto before = Snapshot(d);

    // The save dialog returns "tower.old", yet the file is expected as tower.DIRUZProj: the
    // project extension replaces the chosen one.
    dialogs.File_Names.push_back(t.File("tower.old"));
    form->SaveAsProjectClick();
    const QString saved = t.File("tower.DIRUZProj");
    ASSERT_TRUE(QFile::exists(saved)) << dialogs.Texts().toStdString();
    // With no project file yet, the name proposed in the save dialog is the project name from the
    // information hook.
    EXPECT_EQ(dialogs.Last_Proposed, QStringLiteral("Cooling tower"));
    EXPECT_FALSE(Any_Drive_Modified());
    EXPECT_EQ(form->Recent_Files_Pane(), QStringList{saved});

    // Clearing the messages first means any message afterwards came from closing.
    dialogs.Messages.clear();
    form->CloseProjectClick();
    EXPECT_TRUE(dialogs.Messages.empty()) << "an unchanged project closes without a question";
    EXPECT_FALSE(Project_Active);
    EXPECT_EQ(Active_Drive().ParameterCount, 0);

    form->OpenFile(saved);
    ASSERT_TRUE(Project_Active) << dialogs.Texts().toStdString();
    EXPECT_EQ(Drives.ProjectName, QStringLiteral("Cooling tower"));
    EXPECT_EQ(Drives.UserName, QString::fromUtf8("Zoë"));
    EXPECT_EQ(Drives.ProjectNotes, QStringLiteral("{\\rtf1\\ansi\r\n\\par Fan\r\n}"));
    EXPECT_EQ(Drives.ProjectFile, saved);
    EXPECT_TRUE(Snapshot(Active_Drive()) == before);
    EXPECT_FALSE(Project_Modified || Any_Drive_Modified());
    EXPECT_GT(form->ParameterGroupTree->topLevelItemCount(), 0);
}

// The table covers the question asked before a project closes. goesOn is the return value and
// means the project was closed; asked means the first message is the save question. An unchanged
// project closes silently; No closes without writing; Abort keeps it; Yes writes and closes; Yes
// with an unwritable path keeps it open.
TEST_F(ProjectLifeCycle, SaveQuestionAsATable)
{
    using B = QMessageBox;
    struct Case {
        bool modified;
        B::StandardButton answer;
        bool saveWorks;
        bool goesOn;
        bool asked;
    };
    const Case cases[] = {
        {false, B::Yes, true, true, false}, {true, B::No, true, true, true},    {true, B::Abort, true, false, true},
        {true, B::Yes, true, true, true},   {true, B::Yes, false, false, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        New_Project();
        // Each case has its own name (q0 to q4) so a file left by an earlier case cannot pass a
        // later check. The failing case points into a folder that does not exist.
        Drives.ProjectFile = c.saveWorks ? File(QStringLiteral("q%1.DIRUZProj").arg(n)) : File("no/such/folder/q.DIRUZProj");
        Active_Drive().Modified = c.modified;
        dialogs.Messages.clear();
        dialogs.Answers = {c.answer};
        EXPECT_EQ(form->Check_Project_Active_Save(), c.goesOn);
        EXPECT_EQ(!dialogs.Messages.empty() && dialogs.Messages[0].text == QStringLiteral("Save active project?"), c.asked);
        EXPECT_EQ(Project_Active, !c.goesOn);
        // A file may exist only when the answer was Yes, the path was writable and there was a
        // change. Both the current project file and the case's own name are checked.
        EXPECT_EQ(QFile::exists(Drives.ProjectFile) || QFile::exists(File(QStringLiteral("q%1.DIRUZProj").arg(n))),
                  c.answer == B::Yes && c.saveWorks && c.modified);
        // A project kept open is closed without a question so the next New starts clean.
        if (Project_Active)
            form->Set_Project_Status(false);
        ++n;
    }
}

// Closing the window runs the same save question: Abort refuses the close event and keeps both
// window and project, No lets both go.
TEST_F(ProjectLifeCycle, ClosingTheWindowAsksAndAbortKeepsItOpen)
{
    New_Project();
    form->show();
    Active_Drive().Modified = 1;
    dialogs.Answers = {QMessageBox::Abort};
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(Project_Active);
    dialogs.Answers = {QMessageBox::No};
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(Project_Active);
}

TEST_F(ProjectLifeCycle, RecentFilesDropMissingFilesAndDuplicatesAndKeepTwenty)
{
    // The history lives under FILE_HISTORY as F1, F2 and so on in this settings key.
    TReg reg(QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP"));
    QStringList files;
    // Twenty-two existing files are made, two more than the list keeps.
    for (int i = 0; i < 22; ++i) {
        files << File(QStringLiteral("r%1.DIRUZProj").arg(i));
        Touch(files.last());
    }
    // The stored history holds a missing file (F2) and a duplicate (F4 equals F1). Loading drops
    // both and keeps first-seen order: r0, r1, r2.
    reg.WriteString("FILE_HISTORY", "F1", files[0]);
    reg.WriteString("FILE_HISTORY", "F2", File("gone.DIRUZProj"));
    reg.WriteString("FILE_HISTORY", "F3", files[1]);
    reg.WriteString("FILE_HISTORY", "F4", files[0]);
    reg.WriteString("FILE_HISTORY", "F5", files[2]);
    form->Load_Project_History();
    EXPECT_EQ(form->Recent_Files_Pane(), (QStringList{files[0], files[1], files[2]}));
    EXPECT_EQ(Recent_Files.Count, 3);
    EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("r0.DIRUZProj - ")));

    // A file that does not exist is not added.
    form->Add_Recent_File_to_History(File("missing.DIRUZProj"));
    EXPECT_EQ(Recent_Files.Count, 3);
    // An entry already in the list moves to the front instead of appearing twice.
    form->Add_Recent_File_to_History(files[2]);
    EXPECT_EQ(form->Recent_Files_Pane(), (QStringList{files[2], files[0], files[1]}));
    // Adding r3 to r21 gives 22 distinct files. Only 20 stay, newest first: r21 at the top and r2
    // at the bottom, while r0 and r1 drop out.
    for (int i = 3; i < 22; ++i)
        form->Add_Recent_File_to_History(files[i]);
    const QStringList pane = form->Recent_Files_Pane();
    ASSERT_EQ(pane.size(), 20);
    EXPECT_EQ(pane.first(), files[21]);
    EXPECT_EQ(pane.last(), files[2]) << "the oldest two went";
    EXPECT_FALSE(pane.contains(files[0]) || pane.contains(files[1]));

    // Saving writes all 20, r21 included, with F20 = r2. Reloading then drops the removed r21,
    // leaving 19 entries led by r20, and saving those leaves F20 empty.
    QFile::remove(files[21]);
    form->Save_Project_History();
    form->Load_Project_History();
    EXPECT_EQ(form->Recent_Files_Pane().first(), files[20]);
    EXPECT_EQ(reg.ReadString("FILE_HISTORY", "F20", "x"), files[2]);
    form->Save_Project_History();
    EXPECT_EQ(reg.ReadString("FILE_HISTORY", "F20", "x"), QString()) << "empty places are written empty";

    // A click on a pane item opens that file.
    form->RecentProjectsMenu->actions().first()->trigger();
    EXPECT_FALSE(Project_Active) << "an empty file is no project";
    EXPECT_EQ(dialogs.Texts(), QStringLiteral("The file holds no drive record, file transfer aborted!"));
}

TEST_F(ProjectLifeCycle, SaveAndSaveAsFixTheExtensionOnTheFileNameOnly)
{
    New_Project();
    // The folder name contains a dot so the test shows the extension is decided on the file name
    // only. "proj" gets .DIRUZProj appended and the folder keeps "a.b".
    QDir(Path("a.b")).mkpath(".");
    dialogs.File_Names.push_back(Path("a.b/proj"));
    EXPECT_TRUE(form->SaveProjectAs());
    EXPECT_EQ(Drives.ProjectFile, Path("a.b/proj.DIRUZProj"));
    EXPECT_TRUE(QFile::exists(Path("a.b/proj.DIRUZProj")));

    // Save As onto an existing file asks; No writes nothing.
    dialogs.File_Names.push_back(Path("a.b/proj.txt"));
    dialogs.Answers = {QMessageBox::No};
    dialogs.Messages.clear();
    EXPECT_FALSE(form->SaveProjectAs());
    EXPECT_EQ(dialogs.Texts(), Path("a.b/proj.DIRUZProj") + " already exists!\rDo you want to replace it?");

    // Save with another extension asks to correct it.
    Drives.ProjectFile = Path("other.Prj");
    dialogs.Messages.clear();
    dialogs.Answers = {QMessageBox::Cancel};
    EXPECT_FALSE(form->SaveProject());
    EXPECT_EQ(dialogs.Texts(),
              QStringLiteral("The current project filename extention (.Prj) does not match the default filename extention "
                             "(.DIRUZProj) the program will automatically update the active project filename extention to "
                             "the default extention."));
    dialogs.Messages.clear();
    dialogs.Answers = {QMessageBox::Ok};
    EXPECT_TRUE(form->SaveProject());
    EXPECT_EQ(Drives.ProjectFile, Path("other.DIRUZProj"));
    EXPECT_EQ(dialogs.Messages.back().text, QStringLiteral("Project Saved!"));

    // Overwrite answered Cancel keeps the "Modified" mark.
    Active_Drive().Modified = 1;
    dialogs.Messages.clear();
    dialogs.Answers = {QMessageBox::Cancel};
    form->SaveClickProject();
    EXPECT_EQ(dialogs.Texts(), QStringLiteral("Overwrite project file?"));
    EXPECT_TRUE(Any_Drive_Modified());
}

TEST_F(ProjectLifeCycle, ProposedFileName)
{
    New_Project();
    struct Case {
        QString file, name, proposed;
    };
    const Case cases[] = {
        {"/home/a.b/pump.DIRUZProj", "x", "pump"},
        {"/home/a.b/pump.v2.DIRUZProj", "x", "pump.v2"},
        {"", "Line 3: A/B <new>?", "Line 3_ A_B _new__"},
        {"", "", "DIRUZ Project"},
    };
    for (const Case &c : cases) {
        Drives.ProjectFile = c.file;
        Drives.ProjectName = c.name;
        EXPECT_EQ(form->Get_active_project_filename(), c.proposed);
    }
}

// A refused file must not close or change the open project. No save question comes first, since
// the only message is the error, and the modified mark survives.
TEST_F(ProjectLifeCycle, OpeningARefusedFileKeepsTheOpenProjectAndAsksNothing)
{
    New_Project();
    Active_Drive().Modified = 1;
    const int32_t count = Active_Drive().ParameterCount;
    const QString bad = File("bad.DIRUZProj");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only a project name section with no drive record.
        f.write("[PROJECT NAME]\r\n\r\nnothing else\r\n");
    }
    dialogs.Messages.clear();
    form->OpenFile(bad);
    EXPECT_EQ(dialogs.Texts(), QStringLiteral("The file holds no drive record, file transfer aborted!"));
    EXPECT_TRUE(Project_Active);
    EXPECT_EQ(Active_Drive().ParameterCount, count);
    EXPECT_TRUE(Any_Drive_Modified());

    dialogs.Messages.clear();
    form->OpenFile(File("none.DIRUZProj"));
    EXPECT_EQ(dialogs.Texts(), QStringLiteral("File does not exist!"));
    EXPECT_TRUE(Project_Active);
}

TEST_F(ProjectLifeCycle, ValuesOutsideTheLimitsAreLoadedAndListed)
{
    New_Project();
    PRM_Rec &p = *Active_Drive().Parameters[1];
    const QString code = p.Constant;
    // The value is stored 5 above the maximum; for a maximum of 100 the file holds 105.
    const int32_t above = p.MaxVal.Committed + 5;
    Init_Scriptable_Integer(p.Value, above);
    const QString file = File("limits.DIRUZProj");
    ASSERT_TRUE(Write_Project_File(file));
    // The project is closed without a question so OpenFile does not stop at the save question.
    form->Set_Project_Status(false);
    dialogs.Messages.clear();
    form->OpenFile(file);
    ASSERT_TRUE(Project_Active);
    // Loading keeps the out-of-range value as written and reports it in exactly one warning, of
    // the form "code = value (limits ...".
    EXPECT_EQ(Active_Drive().Parameters[1]->Value.Committed, above) << "stored as the file has it";
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_EQ(dialogs.Messages[0].kind, IProjectDialogs::Warning);
    EXPECT_TRUE(dialogs.Messages[0].text.contains(QStringLiteral("%1 = %2 (limits ").arg(code).arg(above)))
        << dialogs.Texts().toStdString();
}

TEST_F(ProjectLifeCycle, RestoreDefaultsAsksWithHeadlineAndExplanation)
{
    New_Project();
    Drive_Prm_Array &d = Active_Drive();
    int32_t index = -1;
    // The first parameter whose fixed_id is not 1, 6, 7 or 16 and whose maximum is above its
    // default is taken. It is then set to the maximum so a restore visibly changes it.
    for (int i = 1; i <= d.ParameterCount && index < 0; ++i) {
        const PRM_Rec &p = *d.Parameters[i];
        if (p.fixed_id != 1 && p.fixed_id != 6 && p.fixed_id != 7 && p.fixed_id != 16 && p.MaxVal.Committed > p.DefVal.Committed)
            index = i;
    }
    ASSERT_GT(index, 0);
    PRM_Rec &p = *d.Parameters[index];
    Init_Scriptable_Integer(p.Value, p.MaxVal.Committed);
    // The modified mark is cleared so the check after the restore shows the restore itself marked
    // the drive.
    d.Modified = 0;

    // Box answer 2 declines the restore. The box is recorded as headline and explanation joined by
    // "|".
    dialogs.Box_Answers = {2};
    form->RestoreParametersClick();
    ASSERT_EQ(dialogs.Boxes.size(), 1);
    EXPECT_EQ(dialogs.Boxes[0],
              QStringLiteral("Restore K9300 parameters in the active project to factory default?|Parameters will be set to "
                             "factory default for the selected drive rating, control and initialization mode."));
    EXPECT_EQ(p.Value.Committed, p.MaxVal.Committed) << "Cancel changes nothing";

    // Box answer 1 accepts, and the parameter returns to its default.
    dialogs.Box_Answers = {1};
    form->RestoreParametersClick();
    EXPECT_EQ(p.Value.Committed, p.DefVal.Committed);
    EXPECT_TRUE(Any_Drive_Modified()) << "the restored values are unsaved changes";

    // Without a project the restore only shows an information box.
    form->Set_Project_Status(false);
    infos.clear();
    form->RestoreParametersClick();
    EXPECT_EQ(infos, QStringList{QStringLiteral("There is currently no project active!")});
}

TEST_F(ProjectLifeCycle, AFailedDriveChangeKeepsTheOldDrive)
{
    New_Project();
    const auto before = Snapshot(Active_Drive());
    const int32_t version = Active_Drive().VersionIndex;
    // DriveSelection still returns the hook's answer 1, but the failed build leaves version,
    // values and project as they were, with one explanatory message.
    chosenVersion = 77; // no such version: its data cannot be built
    dialogs.Messages.clear();
    EXPECT_EQ(form->DriveSelection(), 1);
    EXPECT_EQ(Active_Drive().VersionIndex, version);
    EXPECT_TRUE(Snapshot(Active_Drive()) == before);
    EXPECT_TRUE(Project_Active);
    EXPECT_EQ(dialogs.Texts(),
              QStringLiteral("The data of the selected drive could not be created, the project keeps its drive!"));

    // Kept identity: the data stays, the overview is refilled.
    chosenVersion = version;
    chosenAnswer = 2;
    EXPECT_EQ(form->DriveSelection(), 2);
    EXPECT_TRUE(Snapshot(Active_Drive()) == before);
}

TEST_F(ProjectLifeCycle, AChangedDriveIdentityIsAnUnsavedChange)
{
    // What the drive selection does before it answers: nothing, "Yes" to a
    // new control method (changed in place), or another software version
    // (the drive is built anew).
    enum class Change { None, ControlMethod, Version };
    // The hook below does its change and then answers. Only a real change of control method or
    // version may count as an unsaved change.
    struct Case {
        Change change;
        int answer;
        bool modified;
    } cases[] = {
        {Change::None, 2, false},
        {Change::ControlMethod, 2, true},
        {Change::Version, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.change));
        New_Project();
        Clear_Drive_Modified();
        Clear_Project_Modified();
        // A copy of the fixture's hook is kept and put back after each case, so the next New again
        // selects a drive normally. The replacement captures c by reference, which holds for one
        // iteration only.
        const auto chooseNew = form->Change_drive_setup;
        form->Change_drive_setup = [&](int32_t slot, bool) {
            Drive_Prm_Array &d = *Drive_Slot(slot);
            // The control method is flipped between 1 and 2 through the database module; the
            // version is flipped between 1 and 2 directly in the drive record.
            if (c.change == Change::ControlMethod)
                EXPECT_TRUE(DDB->Set_Control_Method(slot, d.ControlMethodIndex == 1 ? 2 : 1));
            else if (c.change == Change::Version)
                d.VersionIndex = d.VersionIndex == 1 ? 2 : 1;
            return c.answer;
        };
        EXPECT_EQ(form->DriveSelection(), c.answer);
        EXPECT_EQ(Any_Drive_Modified(), c.modified);
        form->Change_drive_setup = chooseNew;
        form->Set_Project_Status(false);
    }
}

// However a project comes to be open (made new, read from a file onto the
// welcome page or onto the overview, rebuilt for another drive), the window
// then shows where its focus is: never on the hidden button that holds it
// while the window is locked, nor on a control of a page no longer shown.
TEST_F(ProjectLifeCycle, AnOpenedProjectLeavesTheFocusMarked)
{
    QString saved;
    ASSERT_NO_FATAL_FAILURE(Show_With_Saved_Project(saved));
    QToolButton *welcomeSpot = nullptr;
    // The first visible and enabled hot spot on the welcome page is the starting focus for file
    // openings.
    for (QToolButton *spot : form->HotSpots)
        if (!welcomeSpot && spot && spot->isVisible() && spot->isEnabled())
            welcomeSpot = spot;
    ASSERT_NE(welcomeSpot, nullptr);
    struct Case {
        const char *name;
        QWidget *before; // where the focus was
        std::function<void()> open;
    };
    // Each case names where the focus sits before the project opens.
    const Case cases[] = {
        {"a new project", form->ApplicationButton, [&] { New_Project(); }},
        {"a file opened onto the welcome page", welcomeSpot, [&] { form->OpenFile(saved); }},
        {"a file opened onto the overview", welcomeSpot,
         [&] {
             // The information is shown after loading and the overview opens. The information
             // option is switched off again before the next case.
             PSetup->Open_Info_After_Load = true;
             PSetup->Open_Overview_After_Load = true;
             form->OpenFile(saved);
             PSetup->Open_Info_After_Load = false;
         }},
        {"another drive chosen", form->ApplicationButton,
         [&] {
             chosenVersion = Active_Drive().VersionIndex == 1 ? 2 : 1;
             EXPECT_EQ(form->DriveSelection(), 1);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the welcome page with the focus placed on its before widget,
        // checked to be really there.
        form->WelcomeWindowClick();
        c.before->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.before);
        c.open();
        ASSERT_TRUE(Project_Active) << dialogs.Texts().toStdString();
        // Focusbutton holds the focus while the window is locked, so it must have given the focus
        // away once the project is open.
        EXPECT_NE(QApplication::focusWidget(), form->Focusbutton) << "the lock's own button keeps the focus";
        Expect_Focus_Shown(form);
    }
}

// However a project comes to be open, the focus then lies where its work
// starts: the group tree on the overview, the parameter operations on the
// welcome page; never on the application menu or New Project, where a
// keystroke would close the project just opened. Every case starts with the
// focus on the application menu, as after the window opened.
TEST_F(ProjectLifeCycle, AnOpenedProjectPutsTheFocusWhereWorkStarts)
{
    QString saved;
    ASSERT_NO_FATAL_FAILURE(Show_With_Saved_Project(saved));
    // Kept so the Ctrl+O case can put the scripted information back after using a real dialog.
    const auto fakeInformation = form->Show_Project_Info;
    // The project information as a window of its own, confirmed by Return.
    const auto informationWindow = [this](QString &, QString &, QString &) {
        QDialog info(form);
        auto *ok = new QPushButton(QStringLiteral("OK"), &info);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &info, &QDialog::accept);
        QTimer::singleShot(0, &info, [&info] {
            if (Wait_Until([&info] { return QApplication::activeWindow() == &info; }))
                QTest::keyClick(info.windowHandle(), Qt::Key_Return);
            else
                info.accept();
        });
        return info.exec() == QDialog::Accepted ? 1 : 0;
    };
    // The parameter operations hot spot is found by its object name.
    QWidget *operations = form->findChild<QWidget *>(QStringLiteral("HotSpot_ParameterOperations"));
    QWidget *tree = form->ParameterGroupTree;
    struct Case {
        const char *name;
        bool startClosed;
        bool information, overview, chooser; // the options
        std::function<void()> open;
        QWidget *where;
    };
    // where is the widget expected to hold the focus once the project is open, with the options
    // set as listed.
    const Case cases[] = {
        {"a new project", false, false, false, false, [&] { New_Project(); }, operations},
        {"a new project, its parameters chosen", false, false, false, true,
         [&] {
             // Chosen once the chooser is on the screen.
             QTimer choose;
             // Polls every 20 ms until the chooser is visible and then picks 2; the timer dies
             // when the lambda returns.
             QObject::connect(&choose, &QTimer::timeout, [] {
                 if (ProjectView->isVisible())
                     ProjectView->Choose(2);
             });
             choose.start(20);
             New_Project();
         },
         tree},
        {"Ctrl+O and OK in Project Information", false, true, true, false,
         [&] {
             form->Show_Project_Info = informationWindow;
             dialogs.File_Names.push_back(saved);
             // The Ctrl+O shortcut is pressed on the window itself; the open dialog answers with
             // the queued file name.
             QTest::keyClick(form->windowHandle(), Qt::Key_O, Qt::ControlModifier);
             form->Show_Project_Info = fakeInformation;
         },
         tree},
        {"Open onto the welcome page after Project Information", false, true, false, false,
         [&] { form->OpenFile(saved); }, operations},
        {"Open without Project Information", true, false, false, false,
         [&] {
             dialogs.File_Names.push_back(saved);
             form->OpenButton->trigger();
         },
         operations},
        {"a recent file", true, true, true, false, [&] { form->RecentProjectsMenu->actions().first()->trigger(); }, tree},
        {"a file handed over by a second start", true, false, false, false,
         [&] {
             // The hand-over of a second start is written and then the polling slot is called
             // directly instead of waiting for its timer.
             Write_Hand_Over({saved});
             form->MultiFileTimerTimer();
         },
         operations},
        {"the drive selection without a project", true, false, false, false, [&] { form->DriveSelectionClick(); },
         operations},
        {"another drive chosen", false, false, false, false,
         [&] {
             chosenVersion = Active_Drive().VersionIndex == 1 ? 2 : 1;
             form->DriveSelectionClick();
         },
         operations},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cases that start without a project close the open one, answering No to any save
        // question.
        if (c.startClosed && Project_Active) {
            dialogs.Answers = {QMessageBox::No};
            form->CloseProjectClick();
        }
        PSetup->Open_Info_After_Load = c.information;
        PSetup->Open_Overview_After_Load = c.overview;
        PSetup->Show_Startup_Selection = c.chooser;
        form->WelcomeWindowClick();
        // The focus starts on the application menu, as after the window opened.
        form->ApplicationButton->setFocus(Qt::TabFocusReason);
        c.open();
        ASSERT_TRUE(Project_Active) << dialogs.Texts().toStdString();
        // The window system makes the window active again once a dialog
        // has closed over it; the offscreen platform does not.
        Show_Active(form);
        // The focus can move through queued events, so it is waited for rather than read at once.
        EXPECT_TRUE(Wait_Until([&c] { return QApplication::focusWidget() == c.where; }))
            << "the focus is on " << (QApplication::focusWidget() ? Control_Name(QApplication::focusWidget()) : "nothing");
        Expect_Focus_Shown(form);
    }
}

TEST_F(ProjectLifeCycle, CancelledNewProjectStaysClosedAndUnlocked)
{
    // An answer of -1 cancels the drive setup. No project opens, and the group tree is left
    // enabled, not locked.
    chosenAnswer = -1;
    form->NewProjectClick();
    EXPECT_FALSE(Project_Active);
    EXPECT_EQ(Active_Drive().ParameterCount, 0);
    EXPECT_TRUE(form->ParameterGroupTree->isEnabled());
    // Without a project the project information offers a new one.
    chosenAnswer = 1;
    // Without a project, the project information asks whether to start one; Yes runs New with the
    // hook answering 1.
    dialogs.Answers = {QMessageBox::Yes};
    form->projectInformationButtonClick();
    EXPECT_TRUE(Project_Active);
}

TEST_F(ProjectLifeCycle, StartupChooserAfterANewProject)
{
    PSetup->Show_Startup_Selection = true;
    // Answers the chooser once it is on the screen.
    QTimer answer;
    std::function<void()> act = [] { ProjectView->Choose(2); };
    // Once the chooser is visible, the handler saves a picture of it into the test home folder and
    // runs act, which the second half of the test swaps for a reject.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (ProjectView && ProjectView->isVisible()) {
            ProjectView->grab().save(Test_Home_Dir() + QStringLiteral("/projectview.png"));
            act();
        }
    });
    answer.start(20);
    New_Project();
    // Choice 2 leads to a selected item in the group tree.
    EXPECT_EQ(ProjectView->Choice, 2);
    EXPECT_NE(form->ParameterGroupTree->currentItem(), nullptr);

    form->Set_Project_Status(false);
    // Rejecting the chooser leaves Choice at -1, yet New_Project still asserts that the project
    // opened.
    act = [] { ProjectView->reject(); };
    New_Project();
    EXPECT_EQ(ProjectView->Choice, -1);
    PSetup->Show_Startup_Selection = false;
}

} // namespace

// A project file named on the program's command line opens after start-up; a
// file handed over by a later start opens in the running window, which comes
// to the front.
class ProjectFromCommandLine : public ProjectLifeCycle {
protected:
    // It makes, saves and closes a project and returns the file it was saved to, for the start-up
    // and hand-over tests.
    QString Saved_Project()
    {
        New_Project();
        dialogs.File_Names.push_back(File("tower.DIRUZProj"));
        form->SaveAsProjectClick();
        form->CloseProjectClick();
        EXPECT_FALSE(Project_Active);
        return File("tower.DIRUZProj");
    }
    TReg reg{QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP")};
};

TEST_F(ProjectFromCommandLine, OwnCommandLineFileOpensAfterStartUp)
{
    const QString saved = Saved_Project();
    // The command-line globals are set only around Run_First_Show and reset afterwards;
    // Database_Open is restored to its earlier value.
    Startup_File = saved;
    Startup_File_Exists = true;
    const bool open = Database_Open;
    Database_Open = true;
    form->Run_First_Show();
    Database_Open = open;
    Startup_File.clear();
    Startup_File_Exists = false;
    ASSERT_TRUE(Project_Active) << dialogs.Texts().toStdString();
    EXPECT_EQ(Drives.ProjectFile, saved);
    // After the first show the hand-over timer runs, so later starts can pass files in.
    EXPECT_TRUE(form->MultiFileTimer->isActive());
}

// The start-up check of the update server never holds up the file named on
// the command line or a second start's hand-over: a server that trickles its
// answer is still being waited for when both already work, the status item
// does not claim an update meanwhile, and the check ends at its deadline.
TEST_F(ProjectFromCommandLine, StartupUpdateCheckHoldsUpNothing)
{
    const QString saved = Saved_Project();
    // The server sends its answer slowly over three minutes, far longer than the 5000 ms deadline
    // set below.
    Test_Update_Server server({"--trickle", "3"}); // minutes for the whole answer
    ASSERT_NE(server.Port, 0);
    Test_Key key;
    Test_Update update;
    update.Publish(server, key);
    // The update is published once more under main.ctl, the control file the test database names.
    update.Publish(server, key, "main.ctl"); // the test database names its own control file
    reg.WriteString("AutomaticUpdate\\Server", "Address", server.Base());
    reg.WriteString("AutomaticUpdate\\Server", "PublicKey", QString::fromLatin1(key.Public().toBase64()));
    // Update notification is switched on and a first-start id is written.
    reg.WriteString("AutomaticUpdate\\UpdateNotification", "UpdateNotification", "1");
    reg.WriteString("AutomaticUpdate\\UpdateNotification", "FirstTimeStartID", "NT2657_FZH_984");
    // The tests after this one start without an update server: a main
    // window shown would check the one that is gone, in an event loop of its
    // own wherever its first show runs.
    const auto forget = qScopeGuard([this] {
        reg.DeleteValue("AutomaticUpdate\\Server", "Address");
        reg.DeleteValue("AutomaticUpdate\\Server", "PublicKey");
    });
    UpdateAvailableDialog = new TUpdateAvailableDialog(form);
    // A 5000 ms deadline ends the check. The timing check below expects at least 1000 ms, so the
    // check is seen waiting, and less than 60000 ms, so it does not wait out the slow answer.
    UpdateAvailableDialog->WebUpdate1().Control_Deadline = 5000;
    Startup_File = saved;
    Startup_File_Exists = true;
    const bool open = Database_Open;
    Database_Open = true;
    // Looked at all along the first-show steps (the timer runs only inside
    // them), whose check lasts until its deadline.
    bool openWhileChecking = false, handOverWhileChecking = false, labelWhileChecking = false;
    // This timer fires only while an event loop runs inside Run_First_Show. Every 10 ms it records
    // whether the project opened, the hand-over timer was running and the update label was shown
    // during the check.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, form, [&] {
        openWhileChecking = openWhileChecking || Project_Active;
        handOverWhileChecking = handOverWhileChecking || form->MultiFileTimer->isActive();
        labelWhileChecking = labelWhileChecking || !form->AutoUpdate_Label->isHidden();
    });
    look.start(10);
    QElapsedTimer clock;
    clock.start();
    form->Run_First_Show();
    const qint64 took = clock.elapsed();
    look.stop();
    Database_Open = open;
    Startup_File.clear();
    Startup_File_Exists = false;
    delete UpdateAvailableDialog;
    // The server log shows the update request was made, so the observations above happened during
    // a real check.
    EXPECT_TRUE(server.Requests().join(' ').contains("get /update/KTR/K9300SIM/")) << "the check ran";
    EXPECT_TRUE(openWhileChecking);
    EXPECT_TRUE(handOverWhileChecking);
    EXPECT_FALSE(labelWhileChecking);
    EXPECT_TRUE(form->AutoUpdate_Label->isHidden());
    EXPECT_GE(took, 1000);
    EXPECT_LT(took, 60000) << "the control file's deadline ends the check";
    // No dialog may appear, not even a report of the failed check.
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().toStdString();
}

TEST_F(ProjectFromCommandLine, HandOverOpensTheFileAndRaisesTheWindow)
{
    const QString saved = Saved_Project();
    // Another window is made active before each hand-over so that raising the main window can be
    // seen.
    QWidget other;
    struct Case {
        const char *name;
        QStringList args;
        bool opens;
        bool raises;
    };
    const Case cases[] = {
        {"a second start with a project file", {saved}, true, true},
        {"a second start with a file that is gone", {File("gone.DIRUZProj")}, false, true},
        {"a second start without arguments", {}, false, false},
    };
    form->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (Project_Active)
            form->CloseProjectClick();
        Show_Active(&other);
        Write_Hand_Over(c.args);
        // Each hand-over is written and then processed by calling the polling slot once.
        form->MultiFileTimerTimer();
        // The activation arrives as an event; without one the hand-over is
        // taken all the same.
        if (c.raises)
            (void)Wait_Until([this] { return QApplication::activeWindow() == form; });
        QApplication::processEvents();
        EXPECT_EQ(Project_Active, c.opens) << dialogs.Texts().toStdString();
        EXPECT_EQ(Drives.ProjectFile, c.opens ? saved : QString());
        EXPECT_EQ(QApplication::activeWindow() == form, c.raises);
        // After processing, the Active value under OpenFile reads "0", even for a missing file or
        // no arguments.
        EXPECT_EQ(reg.ReadString("OpenFile", "Active", "?"), "0") << "the hand-over is taken once";
        EXPECT_TRUE(form->MultiFileTimer->isActive());
    }
}

TEST_F(ProjectFromCommandLine, HandOverWaitsWhileADialogIsOpen)
{
    const QString saved = Saved_Project();
    Write_Hand_Over({saved});
    QDialog dialog(form);
    // The polling slot is called while a modal dialog is open. It must leave the hand-over
    // pending, with Active still "1" and nothing opened; the next call after the dialog closed
    // opens the file.
    QTimer::singleShot(0, &dialog, [&] {
        form->MultiFileTimerTimer();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_FALSE(Project_Active);
    EXPECT_EQ(reg.ReadString("OpenFile", "Active", "?"), "1");
    form->MultiFileTimerTimer();
    EXPECT_TRUE(Project_Active);
}
