// The contents of the sample drive: every code and role the program reads by
// name, selection lists, monitors, registers, scripts, change rows and texts.

#include "SampleDb.h"

#include "DataModel.h"
#include "LinkEngine.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Parameters the simulator, the dependency scripts' trace and the other
// parts of the program read by code.
QStringList Required_Codes()
{
    // Single codes are listed here, and the range helper below appends the consecutive runs.
    QStringList codes = {"A1-02", "b1-15", "b4-01", "b4-02", "b5-01", "b5-02", "b5-03", "b5-05", "b5-09", "b5-15",
                         "b5-18", "C4-02", "C4-06", "E1-04", "E1-05", "E1-06", "E1-07", "E1-09", "E3-04", "E3-06",
                         "E3-07", "E3-09", "E5-09", "E5-24", "H6-01", "H6-02", "H6-06", "H6-07", "L1-02", "L6-02",
                         "L6-03", "L6-05", "n2-02", "n2-03", "o1-10", "o1-11", "o2-01"};
    // Appends group-NN for NN from `from` to `to` inclusive, padded to two digits; range("C6", 3,
    // 5) adds C6-03, C6-04 and C6-05.
    auto range = [&](const QString &group, int from, int to) {
        for (int n = from; n <= to; ++n)
            codes << QString("%1-%2").arg(group).arg(n, 2, 10, QChar('0'));
    };
    range("b1", 1, 4);
    range("C1", 1, 9);
    range("C6", 3, 5);
    range("d1", 1, 17);
    range("E5", 2, 7);
    range("H1", 1, 8);
    range("H2", 1, 3);
    range("H3", 2, 12);
    range("H4", 1, 6);
    range("L4", 1, 4);
    return codes;
}

// Roles are looked up in the fixed_id column of K9300_Parameter, and each must match exactly one
// row.
const QList<int> kParameterRoles = {1,  2,  3,  5,  6,  7,  8,  13, 16, 17, 29, 30, 31, 40, 41, 43,
                                    50, 69, 70, 71, 81, 83, 101, 105, 200, 2000, 2001, 2002, 2003, 2004, 2005, 2006};
// These roles are looked up the same way in K9300_Monitor.
const QList<int> kMonitorRoles = {1001, 1002, 1010, 1011, 1012, 1013, 1014, 1015};

class SampleContents : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so no query runs on a connection that failed to
    // open; the message is the error the constructor stored.
    void SetUp() override { ASSERT_TRUE(db.isOpen()) << db.error().toStdString(); }
    // Codes of the parameters that some software version removes.
    QSet<int> Removed_Parameters()
    {
        QSet<int> ids;
        // Only drive 9300 rows with ChangeType 3 in versions 1010, 1020 and 1030 count; a set
        // makes each later lookup a membership test.
        for (const QVariant &v : db.column("SELECT ParameterID FROM FirmParam WHERE InverterID = 9300 AND ChangeType = 3 "
                                              "AND Version IN (1010, 1020, 1030)"))
            ids.insert(v.toInt());
        return ids;
    }
    ReadOnlyDb db{Sample_Db_File()};
};

TEST_F(SampleContents, EveryCodeThatTheProgramReadsExistsInEveryVersion)
{
    // The set is computed once and reused for every code.
    const QSet<int> removed = Removed_Parameters();
    for (const QString &code : Required_Codes()) {
        // ASSERT ends the test at the first missing code, because the checks that follow need its
        // ID.
        const QVariant id = db.scalar("SELECT ParameterID FROM K9300_Parameter WHERE Constant = ?", {code});
        ASSERT_TRUE(id.isValid()) << code.toStdString() << " is missing";
        EXPECT_FALSE(removed.contains(id.toInt())) << code.toStdString() << " is removed by a version";
        // Codes are five characters with a class for at least one method.
        EXPECT_EQ(db.scalar("SELECT OffLineEdit FROM K9300_Parameter WHERE Constant = ?", {code}).toInt(), 1)
            << code.toStdString();
    }
}

