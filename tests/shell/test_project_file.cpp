// The project file: writer layout, classifier, parameter-line parser, round
// trips through the staged opening, refusals that keep the open project, and
// the failed save that keeps the old file.

#include "FileProject.h"
#include "TestSupport.h"
#include "test_project_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

namespace {

// Parameters in every test drive; the builder below and Fill_Test_Drive use the same count, so a
// drive rebuilt by a load matches the fixture's drive in size.
const int Count = 12;

// Drive-data builder the loads call to rebuild a slot; it returns Build_Test_Drive's success,
// which a load needs to go on.
bool Build_By_Hand(int32_t slot) { return Build_Test_Drive(slot, Count); }

// Each test starts from a freshly reset data model with one filled drive in slot 1, its five
// indices, both names and an active project; files go to a temporary directory, and the guard
// records and answers every message box.
class ProjectFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes first, so the series and the drive set up after it are the only state a
        // test sees.
        Init_Data_Model();
        Fill_Test_Series();
        // The loads check the database named in the file against this setting; the refusal cases
        // that drop or change that name fail the check.
        Active_Database = QStringLiteral("STD.SIMDATA");
        // Loads rebuild the drive through this builder; TearDown clears it before the next reset.
        Set_Drive_Data_Builder(Build_By_Hand);
        Drive_Prm_Array &d = *Drive_Slot(1);
        Fill_Test_Drive(d, Count);
        // These indices are written as the series, version, model, control method and
        // initialization mode sections, and the round trip expects them back.
        d.SeriesIndex = 1;
        d.VersionIndex = 1;
        d.ModelIndex = 2;
        d.ControlMethodIndex = 2;
        d.InitModeIndex = 1;
        Drives.ProjectName = QStringLiteral("Pump station");
        Drives.UserName = QStringLiteral("J. Doe");
        // The refusal tests expect this to stay true, and pass 1 of Read_Project_File clears it.
        Project_Active = true;
    }
    void TearDown() override
    {
        // Cleared before the reset so no later test inherits this fixture's builder.
        Set_Drive_Data_Builder(nullptr);
        Init_Data_Model();
    }
    QString Path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    // Text is encoded as Windows-1252, the encoding the reader decodes, so a hand-edited file
    // reads back as written.
    void Write_Text(const QString &name, const QString &text) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Encode_Windows1252(text));
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function; a failure
    // is recorded and the caller still gets whatever text was read.
    QString Saved_Text()
    {
        EXPECT_TRUE(Write_Project_File(Path("p.DIRUZProj")));
        QFile f(Path("p.DIRUZProj"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return Decode_Windows1252(f.readAll());
    }
    // The question callback answers true, so the load goes ahead; the cancel test passes a
    // callback returning false instead.
    Project_Load_Result Load(const QString &name) { return Load_Project_File(Path(name), [] { return true; }); }

    // Declared before the guard and in this order; the Dialogs reference points into the guard,
    // which is built before it.
    QTemporaryDir dir;
    Dialogs_Guard guard;
    Scripted_Dialogs &dialogs = guard.Dialogs;
};

TEST(Windows1252, EveryByteRoundTripsAndForeignCharactersBecomeQuestionMarks)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    EXPECT_EQ(Encode_Windows1252(Decode_Windows1252(all)), all);
    EXPECT_EQ(Decode_Windows1252("\x80\x9f\xe9\x8a"), QString::fromUtf8("€ŸéŠ"));
    EXPECT_EQ(Encode_Windows1252(QString::fromUtf8("a€é–Ω中")), QByteArray("a\x80\xe9\x96??"));
}

