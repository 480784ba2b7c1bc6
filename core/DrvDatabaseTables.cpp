// Per-version tables of a drive: a copy of each source table with the delta
// rows of every version of the drive's line applied in turn, then names,
// units and help paths joined in. They are built in the cache database.
#include "DrvDatabase.h"
#include "DrvDatabaseSql.h"

#include <QRegularExpression>
#include <QSet>

using namespace ddb;

namespace {

// How the ChangeType 3 rows of a kind are applied. rmKeySet deletes with one IN subquery on the
// first key column only. rmRowByRow reads each delete row and removes the target rows that match
// it on every key column.
enum TRemove { rmKeySet, rmRowByRow };

// One per-version kind. Its source table is copied into the cache. Then, for each chain version,
// the delta rows for this InverterID and Version are applied: ChangeType 1 updates the change
// columns, 2 inserts the add columns, and 3 removes rows as remove says.
struct TKind {
    // The tb constant that Kind() searches for and that indexes the drive's TableNames.
    int table;          // per-version table
    const char *suffix; // kind name
    bool global;        // copied from the global table of that name, else <SeriesName>_<kind>
    // Table in main that holds the delta rows of every version. Each statement filters it on
    // ChangeType, InverterID and Version.
    const char *delta;
    // Columns that match a delta row to a target row in Change. They are also the delete keys in
    // Remove unless the caller passes others.
    QStringList keys;
    QStringList change; // columns set by ChangeType 1 (none: no change statement)
    QStringList add;    // columns inserted by ChangeType 2
    // Chooses between the single IN delete and the per-row deletes in TDDBTableBuilder::Remove.
    TRemove remove;
};

// A declared column type as SQLite writes type names: words, optionally one
// or two signed numbers in parentheses ("INTEGER", "VARCHAR(20)",
// "DECIMAL(10, 2)"). Anything else read from a drive database (a type that
// closes the column list and opens others) is left out: the column is made
// without a declared type and keeps the values as they are.
QString Column_Type(const QString &declared)
{
    // Static, so it is compiled once. It is anchored at both ends, so the whole declared text must
    // match. A trailing ") , x TEXT" therefore fails.
    static const QRegularExpression valid(QStringLiteral(
        R"(^[A-Za-z_][A-Za-z0-9_]*(?: [A-Za-z_][A-Za-z0-9_]*)*)"
        R"((?: ?\( *[+-]?[0-9]+(?:\.[0-9]+)? *(?:, *[+-]?[0-9]+(?:\.[0-9]+)? *)?\))?$)"));
    // An empty declared type is kept as it is and gives a column with no declared type, just as a
    // rejected one does.
    if (declared.isEmpty() || valid.match(declared).hasMatch())
        return declared;
    qCInfo(lcTrace).noquote() << "column type left out:" << declared;
    return QString();
}

// Splits a comma list as written. Spaces are not trimmed, so the lists below are written without
// spaces after commas. SkipEmptyParts makes an empty string give an empty list.
QStringList Cols(const char *list)
{
    return QString::fromLatin1(list).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Puts the key column first, then the rest. For example, With("AlarmNameID", Lang) gives
// AlarmNameID, DefLang, Lang1, the add columns of a text kind.
QStringList With(const char *first, const QStringList &rest)
{
    QStringList l{QLatin1String(first)};
    l += rest;
    return l;
}

// The two text columns of every Str kind. As change columns, they make ChangeType 1 replace both
// texts of a name.
const QStringList Lang = Cols("DefLang,Lang1");
// Columns a ChangeType 1 row overwrites in a Parameter row. The add list is ParameterID followed
// by these, so an added row carries the same columns.
const QStringList Param_Change = Cols("Constant,ParamNameID,CategoryNameID,SelectID,Address,size,MinVal,MaxVal,DefVal,"
                                      "UnitID,Changeflg,Dispflg,EditType,DispType,ControlDisp,PassEdit,OffLineEdit,"
                                      "UserConst,LimitCheck,DispMon,DispUser,MotorType,DependScript,HelpID,fixed_id");
const QStringList Select_Change =
    Cols("SelectID,SelectNameID,DispOrder,Val,MinVal,MaxVal,ActionType,ControlDisp,OffLineEdit,Key");
const QStringList Monitor_Change =
    Cols("Constant,MonNameID,GroupID,OnBitNameID,OffBitNameID,BitPosition,BitRange,AdrType,Address,size,UnitID,"
         "PrmUnitID,EditType,DispType,ControlDisp,Order,Order2,MotorType,HelpID,fixed_id");
const QStringList Visual_Change = Cols("TerminalID,ItemType,ItemRect_X,ItemRect_Y,ItemRect_CX,ItemRect_CY,NumberKind,"
                                       "TargetNumber,MultiStepPattern,MultiStepCondition,StringID1,String1,StringID2,"
                                       "String2,Notes");

// Finds the description of a per-version kind. Only the tb values listed here have one.
const TKind &Kind(int table)
{
    // Built on the first call. Each entry gives table, suffix, global, delta, keys, change, add
    // and remove, in TKind's order. ParamEditCheck has no change columns, so it gets no update.
    // InvForm adds InverterID, which is not among its keys or change columns.
    static const std::vector<TKind> kinds = {
        {tbStrAlarm, "StrAlarm", true, "FirmStrAlarm", Cols("AlarmNameID"), Lang, With("AlarmNameID", Lang), rmKeySet},
        {tbAlarm, "Alarm", false, "FirmAlarm", Cols("AlarmID,AlarmType"), Cols("AlarmNameID,AlarmCode,HelpID,fixed_id"),
         Cols("AlarmID,AlarmNameID,AlarmCode,AlarmType,HelpID,fixed_id"), rmRowByRow},
        {tbChangeParamVal, "ChangeParamVal", false, "FirmChangeParamVal", Cols("ID,GrpVal,SetVal,ParameterID"),
         Cols("MinVal,MaxVal,DefVal"), Cols("ID,GrpVal,SetVal,ParameterID,MinVal,MaxVal,DefVal"), rmRowByRow},
        {tbStrParameter, "StrParameter", true, "FirmStrParam", Cols("ParamNameID"), Lang, With("ParamNameID", Lang),
         rmKeySet},
        {tbStrParamSelect, "StrParamSelect", true, "FirmStrParamSelect", Cols("SelectNameID"), Lang,
         With("SelectNameID", Lang), rmKeySet},
        {tbParameter, "Parameter", false, "FirmParam", Cols("ParameterID"), Param_Change,
         With("ParameterID", Param_Change), rmKeySet},
        {tbParamSelect, "ParamSelect", false, "FirmParamSelect", Cols("ParamSelectID"), Select_Change,
         With("ParamSelectID", Select_Change), rmKeySet},
        {tbParamEditCheck, "ParamEditCheck", false, "FirmParamEditCheck", Cols("MenuID,DriveStatus,ParameterID"), {},
         Cols("MenuID,DriveStatus,ParameterID"), rmRowByRow},
        {tbStrFunc, "StrFunc", true, "FirmStrFunc", Cols("FuncNameID"), Lang, With("FuncNameID", Lang), rmKeySet},
        {tbFunc, "Func", false, "FirmFunc", Cols("FuncID"), Cols("FuncNameID,Useflg"), Cols("FuncID,FuncNameID,Useflg"),
         rmKeySet},
        {tbStrMonitor, "StrMonitor", true, "FirmStrMon", Cols("MonNameID"), Lang, With("MonNameID", Lang), rmKeySet},
        {tbStrMonBit, "StrMonBit", true, "FirmStrMonBit", Cols("BitNameID"), Lang, With("BitNameID", Lang), rmKeySet},
        {tbStrTerminal, "StrTerminal", true, "FirmStrTerminal", Cols("TerminalNameID"), Lang,
         With("TerminalNameID", Lang), rmKeySet},
        {tbStrVisualMonitor, "StrVisualMonitor", true, "FirmStrVisualMonitor", Cols("VisualMonStringID"), Lang,
         With("VisualMonStringID", Lang), rmKeySet},
        {tbMonitor, "Monitor", false, "FirmMon", Cols("MonitorID"), Monitor_Change, With("MonitorID", Monitor_Change),
         rmKeySet},
        {tbVisualMonItem, "VisualMonItem", false, "FirmVisualMonItem", Cols("ItemID"), Visual_Change,
         With("ItemID", Visual_Change), rmKeySet},
        {tbTerminal, "Terminal", false, "FirmTerminal", Cols("TerminalID"),
         Cols("TerminalNameID,TerminalName,ParameterNumber,MonitorNumber"),
         Cols("TerminalID,TerminalNameID,TerminalName,ParameterNumber,MonitorNumber"), rmKeySet},
        {tbMultiStepInfo, "MultiStepInfo", false, "FirmMultiStepInfo", Cols("MultiStepInfoID"),
         Cols("MultiStepKind,MultiStepValue"), Cols("MultiStepInfoID,MultiStepKind,MultiStepValue"), rmKeySet},
        {tbInvForm, "InvForm", false, "FirmInvForm", Cols("kVAval"), Cols("FormName,Capacity,Voltage"),
         Cols("InverterID,kVAval,FormName,Capacity,Voltage"), rmRowByRow},
    };
    // Linear search over the entries; the first entry with that table wins.
    for (const TKind &k : kinds)
        if (k.table == table)
            return k;
    // A base table or any other unlisted value has no kind. This is thrown as std::logic_error,
    // not as TDatabaseError.
    throw std::logic_error("unknown table kind");
}

// The per-version kinds in the order they are dropped.
constexpr int Drop_Order[Version_Table_Count] = {
    tbAlarm,          tbStrAlarm,  tbChangeParamVal, tbParameter,  tbParamSelect,   tbStrParameter,   tbStrParamSelect,
    tbParamEditCheck, tbStrFunc,   tbFunc,           tbInvForm,    tbMonitor,       tbStrMonitor,     tbStrMonBit,
    tbTerminal,       tbMultiStepInfo, tbVisualMonItem, tbStrTerminal, tbStrVisualMonitor};

// Suffix of a table name, shared by the base and per-version table of a kind. Set_Table_Names
// tells them apart by the prefix it puts in front.
const char *Kind_Name(int table)
{
    switch (table) {
    case tbBaseChangeParamVal: case tbChangeParamVal: return "ChangeParamVal";
    case tbBaseAlarm: case tbAlarm: return "Alarm";
    case tbStrAlarm: return "StrAlarm";
    case tbBaseFunc: case tbFunc: return "Func";
    case tbStrFunc: return "StrFunc";
    case tbBaseMonitor: case tbMonitor: return "Monitor";
    case tbStrMonitor: return "StrMonitor";
    case tbStrMonBit: return "StrMonBit";
    case tbBaseTerminal: case tbTerminal: return "Terminal";
    case tbBaseMultiStepInfo: case tbMultiStepInfo: return "MultiStepInfo";
    case tbBaseVisualMonItem: case tbVisualMonItem: return "VisualMonItem";
    case tbStrTerminal: return "StrTerminal";
    case tbStrVisualMonitor: return "StrVisualMonitor";
    case tbBaseInvForm: case tbInvForm: return "InvForm";
    case tbBaseParamEditCheck: case tbParamEditCheck: return "ParamEditCheck";
    case tbBaseParameter: case tbParameter: return "Parameter";
    case tbBaseParamSelect: case tbParamSelect: return "ParamSelect";
    case tbBaseStrParameter: case tbStrParameter: return "StrParameter";
    case tbBaseStrParamSelect: case tbStrParamSelect: return "StrParamSelect";
    }
    // An unlisted value gets no suffix, so its name ends in the underscore.
    return "";
}

} // namespace

// Builds the kinds of one drive; every statement goes through Execute_SQL.
class TDDBTableBuilder {
public:
    // Holds references only, so it must not outlive the TDDB or the drive's slot.
    TDDBTableBuilder(TDDB &ddb, Drive_Prm_Array &drive) : ddb_(ddb), d_(drive) {}

