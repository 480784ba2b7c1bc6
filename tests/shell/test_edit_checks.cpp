// The main window's road to the edit dialog: the checks in their order, the
// grid's hidden parameter number, and the refresh after a save.
#include "Main.h"
#include "PRMGRP2.h"
#include "ParameterOverviewModel.h"
#include "SimState.h"
#include "shell_drive_fixture.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

namespace {

class EditChecks : public ShellDrive {
protected:
    void SetUp() override
    {
        ShellDrive::SetUp();
        Database_Open = true;
        Project_Active = true;
        auto root = std::make_unique<Parameter_Group_Item>();
        root->Name = "All Parameters";
        root->IsRoot = 1;
        root->ID = 1;
        Drive().GroupItems.Set(1, std::move(root));
        Drive().GroupItemCount = 1;
        Add_Access_Level();
        accel = Add_Acceleration();
        form = new TMainform1;
        form->Initialize_parameter_tree(1);
    }
    void TearDown() override
    {
        Simulation_State.DriveRunning = false;
        delete form;
        Project_Active = false;
        Database_Open = false;
        ShellDrive::TearDown();
    }
    // Opens the parameter; returns whether the edit dialog was shown.
    bool Open(int32_t index, const QString &typed = QString())
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            TGroupPRM2 *d = Group_Edit_Dialog();
            shown = d->isVisible();
            if (typed.isEmpty()) {
                d->CancelButtonClick();
                return;
            }
            d->Value_Edit()->setText(typed);
            d->SavePrmButtonClick();
        });
        form->display_parameter_group(index);
        if (!shown) // nothing was shown: the pending answer must not reach a later dialog
            QCoreApplication::processEvents();
        return shown;
    }

    TMainform1 *form = nullptr;
    int32_t accel = 0;
};

} // namespace

TEST_F(EditChecks, ChecksRunInTheirOrder)
{
    // Read-only wins over hidden.
    Init_Scriptable_Integer(P(accel).DisplayFlag, 2);
    P(accel).ControlDisp = "0000";
    EXPECT_FALSE(Open(accel));
    EXPECT_EQ(messages.takeFirst(), "The selected parameter is read-only and cannot be modified.");
    Init_Scriptable_Integer(P(accel).DisplayFlag, 1);
    EXPECT_FALSE(Open(accel));
    EXPECT_EQ(messages.takeFirst(), "To modify this parameter requires factory level access.");
    P(accel).ControlDisp = "4444";

    // The run lock only for Changeflg 0 while the drive runs.
    Simulation_State.DriveRunning = true;
    P(accel).Changeflg = 0;
    EXPECT_FALSE(Open(accel));
    EXPECT_TRUE(messages.takeFirst().startsWith("This parameter can only be modified when the drive is not running."));
    Simulation_State.DriveRunning = false;
    EXPECT_TRUE(Open(accel));
    Simulation_State.DriveRunning = true;
    P(accel).Changeflg = 1;
    EXPECT_TRUE(Open(accel));

    // Edit kind 6 opens nothing and says nothing.
    P(accel).EditType = 6;
    EXPECT_FALSE(Open(accel));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(Drive().SelectedParameter, accel) << "kept from the last opened dialog";
}

TEST_F(EditChecks, GridRowOpensItsParameterAndTheRowIsRefreshed)
{
    QTableView *grid = form->PRMGRID;
    const QModelIndex row = grid->model()->index(1, ParameterNumber);
    form->ParameterCellClick(row);
    EXPECT_EQ(Clicked_Parameter, accel);

    QTimer::singleShot(0, [] {
        TGroupPRM2 *d = Group_Edit_Dialog();
        d->Value_Edit()->setText("25");
        d->SavePrmButtonClick();
    });
    form->Edit_ParameterClick();
    EXPECT_EQ(Get_Scriptable_Integer(P(accel).Value, 1), 250);
    EXPECT_EQ(grid->model()->index(1, WORKVALUE).data().toString(), "25.0 sec");
    EXPECT_EQ(grid->model()->index(1, MODIFIED_FLAG_PRM_DEF).data().toString(), "1");
    EXPECT_TRUE(form->ParameterOverviewUpdateTimer->isActive());

    // A row without a number in PRMNUM does nothing.
    form->ParameterCellClick(QModelIndex());
    EXPECT_EQ(Clicked_Parameter, -1);
    Project_Active = false;
    form->Edit_ParameterClick();
    EXPECT_EQ(messages.value(0), "There is currently no project active!");
}
