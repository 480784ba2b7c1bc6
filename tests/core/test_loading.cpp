// Loading a drive into its slot: parameters, selection lists, the group
// tree, monitors, alarms and identity parameters.
#include "test_database_fixture.h"
#include "DrvDatabaseSql.h"

using namespace fixture;

namespace {

class TRecordingStatus : public THeadlessStatus {
public:
    void Set_Status_Label(const QString &text) override
    {
        THeadlessStatus::Set_Status_Label(text);
        Labels << text;
    }
    QStringList Labels;
};

} // namespace

class LoadingTest : public DatabaseTest {
protected:
    void Load(int32_t versionIndex = 3)
    {
        Make_Sample();
        ASSERT_TRUE(Open());
        Select_Drive(versionIndex);
        ASSERT_TRUE(ddb_->Create_Drive_Data(1, false)) << messages_.join('\n').toStdString();
    }
    Drive_Prm_Array &D() { return *Drive_Slot(1); }
    // Loads series 1 in every version, model and control method in turn.
    void For_Every_Drive(const std::function<void(int, int, int)> &check)
    {
        const Drive_Series_Rec &s = *Series_List[1];
        for (int v = 1; v <= s.VersionCount; ++v)
            for (int m = 1; m <= s.Versions[v]->ModelCount; ++m)
                for (int c = 1; c <= s.ControlMethodCount; ++c) {
                    Select_Drive(v);
                    D().ModelIndex = m;
                    D().ControlMethodIndex = c;
                    D().InitModeIndex = 1;
                    ASSERT_TRUE(ddb_->Create_Drive_Data(1, false))
                        << v << " " << m << " " << c << " " << messages_.join('\n').toStdString();
                    check(v, m, c);
                }
    }
    PRM_Rec &P(const char *code)
    {
        const int i = Find(D(), QLatin1String(code));
        EXPECT_GT(i, 0) << code;
        return *D().Parameters[std::max(i, 1)];
    }
};

