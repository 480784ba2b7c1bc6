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
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace ddb {

// "name" with inner quotes doubled: a name can never change the statement.
inline QString Quote(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A read of one field that failed: the column is missing, or its value is not
// of the column's kind (a text where a number belongs). Field names the column.
class TFieldError : public TDatabaseError {
public:
    TFieldError(const std::string &field, const std::string &what)
        : TDatabaseError(field + ": " + what), Field(field)
    {
    }
    std::string Field;
};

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

// Finds the columns of a query by name, a name not found being an error
// unless asked for with required false. A row is read in the same order as
// the row before it, by the same names: the name after the last one asked
// for is tried first, before a comparison over the names asked for so far,
// and only a name never asked for is looked up with find.
class TColumnNames {
public:
    explicit TColumnNames(std::function<int(const char *name)> find) : find_(std::move(find)) {}
    int Index(const char *name, bool required) const
    {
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
        const int i = find_(name);
        byName_.push_back({name, i});
        next_ = byName_.size();
        return Checked(name, i, required);
    }

private:
    static int Checked(const char *name, int i, bool required)
    {
        if (i < 0 && required)
            throw TFieldError(name, "no such column");
        return i;
    }
    struct TName {
        std::string Name;
        int Index;
    };
    std::function<int(const char *)> find_;
    mutable std::vector<TName> byName_;
    mutable size_t next_ = 0;
};

// The typed reads of a row by column name, over the Value(name) of Row.
template <typename Row>
class TRowValues {
public:
    bool Is_Empty(const char *name) const
    {
        const QVariant v = Self().Value(name);
        return v.isNull() || v.toString().isEmpty();
    }
    int32_t Int(const char *name) const
    {
        const QVariant v = Self().Value(name);
        try {
            return To_Int(v);
        } catch (const TDatabaseError &e) {
            throw TFieldError(name, e.what());
        }
    }
    double Float(const char *name) const { return Self().Value(name).toDouble(); }
    QString Text(const char *name) const
    {
        const QVariant v = Self().Value(name);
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
    const Row &Self() const { return static_cast<const Row &>(*this); }
};

// Reads the current row of a query by column name. A missing column is an
// error (as reading an absent field was), unless asked for with Has().
class TRow : public TRowValues<TRow> {
public:
    explicit TRow(QSqlQuery &q)
        : q_(q), rec_(q.record()), columns_([this](const char *name) {
              return rec_.indexOf(QLatin1String(name)); // case-insensitive
          })
    {
    }
    bool Has(const char *name) const { return columns_.Index(name, false) >= 0; }
    QVariant Value(const char *name) const { return q_.value(columns_.Index(name, true)); }

private:
    QSqlQuery &q_;
    QSqlRecord rec_;
    TColumnNames columns_;
};

// A statement run with SQLite's own calls over the connection of the drive
// database, for the loads of many rows: only the columns asked for are
// converted, each to the value the Qt driver gives (integer, real, text,
// bytes or null). The same reads by column name as TRow; errors throw
// TDatabaseError.
class TRawQuery : public TRowValues<TRawQuery> {
public:
    TRawQuery(const QSqlDatabase &db, const QString &sql);
    ~TRawQuery();
    TRawQuery(const TRawQuery &) = delete;
    TRawQuery &operator=(const TRawQuery &) = delete;

    // Binds value to the 1-based parameter of the statement, run again from
    // its first row.
    void Bind(int parameter, int64_t value);
    bool Next();
    bool Has(const char *name) const { return columns_.Index(name, false) >= 0; }
    QVariant Value(const char *name) const { return Value(Column(name)); }
    QVariant Value(int column) const;
    // The typed reads of TRowValues, with the same results, read straight
    // from the row for the column types the tables hold (no QVariant).
    int32_t Int(const char *name) const { return Int(Column(name)); }
    double Float(const char *name) const { return Float(Column(name)); }
    QString Text(const char *name) const { return Text(Column(name)); }
    // The same by the column's position, found once by Column for the reads
    // of many rows (a missing column is an error).
    int Column(const char *name) const { return columns_.Index(name, true); }
    int32_t Int(int column) const;
    double Float(int column) const;
    QString Text(int column) const;

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *st_ = nullptr;
    TColumnNames columns_;
};

} // namespace ddb
