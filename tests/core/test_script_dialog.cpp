// The "Related Parameters" dialog: layout, its answers, and its place as the
// confirmation of the dependency processing.

#include "TestSupport.h"
#include "frmScriptEngineChanges.h"
#include "test_script_support.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Tests the related-parameters dialog: its captions, column layout and grid filling, how its
// Accept, Cancel and Escape answers map to DEP_RESULT_OK and DEP_RESULT_CANCEL, and how it
// registers with frmScriptEngineChanges. Constructing a dialog makes it the confirmation that
// frmScriptEngineChanges.Confirmation() returns, and destroying it clears that again.
// Confirm_Related_Changes and Process_Dependencies show the dialog modally, so every answer is
// queued beforehand through Answer_When_Shown, which polls on a timer until the dialog appears.
// Sample_Rows supplies two rows; only the second has descriptions.
std::vector<TRelatedChangeRow> Sample_Rows()
{
    TRelatedChangeRow a;
    a.Number = QStringLiteral("E1-04");
    a.Title = QStringLiteral("Maximum Output Frequency");
    a.Setting = QStringLiteral("60.0 Hz");
    a.NewSetting = QStringLiteral("50.0 Hz");
    a.PrmNum = 12;
    TRelatedChangeRow b;
    b.Number = QStringLiteral("C6-02");
    b.Title = QStringLiteral("Carrier Frequency Selection");
    b.Setting = QStringLiteral("1 ");
    b.NewSetting = QStringLiteral("7 ");
    b.Description = QStringLiteral("2.0 kHz");
    b.NewDescription = QStringLiteral("Swing PWM 1");
    b.PrmNum = 40;
    return {a, b};
}

// Answers the modal dialog as soon as it shows (the processing lets pending
// events run before it opens the dialog, so this waits for it).
void Answer_When_Shown(std::function<void(TfrmScriptEngineChangesDialog *)> answer, int triesLeft = Test_Wait_Ms / 10)
{
    // Each try waits 10 ms and then looks for the active modal widget. With the default triesLeft
    // of Test_Wait_Ms / 10, the polling lasts about Test_Wait_Ms in all. After that it stops
    // retrying without answering.
    QTimer::singleShot(10, [answer, triesLeft] {
        // qobject_cast gives null both when no modal widget is active and when the active one is
        // another type; either case leads to a retry.
        auto *dlg = qobject_cast<TfrmScriptEngineChangesDialog *>(QApplication::activeModalWidget());
        if (dlg)
            answer(dlg);
        else if (triesLeft > 0)
            Answer_When_Shown(answer, triesLeft - 1);
    });
}

