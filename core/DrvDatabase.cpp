// Drive database files, the connection, and the lists read at start-up.
#include "DrvDatabase.h"
#include "DrvDatabaseSql.h"
#include "ScriptEngine.h"
#include "uReg.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <exception>

using namespace ddb;

// Finds the drive database files in the program folder and opens them through one named Qt SQL
// connection per TDDB, with each file opened as a read-only SQLite URI. A writable cache database
// is attached beside the open file, checked against a record of its tables' columns and row
// counts, and replaced by an in-memory cache when no disk file can be used.
// Init_Drive_Database_List runs first to list the files. Open_Database then reads each file's REV
// row, keeps the readable files, picks the active one from the registry and loads the series,
// versions, models, control methods, init modes and units from it. Messages for the user go
// through the hook set by Set_Database_Message_Hook and are always written to the trace log.
TDDB *DDB = nullptr;
// Holds " Unknown", with its leading space, until Read_Revision finds a REV row; Read_Revision
// resets it to that text before every read.
QString Database_Revision = QStringLiteral(" Unknown");

namespace {

// When empty, Database_Message only writes to the trace log.
TDatabaseMessageHook g_messageHook;

// Compared with upper-cased file names, so it must stay in upper case.
const QString Std_Database = QStringLiteral("STD.SIMDATA");
const QString Setup_Path = QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP");

// The twelve base tables a series needs to be taken.
const char *const Series_Tables[12] = {"Alarm",          "ChangeParamVal", "Func",        "InvForm",
                                       "Monitor",        "MultiStepInfo",  "ParamEditCheck", "Parameter",
                                       "ParamSelect",    "Terminal",       "Version",     "VisualMonItem"};

QString Database_Url(const QString &path)
{
    // The file is opened read-only; the connection itself may write, so the
    // cache database attached to it stays writable.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro");
}

// Given to ATTACH, this name makes SQLite attach a new empty database in memory. Stored in
// cacheFile_, it keeps that field non-empty, so the cache schema is still searched.
const QString Memory_Cache = QStringLiteral(":memory:");
const QString Memory_Cache_Text = QStringLiteral("The drive tables are built in memory in this run, so each drive opens "
                                                 "slower. Remove the cause and start the program again.");

// Makes the folder with its parents; false with the reason when it cannot be
// made or written to.
bool Make_Writable_Folder(const QString &folder, QString &why)
{
    namespace fs = std::filesystem;
    // std::filesystem gets the path in the local 8-bit encoding, the same form QFile uses.
    const fs::path path(QFile::encodeName(folder).toStdString());
    // The error is kept only to explain a failure below; a folder that already exists is not an
    // error.
    std::error_code made;
    fs::create_directories(path, made);
    std::error_code e;
    if (fs::is_directory(path, e)) {
        // The folder needs both write and search rights before files can be created in it. On
        // refusal, errno from access gives the reason.
        if (::access(path.c_str(), W_OK | X_OK) == 0)
            return true;
        why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // A file where a folder of the path must be is named.
    for (fs::path p = path; !p.empty() && p != p.parent_path(); p = p.parent_path()) {
        const fs::file_status st = fs::symlink_status(p, e);
        if (fs::exists(st) && !fs::is_directory(fs::status(p, e))) {
            why = QStringLiteral("%1 is a file, not a folder")
                      .arg(QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(p.string()))));
            return false;
        }
    }
    // With no file in the way, the reason is create_directories' own error, or a plain text if it
    // gave none.
    why = made ? QString::fromLocal8Bit(made.message()) : QStringLiteral("it cannot be made");
    return false;
}

QString Next_Connection_Name()
{
    // Atomic, so every TDDB gets its own name (k9ddb_1, k9ddb_2, ...). Qt keys connections by
    // name, so two objects sharing a name would close and remove each other's connection.
    static std::atomic<int> n{0};
    return QStringLiteral("k9ddb_%1").arg(++n);
}

} // namespace

void Set_Database_Message_Hook(TDatabaseMessageHook hook)
{
    g_messageHook = std::move(hook);
}

void Database_Message(const QString &text)
{
    qCInfo(lcTrace).noquote() << "database message:" << text;
    if (g_messageHook)
        g_messageHook(text);
}

// ---------------------------------------------------------------------------
void add_database_record(int32_t index, const QString &fileName)
{
    // Valid stays false until Open_Database reads the file's REV row; Index is the one-based slot
    // given by the caller.
    auto rec = std::make_unique<Database_Record>();
    rec->Index = index;
    rec->FileName = fileName;
    rec->Valid = false;
    Database_List.Set(index, std::move(rec));
}

