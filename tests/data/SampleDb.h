#pragma once
// Read-only access to the generated drive databases for the data tests.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

// Opens one database file read-only on its own connection and closes it again.
class ReadOnlyDb {
public:
    explicit ReadOnlyDb(const QString &file);
    ~ReadOnlyDb();
    ReadOnlyDb(const ReadOnlyDb &) = delete;
    ReadOnlyDb &operator=(const ReadOnlyDb &) = delete;

    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // One value (first column of the first row); an invalid QVariant when the
    // statement fails or returns no row.  Values are bound, never pasted.
    QVariant scalar(const QString &sql, const QVariantList &bind = {}) const;
    // Every row's first column.
    QVariantList column(const QString &sql, const QVariantList &bind = {}) const;
    // Every row as a list of values.
    QList<QVariantList> rows(const QString &sql, const QVariantList &bind = {}) const;
    QStringList tables() const;

private:
    QString m_name;
    QString m_error;
    bool m_open = false;
};

QString Sample_Db_File();
QString Bench_Db_File();
