// The parameter page of the real main window over a hand-made drive: the
// tree, the group, modified and search views, and emptying.
#include "MODSELECT.h"
#include "Main.h"
#include "PRMGRP2.h"
#include "ParameterOverviewModel.h"
#include "WindowTestSupport.h"
#include "frmScriptEngineChanges.h"
#include "shell_drive_fixture.h"
#include "seachit.h"
#include "window_input.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QHeaderView>
#include <QScrollBar>

namespace {

class OverviewWindow : public ShellDrive {
protected:
    void SetUp() override
    {
        ShellDrive::SetUp();
        Database_Open = true;
        Project_Active = true;
        Drive_Prm_Array &d = Drive();
        d.ControlMethodIndex = 1;
        Add_Item("All Parameters", "", true, false);              // 1
        Add_Item("Application", "All Parameters", false, true);   // 2
        Add_Item("Acceleration", "application", false, false);    // 3 (parent matched ignoring case)
        Add_Item("Orphan", "No Such Group", false, false);        // 4, left out
        Add_Item("Tuning", "All Parameters", false, true);        // 5
        Add_Item("Modified Parameters", "All Parameters", false, true, MODIFIED_PARAMETERS_NODE); // 6

        access = Add_Access_Level();
        Param_Spec s;
        P(access).GroupID = 2;
        P(access).GroupItem = 2;
        accel = Add_Acceleration("4444");
        P(accel).GroupID = 2;
        P(accel).GroupItem = 3;
        s = Param_Spec();
        s.Constant = "b5-01";
        s.Name = "PID Gain";
        s.Max = 100;
        s.Value = 50;
        s.Def = 10;
        s.UnitName = "%";
        s.ControlDisp = "BBBB";
        gain = Add_Param(s);
        P(gain).GroupID = 5;
        P(gain).GroupItem = 5;
        form = new TMainform1;
        form->resize(1200, 760);
    }
    void TearDown() override
    {
        frmScriptEngineChanges.Set_Confirmation(nullptr);
        delete form;
        Project_Active = false;
        Database_Open = false;
        ShellDrive::TearDown();
    }
    void Add_Item(const QString &name, const QString &parent, bool root, bool main, int32_t id = 0)
    {
        Drive_Prm_Array &d = Drive();
        auto it = std::make_unique<Parameter_Group_Item>();
        it->Name = name;
        it->ParentName = parent;
        it->IsRoot = root;
        it->IsMainGroup = main;
        it->IsSubGroup = !root && !main;
        it->ID = id ? id : d.GroupItemCount + 1;
        d.GroupItems.Set(++d.GroupItemCount, std::move(it));
    }
    QStringList Shown_Codes() const
    {
        QStringList codes;
        for (int r = 0; r < form->OverviewProxy->rowCount(); ++r)
            codes << form->OverviewProxy->index(r, ParameterNumber).data().toString();
        return codes;
    }
    QTreeWidgetItem *Node(const QString &text) const
    {
        const auto found = form->ParameterGroupTree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    void Select(const QString &text)
    {
        form->ParameterGroupTree->setCurrentItem(Node(text)); // runs the group change
    }
    // b5-101 .. "Tuning value 1" .. in the group "Tuning", enough to scroll.
    void Add_Tuning_Values(int count)
    {
        for (int i = 1; i <= count; ++i) {
            Param_Spec s;
            s.Constant = QStringLiteral("b5-%1").arg(100 + i);
            s.Name = QStringLiteral("Tuning value %1").arg(i);
            s.Max = 1000;
            s.Value = 1;
            s.ControlDisp = "BBBB";
            const int32_t p = Add_Param(s);
            P(p).GroupID = 5;
            P(p).GroupItem = 5;
        }
    }
    // The code of the row the grid highlights; empty for none.
    QString Highlighted() const
    {
        const QModelIndexList rows = form->PRMGRID->selectionModel()->selectedRows(ParameterNumber);
        return rows.size() == 1 ? rows.first().data().toString() : QString();
    }
    // "Edit Parameter" as the user gives it: Alt+A pressed on the main window,
    // or a click on its button. Returns the code of the parameter whose edit
    // dialog opened, empty when none opened. The dialog is cancelled or, with
    // a typed value, the value is typed and saved by keys; a "Related
    // Parameters" question is accepted with Alt+A.
    QString Edit_Parameter(const QString &typed = QString(), bool byButton = false)
    {
        auto *button = form->findChild<QPushButton *>(QStringLiteral("EditParameterButton"));
        QString opened;
        bool ran = false, answered = false;
        // Connected after the command, so it tells when the command is over.
        const auto over = QObject::connect(button, &QPushButton::clicked, form, [&ran] { ran = true; });
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            TGroupPRM2 *d = GroupPRM2;
            if (d && d->isVisible() && opened.isEmpty()) {
                opened = P(Drive().SelectedParameter).Constant;
                QTimer::singleShot(0, d, [d, typed] {
                    QWindow *w = d->windowHandle();
                    if (typed.isEmpty()) {
                        Window_Key(w, Qt::Key_Escape);
                        return;
                    }
                    Window_Key(w, Qt::Key_A, Qt::ControlModifier);
                    Window_Keys(w, typed);
                    Window_Key(w, Qt::Key_Return); // on to "Save Working Value"
                    Window_Key(w, Qt::Key_Return);
                });
            }
            if (related && related->isVisible() && !answered) {
                answered = true;
                QTimer::singleShot(0, related,
                                   [this] { Window_Key(related->windowHandle(), Qt::Key_A, Qt::AltModifier); });
            }
        });
        answer.start(5);
        if (byButton) {
            Window_Click(button);
        } else {
            Window_Key(Window_Of(form), Qt::Key_A, Qt::AltModifier);
        }
        EXPECT_TRUE(Wait_Until([&ran] { return ran; })) << "the command ran";
        QObject::disconnect(over);
        // The main window is active again once the dialog has closed, as the
        // window system makes it.
        if (!opened.isEmpty())
            Show_Active(form);
        return opened;
    }