    // For example, a TableNames entry AB_12_Alarm gives cache."AB_12_Alarm". Every built table
    // lives in the attached cache schema.
    QString Target(int table) const { return QStringLiteral("cache.") + Quote(d_.TableNames[table]); }

    // Each Build_ method decides success on a different field: built, copied, lastEntry or
    // lastAdd.
    struct TResult {
        bool built = false;     // copy succeeded and some chain entry ran all its statements
        bool copied = false;
        bool lastEntry = false; // the last chain entry ran all its statements
        bool lastAdd = false;   // the last chain entry's add succeeded
    };

    // Copy of the source with its declared column types, so that integers
    // read back as integers and texts as texts.
    bool Copy(const TKind &k)
    {
        // Global kinds are read from main under the bare suffix, such as StrAlarm. The others are
        // read from the series' base table, such as AB_Alarm. Base_Of is evaluated only for
        // non-global kinds.
        const QString source = k.global ? QString::fromLatin1(k.suffix)
                                        : d_.TableNames[Base_Of(k.table)];
        QStringList defs, names;
        try {
            QSqlQuery q = Open_Query(ddb_.Connection(),
                                     QStringLiteral("SELECT name, type FROM pragma_table_info(?, 'main') ORDER BY cid"),
                                     {source});
            while (q.next()) {
                names << Quote(q.value(0).toString());
                // Each definition is the quoted name plus the checked type. For example, "Address"
                // INTEGER, or just "Address" when the type was rejected.
                defs << Quote(q.value(0).toString()) + QLatin1Char(' ') + Column_Type(q.value(1).toString());
            }
        } catch (const TDatabaseError &) {
        }
        if (names.isEmpty()) {
            // The source is missing: let the statement fail and report it.
            return ddb_.Execute_SQL(QStringLiteral("CREATE TABLE %1 AS SELECT * FROM main.%2")
                                        .arg(Target(k.table), Quote(source)));
        }
        // The target starts empty with the declared types, so later changes and additions store
        // values under those types.
        if (!ddb_.Execute_SQL(QStringLiteral("CREATE TABLE %1 (%2)").arg(Target(k.table), defs.join(QStringLiteral(", ")))))
            return false;
        // The same column list goes on both sides, so each value lands in the column of the same
        // name.
        return ddb_.Execute_SQL(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM main.%3")
                                    .arg(Target(k.table), names.join(QStringLiteral(", ")), Quote(source)));
    }

