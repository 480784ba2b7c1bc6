// One edit from end to end through the real main window over the built
// sample drive database: a new project, a parameter opened from the grid, a
// value typed, the "Related Parameters" dialog accepted, the grid row and the
// "Modified" mark updated. The windows are grabbed for a look.
#include "Main.h"
#include "PRMGRP2.h"
#include "PSetup.h"
#include "TestSupport.h"
#include "ParameterOverviewModel.h"
#include "ScriptEngineChanges.h"
#include "core/test_database_fixture.h"
#include "test_project_support.h"
#include "frmScriptEngineChanges.h"
#include "seachit.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {

class EditEndToEnd : public fixture::DatabaseTest {
protected:
    // Each test gets a fresh main window over the built sample drive database. Lambdas answer the
    // project-info and drive-setup prompts, so no user input is needed.
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Set_Status_Window(&status);
        // A fatal failure here ends SetUp with form still null, and TearDown's delete of a null
        // pointer then does nothing.
        ASSERT_TRUE(Use_Built_Sample()) << "the sample drive database is not built";
        ASSERT_TRUE(Open());
        // Information boxes are collected instead of shown, so a failed project assertion can
        // print them.
        TMainform1::Information_Box = [this](QWidget *, const QString &, const QString &text) { infos << text; };
        form = new TMainform1;
        form->resize(1200, 760);
        PSetup = new TPSetup(form);
        PSetup->Show_Startup_Selection = false;
        PSetup->Open_Info_After_Load = false;
        // Selects the last version of series 1 (VersionCount also serves as the highest index into
        // Versions) for the requested slot, and reports success with 1.
        form->Change_drive_setup = [this](int32_t slot, bool) {
            Select_Drive(Series_List[1]->VersionCount, slot);
            return 1;
        };
        form->Show_Project_Info = [](QString &name, QString &user, QString &) {
            name = QStringLiteral("Pump station");
            user = QStringLiteral("Operator");
            return 1;
        };
        related = new TfrmScriptEngineChangesDialog(form);
        // Script-engine changes are confirmed through this dialog. TearDown unregisters it before
        // deleting form, its parent.
        frmScriptEngineChanges.Set_Confirmation(related);
    }
    void TearDown() override
    {
        frmScriptEngineChanges.Set_Confirmation(nullptr);
        delete form;
        PSetup = nullptr;
        Set_Status_Window(nullptr);
        DatabaseTest::TearDown();
    }
    // Linear scan of the grid's current model for the row whose ParameterNumber text equals code.
    // It returns -1 when the current view does not list that parameter.
    int Grid_Row(const QString &code) const
    {
        const QAbstractItemModel *m = form->PRMGRID->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, ParameterNumber).data().toString() == code)
                return r;
        return -1;
    }

    // TearDown clears the status window before this member is destroyed, so no pointer to it
    // outlives the fixture.
    THeadlessStatus status;
    Dialogs_Guard guard;
    QStringList infos;
    TMainform1 *form = nullptr;
    TfrmScriptEngineChangesDialog *related = nullptr;
};

} // namespace