    TMainform1 *form = nullptr;
    TfrmScriptEngineChangesDialog *related = nullptr;
    int32_t access = 0, accel = 0, gain = 0;
};

} // namespace

TEST_F(OverviewWindow, TreeLeavesOutOrphansAndShowsTheFirstGroup)
{
    form->Initialize_parameter_tree(1);
    QTreeWidget *tree = form->ParameterGroupTree;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(Node("Orphan"), nullptr);
    ASSERT_NE(Node("Acceleration"), nullptr);
    EXPECT_EQ(Node("Acceleration")->parent(), Node("Application"));
    EXPECT_EQ(TMainform1::Tree_Node_Item(Node("Tuning")), 5);
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_FALSE(form->Tree_Change_Pending);
    EXPECT_EQ(form->OverviewModel->rowCount(), 3);
    EXPECT_EQ(Shown_Codes(), QStringList({"A1-01", "C1-01", "b5-01"}));
    EXPECT_EQ(form->Get_Overview_Kind(), 0);
}

TEST_F(OverviewWindow, GroupsFilterWithoutRebuildingRows)
{
    form->Initialize_parameter_tree(1);
    ParameterOverviewModel *model = form->OverviewModel;
    int resets = 0;
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    Select("Application");
    EXPECT_EQ(Shown_Codes(), QStringList({"A1-01", "C1-01"})) << "a main group filters TreeGroupIndex";
    Select("Acceleration");
    EXPECT_EQ(Shown_Codes(), QStringList({"C1-01"})) << "a sub group filters TreeSubGroupIndex";
    Select("Tuning");
    EXPECT_EQ(Shown_Codes(), QStringList({"b5-01"}));
    EXPECT_EQ(resets, 0);

    // Access level 0 ("X"): only class 4 remains.
    Init_Scriptable_Integer(P(access).Value, 0);
    Select("All Parameters");
    EXPECT_EQ(Shown_Codes(), QStringList({"A1-01", "C1-01"}));
}

