/*
 * Builds small SQLite drive databases for the database tests from the shipped schema script and
 * the sample rows. Shipped_Schema reads and splits data/schema.sql once into global, per-series
 * and firmware-delta parts. Series_Sql stamps a series name into the series part, Sample_Scripts
 * stacks the parts with a REV row and Sample_Rows, and Make_Database runs such a list in one
 * transaction through Run_Sql. DatabaseTest points the global program folder at a temporary
 * folder, resets the data model and collects the module's messages. Its helpers make or copy a
 * database there before Open, and set drive indexes after it.
 */
#pragma once
// Small drive databases built from SQL for the database tests: the schema of
// a drive database file and a sample series with a line of three versions.

#include "DrvDatabase.h"
#include "TestSupport.h"
#include "StatusProgress.h"
#include "uReg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace fixture {

// The schema of a drive database file as the program ships it, in three
// parts: the global tables, the base tables of one series (@S stands for the
// series name) and the firmware delta tables. Each part is one statement a
// line, every statement ending in ";\n".
struct Schema_Parts {
    QString Global;
    // Holds the statements that created tables named K9300_..., with that prefix rewritten to
    // "@S_" so Series_Sql can put any series name in its place.
    QString Series;
    QString Delta;
};

inline const Schema_Parts &Shipped_Schema()
{
    // The lambda runs once, on the first call, and every later call returns the same parts. If the
    // file cannot be read, the failure is recorded and all three parts stay empty for the rest of
    // the run, so later databases get no tables.
    static const Schema_Parts parts = [] {
        Schema_Parts p;
        QFile file(Test_Source_Dir() + QStringLiteral("/data/schema.sql"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
            return p;
        }
        QString text;
        // Cuts each line at its first "--" and joins the lines with spaces, so a statement spread
        // over several lines becomes one stretch of text that only ';' divides.
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const qsizetype comment = line.indexOf(QStringLiteral("--"));
            text += (comment >= 0 ? line.left(comment) : line) + QLatin1Char(' ');
        }
        const QString seriesPrefix = QStringLiteral("CREATE TABLE K9300_");
        for (QString statement : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // simplified() collapses every run of whitespace to one space and trims the ends, so
            // the prefix tests below see "CREATE TABLE K9300_" with single spaces whatever the
            // file's layout. Pieces left empty, such as the one after the final ';', are dropped.
            statement = statement.simplified();
            if (statement.isEmpty())
                continue;
            // Restoring the ';' with a newline gives the one-statement-a-line form that Run_Sql
            // splits on.
            statement += QStringLiteral(";\n");
            // Checked in this order: "CREATE TABLE K9300_Parameter (...)" becomes "CREATE TABLE
            // @S_Parameter (...)" in Series, and "CREATE TABLE FirmParam ..." goes to Delta. Any
            // other statement goes to Global, including one that names a K9300_ table without
            // starting with that prefix.
            if (statement.startsWith(seriesPrefix))
                p.Series += QStringLiteral("CREATE TABLE @S_") + statement.mid(seriesPrefix.size());
            else if (statement.startsWith(QStringLiteral("CREATE TABLE Firm")))
                p.Delta += statement;
            else
                p.Global += statement;
        }
        return p;
    }();
    return parts;
}

// Global tables of a drive database file.
inline QString Global_Schema() { return Shipped_Schema().Global; }
// The firmware delta tables.
inline QString Delta_Schema() { return Shipped_Schema().Delta; }

