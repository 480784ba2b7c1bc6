// Dependency processing: the transaction around one change, headless (the
// dialog's part is played by a confirmation that answers as told).

#include "ScriptEngineChanges.h"
#include "StatusProgress.h"
#include "test_script_support.h"

#include <gtest/gtest.h>

namespace {

// A status window that also records the owner it was shown over.
class Recording_Status : public THeadlessStatus {
public:
    // Shows the window through the base class first and only then records Popup_Parent, so
    // shownOver holds the owner in effect while the window was up. The progress test relies on
    // this: it expects EditDialog here while Popup_Parent itself is back to MainWindow once
    // processing ends.
    void Show_Status() override
    {
        THeadlessStatus::Show_Status();
        shownOver = Popup_Parent();
    }
    // Starts as MainWindow, so an EditDialog value can only come from a real Show_Status call.
    TStatusOwner shownOver = TStatusOwner::MainWindow;
};

// Fills slot i of the global unit list; UnitName and Unit both get the same text. Example: unit 1
// (coefficient 0.01, 2 digits) turns a raw value of 100 into "1.00 Hz", and unit 2 (0.1, 1 digit)
// turns 6000 into "600.0 %".
void Add_Unit(int i, int32_t id, const QString &name, double coef, int32_t digits)
{
    UnitData *u = Unit_List.Ensure(i);
    u->UnitID = id;
    u->UnitName = name;
    u->Unit = name;
    u->UnitCoef = coef;
    u->UnitDigit = digits;
    // std::max keeps Unit_Count at the highest slot filled, so adding units out of order never
    // lowers it.
    Unit_Count = std::max(Unit_Count, i);
}

class ScriptChangesTest : public ::testing::Test {
protected:
    // frmScriptEngineChanges is a global shared by every test, so each test resets its
    // confirmation, progress maximum and dialog-visibility hook before the parameters are built.
    void SetUp() override
    {
        Init_Script_Engine();
        Set_Change_Row_Source(&rows);
        Set_Status_Window(&status);
        frmScriptEngineChanges.Set_Confirmation(&confirm);
        frmScriptEngineChanges.ProgressMaximum = 0;
        frmScriptEngineChanges.Edit_Dialog_Visible = nullptr;
        Add_Unit(1, 1, QStringLiteral("Hz"), 0.01, 2);
        Add_Unit(2, 2, QStringLiteral("%"), 0.1, 1);

        // Parameter layout: the edited A1-02 (value 0), then B1-01..B1-05 with values 100..500,
        // then X9-99 with value 5, marked unavailable so changes to it must never open the dialog.
        edited = d.Add(QStringLiteral("A1-02"), 1, 0);
        for (int i = 1; i <= 5; ++i)
            t[i] = d.Add(QStringLiteral("B1-0%1").arg(i), 10 + i, 100 * i);
        hidden = d.Add(QStringLiteral("X9-99"), 99, 5);
        d.P(hidden)->Available = 0;
        // Gives B1-01 unit 1, so its committed value 100 reads "1.00 Hz".
        Init_Scriptable_Integer(d.P(t[1])->UnitID, 1);
        Apply_Unit_Data(*d.Drive, t[1], 1);
        // B1-02 (value 200) gets a two-entry selection list, Off=200 and On=201. Its rows can then
        // show a description for both the old and the new value.
        PRM_Rec *sel = d.P(t[2]);
        Init_Scriptable_Integer(sel->Selection.Count, 2);
        const char *names[] = {"Off", "On"};
        for (int e = 1; e <= 2; ++e) {
            Init_Scriptable_String(sel->Selection.Entry(e)->SelectName, QLatin1String(names[e - 1]));
            Init_Scriptable_Integer(sel->Selection.Entry(e)->Value, 200 + e - 1);
        }
    }
    // Detaches the fakes before the fixture members that the globals point to are destroyed, and
    // empties the unit list so the next SetUp starts from slot 1.
    void TearDown() override
    {
        frmScriptEngineChanges.Set_Confirmation(nullptr);
        frmScriptEngineChanges.Edit_Dialog_Visible = nullptr;
        Set_Status_Window(nullptr);
        Set_Change_Row_Source(nullptr);
        Unit_List.Clear();
        Unit_Count = 0;
    }
    // Every script is attached to the edited parameter and opened by its header line.
    void Script(const QStringList &lines) { d.Set_Script(edited, QStringList{QStringLiteral("A1-02 DEPENDENCIES")} + lines); }
    bool Change(int32_t value, uint8_t flags)
    {
        // Runs the whole transaction for a new value of the edited parameter; the flags decide
        // confirmation, marking and progress.
        return frmScriptEngineChanges.Process_Dependencies(1, *d.Drive, edited, value, flags, QStringLiteral("Please wait"));
    }
    // Every field the five-parameter script below writes, as committed now.
    struct Snapshot {
        // Committed, Pending and Changed of nine fields for every parameter, appended in a fixed
        // order, so == compares them position by position.
        std::vector<int32_t> ints;
        QString controlDisp;
        int16_t kva = 0;
        bool operator==(const Snapshot &) const = default;
    };
    Snapshot Take() const
    {
        Snapshot s;
        for (int i = 1; i <= d.Drive->ParameterCount; ++i) {
            const PRM_Rec *p = d.P(i);
            for (const TScriptableInteger *f : {&p->Value, &p->MinVal, &p->MaxVal, &p->DefVal, &p->UnitID,
                                                &p->DisplayFlag, &p->PrevVal, &p->SelectID, &p->DispType})
                s.ints.insert(s.ints.end(), {f->Committed, f->Pending, f->Changed});
        }
        s.controlDisp = d.P(t[4])->ControlDisp;
        s.kva = d.P(t[5])->KVADependent;
        return s;
    }
    // Touches B1-01's value and unit, B1-02's selection value, only a limit of B1-03, and B1-04
    // through ALLVAL and ACCESS. Only the first, second and fourth therefore count as value
    // changes.
    const QStringList fiveChanges = {
        QStringLiteral("SET B1-01.VAL = 6000"), QStringLiteral("SET B1-01.UNITID = 2"),
        QStringLiteral("SET B1-02.VAL = 201"), QStringLiteral("SET B1-03.MAX = 50"),
        QStringLiteral("ALLVAL (B1-04 * 2)"), QStringLiteral("ACCESS (B1-04 00000)"),
        QStringLiteral("REFINIT (1 0 A1-02)"), QStringLiteral("ALLDISP NONDISP")};

