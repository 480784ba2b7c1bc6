// The rows of the parameter report built from a hand-made drive: which
// parameters are listed in each overview, the group headings, the mark and
// tag of modified values and the report's field texts.
#include "ReportRows.h"
#include "test_values_fixture.h"

namespace {

// Fixture that gives each test the same drive of seven parameters in two groups, so the listing
// order and the headings can be checked row by row.
class ReportRows : public DriveFixture {
protected:
    // Parameters are added in a set order. Terminals parameters sit between two Tuning runs, and
    // C2-01 is added last so the report starts a second Tuning heading. The spec s is reused, so
    // any field not reset carries over: C1-02 keeps the acceleration default (shown as "10.0
    // sec"), and C2-01 keeps H1-03's default of 0.
    void SetUp() override
    {
        DriveFixture::SetUp();
        Drive().ControlMethodIndex = 1;
        tuning = Add_Group("Tuning");
        io = Add_Group("Terminals");

        Param_Spec s = Acceleration_Spec();
        P(Add_Param(s)).GroupItem = tuning; // default value
        s.Constant = "C1-02";
        s.Name = "Deceleration Time 1";
        s.Value = 250;
        P(Add_Param(s)).GroupItem = tuning; // modified
        s = Param_Spec();
        s.Constant = "C1-03";
        s.Name = "Hidden Time";
        s.Value = 7;
        s.ControlDisp = "0000"; // not shown at this control method
        P(Add_Param(s)).GroupItem = tuning;
        s = Param_Spec();
        s.Constant = "H1-01";
        s.Name = "Terminal S1 Function";
        s.Value = 1;
        s.Def = 0;
        const int32_t h101 = Add_Param(s);
        P(h101).GroupItem = io;
        Add_Entry(h101, 0, "3-Wire Sequence");
        Add_Entry(h101, 1, "Multi-Step Speed 1");
        s = Param_Spec();
        s.Constant = "H1-02";
        s.Name = "Read-only Monitor";
        s.Value = 3;
        const int32_t readOnly = Add_Param(s);
        P(readOnly).GroupItem = io;
        // A display flag of 2 keeps H1-02 out of every overview and every search, as the expected
        // rows show.
        Init_Scriptable_Integer(P(readOnly).DisplayFlag, 2);
        s = Param_Spec();
        s.Constant = "H1-03";
        s.Name = "Terminal S3 Function";
        // No value is set on this fresh spec, so value and default both come out as "0" and the
        // row stays unmarked.
        P(Add_Param(s)).GroupItem = io; // default value
        s.Constant = "C2-01";
        s.Name = "S-Curve Start";
        s.Value = 5;
        P(Add_Param(s)).GroupItem = tuning; // back in the first group: a second heading
    }

    // Adds a group and returns the slot it was stored in, which parameters use as their GroupItem.
    int32_t Add_Group(const QString &name)
    {
        auto item = std::make_unique<Parameter_Group_Item>();
        item->Name = name;
        Drive_Prm_Array &d = Drive();
        // The count is raised before Set, so the new item's slot and the new count are the same
        // number, and that number is returned.
        d.GroupItems.Set(++d.GroupItemCount, std::move(item));
        return d.GroupItemCount;
    }

    // One line per row: "prm|title|value|value2|info".
    QStringList Lines(const Report_Selection &selection)
    {
        QStringList lines;
        for (const Report_Row &row : Build_Report_Rows(Drive(), selection)) {
            QStringList fields;
            // Six fields are read, so each line has five bars; a heading fills only the first. The
            // names vary in case ("TITLE", "Value2") and still resolve, as the expected rows
            // depend on.
            for (const char *f : {"prm", "TITLE", "value", "Value2", "info", "info2"})
                fields << Report_Field(row, QString::fromLatin1(f));
            lines << fields.join(QLatin1Char('|'));
        }
        return lines;
    }