TEST(ScriptDialog, LayoutCaptionsAndColumns)
{
    TfrmScriptEngineChangesDialog dlg;
    // Merely constructing the dialog registers it. DestroyedDialogUnregisters checks the reverse
    // step at destruction.
    EXPECT_EQ(frmScriptEngineChanges.Confirmation(), &dlg);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Related Parameters"));
    EXPECT_EQ(dlg.size(), QSize(1000, 281));
    // With no close button in the title bar, the answers come from the two buttons or from Escape,
    // which is what AcceptCancelAndEscape exercises.
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    auto *grid = dlg.findChild<QTableWidget *>(QStringLiteral("cxGrid"));
    ASSERT_NE(grid, nullptr);
    const QStringList captions = {QStringLiteral("No."), QStringLiteral("Parameter"), QStringLiteral("Program Setting"),
                                  QStringLiteral("New Setting"), QStringLiteral("Info (Program)"),
                                  QStringLiteral("Info (New)")};
    // There are seven columns but only six captions. The last column is hidden and, as the row
    // checks below show, holds PrmNum as text (40 for the second row).
    ASSERT_EQ(grid->columnCount(), 7);
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(grid->horizontalHeaderItem(c)->text(), captions[c]);
        EXPECT_FALSE(grid->isColumnHidden(c));
    }
    EXPECT_TRUE(grid->isColumnHidden(6));
    auto *ok = dlg.findChild<QPushButton *>(QStringLiteral("btnOk"));
    auto *cancel = dlg.findChild<QPushButton *>(QStringLiteral("btnCncl"));
    EXPECT_EQ(ok->text(), QStringLiteral("&Accept"));
    EXPECT_EQ(ok->toolTip(), QStringLiteral("Accept"));
    EXPECT_EQ(cancel->text(), QStringLiteral("&Cancel"));
    EXPECT_EQ(cancel->toolTip(), QStringLiteral("Discard changes"));
    EXPECT_TRUE(dlg.findChild<QLabel *>(QStringLiteral("lblInfo"))->text().startsWith(
        QStringLiteral("As a result of internal parameter dependencies")));

    dlg.Fill_Grid(Sample_Rows());
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(1, 0)->text(), QStringLiteral("C6-02"));
    EXPECT_EQ(grid->item(1, 5)->text(), QStringLiteral("Swing PWM 1"));
    EXPECT_EQ(grid->item(1, 6)->text(), QStringLiteral("40"));
    // Only the first two cells of row 0 are compared. That is enough to see that neighbouring
    // columns differ.
    EXPECT_NE(grid->item(0, 0)->background(), grid->item(0, 1)->background()); // columns alternate
    EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
    // A screenshot is saved only when the variable names a folder. The test passes either way.
    if (qEnvironmentVariableIsSet("K9_GRAB_DIR"))
        dlg.grab().save(qEnvironmentVariable("K9_GRAB_DIR") + QStringLiteral("/related_parameters.png"));
}

TEST(ScriptDialog, AcceptCancelAndEscape)
{
    TfrmScriptEngineChangesDialog dlg;
    Answer_When_Shown([](TfrmScriptEngineChangesDialog *d) {
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
    });
    // Each call blocks in the modal loop until the queued answer clicks or presses a key. That is
    // why every answer is scheduled before its call.
    EXPECT_EQ(dlg.Confirm_Related_Changes(Sample_Rows()), DEP_RESULT_OK);
    Answer_When_Shown([](TfrmScriptEngineChangesDialog *d) {
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("btnCncl")), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.Confirm_Related_Changes(Sample_Rows()), DEP_RESULT_CANCEL);
    // Escape gives the same DEP_RESULT_CANCEL as the Cancel button.
    Answer_When_Shown([](TfrmScriptEngineChangesDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(dlg.Confirm_Related_Changes(Sample_Rows()), DEP_RESULT_CANCEL);
}

TEST(ScriptDialog, CancelInTheDialogRollsTheChangeBack)
{
    Quiet_Trace quiet;
    Init_Script_Engine();
    Script_Test_Drive d;
    // The edited parameter's script sets B1-01 to 9. Changing the edited one to 4 therefore
    // produces a related change that needs confirmation. Committed values start at 0 and 1.
    const int edited = d.Add(QStringLiteral("A1-02"), 1, 0, {QStringLiteral("NAME"), QStringLiteral("SET B1-01.VAL = 9")});
    const int other = d.Add(QStringLiteral("B1-01"), 2, 1);
    TfrmScriptEngineChangesDialog dlg;
    Answer_When_Shown([](TfrmScriptEngineChangesDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });
    // Escape rejects the dialog, so processing returns false. Neither the edit to 4 nor the
    // scripted 9 gets committed, and no pending value is left behind.
    EXPECT_FALSE(frmScriptEngineChanges.Process_Dependencies(1, *d.Drive, edited, 4, DEP_CONFIRM, QString()));
    EXPECT_EQ(d.P(edited)->Value.Committed, 0);
    EXPECT_EQ(d.P(other)->Value.Committed, 1);
    EXPECT_TRUE(d.Nothing_Pending());
}

TEST(ScriptDialog, DestroyedDialogUnregisters)
{
    {
        // The dialog's destructor runs at the closing brace, before the check below.
        TfrmScriptEngineChangesDialog dlg;
    }
    EXPECT_EQ(frmScriptEngineChanges.Confirmation(), nullptr);
}

} // namespace
