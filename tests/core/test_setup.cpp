/*
 * Tests the setup model against the stored settings: each test starts and ends with the user-scope
 * INI store cleared and the global database list empty. Values are written raw through TReg under
 * the PRG section, TSetupModel::Load reads them, and the tests check the model's fields, the form
 * state that Read_Form_State builds and what Save writes back. The static helpers that map form
 * items to valid database records are checked on a list built by Add_Database.
 */
#include "DataModel.h"
#include "Setup.h"
#include "uReg.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

// This is the section name used by every read and write in these tests.
const QString PRG = "PRG";

class SetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store and the list are cleared both before and after each test, so no stored value
        // carries over to the next test.
        Clear_Store();
        Database_List.Clear();
        Database_Count = 0;
    }
    void TearDown() override
    {
        Clear_Store();
        Database_List.Clear();
        Database_Count = 0;
    }
    static void Clear_Store()
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM");
        s.clear();
    }
    static void Add_Database(const QString &file, bool valid, const QString &display, const QString &description)
    {
        // The pre-increment numbers the records from 1, and each record's Index matches its slot.
        Database_Record *r = Database_List.Ensure(++Database_Count);
        r->Index = Database_Count;
        r->FileName = file;
        r->Valid = valid;
        r->DBDisplayName = display;
        r->Description = description;
        r->Revision_Number = "Rev " + display;
    }
    // The tests write through reg the values the model then loads, and read back through it what
    // the model saved.
    TReg reg{"SOFTWARE\\VELMORA\\K9300SIM\\SETUP"};
};

TEST_F(SetupTest, DefaultsWhenNothingIsStored)
{
    TSetupModel m;
    m.Load();
    // Only options marked Kept are compared with their defaults.
    for (const TSetupOption &o : TSetupModel::Options()) {
        if (o.Kept) {
            EXPECT_EQ(m.Option(o.Name), o.Default) << o.Name;
        }
    }
    EXPECT_TRUE(m.Default_Latest_Software);
    EXPECT_TRUE(m.Show_Simulation_Info);   // L60 absent shows checked
    EXPECT_FALSE(m.Two_Save_Buttons);
    EXPECT_FALSE(m.Update_Notification);
    EXPECT_EQ(m.Scan_Nodes, 16);
    EXPECT_TRUE(m.Default_Project_Folder.isEmpty());
    // The factory-mode switch is written off at every start.
    EXPECT_EQ(reg.ReadString(PRG, "L15", "absent"), "0");
}

TEST_F(SetupTest, StoredValuesAreReadAndL9L28AreNotKept)
{
    // The expectations show the mapping: L24 false clears Show_Startup_Selection, and L30 true
    // sets Two_Save_Buttons.
    reg.WriteBool(PRG, "L24", false);
    reg.WriteBool(PRG, "L30", true);
    reg.WriteBool(PRG, "L3", true);
    reg.WriteBool(PRG, "L9", true);
    reg.WriteBool(PRG, "L28", false);
    reg.WriteBool(PRG, "L15", true);
    TSetupModel m;
    m.Load();
    EXPECT_FALSE(m.Show_Startup_Selection);
    EXPECT_TRUE(m.Two_Save_Buttons);
    EXPECT_TRUE(m.Option("L3"));
    // L9 and L28 are not kept in the model's memory, but they are still shown in the form state.
    EXPECT_FALSE(m.Kept_In_Memory("L9"));
    EXPECT_FALSE(m.Kept_In_Memory("L28"));
    EXPECT_TRUE(m.Kept_In_Memory("L3"));
    EXPECT_EQ(reg.ReadString(PRG, "L15", ""), "0");
    // Shown and saved all the same.
    const TSetupFormState state = m.Read_Form_State();
    EXPECT_TRUE(state.Checks.value("L9"));
    EXPECT_FALSE(state.Checks.value("L28"));
}

TEST_F(SetupTest, NodeCountIsClamped)
{
    // Stored values are clamped to 1..254 and non-numbers fall back to 16; for example "300" gives
    // 254, "-5" gives 1 and "x" gives 16.
    const std::vector<std::pair<QString, int>> cases = {{"300", 254}, {"254", 254}, {"-5", 1}, {"0", 1}, {"1", 1}, {"32", 32}, {"x", 16}};
    for (const auto &[stored, expected] : cases) {
        reg.WriteString(PRG, "NSC", stored);
        TSetupModel m;
        m.Load();
        EXPECT_EQ(m.Scan_Nodes, expected) << stored.toStdString();
        EXPECT_EQ(m.Read_Form_State().ScanNode, QString::number(expected)) << stored.toStdString();
    }
}

TEST_F(SetupTest, NodeFieldEditingRules)
{
    // Digits, minus, dot and backspace (8) are accepted; letters, space, plus and comma are not.
    for (QChar c : QString("0123456789-."))
        EXPECT_TRUE(TSetupModel::Scan_Node_Key_Accepted(c));
    EXPECT_TRUE(TSetupModel::Scan_Node_Key_Accepted(QChar(8)));
    for (QChar c : QString("aZ +,"))
        EXPECT_FALSE(TSetupModel::Scan_Node_Key_Accepted(c));
    // On leaving the field, an empty text, 0 or a negative becomes 1 and anything over 254 becomes
    // 254, while a text that is no number, such as "1-", stays as typed.
    const std::vector<std::pair<QString, QString>> left = {
        {"", "1"}, {"0", "1"}, {"-3", "1"}, {"300", "254"}, {"12", "12"}, {"1-", "1-"}};
    for (const auto &[in, out] : left)
        EXPECT_EQ(TSetupModel::Scan_Node_Left(in), out) << in.toStdString();
    // A text that is no number is not saved.
    reg.WriteString(PRG, "NSC", "40");
    TSetupModel m;
    m.Load();
    TSetupFormState state = m.Read_Form_State();
    state.ScanNode = "1-";
    m.Save(state);
    EXPECT_EQ(reg.ReadString(PRG, "NSC", ""), "40");
}

