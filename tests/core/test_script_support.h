/*
 * Builds small drives in memory for the script tests. Script_Test_Drive adds parameters with every
 * value committed, stores scripts as CRLF-joined lines and runs one parameter's script with its
 * pending value. Nothing_Pending checks a drive for any pending half that differs from its
 * committed half, or any leftover mark. Scripted_Answer returns a fixed answer to the
 * related-changes confirmation and keeps the rows it was shown. Fake_Change_Rows serves change
 * rows from a map and fails on request. Quiet_Trace and Trace_Capture switch the script trace
 * category and restore its previous state when they are destroyed.
 */
#pragma once
// A small drive for the script tests: parameters made by code, scripts written
// as lines, a change-row table in memory and a capture of the trace lines.

#include "ChangeRows.h"
#include "DataModel.h"
#include "Helpers.h"
#include "ScriptEngine.h"
#include "ScriptEngineChanges.h"

#include <QStringList>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

// The drive is owned here; parameters are added one after another at the next free index.
struct Script_Test_Drive {
    std::unique_ptr<Drive_Prm_Array> Drive = std::make_unique<Drive_Prm_Array>();

    // Adds a parameter (available, values committed) and returns its index.
    int Add(const QString &code, int32_t id, int32_t value = 0, const QStringList &script = {})
    {
        // The new parameter goes one past the current count, so indices stay without gaps.
        const int idx = Drive->ParameterCount + 1;
        auto p = std::make_unique<PRM_Rec>();
        p->Constant = code;
        p->ParamName = QStringLiteral("Parameter ") + code;
        p->ParameterID = id;
        // Value, PrevVal and DefVal all start at the given value, and the limits are ±100000, so
        // small test values pass the limit check.
        Init_Scriptable_Integer(p->Value, value);
        Init_Scriptable_Integer(p->PrevVal, value);
        Init_Scriptable_Integer(p->MinVal, -100000);
        Init_Scriptable_Integer(p->MaxVal, 100000);
        Init_Scriptable_Integer(p->DefVal, value);
        Init_Scriptable_Integer(p->DisplayFlag, 1);
        Init_Scriptable_Float(p->UnitCoef, 1.0);
        p->ControlDisp = QStringLiteral("44444");
        p->OfflineEdit = 1;
        p->Available = 1;
        p->Editable = 1;
        // The record is stored before the count is raised, and Set_Script reads it back through
        // Parameters.
        Drive->Parameters.Set(idx, std::move(p));
        Drive->ParameterCount = idx;
        Set_Script(idx, script);
        return idx;
    }
    void Set_Script(int idx, const QStringList &lines)
    {
        PRM_Rec *p = Drive->Parameters[idx];
        // Lines are joined with CRLF; for example {"CONTROL", "SET A.VAL = 1"} becomes
        // "CONTROL\r\nSET A.VAL = 1", and an empty list leaves HasScript at 0.
        p->DependScript = lines.join(QStringLiteral("\r\n"));
        p->HasScript = p->DependScript.isEmpty() ? 0 : 1;
    }
    PRM_Rec *P(int idx) const { return Drive->Parameters[idx]; }
    uint32_t Run(int idx, TScriptProgressProc progress = nullptr, void *owner = nullptr)
    {
        // The parameter's pending value is the new value given to the script, so a test sets
        // Pending before calling Run.
        return executescript(1, P(idx)->Value.Pending, Drive->Parameters, progress, owner, idx,
                             Drive->ParameterCount);
    }
    bool Nothing_Pending() const;
};

// No pending half of the drive differs from its committed half and no mark is left.
inline bool Nothing_Pending(const Drive_Prm_Array &drive)
{
    for (int i = 1; i <= drive.ParameterCount; ++i) {
        const PRM_Rec *p = drive.Parameters[i];
        // A mark left by a script counts as pending even when every value matches.
        if (p->ScriptTouched)
            return false;
        for (const TScriptableInteger *f : {&p->Value, &p->MinVal, &p->MaxVal, &p->DefVal, &p->UnitID,
                                            &p->DisplayFlag, &p->PrevVal, &p->SelectID, &p->DispType,
                                            &p->UnitDigit, &p->Selection.Count})
            if (Scriptable_Integer_Differs(*f))
                return false;
        if (Scriptable_String_Differs(p->UnitName) || Scriptable_String_Differs(p->Unit) ||
            Scriptable_Float_Differs(p->UnitCoef))
            return false;
        // Entries are walked up to Allocated, not Count, so entries beyond a shrunk list's count
        // are checked as well.
        for (int e = 1; e <= p->Selection.Allocated(); ++e) {
            const Selection_Entry *s = p->Selection.Peek(e);
            if (Scriptable_String_Differs(s->SelectName) || Scriptable_String_Differs(s->OperatorText) ||
                Scriptable_String_Differs(s->ControlDisp) || Scriptable_Integer_Differs(s->Value))
                return false;
        }
    }
    return true;
}