TEST_F(SampleContents, EveryRoleIsCarriedByExactlyOneRow)
{
    // count(*) is compared with 1, so both a missing role and a role on two rows fail.
    for (int role : kParameterRoles)
        EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_Parameter WHERE fixed_id = ?", {role}).toInt(), 1) << role;
    for (int role : kMonitorRoles)
        EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_Monitor WHERE fixed_id = ?", {role}).toInt(), 1) << role;
    // Roles stay where they are in every version.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM FirmParam WHERE InverterID = 9300 AND fixed_id IS NOT NULL").toInt(), 0);
    // Three roles are pinned to exact codes, all of which are also in the required list.
    EXPECT_EQ(db.scalar("SELECT Constant FROM K9300_Parameter WHERE fixed_id = 13").toString(), "d1-01");
    EXPECT_EQ(db.scalar("SELECT Constant FROM K9300_Parameter WHERE fixed_id = 2000").toString(), "H1-01");
    EXPECT_EQ(db.scalar("SELECT Constant FROM K9300_Parameter WHERE fixed_id = 2001").toString(), "H1-02");
}

TEST_F(SampleContents, SizeIsThatOfARealDrive)
{
    const int params = db.scalar("SELECT count(*) FROM K9300_Parameter").toInt();
    EXPECT_GE(params, 500);
    EXPECT_LE(params, 800);
    EXPECT_GE(db.scalar("SELECT count(*) FROM K9300_Monitor").toInt(), 40);
    // Table names cannot be bound as values, so they are pasted in with arg from this fixed list.
    for (const char *table : {"K9300_Alarm", "K9300_Func", "K9300_Terminal", "K9300_MultiStepInfo",
                              "K9300_ParamEditCheck", "K9300_VisualMonItem"})
        EXPECT_GT(db.scalar(QString("SELECT count(*) FROM %1").arg(table)).toInt(), 0) << table;
    // Each of monitor groups 1, 4 and 5 must hold at least one monitor.
    for (int group : {1, 4, 5})
        EXPECT_GT(db.scalar("SELECT count(*) FROM K9300_Monitor WHERE GroupID = ?", {group}).toInt(), 0) << group;
    for (const QString &code : QStringList{"U1-01", "U1-28", "U4-01", "U5-01", "U5-04"})
        EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_Monitor WHERE Constant = ?", {code}).toInt(), 1)
            << code.toStdString();
}

TEST_F(SampleContents, ParameterRowsAreWellFormed)
{
    // A code is one letter from this set, a digit 1 to 9, a hyphen and two digits: E1-04 matches,
    // but e1-04 and D1-01 do not.
    const QRegularExpression code("^[AbCdEFHLnoT][1-9]-[0-9]{2}$");
    // ControlDisp must be exactly six uppercase hexadecimal digits.
    const QRegularExpression classes("^[0-9A-F]{6}$");
    for (const QVariantList &r : db.rows("SELECT Constant, ControlDisp, MinVal, MaxVal, DefVal, EditType, UnitID, "
                                         "OperatorText, ParamName, PName FROM K9300_Parameter")) {
        const std::string c = r[0].toString().toStdString();
        EXPECT_TRUE(code.match(r[0].toString()).hasMatch()) << c;
        EXPECT_TRUE(classes.match(r[1].toString()).hasMatch()) << c << " " << r[1].toString().toStdString();
        // Rows whose EditType is 3 modulo 1000 (3, 1003, 2003) skip the minimum-not-above-default
        // check, but the default-not-above-maximum check below still applies.
        if (r[5].toInt() % 1000 != 3) {
            EXPECT_LE(r[2].toLongLong(), r[4].toLongLong()) << c;
        }
        EXPECT_LE(r[4].toLongLong(), r[3].toLongLong()) << c;
        // This runs one query per parameter, and the UnitID must appear exactly once in Units.
        EXPECT_EQ(db.scalar("SELECT count(*) FROM Units WHERE UnitID = ?", {r[6]}).toInt(), 1) << c;
        // Columns 7, 8 and 9 are OperatorText, ParamName and PName in the SELECT list.
        for (int i : {7, 8, 9})
            EXPECT_FALSE(r[i].toString().isEmpty()) << c << " text " << i;
    }
}