TEST_F(LoadingTest, ParametersInCaseInsensitiveCodeOrderWithTheirFields)
{
    TRecordingStatus status;
    Set_Status_Window(&status);
    Load();
    Set_Status_Window(nullptr);
    Drive_Prm_Array &d = D();
    EXPECT_EQ(d.DatabaseFile, QStringLiteral("STD.SIMDATA"));
    EXPECT_EQ(d.DatabaseName, QStringLiteral("Standard"));
    const QStringList expected = {"A1-01", "A1-02", "A1-03", "b1-01", "b2-01", "C1-01", "c1-02",
                                  "d1-01", "d9-99", "E1-01", "H1-01", "o2-04", "T1-01", "Z1-01"};
    QStringList codes;
    for (int i = 1; i <= d.ParameterCount; ++i)
        codes << d.Parameters[i]->Constant;
    EXPECT_EQ(codes, expected);

    const PRM_Rec &b = P("b1-01");
    EXPECT_EQ(b.ParameterID, 5);
    EXPECT_EQ(b.ParamName, QStringLiteral("Frequency Source"));
    EXPECT_EQ(b.OperatorText, QStringLiteral("FREQ SRC"));
    EXPECT_EQ(b.CategoryName, QStringLiteral("b: Application"));
    EXPECT_EQ(b.DependScript, QStringLiteral("SET b1-02 = 1"));
    EXPECT_EQ(b.HasScript, 1);
    EXPECT_EQ(b.KVADependent, 2);
    EXPECT_EQ(b.Address, 384);
    EXPECT_EQ(b.CodeLetter, QLatin1Char('b'));
    EXPECT_EQ(b.CodeDigit, QLatin1Char('1'));
    EXPECT_EQ(b.CodeNumber, 1);
    EXPECT_EQ(b.Available, 1);
    EXPECT_EQ(b.RowChanged, 1);
    EXPECT_EQ(b.DriveVal, 1);
    EXPECT_EQ(b.CompareVal, 1);

    const PRM_Rec &dc = P("b2-01");
    EXPECT_EQ(dc.MaxVal.Committed, 3000);
    EXPECT_EQ(dc.MaxVal.Pending, 3000);
    EXPECT_EQ(dc.UnitName.Committed, QStringLiteral("Hertz"));
    EXPECT_EQ(dc.Unit.Committed, QStringLiteral("Hz"));
    EXPECT_DOUBLE_EQ(dc.UnitCoef.Committed, 0.01);
    EXPECT_EQ(dc.UnitDigit.Committed, 2);
    EXPECT_EQ(dc.Value.Committed, 50);
    EXPECT_EQ(dc.PrevVal.Committed, 50);

    // ControlDisp without a class character: no code, no group.
    const PRM_Rec &hidden = P("d9-99");
    EXPECT_EQ(hidden.CodeLetter, QLatin1Char('-'));
    EXPECT_EQ(hidden.CodeNumber, 0);
    EXPECT_EQ(hidden.Available, 0);
    EXPECT_EQ(hidden.RowChanged, 0);
    EXPECT_EQ(hidden.GroupItem, -1);
    EXPECT_EQ(hidden.Grouped, -1);

    // Special positions and identity parameters from the drive's selections.
    EXPECT_EQ(d.AccessLevelParam(), Find(d, "A1-01"));
    EXPECT_EQ(d.ResetTriggerParam(), Find(d, "T1-01"));
    EXPECT_EQ(P("E1-01").Value.Committed, 1); // VerMin of init mode 2
    EXPECT_EQ(P("E1-01").DefVal.Committed, 1);
    EXPECT_EQ(P("E1-01").DriveVal, 1);
    EXPECT_EQ(P("A1-02").Value.Committed, 2); // DataValue of control method 2
    EXPECT_EQ(P("o2-04").Value.Pending, 40);  // kVAval of model 1

    // The texts in turn, ending with the reset trigger's dependency run.
    EXPECT_EQ(status.Labels.join('|').toStdString(),
              QStringList({"Please wait initializing program for use with the K9300 Drive...",
                           "Building parameter groups, phase 1 of 2...", "Building parameter groups, phase 2 of 2...",
                           "Please wait initializing K9300 Drive user monitor data...",
                           "Please wait initializing K9300 Drive fault and alarm data...",
                           "Please wait processing dependencies..."})
                  .join('|')
                  .toStdString());
}

TEST_F(LoadingTest, SelectionListsInHexOrderWithinLimits)
{
    Load();
    const SelectionPrm &b = P("b1-01").Selection;
    ASSERT_EQ(b.Count.Committed, 2); // Val 5 is above MaxVal 4; ActionType 201 is no entry
    EXPECT_EQ(b.Count.Pending, 2);
    EXPECT_EQ(b.ValuesOutsideList, 1);
    EXPECT_EQ(b.Peek(1)->SelectName.Committed, QStringLiteral("Operator"));
    EXPECT_EQ(b.Peek(2)->Value.Committed, 1);
    EXPECT_EQ(b.Peek(2)->OperatorText.Committed, QStringLiteral("TERM"));

    // DispType 1005: Val read as hexadecimal, sorted by that value.
    const SelectionPrm &h = P("H1-01").Selection;
    ASSERT_EQ(h.Count.Committed, 3);
    EXPECT_EQ(h.ValuesOutsideList, 0);
    EXPECT_EQ(h.Peek(1)->Value.Committed, 2);
    EXPECT_EQ(h.Peek(2)->Value.Committed, 10);
    EXPECT_EQ(h.Peek(3)->Value.Committed, 31);
    EXPECT_EQ(h.Peek(3)->SelectName.Committed, QStringLiteral("Thirty-one"));

    // The same rows on a decimal parameter; LimitCheck 1 keeps rows outside
    // the limits; mode 0 writes the pending halves only.
    Drive_Prm_Array &d = D();
    const int bi = Find(d, "b1-01");
    PRM_Rec &p = *d.Parameters[bi];
    p.LimitCheck = 1;
    ASSERT_TRUE(ddb_->Load_Selection_List(d, bi, 0));
    EXPECT_EQ(p.Selection.Count.Pending, 3);
    EXPECT_EQ(p.Selection.Count.Committed, 2);
    EXPECT_EQ(p.Selection.Peek(3)->Value.Pending, 5);
    const int hi = Find(d, "H1-01");
    Init_Scriptable_Integer(d.Parameters[hi]->DispType, 1);
    EXPECT_FALSE(ddb_->Load_Selection_List(d, hi, 1)); // "1F" is no decimal number
    EXPECT_TRUE(messages_.contains(QStringLiteral("Database unavailable!")));
    Init_Scriptable_Integer(d.Parameters[hi]->SelectID, 0);
    EXPECT_FALSE(ddb_->Load_Parameter_Selection(1, hi, 1));
    EXPECT_FALSE(ddb_->Load_Parameter_Selection(1, d.ParameterCount + 1, 1));
    EXPECT_FALSE(ddb_->Load_Parameter_Selection(3, 1, 1));
}