// The sample series K9300 (InverterID 5): versions 1010 <- 1020 <- 1030, two
// models each, deltas in every version, rows of another series and of a
// version outside the line that must never be applied.
inline const char *Sample_Rows = R"SQL(
INSERT INTO Units VALUES (1,1,'Hertz','Hz',0.01,2), (2,2,'None','',1,0), (3,3,'Seconds','s',0.1,1);
INSERT INTO Inverters (InvID, InverterID, SeriesName, InverterType, InvMemoAdr, InvMemoKey, DispOrder, NOC_InitModeScript_Status, NOC_ControlModeScript_Status, NOC_ModelKVAScript_Status, CPUID, VexilID, Drive_Image_Link) VALUES (1, 5, 'K9300', 1, 16, 9300, 1, 0, 0, 500, '9300;9301', 'K93', 'k9300.png');
INSERT INTO InvControlInit VALUES (1,5,0,'V/f',0,0,1), (2,5,0,'Open Loop Vector',2,2,1), (3,7,0,'Other series',1,0,1);
INSERT INTO InvLocalInit VALUES (1,5,1,'General Purpose',0,0,0,1), (2,5,2,'Pump',1,1,0,1);
INSERT INTO StrParameter VALUES (1,'Access Level','AL'), (2,'Control Method','CM'), (3,'Initialize','IN'), (4,'Model Selection','MS'), (5,'Frequency Source','FS'), (6,'Run Source','RS'), (7,'DC Current','DC'), (8,'Accel Time','AT'), (9,'Decel Time','DT'), (10,'Terminal Function','TF'), (11,'Hidden','HI'), (12,'Init Mode','IM'), (13,'Special','SP'), (14,'Reset Trigger','RT'), (15,'Reference 1','R1'), (16,NULL,'Only Second');
INSERT INTO StrParamSelect VALUES (1,'Operator','OP'), (2,'Terminals','TE'), (3,'Too High','TH'), (4,'Any Value','AV'), (5,'V/f','VF'), (6,'Open Loop Vector','OL'), (7,'Two','TW'), (8,'Ten','TN'), (9,'Thirty-one','TO');
INSERT INTO StrCategory VALUES (1,'A: Initialization',0,'A L1'), (10,'b: Application',0,'b L1'), (12,'C: Tuning',0,'C L1'), (14,'o: Operator',0,'o L1'), (16,'E: Motor',0,'E L1'), (18,'d: References',0,'d L1'), (20,'Special',0,'S L1'), (22,'T: Auto-Tuning',0,'T L1'), (24,'H: Terminals',0,'H L1');
INSERT INTO StrHelp VALUES (1,'help/b1-01.htm','help1');
INSERT INTO StrCategory_Main VALUES (5,1030,'b1','Operation Mode Selection','OPMODE','b1 SEL'), (5,1030,'b2','DC Injection','DCINJ','b2 DC'), (5,1010,'b2','DC Injection old','DCOLD','b2 OLD');
INSERT INTO StrAlarm VALUES (1,'Overcurrent','OC1'), (2,'Overvoltage','OV1'), (3,'Ground Fault','GF1');
INSERT INTO StrMonitor VALUES (1,'Frequency Reference','FR'), (2,'Run Status','RS'), (3,'Output Power','OP'), (4,'Hidden Monitor','HM'), (5,'Torque','TQ');
INSERT INTO StrMonBit VALUES (1,'Running','RUN'), (2,'Stopped','STP');
INSERT INTO StrFunc VALUES (1,'Jog','JG'), (2,'Hold',NULL);
INSERT INTO StrTerminal VALUES (1,'S1','S1L');
INSERT INTO StrVisualMonitor VALUES (1,'Fwd','FW'), (2,'Rev',NULL);

INSERT INTO K9300_Version VALUES (5,1010,0,'K9300 Drive','base',1), (5,1020,1010,'','second',2), (5,1030,1020,'','third',3), (7,2000,0,'Other','other series',4);
INSERT INTO K9300_InvForm VALUES (5,40,'4A0002','2.1',400), (5,41,'4A0004','4.1',400);
CREATE TABLE K9300_1010_InvForm AS SELECT * FROM K9300_InvForm;
CREATE TABLE K9300_1020_InvForm AS SELECT * FROM K9300_InvForm;
CREATE TABLE K9300_1030_InvForm AS SELECT * FROM K9300_InvForm;
INSERT INTO K9300_1030_InvForm VALUES (5,42,'4A0005','5.4',400);

