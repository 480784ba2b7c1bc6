// The "Error Detected" dialog: buttons by mode, results, texts by kind and
// the switch to the byte trace.

#include "Commerr.h"
#include "PSetup.h"
#include "StatusDialog.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `act` on the dialog once it is shown modally.
void When_Shown(TERRFORM &dialog, std::function<void()> act)
{
    // The timer is parented to the dialog, so it goes when the dialog goes. It polls every 5 ms
    // because the caller next enters Show_Report, which returns only after `act` has ended the
    // showing; the action therefore has to be queued before that call and run from inside the
    // modal loop.
    auto *poll = new QTimer(&dialog);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&dialog, poll, act] {
        // Ticks that come before the dialog appears do nothing, and the timer keeps running until
        // the first tick that finds the dialog visible.
        if (!dialog.isVisible())
            return;
        // The timer is stopped before `act` runs, so `act` runs once per When_Shown. deleteLater
        // is used rather than delete because the timer is still inside its own timeout signal
        // here.
        poll->stop();
        poll->deleteLater();
        act();
    });
    poll->start();
}

} // namespace

TEST(CommErrorDialog, ModeButtonsAndResult)
{
    // Each case gives the mode passed to Show_Report, which buttons are expected to be visible,
    // the expected enabled state of Ignore, how the showing is ended and the expected return
    // value.
    struct Case {
        const char *what;
        int mode;
        bool retryShown, ignoreShown, ignoreEnabled;
        std::function<void(TERRFORM &)> press;
        int result;
    };
    // `click` turns a pointer to a button member into a press on that button of whichever dialog
    // it is given. This lets the table name a button before any dialog exists.
    const auto click = [](QPushButton *TERRFORM::*b) { return [b](TERRFORM &d) { QTest::mouseClick(d.*b, Qt::LeftButton); }; };
    // Mode -1 shows Abort alone, and every way out returns 3. Mode 5 shows Retry and an enabled
    // Ignore, and Return presses Retry. Mode 0 shows Ignore disabled. Retry returns 0, Ignore
    // returns 2, and Abort or the close box returns 3.
    const Case cases[] = {
        {"abort only", -1, false, false, true, click(&TERRFORM::AbortB), 3},
        {"abort only, escape", -1, false, false, true, [](TERRFORM &d) { QTest::keyClick(&d, Qt::Key_Escape); }, 3},
        {"abort only, return", -1, false, false, true, [](TERRFORM &d) { Key(&d, Qt::Key_Return); }, 3},
        {"link: return on retry", 5, true, true, true, [](TERRFORM &d) { Key(&d, Qt::Key_Return); }, 0},
        {"stick: retry", 0, true, true, false, click(&TERRFORM::RetryB), 0},
        {"link: retry", 5, true, true, true, click(&TERRFORM::RetryB), 0},
        {"link: ignore", 5, true, true, true, click(&TERRFORM::Ignore), 2},
        {"link: abort", 5, true, true, true, click(&TERRFORM::AbortB), 3},
        {"link: close box", 5, true, true, true, [](TERRFORM &d) { d.reject(); }, 3},
    };
    // One dialog serves every case, so each case also shows that nothing from the previous report
    // carries over.
    TERRFORM dialog;
    Expect_Fixed_Dialog(&dialog, QStringLiteral("Error Detected"), true);
    for (const Case &c : cases) {
        bool retry = false, ignore = false, enabled = false;
        // The flags are read inside the callback while the dialog is still showing; once
        // Show_Report returns, the buttons are hidden along with it.
        When_Shown(dialog, [&] {
            retry = dialog.RetryB->isVisible();
            ignore = dialog.Ignore->isVisible();
            enabled = dialog.Ignore->isEnabled();
            c.press(dialog);
        });
        const int result = dialog.Show_Report(QStringLiteral("Received CRC does not match!"), c.mode, 2, QString());
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(retry, c.retryShown) << c.what;
        EXPECT_EQ(ignore, c.ignoreShown) << c.what;
        // Ignore's enabled state is compared only where Ignore is expected to be visible; in mode
        // -1 it is not compared.
        if (c.ignoreShown) {
            EXPECT_EQ(enabled, c.ignoreEnabled) << c.what;
        }
    }
    // A Retry of an earlier report does not carry over to a close.
    When_Shown(dialog, [&] { QTest::mouseClick(dialog.RetryB, Qt::LeftButton); });
    // This is an ASSERT because the next check only means something if Retry really returned 0
    // here.
    ASSERT_EQ(dialog.Show_Report("x", 5, 1, QString()), 0);
    When_Shown(dialog, [&] { dialog.reject(); });
    // Closing the dialog right after a Retry must give 3, not the 0 from the previous showing.
    EXPECT_EQ(dialog.Show_Report("x", 5, 1, QString()), 3);
}