    // Group slots set in SetUp; they stay 0 until then.
    int32_t tuning = 0, io = 0;
};

// The red star starts each modified row in the group overview; unmodified rows start with a space
// instead.
const QString Star = QStringLiteral("<FONT COLOR=\"#FF0000\"><b>*</b></FONT>");
const QString Tag = QStringLiteral("<FONT COLOR=\"#FF0000\"><b> [M]</b></FONT>");

TEST_F(ReportRows, GroupOverviewListsEveryShownParameterWithHeadingsAndMarks)
{
    // C1-03 (hidden by the control method) and H1-02 (display flag 2) are missing, and a heading
    // appears wherever the group changes between listed rows.
    const QStringList expected = {
        " <b><u>Tuning</u></b>|||||",
        " C1-01|Acceleration Time 1|10.0 sec|10.0 sec||",
        Star + "C1-02|Deceleration Time 1" + Tag + "|25.0 sec|10.0 sec||",
        " <b><u>Terminals</u></b>|||||",
        Star + "H1-01|Terminal S1 Function" + Tag + "|1|0|Multi-Step Speed 1|",
        " H1-03|Terminal S3 Function|0|0||",
        " <b><u>Tuning</u></b>|||||",
        Star + "C2-01|S-Curve Start" + Tag + "|5|0||",
    };
    EXPECT_EQ(Lines(Report_Selection()), expected);
}

TEST_F(ReportRows, ModifiedOverviewListsChangedValuesWithoutMarks)
{
    Report_Selection modified;
    // Only rows whose value differs from the default remain, and they carry neither the star nor
    // the tag.
    modified.ModifiedOnly = true;
    const QStringList expected = {
        " <b><u>Tuning</u></b>|||||",
        "C1-02|Deceleration Time 1|25.0 sec|10.0 sec||",
        " <b><u>Terminals</u></b>|||||",
        "H1-01|Terminal S1 Function|1|0|Multi-Step Speed 1|",
        " <b><u>Tuning</u></b>|||||",
        "C2-01|S-Curve Start|5|0||",
    };
    EXPECT_EQ(Lines(modified), expected);
}

TEST_F(ReportRows, SearchMatchesWorkingOrDefaultTextIgnoringCase)
{
    struct Case {
        const char *text;
        QStringList codes; // listed parameter rows, headings left out
    } cases[] = {
        {"", {" C1-01", Star + "C1-02", Star + "H1-01", " H1-03", Star + "C2-01"}},
        {"terminal s", {Star + "H1-01", " H1-03"}},
        {"25.0", {Star + "C1-02"}},          // the working value only
        {"10.0 SEC", {" C1-01", Star + "C1-02"}}, // the default's text matches too
        {"read-only", {}},                   // display flag 2 is never listed
        {"hidden", {}},                      // nor a parameter the control method hides
        {"zzz", {}},
    };
    // Case "10.0 SEC" matches C1-01 by its working value and C1-02 only by its default text, with
    // case ignored.
    for (const Case &c : cases) {
        Report_Selection search;
        search.Search = true;
        search.SearchText = QString::fromLatin1(c.text);
        search.ModifiedOnly = true; // the search decides, not the tree node
        QStringList codes;
        // Headings are skipped, so each case lists only the matching parameter codes.
        for (const Report_Row &row : Build_Report_Rows(Drive(), search))
            if (!row.Heading)
                codes << Report_Field(row, QStringLiteral("prm"));
        EXPECT_EQ(codes, c.codes) << c.text;
    }
}

TEST_F(ReportRows, UnmappedDefaultAndUnknownFields)
{
    Param_Spec s;
    s.Constant = "A2-01";
    s.Name = "User Parameter 1";
    // With this display type the value is read as a register, so the row shows C1-01's code as its
    // value and C1-01's name as its info.
    s.DispType = 2005; // a register reference
    s.Max = 0xFFFF;
    s.Value = 0x100;   // C1-01's register
    const int32_t user = Add_Param(s);
    P(user).GroupItem = io;
    Report_Selection search;
    search.Search = true;
    search.SearchText = QStringLiteral("a2-01");
    const Report_Row_Set rows = Build_Report_Rows(Drive(), search);
    // The search gives one heading and then A2-01, so the parameter is at index 1.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Report_Field(rows[1], "value"), "C1-01");
    EXPECT_EQ(Report_Field(rows[1], "value2"), "-N/M-");
    EXPECT_EQ(Report_Field(rows[1], "info"), "Acceleration Time 1");
    // Asking for a field name the report does not know returns an empty string.
    EXPECT_EQ(Report_Field(rows[1], "nosuchfield"), "");
}

} // namespace