INSERT INTO K9300_Parameter (ParameterID, Constant, ParamNameID, CategoryNameID, SelectID, Address, NewAddress, Size, MinVal, MaxVal, DefVal, UnitID, UnitCoef, UnitDigit, Changeflg, Dispflg, EditType, DispType, ControlDisp, OffLineEdit, UserConst, LimitCheck, DependScript, HelpID, fixed_id, KVADependent, OperatorText) VALUES
 (1,'A1-01',1,1,0,257,0,2,0,2,2,2,1,0,1,1,0,0,'0033',1,0,0,'',0,2,0,'ACCESS'),
 (2,'A1-02',2,1,2,258,0,2,0,3,2,2,1,0,0,1,0,0,'0033',1,1,0,'',0,1,0,'CTRL'),
 (3,'A1-03',3,1,0,259,0,2,0,9999,0,2,1,0,1,1,0,0,'0033',1,0,0,'',0,5,0,'INIT'),
 (4,'o2-04',4,14,0,1280,0,2,0,255,40,2,1,0,0,1,0,5,'0033',1,0,0,'',0,7,0,'MODEL'),
 (5,'b1-01',5,10,1,384,0,2,0,4,1,2,1,0,1,1,0,0,'0033',1,1,0,'  SET b1-02 = 1  ',1,0,1,'FREQ SRC'),
 (6,'b1-02',6,10,0,385,0,2,0,3,1,2,1,0,1,1,0,0,'0033',1,0,0,'',0,0,0,'RUN SRC'),
 (7,'b2-01',7,10,0,386,0,2,0,1000,50,1,0.01,2,1,1,0,1,'0033',1,0,0,'',0,0,0,'DC CUR'),
 (8,'C1-01',8,12,0,512,0,2,0,6000,100,3,0.1,1,1,1,0,1,'0033',1,0,0,'',0,0,0,'ACC'),
 (9,'c1-02',9,12,0,513,0,2,0,6000,100,3,0.1,1,1,1,0,1,'0033',1,0,0,'',0,0,0,'DEC'),
 (10,'H1-01',10,24,3,1024,0,2,0,64,2,2,1,0,1,1,0,1005,'0033',1,0,0,'',0,0,0,'TERM'),
 (11,'d9-99',11,18,0,2000,0,2,0,1,0,2,1,0,1,1,0,0,'0012',1,0,0,'',0,0,0,'HIDDEN'),
 (12,'E1-01',12,16,0,768,0,2,0,1,0,2,1,0,1,1,0,0,'0033',1,0,0,'',0,6,0,'INITMODE'),
 (13,'Z1-01',13,20,0,3000,0,2,0,1,0,2,1,0,1,1,0,0,'0033',1,0,0,'',0,0,0,'SPECIAL'),
 (14,'T1-01',14,22,0,1792,0,2,0,1,0,2,1,0,1,1,0,0,'0033',1,0,0,'',0,16,0,'RESET');
INSERT INTO K9300_ParamSelect (ParamSelectID, SelectID, SelectNameID, DispOrder, Val, MinVal, MaxVal, ActionType, ControlDisp, OffLineEdit, [Key], OperatorText) VALUES
 (1,1,1,1,'0',0,0,0,'0033',1,0,'OPER'), (2,1,2,2,'1',0,0,0,'0033',1,0,'TERM'), (3,1,3,3,'5',0,0,0,'0033',1,0,'HIGH'), (4,1,4,4,'0',0,0,201,'0033',1,0,'ANY'),
 (5,2,5,1,'0',0,0,0,'0033',1,0,'V/F'), (6,2,6,2,'2',0,0,0,'0033',1,0,'OLV'),
 (7,3,9,1,'1F',0,0,0,'0033',1,0,'31'), (8,3,8,2,'0A',0,0,0,'0033',1,0,'10'), (9,3,7,3,'2',0,0,0,'0033',1,0,'2');