TEST_F(EditEndToEnd, NewProjectEditConfirmedRelatedChangesAndModifiedMark)
{
    form->show();
    // the window's first showing, as before any user command
    ASSERT_TRUE(Wait_Until([this] { return form->First_Show_Run(); }));
    // Creating the project runs the Show_Project_Info and Change_drive_setup replacements
    // installed in SetUp.
    form->NewProjectClick();
    ASSERT_TRUE(Project_Active) << infos.join('\n').toStdString() << guard.Dialogs.Texts().toStdString()
                                << messages_.join('\n').toStdString();
    form->ParameterOverviewClick();
    // Lets the overview grid fill before rows are looked up.
    QApplication::processEvents();
    const int row = Grid_Row("E1-04");
    ASSERT_GE(row, 0) << "maximum frequency listed";
    const QModelIndex cell = form->PRMGRID->model()->index(row, WORKVALUE);
    EXPECT_EQ(cell.data().toString(), "60.00 Hz");
    // Runs the status bar refresh directly rather than waiting for its timer.
    form->StatusBarInfoUpdateTimer();
    EXPECT_FALSE(form->stModified->isVisible());

    // The edit dialog: type 50 Hz and save; the script lowers E1-06 with it,
    // which the "Related Parameters" dialog shows and the user accepts.
    bool relatedShown = false;
    // ParameterCellDblClick blocks in the edit dialog's event loop. This zero-delay timer runs
    // inside that loop, once the dialog is up.
    QTimer::singleShot(0, [&] {
        TGroupPRM2 *d = Group_Edit_Dialog();
        ASSERT_TRUE(d->isVisible());
        d->Value_Edit()->setFocus();
        d->Value_Edit()->setText("50");
        QApplication::processEvents();
        d->grab().save(Test_Grab_Dir() + "/edit_dialog.png");
        // SavePrmButtonClick blocks again in the modal related dialog, so a 10 ms poll from that
        // nested loop finds and accepts it. Parenting the timer to d removes it with the dialog
        // even if it never fires.
        auto *poll = new QTimer(d);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            if (!related->isVisible())
                return;
            poll->stop();
            poll->deleteLater();
            relatedShown = true;
            related->grab().save(Test_Grab_Dir() + "/related.png");
            related->btnOkClick();
        });
        poll->start(10);
        d->SavePrmButtonClick();
    });
    form->ParameterCellDblClick(cell);
    // Checked only after the double click has returned, that is, after both dialogs closed.
    EXPECT_TRUE(relatedShown);
    QApplication::processEvents();

    EXPECT_EQ(form->PRMGRID->model()->index(row, WORKVALUE).data().toString(), "50.00 Hz");
    const int max = Grid_Row("E1-06");
    ASSERT_GE(max, 0);
    // The script lowers E1-06 to the new E1-04 value, so it reads 50.00 Hz too.
    EXPECT_EQ(form->PRMGRID->model()->index(max, WORKVALUE).data().toString(), "50.00 Hz");
    form->StatusBarInfoUpdateTimer();
    EXPECT_TRUE(form->stModified->isVisible());
    EXPECT_EQ(form->stModified->text(), "Modified");
    form->grab().save(Test_Grab_Dir() + "/main_after_edit.png");

    // The modified overview lists both changed parameters (and what the
    // drive selection set away from its defaults).
    form->ModifiedParameterOverviewClick();
    QStringList modified;
    for (int r = 0; r < form->PRMGRID->model()->rowCount(); ++r)
        modified << form->PRMGRID->model()->index(r, ParameterNumber).data().toString();
    EXPECT_TRUE(modified.contains("E1-04") && modified.contains("E1-06")) << modified.join(' ').toStdString();
    // C1-01 was not touched by the edit, so it must not be listed.
    EXPECT_FALSE(modified.contains("C1-01"));
    form->grab().save(Test_Grab_Dir() + "/modified_overview.png");

    // A search in other letter case.
    QTimer::singleShot(0, [] {
        // Runs once FindParametersClick has shown the search dialog. Upper-case text checks that
        // matching ignores case.
        Search_Dialog()->SearchBox()->setEditText("FREQUENCY");
        Search_Dialog()->SearchButtonClick();
    });
    form->FindParametersClick();
    // After the search the grid holds only the hits.
    const int hits = form->PRMGRID->model()->rowCount();
    EXPECT_GT(hits, 2);
    for (int r = 0; r < hits; ++r)
        EXPECT_TRUE(form->PRMGRID->model()->index(r, PRMSEARCH).data().toString().contains("frequency", Qt::CaseInsensitive));
    form->grab().save(Test_Grab_Dir() + "/search.png");
    // The grabs are copied out only when K9_GRAB_DIR names a directory.
    if (!qEnvironmentVariableIsEmpty("K9_GRAB_DIR"))
        for (const char *f : {"edit_dialog.png", "related.png", "main_after_edit.png", "modified_overview.png", "search.png"})
            QFile::copy(Test_Grab_Dir() + "/" + f, qEnvironmentVariable("K9_GRAB_DIR") + "/" + f);
}