TEST_F(LoadingTest, GroupTreeWithMainGroupsSubGroupsAndModifiedNode)
{
    Load();
    Drive_Prm_Array &d = D();
    ASSERT_EQ(d.MainGroupCount, 9);
    EXPECT_EQ(d.MainGroups.At(2)->ID, 10);
    EXPECT_EQ(d.MainGroups.At(2)->Name, QStringLiteral("b: Application"));
    const Parameter_Group_Item &root = *d.GroupItems[1];
    EXPECT_EQ(root.Name, QStringLiteral("Parameter Groups K9300 Drive"));
    EXPECT_EQ(root.IsRoot, 1);
    EXPECT_EQ(root.ParentID, 0);
    const Parameter_Group_Item &bMain = *d.GroupItems[3];
    EXPECT_EQ(bMain.Name, QStringLiteral("b: Application"));
    EXPECT_EQ(bMain.ID, 3);
    EXPECT_EQ(bMain.ParentID, 1);
    EXPECT_EQ(bMain.ParentName, root.Name);
    const Parameter_Group_Item &modified = *d.GroupItems[11];
    EXPECT_EQ(modified.ID, MODIFIED_PARAMETERS_NODE);
    EXPECT_EQ(modified.Name, QStringLiteral("Modified Parameters"));
    EXPECT_EQ(modified.IsMainGroup, 1);

    // b1 and b2 are two sub-groups under "b: Application", named from the
    // sub-group texts (b2 has rows of two versions: the drive's one wins).
    const PRM_Rec &b1 = P("b1-01"), &b2 = P("b2-01");
    ASSERT_GT(b1.GroupItem, 11);
    ASSERT_GT(b2.GroupItem, b1.GroupItem);
    EXPECT_EQ(b1.GroupID, 3);
    EXPECT_EQ(b2.GroupID, 3);
    const Parameter_Group_Item &s1 = *d.GroupItems[b1.GroupItem];
    EXPECT_EQ(s1.Name, QStringLiteral("Operation Mode Selection"));
    EXPECT_EQ(s1.OperatorTextGroup, QStringLiteral("OPMODE"));
    EXPECT_EQ(s1.IsSubGroup, 1);
    EXPECT_EQ(s1.ParentID, 3);
    EXPECT_EQ(s1.ParentName, QStringLiteral("b: Application"));
    EXPECT_EQ(s1.ID, b1.GroupItem);
    EXPECT_EQ(d.GroupItems[b2.GroupItem]->Name, QStringLiteral("DC Injection"));
    // Keys compare exactly, main names ignoring case: C1 and c1 are two
    // sub-groups of "C: Tuning"; a key without texts is named by itself.
    EXPECT_NE(P("C1-01").GroupItem, P("c1-02").GroupItem);
    EXPECT_EQ(P("c1-02").GroupID, 4);
    EXPECT_EQ(d.GroupItems[P("C1-01").GroupItem]->Name, QStringLiteral("C1"));
    // Z1 has no main group of its letter: a group of its own.
    const PRM_Rec &z = P("Z1-01");
    const Parameter_Group_Item &zi = *d.GroupItems[z.GroupItem];
    EXPECT_EQ(zi.ParentID, 1);
    EXPECT_EQ(zi.Name, QStringLiteral("Z1"));
    EXPECT_EQ(z.GroupID, zi.ID);
    EXPECT_NE(z.GroupItem, P("T1-01").GroupItem);
    EXPECT_EQ(d.SubGroupCount, 11);
    for (int i = 1; i <= d.GroupItemCount; ++i)
        EXPECT_EQ(d.GroupItems[i]->Built, 1);
}