    // Applies the ChangeType 1 rows of one version. For example, for Func: SET "FuncNameID" =
    // F."FuncNameID", "Useflg" = F."Useflg" WHERE T."FuncID" = F."FuncID" AND F.ChangeType = 1.
    // The two bound values fill InverterID, then Version, in that order.
    bool Change(const TKind &k, int32_t version)
    {
        QStringList sets, on;
        for (const QString &c : k.change)
            sets << Quote(c) + QStringLiteral(" = F.") + Quote(c);
        for (const QString &c : k.keys)
            on << QStringLiteral("T.") + Quote(c) + QStringLiteral(" = F.") + Quote(c);
        return ddb_.Execute_SQL(QStringLiteral("UPDATE %1 AS T SET %2 FROM main.%3 AS F WHERE %4 AND F.ChangeType = 1 "
                                               "AND F.InverterID = ? AND F.Version = ?")
                                    .arg(Target(k.table), sets.join(QStringLiteral(", ")), Quote(k.delta),
                                         on.join(QStringLiteral(" AND "))),
                                {d_.InverterID, version});
    }

    // Inserts each ChangeType 2 row of the version. Target columns not in the add list, such as
    // the joined-in names, get NULL or their default until the joins fill them.
    bool Add(const TKind &k, int32_t version)
    {
        QStringList cols, sel;
        for (const QString &c : k.add) {
            cols << Quote(c);
            sel << QStringLiteral("F.") + Quote(c);
        }
        return ddb_.Execute_SQL(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM main.%4 AS F "
                                               "WHERE F.ChangeType = 2 AND F.InverterID = ? AND F.Version = ?")
                                    .arg(Target(k.table), cols.join(QStringLiteral(", ")),
                                         sel.join(QStringLiteral(", ")), Quote(k.delta)),
                                {d_.InverterID, version});
    }