TEST_F(OverviewWindow, ModifiedItemListsWorkingValuesOffDefaultWithoutAsking)
{
    form->Initialize_parameter_tree(1);
    form->ModifiedParameterOverviewClick();
    EXPECT_EQ(form->ParameterGroupTree->currentItem(), Node("Modified Parameters"));
    EXPECT_EQ(form->Get_Overview_Kind(), 1);
    EXPECT_EQ(form->Overview_Filter_Kind, 2);
    EXPECT_EQ(Shown_Codes(), QStringList({"b5-01"}));
    EXPECT_TRUE(form->Email_Subject.endsWith(" - Modified Parameter Overview"));
    // The modified item keeps the change pending, so another click runs it again.
    form->ParameterGroupTreeClick();
    EXPECT_TRUE(form->Tree_Change_Pending);
}

TEST_F(OverviewWindow, ModifiedItemAsksForTheComparisonOnceTheDriveColumnShows)
{
    form->Initialize_parameter_tree(1);
    P(accel).CompareVal = 300; // the drive holds 30.0 sec
    P(access).CompareVal = 2;
    P(gain).CompareVal = 50;
    for (int32_t i : {access, accel, gain})
        P(i).RowChanged = 1;
    form->show_drive_setting_overview();
    form->Update_Parameter_Table(1, 1, 0, false);
    EXPECT_EQ(form->OverviewModel->Row(1)->Cells[DriveSetting], "30.0 sec");

    QTimer::singleShot(0, [] {
        TModifiedSelection *d = Modified_Selection_Dialog();
        d->Option(4)->setChecked(true);
        d->AcceptClick();
    });
    Select("Modified Parameters");
    EXPECT_EQ(form->Overview_Filter_Kind, 4);
    EXPECT_EQ(Shown_Codes(), QStringList({"C1-01"}));
    // Cancel leaves the grid as it was.
    QTimer::singleShot(0, [] { Modified_Selection_Dialog()->reject(); });
    form->ParameterGroupTreeChange();
    EXPECT_EQ(Shown_Codes(), QStringList({"C1-01"}));
}

TEST_F(OverviewWindow, SearchIsLiteralAndCaseBlind)
{
    form->Initialize_parameter_tree(1);
    const auto search = [&](const QString &text) {
        QTimer::singleShot(0, [text] {
            Search_Dialog()->SearchBox()->setEditText(text);
            Search_Dialog()->SearchButtonClick();
        });
        form->FindParametersClick();
        return Shown_Codes();
    };
    EXPECT_EQ(search("%"), QStringList({"b5-01"}));
    EXPECT_EQ(form->Get_Overview_Kind(), 2);
    EXPECT_TRUE(form->Tree_Change_Pending);
    EXPECT_EQ(form->SearchEdit->text(), "%");
    EXPECT_EQ(search("ACCELERATION"), QStringList({"C1-01"}));
    EXPECT_EQ(search("_"), QStringList());

    // A tree click while the search shows returns to the group view.
    form->ParameterGroupTreeClick();
    EXPECT_EQ(Shown_Codes().size(), 3);
    EXPECT_FALSE(form->Tree_Change_Pending);

    // Closing the dialog without a search changes nothing.
    QTimer::singleShot(0, [] { Search_Dialog()->CloseClick(); });
    form->FindParametersClick();
    EXPECT_EQ(Shown_Codes().size(), 3);

    Project_Active = false;
    form->FindParametersClick();
    EXPECT_EQ(messages.value(0), "There is currently no project active!");
}