TEST_F(LoadingTest, MonitorsWithTagsRangesAndCodesAndAlarms)
{
    Load();
    Drive_Prm_Array &d = D();
    ASSERT_EQ(d.MonitorCount, 5);
    const MON_Rec &m1 = *d.Monitors[1];
    EXPECT_EQ(m1.Constant, QStringLiteral("U1-01"));
    EXPECT_EQ(m1.MonName, QStringLiteral("Frequency Reference"));
    EXPECT_EQ(m1.UnitName, QStringLiteral("Hertz"));
    EXPECT_EQ(m1.MaxTagIndex, Find(d, "b2-01"));
    EXPECT_EQ(m1.MinTagIndex, 0);
    EXPECT_EQ(m1.MaxRange, 0); // tagged: no default range
    EXPECT_EQ(m1.CodeLetter, QLatin1Char('U'));
    EXPECT_EQ(m1.CodeDigit, QLatin1Char('1'));
    EXPECT_EQ(m1.CodeNumber, 1);
    EXPECT_EQ(m1.Available2, 1);
    EXPECT_EQ(d.Monitor_Position(1001), 1);
    EXPECT_EQ(d.StatusMonitor(), 2);
    EXPECT_EQ(d.Monitors[2]->MaxRange, 1);    // DispType 6
    EXPECT_EQ(d.Monitors[3]->MaxRange, 1000); // any other
    EXPECT_EQ(d.Monitors[4]->Constant, QStringLiteral("u1-04"));
    EXPECT_EQ(d.Monitors[4]->Available, 0);
    EXPECT_EQ(d.Monitors[4]->CodeLetter, QLatin1Char('-'));
    EXPECT_EQ(d.Monitors[5]->MinTagIndex, Find(d, "b2-01")); // tag matched ignoring case

    ASSERT_EQ(d.AlarmCount, 4);
    EXPECT_EQ(d.Alarms[1]->AlarmID, 1);
    EXPECT_EQ(d.Alarms[1]->AlarmName, QStringLiteral("Overcurrent"));
    EXPECT_EQ(d.Alarms[4]->AlarmCode, QStringLiteral("GF2"));
}

TEST_F(LoadingTest, EveryVersionModelAndMethodLoadsAndReloadFreesTheSlot)
{
    Make_Sample();
    ASSERT_TRUE(Open());
    const Drive_Series_Rec &s = *Series_List[1];
    For_Every_Drive([&](int v, int m, int c) {
        EXPECT_EQ(P("o2-04").Value.Committed, s.Versions[v]->Models[m]->kVAval);
        EXPECT_EQ(P("A1-02").Value.Committed, s.ControlMethods[c]->DataValue);
        EXPECT_EQ(D().ParameterCount, 14);
    });
    EXPECT_TRUE(messages_.isEmpty());
}

// The key's letter case counts for ASCII letters only (as SQLite's NOCASE),
// rows without a key or version match nothing, and every inverter has its own.
TEST_F(LoadingTest, CategoryTextKeysMatchAsTheDatabaseComparesThem)
{
    Open_Sample_With(QString::fromUtf8("INSERT INTO StrCategory_Main VALUES (5,1030,'\xc3\xa9" "1','Accent','ACC','e1 ACC'), "
                                       "(5,NULL,NULL,'No key','NOKEY','none'), (5,NULL,'c3','No version','NOVER','c3'), "
                                       "(6,1030,'b1','Other inverter','OTHER','b1 OTHER');\n"));
    QString name, group, sub;
    const auto look = [&](int inverter, int version, const QString &key) {
        ddb_->Load_Category_Text(1, inverter, version, key, name, group, sub);
        return name;
    };
    EXPECT_EQ(look(5, 1030, QString::fromUtf8("\xc3\xa9" "1")), QStringLiteral("Accent"));
    EXPECT_EQ(look(5, 1030, QString::fromUtf8("\xc3\x89" "1")), QString::fromUtf8("\xc3\x89" "1"));
    EXPECT_EQ(look(5, 1030, QStringLiteral("C3")), QStringLiteral("No version"));
    EXPECT_EQ(look(5, 1030, QString()), QString());
    EXPECT_EQ(look(6, 1030, QStringLiteral("B1")), QStringLiteral("Other inverter"));
    EXPECT_EQ(look(5, 1030, QStringLiteral("B1")), QStringLiteral("Operation Mode Selection"));
    EXPECT_EQ(look(7, 1030, QStringLiteral("b1")), QStringLiteral("b1"));
}