    // keys is either the kind's own keys or those given to Kind_Build.
    bool Remove(const TKind &k, int32_t version, const QStringList &keys)
    {
        if (k.remove == rmKeySet) {
            // Only the first key takes part. For Parameter this deletes every row whose
            // "ParameterID" appears in a delete row of the version.
            const QString key = Quote(keys.first());
            return ddb_.Execute_SQL(QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT F.%2 FROM main.%3 AS F "
                                                   "WHERE F.ChangeType = 3 AND F.InverterID = ? AND F.Version = ?)")
                                        .arg(Target(k.table), key, Quote(k.delta)),
                                    {d_.InverterID, version});
        }
        // Row by row: the delta rows are read, each one deleted on its own.
        // An error opening the read is not a statement failure; it is thrown.
        QSqlQuery q = Open_Query(ddb_.Connection(),
                                 QStringLiteral("SELECT * FROM main.%1 WHERE ChangeType = 3 AND InverterID = ? AND "
                                                "Version = ?")
                                     .arg(Quote(k.delta)),
                                 {d_.InverterID, version});
        QStringList where;
        for (const QString &c : keys)
            where << Quote(c) + QStringLiteral(" = ?");
        // For example, Alarm's keys give DELETE FROM cache."AB_12_Alarm" WHERE "AlarmID" = ? AND
        // "AlarmType" = ?, with one value bound per key in the same order.
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(Target(k.table), where.join(QStringLiteral(" AND ")));
        // TRow resolves each key name once; later rows find the index from its cache.
        TRow row(q);
        std::vector<QVariantList> rows;
        // All key values are read before the first delete runs, so the read is finished before the
        // deletes start on the connection.
        while (q.next()) {
            QVariantList values;
            for (const QString &c : keys)
                values << row.Value(c.toLatin1().constData());
            rows.push_back(values);
        }
        for (const QVariantList &values : rows) {
            // A delete that fails does not stop the later ones, and the removal still returns
            // true.
            ddb_.Execute_SQL(sql, values);
            Process_Messages();
        }
        return true;
    }

    // One kind: copy, then for each chain entry change, add and remove, each
    // only after the one before it succeeded; the bar steps once per entry.
    TResult Kind_Build(int table, const QStringList &removeKeys = {})
    {
        // Throws std::logic_error for a table without a kind.
        const TKind &k = Kind(table);
        TResult r;
        r.copied = Copy(k);
        bool anyEntry = false;
        // Entry 1 is the oldest base and the last entry is the drive's own version, so later
        // versions override earlier ones. A failed entry does not stop the entries after it.
        for (int i = 1; i <= d_.VersionChainCount; ++i) {
            ddb_.Step_Progress();
            // The chain holds the versions as text and they are converted back here.
            const int32_t v = d_.VersionChain.Get(i).toInt();
            bool ok = true;
            // Without change columns the update is skipped and ok stays true.
            if (!k.change.isEmpty())
                ok = Change(k, v);
            bool added = false;
            // Add runs only if Change succeeded, and Remove only if Add succeeded, so a failed
            // step leaves that entry's later steps unrun.
            if (ok)
                ok = added = Add(k, v);
            if (ok)
                ok = Remove(k, v, removeKeys.isEmpty() ? k.keys : removeKeys);
            // Any one fully applied entry is enough for built. For example, in a chain of three,
            // entry 1 succeeding and entries 2 and 3 failing still gives anyEntry true.
            anyEntry = anyEntry || ok;
            // lastAdd is false when Change failed before Add ran, not only when Add itself failed.
            if (i == d_.VersionChainCount) {
                r.lastEntry = ok;
                r.lastAdd = added;
            }
        }
        // Entries still run when the copy failed, but then built stays false whatever they did.
        r.built = r.copied && anyEntry;
        return r;
    }

    // UPDATE T SET a = S.x, ... FROM S WHERE T.key = S.skey [AND extra]
    bool Join(int table, const QString &source, const QString &sets, const QString &on, const char *extra = nullptr)
    {
        // Source, sets and on are inserted as given, unquoted, so names in them must already be
        // written as SQL. Rows of T with no matching S row are left as they are.
        QString sql = QStringLiteral("UPDATE %1 AS T SET %2 FROM %3 AS S WHERE %4").arg(Target(table), sets, source, on);
        if (extra)
            sql += QStringLiteral(" AND ") + QLatin1String(extra);
        return ddb_.Execute_SQL(sql);
    }
    // Name := DefLang (and second := Lang1) of the text table, then name :=
    // Lang1 where DefLang is null.
    bool Name_Join(int table, int textTable, const char *nameCol, const char *secondCol, const char *key,
                   const char *textKey)
    {
        // The text table is the per-version copy in the cache, so it must be built before this
        // join.
        const QString src = Target(textTable);
        const QString on = QStringLiteral("T.%1 = S.%2").arg(Quote(key), Quote(textKey));
        QString sets = QStringLiteral("%1 = S.DefLang").arg(Quote(nameCol));
        if (secondCol)
            sets += QStringLiteral(", %1 = S.Lang1").arg(Quote(secondCol));
        // The first pass writes DefLang, which may be NULL, and Lang1. The second pass fills the
        // name from Lang1 only where DefLang is NULL. For example, DefLang NULL and Lang1 "Y" give
        // name "Y". The second pass runs only if the first succeeded.
        return Join(table, src, sets, on) &&
               Join(table, src, QStringLiteral("%1 = S.Lang1").arg(Quote(nameCol)), on, "S.DefLang IS NULL");
    }
    bool Units_Join(int table)
    {
        // Unit columns come from the global Units table in main, matched on UnitID. They do not
        // differ between versions.
        return Join(table, QStringLiteral("main.Units"),
                    QStringLiteral("UnitName = S.UnitName, Unit = S.Unit, UnitCoef = S.UnitCoef, UnitDigit = S.UnitDigit"),
                    QStringLiteral("T.UnitID = S.UnitID"));
    }
    bool Help_Join(int table)
    {
        // Only DefLang is used for HelpPath; there is no Lang1 fallback here.
        return Join(table, QStringLiteral("main.StrHelp"), QStringLiteral("HelpPath = S.DefLang"),
                    QStringLiteral("T.HelpID = S.HelpID"));
    }
    // Indexes for the reads of a loaded drive (selection lists, change rows);
    // a failure only costs speed.
    void Index(int table, const char *cols)
    {
        // The result of exec is not checked, so a failed CREATE INDEX goes unreported.
        QSqlQuery q(ddb_.Connection());
        // The index name carries the cache schema. The table is left unqualified because SQLite
        // builds an index in the schema named before the index. For example,
        // cache."AB_12_ParamSelect_ix" is created on "AB_12_ParamSelect".
        q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS cache.%1 ON %2 (%3)")
                   .arg(Quote(d_.TableNames[table] + QStringLiteral("_ix")), Quote(d_.TableNames[table]),
                        QLatin1String(cols)));
    }

    // Maps a non-global kind to the base table its copy reads. The Str kinds, which read global
    // tables, have no base and would throw.
    static int Base_Of(int table)
    {
        switch (table) {
        case tbChangeParamVal: return tbBaseChangeParamVal;
        case tbAlarm: return tbBaseAlarm;
        case tbFunc: return tbBaseFunc;
        case tbMonitor: return tbBaseMonitor;
        case tbVisualMonItem: return tbBaseVisualMonItem;
        case tbTerminal: return tbBaseTerminal;
        case tbMultiStepInfo: return tbBaseMultiStepInfo;
        case tbInvForm: return tbBaseInvForm;
        case tbParamEditCheck: return tbBaseParamEditCheck;
        case tbParameter: return tbBaseParameter;
        case tbParamSelect: return tbBaseParamSelect;
        }
        throw std::logic_error("no base table");
    }