// Frees the entries 1..Database_Count and zeroes the count, but does not store the new count;
// Init_Drive_Database_List assigns the return value. The standard file, matched in any letter
// case, takes slot 1, and the other files follow in directory order.
int32_t find_drive_databases()
{
    for (int i = 1; i <= Database_Count; ++i)
        Database_List.Free(i);
    Database_Count = 0;
    int32_t n = 0;
    const QDir dir(Program_Folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*.SIMDATA")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    // The standard file first, whatever the letter case of its name.
    for (const QString &name : names)
        if (name.toUpper() == Std_Database) {
            add_database_record(++n, name);
            break;
        }
    for (const QString &name : names) {
        if (name.toUpper() == Std_Database)
            continue;
        // The standard file counts against the capacity, so with it present at most Capacity − 1
        // other files are listed.
        if (n >= Links<Database_Record, 100>::Capacity)
            break; // further files are ignored
        add_database_record(++n, name);
    }
    return n;
}

void Init_Drive_Database_List()
{
    Database_Count = find_drive_databases();
}

// Selection sort by DispOrder over slots 1..n, with n capped at 100. A later entry replaces the
// candidate only if its DispOrder is non-zero and smaller. Example: orders 3,0,1 become 1,0,3,
// because a 0 is never moved forward and never displaced.
void Sort_Series_Table(int32_t n)
{
    n = std::min<int32_t>(n, 100);
    for (int i = 1; i <= n; ++i) {
        int cand = i;
        for (int j = i + 1; j <= n; ++j) {
            const Drive_Series_Rec *a = Series_List[j];
            const Drive_Series_Rec *c = Series_List[cand];
            if (a && c && a->DispOrder < c->DispOrder && a->DispOrder != 0)
                cand = j;
        }
        if (cand != i) {
            // Records are swapped by value, so the pointers stay in their slots while the
            // contents, Index included, move.
            Drive_Series_Rec tmp = *Series_List[i];
            *Series_List[i] = *Series_List[cand];
            *Series_List[cand] = std::move(tmp);
        }
    }
}

// ---------------------------------------------------------------------------
TDDB::TDDB() : connection_(Next_Connection_Name())
{
    // The files' password: a setting (same value as the files were made
    // with) kept for an encrypted store; SQLite files do not use it.
    TReg reg(Setup_Path);
    // Read from the setup key, with a built-in default when the setting is absent.
    password_ = reg.ReadString(QStringLiteral("DATABASE"), QStringLiteral("Password"), QStringLiteral("MZPLR"));
    // The dependency scripts read the drive's change rows from here.
    Set_Change_Row_Source(this);
}

TDDB::~TDDB()
{
    // Units go before the connection; the change-row source and DDB are cleared only when they
    // point at this object, so destroying another instance leaves them alone.
    Free_Units();
    Disconnect();
    if (Change_Row_Source() == this)
        Set_Change_Row_Source(nullptr);
    if (DDB == this)
        DDB = nullptr;
}

QSqlDatabase TDDB::Connection() const
{
    // With open set to false, no open is tried; an unknown name yields an invalid handle.
    return QSqlDatabase::database(connection_, false);
}

void TDDB::Forget_Prepared_Queries()
{
    // The prepared query holds the connection, so it must be dropped before Disconnect removes the
    // connection.
    selectionQuery_.reset();
    selectionSql_.clear();
    categoryRead_ = false;
    categoryRows_.clear();
}

void TDDB::Disconnect()
{
    Forget_Prepared_Queries();
    // Table names in qualified_ were resolved against the old cache, so they are cleared with the
    // cache file.
    cacheFile_.clear();
    qualified_.clear();
    if (!QSqlDatabase::contains(connection_))
        return;
    {
        // The handle lives in its own scope so that it is gone before removeDatabase; Qt warns
        // about a connection that is still in use.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

bool TDDB::Connect(const QString &fileName, bool withCache)
{
    // Every call starts from a closed connection, even one that fails because the file is missing.
    Disconnect();
    const QString path = QDir(Program_Folder).filePath(fileName);
    if (!QFileInfo::exists(path))
        return false;
    {
        // The scope ends the local handle; later code reaches the connection through Connection()
        // by name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(Database_Url(path));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        if (!db.open()) {
            qCInfo(lcTrace).noquote() << "cannot open" << path << db.lastError().text();
            return false;
        }
    }
    // Connect returns true whatever Attach_Cache returns.
    if (withCache)
        Attach_Cache(fileName);
    return true;
}

bool TDDB::Attach_Cache(const QString &fileName)
{
    // One cache per drive database file and revision; the hash of the file's
    // place, size and time keeps two folders' files, or a file replaced in
    // place, apart.
    const QFileInfo fi(QDir(Program_Folder).filePath(fileName));
    // Taken from the listed record with the same file name, with the last match winning. It is
    // empty while Open_Database has not yet read the file's REV row.
    QString revision;
    for (int i = 1; i <= Database_Count; ++i)
        if (const Database_Record *r = Database_List[i]; r && r->FileName == fileName)
            revision = r->Revision_Number;
    // Characters other than letters, digits, '.' and '-' become '_'; example: "2.1 beta/3" becomes
    // "2.1_beta_3".
    QString safeRev = revision;
    for (QChar &c : safeRev)
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    const QByteArray key = (fi.absoluteFilePath() + QLatin1Char('|') + QString::number(fi.size()) +
                            QLatin1Char('|') + QString::number(fi.lastModified().toMSecsSinceEpoch()))
                               .toUtf8();
    // The first 12 hex digits of the SHA-1 of "absolute path|size|mtime ms".
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(12));
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/k9300sim/tables");
    QString why;
    if (!Make_Writable_Folder(folder, why)) {
        qCInfo(lcTrace).noquote() << "cache folder not writable:" << folder << why;
        Database_Message(QStringLiteral("The folder for the drive tables cannot be used:\n\n%1\n\n%2.\n\n")
                             .arg(QDir::toNativeSeparators(folder), why) +
                         Memory_Cache_Text);
        return Attach_Memory_Cache();
    }
    // Example: STD.SIMDATA at revision 2.1 gives .../k9300sim/tables/STD-2.1-<12 hex>.sqlite;
    // completeBaseName drops only the last suffix.
    const QString file = folder + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('-') + safeRev +
                         QLatin1Char('-') + hash + QStringLiteral(".sqlite");
    // A new empty file also passes, since Cache_Matches_Record accepts a cache with no tables.
    if (Attach_Cache_File(file) && Cache_Matches_Record()) {
        cacheFile_ = file;
        return true;
    }
    // A damaged cache (a junk file, a table emptied, altered or left over
    // from a build that did not finish) is thrown away and built anew from
    // the drive database, table by table as drives are loaded.
    qCInfo(lcTrace).noquote() << "table cache damaged, rebuilt:" << file;
    // The file must be detached before it can be deleted and attached again. If the first attach
    // failed, this statement just fails.
    QSqlQuery(Connection()).exec(QStringLiteral("DETACH DATABASE cache"));
    // The journal, WAL and shared-memory files are removed too, so that none is applied to the new
    // file.
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(file + suffix);
    // A file that could not be deleted, a failed attach or a new file that still does not match
    // leads to the memory cache.
    if (QFileInfo::exists(file) || !Attach_Cache_File(file) || !Cache_Matches_Record()) {
        QSqlQuery(Connection()).exec(QStringLiteral("DETACH DATABASE cache"));
        Database_Message(QStringLiteral("The table cache of the drive database cannot be rebuilt:\n\n%1\n\n")
                             .arg(QDir::toNativeSeparators(file)) +
                         Memory_Cache_Text);
        return Attach_Memory_Cache();
    }
    cacheFile_ = file;
    return true;
}

// Without a cache on the disk the tables of each drive are built in memory
// for this run; the program works, each drive only opens slower.
bool TDDB::Attach_Memory_Cache()
{
    // cacheFile_ is set only after the attach succeeds, so a failure leaves it empty and the cache
    // schema unused.
    if (!Attach_Cache_File(Memory_Cache))
        return false;
    cacheFile_ = Memory_Cache;
    return true;
}

bool TDDB::Attach_Cache_File(const QString &file)
{
    QSqlQuery q(Connection());
    // A bound parameter carries the file name, so quotes in a path need no escaping. The alias is
    // always "cache", so a second attach without a detach fails.
    if (!q.prepare(QStringLiteral("ATTACH DATABASE ? AS cache")))
        return false;
    q.addBindValue(file);
    if (!q.exec()) {
        qCInfo(lcTrace).noquote() << "cannot attach cache" << file << q.lastError().text();
        return false;
    }
    return true;
}

namespace {
// The record table, which holds one row per other cache table; it is left out of its own list.
const QString kCacheRecord = QStringLiteral("K9_Cache_Tables");

// "name type, name type, ..." of a table of the cache.
QString Cache_Columns(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Passing 'cache' as the schema reads only the attached cache. The result looks like "id
    // INTEGER, name TEXT", and it is empty for a missing table or a failed query.
    q.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?, 'cache') ORDER BY cid"));
    q.addBindValue(table);
    QStringList cols;
    if (q.exec())
        while (q.next())
            cols << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
    return cols.join(QStringLiteral(", "));
}

qint64 Cache_Rows(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    // Returns −1 on failure, so a failed count never equals a recorded count of 0.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM cache.") + Quote(table)) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}
} // namespace

// Every table of the cache is in the record, with the columns and the number
// of rows it was built with; an empty cache matches.
bool TDDB::Cache_Matches_Record()
{
    // Steps: list the tables; an empty cache matches; the record must exist. Each record row must
    // name a table that is present with the same columns and row count, and no table may be left
    // out of the record. Example: a record saying Foo has 120 rows fails when Foo now counts 0.
    const QSqlDatabase db = Connection();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A file that is no database fails here.
    if (!q.exec(QStringLiteral("SELECT name FROM cache.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")))
        return false;
    QSet<QString> tables;
    while (q.next())
        tables.insert(q.value(0).toString());
    if (tables.isEmpty())
        return true;
    // The record itself is taken out of the set so that only the data tables remain to be matched.
    if (!tables.remove(kCacheRecord))
        return false;
    QSqlQuery r(db);
    r.setForwardOnly(true);
    if (!r.exec(QStringLiteral("SELECT name, columns, rows FROM cache.") + Quote(kCacheRecord)))
        return false;
    while (r.next()) {
        const QString name = r.value(0).toString();
        if (!tables.remove(name) || Cache_Columns(db, name) != r.value(1).toString() ||
            Cache_Rows(db, name) != r.value(2).toLongLong())
            return false;
    }
    // A table the record does not name, for example one built after the last record, makes the
    // whole cache fail.
    return tables.isEmpty();
}

void TDDB::Record_Cache_Tables()
{
    // An empty cacheFile_ means no cache is attached.
    if (cacheFile_.isEmpty())
        return;
    const QSqlDatabase db = Connection();
    QSqlQuery q(db);
    q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS cache.%1 (name TEXT PRIMARY KEY, columns TEXT, rows INTEGER)")
               .arg(Quote(kCacheRecord)));
    // The record is rewritten from scratch each time, so a dropped table leaves no stale row.
    q.exec(QStringLiteral("DELETE FROM cache.") + Quote(kCacheRecord));
    QStringList names;
    if (q.exec(QStringLiteral("SELECT name FROM cache.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")))
        while (q.next())
            if (q.value(0).toString() != kCacheRecord)
                names << q.value(0).toString();
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO cache.%1 VALUES (?, ?, ?)").arg(Quote(kCacheRecord)));
    // Columns and row counts are read as they are now. A table changed after this call makes the
    // next Cache_Matches_Record fail, and the cache is then rebuilt.
    for (const QString &name : names) {
        insert.addBindValue(name);
        insert.addBindValue(Cache_Columns(db, name));
        insert.addBindValue(Cache_Rows(db, name));
        insert.exec();
    }
}

