/*
 * Runs the transaction around one parameter change. Process_Dependencies stores the new value and
 * runs executescript, which reports each started script through Progress_Thunk to Script_Progress.
 * On success List_Changed_Rows reloads units and selection lists and collects rows for the
 * optional confirmation. Finish then commits or rolls back every scriptable field of every touched
 * parameter, together with the script's direct writes. Process_Identity_Change wraps one such run
 * and also restores the identity index when it fails; outsideList_ is emptied only by Finish.
 */
#include "ScriptEngineChanges.h"

#include "DrvDatabase.h"
#include "ParamPresentation.h"
#include "ParamValues.h"
#include "ScriptEngine.h"
#include "StatusProgress.h"

TfrmScriptEngineChanges frmScriptEngineChanges;

namespace {

// owner is the this pointer that Process_Dependencies hands to executescript, so the cast recovers
// the object whose started_ counter advances.
void Progress_Thunk(void *owner, const QString &scriptName)
{
    static_cast<TfrmScriptEngineChanges *>(owner)->Script_Progress(scriptName);
}

// Puts back the value and previous value from before the edit, using the same call that stored the
// new value.
void Restore_Edited(PRM_Rec &p, int32_t oldValue, int32_t oldPrev)
{
    Init_Scriptable_Integer(p.Value, oldValue);
    Init_Scriptable_Integer(p.PrevVal, oldPrev);
}

} // namespace

// Commits (or rolls back) every scriptable field of every touched parameter.
// Selection entries beyond the final count are included, so that nothing
// stays pending for the next change.
void TfrmScriptEngineChanges::Finish(Drive_Prm_Array &drive, bool commit, bool markChanged)
{
    for (int32_t i = 1; i <= drive.ParameterCount; ++i) {
        PRM_Rec *p = drive.Parameters[i];
        if (!p || !p->ScriptTouched)
            continue;
        // These nine integer fields are the ones a SET-style statement can name: VAL, MIN, MAX,
        // DEF, UNITID, DISP, PREVAL, SELECTID and DISPTYPE.
        for (TScriptableInteger *f : {&p->Value, &p->MinVal, &p->MaxVal, &p->DefVal, &p->UnitID, &p->DisplayFlag,
                                      &p->PrevVal, &p->SelectID, &p->DispType})
            Commit_Scriptable_Integer(*f, commit, markChanged);
        Commit_Scriptable_String(p->UnitName, commit, markChanged);
        Commit_Scriptable_String(p->Unit, commit, markChanged);
        Commit_Scriptable_Integer(p->UnitDigit, commit, markChanged);
        Commit_Scriptable_Float(p->UnitCoef, commit, markChanged);
        Commit_Scriptable_Integer(p->Selection.Count, commit, markChanged);
        for (int e = 1; e <= p->Selection.Allocated(); ++e) {
            Selection_Entry *s = p->Selection.Entry(e);
            Commit_Scriptable_String(s->SelectName, commit, markChanged);
            Commit_Scriptable_String(s->OperatorText, commit, markChanged);
            Commit_Scriptable_String(s->ControlDisp, commit, markChanged);
            Commit_Scriptable_Integer(s->Value, commit, markChanged);
        }
        // Cleared after a commit and after a rollback alike, so the next change's listing and
        // Finish start with no touched parameters.
        p->ScriptTouched = 0;
    }
    if (commit) {
        Forget_Script_Direct_Writes();
    } else {
        Undo_Script_Direct_Writes();
        // Restored newest first: when one parameter's list was reloaded twice, the value saved
        // before the first reload is written last and wins.
        for (auto it = outsideList_.rbegin(); it != outsideList_.rend(); ++it)
            it->first->Selection.ValuesOutsideList = it->second;
    }
    outsideList_.clear();
}