private:
    TDDB &ddb_;
    Drive_Prm_Array &d_;
};

// ---------------------------------------------------------------------------
void TDDB::Set_Table_Names(int32_t slot, const QString &seriesName, int32_t inverterId, int32_t version)
{
    // For example, series AB, version 12: TablePrefix is AB_12. Tables below First_Version_Table
    // are named AB_Alarm and the others AB_12_Alarm. An unknown slot changes nothing.
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d)
        return;
    d->VersionText = QString::number(version);
    d->TablePrefix = seriesName + QLatin1Char('_') + d->VersionText;
    d->InverterID = inverterId;
    d->InverterText = QString::number(inverterId);
    for (int t = 0; t < First_Version_Table; ++t)
        d->TableNames[t] = seriesName + QLatin1Char('_') + QLatin1String(Kind_Name(t));
    for (int t = First_Version_Table; t < tbTableCount; ++t)
        d->TableNames[t] = d->TablePrefix + QLatin1Char('_') + QLatin1String(Kind_Name(t));
    // Resetting the chain makes every Build_ method return false until Build_Version_Chain runs
    // for this slot.
    d->VersionChainCount = 0;
}

bool TDDB::Drive_Tables_Exist(int32_t slot)
{
    const Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d)
        return false;
    // Only upper-cased drive names are looked up, so a table is found only if User_Tables lists it
    // in upper case. Base tables are not checked.
    const QStringList list = User_Tables();
    const QSet<QString> tables(list.begin(), list.end());
    for (int t = First_Version_Table; t < tbTableCount; ++t)
        if (!tables.contains(d->TableNames[t].toUpper()))
            return false;
    return true;
}

