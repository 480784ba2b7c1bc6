// Loading a drive into its slot: parameters with their selection lists, the
// parameter-group tree, monitors and alarms, and the progress of the load.
#include "DrvDatabase.h"
#include "DrvDatabaseSql.h"
#include "ParamPresentation.h"
#include "ParamValues.h"
#include "ScriptEngineChanges.h"
#include "StatusProgress.h"

#include <QRegularExpression>
#include <sqlite3.h>
#include <algorithm>

using namespace ddb;

namespace {

// A ControlDisp that shows the entry for at least one control method.
bool Has_Display_Class(const QString &controlDisp)
{
    // Scans for the first code unit that is a digit from '3' to '9' or an ASCII letter and returns
    // true there. Digits '0' to '2', punctuation and non-ASCII letters never count, so an empty
    // text or "012" gives false while "1A" gives true.
    for (QChar c : controlDisp) {
        const ushort u = c.unicode();
        if ((u >= '3' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            return true;
    }
    return false;
}

// Leading and trailing blanks and control characters removed.
QString Trim_Script(const QString &s)
{
    // Cuts every code unit up to 0x20 from both ends, so tabs, CR, LF and other control characters
    // go along with spaces; other Unicode blanks stay. A text made only of such units yields an
    // empty string.
    int b = 0, e = s.size();
    while (b < e && s[b].unicode() <= ' ')
        ++b;
    while (e > b && s[e - 1].unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

// The sort key of a selection row: its Val as a hexadecimal number.
bool Hex_Value(const QString &text, int64_t &v)
{
    // Base 16 is tried first, so every plain digit string is read as hexadecimal. "9" keys as 9,
    // "A" as 10 and "10" as 16, which puts "10" after "A". Base 10 is only a second try when base
    // 16 fails; when both fail, false is returned and v must not be used.
    bool ok = false;
    const QString t = text.trimmed();
    v = t.toLongLong(&ok, 16);
    if (!ok) // a decimal text that is no hexadecimal number ("-1")
        v = t.toLongLong(&ok, 10);
    return ok;
}

// The columns of the parameter rows a load reads, by position.
struct TParameterColumns {
    // Found stays false until the first row has been read; after that the indexes are reused for
    // every following row. KVADependent stays -1 when the table has no such column.
    bool Found = false;
    int ParameterID = -1, ParamName = -1, OperatorText = -1, UnitID = -1, CategoryName = -1,
        CategoryNameID = -1, Address = -1, NewAddress = -1, DependScript = -1, EditType = -1, Dispflg = -1,
        MinVal = -1, MaxVal = -1, UnitCoef = -1, Size = -1, LimitCheck = -1, DefVal = -1, ControlDisp = -1,
        DispType = -1, UnitDigit = -1, OffLineEdit = -1, UserConst = -1, fixed_id = -1, KVADependent = -1,
        Changeflg = -1, SelectID = -1;
    // Each index comes from the query's own column lookup. KVADependent is only looked up when the
    // caller has seen the column, and its value is only read under the same hasKva test.
    void Find(const TRawQuery &r, bool hasKva)
    {
        ParameterID = r.Column("ParameterID");
        ParamName = r.Column("ParamName");
        OperatorText = r.Column("OperatorText");
        UnitID = r.Column("UnitID");
        CategoryName = r.Column("CategoryName");
        CategoryNameID = r.Column("CategoryNameID");
        Address = r.Column("Address");
        NewAddress = r.Column("NewAddress");
        DependScript = r.Column("DependScript");
        EditType = r.Column("EditType");
        Dispflg = r.Column("Dispflg");
        MinVal = r.Column("MinVal");
        MaxVal = r.Column("MaxVal");
        UnitCoef = r.Column("UnitCoef");
        Size = r.Column("Size");
        LimitCheck = r.Column("LimitCheck");
        DefVal = r.Column("DefVal");
        ControlDisp = r.Column("ControlDisp");
        DispType = r.Column("DispType");
        UnitDigit = r.Column("UnitDigit");
        OffLineEdit = r.Column("OffLineEdit");
        UserConst = r.Column("UserConst");
        fixed_id = r.Column("fixed_id");
        KVADependent = hasKva ? r.Column("KVADependent") : -1;
        Changeflg = r.Column("Changeflg");
        SelectID = r.Column("SelectID");
        Found = true;
    }
};

// Derives from TDatabaseError, so Load_Parameter_Rows' handler reports it like any unreadable
// parameter row, naming the row and its code.
class TLoadError : public TDatabaseError {
public:
    using TDatabaseError::TDatabaseError;
};

// A monitor or alarm row that cannot be read, with what the user is told:
// the row as a parameter row is named (its number in reading order and its
// code), with the table and the field.
class TRowError : public TDatabaseError {
public:
    // The field error's what() stays the exception message for the trace log, while Text is built
    // for the user. An empty code is shown as "?", any other code through Quoted_Text.
    TRowError(const QString &kind, int row, const QString &code, const QString &table, const TFieldError &e)
        : TDatabaseError(e.what()),
          Text(QStringLiteral("The drive data could not be loaded: %1 row %2 (%3) cannot be read (table %4, field %5).")
                   .arg(kind)
                   .arg(row)
                   .arg(code.isEmpty() ? QStringLiteral("?") : Quoted_Text(code), table,
                        QString::fromStdString(e.Field)))
    {
    }
    // Shown through Database_Message by Load_Drive_Parameters, which catches this type before the
    // general TDatabaseError.
    QString Text;
};

} // namespace

// ---------------------------------------------------------------------------
void TDDB::Start_Progress(int32_t n)
{
    // The range runs from the bar's current minimum to n steps above it, and the bar is put back
    // to that minimum. Progress_Position is not reset here, so callers set it to 0 before calling.
    IStatusWindow &w = Status_Window();
    const int minimum = w.Bar_Minimum();
    w.Set_Bar_Range(minimum, minimum + n);
    w.Set_Bar_Position(minimum);
    w.Repaint_Status();
}

// Sets an absolute position and repaints at once, unlike Step_Progress.
void TDDB::Set_Progress(int32_t position)
{
    IStatusWindow &w = Status_Window();
    w.Set_Bar_Position(position);
    w.Repaint_Status();
}

// Advances the counter shared by every loading phase and sets the bar to it without a repaint,
// which keeps the per-row cost low.
void TDDB::Step_Progress()
{
    ++Progress_Position;
    Status_Window().Set_Bar_Position(Progress_Position);
}

// ---------------------------------------------------------------------------
bool TDDB::Create_Drive_Data(int32_t slot, bool show)
{
    // Lets pending UI events run before the slot is looked up and possibly loaded for a long time.
    Process_Messages();
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d)
        return false;
    const Drive_Series_Rec *series = Series_List[d->SeriesIndex];
    const Inverter_Flash_Version_Rec *version = series ? series->Versions[d->VersionIndex] : nullptr;
    // An index above its list's count is refused even when the list still holds an entry at that
    // position.
    if (!series || !version || d->SeriesIndex > Series_Count || d->VersionIndex > series->VersionCount)
        return false;
    // The table names must be set first: both the existence check and every builder read them from
    // the slot.
    Set_Table_Names(slot, series->SeriesName, series->InverterID, version->Version);
    IStatusWindow &w = Status_Window();

    // When the per-version tables are already in the cache, nothing is built; the status window is
    // only shown when asked for and not already visible, and it is hidden again whatever the load
    // returns.
    if (Drive_Tables_Exist(slot)) {
        if (show && !w.Status_Visible())
            w.Show_Status();
        const bool ok = Load_Drive_Parameters(slot);
        w.Hide_Status();
        return ok;
    }

    // Removes whatever a failed earlier build left, so the builders start from an empty set.
    Drop_Drive_Tables(slot);
    // The chain lists the versions whose rows make up this version's tables; the builders rely on
    // it being complete.
    if (!Build_Version_Chain(slot, version->Version, series->VersionCount, series->Versions)) {
        Database_Message(QStringLiteral("The drive database is unusable: the software versions of %1 %2 "
                                        "form a loop or a line of more than 100 versions.")
                             .arg(Quoted_Text(series->DisplayName), Quoted_Text(version->VersionText)));
        return false;
    }
    // Worked example: a chain of 3 versions gives 3 × 19 + 7 = 64 progress steps.
    Progress_Maximum = d->VersionChainCount * Version_Table_Count + 7;
    Progress_Position = 0;
    Start_Progress(Progress_Maximum);
    if (show) {
        w.Set_Status_Label(QStringLiteral("Please wait creating drive data..."));
        w.Set_Popup_Parent(TStatusOwner::MainWindow);
        w.Show_Status();
    }
    // Lets the status window paint before the first statement of the build.
    Process_Messages();
    bool ok = true;
    // One transaction for the whole build: the cache is written once, not
    // once per statement. A failing statement undoes only itself, and what
    // was built stays, as the next attempt rebuilds an incomplete set.
    QSqlQuery(Connection()).exec(QStringLiteral("BEGIN"));
    try {
        // Each builder is called before `&& ok` is tested, so every later table is still built
        // after an earlier one fails, and ok ends up false if any of them failed.
        ok = Build_Parameter_Tables(slot) && ok;
        ok = Build_ParamEditCheck_Table(slot) && ok;
        ok = Build_Alarm_Tables(slot) && ok;
        ok = Build_ChangeParamVal_Table(slot) && ok;
        ok = Build_Func_Tables(slot) && ok;
        ok = Build_Monitor_Tables(slot) && ok;
        ok = Build_InvForm_Table(slot) && ok;
    } catch (const TDatabaseError &e) {
        qCInfo(lcTrace).noquote() << "building the drive tables:" << e.what();
        Database_Message(QStringLiteral("Database unavailable!"));
        ok = false;
    }
    // COMMIT runs on success and on failure alike, so the transaction opened above never stays
    // open.
    QSqlQuery(Connection()).exec(QStringLiteral("COMMIT"));
    // Drops the remembered schema-qualified names, so later lookups are made against the tables
    // that exist now.
    qualified_.clear();
    // The record is written only after a complete build, so a later attach never accepts a cache
    // that the record describes wrongly.
    if (ok)
        Record_Cache_Tables();
    if (ok)
        ok = Load_Drive_Parameters(slot);
    w.Hide_Status();
    w.Repaint_Status();
    Process_Messages();
    return ok;
}

// Clears only the per-drive record containers and counts; main and sub-group entries are
// overwritten from position 1 by the next load, because their counts restart at 0. Always returns
// true.
bool TDDB::Free_Drive_Parameters(Drive_Prm_Array &drive)
{
    drive.Parameters.Clear();
    drive.Monitors.Clear();
    drive.Alarms.Clear();
    drive.GroupItems.Clear();
    drive.ParameterCount = drive.MonitorCount = drive.AlarmCount = drive.GroupItemCount = 0;
    drive.MainGroupCount = drive.SubGroupCount = 0;
    drive.UserParamCount = 0;
    return true;
}

bool TDDB::Load_Drive_Parameters(int32_t slot)
{
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d)
        return false;
    const Drive_Series_Rec *series = Series_List[d->SeriesIndex];
    if (!series)
        return false;
    // The slot remembers which database file and name it was loaded from.
    d->DatabaseFile = Active_Database;
    d->DatabaseName = Active_Database_Name;
    Free_Drive_Parameters(*d);
    // The old lists are freed and the slot record reset before any row is read, so a failed load
    // leaves no parameters from an earlier drive.
    Reset_Drive_Record(slot);

    // A parameter that cannot be read fails the whole load: a drive with a
    // silently shortened parameter list must not look loaded.
    if (!Load_Parameter_Rows(slot, *d, *series))
        return false;
    // Groups, monitors and alarms come after the parameters: groups are built from the parameters'
    // codes, and monitors link their tags to parameter indexes.
    try {
        Build_Parameter_Groups(slot, *d, *series);
        Load_Monitors(*d, *series);
        Load_Alarms(*d, *series);
        Process_Messages();
    } catch (const TRowError &e) {
        qCInfo(lcTrace).noquote() << "loading the drive:" << e.what();
        Database_Message(e.Text);
        return false;
    } catch (const TDatabaseError &e) {
        qCInfo(lcTrace).noquote() << "loading the drive:" << e.what();
        Database_Message(QStringLiteral("Database unavailable!"));
        return false;
    }
    // Runs after all rows are read, so the identity values replace the table defaults of those
    // three parameters.
    Set_Identity_Parameters(*d, *series);
    Process_Messages();
    // Every parameter starts as if the drive held its committed default; for the initialization
    // mode parameter that is already the mode's VerMin, set just above.
    for (int i = 1; i <= d->ParameterCount; ++i) {
        PRM_Rec &p = *d->Parameters[i];
        p.DriveVal = p.DefVal.Committed;
        p.ReadVal = 0;
        p.CompareVal = p.DefVal.Committed;
    }
    // Only the low 16 bits of the series' script status value are used as the script progress
    // maximum.
    frmScriptEngineChanges.ProgressMaximum = static_cast<uint16_t>(series->NOC_InitModeScript_Status & 0xFFFF);
    const int32_t trigger = d->ResetTriggerParam();
    // With no reset trigger parameter in the drive, no dependency script runs at load.
    if (const PRM_Rec *t = d->Parameter(trigger))
        frmScriptEngineChanges.Process_Dependencies(slot, *d, trigger, t->Value.Committed, 2,
                                                    QStringLiteral("Please wait processing dependencies..."));
    // Built last, after the scripts have had their chance to change values.
    Build_User_Parameter_List(*d);
    Process_Messages();
    return true;
}

bool TDDB::Load_Parameter_Rows(int32_t slot, Drive_Prm_Array &drive, const Drive_Series_Rec &series)
{
    IStatusWindow &w = Status_Window();
    w.Set_Status_Label(QStringLiteral("Please wait initializing program for use with the ") + series.DisplayName +
                       QStringLiteral("..."));
    w.Repaint_Status();
    // The table name is schema-qualified through Version_Table, so it resolves to the cache copy.
    const QString table = Version_Table(drive, tbParameter);
    int row = 0;
    QString constant;
    try {
        // The row count only sizes the progress bar; a table with no rows gives 0.
        QSqlQuery c = Open_Query(Connection(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        const int count = c.next() ? c.value(0).toInt() : 0;
        Progress_Position = 0;
        Start_Progress(count);
        Step_Progress();
        // Sorting by code without regard to case puts parameters of one code prefix next to each
        // other; both group phases depend on that order, since they react to changes from one row
        // to the next.
        TRawQuery r(Connection(), QStringLiteral("SELECT * FROM %1 ORDER BY Constant COLLATE NOCASE").arg(table));
        const bool hasKva = r.Has("KVADependent");
        // The columns are found once, at the first row read (a missing one
        // fails that row, naming its code when it has one, as reading it would).
        int constantColumn = -1;
        TParameterColumns cols;
        while (r.Next()) {
            ++row;
            Step_Progress();
            // Rows beyond MaxParameters are still read and counted for progress, but they are
            // dropped.
            if (drive.ParameterCount >= Drive_Prm_Array::MaxParameters)
                continue;
            // The Constant column is found on the first row kept. Its text is read before any
            // other field, so an error in a later field of the row can name the code.
            if (constantColumn < 0)
                constantColumn = r.Column("Constant");
            constant = r.Text(constantColumn);
            if (!cols.Found)
                cols.Find(r, hasKva);
            // Parameter indexes are 1-based and follow the sorted order of the rows.
            const int idx = drive.ParameterCount + 1;
            drive.Parameters.Set(idx, std::make_unique<PRM_Rec>());
            PRM_Rec &p = *drive.Parameters[idx];
            // The count includes the new record before its fields are read.
            drive.ParameterCount = idx;
            p.ParameterID = r.Int(cols.ParameterID);
            p.Constant = constant;
            p.ParamName = r.Text(cols.ParamName);
            p.OperatorText = r.Text(cols.OperatorText);
            Init_Scriptable_Integer(p.UnitID, r.Int(cols.UnitID));
            Apply_Unit_Data(drive, idx, 1);
            p.CategoryName = r.Text(cols.CategoryName);
            p.CategoryNameID = r.Int(cols.CategoryNameID);
            p.Address = r.Int(cols.Address);
            p.NewAddress = r.Int(cols.NewAddress);
            // A script that is only blanks counts as no script, and HasScript stays 0.
            p.DependScript = Trim_Script(r.Text(cols.DependScript));
            p.HasScript = p.DependScript.isEmpty() ? 0 : 1;
            Init_Scriptable_Integer(p.Selection.Count, 0);
            p.Selection.ValuesOutsideList = 0;
            p.EditType = r.Int(cols.EditType);
            p.Dispflg = r.Int(cols.Dispflg);
            Init_Scriptable_Integer(p.MinVal, r.Int(cols.MinVal));
            Init_Scriptable_Integer(p.MaxVal, r.Int(cols.MaxVal));
            Init_Scriptable_Float(p.UnitCoef, r.Float(cols.UnitCoef));
            p.Size = r.Int(cols.Size);
            p.LimitCheck = r.Int(cols.LimitCheck);
            // The table default seeds DefVal, PrevVal and Value alike, so a fresh parameter reads
            // as unchanged.
            const int32_t def = r.Int(cols.DefVal);
            Init_Scriptable_Integer(p.DefVal, def);
            Init_Scriptable_Integer(p.PrevVal, def);
            Init_Scriptable_Integer(p.Value, def);
            p.NonDefault = 0;
            p.ControlDisp = r.Text(cols.ControlDisp);
            Init_Scriptable_Integer(p.DispType, r.Int(cols.DispType));
            // The scriptable display flag starts from the table's Dispflg.
            Init_Scriptable_Integer(p.DisplayFlag, p.Dispflg);
            Init_Scriptable_Integer(p.UnitDigit, r.Int(cols.UnitDigit));
            p.OfflineEdit = r.Int(cols.OffLineEdit);
            p.UserConst = r.Int(cols.UserConst);
            p.fixed_id = r.Int(cols.fixed_id);
            // Only a stored 1 marks the parameter as KVA-dependent, and it is kept as 2; any other
            // value, or a table without the column, gives 0.
            p.KVADependent = (hasKva && r.Int(cols.KVADependent) == 1) ? 2 : 0;
            p.Changeflg = r.Int(cols.Changeflg);
            Init_Scriptable_Integer(p.SelectID, r.Int(cols.SelectID));

            // Lets the drive find its special parameters by fixed_id.
            drive.Set_Special_Position(p.fixed_id, idx);
            // Selection rows load in mode 1 for a positive SelectID; a selection error throws into
            // the handler below and fails the whole load.
            if (Get_Scriptable_Integer(p.SelectID, 1) >= 1)
                Load_Selection_Rows(drive, idx, 1);
            p.GroupItem = p.GroupID = p.Grouped = -1;
            // Only five-character codes with a display class get a code letter, digit and number;
            // all others keep '-' and can neither be seen nor edited.
            const bool shown = p.Constant.size() == 5 && Has_Display_Class(p.ControlDisp);
            if (shown && p.OfflineEdit == 1) {
                bool ok = false;
                // Characters 3 and 4 are read as a decimal number: "A1-02" gives letter 'A', digit
                // '1' and number 2. A non-digit there aborts the load through TLoadError.
                const int number = p.Constant.mid(3, 2).toInt(&ok, 10);
                if (!ok)
                    throw TLoadError("the code has no number");
                p.CodeLetter = p.Constant[0];
                p.CodeDigit = p.Constant[1];
                p.CodeNumber = static_cast<int16_t>(number);
                p.Available = p.Editable = 1;
            } else {
                p.CodeLetter = p.CodeDigit = QLatin1Char('-');
                p.CodeNumber = 0;
                p.Available = p.Editable = 0;
            }
            // RowChanged follows shown alone, whatever OfflineEdit holds.
            p.RowChanged = shown ? 1 : 0;
        }
    } catch (const TDatabaseError &e) {
        // row counts every row read, dropped ones included, and constant holds the code of the
        // last row whose code was read.
        qCInfo(lcTrace).noquote() << "parameter row" << row << constant << e.what();
        Database_Message(QStringLiteral("The drive data could not be loaded: parameter row %1 (%2) cannot be read.")
                             .arg(row)
                             .arg(constant.isEmpty() ? QStringLiteral("?") : Quoted_Text(constant)));
        return false;
    }
    (void)slot;
    return true;
}

void TDDB::Build_Parameter_Groups(int32_t slot, Drive_Prm_Array &drive, const Drive_Series_Rec &series)
{
    IStatusWindow &w = Status_Window();
    const Inverter_Flash_Version_Rec *version = series.Versions[drive.VersionIndex];
    // Without a version record in the list, the drive's version text read as a number is used for
    // the category lookups.
    const int32_t versionNumber = version ? version->Version : drive.VersionText.toInt();

    // Phase 1: main groups, one per change of category and code letter.
    w.Set_Status_Label(QStringLiteral("Building parameter groups, phase 1 of 2..."));
    Progress_Position = 0;
    Start_Progress(drive.ParameterCount);
    int32_t lastId = -1;
    QChar lastLetter;
    for (int i = 1; i <= drive.ParameterCount; ++i) {
        PRM_Rec &p = *drive.Parameters[i];
        if (p.CodeLetter != QLatin1Char('-')) {
            // A main group starts only when both the category id and the code letter differ from
            // the last group started, and the id is not 0. For example, A1 in category 5 starts
            // one; A2 in category 6 does not, since the letter is the same; B1 in category 6 does,
            // since 6 differs from 5 and B from A.
            if (p.CategoryNameID != lastId && p.CodeLetter != lastLetter && p.CategoryNameID != 0) {
                lastId = p.CategoryNameID;
                lastLetter = p.CodeLetter;
                bool known = false;
                // A category id already among the main groups is not added again.
                for (int g = 1; g <= drive.MainGroupCount && !known; ++g)
                    known = drive.MainGroups.At(g)->ID == p.CategoryNameID;
                if (!known && drive.MainGroupCount < Sorted_Parameter_Group_Series::High)
                    drive.MainGroups.Put(++drive.MainGroupCount, {p.CategoryNameID, p.CategoryName});
            }
            // Every parameter with a code is marked grouped, whether or not it started a group.
            p.Grouped = 1;
        }
        Step_Progress();
    }

    // The tree: root, one item per main group, then "Modified Parameters".
    auto add = [&drive](Parameter_Group_Item item) -> int {
        if (drive.GroupItemCount >= Drive_Prm_Array::MaxGroupItems)
            return -1;
        const int idx = ++drive.GroupItemCount;
        item.Built = 1;
        drive.GroupItems.Set(idx, std::make_unique<Parameter_Group_Item>(std::move(item)));
        return idx;
    };
    // The root is always item 1 with ID 1, and every main group names it as parent.
    Parameter_Group_Item root;
    root.Name = QStringLiteral("Parameter Groups ") + series.DisplayName;
    root.ID = 1;
    root.ParentID = 0;
    root.IsRoot = 1;
    add(root);
    // Leaves room for the root, so main groups past the item capacity get no tree item.
    const int mainItems = std::min(drive.MainGroupCount, Drive_Prm_Array::MaxGroupItems - 1);
    for (int g = 1; g <= mainItems; ++g) {
        Parameter_Group_Item item;
        item.Name = drive.MainGroups.At(g)->Name;
        // ID equals the position the item will take, so phase 2 can scan the main group items by
        // position.
        item.ID = drive.GroupItemCount + 1;
        item.ParentID = 1;
        item.IsMainGroup = 1;
        item.ParentName = root.Name;
        add(item);
    }
    {
        Parameter_Group_Item item;
        item.Name = QStringLiteral("Modified Parameters");
        // This node has a fixed ID and sits right after the main groups.
        item.ID = MODIFIED_PARAMETERS_NODE;
        item.ParentID = 1;
        item.IsMainGroup = 1;
        item.ParentName = root.Name;
        add(item);
    }

    // Phase 2: sub-groups by the two code letters, under the main group
    // whose name begins with the first letter.
    w.Set_Status_Label(QStringLiteral("Building parameter groups, phase 2 of 2..."));
    Progress_Position = 0;
    Start_Progress(drive.ParameterCount);
    QString lastKey;
    bool haveKey = false;
    int32_t currentItem = -1, currentMain = -1;
    QHash<QString, std::pair<int32_t, int32_t>> keyItems; // key -> (item, main id)
    for (int i = 1; i <= drive.ParameterCount; ++i) {
        PRM_Rec &p = *drive.Parameters[i];
        const bool mapped = p.CodeLetter != QLatin1Char('-');
        const QString key = QString(p.CodeLetter) + p.CodeDigit;
        // A new sub-group key is looked at only when the two code characters change from the
        // previous coded row and the category id is not 0; rows of the same key just join the
        // current item.
        if (mapped && (!haveKey || key != lastKey) && p.CategoryNameID != 0) {
            lastKey = key;
            haveKey = true;
            // Sorted codes keep a key together, but a key that comes back later joins the item
            // made when it was first seen, not a new one.
            if (auto it = keyItems.constFind(key); it != keyItems.constEnd()) {
                // A key seen before joins the item made for its first occurrence.
                currentItem = it->first;
                currentMain = it->second;
            } else if (drive.SubGroupCount < Sorted_Parameter_Group_Series::High) {
                // Once the sub-group list has reached its High limit, new keys get no item, and
                // their parameters keep -1 below.
                drive.SubGroups.Put(++drive.SubGroupCount, {p.CategoryNameID, key});
                const Parameter_Group_Item *main = nullptr;
                // Positions 2 to MainGroupCount + 1 are the main group items added above. The
                // first one whose name starts with the key's letter, in either case, becomes the
                // parent: key "B1" goes under the first main group named "B…" or "b…".
                for (int g = 2; g <= drive.MainGroupCount + 1 && !main; ++g) {
                    const Parameter_Group_Item *item = drive.GroupItems[g];
                    if (item && item->IsMainGroup && item->Name.startsWith(key[0], Qt::CaseInsensitive))
                        main = item;
                }
                Parameter_Group_Item item;
                // Fills the item's name and both operator texts from the category table, or from
                // the key itself when no row is found.
                Load_Category_Text(slot, series.InverterID, versionNumber, key, item.Name, item.OperatorTextGroup,
                                   item.OperatorTextSubGroup);
                item.ID = drive.GroupItemCount + 1;
                if (main) {
                    item.ParentID = main->ID;
                    item.IsSubGroup = 1;
                    item.ParentName = main->Name;
                    item.ParentOperatorTextGroup = main->OperatorTextGroup;
                    item.ParentOperatorTextSubGroup = main->OperatorTextSubGroup;
                } else {
                    // No main group of its letter: a group of its own under
                    // the root, never the previous sub-group.
                    item.ParentID = 1;
                    item.IsMainGroup = 1;
                    item.ParentName = root.Name;
                }
                // A sub-group without a main group acts as its own main group, so its parameters
                // get its own ID as GroupID.
                const int32_t mainId = main ? main->ID : item.ID;
                const int idx = add(item);
                currentItem = idx;
                // When the tree is full, add returns -1 and the parameters of this key get -1 for
                // both values.
                currentMain = idx > 0 ? mainId : -1;
                keyItems.insert(key, {currentItem, currentMain});
            } else {
                currentItem = currentMain = -1;
            }
        }
        // Parameters without a code are never placed in the tree.
        if (mapped) {
            p.GroupItem = currentItem;
            p.GroupID = currentMain;
        } else {
            p.GroupItem = p.GroupID = -1;
        }
        Step_Progress();
    }
}

void TDDB::Load_Monitors(Drive_Prm_Array &drive, const Drive_Series_Rec &series)
{
    IStatusWindow &w = Status_Window();
    w.Set_Status_Label(QStringLiteral("Please wait initializing ") + series.DisplayName +
                       QStringLiteral(" user monitor data..."));
    w.Repaint_Status();
    const QString table = Version_Table(drive, tbMonitor);
    QSqlQuery c = Open_Query(Connection(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    Progress_Position = 0;
    // The row count only sizes the progress bar; 0 when the count query returns no row.
    Start_Progress(c.next() ? c.value(0).toInt() : 0);
    Step_Progress();

    QHash<QString, int32_t> byCode; // upper-cased Constant -> first parameter
    // Walking from the last parameter to the first lets the lowest index overwrite any later
    // parameter with the same upper-cased code.
    for (int i = drive.ParameterCount; i >= 1; --i)
        byCode.insert(drive.Parameters[i]->Constant.toUpper(), i);
    // Returns 0 for an empty tag or a code no parameter has; since parameter indexes start at 1, 0
    // means no link.
    auto link = [&byCode](const QString &tag) { return tag.isEmpty() ? 0 : byCode.value(tag.toUpper(), 0); };
    // Matches codes such as "U1-05": 'U', a digit from 1 to 9, '-', and two digits.
    static const QRegularExpression code(QStringLiteral("^U[1-9]-[0-9][0-9]$"));

    // Within one code, MonitorID fixes the order of the rows.
    TRawQuery r(Connection(), QStringLiteral("SELECT * FROM %1 ORDER BY [Constant] COLLATE NOCASE, [MonitorID]").arg(table));
    // A field that cannot be read fails the load naming the row, as a
    // parameter row does.
    int row = 0;
    QString constant;
    try {
        while (r.Next()) {
            ++row;
            Step_Progress();
            // Monitors beyond MaxMonitors are read for progress but dropped.
            if (drive.MonitorCount >= Drive_Prm_Array::MaxMonitors)
                continue;
            const int idx = drive.MonitorCount + 1;
            drive.Monitors.Set(idx, std::make_unique<MON_Rec>());
            MON_Rec &m = *drive.Monitors[idx];
            drive.MonitorCount = idx;
            // A monitor's number is its 1-based position in the sorted order.
            m.MonitorNo = idx;
            // The code is kept before the other fields are read, so a field error names it.
            constant = r.Text("Constant");
            m.Constant = constant;
            m.MonName = r.Text("MonName");
            m.OperatorText = r.Text("OperatorText");
            m.UnitName = r.Text("UnitName");
            m.GroupID = m.GroupID2 = r.Int("GroupID");
            m.fixed_id = r.Int("fixed_id");
            m.BitPosition = r.Int("BitPosition");
            Init_Scriptable_Integer(m.UnitID, r.Int("UnitID"));
            m.PrmUnitID = r.Int("PrmUnitID");
            m.Address = r.Int("Address");
            m.NewAddress = r.Int("NewAddress");
            m.EditType = r.Int("EditType");
            Init_Scriptable_Float(m.UnitCoef, r.Float("UnitCoef"));
            m.Size = r.Int("Size");
            m.MinTag = r.Text("MinTag");
            m.MaxTag = r.Text("MaxTag");
            m.MaxActualTag = r.Text("MaxActualTag");
            m.MinRange = r.Int("MinRange");
            m.MaxRange = r.Int("MaxRange");
            m.ControlDisp = r.Text("ControlDisp");
            m.DispType = r.Int("DispType");
            Init_Scriptable_Integer(m.UnitDigit, r.Int("UnitDigit"));
            drive.Set_Monitor_Position(m.fixed_id, idx);
            m.MinTagIndex = link(m.MinTag);
            m.MaxTagIndex = link(m.MaxTag);
            m.MaxActualTagIndex = link(m.MaxActualTag);
            // A monitor with no limits and no tags gets a default range: 0 to 1 for DispType 6, 0
            // to 1000 for any other.
            if (m.MinRange == 0 && m.MaxRange == 0 && m.MinTag.isEmpty() && m.MaxTag.isEmpty() && m.MaxActualTag.isEmpty())
                m.MaxRange = m.DispType == 6 ? 1 : 1000;
            // For "U1-05" this gives digit '1' and number 5; the regular expression ensures the
            // two digits parse.
            if (code.match(m.Constant).hasMatch() && Has_Display_Class(m.ControlDisp)) {
                m.CodeLetter = QLatin1Char('U');
                m.CodeDigit = m.Constant[1];
                m.CodeNumber = static_cast<int16_t>(m.Constant.mid(3, 2).toInt());
                m.Available = m.Available2 = 1;
            } else {
                m.CodeLetter = m.CodeDigit = QLatin1Char('-');
                m.CodeNumber = 0;
                m.Available = m.Available2 = 0;
            }
        }
    } catch (const TFieldError &e) {
        // Field errors become row errors carrying the table name and the row's code.
        throw TRowError(QStringLiteral("monitor"), row, constant, drive.TableNames[tbMonitor], e);
    }
}

void TDDB::Load_Alarms(Drive_Prm_Array &drive, const Drive_Series_Rec &series)
{
    IStatusWindow &w = Status_Window();
    w.Set_Status_Label(QStringLiteral("Please wait initializing ") + series.DisplayName +
                       QStringLiteral(" fault and alarm data..."));
    w.Repaint_Status();
    QSqlQuery q = Open_Query(Connection(),
                             QStringLiteral("SELECT * FROM %1 ORDER BY [AlarmID]").arg(Version_Table(drive, tbAlarm)));
    TRow r(q);
    int row = 0;
    while (q.next()) {
        ++row;
        if (drive.AlarmCount >= Drive_Prm_Array::MaxAlarms)
            continue;
        auto a = std::make_unique<ALARM_Rec>();
        // AlarmCode is read first, so a bad AlarmID can name the alarm's code.
        a->AlarmCode = r.Text("AlarmCode");
        try {
            // Only a failing AlarmID read is turned into a TRowError here.
            a->AlarmID = r.Int("AlarmID");
        } catch (const TFieldError &e) {
            throw TRowError(QStringLiteral("alarm"), row, a->AlarmCode, drive.TableNames[tbAlarm], e);
        }
        a->AlarmName = r.Text("AlarmName");
        // The count rises only when an alarm is stored, so Alarms stays dense from 1.
        drive.Alarms.Set(++drive.AlarmCount, std::move(a));
    }
}

void TDDB::Set_Identity_Parameters(Drive_Prm_Array &drive, const Drive_Series_Rec &series)
{
    // The initialization mode also sets DefVal, so both the load's reset values and
    // Restore_Default_Values follow the mode.
    if (PRM_Rec *p = drive.Parameter(drive.InitModeParam())) {
        if (const Inverter_Initmode_Rec *m = series.InitModes[drive.InitModeIndex]) {
            Init_Scriptable_Integer(p->Value, m->VerMin);
            Init_Scriptable_Integer(p->DefVal, m->VerMin);
        }
    }
    // Control method and model change only Value; their DefVal remains the table's default.
    if (PRM_Rec *p = drive.Parameter(drive.ControlMethodParam()))
        if (const Inverter_Control_Method_Rec *c = series.ControlMethods[drive.ControlMethodIndex])
            Init_Scriptable_Integer(p->Value, c->DataValue);
    // Nothing changes when the slot's indexes have no entry in the series lists.
    if (PRM_Rec *p = drive.Parameter(drive.ModelParam()))
        if (const Inverter_Flash_Version_Rec *v = series.Versions[drive.VersionIndex])
            if (const Inverter_Model_Rec *m = v->Models[drive.ModelIndex])
                Init_Scriptable_Integer(p->Value, m->kVAval);
}

// ---------------------------------------------------------------------------
QString TDDB::Version_Table(const Drive_Prm_Array &drive, int kind)
{
    // Turns the slot's bare table name into the schema-qualified name used in the SQL.
    return Qualified_Table(drive.TableNames[kind]);
}

bool TDDB::Load_Parameter_Selection(int32_t slot, int32_t index, int mode)
{
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d)
        return false;
    return Load_Selection_List(*d, index, mode);
}

bool TDDB::Load_Selection_List(int32_t slot, Drive_Prm_Array &drive, int32_t index, int mode)
{
    (void)slot;
    return Load_Selection_List(drive, index, mode);
}

// Turns any database error into the general message and false, so callers outside a load never see
// the exception.
bool TDDB::Load_Selection_List(Drive_Prm_Array &drive, int32_t index, int mode)
{
    try {
        return Load_Selection_Rows(drive, index, mode);
    } catch (const TDatabaseError &e) {
        qCInfo(lcTrace).noquote() << "selection list:" << e.what();
        Database_Message(QStringLiteral("Database unavailable!"));
        return false;
    }
}

bool TDDB::Load_Selection_Rows(Drive_Prm_Array &drive, int32_t index, int mode)
{
    // An index with no parameter leaves the selection untouched.
    PRM_Rec *p = drive.Parameter(index);
    if (!p)
        return false;
    // mode picks which scriptable copy of SelectID and of the entries is read and written.
    const int32_t selectId = Get_Scriptable_Integer(p->SelectID, mode);
    if (selectId < 1)
        return false;
    SelectionPrm &sel = p->Selection;
    // Clears this mode's old entries, up to capacity, so values from an earlier list never survive
    // past the new count.
    const int used = std::min(Get_Scriptable_Integer(sel.Count, mode), SelectionPrm::Capacity);
    for (int i = 1; i <= used; ++i) {
        Selection_Entry *e = sel.Entry(i);
        Set_Scriptable_String(e->SelectName, mode, QString());
        Set_Scriptable_String(e->OperatorText, mode, QString());
        Set_Scriptable_String(e->ControlDisp, mode, QString());
        Set_Scriptable_Integer(e->Value, mode, 0);
    }

    struct TSelectRow {
        int64_t key;
        int32_t action;
        QString val, name, operatorText, controlDisp;
    };
    std::vector<TSelectRow> rows;
    {
        // The SQL text depends only on the drive's table, so a single prepared query serves every
        // parameter of one load.
        const QString sql = QStringLiteral("SELECT * FROM %1 WHERE SelectID = ? ORDER BY [SelectID]")
                                .arg(Version_Table(drive, tbParamSelect));
        // A different table, or no query yet, means a new prepare.
        if (!selectionQuery_ || selectionSql_ != sql) {
            Forget_Prepared_Queries();
            selectionQuery_ = std::make_unique<TRawQuery>(Connection(), sql);
            selectionSql_ = sql;
        }
        TRawQuery &r = *selectionQuery_;
        try {
            r.Bind(1, selectId);
        } catch (const TDatabaseError &) {
            // A failed bind discards the prepared query, so the next call prepares it again rather
            // than reusing it.
            Forget_Prepared_Queries();
            throw;
        }
        while (r.Next()) {
            TSelectRow row;
            row.val = r.Text("Val");
            // A row whose Val cannot be read as a number aborts the whole list.
            if (!Hex_Value(row.val, row.key))
                throw TDatabaseError("selection value is no number: " + row.val.toStdString());
            row.action = r.Int("ActionType");
            row.name = r.Text("SelectName");
            row.operatorText = r.Text("OperatorText");
            row.controlDisp = r.Text("ControlDisp");
            rows.push_back(std::move(row));
        }
    }
    // In the order of the values read as hexadecimal numbers; equal values
    // keep the table's order.
    std::stable_sort(rows.begin(), rows.end(), [](const TSelectRow &a, const TSelectRow &b) { return a.key < b.key; });

    sel.ValuesOutsideList = 0;
    // DispType 5, or any value ending in 005 such as 1005, makes the values read as hexadecimal;
    // every other type reads them as decimal.
    const bool hex = Get_Scriptable_Integer(p->DispType, 1) % 1000 == 5;
    const int32_t minVal = Get_Scriptable_Integer(p->MinVal, 1);
    const int32_t maxVal = Get_Scriptable_Integer(p->MaxVal, 1);
    int n = 0;
    for (const TSelectRow &row : rows) {
        // Action types 200 and 201 add no entry; they only mark that values outside the list are
        // allowed.
        if (row.action == 200 || row.action == 201) {
            sel.ValuesOutsideList = 1;
            continue;
        }
        bool ok = false;
        // In hexadecimal mode "1F" gives 31. In decimal mode the same text fails and throws, even
        // though it sorted fine by its hexadecimal key.
        const int32_t value = static_cast<int32_t>(row.val.trimmed().toLongLong(&ok, hex ? 16 : 10));
        if (!ok)
            throw TDatabaseError("selection value is no number: " + row.val.toStdString());
        // LimitCheck 1 keeps rows outside MinVal..MaxVal; rows past Capacity are dropped without
        // an error.
        if ((p->LimitCheck == 1 || (value >= minVal && value <= maxVal)) && n < SelectionPrm::Capacity) {
            Selection_Entry *e = sel.Entry(++n);
            Set_Scriptable_String(e->SelectName, mode, row.name);
            Set_Scriptable_String(e->OperatorText, mode, row.operatorText);
            Set_Scriptable_String(e->ControlDisp, mode, row.controlDisp);
            Set_Scriptable_Integer(e->Value, mode, value);
        }
    }
    Set_Scriptable_Integer(sel.Count, mode, n);
    return true;
}

const std::vector<TDDB::TCategoryRow> &TDDB::Category_Rows(int32_t inverterId)
{
    // The rows are kept for one inverter at a time; a different inverter id rereads the table.
    if (categoryRead_ && categoryInverter_ == inverterId)
        return categoryRows_;
    // The flag is cleared before the read, so a read that throws never leaves a partial list
    // marked as complete.
    categoryRead_ = false;
    categoryRows_.clear();
    // Read from the drive file's own schema, not from the cache.
    TRawQuery r(Connection(), QStringLiteral("SELECT * FROM main.StrCategory_Main WHERE InvID = ?"));
    r.Bind(1, inverterId);
    while (r.Next()) {
        TCategoryRow row;
        const QVariant version = r.Value("Version");
        // Only an integer or real Version counts; text or NULL leaves the row without a version,
        // and such a row can only be found by a unique key match.
        row.HasVersion = version.typeId() == QMetaType::LongLong || version.typeId() == QMetaType::Double;
        row.Version = row.HasVersion ? version.toDouble() : 0;
        const QVariant key = r.Value("CategoryNameID");
        // Only a text key counts, and it is kept as UTF-8 bytes for the byte-wise comparison
        // below.
        row.HasKey = key.typeId() == QMetaType::QString;
        row.Key = row.HasKey ? key.toString().toUtf8() : QByteArray();
        row.Name = r.Text("DefLang");
        row.GroupText = r.Text("OperatorTextGroup");
        row.SubGroupText = r.Text("OperatorTextSubGroup");
        categoryRows_.push_back(std::move(row));
    }
    categoryInverter_ = inverterId;
    categoryRead_ = true;
    return categoryRows_;
}

bool TDDB::Load_Category_Text(int32_t slot, int32_t inverterId, int32_t version, const QString &key, QString &name,
                              QString &groupText, QString &subGroupText)
{
    (void)slot;
    // The key is compared without regard to the case of its ASCII letters,
    // as the drive database's text comparisons (COLLATE NOCASE) have always
    // been; the first row of the inverter's for a key found once, else the
    // first for the key at the version, else the key itself.
    const std::vector<TCategoryRow> &rows = Category_Rows(inverterId);
    const QByteArray k = key.toUtf8();
    auto matches = [&](const TCategoryRow &r) {
        // A null key never matches. The lengths must be equal, because sqlite3_strnicmp compares
        // only k.size() bytes; "a1" matches "A1".
        return !key.isNull() && r.HasKey && r.Key.size() == k.size() &&
               sqlite3_strnicmp(r.Key.constData(), k.constData(), static_cast<int>(k.size())) == 0;
    };
    const TCategoryRow *first = nullptr;
    int found = 0;
    // found counts every matching row, while first keeps the first of them.
    for (const TCategoryRow &r : rows)
        if (matches(r) && ++found == 1)
            first = &r;
    // With no match or several, the first row whose version equals the drive's is searched for
    // instead; a key seen once is used whatever its version.
    if (found != 1) {
        first = nullptr;
        for (const TCategoryRow &r : rows)
            if (r.HasVersion && r.Version == version && matches(r)) {
                first = &r;
                break;
            }
    }
    if (first) {
        name = first->Name;
        groupText = first->GroupText;
        subGroupText = first->SubGroupText;
    } else {
        // Without a row, the key itself stands for the name and both operator texts.
        name = groupText = subGroupText = key;
    }
    // Always succeeds; a read error of the table comes out of Category_Rows as an exception.
    return true;
}
