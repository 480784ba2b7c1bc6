// The "Status" window of the drive database module.
#include "DrvDatabase.h"
#include "DrvDatabaseStatus.h"

#include <QLabel>
#include <QProgressBar>
#include <gtest/gtest.h>

// Creating a TDDBStatus makes it the window that Status_Window() returns. Once it is destroyed at
// the end of the inner block, Status_Window() falls back to a THeadlessStatus, as the last check
// shows.
TEST(DatabaseStatusWindow, RegistersItselfAndFollowsTheProgress)
{
    TDDB ddb;
    {
        TDDBStatus w;
        EXPECT_EQ(&Status_Window(), static_cast<IStatusWindow *>(&w));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Status"));
        EXPECT_EQ(w.size(), QSize(460, 90));
        EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(w.StatusLabel()->text(), QStringLiteral("-"));
        EXPECT_EQ(w.StatusLabel()->font().pixelSize(), 13);
        EXPECT_EQ(w.ProgressBar1()->width(), 441);

        // The position lives on the module, so it is reset first. Start_Progress(10) and two steps
        // give a bar of maximum 10 at value 2, and Set_Progress(7) moves it straight to 7.
        ddb.Progress_Position = 0;
        ddb.Start_Progress(10);
        ddb.Step_Progress();
        ddb.Step_Progress();
        EXPECT_FALSE(w.Busy());
        EXPECT_EQ(w.ProgressBar1()->maximum(), 10);
        EXPECT_EQ(w.ProgressBar1()->value(), 2);
        ddb.Set_Progress(7);
        EXPECT_EQ(w.ProgressBar1()->value(), 7);

        // Nothing to count: a busy bar, not a frozen empty one.
        ddb.Start_Progress(0);
        EXPECT_TRUE(w.Busy());
        EXPECT_EQ(w.ProgressBar1()->maximum(), 0);
        ddb.Step_Progress();
        EXPECT_EQ(w.Bar_Position(), 3);

        w.Set_Status_Label(QStringLiteral("Please wait creating drive data..."));
        ddb.Start_Progress(64);
        ddb.Set_Progress(40);
        w.Show_Status();
        EXPECT_TRUE(w.Status_Visible());
        EXPECT_FALSE(w.grab().isNull());
        w.Hide_Status();
        EXPECT_FALSE(w.Status_Visible());
    }
    EXPECT_NE(dynamic_cast<THeadlessStatus *>(&Status_Window()), nullptr);
}

// The label and the bar are made when first used: what the progress gave the
// window before that shows when it first does, a busy bar as a busy bar.
TEST(DatabaseStatusWindow, ShowsTheProgressGivenBeforeItsLabelAndBarWereMade)
{
    TDDB ddb;
    // count and position are given to the module before the window is shown, and maximum and value
    // are what the bar must show then. A count of 0 gives a busy bar of maximum 0 and value 0,
    // while Bar_Position still keeps position 3.
    struct Case {
        int count, position;
        int maximum, value; // of the bar once shown
    } cases[] = {{64, 40, 64, 40}, {0, 3, 0, 0}};
    for (const Case &c : cases) {
        // A new window each round, so no bar exists until it is shown.
        TDDBStatus w;
        EXPECT_TRUE(w.findChildren<QProgressBar *>().isEmpty());
        EXPECT_EQ(w.Status_Label(), QStringLiteral("-"));
        w.Set_Status_Label(QStringLiteral("Please wait creating drive data..."));
        // The same module serves both rounds, so its position is reset before each.
        ddb.Progress_Position = 0;
        ddb.Start_Progress(c.count);
        ddb.Set_Progress(c.position);
        EXPECT_TRUE(w.findChildren<QProgressBar *>().isEmpty());
        EXPECT_EQ(w.Status_Label(), QStringLiteral("Please wait creating drive data..."));
        w.Show_Status();
        // The assertion ends the test before ProgressBar1() is used if no bar, or more than one,
        // was made.
        ASSERT_EQ(w.findChildren<QProgressBar *>().size(), 1);
        EXPECT_EQ(w.StatusLabel()->text(), QStringLiteral("Please wait creating drive data..."));
        EXPECT_EQ(w.StatusLabel()->font().pixelSize(), 13);
        EXPECT_EQ(w.ProgressBar1()->maximum(), c.maximum);
        EXPECT_EQ(w.ProgressBar1()->value(), c.value);
        EXPECT_EQ(w.Bar_Position(), c.position);
        w.Hide_Status();
    }
}
