// The generated sample drive database: file, schema, series record, software
// versions, models, control methods, initialization modes and delta tables.

#include "SampleDb.h"

#include <QSet>
#include <QSqlQuery>

namespace {

// Suffixes of the series' base tables, each read as K9300_<kind>.
const QStringList kBaseKinds = {"Alarm", "ChangeParamVal", "Func", "InvForm", "Monitor", "MultiStepInfo",
                                "ParamEditCheck", "Parameter", "ParamSelect", "Terminal", "Version",
                                "VisualMonItem"};

// Tables whose rows change, add or remove base rows per version; the delta test below reads their
// ChangeType and Version columns.
const QStringList kDeltaTables = {"FirmStrAlarm", "FirmAlarm", "FirmChangeParamVal", "FirmStrParam",
                                  "FirmStrParamSelect", "FirmParam", "FirmParamSelect", "FirmParamEditCheck",
                                  "FirmStrFunc", "FirmFunc", "FirmStrMon", "FirmStrMonBit", "FirmStrTerminal",
                                  "FirmStrVisualMonitor", "FirmMon", "FirmVisualMonItem", "FirmTerminal",
                                  "FirmMultiStepInfo", "FirmInvForm"};

// Each test opens the generated sample database read-only. SetUp fails the test at once if the
// file could not be opened.
class SampleDbTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.isOpen()) << db.error().toStdString(); }
    // The member initializer opens the file before SetUp checks it.
    ReadOnlyDb db{Sample_Db_File()};
};

TEST_F(SampleDbTest, IsReadOnlyAndDescribesItself)
{
    // scalar takes the first row, so the lowest ID must carry a non-empty revision, display name
    // and update file.
    EXPECT_FALSE(db.scalar("SELECT Revision_Number FROM REV ORDER BY ID").toString().isEmpty());
    EXPECT_FALSE(db.scalar("SELECT DBDisplayName FROM REV ORDER BY ID").toString().isEmpty());
    EXPECT_FALSE(db.scalar("SELECT UpdateFileMain FROM REV ORDER BY ID").toString().isEmpty());
    QSqlQuery q(db.db());
    // The DELETE must fail, which shows that the connection cannot write.
    EXPECT_FALSE(q.exec("DELETE FROM REV")) << "the test connection must not be able to write";
}

// Table names are compared in lower case, so the test does not depend on how the generator
// capitalised them.
TEST_F(SampleDbTest, HoldsEveryTableThatTheProgramReads)
{
    QSet<QString> have;
    for (const QString &t : db.tables())
        have.insert(t.toLower());
    QStringList wanted = {"REV", "Inverters", "InvControlInit", "InvLocalInit", "Units", "StrAlarm",
                          "StrParameter", "StrParamSelect", "StrFunc", "StrMonitor", "StrMonBit", "StrTerminal",
                          "StrVisualMonitor", "StrCategory", "StrCategory_Main", "StrHelp", "StrLanguage",
                          "StrUnit", "StrInit"};
    // For example "Parameter" gives K9300_Parameter.
    for (const QString &kind : kBaseKinds)
        wanted << "K9300_" + kind;
    wanted << kDeltaTables;
    // One model table per version of the chain, such as K9300_1020_InvForm.
    for (const QString &v : QStringList{"1010", "1020", "1030"})
        wanted << QString("K9300_%1_InvForm").arg(v);
    for (const QString &t : wanted)
        EXPECT_TRUE(have.contains(t.toLower())) << t.toStdString();
}