TEST(CommErrorDialog, TextsByKindAndTheTrace)
{
    TERRFORM dialog;
    QString message, cause, cause2;
    bool traceShown = false, causeShown = true, traceBack = true;
    // In one showing the callback reads both texts, clicks the icon to show the trace and clicks
    // it again to go back, sampling visibility after each click, then aborts.
    When_Shown(dialog, [&] {
        message = dialog.ERRMES2->text();
        cause = dialog.ERRCAUSE->text();
        QTest::mouseClick(dialog.Image2, Qt::LeftButton);
        traceShown = dialog.ERRCAUSE_DETAIL->isVisible();
        causeShown = dialog.ERRCAUSE->isVisible();
        QTest::mouseClick(dialog.Image2, Qt::LeftButton);
        traceBack = dialog.ERRCAUSE_DETAIL->isVisible();
        dialog.AbortB->click();
    });
    // Only the reply tail "<- [1F] [03]" of this trace is checked afterwards.
    const QString trace = QStringLiteral("-> Addr: 1F,FC: 03,REG: 0020,#: 02,Data: 0000\n\r\n\r<- [1F] [03] ");
    dialog.Show_Report(QStringLiteral("Received CRC does not match!"), 5, 2, trace);
    EXPECT_EQ(message, "Received CRC does not match!");
    // The message argument appears unchanged, while kind 2 supplies its own cause text.
    EXPECT_TRUE(cause.startsWith("Communication cable not connected or wired incorrectly.\n\n* Incorrect address"));
    EXPECT_TRUE(traceShown);
    // While the trace is shown, it takes the cause's place: the detail label is visible and the
    // cause label hidden.
    EXPECT_FALSE(causeShown);
    EXPECT_FALSE(traceBack);
    // The trace label still holds the passed trace after the dialog has closed.
    EXPECT_TRUE(dialog.ERRCAUSE_DETAIL->text().contains("<- [1F] [03]"));

    // Without a trace the icon changes nothing; kinds with their own message.
    struct Case {
        int kind;
        QString message;
        QString causeStart;
    };
    // Kind 5 keeps the caller's message; kinds 0, 6, 7, 8 and 9 put their own message in its
    // place, and kind 9's cause starts with "-".
    const Case cases[] = {
        {9, "Communication Error", "-"},
        {0, "Communication Error", "Communication has not been established with the drive."},
        {6, "Communication port is not available or is already in use", "Please check your computer"},
        {7, "Unable to open network connection.", "Incorrect IP Address\nConnection with host lost"},
        {8, "Unable to communicate to drive.", "Unable to communicate using USB connection"},
        {5, "caller's", "Drive prohibits register write-in"},
    };
    for (const Case &c : cases) {
        bool stays = false;
        // The trace is empty here, so a click on the icon must leave the cause shown and the
        // detail hidden.
        When_Shown(dialog, [&] {
            message = dialog.ERRMES2->text();
            cause = dialog.ERRCAUSE->text();
            QTest::mouseClick(dialog.Image2, Qt::LeftButton);
            stays = dialog.ERRCAUSE->isVisible() && !dialog.ERRCAUSE_DETAIL->isVisible();
            dialog.AbortB->click();
        });
        // Mode -1 is used so that the callback's AbortB click ends each showing.
        dialog.Show_Report(QStringLiteral("caller's"), -1, c.kind, QString());
        EXPECT_EQ(message, c.message) << c.kind;
        // The cause is printed on failure, because only its start is compared.
        EXPECT_TRUE(cause.startsWith(c.causeStart)) << c.kind << cause.toStdString();
        EXPECT_TRUE(stays) << c.kind;
    }
}

TEST(CommErrorDialog, OptionSuppressesOnlyTheLinkMode)
{
    TPSetup options;
    // The global PSetup is pointed at a local options object, through which Report_Comm_Error
    // reads the option, and the old pointer is put back at the end.
    TPSetup *before = PSetup;
    PSetup = &options;
    options.Ignore_Comm_Errors = true;
    // With Ignore_Comm_Errors on, mode 5 returns 5 at once without showing the dialog, so no
    // When_Shown is needed.
    EXPECT_EQ(Report_Comm_Error("x", 5, 2, QString()), 5);
    // ERRFORM may not exist yet; the check is that it is either null or not visible.
    EXPECT_TRUE(!ERRFORM || !ERRFORM->isVisible());
    // The stick's mode still shows the dialog.
    bool shown = false;
    // ERRFORM is created here if the suppressed call left it null, so that When_Shown has a dialog
    // to watch.
    if (!ERRFORM)
        ERRFORM = new TERRFORM();
    When_Shown(*ERRFORM, [&] {
        shown = true;
        ERRFORM->AbortB->click();
    });
    // Mode 0 is not suppressed: the dialog is shown, and Abort makes the call return 3.
    EXPECT_EQ(Report_Comm_Error("x", 0, 2, QString()), 3);
    EXPECT_TRUE(shown);
    PSetup = before;
    delete ERRFORM;
}

// The "Data Transfer" window stays on top; a failure during a transfer shows
// the dialog above it (owned by it and stacked like it while shown), so the
// transfer window never covers the explanation or the trace.
TEST(CommErrorDialog, StandsAboveTheWindowOnTop)
{
    QWidget main;
    main.show();
    TStatusDlg transfer(&main);
    // The transfer window must be visible before the report, so that the dialog has a window on
    // top to stand above.
    transfer.Open_Status(10, QStringLiteral("Reading parameters"), false);
    ASSERT_TRUE(transfer.isVisible());
    // The dialog's own parent is `main`, which the checks after the showing expect to get back.
    TERRFORM dialog(&main);
    QWidget *owner = nullptr;
    bool onTop = false, modal = false;
    // Owner, the stay-on-top flag and modality are sampled during the showing, because they hold
    // only while the dialog is shown.
    When_Shown(dialog, [&] {
        owner = dialog.parentWidget();
        onTop = dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        modal = QApplication::activeModalWidget() == &dialog;
        dialog.AbortB->click();
    });
    EXPECT_EQ(dialog.Show_Report(QStringLiteral("Received CRC does not match!"), 5, 2, QString()), 3);
    EXPECT_EQ(owner, &transfer);
    EXPECT_TRUE(onTop);
    EXPECT_TRUE(modal);
    // Afterwards it is the program's dialog again, and not on top.
    EXPECT_EQ(dialog.parentWidget(), &main);
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::Dialog));
    transfer.Close_Status();
}
