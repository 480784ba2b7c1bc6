/*
 * Opens a sample or bench database file read-only through Qt's SQLite driver and runs bound
 * queries on it for the data tests. Each ReadOnlyDb registers its own named connection when built
 * and removes it when destroyed. rows() does all the querying, and scalar() and column() cut its
 * result down.
 */
#include "SampleDb.h"

#include "TestSupport.h"

#include <QDir>
#include <QSqlRecord>
#include <QUuid>

QString Sample_Db_File()
{
    return QDir(Test_Bin_Dir()).filePath(QStringLiteral("STD.SIMDATA"));
}

QString Bench_Db_File()
{
    QDir bin(Test_Bin_Dir());
    bin.cdUp();
    return bin.filePath(QStringLiteral("bench/BENCH2000.SIMDATA"));
}

ReadOnlyDb::ReadOnlyDb(const QString &file)
    : m_name(QStringLiteral("k9data_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // A missing file is reported here, before any connection is registered.
    if (!QFileInfo::exists(file)) {
        m_error = QStringLiteral("missing file ") + file;
        return;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    m_open = db.open();
    if (!m_open)
        m_error = db.lastError().text();
}

ReadOnlyDb::~ReadOnlyDb()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QList<QVariantList> ReadOnlyDb::rows(const QString &sql, const QVariantList &bind) const
{
    QList<QVariantList> out;
    QSqlQuery q(db());
    // A failure is recorded as a non-fatal test failure and yields an empty result, so scalar()
    // then returns an invalid QVariant.
    if (!q.prepare(sql)) {
        ADD_FAILURE() << "prepare failed: " << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return out;
    }
    // Values bind by position, in list order.
    for (const QVariant &v : bind)
        q.addBindValue(v);
    if (!q.exec()) {
        ADD_FAILURE() << "query failed: " << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return out;
    }
    while (q.next()) {
        QVariantList row;
        const int n = q.record().count();
        for (int i = 0; i < n; ++i)
            row.append(q.value(i));
        out.append(row);
    }
    return out;
}

QVariant ReadOnlyDb::scalar(const QString &sql, const QVariantList &bind) const
{
    const QList<QVariantList> r = rows(sql, bind);
    if (r.isEmpty() || r.first().isEmpty())
        return {};
    return r.first().first();
}

QVariantList ReadOnlyDb::column(const QString &sql, const QVariantList &bind) const
{
    QVariantList out;
    for (const QVariantList &row : rows(sql, bind))
        out.append(row.value(0));
    return out;
}

QStringList ReadOnlyDb::tables() const
{
    return db().tables(QSql::Tables);
}