// The search field refuses the search's wildcards; a search result opens at
// its first row with no row and no group of the tree marked, and goes (text
// and all) when another view is chosen; "Parameter Overview" shows the
// overview's own page under the grid.
TEST_F(OverviewWindow, ASearchResultStandsOnItsOwnAndGoesWithTheNextView)
{
    Add_Tuning_Values(60);
    form->Initialize_parameter_tree(1);
    Show_Active(form);
    form->ParameterOverviewPageShow();
    QTableView *grid = form->PRMGRID;

    form->SearchEdit->setFocus();
    QTest::keyClicks(form->SearchEdit, "Tun#ing_");
    EXPECT_EQ(form->SearchEdit->text(), "Tuning");

    form->ReportSelection->setCurrentIndex(form->ReportSelection->count() - 1);
    form->ParameterOverviewClick();
    EXPECT_EQ(form->ReportSelection->currentWidget()->objectName(), "ReportOverviewPage");

    // The whole drive, its last row current and in view.
    Select("All Parameters");
    QApplication::processEvents();
    const QModelIndex last = form->OverviewProxy->index(form->OverviewProxy->rowCount() - 1, ParameterNumber);
    grid->setCurrentIndex(last);
    grid->scrollTo(last);
    ASSERT_GT(grid->verticalScrollBar()->value(), 0);
    QTimer::singleShot(0, [] {
        Search_Dialog()->SearchBox()->setEditText("value");
        Search_Dialog()->SearchButtonClick();
    });
    form->FindParametersClick();
    QApplication::processEvents();
    EXPECT_EQ(Shown_Codes().size(), 60);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0) << "the result shows from its first row";
    EXPECT_FALSE(grid->currentIndex().isValid()) << "no row of the view before is marked";
    EXPECT_TRUE(grid->selectionModel()->selectedIndexes().isEmpty());
    EXPECT_TRUE(form->ParameterGroupTree->selectedItems().isEmpty()) << "no group shows";

    // Another view: the grid shows it, and the field no longer names a search.
    form->ModifiedParameterOverviewClick();
    EXPECT_TRUE(form->SearchEdit->text().isEmpty());
    EXPECT_NE(form->Get_Overview_Kind(), 2);
    QTimer::singleShot(0, [] {
        Search_Dialog()->SearchBox()->setEditText("value");
        Search_Dialog()->SearchButtonClick();
    });
    form->FindParametersClick();
    Select("Acceleration");
    EXPECT_TRUE(form->SearchEdit->text().isEmpty());
    EXPECT_EQ(Shown_Codes(), QStringList({"C1-01"}));
}