TEST_F(ProjectFile, WriterPutsTheSectionsInTheirOrderWithCrLf)
{
    Drives.ProjectNotes = QStringLiteral("{\\rtf1 x}");
    // Only the first two parameters are written, though the drive holds Count of them.
    Drive_Slot(1)->ParameterCount = 2;
    PRM_Rec &p = *Drive_Slot(1)->Parameters[2];
    // Parameter 2 gets value -5 and select id 7, which appear as "A1-02=-5" and "SID:7" in the
    // expected lines.
    Init_Scriptable_Integer(p.Value, -5);
    Init_Scriptable_Integer(p.SelectID, 7);
    const QString text = Saved_Text();
    // The pattern finds any line feed that has no carriage return before it.
    EXPECT_FALSE(text.contains(QRegularExpression("[^\r]\n"))) << "every line ends CR LF";
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // A file ending in CR LF splits into an empty last element, which is removed here.
    ASSERT_EQ(lines.takeLast(), QString()) << "the file ends with a line break";
    // The date changes from run to run, so it is blanked before the comparison.
    ASSERT_TRUE(lines.at(4).startsWith(QStringLiteral("DATE     : ")));
    lines[4] = QStringLiteral("DATE     : ");
    // The exact layout, including which headers are followed by a blank line; attributes are
    // written in a fixed key order, from DEF to UID.
    const QStringList expected = {
        "[FILE INFO]", "", "PROGRAM  : Pelmont", "VERSION  : 1.1.0.2", "DATE     : ", "",
        "[PROJECT NAME]", "", "Pump station", "[USER NAME]", "", "J. Doe", "",
        "[DEVICE START]", "", "[DBINFO]", "", "Standard Drive Database", "", "[DBNAME]", "", "DIRUZ_STD.QORVIDATA", "",
        "[DRIVE SERIES]", "", "K9300", "", "[SOFTWARE VERSION]", "", "1010", "", "[DRIVE MODEL]", "", "41", "",
        "[CONTROL METHOD]", "", "2", "", "[INITIALIZATION MODE]", "", "2220", "", "[PARAMETERS]", "",
        "A1-01=1;DEF:1;DFL:1;DTY:1;MAX:100000;MIN:0;PRV:1;SID:0;UID:1;",
        "A1-02=-5;DEF:2;DFL:1;DTY:1;MAX:100000;MIN:0;PRV:2;SID:7;UID:1;",
        "", "[DEVICE END]", "", "[PROJECT INFO]", "", "{\\rtf1 x}", ""};
    EXPECT_EQ(lines, expected);
}