TEST_F(SetupTest, DatabaseChoiceMapsThroughValidRecords)
{
    Add_Database("OLD.SIMDATA", false, "Old", "old one");
    Add_Database("STD.SIMDATA", true, "Standard", "standard one");
    Add_Database("EXT.SIMDATA", true, "Extended", "extended one");
    // The list starts with the first valid file.
    EXPECT_EQ(TSetupModel::Valid_Database_Records(), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(TSetupModel::Database_For_Item(0)->FileName, "STD.SIMDATA");
    // ACTIVE_DB compares without case; an unknown or invalid file gives the first item.
    const std::vector<std::pair<QString, int>> cases = {
        {"ext.simdata", 1}, {"STD.SIMDATA", 0}, {"OLD.SIMDATA", 0}, {"GONE.SIMDATA", 0}};
    for (const auto &[active, item] : cases) {
        reg.WriteString(PRG, "ACTIVE_DB", active);
        TSetupModel m;
        m.Load();
        EXPECT_EQ(m.Read_Form_State().DatabaseItem, item) << active.toStdString();
    }
    // Accepting with the first item stores the second file of the list.
    reg.WriteString(PRG, "ACTIVE_DB", "GONE.SIMDATA");
    TSetupModel m;
    m.Load();
    TSetupFormState state = m.Read_Form_State();
    // The unknown file shows item 0, so Save stores STD.SIMDATA and sets Active_DB to it as well.
    m.Save(state);
    EXPECT_EQ(reg.ReadString(PRG, "ACTIVE_DB", ""), "STD.SIMDATA");
    EXPECT_EQ(m.Active_DB, "STD.SIMDATA");
}

TEST_F(SetupTest, ActiveDatabaseDefaultsToFirstRecord)
{
    Add_Database("FIRST.SIMDATA", true, "First", "");
    Add_Database("SECOND.SIMDATA", true, "Second", "");
    TSetupModel m;
    m.Load();
    EXPECT_EQ(m.Active_DB, "FIRST.SIMDATA");
    // With records present, an unmatched name gives item 0; with no records it gives -1, and item
    // 0 has no record.
    EXPECT_EQ(TSetupModel::Database_Item_For("nothing"), 0);
    Database_List.Clear();
    Database_Count = 0;
    EXPECT_EQ(TSetupModel::Database_Item_For("nothing"), -1);
    EXPECT_EQ(TSetupModel::Database_For_Item(0), nullptr);
}

TEST_F(SetupTest, AcceptWritesEveryOptionAndReadsBack)
{
    // PW is stored before Load so the test can show that Save keeps it.
    reg.WriteString(PRG, "PW", "secret");
    TSetupModel m;
    m.Load();
    TSetupFormState state = m.Read_Form_State();
    // An absent L60 is shown checked and stays on after Accept.
    EXPECT_TRUE(state.Checks.value("L60"));
    state.Checks["L8"] = false;
    state.Checks["L1A"] = false;
    state.UpdateNotification = true;
    state.ProjectFolder = "/home/user/projects";
    m.Save(state);
    EXPECT_EQ(reg.ReadString(PRG, "L60", ""), "1");
    EXPECT_EQ(reg.ReadString(PRG, "L8", ""), "0");
    // L9 and L28 are written with their form values even though the model does not keep them.
    EXPECT_EQ(reg.ReadString(PRG, "L9", ""), "0");
    EXPECT_EQ(reg.ReadString(PRG, "L28", ""), "1");
    EXPECT_EQ(reg.ReadString(PRG, "L50", ""), "1");
    EXPECT_TRUE(TSetupModel::Read_Update_Notification());
    // After Save the model follows the form, so Open_Info_After_Load and Default_Latest_Software
    // read false.
    EXPECT_FALSE(m.Open_Info_After_Load);
    EXPECT_FALSE(m.Default_Latest_Software);
    EXPECT_TRUE(m.Update_Notification);
    EXPECT_EQ(m.Default_Project_Folder, "/home/user/projects");
    // The password has no field; the stored value survives Accept.
    EXPECT_EQ(reg.ReadString(PRG, "PW", ""), "secret");
    EXPECT_TRUE(m.Password_Set());
}

TEST_F(SetupTest, ShowingWritesAChangedLatestSoftwareFirst)
{
    TSetupModel m;
    m.Load();
    // Building the form state first writes a Default_Latest_Software that was changed in memory
    // out to L1A.
    m.Default_Latest_Software = false; // changed in memory by another window
    const TSetupFormState state = m.Read_Form_State();
    EXPECT_FALSE(state.Checks.value("L1A"));
    EXPECT_EQ(reg.ReadString(PRG, "L1A", ""), "0");
}

} // namespace