// Integer columns hold integers, text columns texts and float columns numbers,
// in every table: the program reads them by type.
TEST_F(SampleDbTest, EveryValueHasTheTypeOfItsColumn)
{
    // SQLite's own tables have no declared types to check.
    for (const QString &table : db.tables()) {
        if (table.startsWith("sqlite_"))
            continue;
        for (const QVariantList &col : db.rows(QString("SELECT name, type FROM pragma_table_info('%1')").arg(table))) {
            const QString name = col.value(0).toString();
            const QString type = col.value(1).toString().toUpper();
            QString allowed;
            // NULL is allowed in any column (see the query below). A REAL column also accepts
            // integer values.
            if (type == "INTEGER")
                allowed = "'integer'";
            else if (type == "TEXT")
                allowed = "'text'";
            else if (type == "REAL")
                allowed = "'real','integer'";
            else {
                // A column declared with any other type, or with none, fails the test.
                ADD_FAILURE() << table.toStdString() << "." << name.toStdString() << " has no type";
                continue;
            }
            // Counts the values whose storage class is outside the allowed list; table and column
            // names are double-quoted. Example: for an INTEGER column the clause reads NOT IN
            // ('integer', 'null').
            const QString sql = QString("SELECT count(*) FROM \"%1\" WHERE typeof(\"%2\") NOT IN (%3, 'null')")
                                    .arg(table, name, allowed);
            EXPECT_EQ(db.scalar(sql).toInt(), 0) << table.toStdString() << "." << name.toStdString();
        }
    }
}

TEST_F(SampleDbTest, SeriesRecordIsCompleteAndConsistent)
{
    // The series table must hold exactly one row.
    const QList<QVariantList> series = db.rows("SELECT * FROM Inverters");
    ASSERT_EQ(series.size(), 1);
    // Column names in table order, matching the order of SELECT *, so cols[i] names series[0][i].
    const QStringList cols = [&] {
        QStringList c;
        for (const QVariant &v : db.column("SELECT name FROM pragma_table_info('Inverters')"))
            c << v.toString();
        return c;
    }();
    // No column of the series row may be NULL.
    for (int i = 0; i < cols.size(); ++i)
        EXPECT_FALSE(series[0][i].isNull()) << "Inverters." << cols[i].toStdString() << " is empty";

    auto inv = [&](const char *c) { return series[0][cols.indexOf(c)]; };
    EXPECT_EQ(inv("SeriesName").toString(), "K9300");
    const int id = inv("InverterID").toInt();
    // The Address of the parameter with the given fixed_id, or 0 if there is none.
    auto addressOf = [&](int fixedId) {
        return db.scalar("SELECT Address FROM K9300_Parameter WHERE fixed_id = ?", {fixedId}).toInt();
    };
    // The three address columns must match the parameters with fixed_id 1, 7 and 6.
    EXPECT_EQ(inv("ctrlmethod_address").toInt(), addressOf(1));
    EXPECT_EQ(inv("Invmodel_address").toInt(), addressOf(7));
    EXPECT_EQ(inv("Initmode_address").toInt(), addressOf(6));
    // The software version address must be the address of exactly one monitor, and
    // Autodependency_ID the Constant of exactly one parameter.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_Monitor WHERE Address = ?", {inv("softwareversion_address")}).toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_Parameter WHERE Constant = ?", {inv("Autodependency_ID")}).toInt(), 1);
    // Every accepted identification value is followed by a separator.
    EXPECT_TRUE(inv("CPUID").toString().contains(QString::number(inv("InvMemoKey").toInt()) + ","));
    // No parameter or monitor sits on a command register.
    for (const char *reg : {"EnterNonVolatile", "EnterVolatile", "Autodependency_address", "InvMemoAdr"}) {
        // Each command register must be free of parameters and of monitors.
        EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_Parameter WHERE Address = ?", {inv(reg)}).toInt(), 0) << reg;
        EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_Monitor WHERE Address = ?", {inv(reg)}).toInt(), 0) << reg;
    }
    // The InverterID read above must be positive.
    EXPECT_GT(id, 0);
}