    Quiet_Trace quiet;
    Script_Test_Drive d;
    Fake_Change_Rows rows;
    Recording_Status status;
    Scripted_Answer confirm;
    int edited = 0, hidden = 0;
    // Indexed 1..5 to match B1-01..B1-05; t[0] stays 0.
    int t[6] = {};
};

TEST_F(ScriptChangesTest, DialogOnlyWhenAnAvailableParametersValueChanged)
{
    const struct {
        const char *line;
        int shown;
    } cases[] = {
        {"SET B1-03.MAX = 50", 0},          // limits alone
        {"SET X9-99.VAL = 6", 0},           // a parameter that is not available
        {"SET B1-03.UNITID = 2", 0},        // a unit alone
        {"SET B1-03.VAL = 301", 1},
    };
    int expectedShown = 0;
    for (const auto &c : cases) {
        Script({QLatin1String(c.line)});
        // Adding one to the committed value makes every call a real change of the edited
        // parameter.
        EXPECT_TRUE(Change(d.P(edited)->Value.Committed + 1, DEP_CONFIRM)) << c.line;
        // Shown is cumulative across cases, so the expected count is summed the same way.
        expectedShown += c.shown;
        EXPECT_EQ(confirm.Shown, expectedShown) << c.line;
        EXPECT_TRUE(d.Nothing_Pending()) << c.line;
    }
    EXPECT_EQ(d.P(t[3])->MaxVal.Committed, 50);
    // The unavailable parameter's value is still committed even though no dialog was shown for it.
    EXPECT_EQ(d.P(hidden)->Value.Committed, 6);
    EXPECT_EQ(d.P(t[3])->Value.Committed, 301);
    // without the confirmation flag the dialog never opens
    Script({QStringLiteral("SET B1-03.VAL = 302")});
    // Flags 0 commits the change without asking.
    EXPECT_TRUE(Change(10, 0));
    EXPECT_EQ(confirm.Shown, expectedShown);
    EXPECT_EQ(d.P(t[3])->Value.Committed, 302);
}

TEST_F(ScriptChangesTest, RowsShowCommittedAndPendingTextsWithTheirUnits)
{
    Script(fiveChanges);
    ASSERT_TRUE(Change(3, DEP_CONFIRM));
    // Rows follow parameter order: B1-01, B1-02, B1-04.
    ASSERT_EQ(confirm.Rows.size(), 3u); // B1-01, B1-02, B1-04 changed values; B1-03 only its limit
    const TRelatedChangeRow &unitRow = confirm.Rows[0];
    EXPECT_EQ(unitRow.Number, QStringLiteral("B1-01"));
    EXPECT_EQ(unitRow.Title, QStringLiteral("Parameter B1-01"));
    EXPECT_EQ(unitRow.Setting, QStringLiteral("1.00 Hz"));
    EXPECT_EQ(unitRow.NewSetting, QStringLiteral("600.0 %")); // the pending unit's scaling and name
    EXPECT_EQ(unitRow.PrmNum, t[1]);
    const TRelatedChangeRow &selRow = confirm.Rows[1];
    // B1-02 has no unit, so its setting is the value followed by a space and an empty unit name.
    EXPECT_EQ(selRow.Setting, QStringLiteral("200 "));
    EXPECT_EQ(selRow.Description, QStringLiteral("Off"));
    EXPECT_EQ(selRow.NewDescription, QStringLiteral("On"));
    EXPECT_EQ(confirm.Rows[2].Number, QStringLiteral("B1-04"));
    // accepted: the unit fields followed the new unit in both halves
    const PRM_Rec *p = d.P(t[1]);
    // After acceptance, the pending unit's name and coefficient were committed along with the
    // value.
    EXPECT_EQ(p->UnitName.Committed, QStringLiteral("%"));
    EXPECT_DOUBLE_EQ(p->UnitCoef.Committed, 0.1);
    EXPECT_EQ(d.P(t[4])->ControlDisp, QStringLiteral("00000"));
    EXPECT_TRUE(d.Nothing_Pending());
}

TEST_F(ScriptChangesTest, CancelAndScriptErrorLeaveEverythingAsItWas)
{
    // A change-row source entry that REFINIT can apply, so the rollback also has to undo ACCESS
    // and KVA state.
    rows.Add(1, 3, 0, 15, 0, false, 0, false, 9, true); // REFINIT: B1-05 MAX, KVA bit 1
    // A distinctive PrevVal in both halves shows whether DEP_MARK's PrevVal update is undone.
    d.P(edited)->PrevVal.Committed = d.P(edited)->PrevVal.Pending = -4;
    const struct {
        const char *name;
        bool scriptError;
    } cases[] = {{"cancel", false}, {"script error", true}};
    for (const auto &c : cases) {
        QStringList lines = fiveChanges;
        // An IF with a bare number makes the script fail, so no dialog is ever shown (checked
        // below) and the same rollback must still happen.
        if (c.scriptError)
            lines << QStringLiteral("IF 3 THEN") << QStringLiteral("ENDIF");
        Script(lines);
        const Snapshot before = Take();
        const int32_t oldValue = d.P(edited)->Value.Committed;
        confirm.Answer = DEP_RESULT_CANCEL;
        const int shownBefore = confirm.Shown;
        // DEP_MARK is included so that Changed flags and PrevVal would be touched if the rollback
        // missed them.
        EXPECT_FALSE(Change(3, DEP_CONFIRM | DEP_MARK)) << c.name;
        EXPECT_EQ(confirm.Shown, shownBefore + (c.scriptError ? 0 : 1)) << c.name;
        EXPECT_TRUE(d.Nothing_Pending()) << c.name;
        EXPECT_EQ(Take(), before) << c.name; // values, both halves, Changed flags, ACCESS and KVA
        EXPECT_EQ(d.P(edited)->Value.Committed, oldValue) << c.name;
        EXPECT_EQ(d.P(edited)->PrevVal.Committed, -4) << c.name;
        EXPECT_EQ(d.P(edited)->PrevVal.Pending, -4) << c.name;
    }
    // the next change lists only its own changes
    confirm.Answer = DEP_RESULT_OK;
    Script({QStringLiteral("SET B1-05.VAL = 1")});
    EXPECT_TRUE(Change(4, DEP_CONFIRM));
    ASSERT_EQ(confirm.Rows.size(), 1u);
    EXPECT_EQ(confirm.Rows[0].Number, QStringLiteral("B1-05"));
}

TEST_F(ScriptChangesTest, ChangedFlagsOnlyWithTheMarkFlag)
{
    Script({QStringLiteral("SET B1-03.VAL = 7")});
    // Without DEP_MARK, the value is committed but no Changed flag is set and PrevVal stays 0.
    EXPECT_TRUE(Change(9, 0));
    EXPECT_EQ(d.P(edited)->Value.Changed, 0);
    EXPECT_EQ(d.P(edited)->PrevVal.Changed, 0);
    EXPECT_EQ(d.P(t[3])->Value.Changed, 0);
    EXPECT_EQ(d.P(edited)->Value.Committed, 9);
    EXPECT_EQ(d.P(edited)->PrevVal.Committed, 0);

    Script({QStringLiteral("SET B1-03.VAL = 8")});
    // With DEP_MARK, PrevVal takes the value being replaced (9) and every changed field, plus the
    // row, is flagged.
    EXPECT_TRUE(Change(11, DEP_MARK));
    EXPECT_EQ(d.P(edited)->Value.Changed, 1);
    EXPECT_EQ(d.P(edited)->PrevVal.Changed, 1);
    EXPECT_EQ(d.P(t[3])->Value.Changed, 1);
    EXPECT_EQ(d.P(edited)->PrevVal.Committed, 9);
    EXPECT_EQ(d.P(edited)->RowChanged, 1);
}

TEST_F(ScriptChangesTest, ProgressCountsScriptsUpToTheMaximum)
{
    // The edited script CALLs these three scripts, so four scripts start in total.
    d.Set_Script(t[1], {QStringLiteral("B1-01 DEP"), QStringLiteral("SET B1-05.MIN = 1")});
    d.Set_Script(t[2], {QStringLiteral("B1-02 DEP"), QStringLiteral("SET B1-05.MIN = 2")});
    d.Set_Script(t[3], {QStringLiteral("B1-03 DEP"), QStringLiteral("SET B1-05.MIN = 3")});
    Script({QStringLiteral("CALL B1-01"), QStringLiteral("CALL B1-02"), QStringLiteral("CALL B1-03")});
    // A visible edit dialog makes the status window open over it instead of the main window.
    frmScriptEngineChanges.Edit_Dialog_Visible = [] { return true; };
    frmScriptEngineChanges.ProgressMaximum = 3;
    EXPECT_TRUE(Change(1, DEP_PROGRESS));
    EXPECT_EQ(frmScriptEngineChanges.Scripts_Started(), 3); // four scripts started, maximum 3
    EXPECT_EQ(status.Show_Count(), 1);
    EXPECT_EQ(status.shownOver, TStatusOwner::EditDialog);
    EXPECT_EQ(status.Bar_Maximum(), 3);
    EXPECT_EQ(status.Status_Label(), QStringLiteral("Please wait"));
    // After processing, the window is hidden again, the bar is back at 0 and the popup parent is
    // MainWindow.
    EXPECT_FALSE(status.Status_Visible());
    EXPECT_EQ(status.Bar_Position(), 0);
    EXPECT_EQ(status.Popup_Parent(), TStatusOwner::MainWindow);

    // an empty label gets the default text while the window shows
    status.Set_Status_Label(QString());
    status.Show_Status();
    frmScriptEngineChanges.ProgressMaximum = 10;
    frmScriptEngineChanges.Script_Progress(QStringLiteral("X"));
    EXPECT_EQ(status.Status_Label(), QStringLiteral("Please wait processing dependencies..."));
}

TEST_F(ScriptChangesTest, InvalidIndexIsRefused)
{
    // Valid parameter indexes run from 1 to ParameterCount; 0 and ParameterCount+1 return false
    // before anything runs.
    EXPECT_FALSE(frmScriptEngineChanges.Process_Dependencies(1, *d.Drive, 0, 1, 0, QString()));
    EXPECT_FALSE(frmScriptEngineChanges.Process_Dependencies(1, *d.Drive, d.Drive->ParameterCount + 1, 1, 0, QString()));
}

TEST_F(ScriptChangesTest, IdentityChangeRestoresValueAndIndexOnFailure)
{
    // Index 2 with PrevVal 7 gives a known state to compare against after the failed call.
    d.Drive->ControlMethodIndex = 2;
    d.P(edited)->PrevVal.Committed = d.P(edited)->PrevVal.Pending = 7;
    // SET on a parameter number that does not exist makes the script fail.
    Script({QStringLiteral("SET ZZ-01.VAL = 1")});
    // Arguments after the index: new value 5, current control method index, new index 3. On
    // failure both the index and the edited value go back to what they were.
    EXPECT_FALSE(frmScriptEngineChanges.Process_Identity_Change(1, *d.Drive, edited, 5, d.Drive->ControlMethodIndex, 3,
                                                                DEP_PROGRESS, QString()));
    EXPECT_EQ(d.Drive->ControlMethodIndex, 2);
    EXPECT_EQ(d.P(edited)->Value.Committed, 0);
    EXPECT_EQ(d.P(edited)->Value.Pending, 0);
    EXPECT_EQ(d.P(edited)->PrevVal.Committed, 7);

    Script({QStringLiteral("SET B1-03.VAL = 1")});
    // With a script that succeeds, the new index, the new value and the script's own SET are all
    // committed.
    EXPECT_TRUE(frmScriptEngineChanges.Process_Identity_Change(1, *d.Drive, edited, 5, d.Drive->ControlMethodIndex, 3,
                                                               DEP_PROGRESS, QString()));
    EXPECT_EQ(d.Drive->ControlMethodIndex, 3);
    EXPECT_EQ(d.P(edited)->Value.Committed, 5);
    EXPECT_EQ(d.P(t[3])->Value.Committed, 1);
}

} // namespace
