// Formatting of parameter and monitor values for the operator's display and
// the value stepping of the edit screen.
#include "operator_fixture.h"

namespace {
// Builds the blank unit text that the cases expect. UnitText is six cells wide in every case here;
// "s     ", for example, is "s" followed by five spaces.
QString Spaces(int n) { return QString(n, QLatin1Char(' ')); }
} // namespace

TEST_F(OperatorTest, ParameterValuesAreLaidOutInTheEditLine)
{
    // One row of the table holds the parameter, its optional list entries, and the kind and value
    // passed to FormatLCDItem. It also holds what is expected in edit cells 1-5 and 7-11, which
    // decimal point is lit, and the unit cells.
    struct Case {
        const char *what;
        Param_Spec spec;
        QList<QPair<int32_t, QString>> entries;
        int32_t kind;
        int32_t given;
        QString code, value;
        int32_t point; // lit decimal point, 0 none
        QString unit;
    };
    // From the rows: kind 1 right-aligns 600 as "  600", while kind 2 zero-pads the same value to
    // "00600". A negative value takes the sign in front, as "-0125". The value 10 shows as " A   "
    // when the range ends at 0xFF but as "   A " when it ends at 0xFFFF, so the hex field follows
    // the range.
    const Case cases[] = {
        {"one decimal shown", Spec("C1-01", 0, 6000, 600, 0.1, 1, 0, 1, "s"),
         {}, 1, 0, "C1-01", "  600", 1, "s     "},
        {"one decimal edited", Spec("C1-01", 0, 6000, 600, 0.1, 1, 0, 1, "s"),
         {}, 2, 600, "C1-01", "00600", 1, "s     "},
        {"reference edit shows U1-01", Spec("d1-01", 0, 40000, 6000, 0.01, 2, 0, 1, "Hz"),
         {}, 3, 6000, "U1-01", "06000", 2, "Hz    "},
        {"hexadecimal width 2", Spec("H1-01", 0, 0xFF, 10, 1, 0, 5, 2),
         {}, 1, 0, "H1-01", " A   ", 0, Spaces(6)},
        {"hexadecimal width 4", Spec("H1-01", 0, 0xFFFF, 10, 1, 0, 5, 2),
         {}, 1, 0, "H1-01", "   A ", 0, Spaces(6)},
        {"negative shown", Spec("E1-01", -1000, 1000, -125, 0.1, 1),
         {}, 1, 0, "E1-01", " -125", 1, Spaces(6)},
        {"negative edited", Spec("E1-01", -1000, 1000, -125, 0.1, 1),
         {}, 2, -125, "E1-01", "-0125", 1, Spaces(6)},
        {"register reference without a target", Spec("A2-01", 0, 0xFFFF, 0, 1, 0, 2005, 3),
         {}, 1, 0, "A2-01", "-----", 0, Spaces(6)},
        {"list entry marks the stored value", Spec("b1-01", 0, 4, 1, 1, 0, 0, 2, "Hz"),
         {{0, "Operator"}, {1, "Terminals"}}, 1, 0, "b1-01", " 1   ", 0, "*1*Hz "},
        {"list value outside the entries", Spec("b1-01", 0, 4, 3, 1, 0, 0, 2),
         {{0, "Operator"}, {1, "Terminals"}}, 1, 0, "b1-01", " 3   ", 0, Spaces(6)},
    };
    // The fixture is torn down and set up again for every case, so each case starts without the
    // parameters and entries that earlier cases added.
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        // The second argument to Add is 1 only for the cases that bring list entries, and 0
        // otherwise.
        const int32_t i = Add(c.spec, c.entries.isEmpty() ? 0 : 1);
        for (const auto &e : c.entries)
            Add_Entry(i, e.first, e.second);
        // The parameter is selected with Show before formatting, because FormatLCDItem works on
        // the current parameter and formats nothing when none is selected.
        Show(i);
        op->FormatLCDItem(c.given, c.kind);
        const LcdModel &lcd = op->Lcd;
        EXPECT_EQ(lcd.EditText(1, 5), c.code) << c.what;
        // Cell 6, between the code and the value, must hold "=" in every case.
        EXPECT_EQ(lcd.EditCell(6), QStringLiteral("=")) << c.what;
        EXPECT_EQ(lcd.EditText(7, 11), c.value) << c.what;
        // At most one of the four decimal points may be lit, the one at c.point. A point of 0
        // expects all four to be dark.
        for (int dp = 1; dp <= 4; ++dp)
            EXPECT_EQ(lcd.DecimalPointShown(dp), dp == c.point) << c.what << " DP" << dp;
        // For a list parameter the unit cells also mark the stored value: "*1*Hz " when 1 has an
        // entry, and blanks when the stored 3 has no entry.
        EXPECT_EQ(lcd.UnitText(), c.unit) << c.what;
        EXPECT_TRUE(lcd.EditVisible()) << c.what;
    }
}

