#pragma once
// The drive database module: the list of drive database files, the one
// connection to the active file, the program-wide series and unit lists, the
// per-version tables of a drive, the loading of a drive's parameters, monitors
// and alarms into a drive slot, and the services run on a loaded drive.
//
// A drive database is an SQLite file in the program folder. It is opened
// read-only, so an installed program folder works and the maker's file is
// never changed; the per-version tables a drive needs are built in a per-user
// cache database (one per drive database file and revision) that is attached
// to the same connection under the schema name "cache".

#include "ChangeRows.h"
#include "DataModel.h"

#include <QHash>
#include <QString>
#include <memory>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

// An error of a read of the database. Open_Database turns one in the reading
// of versions, models, control methods and initialization modes into a
// message and a closed database.
class TDatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Messages of the module ("Database unavailable!" and the like) go through a
// hook: the program shows them in a message box, tests collect them.
using TDatabaseMessageHook = std::function<void(const QString &)>;
void Set_Database_Message_Hook(TDatabaseMessageHook hook); // empty: log only
void Database_Message(const QString &text);

// The kinds of table a drive uses; positions in Drive_Prm_Array::TableNames.
enum TDriveTable : int {
    // base tables of the series, <SeriesName>_<kind>
    tbBaseChangeParamVal, tbBaseAlarm, tbBaseFunc, tbBaseMonitor, tbBaseVisualMonItem, tbBaseTerminal,
    tbBaseMultiStepInfo, tbBaseInvForm, tbBaseParamEditCheck, tbBaseParameter, tbBaseParamSelect,
    tbBaseStrParameter, tbBaseStrParamSelect,
    // the nineteen per-version tables, <SeriesName>_<Version>_<kind>
    tbChangeParamVal, tbAlarm, tbStrAlarm, tbFunc, tbStrFunc, tbMonitor, tbStrMonitor, tbStrMonBit, tbTerminal,
    tbMultiStepInfo, tbVisualMonItem, tbStrTerminal, tbStrVisualMonitor, tbInvForm, tbParamEditCheck,
    tbParameter, tbParamSelect, tbStrParameter, tbStrParamSelect,
    tbTableCount
};
static_assert(tbTableCount == 32, "a drive keeps 32 table names");
constexpr int Version_Table_Count = 19;
constexpr int First_Version_Table = tbChangeParamVal;

// The text of the active file's revision (" Unknown" while no database is open).
extern QString Database_Revision;

// Lists the drive database files of the program folder into Database_List;
// returns their number ("STD.SIMDATA" first when it exists, at most 100).
int32_t find_drive_databases();
void add_database_record(int32_t index, const QString &fileName);
// Start-up of the module: Database_Count := find_drive_databases().
void Init_Drive_Database_List();
// Selection sort of Series_List entries 1..n by DispOrder (0 keeps its place).
void Sort_Series_Table(int32_t n);

class QSqlDatabase;
class QSqlQuery;
namespace ddb {
class TRawQuery;
}

class TDDB : public IChangeRowSource {
public:
    TDDB();
    ~TDDB() override;
    TDDB(const TDDB &) = delete;
    TDDB &operator=(const TDDB &) = delete;

    // ---- files and connection
    bool Open_Database();
    void Close_Database();
    // Runs one statement that returns no rows, with its values bound.
    bool Execute_SQL(const QString &statement, const QVariantList &values = {});
    // The tables a series needs can be read; missing names the first that
    // cannot.
    bool Open_Series_Tables(const QString &seriesName, QString *missing = nullptr);
    bool Close_Series_Tables();
    void Read_Revision();
    void Load_Series_Table();
    void Load_Series_Versions(); // throws TDatabaseError on a read error
    void Load_Units();
    void Free_Units();
    // The user tables of the connection (drive file and cache), upper-cased.
    QStringList User_Tables();
    // The cache database of the open file ("" while none is attached).
    QString Cache_File() const { return cacheFile_; }
    // The password of the drive database files; kept for an encrypted store,
    // never shown or logged.
    bool Has_Database_Password() const { return !password_.isEmpty(); }

    // ---- per-version tables
    void Set_Table_Names(int32_t slot, const QString &seriesName, int32_t inverterId, int32_t version);
    bool Drive_Tables_Exist(int32_t slot);
    bool Drop_Drive_Tables(int32_t slot);
    // Collects the version line of version (oldest first) into the drive's
    // chain; false when the line loops or is longer than 100 versions.
    bool Build_Version_Chain(int32_t slot, int32_t version, int32_t versionCount,
                             const Links<Inverter_Flash_Version_Rec, 100> &versions);
    bool Build_Parameter_Tables(int32_t slot);
    bool Build_ParamEditCheck_Table(int32_t slot);
    bool Build_Alarm_Tables(int32_t slot);
    bool Build_ChangeParamVal_Table(int32_t slot);
    bool Build_Func_Tables(int32_t slot);
    bool Build_Monitor_Tables(int32_t slot);
    bool Build_InvForm_Table(int32_t slot);