// "Edit Parameter" opens the row the grid highlights, however the row came
// to be highlighted (a click, the arrow keys, both), and never a parameter
// the grid no longer highlights or lists. Another group, like a search,
// shows with no row highlighted. The focus leaving the grid for the search
// field (by a click or by Tab) keeps the row.
TEST_F(OverviewWindow, EditParameterOpensTheHighlightedRow)
{
    Show_Active(form);
    form->Initialize_parameter_tree(1);
    form->ParameterOverviewPageShow();
    QTableView *grid = form->PRMGRID;
    enum After { Nothing, RunSearch, ClickSearchField, TabToSearchField };
    struct Case {
        const char *name;
        const char *clicked; // the code clicked in "All Parameters" first; nullptr: none
        int downs;           // then Down in the grid, which Tab gave the focus
        const char *groups;  // then these groups shown in turn (";" between them)
        After after;         // then this
        bool byButton;       // the command by a click on its button, else by Alt+A
        const char *opened;  // what the command opens; "" nothing
    };
    const Case cases[] = {
        {"the focus alone", nullptr, 0, "", Nothing, false, ""},
        {"arrow keys alone", nullptr, 2, "", Nothing, false, "C1-01"},
        {"a click", "b5-01", 0, "", Nothing, false, "b5-01"},
        {"a click, then the arrow keys", "A1-01", 1, "", Nothing, false, "C1-01"},
        {"a click, then a group that still lists the row", "C1-01", 0, "Application", Nothing, false, ""},
        {"a click, then a group without the row", "C1-01", 0, "Tuning", Nothing, false, ""},
        {"a click, then a group without the row and back", "C1-01", 0, "Tuning;All Parameters", Nothing, false, ""},
        {"a click, then a search", "C1-01", 0, "", RunSearch, false, ""},
        {"a click, then a click into the search field", "b5-01", 0, "", ClickSearchField, false, "b5-01"},
        {"a click, then a click into the search field, then the button", "C1-01", 0, "", ClickSearchField, true,
         "C1-01"},
        {"arrow keys in a group, then a click into the search field", nullptr, 1, "Tuning", ClickSearchField, false,
         "b5-01"},
        {"arrow keys, then Tab to the search field", nullptr, 2, "", TabToSearchField, false, "C1-01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Select("Tuning");
        Select("All Parameters");
        grid->clearSelection();
        grid->setCurrentIndex(QModelIndex());
        Clicked_Parameter = -1;
        form->ParameterGroupTree->setFocus(Qt::TabFocusReason);
        grid->setFocus(Qt::TabFocusReason);
        if (c.clicked) {
            const QStringList codes = Shown_Codes();
            const int row = static_cast<int>(codes.indexOf(QString::fromLatin1(c.clicked)));
            ASSERT_GE(row, 0);
            const QRect cell = grid->visualRect(form->OverviewProxy->index(row, Title));
            Window_Click_At(Window_Of(grid), grid->viewport()->mapToGlobal(cell.center()));
        }
        const QStringList groups = QString::fromLatin1(c.groups).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &group : groups)
            Select(group);
        if (!groups.isEmpty())
            grid->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < c.downs; ++i)
            Window_Key(Window_Of(grid), Qt::Key_Down);
        switch (c.after) {
        case Nothing:
            break;
        case RunSearch:
            Window_Key(Window_Of(grid), Qt::Key_Tab);
            Window_Keys(Window_Of(grid), QStringLiteral("C1"));
            break;
        case ClickSearchField:
            Window_Click(form->SearchEdit);
            EXPECT_EQ(QApplication::focusWidget(), form->SearchEdit);
            break;
        case TabToSearchField:
            Window_Key(Window_Of(grid), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), form->SearchEdit);
            break;
        }
        const QString expected = QString::fromLatin1(c.opened);
        EXPECT_EQ(Highlighted(), expected) << "the grid shows the row the command is to open";
        EXPECT_EQ(Edit_Parameter(QString(), c.byButton), expected);
        form->SearchEdit->clear();
    }
}

