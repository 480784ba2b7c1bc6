/*
 * Runs SQL straight on the SQLite connection underneath a Qt QSqlDatabase, bypassing QSqlQuery.
 * TRawQuery prepares one statement in its constructor and finalizes it in its destructor. Callers
 * Bind parameters, call Next until it returns false, and read the current row with Value or the
 * typed Int, Float and Text calls between steps. Next and Bind reset the statement, so the same
 * object can be run again with new bindings. The columns_ lookup maps a column name to its index,
 * ignoring case.
 */
#include "DrvDatabaseSql.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace ddb {

namespace {

// Gets the native handle only when the driver reports the type name "sqlite3*", as Qt's SQLite
// driver does; any other driver, or no driver, throws.
sqlite3 *Handle(const QSqlDatabase &db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        throw TDatabaseError("no SQLite connection");
    return *static_cast<sqlite3 *const *>(v.constData());
}

} // namespace

TRawQuery::TRawQuery(const QSqlDatabase &db, const QString &sql)
    : db_(Handle(db)), columns_([this](const char *name) {
          for (int c = 0, n = sqlite3_column_count(st_); c < n; ++c)
              if (sqlite3_stricmp(sqlite3_column_name(st_, c), name) == 0)
                  return c;
          return -1;
      })
{
    // On failure SQLite may leave st_ null. The message is copied before finalize because a later
    // call on the connection can replace it.
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st_, nullptr) != SQLITE_OK) {
        const std::string error = sqlite3_errmsg(db_);
        sqlite3_finalize(st_);
        st_ = nullptr;
        throw TDatabaseError(error);
    }
}

TRawQuery::~TRawQuery()
{
    sqlite3_finalize(st_);
}

void TRawQuery::Bind(int parameter, int64_t value)
{
    // Resetting first lets Bind be called after rows have been stepped; the next Next then
    // restarts the statement from its first row.
    sqlite3_reset(st_);
    if (sqlite3_bind_int64(st_, parameter, value) != SQLITE_OK)
        throw TDatabaseError(sqlite3_errmsg(db_));
}

bool TRawQuery::Next()
{
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    // Reaching the end or an error resets the statement, so a following Next runs the query again
    // from the start.
    sqlite3_reset(st_);
    if (rc != SQLITE_DONE)
        throw TDatabaseError(sqlite3_errmsg(db_));
    return false;
}

QVariant TRawQuery::Value(int c) const
{
    // Text goes through the default branch and is decoded as UTF-8 with its byte length. NULL
    // becomes an invalid QVariant.
    switch (sqlite3_column_type(st_, c)) {
    case SQLITE_INTEGER: return QVariant(static_cast<qlonglong>(sqlite3_column_int64(st_, c)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st_, c));
    case SQLITE_NULL: return QVariant();
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st_, c)), sqlite3_column_bytes(st_, c)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st_, c)),
                                          sqlite3_column_bytes(st_, c)));
    }
}

// The typed reads take the column's value once (sqlite3_column_value) and
// read it with the value calls, which do not lock the connection again. The
// value is unprotected: safe because a Qt connection is only ever used by
// the thread that opened it.
int32_t TRawQuery::Int(int column) const
{
    // A float is cut toward zero, so 2.9 reads as 2, and NULL reads as 0. Text and blob values go
    // through To_Int, whose error is rethrown as a TFieldError naming the column.
    sqlite3_value *v = sqlite3_column_value(st_, column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return static_cast<int32_t>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return static_cast<int32_t>(sqlite3_value_double(v));
    case SQLITE_NULL: return 0;
    default:
        try {
            return To_Int(Value(column));
        } catch (const TDatabaseError &e) {
            throw TFieldError(sqlite3_column_name(st_, column), e.what());
        }
    }
}

double TRawQuery::Float(int column) const
{
    sqlite3_value *v = sqlite3_column_value(st_, column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return static_cast<double>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_NULL: return 0;
    default: return Value(column).toDouble();
    }
}

QString TRawQuery::Text(int column) const
{
    sqlite3_value *v = sqlite3_column_value(st_, column);
    switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    case SQLITE_NULL: return QString();
    // Numbers and blobs are turned into text by QVariant; NULL gives a null QString.
    default: return Value(column).toString();
    }
}

} // namespace ddb