// One reader keeps the section in force across the cases, so their order matters. A header is
// recognised even with other text and blanks around it, while other lines get the kind of the last
// section opened. The same header gives 16 before the device block and 20 inside it,
// "[parameters]" in lower case counts as a parameter line (12), and "[DEVICE END]" still wins
// inside the notes.
TEST_F(ProjectFile, ClassifierTestsHeadersFirstThenTheSectionInForce)
{
    TProjectFileReader r;
    struct Case {
        const char *line;
        int kind;
    };
    const Case cases[] = {
        {"[FILE INFO]", 100},        {"PROGRAM  : Pelmont", 100}, {"[PROJECT NAME]", 13},     {"  My [DBNAME]  ", 16},
        {"  [USER NAME] \t", 15},    {"", 100},                   {" \t\x01", 100},           {"Joe", 18},
        {"[DEVICE START]", 4},       {"x", 100},                  {"[DBINFO]", 19},           {"info", 80},
        {"[DBNAME]", 20},            {"n", 81},                   {"[DRIVE SERIES]", 6},      {"K9300", 30},
        {"[SOFTWARE VERSION]", 7},   {"1", 50},                   {"[DRIVE MODEL]", 8},       {"1", 40},
        {"[CONTROL METHOD]", 9},     {"1", 60},                   {"[INITIALIZATION MODE]", 10}, {"1", 70},
        {"[PARAMETERS]", 11},        {"A1-01=1;", 12},            {"[parameters]", 12},       {"[DEVICE END]", 5},
        {"y", 100},                  {"[PROJECT INFO]", 14},      {"{\\rtf1", 17},            {"[DEVICE END]", 5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(r.Classify_Project_Line(QString::fromLatin1(c.line)), c.kind) << c.line;
}

// The value and every attribute must fit in int32, as 2147483648 and 99999999999 show. A blank
// after '=', a missing ';', an empty code and an unknown key such as XYZ all refuse the line.
// Stray text between attributes, an empty ';;' and a trailing tail are skipped, a repeated key
// keeps its last value, and the code is everything before the '=', blanks and ';' included; "07"
// reads as 7 and "-0" as 0.
TEST(ParameterLine, ParserCases)
{
    struct Case {
        const char *line;
        bool ok;
        const char *code;
        int32_t value;
        std::vector<std::pair<int, int32_t>> attributes; // slot, value
    };
    using P = Parameter_Data;
    const Case cases[] = {
        {"A1-01=5;", true, "A1-01", 5, {}},
        {"A1-01=-2147483648;DEF:2147483647;", true, "A1-01", INT32_MIN, {{P::DEF, INT32_MAX}}},
        {"A1-01=2147483648;", false, "", 0, {}},
        {"A1-01=1;MAX:99999999999;", false, "", 0, {}},
        {"A1-01= 5;", false, "", 0, {}},
        {"A1-01=5", false, "", 0, {}},
        {"=5;", false, "", 0, {}},
        {"", false, "", 0, {}},
        {"A1-01=5;UID:3;junk MIN:-4;;SID:9;tail", true, "A1-01", 5, {{P::UID, 3}, {P::MIN, -4}, {P::SID, 9}}},
        {"A1-01=5;DEF:1;DEF:2;", true, "A1-01", 5, {{P::DEF, 2}}},
        {"A1-01=5;XYZ:1;", false, "", 0, {}},
        {"A1-01=5;garbage", false, "", 0, {}},
        {"a b;c=07;PRV:-0;", true, "a b;c", 7, {{P::PRV, 0}}},
    };
    for (const Case &c : cases) {
        // A fresh reader for each case, so no earlier parse leaves state behind.
        TProjectFileReader r;
        SCOPED_TRACE(c.line);
        ASSERT_EQ(r.Parse_Parameter_Line(QString::fromLatin1(c.line)), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(r.Parameter().Code, QString::fromLatin1(c.code));
        EXPECT_EQ(r.Parameter().Value, c.value);
        // Every attribute slot is checked; a slot the case does not list must be absent.
        for (int s = 0; s < P::Slot_Count; ++s) {
            bool want = false;
            int32_t v = 0;
            for (const auto &a : c.attributes)
                if (a.first == s)
                    want = true, v = a.second;
            EXPECT_EQ(r.Parameter().Attributes[s].Present, want) << s;
            if (want) {
                EXPECT_EQ(r.Parameter().Attributes[s].Value, v) << s;
            }
        }
    }
}

// Each field of each parameter gets its own value, some near the int32 limits, so a swapped,
// clipped or dropped field fails the comparison; for i = 1 that is Value 993, DefVal -1, MaxVal
// INT32_MAX - 1 and MinVal INT32_MIN + 1.
TEST_F(ProjectFile, RoundTripKeepsEveryValueAttributeTextAndTheNotesBytes)
{
    Drive_Prm_Array &d = *Drive_Slot(1);
    for (int i = 1; i <= Count; ++i) {
        PRM_Rec &p = *d.Parameters[i];
        Init_Scriptable_Integer(p.Value, 1000 * i - 7);
        Init_Scriptable_Integer(p.DefVal, -i);
        Init_Scriptable_Integer(p.DisplayFlag, i % 3);
        Init_Scriptable_Integer(p.DispType, 1000 + i);
        Init_Scriptable_Integer(p.MaxVal, INT32_MAX - i);
        Init_Scriptable_Integer(p.MinVal, INT32_MIN + i);
        Init_Scriptable_Integer(p.PrevVal, 77 * i);
        Init_Scriptable_Integer(p.UnitID, 1 + i % 3);
    }
    Drives.ProjectName = QString::fromUtf8("Grüße – Straße €5");
    Drives.UserName = QString::fromUtf8("Zoë Ñandú");
    // The notes hold header texts, bare LF and CR LF line ends, trailing blanks and empty lines,
    // none of which may end the section or be trimmed.
    const QString notes = QString::fromUtf8("{\\rtf1\\ansi\r\n{\\fonttbl}\r\n\r\n  [DEVICE START]\n"
                                            "{}[PROJECT INFO]\nline with trailing blanks   \r\n"
                                            "caf\\'e9 é\r\n\r\n}\r\n");
    Drives.ProjectNotes = notes;
    Drives.ProjectFile = Path("p.DIRUZProj");
    ASSERT_TRUE(Write_Project_File(Path("p.DIRUZProj")));
    // The reference copy is taken after the write and before the reset that empties the model.
    const Drive_Prm_Array before = d;

    // The series are filled again after the reset; the drive itself comes from the builder during
    // the load.
    Init_Data_Model();
    Fill_Test_Series();
    ASSERT_EQ(Load("p.DIRUZProj"), Project_Load_Result::Loaded) << dialogs.Texts().toStdString();
    const Drive_Prm_Array &a = *Drive_Slot(1);
    EXPECT_EQ(Drives.ProjectName, QString::fromUtf8("Grüße – Straße €5"));
    EXPECT_EQ(Drives.UserName, QString::fromUtf8("Zoë Ñandú"));
    EXPECT_EQ(Drives.ProjectNotes, notes);
    EXPECT_EQ(Drives.ProjectFile, Path("p.DIRUZProj"));
    EXPECT_EQ(Drives.DriveCount, 1);
    EXPECT_EQ(a.SeriesIndex, 1);
    EXPECT_EQ(a.VersionIndex, 1);
    EXPECT_EQ(a.ModelIndex, 2);
    EXPECT_EQ(a.ControlMethodIndex, 2);
    EXPECT_EQ(a.InitModeIndex, 1);
    // A fresh load marks neither the project nor any drive modified.
    EXPECT_FALSE(Project_Modified || Any_Drive_Modified());
    for (int i = 1; i <= Count; ++i) {
        // Codes 0 to 8 index the nine fields listed in f; SelectID is not set in the loop, so its
        // default is compared too.
        for (int code = 0; code <= 8; ++code) {
            const auto field = [&](const Drive_Prm_Array &x) {
                const PRM_Rec &p = *x.Parameters[i];
                const TScriptableInteger *f[] = {&p.Value,   &p.DefVal,  &p.DisplayFlag, &p.DispType, &p.MaxVal,
                                                 &p.MinVal, &p.PrevVal, &p.SelectID,    &p.UnitID};
                // After a load no field may hold a pending edit that differs from its committed
                // value.
                EXPECT_EQ(f[code]->Committed, f[code]->Pending);
                return f[code]->Committed;
            };
            EXPECT_EQ(field(a), field(before)) << i << " field " << code;
        }
        // A changed unit brings that unit's texts and scaling with it.
        EXPECT_EQ(a.Parameters[i]->Unit.Committed, QStringLiteral("u%1").arg(1 + i % 3));
    }
    EXPECT_TRUE(dialogs.Messages.empty()) << dialogs.Texts().toStdString();
}

TEST_F(ProjectFile, LineFeedOnlyFilesAndOtherCaseCodesReadTheSame)
{
    Drives.ProjectNotes = QStringLiteral("a\r\nb");
    QString text = Saved_Text();
    // Every CR LF becomes a bare LF, the notes' "a\r\nb" included.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A lower-case code must still find parameter A1-03; 333 tells the loaded value apart from the
    // 3 that was saved.
    text.replace(QStringLiteral("A1-03=3;"), QStringLiteral("a1-03=333;"));
    Write_Text("lf.DIRUZProj", text);
    ASSERT_EQ(Load("lf.DIRUZProj"), Project_Load_Result::Loaded) << dialogs.Texts().toStdString();
    EXPECT_EQ(Drive_Slot(1)->Parameters[3]->Value.Committed, 333);
    // The notes keep the line ends the file had, here the bare LF.
    EXPECT_EQ(Drives.ProjectNotes, QStringLiteral("a\nb"));
    EXPECT_EQ(Drives.ProjectName, QStringLiteral("Pump station"));
}

TEST_F(ProjectFile, TextsEqualToAHeaderCannotBreakTheFile)
{
    Drives.ProjectName = QStringLiteral(" [DEVICE START] ");
    Drives.UserName = QStringLiteral("{}[PROJECT INFO]");
    Drives.ProjectNotes = QStringLiteral("[DEVICE END]\r\n[PARAMETERS]\r\n");
    const QString text = Saved_Text();
    // A text that reads as a header is written with "{}" in front of it; a text already starting
    // with "{}" gets one more pair, so the reader takes off exactly one.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n{} [DEVICE START] \r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n{}{}[PROJECT INFO]\r\n")));
    ASSERT_EQ(Load("p.DIRUZProj"), Project_Load_Result::Loaded) << dialogs.Texts().toStdString();
    EXPECT_EQ(Drives.ProjectName, QStringLiteral(" [DEVICE START] "));
    EXPECT_EQ(Drives.UserName, QStringLiteral("{}[PROJECT INFO]"));
    EXPECT_EQ(Drives.ProjectNotes, QStringLiteral("[DEVICE END]\r\n[PARAMETERS]\r\n"));

    // A name with line breaks stays on its one line.
    Drives.ProjectName = QStringLiteral("a\r\n[DEVICE START]");
    // Only the file written matters here; the returned text is not used.
    Saved_Text();
    ASSERT_EQ(Load("p.DIRUZProj"), Project_Load_Result::Loaded) << dialogs.Texts().toStdString();
    // CR and LF each become one blank, so "a\r\n[DEVICE START]" reads back with two blanks after
    // the "a".
    EXPECT_EQ(Drives.ProjectName, QStringLiteral("a  [DEVICE START]"));

    // Lines of many "{}" pairs, a header behind them or not, read and save
    // in time proportional to their length (a million pairs each).
    const QString pairs = QStringLiteral("{}").repeated(1000000);
    Drives.ProjectName = pairs + QStringLiteral("[DEVICE END]");
    Drives.UserName = pairs + QStringLiteral("x");
    Drives.ProjectNotes = QStringLiteral(" ") + pairs + QStringLiteral(" [PARAMETERS]\r\n");
    // The name ends in a header, so it is written with one more "{}" pair in front of the million
    // pairs.
    EXPECT_TRUE(Saved_Text().contains(QStringLiteral("\r\n{}") + pairs + QStringLiteral("[DEVICE END]\r\n")));
    ASSERT_EQ(Load("p.DIRUZProj"), Project_Load_Result::Loaded) << dialogs.Texts().toStdString();
    EXPECT_EQ(Drives.ProjectName, pairs + QStringLiteral("[DEVICE END]"));
    EXPECT_EQ(Drives.UserName, pairs + QStringLiteral("x"));
    EXPECT_EQ(Drives.ProjectNotes, QStringLiteral(" ") + pairs + QStringLiteral(" [PARAMETERS]\r\n"));
}

// Files the reader refuses: the message, and the open project left alone.
TEST_F(ProjectFile, RefusedFilesKeepTheOpenProject)
{
    // The open project's first parameter holds 4242; each refused load must leave that value
    // there.
    Init_Scriptable_Integer(Drive_Slot(1)->Parameters[1]->Value, 4242);
    const QString good = Saved_Text();
    // Removes the text from the first occurrence of from up to, but not including, the next
    // occurrence of to.
    auto cut = [&](const QString &from, const QString &to) {
        QString t = good;
        const qsizetype a = t.indexOf(from);
        const qsizetype b = t.indexOf(to, a);
        return t.remove(a, b - a);
    };
    QString swapped = good;
    // Three replacements swap the version and model sections through the "@@" marker, so the model
    // comes before the version.
    swapped.replace(QStringLiteral("[SOFTWARE VERSION]\r\n\r\n1010"), QStringLiteral("[SOFTWARE VERSION]\r\n\r\n@@"))
        .replace(QStringLiteral("[DRIVE MODEL]\r\n\r\n41"), QStringLiteral("[SOFTWARE VERSION]\r\n\r\n1010"))
        .replace(QStringLiteral("[SOFTWARE VERSION]\r\n\r\n@@"), QStringLiteral("[DRIVE MODEL]\r\n\r\n41"));
    struct Case {
        QString name, text, message;
        Project_Load_Result result;
    };
    // Each case gives the reader's exact message. An unknown parameter code ends as Failed rather
    // than Refused, yet the checks below still expect the open project to be kept.
    const std::vector<Case> cases = {
        {"second drive", QString(good).replace("[PROJECT INFO]", "[DEVICE START]\r\n[PROJECT INFO]"),
         "Number of drives in project exceeded : 61 error, file transfer aborted!", Project_Load_Result::Refused},
        {"no init mode", cut("[INITIALIZATION MODE]", "[PARAMETERS]"),
         "Drive information missing record:1, file transfer aborted!", Project_Load_Result::Refused},
        {"model before version", swapped, "Drive information missing record:1, file transfer aborted!",
         Project_Load_Result::Refused},
        {"no dbname", cut("[DBNAME]", "[DRIVE SERIES]"),
         "This file requires the Standard Drive Database database.\r\rGo to the program setup located under the file "
         "menu and select the correct database.",
         Project_Load_Result::Refused},
        {"other database", QString(good).replace("DIRUZ_STD.QORVIDATA", "OTHER.SIMDATA"),
         "This file requires the Standard Drive Database database.\r\rGo to the program setup located under the file "
         "menu and select the correct database.",
         Project_Load_Result::Refused},
        // A message quotes a few hundred characters of a text from the file.
        {"other database, long information",
         QString(good)
             .replace("DIRUZ_STD.QORVIDATA", "OTHER.SIMDATA")
             .replace("Standard Drive Database", QStringLiteral("<b>x</b>").repeated(500000)),
         "This file requires the " + QStringLiteral("<b>x</b>").repeated(500000).left(Quoted_Text_Limit) +
             "... database.\r\rGo to the program setup located under the file menu and select the correct database.",
         Project_Load_Result::Refused},
        {"no drive block", cut("[DEVICE START]", "[PROJECT INFO]"),
         "The file holds no drive record, file transfer aborted!", Project_Load_Result::Refused},
        {"ends inside the block", good.left(good.indexOf("A1-05=")),
         "Device Record line : 49 error, the drive record has no end, file transfer aborted!",
         Project_Load_Result::Refused},
        {"end without start", QString(good).replace("[DEVICE START]", "[DBINFO]"),
         "Device Record line : 59 error, file transfer aborted!", Project_Load_Result::Refused},
        {"bad parameter line", QString(good).replace("A1-04=4;", "A1-04=4x;"),
         "Parameter Line : 49 error, file transfer aborted!", Project_Load_Result::Refused},
        {"unknown code", QString(good).replace("A1-04=4;", "Z9-99=4;"),
         "Parameter : Z9-99 line #: 49 not found, file transfer aborted!", Project_Load_Result::Failed},
    };
    // After every case the open project's name, model, first parameter and its value must be
    // unchanged.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Cleared so Texts() holds only this load's messages.
        dialogs.Messages.clear();
        Write_Text("bad.DIRUZProj", c.text);
        EXPECT_EQ(Load("bad.DIRUZProj"), c.result);
        EXPECT_EQ(dialogs.Texts(), c.message);
        EXPECT_TRUE(Project_Active);
        EXPECT_EQ(Drives.ProjectName, QStringLiteral("Pump station"));
        EXPECT_EQ(Drive_Slot(1)->ModelIndex, 2);
        ASSERT_NE(Drive_Slot(1)->Parameters[1], nullptr);
        EXPECT_EQ(Drive_Slot(1)->Parameters[1]->Value.Committed, 4242);
    }
}

TEST_F(ProjectFile, TheTwoPassesByName)
{
    Init_Scriptable_Integer(Drive_Slot(1)->Parameters[5]->Value, 555);
    // The file holds 555 for parameter 5.
    Saved_Text();
    Init_Data_Model();
    Fill_Test_Series();
    // Set again after the reset so that pass 1 clearing it can be seen.
    Project_Active = true;
    ASSERT_TRUE(Read_Project_File(Path("p.DIRUZProj"), 1));
    EXPECT_FALSE(Project_Active) << "pass 1 marks the project closed";
    EXPECT_EQ(Drives.ProjectName, QStringLiteral("Pump station"));
    EXPECT_EQ(Drive_Slot(1)->ModelIndex, 2);
    // 5 is the value the builder gives the fifth parameter, not the 555 in the file.
    EXPECT_EQ(Drive_Slot(1)->Parameters[5]->Value.Committed, 5) << "pass 1 applies no values";
    ASSERT_TRUE(Read_Project_File(Path("p.DIRUZProj"), 2));
    EXPECT_EQ(Drive_Slot(1)->Parameters[5]->Value.Committed, 555);
    // A missing file fails pass 1 and is reported with a message starting "FILE ERROR!".
    EXPECT_FALSE(Read_Project_File(Path("nothing.DIRUZProj"), 1));
    EXPECT_TRUE(dialogs.Texts().startsWith(QStringLiteral("FILE ERROR!")));
}

TEST_F(ProjectFile, AFailingDriveBuildAndACancelledQuestionKeepTheOpenProject)
{
    Saved_Text();
    Drives.ProjectName = QStringLiteral("open one");
    // A false answer to the question cancels the load before any message.
    EXPECT_EQ(Load_Project_File(Path("p.DIRUZProj"), [] { return false; }), Project_Load_Result::Cancelled);
    EXPECT_TRUE(dialogs.Messages.empty());
    // This builder fills 3 parameters and then fails, so the load must not let the half-built
    // drive replace the open one, which still holds Count parameters afterwards.
    Set_Drive_Data_Builder([](int32_t slot) {
        Fill_Test_Drive(*Drive_Slot(slot), 3); // half built
        return false;
    });
    EXPECT_EQ(Load("p.DIRUZProj"), Project_Load_Result::Failed);
    EXPECT_EQ(dialogs.Texts(), QStringLiteral("Drive database error file open transfer aborted!"));
    EXPECT_EQ(Drives.ProjectName, QStringLiteral("open one"));
    EXPECT_EQ(Drive_Slot(1)->ParameterCount, Count);
    EXPECT_TRUE(Project_Active);
}

TEST_F(ProjectFile, AFailedSaveLeavesTheOldFileIntact)
{
    Saved_Text();
    QFile f(Path("p.DIRUZProj"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray old = f.readAll();
    f.close();

    // A file-size limit below the project's size makes the write fail.
    Drives.ProjectNotes = QString(200000, QLatin1Char('x'));
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit low = saved;
    low.rlim_cur = 4096;
    // Ignoring SIGXFSZ makes a write past the size limit fail with EFBIG instead of ending the
    // process.
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &low);
    // The limit is in force for this one write only and is restored right after it, so the test's
    // later file writes are not affected.
    const bool written = Write_Project_File(Path("p.DIRUZProj"));
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.Messages[0].text.startsWith(QStringLiteral("FILE ERROR!")));
    // The system's reason, not "Unknown error".
    EXPECT_TRUE(dialogs.Messages[0].text.endsWith(QString::fromLocal8Bit(strerror(EFBIG))))
        << dialogs.Messages[0].text.toStdString();
    // Only the old file may remain in the directory, so the failed write leaves no other file
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"p.DIRUZProj"}) << "no temporary file left";

    // A file in a folder that does not exist cannot be written.
    EXPECT_FALSE(Write_Project_File(Path("missing/folder/p.DIRUZProj")));
}