bool TDDB::Drop_Drive_Tables(int32_t slot)
{
    // A prepared statement must not outlive the tables it reads.
    Forget_Prepared_Queries();
    const Drive_Prm_Array *d = Drive_Slot(slot);
    // Cleared even when the slot is unknown or there is no cache file.
    qualified_.clear();
    // Without a cache file there is nothing of the drive's to drop, and this counts as success.
    if (!d || cacheFile_.isEmpty())
        return true;
    // Only the cache's tables are dropped: the drive file is read-only, and
    // the copies built in the cache take the place of any it ships.
    QSet<QString> tables;
    QSqlQuery q(Connection());
    // If the listing fails, the set stays empty and nothing is dropped, yet true is still
    // returned. Both sides are upper-cased, so names match without regard to case.
    if (q.exec(QStringLiteral("SELECT name FROM cache.sqlite_master WHERE type = 'table'")))
        while (q.next())
            tables.insert(q.value(0).toString().toUpper());
    // Only tables present in the cache are dropped, so a partly built drive drops what exists. The
    // result of each drop is not checked.
    for (int t : Drop_Order)
        if (tables.contains(d->TableNames[t].toUpper()))
            Execute_SQL(QStringLiteral("DROP TABLE cache.") + Quote(d->TableNames[t]));
    return true;
}