TEST_F(LoadingTest, UnreadableParameterRowFailsTheLoadNamingIt)
{
    Open_Sample_With(QStringLiteral("INSERT INTO K9300_Parameter (ParameterID, Constant, CategoryNameID, ControlDisp, "
                                    "OffLineEdit, MinVal, MaxVal, DefVal) VALUES (40, 'b1-0x', 10, '0033', 1, 0, 1, 0);\n"));
    EXPECT_FALSE(ddb_->Create_Drive_Data(1, false));
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("b1-0x"))) << messages_[0].toStdString();
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("row 5"))) << messages_[0].toStdString();
}

// A text where a number belongs fails the load, naming the row as a bad
// parameter row is named, with its table and field.
TEST_F(LoadingTest, UnreadableMonitorOrAlarmRowFailsTheLoadNamingIt)
{
    struct Case {
        const char *change, *message;
    } cases[] = {
        {"UPDATE K9300_Monitor SET MaxRange = 'ten' WHERE MonitorID = 5;\n",
         "The drive data could not be loaded: monitor row 5 (U1-05) cannot be read "
         "(table K9300_1030_Monitor, field MaxRange)."},
        {"UPDATE K9300_Alarm SET AlarmID = 'two' WHERE AlarmCode = 'ov';\n",
         "The drive data could not be loaded: alarm row 4 (ov) cannot be read "
         "(table K9300_1030_Alarm, field AlarmID)."},
    };
    int revision = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        // A file of its own revision each time, so no table cache of the
        // case before is taken.
        ddb_.reset();
        messages_.clear();
        QFile::remove(Path(QStringLiteral("STD.SIMDATA")));
        Make(QStringLiteral("STD.SIMDATA"), Sample_Scripts(QStringLiteral("7.%1").arg(++revision))
                                                << QString::fromLatin1(c.change));
        ASSERT_TRUE(Open());
        Select_Drive(3);
        EXPECT_FALSE(ddb_->Create_Drive_Data(1, false));
        EXPECT_EQ(messages_.join('\n').toStdString(), c.message);
    }
}

TEST_F(LoadingTest, CategoryTextFallsBackToVersionThenKey)
{
    Make_Sample();
    ASSERT_TRUE(Open());
    QString name, group, sub;
    ddb_->Load_Category_Text(1, 5, 1030, QStringLiteral("b1"), name, group, sub);
    EXPECT_EQ(name, QStringLiteral("Operation Mode Selection"));
    EXPECT_EQ(sub, QStringLiteral("b1 SEL"));
    // the key matches whatever the letter case of the stored one
    name.clear();
    ddb_->Load_Category_Text(1, 5, 1030, QStringLiteral("B1"), name, group, sub);
    EXPECT_EQ(name, QStringLiteral("Operation Mode Selection"));
    ddb_->Load_Category_Text(1, 5, 1010, QStringLiteral("B2"), name, group, sub);
    EXPECT_EQ(group, QStringLiteral("DCOLD"));
    ddb_->Load_Category_Text(1, 5, 1010, QStringLiteral("b2"), name, group, sub);
    EXPECT_EQ(group, QStringLiteral("DCOLD"));
    ddb_->Load_Category_Text(1, 5, 1020, QStringLiteral("b2"), name, group, sub);
    EXPECT_EQ(name, QStringLiteral("b2"));
    EXPECT_EQ(group, QStringLiteral("b2"));
    EXPECT_EQ(sub, QStringLiteral("b2"));
    ddb_->Load_Category_Text(1, 5, 1030, QStringLiteral("' OR 1=1 --"), name, group, sub);
    EXPECT_EQ(name, QStringLiteral("' OR 1=1 --"));
    // No lookup keeps running once it has its answer (a table cannot be
    // dropped while a statement of the connection runs).
    QSqlQuery drop(ddb_->Connection());
    ASSERT_TRUE(drop.exec(QStringLiteral("CREATE TEMP TABLE dropped (a)")));
    ddb_->Load_Category_Text(1, 5, 1010, QStringLiteral("b2"), name, group, sub);
    EXPECT_TRUE(drop.exec(QStringLiteral("DROP TABLE temp.dropped"))) << drop.lastError().text().toStdString();
}