// A message written into the edit line blanks the "=" cell, and the next value format has to put
// it back.
TEST_F(OperatorTest, ValueAfterAMessageRestoresTheEqualsSign)
{
    const int32_t i = Add(Spec("C1-01", 0, 6000, 600, 0.1, 1));
    Add_Monitor(QStringLiteral("U1-03"), 125, 0.1, 1, QStringLiteral("A"));
    Show(i);
    op->ShowEditMessage(QStringLiteral("oL1"), 15);
    // The message "oL1" leaves a space in cell 6.
    EXPECT_EQ(op->Lcd.EditCell(6), QStringLiteral(" "));
    op->FormatLCDItem(0, 1);
    EXPECT_EQ(op->Lcd.EditCell(6), QStringLiteral("="));

    op->ShowEditMessage(QStringLiteral("bb"), 16);
    // Kind 4 takes the monitor from Monitor_Index, not from the current parameter. Index 1 is
    // U1-03, the only monitor added in this test.
    Simulation_State.Monitor_Index = 1;
    op->FormatLCDItem(0, 4);
    // The raw value 125 with one decimal shows as "  125" with DP1 lit, that is 12.5, and the unit
    // cells read "A     ".
    EXPECT_EQ(op->Lcd.EditText(1, 11), QStringLiteral("U1-03=  125"));
    EXPECT_TRUE(op->Lcd.DecimalPointShown(1));
    EXPECT_EQ(op->Lcd.UnitText(), QStringLiteral("A     "));

    // Kinds above 16 show no message.
    op->ShowEditMessage(QStringLiteral("xx"), 14);
    // After the call with kind 14, the code cells still read U1-03 from the previous format.
    EXPECT_EQ(op->Lcd.EditText(1, 5), QStringLiteral("U1-03"));
}

TEST_F(OperatorTest, MonitorLinesAndFrequencyMonitors)
{
    Add_Monitor(QStringLiteral("U1-02"), 0, 0.01, 2, QStringLiteral("Hz"), 1, 1002);
    Add_Monitor(QStringLiteral("U1-03"), 1234, 0.1, 1, QStringLiteral("A"));
    Add_Monitor(QStringLiteral("U1-04"), 123456, 0.01, 2, QStringLiteral("kW"));
    // The three monitor-line fields hold monitor indexes 1-3. Kinds 10, 11 and 13 write them into
    // Line_Info[0], [1] and [2] in that order.
    op->Monitor_Line1 = 1;
    op->Monitor_Line2 = 2;
    op->Monitor_Line1_B = 3;
    op->FormatLCDItem(0, 10);
    op->FormatLCDItem(0, 11);
    op->FormatLCDItem(0, 13);
    // A monitor line is the code, the right-aligned value and the unit in one string. A raw value
    // of 0 with two decimals gives "   0.00".
    EXPECT_EQ(op->Line_Info[0].ValueText, QStringLiteral("U1-02   0.00Hz"));
    // The replace only swaps the code, so the expected line is "U1-03  123.4A": the raw 1234 with
    // one decimal.
    EXPECT_EQ(op->Line_Info[1].ValueText, QStringLiteral("U1-02  123.4A").replace(QStringLiteral("U1-02"), QStringLiteral("U1-03")));
    EXPECT_EQ(op->Line_Info[2].ValueText, QStringLiteral("U1-04  1234.kW")); // five characters of "1234.56"

    // In percent the frequency monitor takes the decimals of the frequency display.
    Drive().Monitors[1]->RawValue = 1000;
    // The raw value 1000 of U1-02 is shown with the one decimal set here and lit at DP1, instead
    // of with the two decimals the monitor was added with.
    Frequency_Display_Mode = 1;
    Frequency_Display_Digits = 1;
    Simulation_State.Monitor_Index = 1;
    op->FormatLCDItem(0, 5);
    EXPECT_EQ(op->Lcd.EditText(7, 11), QStringLiteral(" 1000"));
    EXPECT_TRUE(op->Lcd.DecimalPointShown(1));
    EXPECT_EQ(op->Lcd.UnitText(), QStringLiteral("%     "));
    // Kind 6 shows the given value.
    op->FormatLCDItem(42, 6);
    // The given 42 is zero-padded to five cells, "00042".
    EXPECT_EQ(op->Lcd.EditText(7, 11), QStringLiteral("00042"));
}

