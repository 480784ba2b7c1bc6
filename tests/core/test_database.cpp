// Drive database files, the connection, the start-up lists and the
// per-version tables, against small databases built from SQL.
#include "test_database_fixture.h"

#include <functional>

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QThread>

using namespace fixture;

namespace {

// The SHA-256 of the file's bytes. A file that cannot be opened gives an empty array, so two
// unreadable files compare equal.
QByteArray File_Hash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

TEST_F(DatabaseTest, ListsStandardFileFirstAndOpensNoFileWithoutOne)
{
    // An empty folder lists no database.
    EXPECT_EQ(find_drive_databases(), 0);
    // Extensions in either letter case are listed, and the text file between them is not.
    Make(QStringLiteral("b.SIMDATA"), Sample_Scripts(QStringLiteral("2.0"), QStringLiteral("B")));
    Make(QStringLiteral("std.simdata"), Sample_Scripts(QStringLiteral("1.0"), QStringLiteral("S")));
    QFile(Path(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    ASSERT_EQ(find_drive_databases(), 2);
    // std.simdata comes first although b.SIMDATA sorts before it; entries are not yet checked, so
    // Valid stays false until an opening.
    EXPECT_EQ(Database_List[1]->FileName, QStringLiteral("std.simdata"));
    EXPECT_EQ(Database_List[2]->FileName, QStringLiteral("b.SIMDATA"));
    EXPECT_FALSE(Database_List[1]->Valid);

    // The folder is emptied and made again, so the opening finds nothing and leaves the database
    // closed.
    QDir(dir_.path()).removeRecursively();
    QDir().mkpath(dir_.path());
    EXPECT_FALSE(Open());
    EXPECT_FALSE(Database_Open);
}

TEST_F(DatabaseTest, UnreadableFileBetweenTwoGoodOnesIsDropped)
{
    Make_Sample();
    // A has the global tables but no REV row, B is not SQLite at all, and D has the delta tables
    // without REV.
    Make(QStringLiteral("A.SIMDATA"), {Global_Schema()}); // REV without a row
    QFile bad(Path(QStringLiteral("B.SIMDATA")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("this is not a database");
    bad.close();
    Make(QStringLiteral("C.SIMDATA"), Sample_Scripts(QStringLiteral("3.00"), QStringLiteral("Third")));
    Make(QStringLiteral("D.SIMDATA"), {Delta_Schema()}); // no REV at all

    ASSERT_TRUE(Open());
    // Only STD and C survive. C moves to entry 2 and its Index follows, and no message is shown
    // for the three files dropped.
    ASSERT_EQ(Database_Count, 2);
    EXPECT_EQ(Database_List[1]->FileName, QStringLiteral("STD.SIMDATA"));
    EXPECT_EQ(Database_List[1]->Revision_Number, QStringLiteral("1.00"));
    EXPECT_EQ(Database_List[2]->FileName, QStringLiteral("C.SIMDATA"));
    EXPECT_EQ(Database_List[2]->Revision_Number, QStringLiteral("3.00"));
    EXPECT_EQ(Database_List[2]->DBDisplayName, QStringLiteral("Third"));
    EXPECT_EQ(Database_List[2]->Index, 2);
    EXPECT_TRUE(Database_List[2]->Valid);
    EXPECT_EQ(Database_List[2]->UpdateFileDB, QStringLiteral("db.ctl"));
    EXPECT_EQ(Active_Database, QStringLiteral("STD.SIMDATA"));
    EXPECT_EQ(Database_Revision, QStringLiteral("1.00"));
    EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(DatabaseTest, ActiveDatabaseMatchedIgnoringCaseAndWrittenBack)
{
    TReg reg(QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP"));
    Make_Sample();
    Make(QStringLiteral("Other.SIMDATA"), Sample_Scripts(QStringLiteral("2.00"), QStringLiteral("Other DB")));

    // The setting names the file in another letter case than it has on disk.
    reg.WriteString(QStringLiteral("PRG"), QStringLiteral("ACTIVE_DB"), QStringLiteral("OTHER.simdata"));
    ASSERT_TRUE(Open());
    EXPECT_EQ(Active_Database, QStringLiteral("Other.SIMDATA"));
    EXPECT_EQ(Active_Database_Name, QStringLiteral("Other DB"));
    EXPECT_EQ(Database_Revision, QStringLiteral("2.00"));
    // The name is written back as the file is named on disk.
    EXPECT_EQ(reg.ReadString(QStringLiteral("PRG"), QStringLiteral("ACTIVE_DB"), QString()),
              QStringLiteral("Other.SIMDATA"));
    // Stored as the file is named already: the next opening writes nothing.
    const QString settings = reg.Store_File();
    // The 30 ms pause makes a rewrite of the settings file show a later modification time.
    const QDateTime written = QFileInfo(settings).lastModified();
    QThread::msleep(30);
    ASSERT_TRUE(Open());
    EXPECT_EQ(Active_Database, QStringLiteral("Other.SIMDATA"));
    EXPECT_EQ(QFileInfo(settings).lastModified(), written);

    // A missing file: entry 1 is used and the setting stays as it was.
    reg.WriteString(QStringLiteral("PRG"), QStringLiteral("ACTIVE_DB"), QStringLiteral("GONE.SIMDATA"));
    ASSERT_TRUE(Open());
    EXPECT_EQ(Active_Database, QStringLiteral("STD.SIMDATA"));
    EXPECT_EQ(reg.ReadString(QStringLiteral("PRG"), QStringLiteral("ACTIVE_DB"), QString()),
              QStringLiteral("GONE.SIMDATA"));
}

TEST_F(DatabaseTest, ReadsSeriesVersionsModelsMethodsModesAndUnits)
{
    Make_Sample();
    ASSERT_TRUE(Open());
    EXPECT_TRUE(Database_Open);
    ASSERT_EQ(Series_Count, 1);
    const Drive_Series_Rec &s = *Series_List[1];
    EXPECT_EQ(s.SeriesName, QStringLiteral("K9300"));
    EXPECT_EQ(s.InverterID, 5);
    EXPECT_EQ(s.DisplayName, QStringLiteral("K9300 Drive"));
    EXPECT_EQ(s.CPUID, QStringLiteral("9300;9301"));
    EXPECT_EQ(s.Drive_Image_Link, QStringLiteral("k9300.png"));
    EXPECT_EQ(s.NOC_ModelKVAScript_Status, 500);
    // The sample holds a version row of another series, which the K9300 series does not take.
    ASSERT_EQ(s.VersionCount, 3); // the other series' version row is not taken
    EXPECT_EQ(s.Versions[2]->Version, 1020);
    EXPECT_EQ(s.Versions[2]->BaseVer, 1010);
    EXPECT_EQ(s.Versions[3]->VersionText, QStringLiteral("1030"));
    EXPECT_EQ(s.Versions[1]->ModelCount, 2);
    EXPECT_EQ(s.Versions[3]->ModelCount, 3);
    EXPECT_EQ(s.Versions[3]->Models[3]->kVAval, 42);
    EXPECT_EQ(s.Versions[3]->Models[3]->DisplayText, QStringLiteral("4A0005"));
    EXPECT_EQ(s.Versions[3]->Models[3]->Version, 1030);
    ASSERT_EQ(s.ControlMethodCount, 2);
    EXPECT_EQ(s.ControlMethods[2]->DataValue, 2);
    EXPECT_EQ(s.ControlMethods[2]->InitName, QStringLiteral("Open Loop Vector"));
    ASSERT_EQ(s.InitModeCount, 2);
    EXPECT_EQ(s.InitModes[2]->VerMin, 1);
    ASSERT_EQ(Unit_Count, 3);
    EXPECT_EQ(Unit_List[1]->Unit, QStringLiteral("Hz"));
    EXPECT_DOUBLE_EQ(Unit_List[1]->UnitCoef, 0.01);
    EXPECT_EQ(Unit_List[3]->UnitDigit, 1);
}

TEST_F(DatabaseTest, SeriesNeedsAllTwelveTablesAndSortsByDispOrder)
{
    // Series A, B, C with DispOrder 3, 0, 1; D lacks its Terminal table (in
    // another letter case the check still finds the others).
    QString rows = QStringLiteral(
        "INSERT INTO Inverters (InverterID, SeriesName, DispOrder) VALUES (1,'SA',3), (2,'SB',0), (3,'SC',1), "
        "(4,'SD',2), (6,'',5);\n");
    QString schema = Global_Schema() + Series_Sql(QStringLiteral("SA")) +
                     Series_Sql(QStringLiteral("sb")) + Series_Sql(QStringLiteral("SC")) +
                     Series_Sql(QStringLiteral("SD")).remove(QRegularExpression(QStringLiteral("CREATE TABLE SD_Terminal[^;]*;\n")));
    Make(QStringLiteral("STD.SIMDATA"), {schema, Rev_Sql(QStringLiteral("1"), QStringLiteral("x")), rows});
    ASSERT_TRUE(Open());
    // Left are SA, SB and SC in loading order with DispOrder 3, 0 and 1. SB's 0 keeps its place 2
    // and the others sort around it: SC, SB, SA.
    ASSERT_EQ(Series_Count, 3);
    EXPECT_EQ(Series_List[1]->SeriesName, QStringLiteral("SC"));
    EXPECT_EQ(Series_List[2]->SeriesName, QStringLiteral("SB"));
    EXPECT_EQ(Series_List[3]->SeriesName, QStringLiteral("SA"));
    // SC was loaded third and keeps Index 3 after the sort.
    EXPECT_EQ(Series_List[1]->Index, 3); // the index moves with its record
    EXPECT_TRUE(messages_.isEmpty());
}

TEST_F(DatabaseTest, VersionModeAndMethodCapacities)
{
    QString rows = QStringLiteral("INSERT INTO Inverters (InverterID, SeriesName, DispOrder) VALUES (5,'K9300',1);\n");
    // 101 version rows, each with a model table copied from K9300_InvForm so that each one would
    // load. Only row 101 carries a model text.
    for (int v = 1; v <= 101; ++v) {
        rows += QStringLiteral("INSERT INTO K9300_Version VALUES (5,%1,0,'%2','',%1);\n")
                    .arg(v)
                    .arg(v == 101 ? QStringLiteral("Late") : QString());
        rows += QStringLiteral("CREATE TABLE K9300_%1_InvForm AS SELECT * FROM K9300_InvForm;\n").arg(v);
    }
    // A 102nd row, based on itself, with its own display text.
    rows += QStringLiteral("INSERT INTO K9300_Version VALUES (5,500,500,'Self Based','',200);\n");
    for (int i = 1; i <= 7; ++i)
        rows += QStringLiteral("INSERT INTO InvControlInit VALUES (%1,5,0,'M%1',%1,0,1);\n").arg(i);
    for (int i = 1; i <= 11; ++i)
        rows += QStringLiteral("INSERT INTO InvLocalInit VALUES (%1,5,%1,'I%1',%1,0,0,1);\n").arg(i);
    Make(QStringLiteral("STD.SIMDATA"), {Global_Schema(), Series_Sql(QStringLiteral("K9300")),
                                         Rev_Sql(QStringLiteral("1"), QStringLiteral("x")), rows});
    ASSERT_TRUE(Open());
    ASSERT_EQ(Series_Count, 1);
    const Drive_Series_Rec &s = *Series_List[1];
    // The series takes 100 versions, 6 of the 7 control methods and 10 of the 11 init modes.
    EXPECT_EQ(s.VersionCount, 100);
    EXPECT_EQ(s.Versions[100]->Version, 100);
    EXPECT_EQ(s.ControlMethodCount, 6);
    EXPECT_EQ(s.InitModeCount, 10);
    // Rows with BaseVer 0 and no Model leave the display name alone; the
    // 101st row is not read at all.
    EXPECT_EQ(s.DisplayName, QStringLiteral("K9300"));
}

TEST_F(DatabaseTest, SortSeriesTableKeepsZeroInPlace)
{
    // DispOrder 3, 0, 1 in places 1 to 3: the 0 stays in place 2 and 3 and 1 swap, giving 1, 0, 3.
    const int orders[] = {3, 0, 1};
    for (int i = 1; i <= 3; ++i) {
        auto s = std::make_unique<Drive_Series_Rec>();
        s->Index = i;
        s->DispOrder = orders[i - 1];
        Series_List.Set(i, std::move(s));
    }
    Series_Count = 3;
    Sort_Series_Table(3);
    EXPECT_EQ(Series_List[1]->DispOrder, 1);
    EXPECT_EQ(Series_List[2]->DispOrder, 0);
    EXPECT_EQ(Series_List[3]->DispOrder, 3);
}

TEST_F(DatabaseTest, StatementsOnClosedDatabaseAndFailingStatementsReport)
{
    // A TDDB that has opened no file refuses any statement with one message.
    TDDB ddb;
    EXPECT_FALSE(ddb.Execute_SQL(QStringLiteral("CREATE TABLE cache.x (a)")));
    EXPECT_EQ(messages_, QStringList{QStringLiteral("Database unavailable!")});
    Make_Sample();
    ASSERT_TRUE(Open());
    messages_.clear();
    // An empty statement fails without a message; the two failing statements after it add one
    // message each.
    EXPECT_FALSE(ddb_->Execute_SQL(QString()));
    EXPECT_TRUE(messages_.isEmpty());
    EXPECT_FALSE(ddb_->Execute_SQL(QStringLiteral("DELETE FROM NoSuchTable")));
    // The drive file itself is read-only.
    EXPECT_FALSE(ddb_->Execute_SQL(QStringLiteral("DELETE FROM main.Units")));
    EXPECT_EQ(messages_.size(), 2);
    EXPECT_TRUE(ddb_->Execute_SQL(QStringLiteral("CREATE TABLE cache.x (a)")));
    // The bound value holds quote, semicolon and comment signs, yet it is stored as one value in
    // one row and runs no statement.
    EXPECT_TRUE(ddb_->Execute_SQL(QStringLiteral("INSERT INTO cache.x VALUES (?)"), {QStringLiteral("'); DROP TABLE x; --")}));
    EXPECT_EQ(Query_Int(QStringLiteral("SELECT COUNT(*) FROM cache.x")), 1);
    EXPECT_TRUE(ddb_->Has_Database_Password());
    ddb_->Close_Database();
    EXPECT_FALSE(Database_Open);
}

TEST_F(DatabaseTest, StartupReadsOfTheSampleFile)
{
    // This test needs the built sample file; without it the test is skipped, not failed.
    if (!Use_Built_Sample())
        GTEST_SKIP() << "the sample drive database is not built";
    ASSERT_TRUE(Open());
    ASSERT_GE(Series_Count, 1);
    EXPECT_GE(Series_List[1]->VersionCount, 1);
    EXPECT_GE(Series_List[1]->Versions[1]->ModelCount, 1);
    EXPECT_GE(Unit_Count, 1);
}

// ---------------------------------------------------------------------------
// Per-version tables.

class VersionTablesTest : public DatabaseTest {
protected:
    // Builds the sample, opens it, selects the version at versionIndex for slot 1 and creates that
    // drive's tables.
    void Build(int32_t versionIndex)
    {
        Make_Sample();
        ASSERT_TRUE(Open());
        Select_Drive(versionIndex);
        ASSERT_TRUE(ddb_->Create_Drive_Data(1, false));
    }
};

TEST_F(VersionTablesTest, ChainOfThreeVersionsAppliesDeltasInOrder)
{
    THeadlessStatus status;
    Set_Status_Window(&status);
    Make_Sample();
    // The drive file's hash before anything is built, to show at the end that building writes only
    // to the cache.
    const QByteArray before = File_Hash(Path(QStringLiteral("STD.SIMDATA")));
    ASSERT_TRUE(Open());
    Select_Drive(3);
    Drive_Prm_Array &d = *Drive_Slot(1);
    // Version-specific tables get the prefix K9300_1030, while base tables such as ParamSelect
    // keep the series prefix only.
    ddb_->Set_Table_Names(1, QStringLiteral("K9300"), 5, 1030);
    EXPECT_EQ(d.TablePrefix, QStringLiteral("K9300_1030"));
    EXPECT_EQ(d.TableNames[tbParameter], QStringLiteral("K9300_1030_Parameter"));
    EXPECT_EQ(d.TableNames[tbBaseParamSelect], QStringLiteral("K9300_ParamSelect"));
    EXPECT_FALSE(ddb_->Drive_Tables_Exist(1));
    // 1030 is based on 1020 and 1020 on 1010, so the chain has three entries, the oldest first.
    ASSERT_TRUE(ddb_->Build_Version_Chain(1, 1030, Series_List[1]->VersionCount, Series_List[1]->Versions));
    ASSERT_EQ(d.VersionChainCount, 3);
    EXPECT_EQ(d.VersionChain.Get(1), QStringLiteral("1010"));
    EXPECT_EQ(d.VersionChain.Get(3), QStringLiteral("1030"));

    // Building with true shows the status window once, with 64 steps, and hides it again when
    // done.
    ASSERT_TRUE(ddb_->Create_Drive_Data(1, true));
    Set_Status_Window(nullptr);
    EXPECT_EQ(ddb_->Progress_Maximum, 64);
    EXPECT_TRUE(ddb_->Drive_Tables_Exist(1));
    EXPECT_FALSE(status.Status_Visible());
    EXPECT_EQ(status.Show_Count(), 1);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();

    // b2-01: MaxVal 1000 -> 2000 (1020) -> 3000 (1030); d1-01 added; b1-02
    // removed; the other series' and version 1040's removals not applied.
    const QString p = QStringLiteral("cache.K9300_1030_Parameter");
    EXPECT_EQ(Query_Int("SELECT MaxVal FROM " + p + " WHERE ParameterID = 7"), 3000);
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM " + p + " WHERE ParameterID = 15"), 1);
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM " + p + " WHERE ParameterID = 6"), 0);
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM " + p + " WHERE ParameterID IN (5, 8)"), 2);
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM " + p + " WHERE ParameterID = 999"), 0);
    // The base rows less b1-02 plus d1-01 make 14.
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM " + p), 14);
    // Joined names and units, with their types kept.
    QSqlQuery q(ddb_->Connection());
    ASSERT_TRUE(q.exec("SELECT ParamName, PName, CategoryName, Unit, UnitCoef, typeof(MaxVal), typeof(Constant), "
                       "HelpPath FROM " + p + " WHERE ParameterID = 5"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Frequency Source"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("FS"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("b: Application"));
    // Parameter 5 has no unit, while parameter 7 joins "Hz". typeof shows that MaxVal stays an
    // integer and Constant text.
    EXPECT_EQ(q.value(3).toString(), QStringLiteral(""));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("integer"));
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("text"));
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("help/b1-01.htm"));
    ASSERT_TRUE(q.exec("SELECT ParamName, Unit FROM " + p + " WHERE ParameterID = 7"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("DC Injection Current"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Hz"));

    // FirmAlarm removes the alarm with both AlarmID 1 and AlarmType 2 only;
    // the other series' removal is not applied; 1020's addition is.
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM cache.K9300_1030_Alarm WHERE AlarmID = 1"), 1);
    EXPECT_EQ(Query_Int("SELECT AlarmType FROM cache.K9300_1030_Alarm WHERE AlarmID = 1"), 1);
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM cache.K9300_1030_Alarm"), 4);
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM cache.K9300_1030_Alarm WHERE AlarmName = 'Ground Fault'"), 2);
    // Multi-key removals, models, texts with only a second language.
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM cache.K9300_1030_ChangeParamVal"), 4);
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM cache.K9300_1030_ParamEditCheck"), 3);
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM cache.K9300_1030_InvForm"), 3);
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM cache.K9300_1030_InvForm WHERE FormName = '4A0004B'"), 1);
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM cache.K9300_1030_Func WHERE FuncName IN ('Hold', 'Jog')"), 2);
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM cache.K9300_1030_VisualMonItem WHERE String1 = 'Fwd' AND "
                        "String2 = 'Rev'"),
              1);
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM cache.K9300_1030_Monitor WHERE OnBitName = 'Running' AND "
                        "OffBName = 'STP'"),
              1);

    // The drive file is untouched and holds none of the new tables.
    ddb_->Close_Database();
    // After closing, the drive file hashes as before, untouched by the build.
    EXPECT_EQ(File_Hash(Path(QStringLiteral("STD.SIMDATA"))), before);
}

TEST_F(VersionTablesTest, SecondDriveFindsTablesAndMissingOneRebuildsAll)
{
    Build(3);
    const QString cache = ddb_->Cache_File();
    // The cache file lives under the test's home folder.
    EXPECT_TRUE(cache.startsWith(Test_Home_Dir()));
    // A load with the tables present builds nothing.
    messages_.clear();
    // Progress_Maximum is set to 0, so any build would show as a new maximum.
    ddb_->Progress_Maximum = 0;
    ASSERT_TRUE(ddb_->Create_Drive_Data(1, false));
    EXPECT_EQ(ddb_->Progress_Maximum, 0);

    // Only the parameter table missing: every table is dropped and built again.
    ASSERT_TRUE(ddb_->Execute_SQL(QStringLiteral("DROP TABLE cache.K9300_1030_Parameter")));
    // An extra alarm row marks the old Alarm table: its absence after the rebuild shows every
    // table was dropped, not just the missing one.
    ASSERT_TRUE(ddb_->Execute_SQL(QStringLiteral("INSERT INTO cache.K9300_1030_Alarm (AlarmID) VALUES (77)")));
    EXPECT_FALSE(ddb_->Drive_Tables_Exist(1));
    ASSERT_TRUE(ddb_->Create_Drive_Data(1, false));
    EXPECT_EQ(ddb_->Progress_Maximum, 64);
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM cache.K9300_1030_Alarm WHERE AlarmID = 77"), 0);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();

    // A new start finds the tables in the cache.
    ASSERT_TRUE(Open());
    EXPECT_EQ(ddb_->Cache_File(), cache);
    Select_Drive(3);
    Drive_Prm_Array &d = *Drive_Slot(1);
    // The series name in lower case still finds the tables, and finding them builds no version
    // chain.
    ddb_->Set_Table_Names(1, QStringLiteral("k9300"), 5, 1030); // names compared ignoring case
    EXPECT_TRUE(ddb_->Drive_Tables_Exist(1));
    EXPECT_EQ(d.VersionChainCount, 0);
}

TEST_F(VersionTablesTest, ADamagedCacheIsRebuiltAtTheNextStart)
{
    Build(3);
    const QString cache = ddb_->Cache_File();
    const int32_t parameters = Drive_Slot(1)->ParameterCount;
    ASSERT_GT(parameters, 0);
    // The connection is closed and released before the cache file is overwritten with 8 KB of
    // junk.
    const auto junk = [&] {
        ddb_->Close_Database();
        ddb_.reset();
        QFile f(cache);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(8192, 'J'));
    };
    // Wraps one statement into a damage step that must itself succeed.
    const auto sql = [&](const char *statement) {
        return [this, statement] { ASSERT_TRUE(ddb_->Execute_SQL(QLatin1String(statement))); };
    };
    const struct {
        const char *name;
        std::function<void()> damage;
    } cases[] = {
        {"emptied table", sql("DELETE FROM cache.K9300_1030_Parameter")},
        {"missing column", sql("ALTER TABLE cache.K9300_1030_Alarm DROP COLUMN AlarmName")},
        {"foreign table", sql("CREATE TABLE cache.Leftover (a)")},
        {"no record", sql("DROP TABLE cache.K9_Cache_Tables")},
        {"junk file", junk},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        // The next start finds the damage and builds the tables again.
        messages_.clear();
        ASSERT_TRUE(Open());
        EXPECT_EQ(ddb_->Cache_File(), cache);
        Select_Drive(3);
        ASSERT_TRUE(ddb_->Create_Drive_Data(1, false)) << messages_.join('\n').toStdString();
        EXPECT_EQ(Drive_Slot(1)->ParameterCount, parameters);
        EXPECT_TRUE(messages_.isEmpty()) << messages_.join('\n').toStdString();
        // Four named alarms show the tables were built anew, dropped column included.
        EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM cache.K9300_1030_Alarm WHERE AlarmName IS NOT NULL"), 4);
    }
}

// A cache that cannot be used (made so for every user, root included) is
// named once, with the reason, when the database opens; drives open all the
// same, their tables built in memory for the run.
TEST_F(VersionTablesTest, AnUnusableCacheIsNamedOnceAndDrivesStillOpen)
{
    Build(3);
    const QString cache = ddb_->Cache_File();
    const int32_t parameters = Drive_Slot(1)->ParameterCount;
    ddb_->Close_Database();
    ddb_.reset();
    // XDG_CACHE_HOME is saved and put back after each opening, so later cases and tests use the
    // usual cache.
    const QByteArray savedCacheHome = qgetenv("XDG_CACHE_HOME");
    const QString blocker = Path(QStringLiteral("a-file"));
    const struct {
        const char *name;
        std::function<void()> spoil;
        QStringList named;
    } cases[] = {
        {"a file where the folder must be",
         [&] {
             // A plain file stands where the cache home's parent folder must be, so no folder can
             // be made under it.
             QFile f(blocker);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             qputenv("XDG_CACHE_HOME", (blocker + QStringLiteral("/cache")).toUtf8());
         },
         {blocker + QStringLiteral("/cache/k9300sim/tables"), blocker + QStringLiteral(" is a file, not a folder")}},
        {"a folder where the cache file must be",
         [&] {
             // A folder takes the cache file's place, so the file cannot be opened.
             QFile::remove(cache);
             ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("/in-the-way")));
         },
         {cache}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        messages_.clear();
        // The data model is reset so each case opens as a new start.
        Init_Data_Model();
        const bool opened = Open();
        Select_Drive(3);
        const bool built = opened && ddb_->Create_Drive_Data(1, false);
        qputenv("XDG_CACHE_HOME", savedCacheHome);
        EXPECT_TRUE(opened);
        // Exactly one message per case, naming the path (and for the file case the reason), though
        // the drive's tables are built all the same.
        ASSERT_EQ(messages_.size(), 1) << messages_.join('\n').toStdString();
        for (const QString &named : c.named)
            EXPECT_TRUE(messages_[0].contains(named)) << messages_[0].toStdString();
        EXPECT_TRUE(built);
        EXPECT_EQ(Drive_Slot(1)->ParameterCount, parameters);
        ddb_->Close_Database();
        ddb_.reset();
    }
}

TEST_F(VersionTablesTest, ColumnTypesFromTheDatabaseAreTypeNamesOnly)
{
    // A declared type that closes the column list and opens more columns,
    // beside types SQLite writes in its own ways.
    Open_Sample_With(QStringLiteral("ALTER TABLE K9300_Alarm ADD COLUMN Crafted \"x) , Injected INTEGER, y (\";\n"
                                    "ALTER TABLE K9300_Alarm ADD COLUMN Sized VARCHAR(20);\n"
                                    "ALTER TABLE K9300_Alarm ADD COLUMN Pair DECIMAL(10, 2);\n"));
    ASSERT_TRUE(ddb_->Create_Drive_Data(1, false)) << messages_.join('\n').toStdString();
    QStringList columns;
    QSqlQuery q(ddb_->Connection());
    // Only the last three columns are listed, those added above.
    ASSERT_TRUE(q.exec("SELECT name || ' ' || type FROM pragma_table_info('K9300_1030_Alarm', 'cache') WHERE cid >= "
                       "(SELECT count(*) FROM pragma_table_info('K9300_1030_Alarm', 'cache')) - 3"));
    while (q.next())
        columns << q.value(0).toString();
    // Sized VARCHAR(20) and Pair DECIMAL(10, 2) keep their declared types, while Crafted comes out
    // with an empty type, adding no further columns.
    EXPECT_EQ(columns, (QStringList{"Crafted ", "Sized VARCHAR(20)", "Pair DECIMAL(10, 2)"}));
}

TEST_F(VersionTablesTest, ChainEdgeCases)
{
    Make_Sample();
    ASSERT_TRUE(Open());
    Links<Inverter_Flash_Version_Rec, 100> versions;
    auto add = [&versions](int i, int v, int base) {
        auto r = std::make_unique<Inverter_Flash_Version_Rec>();
        r->Version = v;
        r->BaseVer = base;
        versions.Set(i, std::move(r));
    };
    // Version 10 names itself as base. 20 and 30 name each other, and 40's base 99 is not listed.
    add(1, 10, 10);  // based on itself
    add(2, 20, 30);  // 20 -> 30 -> 20: a loop
    add(3, 30, 20);
    add(4, 40, 99);  // base not listed: its own chain
    Drive_Prm_Array &d = *Drive_Slot(1);
    // A version based on itself gives a chain of one.
    ASSERT_TRUE(ddb_->Build_Version_Chain(1, 10, 4, versions));
    EXPECT_EQ(d.VersionChainCount, 1);
    // A base that is not listed ends the chain at the version itself, here 40.
    ASSERT_TRUE(ddb_->Build_Version_Chain(1, 40, 4, versions));
    EXPECT_EQ(d.VersionChainCount, 1);
    EXPECT_EQ(d.VersionChain.Get(1), QStringLiteral("40"));
    // The loop of 20 and 30 fails the build and leaves an empty chain.
    EXPECT_FALSE(ddb_->Build_Version_Chain(1, 20, 4, versions));
    EXPECT_EQ(d.VersionChainCount, 0);
    // A version not in the list succeeds with an empty chain.
    ASSERT_TRUE(ddb_->Build_Version_Chain(1, 77, 4, versions));
    EXPECT_EQ(d.VersionChainCount, 0);
    // With no chain every family refuses at once, the bar untouched.
    ddb_->Progress_Position = 0;
    EXPECT_FALSE(ddb_->Build_Parameter_Tables(1));
    EXPECT_FALSE(ddb_->Build_InvForm_Table(1));
    EXPECT_EQ(ddb_->Progress_Position, 0);

    // A loop in the database's own versions: no build, a message.
    ASSERT_TRUE(Series_List[1]->Versions[1]);
    // Version 1010 based on 1030 makes a loop in the sample's own line, so the drive is refused
    // with a single message containing "unusable".
    Series_List[1]->Versions[1]->BaseVer = 1030;
    Select_Drive(3);
    EXPECT_FALSE(ddb_->Create_Drive_Data(1, false));
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("unusable")));
}

TEST_F(VersionTablesTest, EarlierVersionOfTheLineGetsOnlyItsDeltas)
{
    // For 1020 the chain is 1010 and 1020: MaxVal is 2000, and 1030's removals of b1-02 and of one
    // alarm 1 do not apply.
    Build(2);
    EXPECT_EQ(Query_Int("SELECT MaxVal FROM cache.K9300_1020_Parameter WHERE ParameterID = 7"), 2000);
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM cache.K9300_1020_Parameter WHERE ParameterID = 6"), 1);
    EXPECT_EQ(Query_Int("SELECT COUNT(*) FROM cache.K9300_1020_Alarm WHERE AlarmID = 1"), 2);
}

TEST_F(VersionTablesTest, MissingDeltaTableFailsTheBuild)
{
    // FirmMon's table and its rows are both taken out of the sample.
    Make(QStringLiteral("STD.SIMDATA"),
         {Global_Schema(), Series_Sql(QStringLiteral("K9300")),
          Delta_Schema().remove(QRegularExpression(QStringLiteral("CREATE TABLE FirmMon [^;]*;\n"))),
          Rev_Sql(QStringLiteral("1"), QStringLiteral("x")),
          QString::fromLatin1(Sample_Rows).remove(QRegularExpression(QStringLiteral("INSERT INTO FirmMon [^;]*;\n")))});
    ASSERT_TRUE(Open());
    Select_Drive(3);
    // Without the delta table the build fails with the unavailable message, leaves no drive tables
    // and loads no parameters.
    EXPECT_FALSE(ddb_->Create_Drive_Data(1, false));
    EXPECT_TRUE(messages_.contains(QStringLiteral("Database unavailable!")));
    EXPECT_FALSE(ddb_->Drive_Tables_Exist(1));
    EXPECT_EQ(Drive_Slot(1)->ParameterCount, 0);
}

TEST_F(DatabaseTest, VersionWithoutModelTableLeavesTheDatabaseClosedWithAMessage)
{
    QStringList scripts = Sample_Scripts();
    // Version 1040 has no model table of its own in the sample.
    scripts << QStringLiteral("INSERT INTO K9300_Version VALUES (5,1040,1030,'','fourth',4);\n");
    Make(QStringLiteral("STD.SIMDATA"), scripts);
    // Opening fails and leaves the database closed, with one message that names the file.
    EXPECT_FALSE(Open());
    EXPECT_FALSE(Database_Open);
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("STD.SIMDATA")));
}