TEST_F(SampleContents, EverySelectionParameterHasItsList)
{
    for (const QVariantList &p : db.rows("SELECT Constant, SelectID, MinVal, MaxVal, DispType, LimitCheck FROM "
                                         "K9300_Parameter WHERE SelectID > 0")) {
        const std::string c = p[0].toString().toStdString();
        // When DispType is 5 modulo 1000 (5, 1005, 2005), the list's Val texts are parsed as
        // hexadecimal.
        const bool hex = p[4].toInt() % 1000 == 5;
        int inRange = 0;
        for (const QVariantList &s : db.rows("SELECT Val, ActionType FROM K9300_ParamSelect WHERE SelectID = ?", {p[1]})) {
            // Entries with ActionType 200 or 201 are neither parsed nor counted.
            if (s[1].toInt() == 200 || s[1].toInt() == 201)
                continue;
            bool ok = false;
            // Val is stored as text: "1A" parses to 26 in a hexadecimal list but fails in a
            // decimal one, and the next check reports that.
            const qlonglong v = s[0].toString().toLongLong(&ok, hex ? 16 : 10);
            EXPECT_TRUE(ok) << c << " entry " << s[0].toString().toStdString();
            // With LimitCheck 1, every entry counts; otherwise the value must lie within
            // MinVal..MaxVal inclusive.
            if (p[5].toInt() == 1 || (v >= p[2].toLongLong() && v <= p[3].toLongLong()))
                ++inRange;
        }
        // If every value of a list falls outside the parameter's limits, this fails.
        EXPECT_GT(inRange, 0) << c << " has no selectable entry";
    }
    // Hexadecimal lists (terminal functions) and open lists exist.
    EXPECT_GT(db.scalar("SELECT count(*) FROM K9300_Parameter WHERE DispType % 1000 = 5 AND SelectID > 0").toInt(), 0);
    // This also requires rows that take the skip and hexadecimal paths above to exist, so those
    // paths are exercised.
    EXPECT_GT(db.scalar("SELECT count(*) FROM K9300_ParamSelect WHERE ActionType IN (200, 201)").toInt(), 0);
    EXPECT_GT(db.scalar("SELECT count(*) FROM K9300_Parameter WHERE DispType = 2005").toInt(), 0);
}

// The simulator's terminal defaults must raise no operator error: eight
// distinct input settings, each one of its list.
TEST_F(SampleContents, TerminalDefaultsAreDistinctListEntries)
{
    // The pattern matches H1-0 plus any one character, and ordering by Constant puts H1-01 and
    // H1-02 at indexes 0 and 1.
    const QVariantList inputs = db.column("SELECT DefVal FROM K9300_Parameter WHERE Constant LIKE 'H1-0_' ORDER BY Constant");
    ASSERT_EQ(inputs.size(), 8);
    QSet<int> distinct;
    for (const QVariant &v : inputs)
        distinct.insert(v.toInt());
    // Eight values make a set of eight only when no two defaults are equal.
    EXPECT_EQ(distinct.size(), 8);
    EXPECT_EQ(inputs.value(0).toInt(), 0x40);
    EXPECT_EQ(inputs.value(1).toInt(), 0x41);
    for (const QString &code : QStringList{"H1-01", "H1-08", "H2-01", "H2-03"}) {
        // The next check writes this default as uppercase hexadecimal padded to two digits, to
        // match Val text: 64 becomes "40" and 5 becomes "05". Exactly one entry of the parameter's
        // list must carry it.
        const int def = db.scalar("SELECT DefVal FROM K9300_Parameter WHERE Constant = ?", {code}).toInt();
        EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_ParamSelect s JOIN K9300_Parameter p ON p.SelectID = s.SelectID "
                            "WHERE p.Constant = ? AND s.Val = ?",
                            {code, QString::number(def, 16).toUpper().rightJustified(2, '0')})
                      .toInt(),
                  1)
            << code.toStdString();
    }
}

// The plain count and the distinct count of the same union are equal only when no Address repeats
// across the base rows and the ChangeType 2 rows of the three versions.
TEST_F(SampleContents, RegistersAreUnique)
{
    // Parameters of every version, added ones included.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM (SELECT Address FROM K9300_Parameter UNION ALL SELECT Address FROM "
                        "FirmParam WHERE InverterID = 9300 AND ChangeType = 2 AND Version IN (1010, 1020, 1030))")
                  .toInt(),
              db.scalar("SELECT count(DISTINCT Address) FROM (SELECT Address FROM K9300_Parameter UNION ALL SELECT Address "
                        "FROM FirmParam WHERE InverterID = 9300 AND ChangeType = 2 AND Version IN (1010, 1020, 1030))")
                  .toInt());
    // Word monitors each have their own register (bit monitors share theirs).
    EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_Monitor WHERE DispType <> 6").toInt(),
              db.scalar("SELECT count(DISTINCT Address) FROM K9300_Monitor WHERE DispType <> 6").toInt());
    // A join that returns no rows means no monitor shares an Address with a base parameter.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_Monitor m JOIN K9300_Parameter p ON p.Address = m.Address").toInt(), 0);
}