INSERT INTO K9300_Monitor (MonitorID, Constant, MonNameID, GroupID, OnBitNameID, OffBitNameID, BitPosition, Address, NewAddress, Size, UnitID, UnitCoef, UnitDigit, PrmUnitID, EditType, DispType, ControlDisp, HelpID, fixed_id, OperatorText, MinTag, MaxTag, MaxActualTag, MinRange, MaxRange) VALUES
 (1,'U1-01',1,1,0,0,0,64,0,2,1,0.01,2,0,0,2,'0033',0,1001,'FREF','','b2-01','',0,0),
 (2,'U1-02',2,1,1,2,3,65,0,2,2,1,0,0,0,6,'0033',0,1015,'STATUS','','','',0,0),
 (3,'U1-03',3,1,0,0,0,66,0,2,2,1,0,0,0,2,'0033',0,0,'POWER','','','',0,0),
 (4,'u1-04',4,1,0,0,0,67,0,2,2,1,0,0,0,2,'0000',0,0,'HIDDEN','','','',0,0),
 (5,'U1-05',5,1,0,0,0,68,0,2,1,0.01,2,0,0,2,'0033',0,0,'TORQUE','B2-01','b2-01','',0,0);
INSERT INTO K9300_Alarm (AlarmID, AlarmNameID, AlarmCode, AlarmType, HelpID, fixed_id) VALUES (1,1,'oC',1,1,0), (1,1,'oC',2,1,0), (2,2,'ov',1,0,0), (3,3,'GF',1,0,0);
INSERT INTO K9300_ChangeParamVal VALUES (1,0,2,7,NULL,500,0), (1,0,2,8,NULL,NULL,5), (1,0,2,9,10,NULL,-1), (1,0,2,10,'',NULL,7), (2,0,2,7,1,2,3);
INSERT INTO K9300_Func VALUES (1,1,'',1), (2,2,'',0);
INSERT INTO K9300_Terminal VALUES (1,1,'','b1-01','U1-01');
INSERT INTO K9300_MultiStepInfo VALUES (1,1,10);
INSERT INTO K9300_ParamEditCheck VALUES (1,0,5), (1,1,5), (2,0,7);
INSERT INTO K9300_VisualMonItem (ItemID, TerminalID, ItemType, StringID1, StringID2) VALUES (1,1,0,1,2);

INSERT INTO FirmParam (InverterID, Version, ChangeType, ParameterID, Constant, ParamNameID, CategoryNameID, SelectID, Address, size, MinVal, MaxVal, DefVal, UnitID, Changeflg, Dispflg, EditType, DispType, ControlDisp, PassEdit, OffLineEdit, UserConst, LimitCheck, DispMon, DispUser, MotorType, DependScript, HelpID, fixed_id) VALUES
 (5,1020,1,7,'b2-01',7,10,0,386,2,0,2000,50,1,1,1,0,1,'0033',0,1,0,0,0,0,0,'',0,0),
 (5,1030,1,7,'b2-01',7,10,0,386,2,0,3000,50,1,1,1,0,1,'0033',0,1,0,0,0,0,0,'',0,0),
 (5,1030,1,999,'x9-99',7,10,0,386,2,0,1,0,1,1,1,0,1,'0033',0,1,0,0,0,0,0,'',0,0),
 (5,1030,2,15,'d1-01',15,18,0,640,2,0,40000,0,1,1,1,0,1,'0033',0,1,0,0,0,0,0,'',0,0),
 (5,1030,3,6,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL),
 (7,1030,3,5,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL),
 (5,1040,3,8,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL);
INSERT INTO FirmStrParam VALUES (5,1020,1,7,'DC Injection Current','DCI'), (5,1030,2,15,'Reference 1 New','R1N');
INSERT INTO FirmAlarm VALUES (5,1030,3,1,NULL,NULL,2,NULL,NULL), (5,1020,2,4,3,'GF2',1,0,0), (7,1020,3,2,NULL,NULL,1,NULL,NULL);
INSERT INTO FirmChangeParamVal VALUES (5,1020,3,2,0,2,7,NULL,NULL,NULL);
INSERT INTO FirmInvForm VALUES (5,1030,2,42,'4A0005','5.4',400), (5,1020,1,41,'4A0004B','4.2',400);
INSERT INTO FirmParamEditCheck VALUES (5,1020,3,1,1,5), (5,1030,2,3,0,8);
INSERT INTO FirmMon (InverterID, Version, ChangeType, MonitorID, Constant, MonNameID, GroupID, Address, size, UnitID, PrmUnitID, EditType, DispType, ControlDisp, fixed_id) VALUES (5,1030,1,3,'U1-03',3,1,66,2,2,0,0,2,'0033',0);
)SQL";