TEST_F(DatabaseTest, ASeriesWithoutItsTablesIsNamedOnceWithTheMissingTable)
{
    for (const char *table : {"InvControlInit", "InvLocalInit"}) {
        SCOPED_TRACE(table);
        messages_.clear();
        // The previous connection is released and the file removed, so each table is dropped from
        // a fresh sample.
        ddb_.reset();
        QFile::remove(Path(QStringLiteral("STD.SIMDATA")));
        Make(QStringLiteral("STD.SIMDATA"), Sample_Scripts() << QStringLiteral("DROP TABLE %1;\n").arg(table));
        // Opening still lists the series, but with no versions and one message naming the series
        // and the missing table.
        Open();
        ASSERT_GE(Series_Count, 1);
        EXPECT_EQ(Series_List[1]->VersionCount, 0);
        ASSERT_EQ(messages_.size(), 1) << messages_.join('\n').toStdString();
        EXPECT_TRUE(messages_[0].contains(QStringLiteral("K9300: table %1 is missing").arg(table)))
            << messages_[0].toStdString();
    }
}

TEST_F(DatabaseTest, UnreadableUnitsTableIsReported)
{
    QStringList scripts = Sample_Scripts();
    // Units is made again with other columns, so its reading fails.
    scripts << QStringLiteral("DROP TABLE Units;\nCREATE TABLE Units (UnitID INTEGER, UnitName TEXT);\n"
                              "INSERT INTO Units VALUES (1, 'x');\n");
    Make(QStringLiteral("STD.SIMDATA"), scripts);
    // The database still opens; only the units are left out, with one message.
    EXPECT_TRUE(Open());
    EXPECT_EQ(messages_, QStringList{QStringLiteral("Error : Units Table")});
    EXPECT_EQ(Unit_Count, 0);
}

TEST_F(DatabaseTest, HundredSeriesAtMostWithOneMessage)
{
    QString rows;
    // 102 rows of the same series, in InverterID order.
    for (int i = 1; i <= 102; ++i)
        rows += QStringLiteral("INSERT INTO Inverters (InverterID, SeriesName, DispOrder) VALUES (%1, 'K9300', 0);\n")
                    .arg(i);
    Make(QStringLiteral("STD.SIMDATA"), {Global_Schema(), Series_Sql(QStringLiteral("K9300")),
                                         Rev_Sql(QStringLiteral("1"), QStringLiteral("x")), rows});
    ASSERT_TRUE(Open());
    // The first 100 are kept, in order, and the limit is named once.
    EXPECT_EQ(Series_Count, 100);
    EXPECT_EQ(Series_List[100]->InverterID, 100);
    EXPECT_EQ(messages_, QStringList{QStringLiteral("Maximum number of series reached!")});
}
