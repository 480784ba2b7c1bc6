#pragma once
// Small SQL helpers shared by the parts of the drive database module.

#include "DrvDatabase.h"
#include "StatusProgress.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <QVariant>

namespace ddb {

// "name" with inner quotes doubled: a name can never change the statement.
inline QString Quote(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// Prepares and runs a query with bound values; throws TDatabaseError on failure.
inline QSqlQuery Open_Query(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw TDatabaseError(q.lastError().text().toStdString());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw TDatabaseError(q.lastError().text().toStdString());
    return q;
}

// Reads the current row of a query by column name. A missing column is an
// error (as reading an absent field was), unless asked for with Has().
class TRow {
public:
    explicit TRow(QSqlQuery &q) : q_(q), rec_(q.record()) {}
    bool Has(const char *name) const { return Index(name, false) >= 0; }
    QVariant Value(const char *name) const { return q_.value(Index(name, true)); }
    bool Is_Empty(const char *name) const
    {
        const QVariant v = Value(name);
        return v.isNull() || v.toString().isEmpty();
    }
    int32_t Int(const char *name) const { return To_Int(Value(name)); }
    double Float(const char *name) const { return Value(name).toDouble(); }
    QString Text(const char *name) const
    {
        const QVariant v = Value(name);
        return v.isNull() ? QString() : v.toString();
    }
    static int32_t To_Int(const QVariant &v)
    {
        if (v.isNull())
            return 0;
        if (v.typeId() == QMetaType::Double)
            return static_cast<int32_t>(v.toDouble());
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok)
            return static_cast<int32_t>(n);
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return 0;
        const double d = t.toDouble(&ok);
        if (!ok)
            throw TDatabaseError("not a number: " + t.toStdString());
        return static_cast<int32_t>(d);
    }

private:
    int Index(const char *name, bool required) const
    {
        // A row is read in the same order as the row before it, by the same
        // names: the name after the last one asked for is tried first,
        // before a comparison over the names asked for so far.
        const size_t n = byName_.size();
        if (n > 0) {
            const size_t next = next_ < n ? next_ : 0;
            if (std::strcmp(byName_[next].Name.c_str(), name) == 0) {
                next_ = next + 1;
                return Checked(name, byName_[next].Index, required);
            }
        }
        for (size_t k = 0; k < n; ++k)
            if (std::strcmp(byName_[k].Name.c_str(), name) == 0) {
                next_ = k + 1;
                return Checked(name, byName_[k].Index, required);
            }
        auto it = cache_.constFind(QLatin1String(name));
        int i;
        if (it != cache_.constEnd()) {
            i = it.value();
        } else {
            i = rec_.indexOf(QLatin1String(name)); // case-insensitive
            cache_.insert(QLatin1String(name), i);
        }
        byName_.push_back({name, i});
        next_ = byName_.size();
        return Checked(name, i, required);
    }
    static int Checked(const char *name, int i, bool required)
    {
        if (i < 0 && required)
            throw TDatabaseError(std::string("no column ") + name);
        return i;
    }
    QSqlQuery &q_;
    QSqlRecord rec_;
    mutable QHash<QString, int> cache_;
    struct TName {
        std::string Name;
        int Index;
    };
    mutable std::vector<TName> byName_;
    mutable size_t next_ = 0;
};

} // namespace ddb