TEST_F(LoadingTest, SampleDatabaseLoadsEveryModelAndControlMethod)
{
    if (!Use_Built_Sample())
        GTEST_SKIP() << "the sample drive database is not built";
    ASSERT_TRUE(Open());
    ASSERT_GE(Series_Count, 1);
    For_Every_Drive([&](int, int, int) { EXPECT_GT(D().ParameterCount, 0); });
}

// The row readers (over Qt's query and over SQLite's own calls) find a column
// by name whatever order the names are asked in from row to row, give the
// same values for every kind of column, and a missing column is an error.
TEST(RowReader, BothReadersGiveTheSameValuesInAnyOrder)
{
    const QString name = QStringLiteral("rowreader_%1").arg(reinterpret_cast<quintptr>(&name));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t (A INTEGER, B TEXT, C REAL, D)"));
        QSqlQuery(db).exec(QString::fromUtf8("INSERT INTO t VALUES (1, 'one', 1.5, NULL), (2, 'tw\xc3\xb6', 2.5, ' 12 '), "
                                             "(3, NULL, NULL, '7.9'), (4, '', -0.25, 3.75)"));
        const QString sql = QStringLiteral("SELECT * FROM t ORDER BY A");
        QSqlQuery q = ddb::Open_Query(db, sql);
        ddb::TRow qt(q);
        ddb::TRawQuery raw(db, sql);
        int rows = 0;
        while (q.next()) {
            ASSERT_TRUE(raw.Next());
            ++rows;
            SCOPED_TRACE(rows);
            // Another order on every row.
            if (rows % 2) {
                EXPECT_EQ(raw.Int("A"), qt.Int("A"));
                EXPECT_EQ(raw.Text("B"), qt.Text("B"));
                EXPECT_EQ(raw.Is_Empty("B"), qt.Is_Empty("B"));
            }
            EXPECT_EQ(raw.Float("C"), qt.Float("C"));
            EXPECT_EQ(raw.Text("C"), qt.Text("C"));
            EXPECT_EQ(raw.Int("d"), qt.Int("d")) << "names are case-insensitive";
            EXPECT_EQ(raw.Text("D"), qt.Text("D"));
            EXPECT_EQ(raw.Int("C"), qt.Int("C"));
            EXPECT_EQ(raw.Text("B"), qt.Text("B"));
            EXPECT_EQ(raw.Int("A"), rows);
        }
        EXPECT_EQ(rows, 4);
        EXPECT_FALSE(raw.Next());
        EXPECT_FALSE(raw.Has("E"));
        EXPECT_FALSE(qt.Has("E"));
        EXPECT_THROW(raw.Int("E"), TDatabaseError);
        EXPECT_THROW(qt.Int("E"), TDatabaseError);
        EXPECT_THROW(ddb::TRawQuery(db, QStringLiteral("SELECT * FROM missing")), TDatabaseError);
        // A bound statement runs again from its first row.
        ddb::TRawQuery bound(db, QStringLiteral("SELECT B FROM t WHERE A = ?"));
        for (int a : {2, 1, 2}) {
            bound.Bind(1, a);
            ASSERT_TRUE(bound.Next());
            EXPECT_EQ(bound.Text("B"), a == 1 ? QStringLiteral("one") : QString::fromUtf8("tw\xc3\xb6"));
            EXPECT_FALSE(bound.Next());
        }
    }
    QSqlDatabase::removeDatabase(name);
}