TEST_F(SampleContents, MonitorsNameExistingParametersAndStatusBits)
{
    // Columns 1 to 3 are MinTag, MaxTag and MaxActualTag; each one that is not empty must name
    // exactly one parameter, compared through upper().
    for (const QVariantList &m : db.rows("SELECT Constant, MinTag, MaxTag, MaxActualTag, PrmUnitID FROM K9300_Monitor")) {
        for (int i : {1, 2, 3}) {
            if (m[i].toString().isEmpty())
                continue;
            EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_Parameter WHERE upper(Constant) = upper(?)", {m[i]}).toInt(), 1)
                << m[0].toString().toStdString() << " names " << m[i].toString().toStdString();
        }
        // A PrmUnitID of 0 or below is not checked; a positive one must be an existing
        // ParameterID.
        if (m[4].toInt() > 0) {
            EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_Parameter WHERE ParameterID = ?", {m[4]}).toInt(), 1)
                << m[0].toString().toStdString();
        }
    }
    // The status word: running is bit 0 (BitPosition 1 for the link's status
    // read), ready 0x40 and fault 0x4000 have bit monitors on the same word.
    const QVariantList status = db.rows("SELECT Address, BitPosition FROM K9300_Monitor WHERE fixed_id = 1015").value(0);
    // value(0) yields an empty list when no monitor has role 1015, so this size check also catches
    // a missing row.
    ASSERT_EQ(status.size(), 2);
    EXPECT_EQ(status[1].toInt(), 1);
    // Bits 0, 6 and 14 are the masks 0x1, 0x40 and 0x4000; each needs exactly one DispType 6
    // monitor on the status register.
    for (int bit : {0, 6, 14})
        EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_Monitor WHERE Address = ? AND DispType = 6 AND BitPosition = ?",
                            {status[0], bit})
                      .toInt(),
                  1)
            << bit;
    // Every DispType 6 monitor needs both an on name and an off name.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_Monitor WHERE DispType = 6 AND (OnBitName IS NULL OR OffBitName IS NULL)").toInt(), 0);
}

// Scripts are stored as the interpreter reads them: lines ending CR LF, a
// name line first, then statements naming parameters of the drive.
// Every user of the drive status word (the link's running test, the ready
// test, the simulator, the status bar) agrees with the database: the status
// monitor's position selects the running bit, and the bit monitors on the
// same register name running, ready and fault where the program looks.
TEST_F(SampleContents, StatusWordBitsAreThoseOfTheDatabase)
{
    const QVariantList status = db.rows("SELECT Address, BitPosition FROM K9300_Monitor WHERE fixed_id = 1015").value(0);
    ASSERT_EQ(status.size(), 2);
    // Words built from the Status_Word_ constants are fed to Status_Bit with this position: the
    // word with the running flag must give 1, and ready plus fault without it must give 0.
    const int32_t position = status[1].toInt();
    EXPECT_EQ(Link_Engine::Status_Bit(Status_Word_Running, position), 1);
    EXPECT_EQ(Link_Engine::Status_Bit(Status_Word_Ready | Status_Word_Fault, position), 0);
    // 0x0041 is running (0x1) plus ready (0x40).
    EXPECT_EQ(Link_Engine::Status_Bit(0x0041, position), 1) << "a running and ready drive";
    const struct {
        const char *code;
        uint16_t bit;
    } bits[] = {{"U6-20", Status_Word_Running}, {"U6-21", Status_Word_Ready}, {"U6-22", Status_Word_Fault}};
    for (const auto &b : bits) {
        // Each monitor must be a DispType 6 monitor on the same Address as the status monitor.
        const QVariantList m = db.rows("SELECT Address, BitPosition FROM K9300_Monitor WHERE Constant = ? AND DispType = 6",
                                       {QString::fromLatin1(b.code)})
                                   .value(0);
        ASSERT_EQ(m.size(), 2) << b.code;
        EXPECT_EQ(m[0], status[0]) << b.code;
        // BitPosition is a bit index, so the mask is 1 shifted by it: position 6 gives 0x40, which
        // must equal the constant paired with that code.
        EXPECT_EQ(1u << m[1].toInt(), b.bit) << b.code;
    }
}