bool TDDB::Open_Database()
{
    Disconnect();
    // Nothing listed gives false with the connection closed.
    if (Database_Count <= 0)
        return false;

    // Keep the files whose REV table can be read, in their order. The last
    // file read stays connected: it is most often the one to use (a program
    // has one drive database), which then is not opened a second time.
    std::vector<std::unique_ptr<Database_Record>> kept;
    QString connected;
    for (int i = 1; i <= Database_Count; ++i) {
        const Database_Record *listed = Database_List[i];
        if (!listed)
            continue;
        // A copy, because the list is freed and rebuilt from the kept records below.
        auto rec = std::make_unique<Database_Record>(*listed);
        bool ok = false;
        // No cache yet; only REV is read from each file here.
        if (Connect(rec->FileName, false)) {
            try {
                // A failing read raises TDatabaseError, and that file is dropped.
                QSqlQuery q = Open_Query(Connection(), QStringLiteral("SELECT * FROM REV LIMIT 1"));
                if (q.next()) {
                    TRow row(q);
                    rec->Revision_Number = row.Text("Revision_Number");
                    rec->Description = row.Text("Description");
                    rec->UpdateFileMain = row.Text("UpdateFileMain");
                    rec->UpdateFileDB = row.Text("UpdateFileDB");
                    rec->DBDisplayName = row.Text("DBDisplayName");
                    rec->UpdateInfoFile = row.Text("UpdateInfoFile");
                    rec->Valid = true;
                    ok = true;
                }
            } catch (const TDatabaseError &e) {
                qCInfo(lcTrace).noquote() << "drive database dropped:" << rec->FileName << e.what();
            }
        }
        // connected names a file only while it is still the connected one; a failure disconnects
        // and clears it.
        if (ok) {
            connected = rec->FileName;
            kept.push_back(std::move(rec));
        } else {
            Disconnect();
            connected.clear();
        }
    }
    // The list is rebuilt with only the readable files, renumbered 1..n in their old order.
    for (int i = 1; i <= Database_Count; ++i)
        Database_List.Free(i);
    Database_Count = 0;
    for (auto &rec : kept) {
        rec->Index = ++Database_Count;
        Database_List.Set(Database_Count, std::move(rec));
    }
    if (Database_Count == 0)
        return false;
    // Stays false until the Inverters table of the active file can be read.
    Database_Open = false;

    TReg reg(Setup_Path);
    // The setting defaults to the first kept file; names are compared case-insensitively, and on a
    // match the exact stored name is written back. When nothing matches, the first file is used
    // and the setting is left as it was.
    const QString wanted = reg.ReadString(QStringLiteral("PRG"), QStringLiteral("ACTIVE_DB"), Database_List[1]->FileName);
    const Database_Record *active = nullptr;
    for (int i = 1; i <= Database_Count && !active; ++i) {
        const Database_Record *r = Database_List[i];
        if (r->FileName.toUpper() == wanted.toUpper()) {
            active = r;
            reg.WriteString(QStringLiteral("PRG"), QStringLiteral("ACTIVE_DB"), r->FileName);
        }
    }
    if (!active)
        active = Database_List[1];
    Active_Database = active->FileName;
    Active_Database_Name = active->DBDisplayName;

    // When the last file checked is the active one, its connection is reused and only the cache is
    // attached.
    if (connected == Active_Database)
        Attach_Cache(Active_Database);
    else if (!Connect(Active_Database, true))
        return false;
    try {
        // LIMIT 0 only checks that the table can be queried. Database_Open is set before REV is
        // checked, so a missing REV returns false with Database_Open still true.
        Open_Query(Connection(), QStringLiteral("SELECT * FROM Inverters LIMIT 0"));
        Database_Open = true;
        Open_Query(Connection(), QStringLiteral("SELECT * FROM REV LIMIT 0"));
    } catch (const TDatabaseError &) {
        return false;
    }
    // The order matters: Read_Revision and Load_Series_Table need Database_Open, and
    // Load_Series_Versions needs the series list.
    Read_Revision();
    Load_Series_Table();
    try {
        Load_Series_Versions();
    } catch (const TDatabaseError &e) {
        // A database whose versions or models cannot be read is not used
        // half read: the user is told, and projects stay unavailable.
        qCInfo(lcTrace).noquote() << "reading versions and models:" << e.what();
        Database_Open = false;
        Database_Message(QStringLiteral("The drive database %1 cannot be read: %2")
                             .arg(Quoted_Text(Active_Database), Quoted_Text(QString::fromUtf8(e.what()))));
        return false;
    }
    // Reached only when versions and models were read without error.
    Load_Units();
    return true;
}