// The member is defined after the free function so that it can forward to it.
inline bool Script_Test_Drive::Nothing_Pending() const { return ::Nothing_Pending(*Drive); }

// Plays the "Related Parameters" dialog: answers as told and keeps the rows.
class Scripted_Answer : public IRelatedChangesConfirmation {
public:
    // true maps to DEP_RESULT_OK and false to DEP_RESULT_CANCEL; the same answer is returned on
    // every call.
    explicit Scripted_Answer(bool accept = true) : Answer(accept ? DEP_RESULT_OK : DEP_RESULT_CANCEL) {}
    int Answer;
    int Shown = 0;
    std::vector<TRelatedChangeRow> Rows;
    int Confirm_Related_Changes(const std::vector<TRelatedChangeRow> &rows) override
    {
        ++Shown;
        // Each call overwrites the rows kept from an earlier call.
        Rows = rows;
        return Answer;
    }
};

// ChangeParamVal rows by (ID, SetVal, GrpVal).
class Fake_Change_Rows : public IChangeRowSource {
public:
    // Rows are keyed by (ID, SetVal, GrpVal), and rows under one key keep the order in which they
    // were added.
    std::map<std::tuple<int32_t, int32_t, int32_t>, std::vector<Change_Value_Row>> Rows;
    bool Fail = false;
    int Reads = 0;

    // By default DefVal is marked present and MinVal and MaxVal absent, unless the call asks for
    // them.
    void Add(int32_t id, int32_t setVal, int32_t grpVal, int32_t parameterId, int32_t def, bool hasDef = true,
             int32_t min = 0, bool hasMin = false, int32_t max = 0, bool hasMax = false)
    {
        Change_Value_Row r;
        r.ParameterID = parameterId;
        r.DefVal = def;
        r.DefValPresent = hasDef ? 1 : 0;
        r.MinVal = min;
        r.MinValPresent = hasMin ? 1 : 0;
        r.MaxVal = max;
        r.MaxValPresent = hasMax ? 1 : 0;
        Rows[{id, setVal, grpVal}].push_back(r);
    }
    // The first argument is ignored; a key with no rows gives a count of 0 and success, and the
    // size is narrowed to uint16_t.
    bool Count_Change_Values(int32_t, int32_t id, int32_t setVal, int32_t grpVal, uint16_t &count) override
    {
        // On failure, count is left as the caller passed it.
        if (Fail)
            return false;
        auto it = Rows.find({id, setVal, grpVal});
        count = it == Rows.end() ? 0 : static_cast<uint16_t>(it->second.size());
        return true;
    }
    bool Read_Change_Rows(int32_t, int32_t id, int32_t setVal, int32_t grpVal, uint16_t n,
                          std::vector<Change_Value_Row> &rows) override
    {
        // Every call is counted, failing ones included, and rows are cleared before the failure
        // check, so a failed read returns no rows.
        ++Reads;
        rows.clear();
        if (Fail)
            return false;
        auto it = Rows.find({id, setVal, grpVal});
        // At most n rows are copied; for example, 4 stored rows and n = 3 give the first three.
        if (it != Rows.end())
            for (size_t i = 0; i < it->second.size() && i < n; ++i)
                rows.push_back(it->second[i]);
        return true;
    }
};

// The const_cast is needed because lcScriptTrace returns a const category; only the debug level is
// switched.
inline void Enable_Trace(bool on) { const_cast<QLoggingCategory &>(lcScriptTrace()).setEnabled(QtDebugMsg, on); }

// Keeps the trace category quiet while it lives (the runs would flood the log).
class Quiet_Trace {
public:
    // The earlier state is kept so the destructor can restore it instead of forcing trace on.
    Quiet_Trace() : was_(lcScriptTrace().isDebugEnabled()) { Enable_Trace(false); }
    ~Quiet_Trace() { Enable_Trace(was_); }

private:
    bool was_;
};

// Collects the lines written to the trace category while it lives.
class Trace_Capture {
public:
    Trace_Capture()
    {
        was_ = lcScriptTrace().isDebugEnabled();
        Enable_Trace(true);
        lines_ = &Lines;
        // The pointer is set before the handler is installed, so the handler never sees a capture
        // without its list; the destructor undoes the steps in reverse.
        previous_ = qInstallMessageHandler(&Trace_Capture::Handler);
    }
    ~Trace_Capture()
    {
        qInstallMessageHandler(previous_);
        lines_ = nullptr;
        Enable_Trace(was_);
    }
    QStringList Lines;

private:
    static void Handler(QtMsgType, const QMessageLogContext &ctx, const QString &msg)
    {
        // Only messages from the "k9300.script" category are collected; all other messages are
        // dropped and are not passed on to the previous handler.
        if (lines_ && ctx.category && QString::fromLatin1(ctx.category) == QLatin1String("k9300.script"))
            lines_->append(msg);
    }
    // A single static pointer means that only one capture can collect at a time.
    static inline QStringList *lines_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    bool was_ = true;
};