bool TfrmScriptEngineChanges::Process_Dependencies(int32_t slot, Drive_Prm_Array &drive, int32_t index,
                                                   int32_t newValue, uint8_t flags, const QString &statusText)
{
    PRM_Rec *p = drive.Parameter(index);
    if (!p)
        return false;

    // Captured before the stores below so that a failed run or a Cancel can put them back.
    const int32_t oldValue = p->Value.Committed;
    const int32_t oldPrev = p->PrevVal.Committed;
    Init_Scriptable_Integer(p->Value, newValue);
    Init_Scriptable_Integer(p->PrevVal, oldValue);

    IStatusWindow &status = Status_Window();
    // started_ is reset only here, so Script_Progress counts this run's scripts from 0 up to
    // ProgressMaximum.
    if (flags & DEP_PROGRESS) {
        status.Set_Bar_Range(0, ProgressMaximum);
        status.Set_Bar_Position(0);
        status.Set_Status_Label(statusText);
        if (!status.Status_Visible()) {
            if (Edit_Dialog_Visible && Edit_Dialog_Visible())
                status.Set_Popup_Parent(TStatusOwner::EditDialog);
            status.Show_Status();
        }
        started_ = 0;
    }

    const uint32_t result = executescript(slot, newValue, drive.Parameters, &Progress_Thunk, this, index,
                                          drive.ParameterCount);

    status.Set_Bar_Position(0);
    status.Hide_Status();
    status.Set_Popup_Parent(TStatusOwner::MainWindow);
    Process_Messages();

    const bool markChanged = (flags & DEP_MARK) != 0;
    // Any nonzero code from the script rolls back the edit and every pending field.
    if (result != ScriptResult::Ok) {
        Restore_Edited(*p, oldValue, oldPrev);
        Finish(drive, false, markChanged);
        return false;
    }

    // Without a registered confirmation the changes are accepted, and the rows are only counted,
    // not formatted.
    const bool confirm = (flags & DEP_CONFIRM) && confirmation_;
    // Runs even when nobody confirms, because it also reloads units and selection lists for
    // pending UnitID and SelectID values before Finish commits them.
    const int count = List_Changed_Rows(slot, drive, confirm);
    bool ok = true;
    if (confirm && count > 0) {
        // Any result other than DEP_RESULT_OK counts as Cancel.
        if (confirmation_->Confirm_Related_Changes(rows_) != DEP_RESULT_OK) {
            Restore_Edited(*p, oldValue, oldPrev);
            ok = false;
        }
    }
    Finish(drive, ok, markChanged);

    if (markChanged) {
        // Compared with the values from before the edit: re-entering 5 over a committed 5 leaves
        // Changed untouched.
        if (p->Value.Committed != oldValue)
            p->Value.Changed = 1;
        if (p->PrevVal.Committed != oldPrev)
            p->PrevVal.Changed = 1;
    }
    return ok;
}

bool TfrmScriptEngineChanges::Process_Identity_Change(int32_t slot, Drive_Prm_Array &drive, int32_t index,
                                                      int32_t newValue, int32_t &identityIndex,
                                                      int32_t newIdentityIndex, uint8_t flags,
                                                      const QString &statusText)
{
    PRM_Rec *p = drive.Parameter(index);
    if (!p)
        return false;
    // captured before the set: the dependency run itself only sees the new value
    const int32_t oldValue = p->Value.Committed;
    const int32_t oldPrev = p->PrevVal.Committed;
    const int32_t oldIdentity = identityIndex;
    Init_Scriptable_Integer(p->Value, newValue);
    identityIndex = newIdentityIndex;
    // After the store above, the run treats newValue as the old value, so a rollback inside it
    // keeps the selection.
    if (Process_Dependencies(slot, drive, index, p->Value.Committed, flags, statusText))
        return true;
    // For that reason the value, previous value and identity index from before the selection are
    // put back here.
    Restore_Edited(*p, oldValue, oldPrev);
    identityIndex = oldIdentity;
    return false;
}

int TfrmScriptEngineChanges::List_Changes(int32_t slot, Drive_Prm_Array &drive)
{
    return List_Changed_Rows(slot, drive, true);
}

int TfrmScriptEngineChanges::List_Changed_Rows(int32_t slot, Drive_Prm_Array &drive, bool texts)
{
    rows_.clear();
    for (int32_t i = 1; i <= drive.ParameterCount; ++i) {
        PRM_Rec *p = drive.Parameters[i];
        if (!p || !p->ScriptTouched)
            continue;
        if (Scriptable_Integer_Differs(p->UnitID))
            Apply_Unit_Data(drive, i, 0);
        // Skipped when DDB is null; the saved ValuesOutsideList is what Finish puts back on a
        // rollback.
        if (Scriptable_Integer_Differs(p->SelectID) && DDB) {
            outsideList_.emplace_back(p, p->Selection.ValuesOutsideList);
            DDB->Load_Selection_List(slot, drive, i, 0);
        }
        // Units and lists above are refreshed even for unavailable parameters, but rows are made
        // only for available ones whose Value differs.
        if (!Scriptable_Integer_Differs(p->Value) || !p->Available)
            continue;
        TRelatedChangeRow row;
        row.PrmNum = i;
        if (!texts) {
            rows_.push_back(row);
            continue;
        }
        parameter_info before, after;
        Get_Parameter_Info(drive, i, SOURCE_GIVEN, 1, p->Value.Committed, before);
        Get_Parameter_Info(drive, i, SOURCE_GIVEN, 0, p->Value.Pending, after);
        row.Number = p->Constant;
        row.Title = p->ParamName;
        // Each setting is the value text, one space, then the unit text.
        row.Setting = before.ValueText + QLatin1Char(' ') + before.Unit;
        row.NewSetting = after.ValueText + QLatin1Char(' ') + after.Unit;
        row.Description = before.SelectionText;
        row.NewDescription = after.SelectionText;
        rows_.push_back(row);
    }
    return static_cast<int>(rows_.size());
}

void TfrmScriptEngineChanges::Script_Progress(const QString &)
{
    // Capped at ProgressMaximum so the bar never passes the range set in Process_Dependencies; the
    // count still advances while the window is hidden.
    if (started_ >= ProgressMaximum)
        return;
    ++started_;
    IStatusWindow &status = Status_Window();
    if (!status.Status_Visible())
        return;
    status.Set_Bar_Position(started_);
    if (status.Status_Label().isEmpty())
        status.Set_Status_Label(QStringLiteral("Please wait processing dependencies..."));
    status.Repaint_Status();
}