    // ---- loading
    bool Create_Drive_Data(int32_t slot, bool show);
    bool Load_Drive_Parameters(int32_t slot);
    bool Free_Drive_Parameters(Drive_Prm_Array &drive);
    bool Load_Parameter_Selection(int32_t slot, int32_t index, int mode);
    bool Load_Selection_List(Drive_Prm_Array &drive, int32_t index, int mode);
    bool Load_Selection_List(int32_t slot, Drive_Prm_Array &drive, int32_t index, int mode);
    bool Load_Category_Text(int32_t slot, int32_t inverterId, int32_t version, const QString &key, QString &name,
                            QString &groupText, QString &subGroupText);
    void Start_Progress(int32_t n);
    void Set_Progress(int32_t position);
    void Step_Progress();
    int32_t Progress_Maximum = 0;
    int32_t Progress_Position = 0;

    // ---- services on a loaded drive
    bool Restore_Default_Values(int32_t slot);
    // n: 1-based position in the series' initialization modes, control
    // methods, or models of the drive's version.
    bool Set_Init_Mode(int32_t slot, int32_t n);
    bool Set_Control_Method(int32_t slot, int32_t n);
    bool Set_Drive_Model(int32_t slot, int32_t n);
    bool Count_Change_Values(int32_t slot, int32_t id, int32_t setVal, int32_t grpVal, uint16_t &count) override;
    bool Read_Change_Rows(int32_t slot, int32_t id, int32_t setVal, int32_t grpVal, uint16_t n,
                          std::vector<Change_Value_Row> &rows) override;
    // values[1..300] := the positive DefVal of each row, the rest -1; false on
    // a read error (count 0 then).
    bool Read_Change_Values(int32_t slot, int32_t id, int32_t setVal, int32_t grpVal,
                            std::array<int32_t, 301> &values, int32_t &count);
    bool Calculate_Monitor_Value(int32_t slot, int32_t m);

    // The connection (for tests and the benchmark).
    QSqlDatabase Connection() const;

private:
    friend class TDDBTableBuilder;
    bool Connect(const QString &fileName, bool withCache);
    void Disconnect();
    bool Attach_Cache(const QString &fileName);
    bool Attach_Cache_File(const QString &file);
    bool Attach_Memory_Cache();
    bool Cache_Matches_Record();
public:
    // Records the cache's tables with their columns and row counts, after a
    // build: the cache is checked against this record when it is attached
    // again, and rebuilt when a table is missing, altered or emptied.
    void Record_Cache_Tables();
private:
    QString Version_Table(const Drive_Prm_Array &drive, int kind);
    QString Qualified_Table(const QString &name);
    bool Run_Change_Query(int32_t slot, int32_t id, int32_t setVal, int32_t grpVal, QSqlQuery &query);
    bool Load_Parameter_Rows(int32_t slot, Drive_Prm_Array &drive, const Drive_Series_Rec &series);
    void Build_Parameter_Groups(int32_t slot, Drive_Prm_Array &drive, const Drive_Series_Rec &series);
    void Load_Monitors(Drive_Prm_Array &drive, const Drive_Series_Rec &series);
    void Load_Alarms(Drive_Prm_Array &drive, const Drive_Series_Rec &series);
    void Set_Identity_Parameters(Drive_Prm_Array &drive, const Drive_Series_Rec &series);

    bool Select_Identity(int32_t slot, int kind, int32_t n);
    bool Load_Selection_Rows(Drive_Prm_Array &drive, int32_t index, int mode); // throws TDatabaseError

    // The selection-list query runs once per parameter of a load: it is
    // prepared once per table and run again with each list's id.
    std::unique_ptr<ddb::TRawQuery> selectionQuery_;
    QString selectionSql_;
    // The category texts of one inverter, in their table's order: read once
    // and looked up for every sub-group of every load.
    struct TCategoryRow {
        bool HasVersion = false;
        double Version = 0;
        bool HasKey = false;
        QByteArray Key; // as stored (UTF-8)
        QString Name, GroupText, SubGroupText;
    };
    bool categoryRead_ = false;
    int32_t categoryInverter_ = 0;
    std::vector<TCategoryRow> categoryRows_;
    const std::vector<TCategoryRow> &Category_Rows(int32_t inverterId); // throws TDatabaseError
    void Forget_Prepared_Queries();

    QString connection_;
    QString cacheFile_;
    QHash<QString, QString> qualified_; // table name -> schema-qualified name
    QString password_;
    bool chainError_ = false;
};

extern TDDB *DDB;