// An edit keeps the edited row highlighted wherever the view still lists
// it after the refresh, in a group, in a search result, in the modified
// view, and after the "Related Parameters" question, so "Edit Parameter"
// opens it again; a row the refresh no longer lists leaves no row
// highlighted and opens nothing.
TEST_F(OverviewWindow, AnEditKeepsTheEditedRowHighlighted)
{
    related = new TfrmScriptEngineChangesDialog(form);
    frmScriptEngineChanges.Set_Confirmation(related);
    Show_Active(form);
    form->Initialize_parameter_tree(1);
    form->ParameterOverviewPageShow();
    QTableView *grid = form->PRMGRID;
    struct Case {
        const char *name;
        const char *group;   // shown first
        const char *search;  // then typed into the search field (Tab from the grid); nullptr: no search
        int downs;           // then Down in the grid
        const char *typed;   // the value saved in the edit dialog
        const char *script;  // the edited parameter's dependency script; nullptr: none
        const char *kept;    // highlighted after the edit, and opened again; "" nothing
    };
    const Case cases[] = {
        {"a group", "All Parameters", nullptr, 2, "25", nullptr, "C1-01"},
        {"a search result", "Tuning", "C1-01", 1, "25", nullptr, "C1-01"},
        {"a search result the edit leaves", "Tuning", "10.0", 1, "25", nullptr, ""},
        {"the modified view", "Modified Parameters", nullptr, 1, "60", nullptr, "b5-01"},
        {"the modified view, back to the default", "Modified Parameters", nullptr, 1, "10", nullptr, ""},
        {"related parameters, a search result", "Tuning", "C1-01", 1, "30", "Related\r\nSET b5-01.VAL = 70",
         "C1-01"},
        // The related change lists C1-01 above the edited row.
        {"related parameters, the modified view", "Modified Parameters", nullptr, 1, "60",
         "Related\r\nSET C1-01.VAL = 200", "b5-01"},
        // The edited row leaves as the related change comes in: no row the
        // view would move the highlight to is taken for it.
        {"related parameters, the modified view, back to the default", "Modified Parameters", nullptr, 1, "10",
         "Related\r\nSET C1-01.VAL = 200", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &[i, value] : {std::pair{accel, 100}, std::pair{gain, 50}}) {
            Init_Scriptable_Integer(P(i).Value, value);
            P(i).DependScript.clear();
            P(i).HasScript = 0;
            P(i).RowChanged = 1;
        }
        Select("Acceleration"); // no group of the cases: the next shows anew
        Select(QString::fromLatin1(c.group));
        grid->setFocus(Qt::TabFocusReason);
        if (c.search) {
            Window_Key(Window_Of(grid), Qt::Key_Tab);
            Window_Keys(Window_Of(grid), QString::fromLatin1(c.search));
            Window_Key(Window_Of(grid), Qt::Key_Backtab, Qt::ShiftModifier);
            ASSERT_EQ(QApplication::focusWidget(), grid);
        }
        for (int i = 0; i < c.downs; ++i)
            Window_Key(Window_Of(grid), Qt::Key_Down);
        const QString edited = Highlighted();
        ASSERT_FALSE(edited.isEmpty());
        if (c.script) {
            PRM_Rec &p = P(edited == P(accel).Constant ? accel : gain);
            p.DependScript = QString::fromLatin1(c.script);
            p.HasScript = 1;
        }
        ASSERT_EQ(Edit_Parameter(QString::fromLatin1(c.typed)), edited);
        const QString expected = QString::fromLatin1(c.kept);
        EXPECT_EQ(Highlighted(), expected);
        EXPECT_EQ(Edit_Parameter(), expected) << "a second Edit Parameter";
    }
}