TEST_F(SampleContents, ScriptsHaveANameLineAndNameExistingParameters)
{
    // Matches a letter, a digit, a hyphen and two digits not joined to other letters or digits:
    // "SET d1-01" yields d1-01, but "xd1-012" yields nothing.
    const QRegularExpression code("(?<![0-9A-Za-z])([A-Za-z][0-9]-[0-9]{2})(?![0-9A-Za-z])");
    int scripts = 0;
    for (const QVariantList &p : db.rows("SELECT Constant, DependScript FROM K9300_Parameter WHERE DependScript IS NOT NULL")) {
        const QString text = p[1].toString();
        const std::string c = p[0].toString().toStdString();
        ++scripts;
        EXPECT_FALSE(text.trimmed().isEmpty()) << c;
        // Equal counts mean every LF follows a CR, so splitting on CR LF below yields the real
        // lines.
        EXPECT_EQ(text.count('\n'), text.count("\r\n")) << c << ": every line ends with CR LF";
        const QStringList lines = text.split("\r\n");
        // Text without any CR LF splits into one part, and this ASSERT then ends the whole test,
        // not only this parameter.
        ASSERT_GE(lines.size(), 2) << c;
        EXPECT_FALSE(lines[0].trimmed().isEmpty()) << c;
        // Starting at index 1 skips the name line, so words in the name are never looked up as
        // codes.
        for (int i = 1; i < lines.size(); ++i) {
            auto it = code.globalMatch(lines[i]);
            while (it.hasNext()) {
                const QString ref = it.next().captured(1);
                EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_Parameter WHERE upper(Constant) = upper(?)", {ref}).toInt(), 1)
                    << c << " names " << ref.toStdString();
            }
        }
    }
    // At least 20 parameters must carry a script.
    EXPECT_GE(scripts, 20);
}

TEST_F(SampleContents, ScriptsUseEveryStatementOfTheLanguage)
{
    QSet<QString> used;
    for (const QVariant &v : db.column("SELECT DependScript FROM K9300_Parameter WHERE DependScript IS NOT NULL")) {
        // toUpper makes statement words case-insensitive, and index 0, the name line, is skipped
        // below.
        const QStringList lines = v.toString().toUpper().split("\r\n");
        for (int i = 1; i < lines.size(); ++i) {
            // simplified trims the text and collapses runs of whitespace, so "  IF   X" splits
            // into IF and X.
            const QStringList words = lines[i].simplified().split(' ');
            if (words.isEmpty())
                continue;
            used.insert(words[0]);
            // An ELSE IF line is recorded both as ELSE and as ELSE IF, so one such line meets both
            // required entries.
            if (words[0] == "ELSE" && words.value(1) == "IF")
                used.insert("ELSE IF");
            // TRACE is told apart by its second word: TEXT or any other operand.
            if (words[0] == "TRACE")
                used.insert(words.value(1) == "TEXT" ? "TRACE TEXT" : "TRACE operand");
        }
    }
    // Each listed statement must appear at least once across all scripts.
    for (const char *s : {"SET", "DSET", "SETDEP", "REG", "REGSET", "DREGSET", "FREG", "FREGSET", "FSETS", "FSETL", "IF",
                          "ELSE", "ELSE IF", "ENDIF", "CALL", "ENDCAL", "TRACE TEXT", "TRACE operand", "ALLVAL", "ALLVALF",
                          "ACCESS", "ALLDISP", "REF", "DREF", "REFINIT", "REFDEP", "REFVAL"})
        EXPECT_TRUE(used.contains(s)) << s;
}

