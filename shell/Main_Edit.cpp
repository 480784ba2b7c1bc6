// The road from a row of the overview grid to the parameter edit dialog: the
// grid's click and double click, the "&Edit Parameter" command and the checks
// that decide whether the parameter may be edited.
#include "Main.h"
#include "ui_TMainform1.h"

#include "DataModel.h"
#include "PRMGRP2.h"
#include "ParamPresentation.h"
#include "ParameterOverviewModel.h"
#include "ScriptEngineChanges.h"
#include "SimState.h"

#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The parameter index in the hidden PRMNUM column of the grid row; 0 when the
// cell holds no positive integer.
int32_t Row_Parameter(const QModelIndex &index)
{
    if (!index.isValid())
        return 0;
    const QModelIndex cell = index.sibling(index.row(), PRMNUM);
    bool ok = false;
    const qlonglong n = cell.data(Qt::DisplayRole).toString().trimmed().toLongLong(&ok);
    return (ok && n > 0 && n <= INT32_MAX) ? static_cast<int32_t>(n) : 0;
}

} // namespace

void TMainform1::Setup_Edit()
{
    // While the edit dialog is open the dependency progress shows over it.
    frmScriptEngineChanges.Edit_Dialog_Visible = [] { return GroupPRM2 && GroupPRM2->isVisible(); };
}

void TMainform1::ParameterCellClick(const QModelIndex &index)
{
    Clicked_Parameter = -1;
    if (const int32_t n = Row_Parameter(index))
        Clicked_Parameter = n;
}

void TMainform1::ParameterRowHighlighted()
{
    const QModelIndexList cells = PRMGRID->selectionModel()->selectedIndexes();
    const int32_t n = cells.isEmpty() ? 0 : Row_Parameter(cells.first());
    Clicked_Parameter = n > 0 ? n : -1;
}

void TMainform1::ParameterCellDblClick(const QModelIndex &index)
{
    if (const int32_t n = Row_Parameter(index))
        display_parameter_group(n);
}

void TMainform1::Edit_ParameterClick()
{
    if (No_Project_Active_Message())
        return;
    // A parameter the grid no longer lists is not opened.
    if (Listed_Row(Clicked_Parameter).isValid())
        display_parameter_group(Clicked_Parameter);
}

void TMainform1::display_parameter_group(int32_t index)
{
    const int32_t slot = Active_Drive_Slot;
    Drive_Prm_Array *drive = Drive_Slot(slot);
    PRM_Rec *p = drive ? drive->Parameter(index) : nullptr;
    if (!p)
        return;
    const QString title = QStringLiteral("Information");
    if (Get_Scriptable_Integer(p->DisplayFlag, 1) == 2) {
        Information_Box(this, title, QStringLiteral("The selected parameter is read-only and cannot be modified."));
        return;
    }
    if (!Parameter_Visible(*drive, index, false)) {
        Information_Box(this, title, QStringLiteral("To modify this parameter requires factory level access."));
        return;
    }
    if (p->Changeflg == 0 && Simulation_State.DriveRunning) {
        Information_Box(this, title,
                        QStringLiteral("This parameter can only be modified when the drive is not running. To stop the "
                                       "drive go to the programming simulator and stop the drive."));
        return;
    }
    if (p->EditType % 1000 == 6)
        return;

    drive->SelectedParameter = index;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Creating_overview->show();
    Creating_overview->raise();
    Creating_overview->repaint();
    TGroupPRM2 *dialog = Group_Edit_Dialog();
    dialog->Owner = this;
    dialog->FillControls(slot, *drive);
    QApplication::restoreOverrideCursor();
    Creating_overview->hide();

    dialog->exec();

    if (dialog->Saved || dialog->Written) {
        if (dialog->Written)
            p->CompareVal = Get_Scriptable_Integer(p->Value, 1);
        const int32_t item = Tree_Node_Item(ParameterGroupTree->currentItem());
        Update_Parameter_Table(item, slot, Overview_Filter_Kind, false);
        // The rows are refreshed in the view the user was looking at.
        if (Overview_Kind == 2)
            Set_Filter_Overview(slot, 1);
        // The group filter on the way back to a search result may not list
        // the edited row, which drops its highlight, and a refreshed row may
        // leave the view: the edited row stays highlighted wherever the view
        // still lists it, so "Edit Parameter" opens it again, and no other
        // row is taken for it.
        Highlight_Parameter_Row(index);
    }
    ParameterOverviewUpdateTimer->start();
}
