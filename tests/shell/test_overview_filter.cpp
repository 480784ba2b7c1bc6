// The overview's accept rule as a table of rows and filters.
#include "DataModel.h"
#include "ParameterOverviewModel.h"

#include <gtest/gtest.h>

namespace {

// A row whose control-method class is the same character at every position.
OverviewRow Row(const QString &cls, int displayFlag = 1, int group = 0, int sub = 0)
{
    // Every control-method column gets the same class, so the filter's control-method position
    // can't change the outcome. All three modified flags start at "0", so only the flag a test
    // sets can match a modified kind.
    OverviewRow r;
    for (int c = CTRLMODE0; c <= CTRLMODE7; ++c)
        r[c] = cls;
    r[PRMDISPLAYFLAG] = QString::number(displayFlag);
    r[TreeGroupIndex] = QString::number(group);
    r[TreeSubGroupIndex] = QString::number(sub);
    r[MODIFIED_FLAG_PRM_DEF] = r[MODIFIED_FLAG_DRV_DEF] = r[MODIFIED_FLAG_PRM_DRV] = QStringLiteral("0");
    return r;
}

// The ID, and whether the item is root, main or neither, decide which group condition the filter
// applies. An item that is neither root nor main becomes a sub group.
Parameter_Group_Item Item(int id, bool root, bool main)
{
    Parameter_Group_Item it;
    it.ID = id;
    it.IsRoot = root ? 1 : 0;
    it.IsMainGroup = main ? 1 : 0;
    it.IsSubGroup = (!root && !main) ? 1 : 0;
    return it;
}

} // namespace

// Under level X at the root, only class 4 passes. At the modified node, X also passes classes 1
// and F but not 0 or G. Levels 4, B and F each accept their own listed classes, and a null level
// accepts 4 and F. Class 0 is rejected in every row.
TEST(OverviewFilter, AccessRangeByLevelAndControlClass)
{
    const Parameter_Group_Item root = Item(1, true, false);
    const Parameter_Group_Item modified = Item(MODIFIED_PARAMETERS_NODE, false, true);
    struct Case {
        QChar level;
        bool modifiedItem;
        QString cls;
        bool shown;
    } cases[] = {
        {'X', false, "4", true},  {'X', false, "3", false}, {'X', false, "1", false}, {'x', false, "4", true},
        {'X', true, "1", true},   {'X', true, "F", true},   {'X', true, "0", false},  {'X', true, "G", false},
        {'4', false, "4", true},  {'4', false, "5", false}, {'4', false, "1", true},  {'B', false, "A", true},
        {'B', false, "b", true},  {'B', false, "C", false}, {'F', false, "F", true},  {'F', false, "0", false},
        // a drive without an access-level parameter shows every class
        {QChar(), false, "4", true}, {QChar(), false, "F", true}, {QChar(), false, "0", false},
    };
    for (const Case &c : cases) {
        // The arguments are the level, control method 1, the chosen item, group index 1 and
        // modified kind 0. Row fills every column, so method 1 reads the same class as any other
        // method would.
        const OverviewFilter f = Build_Group_Filter(c.level, 1, c.modifiedItem ? modified : root, 1, 0);
        // The streamed level, class and modified choice identify which table row failed.
        EXPECT_EQ(Overview_Row_Accepted(Row(c.cls), f), c.shown)
            << "level " << QString(c.level).toStdString() << " class " << c.cls.toStdString() << " modified "
            << c.modifiedItem;
    }
}

TEST(OverviewFilter, ControlMethodPositionPicksItsColumn)
{
    // Methods count from 1, so method 3 reads CTRLMODE2, the only column holding class 4. Methods
    // 1 and 4 read "0" and reject the row.
    OverviewRow r = Row("0");
    r[CTRLMODE2] = "4"; // visible at the third control method only
    const Parameter_Group_Item root = Item(1, true, false);
    EXPECT_FALSE(Overview_Row_Accepted(r, Build_Group_Filter('B', 1, root, 1, 0)));
    EXPECT_TRUE(Overview_Row_Accepted(r, Build_Group_Filter('B', 3, root, 1, 0)));
    EXPECT_FALSE(Overview_Row_Accepted(r, Build_Group_Filter('B', 4, root, 1, 0)));
}

