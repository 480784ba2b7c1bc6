// Services on a loaded drive: the drive's ChangeParamVal rows for the
// dependency scripts and the simulator, and monitor ranges from the
// parameters linked to a monitor.
#include "DrvDatabase.h"
#include "DrvDatabaseSql.h"

using namespace ddb;

namespace {

// A unit coefficient of 0 counts as 1, as everywhere values are scaled.
double Coef(const TScriptableFloat &c)
{
    const double v = Get_Scriptable_Float(c, 1);
    return v == 0 ? 1.0 : v;
}

} // namespace

// Returns false when the slot holds no drive, the drive names no ChangeParamVal table, or the
// database is closed. Query errors are logged and also give false. On success, query is left
// positioned before the first matching row.
bool TDDB::Run_Change_Query(int32_t slot, int32_t id, int32_t setVal, int32_t grpVal, QSqlQuery &query)
{
    const Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d || d->TableNames[tbChangeParamVal].isEmpty() || !Database_Open)
        return false;
    try {
        query = Open_Query(Connection(),
                           QStringLiteral("SELECT * FROM %1 WHERE ID = ? AND SetVal = ? AND GrpVal = ?")
                               .arg(Version_Table(*d, tbChangeParamVal)),
                           {id, setVal, grpVal});
    } catch (const TDatabaseError &e) {
        qCInfo(lcTrace).noquote() << "change rows:" << e.what();
        return false;
    }
    return true;
}

bool TDDB::Count_Change_Values(int32_t slot, int32_t id, int32_t setVal, int32_t grpVal, uint16_t &count)
{
    count = 0;
    QSqlQuery q;
    if (!Run_Change_Query(slot, id, setVal, grpVal, q))
        return false;
    int n = 0;
    while (q.next())
        ++n;
    // Every row is stepped through to count it. The count is capped to fit uint16_t, so 70000 rows
    // report 65535.
    count = static_cast<uint16_t>(std::min(n, 65535));
    return true;
}

bool TDDB::Read_Change_Rows(int32_t slot, int32_t id, int32_t setVal, int32_t grpVal, uint16_t n,
                            std::vector<Change_Value_Row> &rows)
{
    rows.clear();
    QSqlQuery q;
    if (!Run_Change_Query(slot, id, setVal, grpVal, q))
        return false;
    try {
        TRow r(q);
        // At most n rows are read. Each Present flag is set only when its column is not empty, so
        // a caller can tell a stored 0 from a missing value.
        while (rows.size() < n && q.next()) {
            Change_Value_Row row;
            row.ParameterID = r.Int("ParameterID");
            row.DefVal = r.Int("DefVal");
            row.MaxVal = r.Int("MaxVal");
            row.MinVal = r.Int("MinVal");
            if (!r.Is_Empty("DefVal"))
                row.DefValPresent = 1;
            if (!r.Is_Empty("MaxVal"))
                row.MaxValPresent = 1;
            if (!r.Is_Empty("MinVal"))
                row.MinValPresent = 1;
            rows.push_back(row);
        }
    } catch (const TDatabaseError &e) {
        qCInfo(lcTrace).noquote() << "change rows:" << e.what();
        // The vector is emptied on error, so the caller never sees a part-read result.
        rows.clear();
        return false;
    }
    return true;
}

bool TDDB::Read_Change_Values(int32_t slot, int32_t id, int32_t setVal, int32_t grpVal,
                              std::array<int32_t, 301> &values, int32_t &count)
{
    values.fill(-1);
    count = 0;
    QSqlQuery q;
    if (!Run_Change_Query(slot, id, setVal, grpVal, q))
        return false;
    try {
        TRow r(q);
        // Slot 0 is never written. Values fill indexes 1 to count, at most 300, and unused slots
        // keep -1. Rows whose DefVal is 0 or below are skipped. For example, DefVals 5, 0, 7 give
        // values[1]=5, values[2]=7 and count=2.
        while (count < 300 && q.next()) {
            const int32_t def = r.Int("DefVal");
            if (def > 0)
                values[++count] = def;
        }
    } catch (const TDatabaseError &e) {
        qCInfo(lcTrace).noquote() << "change values:" << e.what();
        values.fill(-1);
        count = 0;
        return false;
    }
    return true;
}