TEST_F(ProjectFile, AFileOfGigabytesIsRefusedUnread)
{
    Saved_Text();
    // Set after the save, so 4242 exists only in the open project and would be lost if the big
    // file replaced it.
    Init_Scriptable_Integer(Drive_Slot(1)->Parameters[1]->Value, 4242);
    // Sparse: five gigabytes on the disk cost nothing.
    QFile big(Path("big.DIRUZProj"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Resizing without writing leaves a sparse file of 5 GiB.
    ASSERT_TRUE(big.resize(5LL * 1024 * 1024 * 1024));
    big.close();
    dialogs.Messages.clear();
    // Any result except Loaded is accepted; the checks are that one message names the limit and
    // that the open project is kept.
    EXPECT_NE(Load("big.DIRUZProj"), Project_Load_Result::Loaded);
    ASSERT_EQ(dialogs.Messages.size(), 1u);
    EXPECT_TRUE(dialogs.Messages[0].text.contains(QStringLiteral("larger than 64 MB"))) << dialogs.Messages[0].text.toStdString();
    EXPECT_EQ(Drive_Slot(1)->Parameters[1]->Value.Committed, 4242) << "the open project is kept";
}

TEST_F(ProjectFile, ValuesOutsideTheLimitsAreListed)
{
    Drive_Prm_Array &d = *Drive_Slot(1);
    // The fixture's limits are 0 to 100000, so -1 and 100001 are outside them.
    Init_Scriptable_Integer(d.Parameters[2]->Value, -1);
    Init_Scriptable_Integer(d.Parameters[3]->Value, 100001);
    Init_Scriptable_Integer(d.Parameters[4]->Value, -1);
    // With this edit type parameter 4 has no lower limit, so its -1 is not listed.
    d.Parameters[4]->EditType = 1003; // no lower limit
    EXPECT_EQ(Values_Outside_Limits(d),
              (QStringList{"A1-02 = -1 (limits 0 .. 100000)", "A1-03 = 100001 (limits 0 .. 100000)"}));
}

// Only the file name's last extension counts: dots in folder names are ignored, an existing
// extension is replaced with the project's own spelling even when it differs only in case, and
// File_Extension keeps the case it finds.
TEST(ProjectFileNames, ExtensionRulesWorkOnTheFileNameOnly)
{
    using namespace project_file;
    EXPECT_EQ(With_Project_Extension("/home/a.b/proj"), QStringLiteral("/home/a.b/proj.DIRUZProj"));
    EXPECT_EQ(With_Project_Extension("/home/a.b/proj.txt"), QStringLiteral("/home/a.b/proj.DIRUZProj"));
    EXPECT_EQ(With_Project_Extension("/x/p.old.diruzproj"), QStringLiteral("/x/p.old.DIRUZProj"));
    EXPECT_EQ(File_Extension("/home/a.b/proj"), QString());
    EXPECT_EQ(File_Extension("/home/a.b/proj.Txt"), QStringLiteral(".Txt"));
}

} // namespace

// Notes nobody opened go back into the file as they came: RTF of the Windows
// program byte for byte, and notes that are no RTF as the plain text they are.
TEST_F(ProjectFile, NotesSurviveOpenAndSaveUnchanged)
{
    // RTF as the program writes it, and plain text with a Windows-1252 é and an unbalanced brace.
    const char *notes[] = {
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\qc\\cf1\\b\\f0\\fs20 Pump\\cf0\\b0  caf\\'e9\\par\r\n}",
        "plain notes, no RTF\r\n  second line \xe9\r\n\r\n{unbalanced",
    };
    const QString sectionStart = QStringLiteral("[PROJECT INFO]");
    for (const char *n : notes) {
        SCOPED_TRACE(n);
        // A placeholder, replaced in the file text below.
        Drives.ProjectNotes = QStringLiteral("x");
        QString text = Saved_Text();
        // Everything from the notes header onward is replaced by the given notes, with a blank
        // line before and after them as the writer lays them out.
        text = text.left(text.indexOf(sectionStart)) + sectionStart + "\r\n\r\n" + QString::fromLatin1(n) + "\r\n\r\n";
        Write_Text("in.DIRUZProj", text);
        ASSERT_EQ(Load("in.DIRUZProj"), Project_Load_Result::Loaded) << dialogs.Texts().toStdString();
        EXPECT_EQ(Drives.ProjectNotes, QString::fromLatin1(n));
        const QString saved = Saved_Text();
        // The notes section saved again must be identical to the one that was read.
        EXPECT_EQ(saved.mid(saved.indexOf(sectionStart)).toStdString(), text.mid(text.indexOf(sectionStart)).toStdString());
    }
}