TEST_F(SampleContents, ChangeRowsFitTheirParameters)
{
    // Every change row must point to an existing ParameterID.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_ChangeParamVal c WHERE NOT EXISTS "
                        "(SELECT 1 FROM K9300_Parameter p WHERE p.ParameterID = c.ParameterID)").toInt(), 0);
    // The distinct IDs, sorted, must be exactly these eight; an extra ID or a missing one fails.
    EXPECT_EQ(db.column("SELECT DISTINCT ID FROM K9300_ChangeParamVal ORDER BY ID"),
              (QVariantList{1, 2, 3, 4, 5, 6, 7, 14}));
    // A default lies within the limits in force (the row's own, else the
    // parameter's); model rows are not scaled by the voltage class.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_ChangeParamVal c JOIN K9300_Parameter p USING (ParameterID) "
                        "WHERE c.ID <> 14 AND c.DefVal IS NOT NULL AND (c.DefVal < coalesce(c.MinVal, p.MinVal) "
                        "OR c.DefVal > coalesce(c.MaxVal, p.MaxVal))").toInt(), 0);
    // Application presets list registers of parameters.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_ChangeParamVal c WHERE ID = 14 AND NOT EXISTS "
                        "(SELECT 1 FROM K9300_Parameter p WHERE p.Address = c.DefVal)").toInt(), 0);
    // The number of distinct SetVal values in ID 14 rows must equal the number of list entries of
    // the role 200 parameter.
    EXPECT_EQ(db.scalar("SELECT count(DISTINCT SetVal) FROM K9300_ChangeParamVal WHERE ID = 14").toInt(),
              db.scalar("SELECT count(*) FROM K9300_ParamSelect s JOIN K9300_Parameter p ON p.SelectID = s.SelectID "
                        "WHERE p.fixed_id = 200").toInt());
    // Every model of every version has its ratings for both duties.
    const QString models = "SELECT kVAval FROM K9300_1010_InvForm UNION SELECT kVAval FROM K9300_1020_InvForm "
                           "UNION SELECT kVAval FROM K9300_1030_InvForm";
    // Each kVAval from the three version model tables (UNION drops repeats) needs an ID 2 row for
    // GrpVal 0 and for GrpVal 1, either in the base change rows or in a version's ChangeType 2
    // rows.
    for (const QVariant &kva : db.column(models))
        for (int duty : {0, 1})
            EXPECT_GT(db.scalar("SELECT count(*) FROM (SELECT SetVal FROM K9300_ChangeParamVal WHERE ID = 2 AND GrpVal = ? "
                                "AND SetVal = ? UNION ALL SELECT SetVal FROM FirmChangeParamVal WHERE InverterID = 9300 "
                                "AND ChangeType = 2 AND ID = 2 AND GrpVal = ? AND SetVal = ?)",
                                {duty, kva, duty, kva})
                          .toInt(),
                      0)
                << "model " << kva.toInt() << " duty " << duty;
}

TEST_F(SampleContents, LimitsAndDefaultsFitTheirRegister)
{
    // Every row that gives a parameter its limits in some version: the base
    // rows, the rows a version changes or adds, and the change rows the
    // scripts write. A register of 1 or 2 bytes holds a signed number when
    // the minimum is below 0, else an unsigned one.
    const QString sql = QStringLiteral(
        "SELECT Constant, size, MinVal, MaxVal, DefVal, 'base' FROM K9300_Parameter "
        "UNION ALL SELECT Constant, size, MinVal, MaxVal, DefVal, 'version ' || Version FROM FirmParam "
        "WHERE InverterID = 9300 AND ChangeType IN (1, 2) "
        "UNION ALL SELECT p.Constant, p.size, coalesce(c.MinVal, p.MinVal), coalesce(c.MaxVal, p.MaxVal), "
        "coalesce(c.DefVal, p.DefVal), 'change row ' || c.ID FROM K9300_ChangeParamVal c JOIN K9300_Parameter p "
        "USING (ParameterID) WHERE c.ID <> 14 "
        "UNION ALL SELECT p.Constant, p.size, coalesce(c.MinVal, p.MinVal), coalesce(c.MaxVal, p.MaxVal), "
        "coalesce(c.DefVal, p.DefVal), 'version ' || c.Version || ' change row ' || c.ID FROM FirmChangeParamVal c "
        "JOIN K9300_Parameter p USING (ParameterID) WHERE c.InverterID = 9300 AND c.ChangeType IN (1, 2) "
        "AND c.ID <> 14");
    const QList<QVariantList> rows = db.rows(sql);
    // The base part alone contributes every parameter, so this passes whenever the size test's
    // minimum of 500 holds.
    ASSERT_GT(rows.size(), 500);
    for (const QVariantList &r : rows) {
        const int size = r[1].toInt();
        // Only 1-byte and 2-byte registers are range-checked; other sizes are skipped.
        if (size != 1 && size != 2)
            continue;
        const qint64 min = r[2].toLongLong();
        const qint64 bits = 8 * size;
        // The range comes from the size and the sign of the minimum: size 2 with a minimum of -10
        // gives -32768..32767, and size 1 with a minimum of 0 gives 0..255. MinVal, MaxVal and
        // DefVal must all lie within it.
        const qint64 low = min < 0 ? -(qint64(1) << (bits - 1)) : 0;
        const qint64 high = min < 0 ? (qint64(1) << (bits - 1)) - 1 : (qint64(1) << bits) - 1;
        for (int i : {2, 3, 4}) {
            const qint64 v = r[i].toLongLong();
            EXPECT_TRUE(v >= low && v <= high) << r[0].toString().toStdString() << " (" << r[5].toString().toStdString()
                                               << ", " << size << " bytes): " << v << " outside " << low << ".." << high;
        }
    }
}