void TDDB::Close_Database()
{
    Database_Open = false;
    Disconnect();
}

void TDDB::Read_Revision()
{
    // Any read error is ignored, so the text stays " Unknown".
    Database_Revision = QStringLiteral(" Unknown");
    if (!Database_Open)
        return;
    try {
        QSqlQuery q = Open_Query(Connection(), QStringLiteral("SELECT * FROM REV LIMIT 1"));
        if (q.next())
            Database_Revision = TRow(q).Text("Revision_Number");
    } catch (const TDatabaseError &) {
    }
}

bool TDDB::Execute_SQL(const QString &statement, const QVariantList &values)
{
    // Without an open database the user is told, and nothing runs.
    if (!Database_Open) {
        Database_Message(QStringLiteral("Database unavailable!"));
        return false;
    }
    // A blank statement returns false without a message.
    if (statement.trimmed().isEmpty())
        return false;
    QSqlQuery q(Connection());
    bool ok = q.prepare(statement);
    if (ok) {
        // Values are bound by position, in list order, to the statement's '?' marks.
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        qCInfo(lcTrace).noquote() << "statement failed:" << q.lastError().text() << statement;
        // Prepare and execute failures show the same short text; the details go to the trace log.
        Database_Message(QStringLiteral("Database unavailable!"));
        return false;
    }
    return true;
}