// Runs a script of statements separated by ";" at line ends.
inline void Run_Sql(QSqlDatabase &db, const QString &script)
{
    // Splits only where ';' ends a line, so a multi-line INSERT whose value rows end in "," stays
    // whole, and a ';' inside a line does not split. Each statement gets its own QSqlQuery on the
    // given connection.
    const QStringList parts = script.split(QStringLiteral(";\n"), Qt::SkipEmptyParts);
    for (QString s : parts) {
        s = s.trimmed();
        // The last statement of a script that lacks the closing newline still carries its ';',
        // which is removed here. Pieces of only whitespace become empty and are skipped.
        if (s.endsWith(QLatin1Char(';')))
            s.chop(1);
        if (s.isEmpty())
            continue;
        QSqlQuery q(db);
        // A failing statement is reported, with its error text and SQL, as a nonfatal failure. The
        // loop goes on, so one bad statement does not stop the rest of the script.
        if (!q.exec(s))
            ADD_FAILURE() << "fixture statement failed: " << q.lastError().text().toStdString() << "\n"
                          << s.toStdString();
    }
}

inline QString Series_Sql(const QString &series)
{
    // Works on a copy, since replace() changes the string it is called on and the parts are shared
    // by every caller. Every "@S" is replaced, so "K9300" turns "@S_Parameter" into
    // "K9300_Parameter".
    return QString(Shipped_Schema().Series).replace(QStringLiteral("@S"), series);
}