// In display order each BaseVer is the previous Version, and the first one has BaseVer 0, so the
// versions form a chain 1010, 1020, 1030.
TEST_F(SampleDbTest, VersionsFormOneLine)
{
    const QList<QVariantList> v =
        db.rows("SELECT Version, BaseVer FROM K9300_Version WHERE InverterID = 9300 ORDER BY DispOrder");
    ASSERT_EQ(v.size(), 3);
    EXPECT_EQ(v[0], (QVariantList{1010, 0}));
    EXPECT_EQ(v[1], (QVariantList{1020, 1010}));
    EXPECT_EQ(v[2], (QVariantList{1030, 1020}));
    EXPECT_EQ(db.scalar("SELECT Model FROM K9300_Version WHERE Version = 1010").toString(), "K9300");
}

// The per-version model tables are the base models with the deltas of the
// version chain applied, in chain order.
TEST_F(SampleDbTest, ModelsOfEachVersionFollowTheirDeltas)
{
    // Each kVAval in present must occur exactly once in the version's model table, and each one in
    // absent not at all.
    struct Case {
        const char *version;
        std::vector<int> present;
        std::vector<int> absent;
    };
    // 0x48 exists only in 1010, 0x49 first appears in 1020, 0x4A first appears in 1030, and 0x41
    // is gone in 1030.
    const Case cases[] = {{"1010", {0x20, 0x41, 0x48}, {0x49, 0x4A}},
                          {"1020", {0x20, 0x41, 0x49}, {0x4A}},
                          {"1030", {0x20, 0x49, 0x4A}, {0x41}}};
    for (const Case &c : cases) {
        const QString table = QString("K9300_%1_InvForm").arg(c.version);
        // At least 8 models, two distinct voltages, and no row of another series in each model
        // table.
        EXPECT_GE(db.scalar(QString("SELECT count(*) FROM %1 WHERE InverterID = 9300").arg(table)).toInt(), 8);
        EXPECT_EQ(db.scalar(QString("SELECT count(DISTINCT Voltage) FROM %1").arg(table)).toInt(), 2);
        EXPECT_EQ(db.scalar(QString("SELECT count(*) FROM %1 WHERE InverterID <> 9300").arg(table)).toInt(), 0);
        for (int kva : c.present)
            EXPECT_EQ(db.scalar(QString("SELECT count(*) FROM %1 WHERE kVAval = ?").arg(table), {kva}).toInt(), 1)
                << c.version << " model " << kva;
        for (int kva : c.absent)
            EXPECT_EQ(db.scalar(QString("SELECT count(*) FROM %1 WHERE kVAval = ?").arg(table), {kva}).toInt(), 0)
                << c.version << " model " << kva;
    }
    // A change of 1020 is still in force in 1030, one of 1030 only there.
    EXPECT_EQ(db.scalar("SELECT Capacity FROM K9300_1010_InvForm WHERE kVAval = 0x46").toString(), "5.5 kW");
    EXPECT_EQ(db.scalar("SELECT Capacity FROM K9300_1030_InvForm WHERE kVAval = 0x46").toString(), "5.5/7.5 kW");
    // The FormName of 0x25 differs between 1020 and 1030.
    EXPECT_EQ(db.scalar("SELECT FormName FROM K9300_1020_InvForm WHERE kVAval = 0x25").toString(), "K9300-2A0021");
    EXPECT_EQ(db.scalar("SELECT FormName FROM K9300_1030_InvForm WHERE kVAval = 0x25").toString(), "K9300-2A0022");
}

TEST_F(SampleDbTest, ControlMethodsAndInitializationModes)
{
    // rowid follows the order of insertion.
    const QVariantList methods = db.column("SELECT DataValue FROM InvControlInit WHERE InverterID = 9300 ORDER BY rowid");
    EXPECT_EQ(methods, (QVariantList{0, 1, 2, 3, 5, 6}));
    // Exactly one row belongs to another series.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM InvControlInit WHERE InverterID <> 9300").toInt(), 1)
        << "a row of another series tests the series filter";
    const QVariantList modes = db.column("SELECT VerMin FROM InvLocalInit WHERE InverterID = 9300 ORDER BY rowid");
    // The initialization modes are told apart by VerMin.
    EXPECT_EQ(modes, (QVariantList{1110, 2220, 3330}));
    // The control-method parameter offers exactly the methods of the series.
    const QVariantList offered = db.column(
        "SELECT CAST(s.Val AS INTEGER) FROM K9300_ParamSelect s JOIN K9300_Parameter p ON p.SelectID = s.SelectID "
        "WHERE p.fixed_id = 1 AND s.ActionType = 0 ORDER BY CAST(s.Val AS INTEGER)");
    // Val is cast to an integer before sorting. The comparison succeeds only because the rowid
    // order of the methods is also ascending.
    EXPECT_EQ(offered, methods);
}