// The versions array is 1-based; versionCount entries are searched and empty entries are skipped.
bool TDDB::Build_Version_Chain(int32_t slot, int32_t version, int32_t versionCount,
                               const Links<Inverter_Flash_Version_Rec, 100> &versions)
{
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d)
        return false;
    // Walk from the version to its oldest base; a loop or a line longer than
    // the chain holds makes the database unusable for this drive.
    std::vector<int32_t> line;
    QSet<int32_t> seen;
    int32_t v = version;
    for (;;) {
        const Inverter_Flash_Version_Rec *rec = nullptr;
        // Linear scan for each step of the walk; if two records share a version, the first one
        // wins.
        for (int i = 1; i <= versionCount && !rec; ++i)
            if (versions[i] && versions[i]->Version == v)
                rec = versions[i];
        // A version with no record ends the walk. If the starting version itself is missing, the
        // chain ends up empty and true is still returned, so the Build_ methods then refuse.
        if (!rec)
            break;
        // A revisited version means a loop. For example, 7 with base 5 and 5 with base 7 stops
        // when 7 comes round again. A line of more than 100 versions fails the same way, leaving
        // the chain empty.
        if (seen.contains(v) || line.size() >= 100) {
            d->VersionChainCount = 0;
            return false;
        }
        seen.insert(v);
        line.push_back(v);
        // A base of 0 or of the version itself marks the oldest version of the line.
        if (rec->BaseVer == 0 || rec->BaseVer == v)
            break;
        v = rec->BaseVer;
    }
    d->VersionChainCount = 0;
    // The walk collects newest first, so it is stored reversed. For example, 30 with base 20, 20
    // with base 10, and 10 with base 0 give chain 1 = 10, 2 = 20, 3 = 30. An int32 has at most 11
    // characters, so left(20) never cuts one.
    for (auto it = line.rbegin(); it != line.rend(); ++it)
        d->VersionChain.Put(++d->VersionChainCount, QString::number(*it).left(20));
    return true;
}

bool TDDB::Build_Parameter_Tables(int32_t slot)
{
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d || d->VersionChainCount == 0)
        return false;
    TDDBTableBuilder b(*this, *d);
    // The text kinds come first because Name_Join reads their cache copies. The && stops at the
    // first kind that fails, leaving later kinds unbuilt.
    bool ok = b.Kind_Build(tbStrParameter).built && b.Kind_Build(tbStrParamSelect).built &&
              b.Kind_Build(tbParameter).built;
    // Category names come from the global StrCategory in main, with the same Lang1 fallback where
    // DefLang is NULL that Name_Join uses.
    if (ok)
        ok = b.Join(tbParameter, QStringLiteral("main.StrCategory"), QStringLiteral("CategoryName = S.DefLang"),
                    QStringLiteral("T.CategoryNameID = S.CategoryNameID")) &&
             b.Join(tbParameter, QStringLiteral("main.StrCategory"), QStringLiteral("CategoryName = S.Lang1"),
                    QStringLiteral("T.CategoryNameID = S.CategoryNameID"), "S.DefLang IS NULL") &&
             b.Name_Join(tbParameter, tbStrParameter, "ParamName", "PName", "ParamNameID", "ParamNameID") &&
             b.Units_Join(tbParameter) && b.Help_Join(tbParameter);
    if (ok) {
        // ParamSelect is built only after Parameter and all its joins succeeded. Its index is
        // created only if it built and got its names.
        ok = b.Kind_Build(tbParamSelect).built &&
             b.Name_Join(tbParamSelect, tbStrParamSelect, "SelectName", "SName", "SelectNameID", "SelectNameID");
        if (ok)
            b.Index(tbParamSelect, "SelectID");
    }
    // One step more, beyond the per-entry steps inside Kind_Build.
    Step_Progress();
    return ok;
}