// With Current_Parameter at -1, none of the listed kinds touches the code cells.
TEST_F(OperatorTest, IndexesBelowOneFormatNothing)
{
    Simulation_State.Current_Parameter = -1;
    // A marker is planted so that any write to the code cells shows up in the check below.
    op->Lcd.SetCodeCells(QStringLiteral("XXXXX"));
    for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 12, 13, 15, 99})
        op->FormatLCDItem(0, kind);
    EXPECT_EQ(op->Lcd.EditText(1, 5), QStringLiteral("XXXXX"));
}

// The cursor bit picks the digit that is stepped. Traced from the cases: 0x01 steps by 1, 0x02 by
// 10, 0x08 by 1000 (99 up gives 1099) and 0x10 by 10000 (85000 up gives 95000). A step that would
// leave 0..99999 leaves the value as it was.
TEST_F(OperatorTest, DigitStepsStayWithinFiveDigits)
{
    // The range of plain ends at 60000, yet a step reaches 95000. Steps are bounded by the five
    // digits, not by the range, which is checked only on commit.
    const int32_t plain = Add(Spec("C1-01", 0, 60000, 0));
    const int32_t signedOne = Add(Spec("E1-01", -1000, 1000, 0));
    struct Case {
        int32_t param;
        uint16_t cursor;
        int32_t value;
        bool up;
        int32_t expected;
    };
    // For the signed parameter, the 0x10 cell is the sign, so 125 up gives -125. The 0x08 cell is
    // the highest of the four digits: 9500 up stays 9500, because 19500 would not fit beside the
    // sign.
    const Case cases[] = {
        {plain, 0x10, 95000, true, 95000}, // would pass 99999
        {plain, 0x10, 85000, true, 95000},
        {plain, 0x01, 0, false, 0},        // would fall below 0
        {plain, 0x02, 15, false, 5},
        {plain, 0x08, 99, true, 1099},
        {plain, 0x20, 99, true, 99},       // not a digit cell
        {plain, 0x00, 99, false, 99},
        {signedOne, 0x01, 0, false, -1},   // negative values can be entered
        {signedOne, 0x10, 125, true, -125}, // the sign cell flips the sign
        {signedOne, 0x10, -125, false, 125},
        {signedOne, 0x08, 9500, true, 9500}, // four digits beside the sign
        {signedOne, 0x08, -9500, false, -9500},
    };
    for (const Case &c : cases) {
        // The parameters are shared by all cases, so each case selects its own parameter before
        // setting the cursor.
        Show(c.param);
        Simulation_State.Edit_Cursor = c.cursor;
        int32_t v = c.value;
        if (c.up)
            op->IncrementEditValue(v);
        else
            op->DecrementEditValue(v);
        // The cursor is printed as an integer, so 0x10 appears as 16 in a failure message.
        EXPECT_EQ(v, c.expected) << "cursor " << c.cursor << " value " << c.value << (c.up ? " up" : " down");
    }
}

// A list step moves Selection_Index through the entries and writes that entry's value, not the
// index. From index 2, up wraps to index 0 (value 0); down wraps back to index 2 (value 4, the
// Pulse entry).
TEST_F(OperatorTest, ListStepsWrapAndAnEmptyListChangesNothing)
{
    const int32_t i = Add(Spec("b1-01", 0, 4, 0, 1, 0, 0, 2), 1);
    Add_Entry(i, 0, QStringLiteral("Operator"));
    Add_Entry(i, 1, QStringLiteral("Terminals"));
    Add_Entry(i, 4, QStringLiteral("Pulse"));
    Show(i);
    // Show is expected to load one selection value per entry added. The test stops here if it
    // loaded three anything other than three.
    ASSERT_EQ(op->Edit.Selection_Items.Values.size(), 3);
    int32_t v = 0;
    op->Edit.Selection_Index = 2;
    op->IncrementEditValue(v);
    EXPECT_EQ(op->Edit.Selection_Index, 0);
    EXPECT_EQ(v, 0);
    op->DecrementEditValue(v);
    EXPECT_EQ(op->Edit.Selection_Index, 2);
    EXPECT_EQ(v, 4);

    // With the list cleared, neither step reads an entry. v keeps 7 and the index stays 0.
    op->Edit.Selection_Items.Clear();
    op->Edit.Selection_Index = 0;
    v = 7;
    op->IncrementEditValue(v);
    op->DecrementEditValue(v);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(op->Edit.Selection_Index, 0);
}