bool TDDB::Calculate_Monitor_Value(int32_t slot, int32_t m)
{
    if (m < 1)
        return false;
    Drive_Prm_Array *d = Drive_Slot(slot);
    MON_Rec *mon = d ? d->Monitor(m) : nullptr;
    if (!mon)
        return false;
    const PRM_Rec *last = nullptr;
    auto mcoef = [mon] { return Get_Scriptable_Float(mon->UnitCoef, 1); };

    // With a unit parameter and no tag indexes, the range and unit are copied from the parameter
    // whose ParameterID equals PrmUnitID. DispType 10 takes that parameter's current value as the
    // maximum. If no parameter matches, nothing changes.
    if (mon->PrmUnitID > 0 && mon->MinTagIndex == 0 && mon->MaxTagIndex == 0) {
        for (int i = 1; i <= d->ParameterCount && !last; ++i)
            if (d->Parameters[i]->ParameterID == mon->PrmUnitID)
                last = d->Parameters[i];
        if (!last)
            return true;
        mon->MinRange = last->MinVal.Committed;
        mon->MaxRange = mon->DispType == 10 ? last->Value.Committed : last->MaxVal.Committed;
        Init_Scriptable_Integer(mon->UnitID, last->UnitID.Committed);
        mon->UnitName = last->UnitName.Committed;
        Init_Scriptable_Float(mon->UnitCoef, last->UnitCoef.Committed);
    } else {
        if (const PRM_Rec *p = d->Parameter(mon->MinTagIndex)) {
            // mcoef reads the monitor's coefficient as it is, while Coef turns 0 into 1. When min
            // and max share one tag, the minimum is the negated scaled current value, which gives
            // a range symmetric about zero.
            if (mcoef() == 0)
                mon->MinRange = 0;
            else if (mon->MaxTagIndex == mon->MinTagIndex)
                mon->MinRange = RoundHalfAway(-(Coef(p->UnitCoef) * p->Value.Committed / mcoef()));
            else
                mon->MinRange = RoundHalfAway(p->MinVal.Committed * Coef(p->UnitCoef) / mcoef());
        }
        const PRM_Rec *q = d->Parameter(mon->MaxTagIndex);
        if (q) {
            if (mcoef() == 0) {
                mon->MaxRange = 1000;
                return true;
            }
            // The monitor takes the max parameter's coefficient before the maximum is divided by
            // it.
            Init_Scriptable_Float(mon->UnitCoef, q->UnitCoef.Committed);
            mon->MaxRange = RoundHalfAway(q->MaxVal.Committed * Coef(q->UnitCoef) / Coef(mon->UnitCoef));
        } else if ((q = d->Parameter(mon->MaxActualTagIndex))) {
            if (mcoef() == 0) {
                mon->MaxRange = 1000;
                return true;
            }
            // A MaxRange of -1 is filled from the scaled current value, and the function returns
            // before the monitor's coefficient, unit or digits change.
            if (mon->MaxRange == -1) {
                mon->MaxRange = RoundHalfAway(Coef(q->UnitCoef) * q->Value.Committed / mcoef());
                return true;
            }
            Init_Scriptable_Float(mon->UnitCoef, q->UnitCoef.Committed);
            mon->MaxRange = RoundHalfAway(q->Value.Committed * Coef(q->UnitCoef) / Coef(mon->UnitCoef));
        } else {
            // With neither max parameter present, the maximum and unit are left as they were,
            // though the minimum may already have been updated.
            return true;
        }
        Init_Scriptable_Integer(mon->UnitID, q->UnitID.Committed);
        mon->UnitName = q->UnitName.Committed;
        last = q;
    }
    // Digits always come from the parameter that supplied the maximum or the unit.
    Init_Scriptable_Integer(mon->UnitDigit, last->UnitDigit.Committed);
    return true;
}