// Creates a drive database file from SQL scripts.
inline void Make_Database(const QString &path, const QStringList &scripts)
{
    // The connection is named after the path, so building two files opens two separate named
    // connections and neither touches the default one.
    const QString name = QStringLiteral("fixture_") + path;
    {
        // The inner block ends the last QSqlDatabase handle before removeDatabase, which Qt
        // expects to be called once no handles to the connection are left.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // A failed open ends only this helper through the fatal assertion. The test records the
        // failure, and the caller's code after the call still runs.
        ASSERT_TRUE(db.open());
        // All scripts run in one transaction whose BEGIN and COMMIT results are not checked. Since
        // Run_Sql goes on past failures, COMMIT keeps every statement that did succeed.
        QSqlQuery(db).exec(QStringLiteral("BEGIN"));
        for (const QString &s : scripts)
            Run_Sql(db, s);
        QSqlQuery(db).exec(QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

inline QString Rev_Sql(const QString &revision, const QString &name)
{
    // The name fills %2 twice, so ("1.00", "Standard") gives DBDisplayName 'Standard' and
    // Description 'Description of Standard'. The three file names are fixed.
    return QStringLiteral("INSERT INTO REV (Revision_Number, DBDisplayName, Description, UpdateFileMain, UpdateFileDB, "
                          "UpdateInfoFile) VALUES ('%1', '%2', 'Description of %2', 'main.ctl', 'db.ctl', 'info.txt');\n")
        .arg(revision, name);
}

// The whole sample: schema, REV and the K9300 rows.
inline QStringList Sample_Scripts(const QString &revision = QStringLiteral("1.00"),
                                  const QString &name = QStringLiteral("Standard"))
{
    // Order matters: the rows insert into global, series and delta tables and copy K9300_InvForm
    // into the versioned InvForm tables. Every schema part must therefore run before REV and
    // Sample_Rows.
    return {Global_Schema(), Series_Sql(QStringLiteral("K9300")), Delta_Schema(),
            Rev_Sql(revision, name), QString::fromLatin1(Sample_Rows)};
}

// Position of the parameter with that code in a loaded drive; -1 none.
inline int Find(const Drive_Prm_Array &d, const QString &code)
{
    // Positions run from 1 to ParameterCount, and every position in that range must hold a record,
    // since each is dereferenced. Codes compare exactly, so "c1-02" does not match "C1-02", and
    // the first match wins.
    for (int i = 1; i <= d.ParameterCount; ++i)
        if (d.Parameters[i]->Constant == code)
            return i;
    return -1;
}

// A test with its own program folder, a database module and the collected
// messages of the module.
class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The global program folder is saved for TearDown and pointed at the temporary folder, the
        // same folder Path() builds file names in.
        savedFolder_ = Program_Folder;
        Program_Folder = dir_.path();
        Init_Data_Model();
        // Each test starts with an empty data model, no open database and an empty ACTIVE_DB
        // value, so nothing chosen by an earlier test carries over.
        Database_Open = false;
        TReg(QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP"))
            .WriteString(QStringLiteral("PRG"), QStringLiteral("ACTIVE_DB"), QString());
        // The hook captures this, so TearDown must clear it before the fixture is destroyed. Until
        // then, every module message is appended to messages_ in order.
        Set_Database_Message_Hook([this](const QString &t) { messages_ << t; });
    }
    void TearDown() override
    {
        // The module is destroyed while the hook is still set, so messages it sends while closing
        // still reach messages_.
        ddb_.reset();
        Set_Database_Message_Hook({});
        Database_Open = false;
        // Resetting the data model again and restoring the folder leave the globals as SetUp found
        // them.
        Init_Data_Model();
        Program_Folder = savedFolder_;
    }
    QString Path(const QString &file) const { return dir_.filePath(file); }
    void Make(const QString &file, const QStringList &scripts) { Make_Database(Path(file), scripts); }
    void Make_Sample(const QString &file = QStringLiteral("STD.SIMDATA")) { Make(file, Sample_Scripts()); }
    // A copy of the built sample drive database as the test's STD.SIMDATA;
    // false while the sample is not built.
    bool Use_Built_Sample()
    {
        const QString sample = Test_Bin_Dir() + QStringLiteral("/STD.SIMDATA");
        // False if the sample was never built or the copy fails. QFile::copy does not overwrite,
        // so a STD.SIMDATA already made in the folder also gives false.
        return QFileInfo::exists(sample) && QFile::copy(sample, Path(QStringLiteral("STD.SIMDATA")));
    }
    bool Open()
    {
        // The database list is rebuilt from the current folder before the module is made. The
        // global DDB then points at the fixture-owned module, so code using the global reaches
        // this test's instance. The result is that of Open_Database.
        Init_Drive_Database_List();
        ddb_ = std::make_unique<TDDB>();
        DDB = ddb_.get();
        return ddb_->Open_Database();
    }
    // The built sample opened as the test's database, its progress going to
    // `status` (call under ASSERT_NO_FATAL_FAILURE).
    void Open_Built_Sample(IStatusWindow &status)
    {
        Set_Status_Window(&status);
        ASSERT_TRUE(Use_Built_Sample());
        ASSERT_TRUE(Open());
    }
    // The sample with extra statements run after its rows, opened, and slot 1
    // set to version 1030.
    void Open_Sample_With(const QString &extra)
    {
        // extra is appended as the last script, so it runs after the sample rows and can change or
        // delete them. Version index 3 is the third version of the sample line.
        Make(QStringLiteral("STD.SIMDATA"), Sample_Scripts() << extra);
        ASSERT_TRUE(Open());
        Select_Drive(3);
    }
    // Slot 1 set to the sample's series 1, the given version and first of
    // everything else.
    void Select_Drive(int32_t versionIndex, int32_t slot = 1)
    {
        // The slot must be 1 or 2, the slots Drive_Slot gives a record for.
        Drive_Prm_Array &d = *Drive_Slot(slot);
        d.SeriesIndex = 1;
        d.VersionIndex = versionIndex;
        d.ModelIndex = 1;
        d.ControlMethodIndex = 2;
        d.InitModeIndex = 2;
    }
    int Query_Int(const QString &sql)
    {
        // Runs on the module's own connection, so it reads the database as the module opened it.
        // It returns the first column of the first row.
        QSqlQuery q(ddb_->Connection());
        if (!q.exec(sql) || !q.next()) {
            ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
            // -9999 is returned for a failed query or an empty result, after a nonfatal failure is
            // reported.
            return -9999;
        }
        return q.value(0).toInt();
    }

    QTemporaryDir dir_;
    QString savedFolder_;
    std::unique_ptr<TDDB> ddb_;
    // Every text the module sent through the message hook during the test, in order.
    QStringList messages_;
};

} // namespace fixture