// A lookup that misses returns "   --" and leaves the text fields holding the texts of the last
// successful match.
TEST_F(OperatorTest, CodeLookupsKeepTheTextsOfTheLastMatch)
{
    // Rows are stored under ++Count, so the first row gets key 1 and Count always equals the
    // number of rows.
    auto row = [](auto &table, int16_t number, const char *code, const char *text) {
        Sim_Fault_Rec r;
        r.Number = number;
        r.Code = QString::fromLatin1(code);
        r.Text = QString::fromLatin1(text);
        table.Rows.Put(++table.Count, r);
    };
    row(Simulation_State.Fault_Table, 11, "oL1", "Motor Overload");
    row(Simulation_State.Alarm_Table, 1, "bb", "Baseblock");
    // The fault lookup returns the stored "oL1" in upper case. The alarm lookup further down
    // returns "bb" as stored and upper-cases only Alarm_Name_Text.
    EXPECT_EQ(op->Lookup_Fault_Code(11), QStringLiteral("OL1"));
    EXPECT_EQ(op->Fault_Message_Text, QStringLiteral("Motor Overload"));
    // Numbers 0 and 12 match no row in the fault table.
    EXPECT_EQ(op->Lookup_Fault_Code(0), QStringLiteral("   --"));
    EXPECT_EQ(op->Lookup_Fault_Code(12), QStringLiteral("   --"));
    EXPECT_EQ(op->Fault_Message_Text, QStringLiteral("Motor Overload"));
    EXPECT_EQ(op->Lookup_Alarm_Code(1), QStringLiteral("bb"));
    EXPECT_EQ(op->Alarm_Name_Text, QStringLiteral("BB"));
    EXPECT_EQ(op->Alarm_Message_Text, QStringLiteral("Baseblock"));
    // No operator-error rows were added, so this lookup can only miss.
    EXPECT_EQ(op->Lookup_Operator_Error_Code(3), QStringLiteral("   --"));
}

// The value of the register-reference parameter A2-01 is the address of another parameter. The
// editor steps it by letter, group and number among the parameters that Build_User_Parameter_List
// collects.
TEST_F(OperatorTest, ParameterCodeValuesAreChosenLetterGroupAndNumber)
{
    Param_Spec user = Spec("b1-01", 0, 4, 0);
    // One spec is reused three times. Only the code and address change between the Add calls, so
    // b1-01, C1-01 and C1-02 are all user parameters, at 0x180, 0x200 and 0x201.
    user.UserConst = 1;
    user.Address = 0x180;
    Add(user);
    user.Constant = QStringLiteral("C1-01");
    user.Address = 0x200;
    Add(user);
    user.Constant = QStringLiteral("C1-02");
    user.Address = 0x201;
    const int32_t decel = Add(user);
    // The stored value 0x201 is the address of C1-02.
    Param_Spec ref = Spec("A2-01", 0, 0xFFFF, 0x201, 1, 0, 2005, 3);
    ref.Address = 0x300;
    const int32_t mapped = Add(ref);
    P(decel).ParamName = QStringLiteral("Deceleration Time 1");
    // The list is built after every Add and after the name is set, so that it sees all three user
    // parameters.
    Build_User_Parameter_List(Drive());

    Show(mapped); // the editor starts on the parameter the value names
    EXPECT_EQ(Simulation_State.Edit_Value, 0x201);
    op->FormatLCDItem(Simulation_State.Edit_Value, 2);
    EXPECT_EQ(op->Lcd.EditText(7, 11), QStringLiteral("C1-02"));
    EXPECT_EQ(op->Edit.LCD_Param_Info.SelectionText, QStringLiteral("Deceleration Time 1"));

    struct Step {
        uint16_t cursor;
        bool up;
        QString shown;
        int32_t value;
    };
    // Stepping letters with cursor 0x10 goes C to b, then to the "-----" entry with value 0, then
    // back to the last letter, C. The "-" entry therefore sits before the first letter in the
    // order.
    const Step steps[] = {
        {0x03, true, "C1-01", 0x200},  // numbers wrap within the group
        {0x10, false, "b1-01", 0x180}, // the letter before, first group and number
        {0x10, false, "-----", 0},     // the "-" entry: no parameter
        {0x10, false, "C1-01", 0x200}, // from "-" back to the last letter
        {0x08, true, "C1-01", 0x200},  // a single group stays
    };
    // Each step starts from the Edit_Value that the previous step left, so the steps accumulate.
    for (const Step &s : steps) {
        Simulation_State.Edit_Cursor = s.cursor;
        if (s.up)
            op->IncrementEditValue(Simulation_State.Edit_Value);
        else
            op->DecrementEditValue(Simulation_State.Edit_Value);
        op->FormatLCDItem(Simulation_State.Edit_Value, 2);
        EXPECT_EQ(op->Lcd.EditText(7, 11), s.shown) << s.shown.toStdString();
        EXPECT_EQ(Simulation_State.Edit_Value, s.value) << s.shown.toStdString();
    }
}