TEST_F(SampleDbTest, DeltaTablesChangeAddAndRemoveEveryKind)
{
    // Every delta table must use all three change types for the series, except FirmParamEditCheck,
    // which uses only 2 and 3.
    for (const QString &t : kDeltaTables) {
        const QVariantList types =
            db.column(QString("SELECT DISTINCT ChangeType FROM %1 WHERE InverterID = 9300 ORDER BY 1").arg(t));
        // Edit-check rows have no columns that a change could touch.
        const QVariantList wanted = t == "FirmParamEditCheck" ? QVariantList{2, 3} : QVariantList{1, 2, 3};
        EXPECT_EQ(types, wanted) << t.toStdString();
        // Rows of the series may belong only to the three chain versions or to 1040.
        EXPECT_EQ(db.scalar(QString("SELECT count(*) FROM %1 WHERE Version NOT IN (1010, 1020, 1030) AND InverterID = 9300 "
                                    "AND Version <> 1040").arg(t)).toInt(), 0) << t.toStdString();
    }
    // FirmParam must also contain rows of another series and rows of version 1040.
    EXPECT_GT(db.scalar("SELECT count(*) FROM FirmParam WHERE InverterID <> 9300").toInt(), 0);
    EXPECT_GT(db.scalar("SELECT count(*) FROM FirmParam WHERE Version = 1040").toInt(), 0);
}

TEST_F(SampleDbTest, UnitsHaveCoefficientsAndDigits)
{
    // Every unit needs a positive coefficient and a digit count.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Units WHERE UnitCoef IS NULL OR UnitCoef <= 0 OR UnitDigit IS NULL").toInt(), 0);
    // UnitID is unique: the distinct count equals the row count.
    EXPECT_EQ(db.scalar("SELECT count(DISTINCT UnitID) FROM Units").toInt(), db.scalar("SELECT count(*) FROM Units").toInt());
    for (const char *u : {"Hz", "%", "s", "A", "V", "kW", "min-1"})
        EXPECT_GT(db.scalar("SELECT count(*) FROM Units WHERE UnitName = ?", {QString(u)}).toInt(), 0) << u;
    // The Hz unit with two digits scales by 0.01. EXPECT_DOUBLE_EQ compares within a few units in
    // the last place.
    EXPECT_DOUBLE_EQ(db.scalar("SELECT UnitCoef FROM Units WHERE UnitName = 'Hz' AND UnitDigit = 2").toDouble(), 0.01);
}

// Runs against the benchmark database instead of the sample one.
TEST(BenchDb, ParametersHaveUniqueCodesAndRegisters)
{
    ReadOnlyDb db(Bench_Db_File());
    ASSERT_TRUE(db.isOpen()) << db.error().toStdString();
    // Every version has 2000: a version that adds parameters drops as many
    // padding ones (checked through the loader in test_sample_load.cpp).
    const int base = db.scalar("SELECT count(*) FROM K9300_Parameter").toInt();
    EXPECT_EQ(base, 2000);
    // Equal counts of rows, distinct addresses and distinct codes mean that no parameter shares
    // its Address or its Constant.
    EXPECT_EQ(db.scalar("SELECT count(DISTINCT Address) FROM K9300_Parameter").toInt(), base);
    EXPECT_EQ(db.scalar("SELECT count(DISTINCT Constant) FROM K9300_Parameter").toInt(), base);
}

} // namespace
