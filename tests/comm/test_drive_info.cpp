// "Drive Scanning Results": shown only with its option on; the check box
// becomes the option when the window closes.

#include "DriveInfo.h"
#include "PSetup.h"
#include "WindowTestSupport.h"
#include "uReg.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

TEST(DriveInformationWindow, ShownWithTheOptionAndTheChoiceIsKept)
{
    TPSetup options;
    TPSetup *before = PSetup;
    PSetup = &options;
    TDriveInformation w;
    // The scan results window is checked as a fixed dialog with this title, flagged to stay on
    // top.
    Expect_Fixed_Dialog(&w, QStringLiteral("Drive Scanning Results"), true);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);

    options.Show_Scan_Information = true;
    QString shown;
    // This timer fires inside ShowDriveInformation's modal showing; it reads the four labels,
    // clears the check box and closes the window.
    QTimer::singleShot(50, [&] {
        shown = w.Lbl_001->text() + "|" + w.Lbl_002->text() + "|" + w.Lbl_003->text() + "|" + w.Lbl_004->text();
        w.ShowDialog->setChecked(false);
        w.CloseButton->click();
    });
    w.ShowDriveInformation("K9300 Drive", "1030", "K9300-2A0002", "V/f Control");
    EXPECT_EQ(shown, "K9300 Drive|1030|K9300-2A0002|V/f Control");
    // Clearing the box turned the option off on close, and the registry value reads false even
    // with a default of true, so it was written.
    EXPECT_FALSE(options.Show_Scan_Information);
    EXPECT_FALSE(TReg(QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP")).ReadBool("PRG", "L12", true));

    // Option off: nothing is shown.
    bool opened = false;
    bool looked = false;
    // With the option off, ShowDriveInformation returns without showing anything, so the timer
    // fires only afterwards; Wait_Until waits for it.
    QTimer::singleShot(50, [&] {
        looked = true;
        opened = w.isVisible();
        if (opened)
            w.reject();
    });
    w.ShowDriveInformation("a", "b", "c", "d");
    ASSERT_TRUE(Wait_Until([&looked] { return looked; }));
    EXPECT_FALSE(opened);
    PSetup = before;
}