// The row that stays highlighted when the view around it changes is shown:
// after a click into the search field, and after an edit in a long search
// result.
TEST_F(OverviewWindow, TheKeptRowStaysInView)
{
    Add_Tuning_Values(60);
    Param_Spec s;
    s.Constant = "d1-01";
    s.Name = "Frequency Reference 1";
    s.Max = 1000;
    const int32_t last = Add_Param(s); // in "Application", last of all
    P(last).GroupID = 2;
    P(last).GroupItem = 2;
    Show_Active(form);
    form->Initialize_parameter_tree(1);
    form->ParameterOverviewPageShow();
    QTableView *grid = form->PRMGRID;
    const auto shown = [&] {
        QApplication::processEvents();
        const QModelIndexList rows = grid->selectionModel()->selectedRows(Title);
        return rows.size() == 1 && grid->viewport()->rect().contains(grid->visualRect(rows.first()));
    };

    Select("Application");
    ASSERT_EQ(Shown_Codes().last(), "d1-01");
    const QRect cell = grid->visualRect(form->OverviewProxy->index(Shown_Codes().size() - 1, Title));
    Window_Click_At(Window_Of(grid), grid->viewport()->mapToGlobal(cell.center()));
    Window_Click(form->SearchEdit);
    EXPECT_EQ(Highlighted(), "d1-01");
    EXPECT_TRUE(shown()) << "after a click into the search field";

    // The last row of a search result, edited.
    Select("Application");
    grid->setFocus(Qt::TabFocusReason);
    Window_Key(Window_Of(grid), Qt::Key_Tab);
    Window_Keys(Window_Of(grid), QStringLiteral("value"));
    Window_Key(Window_Of(grid), Qt::Key_Backtab, Qt::ShiftModifier);
    Window_Key(Window_Of(grid), Qt::Key_Down); // the first row
    Window_Key(Window_Of(grid), Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(Highlighted(), "b5-160");
    ASSERT_TRUE(shown());
    ASSERT_EQ(Edit_Parameter(QStringLiteral("7")), "b5-160");
    EXPECT_EQ(Highlighted(), "b5-160");
    EXPECT_TRUE(shown()) << "after an edit";
}

TEST_F(OverviewWindow, EmptyingForgetsRowsTreeAndClickedParameter)
{
    form->Initialize_parameter_tree(1);
    Clicked_Parameter = accel;
    form->Clear_Parameter_Overview();
    EXPECT_EQ(form->ParameterGroupTree->topLevelItemCount(), 0);
    EXPECT_EQ(form->OverviewModel->rowCount(), 0);
    EXPECT_EQ(Clicked_Parameter, -1);
    EXPECT_TRUE(form->Rebuild_Pending);
    // The next tree build creates the rows again.
    form->Initialize_parameter_tree(1);
    EXPECT_EQ(form->OverviewModel->rowCount(), 3);
    EXPECT_FALSE(form->Rebuild_Pending);
}

TEST_F(OverviewWindow, CompareShowsTheDriveColumnsWithEveryDriveValue)
{
    form->Initialize_parameter_tree(1);
    EXPECT_TRUE(form->PRMGRID->isColumnHidden(DriveSetting));
    P(gain).CompareVal = 50; // read from the drive; no edit marked the row
    int runs = 0;
    TMainform1::Compare_Drive_Parameters_Hook = [&](int32_t slot, int mode) {
        ++runs;
        return slot == 1 && mode == 0;
    };
    form->CompareParametersClick();
    TMainform1::Compare_Drive_Parameters_Hook = nullptr;
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(form->PRMGRID->isColumnHidden(DriveSetting));
    EXPECT_FALSE(form->PRMGRID->isColumnHidden(Description2));
    const int r = form->OverviewModel->Row_Of_Parameter(gain);
    EXPECT_EQ(form->OverviewModel->Row(r)->Cells[DriveSetting], "50 %");
    form->clear_drive_setting_overview();
    EXPECT_TRUE(form->PRMGRID->isColumnHidden(DriveSetting));
}

TEST_F(OverviewWindow, MouseClickOnAnotherNodeRunsTheGroupChangeOnce)
{
    form->resize(1000, 600);
    form->show();
    ASSERT_TRUE(Wait_Until([this] { return form->First_Show_Run(); }));
    form->ParameterOverviewClick();
    form->Initialize_parameter_tree(1);
    form->show_drive_setting_overview();
    QTreeWidget *tree = form->ParameterGroupTree;
    int asked = 0;
    auto *answer = new QTimer(form);
    QObject::connect(answer, &QTimer::timeout, [&] {
        if (ModifiedSelection && ModifiedSelection->isVisible()) {
            ++asked;
            ModifiedSelection->AcceptClick();
        }
    });
    answer->start(5);
    const QRect r = tree->visualItemRect(Node("Modified Parameters"));
    ASSERT_TRUE(r.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(tree->currentItem(), Node("Modified Parameters"));
    EXPECT_EQ(asked, 1) << "the change ran from the selection; the click did not run it again";
    // A second click on the same node runs it again (the modified item stays pending).
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(asked, 2);
    answer->stop();
}

// Codes, values and defaults are never cut while the text columns take what
// is left; a group change shows the new group from its first row.
TEST_F(OverviewWindow, ColumnsFitTheirTextsAndAGroupChangeShowsTheFirstRows)
{
    for (int i = 1; i <= 80; ++i) {
        Param_Spec s;
        s.Constant = QStringLiteral("b5-%1").arg(100 + i);
        s.Name = QStringLiteral("Tuning value %1").arg(i);
        s.Max = 99999999;
        s.Value = 12345678 + i;
        s.Def = 87654321;
        s.Coef = 0.01;
        s.Digits = 2;
        s.UnitName = QStringLiteral("rev/min (motor 2)");
        const int32_t p = Add_Param(s);
        P(p).GroupID = 5;
        P(p).GroupItem = 5;
    }
    // Built while the welcome page shows, as after a new project.
    form->Initialize_parameter_tree(1);
    Select("Acceleration");
    Show_Active(form);
    form->ParameterOverviewPageShow();
    QApplication::processEvents();
    QTableView *grid = form->PRMGRID;
    const auto expectFit = [&](const char *view) {
        QApplication::processEvents();
        int checked = 0;
        for (int c : {int(ParameterNumber), int(WORKVALUE), int(DEFAULTSETTING)})
            for (int r = 0; r < form->OverviewProxy->rowCount(); ++r) {
                const QString text = form->OverviewProxy->index(r, c).data().toString();
                EXPECT_GE(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(text) + 6)
                    << view << ": " << text.toStdString() << " in column " << c;
                ++checked;
            }
        EXPECT_GT(checked, 0) << view;
        const int used = grid->horizontalHeader()->length();
        EXPECT_LE(used, grid->viewport()->width() + 1) << view << ": the text columns take only what is left";
    };
    // Short texts first, then a group of long ones, then the short again.
    for (const char *group : {"Acceleration", "Tuning", "Application", "All Parameters", "Tuning"}) {
        Select(QString::fromLatin1(group));
        expectFit(group);
    }

    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    ASSERT_GT(grid->verticalScrollBar()->value(), 0);
    Select("All Parameters");
    EXPECT_EQ(grid->verticalScrollBar()->value(), 0) << "the new group starts at its first row";
}

// The current row stays visible, and a cell with colours of its own (the red
// working value that differs from its default) keeps them on that row.
TEST_F(OverviewWindow, CurrentRowKeepsTheCellColours)
{
    Show_Active(form);
    form->Initialize_parameter_tree(1);
    form->ParameterOverviewPageShow();
    Select("Tuning");
    QTableView *grid = form->PRMGRID;
    ASSERT_EQ(Shown_Codes(), QStringList({"b5-01"}));
    const QModelIndex value = form->OverviewProxy->index(0, WORKVALUE);
    const QModelIndex name = form->OverviewProxy->index(0, Title);
    // A colour away from the text: the top right corner inside the cell.
    const auto colourAt = [&](const QModelIndex &i) {
        QApplication::processEvents();
        const QImage image = grid->viewport()->grab().toImage();
        const QRect r = grid->visualRect(i);
        return image.pixelColor(r.right() - 3, r.top() + 2);
    };
    const QColor plainName = colourAt(name);
    grid->selectRow(0);
    grid->setCurrentIndex(value);
    grid->setFocus();
    EXPECT_EQ(colourAt(value), QColor(220, 36, 36)) << "the modified value stays red on the current row";
    EXPECT_NE(colourAt(name), plainName) << "the current row is marked";
}

// Tab leaves the grid for the search field under it and Shift+Tab for the
// tree before it, from any cell: Tab never stays in the grid.
TEST_F(OverviewWindow, TabLeavesTheGrid)
{
    Show_Active(form);
    form->Initialize_parameter_tree(1);
    form->ParameterOverviewPageShow();
    Select("All Parameters");
    QTableView *grid = form->PRMGRID;
    ASSERT_GT(form->OverviewProxy->rowCount(), 1);
    struct Case {
        const char *name;
        int row;
        Qt::Key key;
        QWidget *next;
    };
    const Case cases[] = {
        {"Tab from the first cell", 0, Qt::Key_Tab, form->SearchEdit},
        {"Tab from the last row", form->OverviewProxy->rowCount() - 1, Qt::Key_Tab, form->SearchEdit},
        {"Shift+Tab from the first cell", 0, Qt::Key_Backtab, form->ParameterGroupTree},
    };
    for (const Case &c : cases) {
        grid->setCurrentIndex(form->OverviewProxy->index(c.row, ParameterNumber));
        grid->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), grid) << c.name;
        Key(form, c.key);
        EXPECT_EQ(QApplication::focusWidget(), c.next) << c.name;
    }
}
