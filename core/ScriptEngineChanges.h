#pragma once
// Dependency processing: the transaction around one parameter change. The new
// value is stored, the parameter's dependency script runs, the changes it made
// to other parameters are listed, the user confirms them in the "Related
// Parameters" dialog when asked to, and then every scriptable field of every
// parameter the script touched is committed or rolled back, all together.
//
// The dialog itself is a window (core/ui); it registers with the logic object
// below as its confirmation, so the transaction runs headless in tests and in
// callers that do not ask for confirmation.

#include "DataModel.h"
#include "ParamValues.h" // the processing flags DEP_CONFIRM, DEP_PROGRESS, DEP_MARK

#include <QString>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// Modal results of the dialog.
enum : int {
    DEP_RESULT_OK = 1,
    DEP_RESULT_CANCEL = 2,
};

// One row of the "Related Parameters" grid.
struct TRelatedChangeRow {
    QString Number;         // "No.": the parameter code
    QString Title;          // "Parameter"
    QString Setting;        // "Program Setting": committed value and unit
    QString NewSetting;     // "New Setting": pending value and unit
    QString Description;    // "Info (Program)": selection text of the committed value
    QString NewDescription; // "Info (New)": selection text of the pending value
    int32_t PrmNum = 0;     // the parameter's index (hidden column)
};

// The dialog as the transaction sees it: shows the rows modally and returns
// DEP_RESULT_OK or DEP_RESULT_CANCEL.
class IRelatedChangesConfirmation {
public:
    virtual ~IRelatedChangesConfirmation() = default;
    virtual int Confirm_Related_Changes(const std::vector<TRelatedChangeRow> &rows) = 0;
};

class TfrmScriptEngineChanges {
public:
    // Progress maximum of the next runs (set by the loader and the identity
    // selections before they call Process_Dependencies; kept until set again).
    uint16_t ProgressMaximum = 0;

    // Stores newValue in parameter index (both halves, PrevVal := the old
    // value), runs its script and commits the changes, or rolls all of them
    // back. false for an invalid index, a script error or a Cancel; then the
    // parameter has its old value and previous value again.
    bool Process_Dependencies(int32_t slot, Drive_Prm_Array &drive, int32_t index, int32_t newValue, uint8_t flags,
                              const QString &statusText);

    // For a selection of initialization mode, control method or model: the
    // parameter's working value (both halves) and the drive's identity index
    // are set, then the dependencies run; when they fail or are cancelled the
    // value, the previous value and the identity index return to what they
    // were before the selection.
    bool Process_Identity_Change(int32_t slot, Drive_Prm_Array &drive, int32_t index, int32_t newValue,
                                 int32_t &identityIndex, int32_t newIdentityIndex, uint8_t flags,
                                 const QString &statusText);

    // Brings the units and selection lists of the touched parameters up to
    // their pending ids and lists the changed values of available parameters;
    // returns the number of rows.
    int List_Changes(int32_t slot, Drive_Prm_Array &drive);
    const std::vector<TRelatedChangeRow> &Rows() const { return rows_; }

    // Progress callback of the script run: one step per script started.
    void Script_Progress(const QString &scriptName);
    uint16_t Scripts_Started() const { return started_; }

    // The dialog registers itself here (nullptr: none; the changes are then
    // accepted as if confirmation had not been asked for).
    void Set_Confirmation(IRelatedChangesConfirmation *confirmation) { confirmation_ = confirmation; }
    IRelatedChangesConfirmation *Confirmation() const { return confirmation_; }

    // Answers whether the parameter edit dialog is visible; when it is, the
    // status window pops up over it instead of over the main window.
    std::function<bool()> Edit_Dialog_Visible;

private:
    void Finish(Drive_Prm_Array &drive, bool commit, bool markChanged);
    // List_Changes; without texts the rows are counted but not formatted
    // (nobody will see them).
    int List_Changed_Rows(int32_t slot, Drive_Prm_Array &drive, bool texts);

    std::vector<TRelatedChangeRow> rows_;
    // ValuesOutsideList of the lists reloaded for a pending SelectID: the
    // reload writes it in place, a roll-back puts it back.
    std::vector<std::pair<PRM_Rec *, int32_t>> outsideList_;
    uint16_t started_ = 0;
    IRelatedChangesConfirmation *confirmation_ = nullptr;
};

extern TfrmScriptEngineChanges frmScriptEngineChanges;