TEST_F(SampleContents, TextsExistInBothLanguages)
{
    // Table names are pasted with arg, and coalesce treats NULL like an empty text, so a missing
    // DefLang or Lang1 counts either way.
    for (const char *t : {"StrAlarm", "StrParameter", "StrParamSelect", "StrFunc", "StrMonitor", "StrMonBit", "StrTerminal",
                          "StrVisualMonitor", "StrCategory", "StrUnit", "StrInit", "StrLanguage", "StrHelp"}) {
        EXPECT_GT(db.scalar(QString("SELECT count(*) FROM %1").arg(t)).toInt(), 0) << t;
        EXPECT_EQ(db.scalar(QString("SELECT count(*) FROM %1 WHERE coalesce(DefLang, '') = '' OR coalesce(Lang1, '') = ''")
                                .arg(t))
                      .toInt(),
                  0)
            << t;
    }
    // Main groups begin with their code letter; every sub-group has its texts.
    for (const QVariantList &c : db.rows("SELECT DISTINCT p.Constant, s.DefLang FROM K9300_Parameter p JOIN StrCategory s "
                                         "ON s.CategoryNameID = p.CategoryNameID"))
        EXPECT_EQ(c[0].toString().left(1), c[1].toString().left(1)) << c[0].toString().toStdString();
    // Counts distinct two-character prefixes, such as b1 of b1-15, that have no StrCategory_Main
    // row for drive 9300 with that CategoryNameID; zero means every sub-group is found there.
    EXPECT_EQ(db.scalar("SELECT count(DISTINCT substr(Constant, 1, 2)) FROM K9300_Parameter p WHERE NOT EXISTS "
                        "(SELECT 1 FROM StrCategory_Main m WHERE m.InvID = 9300 AND m.CategoryNameID = substr(p.Constant, 1, 2))")
                  .toInt(),
              0);
    // Help topics of parameters, monitors, alarms and groups exist.
    for (const char *t : {"K9300_Parameter", "K9300_Monitor", "K9300_Alarm", "StrCategory"})
        EXPECT_EQ(db.scalar(QString("SELECT count(*) FROM %1 x WHERE x.HelpID IS NULL OR NOT EXISTS "
                                    "(SELECT 1 FROM StrHelp h WHERE h.HelpID = x.HelpID)").arg(t))
                      .toInt(),
                  0)
            << t;
    // Names filed in a text table are found there.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_Parameter p WHERE NOT EXISTS (SELECT 1 FROM StrParameter s WHERE "
                        "s.ParamNameID = p.ParamNameID)").toInt(), 0);
    // Monitor names must be found in StrMonitor by MonNameID, just as parameter names are found in
    // StrParameter above.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM K9300_Monitor m WHERE NOT EXISTS (SELECT 1 FROM StrMonitor s WHERE "
                        "s.MonNameID = m.MonNameID)").toInt(), 0);
}

} // namespace