TEST(OverviewFilter, DisplayFlagGroupsAndModifiedKinds)
{
    const Parameter_Group_Item root = Item(1, true, false);
    const Parameter_Group_Item main = Item(10, false, true);
    const Parameter_Group_Item sub = Item(11, false, false);
    const Parameter_Group_Item modified = Item(MODIFIED_PARAMETERS_NODE, false, true);

    // display flag 0 is never listed, 2 (read-only) is
    EXPECT_FALSE(Overview_Row_Accepted(Row("4", 0), Build_Group_Filter('B', 1, root, 1, 0)));
    // Display flag 2 passes the same display check that rejects flag 0.
    EXPECT_TRUE(Overview_Row_Accepted(Row("4", 2), Build_Group_Filter('B', 1, root, 1, 0)));
    // With search switched off, the search filter still rejects display flag 0.
    EXPECT_FALSE(Overview_Row_Accepted(Row("4", 0), Build_Search_Filter('B', 1, false, QString())));

    // root adds no group condition; a main group tests TreeGroupIndex; a sub group TreeSubGroupIndex
    EXPECT_TRUE(Overview_Row_Accepted(Row("4", 1, 2, 3), Build_Group_Filter('B', 1, root, 1, 0)));
    // The row sits in group 2, sub group 3. A main item compares the group argument with
    // TreeGroupIndex, so 2 matches and 3 does not. A sub item compares it with TreeSubGroupIndex
    // instead.
    EXPECT_TRUE(Overview_Row_Accepted(Row("4", 1, 2, 3), Build_Group_Filter('B', 1, main, 2, 0)));
    EXPECT_FALSE(Overview_Row_Accepted(Row("4", 1, 2, 3), Build_Group_Filter('B', 1, main, 3, 0)));
    EXPECT_TRUE(Overview_Row_Accepted(Row("4", 1, 2, 3), Build_Group_Filter('B', 1, sub, 3, 0)));
    EXPECT_FALSE(Overview_Row_Accepted(Row("4", 1, 2, 3), Build_Group_Filter('B', 1, sub, 2, 0)));

    // the modified item: kind 2, 3, 4 each read their own flag; kind 0 lists all
    for (int kind : {2, 3, 4}) {
        for (int flag : {MODIFIED_FLAG_PRM_DEF, MODIFIED_FLAG_DRV_DEF, MODIFIED_FLAG_PRM_DRV}) {
            OverviewRow r = Row("4", 1, 5, 6);
            r[flag] = "1";
            // The expectation maps kind 2 to MODIFIED_FLAG_PRM_DEF and each higher kind to the
            // next column. For example, kind 4 accepts only when the flag set is
            // MODIFIED_FLAG_PRM_DEF + 2.
            const bool own = flag == MODIFIED_FLAG_PRM_DEF + kind - 2;
            EXPECT_EQ(Overview_Row_Accepted(r, Build_Group_Filter('B', 1, modified, 30, kind)), own)
                << "kind " << kind << " flag column " << flag;
        }
    }
    // Kind 0 accepts a row even with all three modified flags at "0".
    EXPECT_TRUE(Overview_Row_Accepted(Row("4"), Build_Group_Filter('B', 1, modified, 30, 0)));
}

TEST(OverviewFilter, SearchIsLiteralAndIgnoresCase)
{
    OverviewRow percent = Row("4");
    // The trailing spaces and the literal percent sign are what the "%" search must find.
    percent[PRMSEARCH] = "b5-01 PID Gain 1.00 %  ";
    OverviewRow plain = Row("4");
    plain[PRMSEARCH] = "b1-01 Frequency Reference Selection 1 Terminals";
    OverviewRow underscore = Row("4");
    underscore[PRMSEARCH] = "H1-01 Terminal_S1 Function";

    // hits builds one character per row: P, R or U when that row is accepted, '-' otherwise. For
    // example, "-R-" means only plain matched.
    const auto hits = [&](const QString &text) {
        const OverviewFilter f = Build_Search_Filter('B', 1, true, text);
        return QString("%1%2%3")
            .arg(Overview_Row_Accepted(percent, f) ? "P" : "-")
            .arg(Overview_Row_Accepted(plain, f) ? "R" : "-")
            .arg(Overview_Row_Accepted(underscore, f) ? "U" : "-")
            .toStdString();
    };
    // "%" matches only the row that contains it, so it is not treated as a wildcard.
    EXPECT_EQ(hits("%"), "P--");
    EXPECT_EQ(hits("REFERENCE"), "-R-");
    EXPECT_EQ(hits("reference"), "-R-");
    // "_" likewise matches only the underscore row, and "#" matches nothing.
    EXPECT_EQ(hits("_"), "--U");
    EXPECT_EQ(hits("#"), "---");
    EXPECT_EQ(hits("b%01"), "---"); // no wildcard inside the text
    // An empty search text accepts all three rows.
    EXPECT_EQ(hits(""), "PRU");

    // the search keeps the access range: level X lists class 4 only
    OverviewRow hidden = plain;
    for (int c = CTRLMODE0; c <= CTRLMODE7; ++c)
        hidden[c] = "3";
    // Class 3 is outside level X, so a matching text still cannot list the row.
    EXPECT_FALSE(Overview_Row_Accepted(hidden, Build_Search_Filter('X', 1, true, "Reference")));
    EXPECT_TRUE(Overview_Row_Accepted(hidden, Build_Search_Filter('B', 1, true, "Reference")));
    // the base filter (no search) tests only the display flag
    EXPECT_TRUE(Overview_Row_Accepted(hidden, Build_Search_Filter('X', 1, false, "zzz")));
}

TEST(OverviewFilter, InactiveFilterShowsEverything)
{
    // A default-built filter accepts even display flag 0 with class 0 in every column.
    EXPECT_TRUE(Overview_Row_Accepted(Row("0", 0), OverviewFilter()));
}