QStringList TDDB::User_Tables()
{
    // Names from main and, when attached, cache, upper-cased for case-insensitive lookups; a table
    // in both appears twice.
    QStringList names;
    QSqlDatabase db = Connection();
    if (!db.isOpen())
        return names;
    // The cache schema is skipped when no cache is attached, where querying it would fail.
    for (const char *schema : {"main", "cache"}) {
        if (QLatin1String(schema) == QLatin1String("cache") && cacheFile_.isEmpty())
            continue;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (q.exec(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'")
                       .arg(QLatin1String(schema))))
            while (q.next())
                names << q.value(0).toString().toUpper();
    }
    return names;
}

// A table of the connection, the cache's copy first: the cache holds the
// tables built for this user and wins over a copy the drive file ships.
QString TDDB::Qualified_Table(const QString &name)
{
    // The memo is keyed by the exact name and cleared only by Disconnect, so a table created in
    // the cache after the first lookup still resolves to main.
    if (auto it = qualified_.constFind(name); it != qualified_.constEnd())
        return it.value();
    QString result = QStringLiteral("main.") + Quote(name);
    if (!cacheFile_.isEmpty()) {
        QSqlQuery q(Connection());
        q.setForwardOnly(true);
        // The match ignores case, but the result keeps the caller's spelling of the name.
        q.prepare(QStringLiteral("SELECT 1 FROM cache.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
        q.addBindValue(name);
        if (q.exec() && q.next())
            result = QStringLiteral("cache.") + Quote(name);
    }
    qualified_.insert(name, result);
    return result;
}

bool TDDB::Open_Series_Tables(const QString &seriesName, QString *missing)
{
    // Only main is checked; the first table that cannot be queried is reported through missing.
    for (const QString &t : {seriesName + QStringLiteral("_InvForm"), seriesName + QStringLiteral("_Version"),
                             QStringLiteral("InvControlInit"), QStringLiteral("InvLocalInit")}) {
        try {
            Open_Query(Connection(), QStringLiteral("SELECT * FROM main.%1 LIMIT 0").arg(Quote(t)));
        } catch (const TDatabaseError &) {
            if (missing)
                *missing = t;
            return false;
        }
    }
    return true;
}

bool TDDB::Close_Series_Tables()
{
    // Nothing to release.
    return true; // the reads above hold nothing open
}

void TDDB::Load_Series_Table()
{
    if (!Database_Open)
        return;
    // Earlier series are freed first, so a failed read leaves only what this call read.
    for (int i = 1; i <= Series_Count; ++i)
        Series_List.Free(i);
    Series_Count = 0;
    const QStringList list = User_Tables();
    // Names are upper-cased to match User_Tables.
    const QSet<QString> tables(list.begin(), list.end());
    try {
        QSqlQuery q = Open_Query(Connection(), QStringLiteral("SELECT * FROM main.Inverters"));
        // The row helper is bound to q once, then reads each current row as next() moves.
        TRow row(q);
        while (q.next()) {
            // The message is shown once, and later rows are not read.
            if (Series_Count >= 100) {
                Database_Message(QStringLiteral("Maximum number of series reached!"));
                break;
            }
            const QString name = row.Text("SeriesName");
            // Example: series "ABC" is kept only if ABC_ALARM through ABC_VISUALMONITEM all exist
            // in main or cache. An empty name is never kept.
            bool all = !name.isEmpty();
            for (const char *t : Series_Tables)
                all = all && tables.contains((name + QLatin1Char('_') + QLatin1String(t)).toUpper());
            if (all) {
                auto s = std::make_unique<Drive_Series_Rec>();
                s->Index = Series_Count + 1;
                s->InverterID = row.Int("InverterID");
                s->SeriesName = name;
                s->InverterType = row.Int("InverterType");
                s->InvMemoAdr = row.Int("InvMemoAdr");
                s->InvMemoSize = row.Int("InvMemoSize");
                s->InvMemoKey = row.Int("InvMemoKey");
                s->CPUID = row.Text("CPUID");
                s->InvMemoKeyCountry = row.Int("InvMemoKeyCountry");
                s->InvRamAdr = row.Int("InvRamAdr");
                s->InvRamSize = row.Int("InvRamSize");
                s->InvRamKey = row.Text("InvRamKey");
                s->WizardKey = row.Int("WizardKey");
                s->Wizard = row.Int("Wizard");
                s->WaitTimeInit = row.Int("WaitTimeInit");
                s->WaitTimeEtc = row.Int("WaitTimeEtc");
                s->EnterNonVolatile = row.Int("EnterNonVolatile");
                s->EnterVolatile = row.Int("EnterVolatile");
                s->FlashAdr = row.Int("FlashAdr");
                s->UseUSB = row.Int("UseUSB");
                s->Func67H_Support = row.Int("Func67H_Support");
                s->serial_no = row.Int("serial_no");
                s->serial_no_size = row.Int("serial_no_size");
                s->reg_spec_ver = row.Int("reg_spec_ver");
                s->softwareversion_address = row.Int("softwareversion_address");
                s->softwareversion_size = row.Int("softwareversion_size");
                s->Invmodel_address = row.Int("Invmodel_address");
                s->Invmodel_size = row.Int("Invmodel_size");
                s->ctrlmethod_address = row.Int("ctrlmethod_address");
                s->ctrlmethod_size = row.Int("ctrlmethod_size");
                s->Initmode_address = row.Int("Initmode_address");
                s->Initmode_size = row.Int("Initmode_size");
                s->Autodependency_address = row.Int("Autodependency_address");
                s->Autodependency_data = row.Int("Autodependency_data");
                s->Autodependency_ID = row.Text("Autodependency_ID");
                // The series name is a start value; Load_Series_Versions may replace it with a
                // model name.
                s->DisplayName = name;
                s->DispOrder = row.Int("DispOrder");
                s->NOC_InitModeScript_Status = row.Int("NOC_InitModeScript_Status");
                s->NOC_ControlModeScript_Status = row.Int("NOC_ControlModeScript_Status");
                s->NOC_ModelKVAScript_Status = row.Int("NOC_ModelKVAScript_Status");
                s->Quick_Start_Guide = row.Text("Quick_Start_Guide");
                s->Technical_Manual = row.Text("Technical_Manual");
                s->VexilID = row.Text("VexilID");
                s->LegacyID = row.Text("LegacyID");
                s->LegacyControlMethodPrmID = row.Text("LegacyControlMethodPrmID");
                s->LegacyInitModePrmID = row.Text("LegacyInitModePrmID");
                s->FlashTool = row.Text("FlashTool");
                // The column is optional; without it the link is empty.
                s->Drive_Image_Link = row.Has("Drive_Image_Link") ? row.Text("Drive_Image_Link") : QString();
                Series_List.Set(++Series_Count, std::move(s));
            }
            Process_Messages();
        }
    } catch (const TDatabaseError &e) {
        // A read error keeps the series read before it.
        qCInfo(lcTrace).noquote() << "reading the series ended:" << e.what();
    }
    if (Series_Count > 0)
        Sort_Series_Table(Series_Count);
}

void TDDB::Load_Series_Versions()
{
    // Returns without throwing, so Open_Database still goes on to load units.
    if (Series_Count <= 0) {
        Database_Message(QStringLiteral("No Drive Series Found!"));
        return;
    }
    QSqlDatabase db = Connection();
    // A series without its tables is listed without versions; the user is
    // told once which tables are missing.
    QStringList missingTables;
    // Runs on every exit. Raising a TDatabaseError skips it, since Open_Database reports that
    // error itself; lines are joined with '\r'.
    const auto tell = qScopeGuard([&] {
        // A read error ends the load with its own message instead.
        if (!missingTables.isEmpty() && std::uncaught_exceptions() == 0)
            Database_Message(QStringLiteral("These drive series cannot be used: the drive database lacks their "
                                            "tables.\r\r") +
                             missingTables.join(QLatin1Char('\r')));
    });
    for (int si = 1; si <= Series_Count; ++si) {
        Drive_Series_Rec &s = *Series_List[si];
        // A series lacking a table is skipped before its lists are cleared.
        if (QString missing; !Open_Series_Tables(s.SeriesName, &missing)) {
            const QString line = QStringLiteral("%1: table %2 is missing")
                                     .arg(Quoted_Text(s.SeriesName), Quoted_Text(missing));
            // Each line is listed once, even if the load meets it again.
            if (!missingTables.contains(line))
                missingTables << line;
            continue;
        }
        s.Versions.Clear();
        s.VersionCount = 0;
        s.ControlMethods.Clear();
        s.ControlMethodCount = 0;
        s.InitModes.Clear();
        s.InitModeCount = 0;
        {
            // Rows come in DispOrder; only rows with this series' InverterID are kept, at most
            // 100.
            QSqlQuery q = Open_Query(
                db, QStringLiteral("SELECT * FROM main.%1 ORDER BY [DispOrder]").arg(Quote(s.SeriesName + "_Version")));
            TRow row(q);
            while (q.next()) {
                if (s.VersionCount < 100 && row.Int("InverterID") == s.InverterID) {
                    auto v = std::make_unique<Inverter_Flash_Version_Rec>();
                    v->Index = s.VersionCount + 1;
                    v->Version = row.Int("Version");
                    v->BaseVer = row.Int("BaseVer");
                    v->Model = row.Text("Model");
                    v->Info = row.Text("Info");
                    // The decimal text names the model table; example: series ABC version 10 reads
                    // ABC_10_InvForm.
                    v->VersionText = QString::number(v->Version);
                    // A later row that qualifies overrides an earlier one. Example: Version 10,
                    // BaseVer 10, Model "X" makes the display name "X".
                    if (v->BaseVer == v->Version || (v->BaseVer == 0 && !v->Model.isEmpty()))
                        s.DisplayName = v->Model;
                    s.Versions.Set(++s.VersionCount, std::move(v));
                }
                Process_Messages();
            }
        }
        for (int vi = 1; vi <= s.VersionCount; ++vi) {
            Inverter_Flash_Version_Rec &v = *s.Versions[vi];
            // The cache copy is preferred. A missing or unreadable table throws, and the whole
            // load ends without the missing-tables message.
            QSqlQuery q = Open_Query(
                db, QStringLiteral("SELECT * FROM %1")
                        .arg(Qualified_Table(s.SeriesName + QLatin1Char('_') + v.VersionText + QStringLiteral("_InvForm"))));
            TRow row(q);
            while (q.next()) {
                // At most 999 models per version, filtered by the series' InverterID.
                if (v.ModelCount < 999 && row.Int("InverterID") == s.InverterID) {
                    auto m = std::make_unique<Inverter_Model_Rec>();
                    m->Index = v.ModelCount + 1;
                    m->kVAval = row.Int("kVAval");
                    m->FormName = row.Text("FormName");
                    m->Voltage = row.Int("Voltage");
                    m->Capacity = row.Text("Capacity");
                    m->DisplayText = m->FormName;
                    m->Version = v.Version;
                    v.Models.Set(++v.ModelCount, std::move(m));
                }
                Process_Messages();
            }
        }
        {
            QSqlQuery q = Open_Query(db, QStringLiteral("SELECT * FROM main.InvControlInit"));
            TRow row(q);
            while (q.next()) {
                // A shared table filtered by InverterID, with at most 6 control methods per
                // series; extra rows are read but not kept.
                if (s.ControlMethodCount < 6 && row.Int("InverterID") == s.InverterID) {
                    auto c = std::make_unique<Inverter_Control_Method_Rec>();
                    c->Index = s.ControlMethodCount + 1;
                    c->DataValue = row.Int("DataValue");
                    c->FlashID = row.Int("FlashID");
                    c->InitName = row.Text("InitName");
                    c->DefaultValue = row.Int("DefaultValue");
                    c->DefaultVisible = row.Int("DefaultVisible");
                    s.ControlMethods.Set(++s.ControlMethodCount, std::move(c));
                }
                Process_Messages();
            }
        }
        {
            QSqlQuery q = Open_Query(db, QStringLiteral("SELECT * FROM main.InvLocalInit"));
            TRow row(q);
            while (q.next()) {
                // Also shared, with at most 10 init modes per series.
                if (s.InitModeCount < 10 && row.Int("InverterID") == s.InverterID) {
                    auto m = std::make_unique<Inverter_Initmode_Rec>();
                    m->Index = s.InitModeCount + 1;
                    m->VerMin = row.Int("VerMin");
                    m->InitName = row.Text("InitName");
                    m->DefaultValue = row.Int("DefaultValue");
                    m->DefaultVisible = row.Int("DefaultVisible");
                    s.InitModes.Set(++s.InitModeCount, std::move(m));
                }
                Process_Messages();
            }
        }
        Close_Series_Tables();
    }
}

void TDDB::Free_Units()
{
    // Slots 1..Unit_Count are freed, and the count is zeroed so a reload starts at slot 1.
    for (int i = 1; i <= Unit_Count; ++i)
        Unit_List.Free(i);
    Unit_Count = 0;
}

void TDDB::Load_Units()
{
    // Units from an earlier load are freed first.
    Free_Units();
    try {
        QSqlQuery q = Open_Query(Connection(), QStringLiteral("SELECT * FROM main.UNITS ORDER BY UnitID"));
        TRow row(q);
        while (q.next()) {
            // Past 500 units, further rows are read but not kept, and no message is shown.
            if (Unit_Count < 500) {
                auto u = std::make_unique<UnitData>();
                u->UnitID = row.Int("UnitID");
                u->UnitNameID = row.Int("UnitNameID");
                u->UnitName = row.Text("UnitName");
                u->Unit = row.Text("Unit");
                u->UnitCoef = row.Float("UnitCoef");
                u->UnitDigit = row.Int("UnitDigit");
                Unit_List.Set(++Unit_Count, std::move(u));
            }
            Process_Messages();
        }
    } catch (const TDatabaseError &e) {
        // The units read before the error are kept; Open_Database still returns true.
        qCInfo(lcTrace).noquote() << "units:" << e.what();
        Database_Message(QStringLiteral("Error : Units Table"));
    }
}
