// The overview grid's rows over a hand-made drive: texts, marks, colours and
// the refresh of changed rows only.
#include "ParameterOverviewModel.h"
#include "shell_drive_fixture.h"

#include <QBrush>
#include <QSignalSpy>

namespace {

class OverviewModel : public ShellDrive {
protected:
    void SetUp() override
    {
        ShellDrive::SetUp();
        access = Add_Access_Level();
        Param_Spec s;
        accel = Add_Acceleration("1B20");
        s = Param_Spec();
        s.Constant = "U9-99";
        s.Available = false;
        hidden = Add_Param(s);
        s = Param_Spec();
        s.Constant = "E2-01";
        s.Name = "Motor Rated Current";
        s.Max = 500;
        s.Value = 30;
        s.Def = 30;
        s.ControlDisp = "3333";
        readOnly = Add_Param(s);
        Init_Scriptable_Integer(P(readOnly).DisplayFlag, 2);
        P(accel).GroupID = 3;
        P(accel).GroupItem = 7;
        P(accel).CompareVal = 100;
        for (int i = 1; i <= Drive().ParameterCount; ++i)
            P(i).RowChanged = 0;
    }
    int32_t access = 0, accel = 0, hidden = 0, readOnly = 0;
};

} // namespace

TEST_F(OverviewModel, RebuildWritesOneRowPerAvailableParameter)
{
    P(hidden).RowChanged = 1;
    ParameterOverviewModel model;
    EXPECT_EQ(model.Fill(1, true), 3);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(P(hidden).RowChanged, 0) << "an unavailable parameter's mark is cleared too";
    EXPECT_EQ(model.Row_Of_Parameter(hidden), -1);

    const OverviewRow &a = *model.Row(model.Row_Of_Parameter(accel));
    EXPECT_EQ(a[ParameterNumber], "C1-01");
    EXPECT_EQ(a[Title], "Acceleration Time 1");
    EXPECT_EQ(a[PRMNUM], QString::number(accel));
    EXPECT_EQ(a[WORKVALUE], "10.0 sec");
    EXPECT_EQ(a[DEFAULTSETTING], "10.0 sec");
    EXPECT_EQ(a[PRMSEARCH], "C1-01 Acceleration Time 1 10.0 sec ");
    EXPECT_EQ(a[CTRLMODE0], "1");
    EXPECT_EQ(a[CTRLMODE1], "B");
    EXPECT_EQ(a[CTRLMODE3], "0");
    EXPECT_EQ(a[CTRLMODE5], "0") << "positions past the text read 0";
    EXPECT_EQ(a[TreeGroupIndex], "3");
    EXPECT_EQ(a[TreeSubGroupIndex], "7");
    EXPECT_EQ(a[MODIFIED_FLAG_PRM_DEF], "0");

    // The access level (fixed_id 2) is listed under every control method.
    const OverviewRow &l = *model.Row(model.Row_Of_Parameter(access));
    for (int c = CTRLMODE0; c <= CTRLMODE7; ++c)
        EXPECT_EQ(l[c], "4");

    // Read-only: default "--", grey texts.
    const int r = model.Row_Of_Parameter(readOnly);
    EXPECT_EQ((*model.Row(r))[DEFAULTSETTING], "--");
    EXPECT_EQ((*model.Row(r))[PRMDISPLAYFLAG], "2");
    EXPECT_EQ(model.data(model.index(r, Title), Qt::ForegroundRole).value<QBrush>().color(), QColor(128, 128, 128));
}

TEST_F(OverviewModel, RefreshRewritesOnlyMarkedRowsAndColoursModifiedValues)
{
    ParameterOverviewModel model;
    model.Fill(1, true);
    const int r = model.Row_Of_Parameter(accel);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // A change without the mark is not picked up; with it, it is.
    Init_Scriptable_Integer(P(accel).Value, 250);
    P(accel).RowChanged = 0;
    EXPECT_EQ(model.Fill(1, false), 0);
    EXPECT_EQ((*model.Row(r))[WORKVALUE], "10.0 sec");
    P(accel).RowChanged = 1;
    EXPECT_EQ(model.Fill(1, false), 1);
    EXPECT_EQ(P(accel).RowChanged, 0);
    EXPECT_EQ((*model.Row(r))[WORKVALUE], "25.0 sec");
    EXPECT_EQ((*model.Row(r))[MODIFIED_FLAG_PRM_DEF], "1");
    EXPECT_EQ((*model.Row(r))[MODIFIED_FLAG_PRM_DRV], "1");
    EXPECT_EQ((*model.Row(r))[MODIFIED_FLAG_DRV_DEF], "0");
    EXPECT_EQ(reset.count(), 0) << "a refresh keeps the rows";
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), r);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), r);

    // Red background, white text for a working value that differs from the default.
    EXPECT_EQ(model.data(model.index(r, WORKVALUE), Qt::BackgroundRole).value<QBrush>().color(), QColor(220, 36, 36));
    EXPECT_EQ(model.data(model.index(r, WORKVALUE), Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::white));
    // Yellow drive cell where the drive value differs from the working value.
    EXPECT_EQ(model.data(model.index(r, DriveSetting), Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::yellow));
    EXPECT_FALSE(model.data(model.index(r, Title), Qt::BackgroundRole).isValid());
}

TEST_F(OverviewModel, ProxyShowsWhatTheFilterAccepts)
{
    ParameterOverviewModel model;
    model.Fill(1, true);
    ParameterOverviewProxy proxy;
    proxy.setSourceModel(&model);
    EXPECT_EQ(proxy.rowCount(), 3);
    Parameter_Group_Item root;
    root.IsRoot = 1;
    // Level "X" at control method 2: only the class-4 access level row.
    proxy.Set_Filter(Build_Group_Filter('X', 2, root, 1, 0));
    ASSERT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.index(0, PRMNUM).data().toString(), QString::number(access));
    proxy.Set_Filter(Build_Search_Filter('B', 2, true, "acceleration"));
    ASSERT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.index(0, ParameterNumber).data().toString(), "C1-01");
    proxy.Clear_Filter();
    EXPECT_EQ(proxy.rowCount(), 3);

    // A script that hides every parameter cannot lock the user out: the
    // access level stays listed, so the user can always switch back.
    for (int i = 1; i <= Drive().ParameterCount; ++i)
        Init_Scriptable_Integer(P(i).DisplayFlag, 0);
    model.Fill(1, true);
    proxy.Set_Filter(Build_Group_Filter('X', 2, root, 1, 0));
    ASSERT_EQ(proxy.rowCount(), 1);
    EXPECT_EQ(proxy.index(0, PRMNUM).data().toString(), QString::number(access));
    proxy.Set_Filter(Build_Group_Filter('B', 2, root, 1, 0));
    EXPECT_EQ(proxy.rowCount(), 1) << "no other parameter is listed";
}
