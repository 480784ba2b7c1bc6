// "Data Transfer": the bar, Abort, and the question that only the user's own
// wish to leave the window asks.

#include "StatusDialog.h"
#include "TestSupport.h"
#include "WindowConventions.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture that swaps the dialog's static Confirm hook for a lambda, so no modal question blocks
// the test; each question is recorded in questions and answered with yes.
class StatusDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = TStatusDlg::Confirm;
        // Confirm is static and the lambda captures this, so TearDown must restore saved before
        // the fixture dies, or later tests would call into a destroyed fixture.
        TStatusDlg::Confirm = [this](QWidget *, const QString &question) {
            questions << question;
            return yes;
        };
    }
    void TearDown() override { TStatusDlg::Confirm = saved; }
    decltype(TStatusDlg::Confirm) saved;
    QStringList questions;
    bool yes = true;
};

} // namespace

TEST_F(StatusDialog, BarIsRoundedHalfAwayAndMaximumZeroKeepsThePrevious)
{
    TStatusDlg dlg;
    EXPECT_EQ(Caption(&dlg), "Data Transfer");
    struct Case {
        int32_t maximum;
        int32_t count;
        int percent;
    };
    // The expected percentages traced: 1 of 200 is 0.5, rounded up to 1; 3 of 200 is 1.5, so 2;
    // maximum 0 keeps 200, so 100 gives 50; 2 of 3 is 66.7, so 67; maximum -5 keeps the previous
    // 3, so 3 gives 100.
    const Case cases[] = {{200, 1, 1}, {200, 3, 2}, {0, 100, 50}, {3, 1, 33}, {3, 2, 67}, {-5, 3, 100}, {8, 0, 0}};
    for (const Case &c : cases) {
        // One dialog is reopened for every case, so a case with a maximum that is not positive
        // uses the maximum of the case before it.
        dlg.Open_Status(c.maximum, "Reading parameters from the K9300, 4A0004", false);
        dlg.SetBar(c.count);
        EXPECT_EQ(dlg.ProgressBar1->value(), c.percent) << c.maximum << " " << c.count;
    }
    EXPECT_EQ(dlg.Lbl_Status1->text(), "Reading parameters from the K9300, 4A0004");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.Active());
    // a look by eye
    dlg.SetBar(1);
    // Only the success of the save is checked; the picture itself is for a person to look at.
    EXPECT_TRUE(dlg.grab().save(Test_Grab_Dir() + "/status_dialog.png"));
    dlg.Close_Status();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.Active());
}

TEST_F(StatusDialog, AbortButtonStopsAndShowingAgainClears)
{
    TStatusDlg dlg;
    dlg.Open_Status(10, "Writing parameters", false);
    EXPECT_TRUE(dlg.Cancel->isVisible());
    EXPECT_EQ(dlg.Cancel->text(), "&Abort");
    dlg.Cancel->click();
    EXPECT_TRUE(dlg.Aborted());
    // The Abort button aborts at once, while Escape goes through Confirm.
    EXPECT_TRUE(questions.isEmpty());
    dlg.Open_Status(10, "Writing parameters", false);
    EXPECT_FALSE(dlg.Aborted());
    dlg.Open_Status(10, "Reading", true);
    EXPECT_FALSE(dlg.Cancel->isVisible());
}

TEST_F(StatusDialog, OnlyTheUsersEscapeAsks)
{
    TStatusDlg dlg;
    dlg.Open_Status(10, "Writing parameters", false);
    // Another window taking the focus (the error dialog of a failed
    // transaction) asks nothing.
    QWidget other;
    other.show();
    other.activateWindow();
    (void)Wait_Until([&other] { return QApplication::activeWindow() == &other; });
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(dlg.Aborted());

    struct Case {
        bool noAbort;
        bool yes;
        bool aborted;
        int asked;
    };
    // With Abort allowed, the answer No keeps the dialog open and Yes aborts and hides it; with
    // noAbort, Escape asks nothing and changes nothing.
    for (const Case c : {Case{false, false, false, 1}, Case{false, true, true, 1}, Case{true, true, false, 0}}) {
        questions.clear();
        yes = c.yes;
        dlg.Open_Status(10, "Writing parameters", c.noAbort);
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_EQ(questions.size(), c.asked);
        // value(0) gives an empty QString when nothing was asked, so the case with no question
        // compares against QString().
        EXPECT_EQ(questions.value(0), c.asked ? TStatusDlg::Abort_Question : QString());
        EXPECT_EQ(dlg.Aborted(), c.aborted);
        EXPECT_EQ(dlg.isVisible(), !c.aborted);
    }
}