bool TDDB::Build_ParamEditCheck_Table(int32_t slot)
{
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d || d->VersionChainCount == 0)
        return false;
    TDDBTableBuilder b(*this, *d);
    // Success is only whether the last chain entry's insert of additions ran and succeeded. The
    // copy and earlier entries do not count.
    const bool ok = b.Kind_Build(tbParamEditCheck).lastAdd;
    Step_Progress();
    return ok;
}

bool TDDB::Build_Alarm_Tables(int32_t slot)
{
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d || d->VersionChainCount == 0)
        return false;
    TDDBTableBuilder b(*this, *d);
    // Alarm removals go row by row on AlarmID and AlarmType together. Its names read the StrAlarm
    // copy built just before.
    const bool ok = b.Kind_Build(tbStrAlarm).built && b.Kind_Build(tbAlarm).built &&
                    b.Name_Join(tbAlarm, tbStrAlarm, "AlarmName", "AName", "AlarmNameID", "AlarmNameID") &&
                    b.Help_Join(tbAlarm);
    Step_Progress();
    return ok;
}

bool TDDB::Build_ChangeParamVal_Table(int32_t slot)
{
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d || d->VersionChainCount == 0)
        return false;
    TDDBTableBuilder b(*this, *d);
    const bool ok = b.Kind_Build(tbChangeParamVal).built;
    // The index serves lookups by ID, SetVal and GrpVal, and is made only when the kind built.
    if (ok)
        b.Index(tbChangeParamVal, "ID, SetVal, GrpVal");
    Step_Progress();
    return ok;
}

bool TDDB::Build_Func_Tables(int32_t slot)
{
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d || d->VersionChainCount == 0)
        return false;
    TDDBTableBuilder b(*this, *d);
    b.Kind_Build(tbStrFunc); // its outcome decides nothing
    // Decided by the last chain entry alone. The names are joined only if that entry ran all its
    // statements.
    bool ok = b.Kind_Build(tbFunc).lastEntry;
    if (ok)
        ok = b.Name_Join(tbFunc, tbStrFunc, "FuncName", nullptr, "FuncNameID", "FuncNameID");
    Step_Progress();
    return ok;
}

bool TDDB::Build_Monitor_Tables(int32_t slot)
{
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d || d->VersionChainCount == 0)
        return false;
    TDDBTableBuilder b(*this, *d);
    // All four text kinds are built before the kinds whose names read them. OnBit and OffBit names
    // both come from StrMonBit through BitNameID. VisualMonItem takes both of its strings from
    // StrVisualMonitor.
    const bool ok =
        b.Kind_Build(tbStrMonitor).built && b.Kind_Build(tbStrMonBit).built && b.Kind_Build(tbStrTerminal).built &&
        b.Kind_Build(tbStrVisualMonitor).built && b.Kind_Build(tbMonitor).built &&
        b.Name_Join(tbMonitor, tbStrMonitor, "MonName", "MName", "MonNameID", "MonNameID") &&
        b.Name_Join(tbMonitor, tbStrMonBit, "OnBitName", "OnBName", "OnBitNameID", "BitNameID") &&
        b.Name_Join(tbMonitor, tbStrMonBit, "OffBitName", "OffBName", "OffBitNameID", "BitNameID") &&
        b.Units_Join(tbMonitor) && b.Help_Join(tbMonitor) && b.Kind_Build(tbVisualMonItem).built &&
        b.Name_Join(tbVisualMonItem, tbStrVisualMonitor, "String1", nullptr, "StringID1", "VisualMonStringID") &&
        b.Name_Join(tbVisualMonItem, tbStrVisualMonitor, "String2", nullptr, "StringID2", "VisualMonStringID") &&
        b.Kind_Build(tbTerminal).built &&
        b.Name_Join(tbTerminal, tbStrTerminal, "TerminalName", nullptr, "TerminalNameID", "TerminalNameID") &&
        b.Kind_Build(tbMultiStepInfo).built;
    Step_Progress();
    return ok;
}

bool TDDB::Build_InvForm_Table(int32_t slot)
{
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d || d->VersionChainCount == 0)
        return false;
    TDDBTableBuilder b(*this, *d);
    // Changes, additions, then removals by kVAval; the copy decides.
    const bool ok = b.Kind_Build(tbInvForm, {QStringLiteral("kVAval")}).copied;
    Step_Progress();
    return ok;
}
