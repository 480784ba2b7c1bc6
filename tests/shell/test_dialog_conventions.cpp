// The dialogs of the shell follow the window conventions: caption and fixed
// border, Return, Escape and the underlined letters of their buttons.

#include "MODSELECT.h"
#include "PRMADV.h"
#include "PRMGRP2.h"
#include "StartupSelection.h"
#include "WINMSG.h"
#include "WindowTestSupport.h"
#include "seachit.h"
#include "window_input.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Each dialog is checked for its caption and fixed border; the message box is expected to have an
// empty caption, and every call passes true as the third argument.
TEST(ShellDialogConventions, CaptionsAndBorders)
{
    TShowMessageTN box;
    Expect_Fixed_Dialog(&box, QString(), true);
    TSearchIt search;
    Expect_Fixed_Dialog(&search, QStringLiteral("Parameter Search"), true);
    TModifiedSelection modified;
    Expect_Fixed_Dialog(&modified, QStringLiteral("Modified Parameter Overview"), true);
    TProjectView chooser;
    Expect_Fixed_Dialog(&chooser, QStringLiteral("New Project..."), true);
    TGroupPRM2 edit;
    Expect_Fixed_Dialog(&edit, QStringLiteral("Single Parameter Overview"), true);
    TADVPRM init;
    Expect_Fixed_Dialog(&init, QStringLiteral("Initialize Drive (Online)"), true);
}

// The codes expected below are the dialog's results: 1 and 2 for Ok and Cancel, 7 and 6 for No and
// Yes, and 3 for Close.
TEST(ShellDialogConventions, MessageBoxKeys)
{
    TShowMessageTN box;
    // ButtonMode picks the button set, so each block runs against a different set of buttons on
    // the same box.
    box.ButtonMode = 1;
    // A null target sends the key to whatever has the focus; the second case sends Return to the
    // Cancel button itself, and that gives 2, not Ok's 1.
    Expect_Key_Results(&box, {
                                 {"Return presses the focused Ok", nullptr, Qt::Key_Return, Qt::NoModifier, 1},
                                 {"Return on Cancel", box.CancelButton(), Qt::Key_Return, Qt::NoModifier, 2},
                                 {"Escape presses Cancel", nullptr, Qt::Key_Escape, Qt::NoModifier, 2},
                                 {"Alt+C presses Cancel", nullptr, Qt::Key_C, Qt::AltModifier, 2},
                                 {"Alt+O presses Ok", nullptr, Qt::Key_O, Qt::AltModifier, 1},
                             });
    box.ButtonMode = 2;
    Expect_Key_Results(&box, {
                                 {"Alt+N presses No", nullptr, Qt::Key_N, Qt::AltModifier, 7},
                                 {"Alt+Y presses yes", nullptr, Qt::Key_Y, Qt::AltModifier, 6},
                             });
    // With only Close shown, both Escape and Alt+C are expected to give 3.
    box.ButtonMode = 0;
    Expect_Key_Results(&box, {
                                 {"Escape presses Close", nullptr, Qt::Key_Escape, Qt::NoModifier, 3},
                                 {"Alt+C presses Close", nullptr, Qt::Key_C, Qt::AltModifier, 3},
                             });
}

TEST(ShellDialogConventions, SearchChoiceAndChooserKeys)
{
    TSearchIt search;
    // In the search dialog, Return in the text field and Alt+S both search (1), while Escape and
    // Alt+C close it with 0.
    Expect_Key_Results(&search, {
                                    {"Return in the text searches", nullptr, Qt::Key_Return, Qt::NoModifier, 1},
                                    {"Escape closes", nullptr, Qt::Key_Escape, Qt::NoModifier, 0},
                                    {"Alt+S searches", nullptr, Qt::Key_S, Qt::AltModifier, 1},
                                    {"Alt+C closes", nullptr, Qt::Key_C, Qt::AltModifier, 0},
                                });

    TModifiedSelection modified;
    Expect_Key_Results(&modified, {
                                      {"Return accepts", nullptr, Qt::Key_Return, Qt::NoModifier, 1},
                                      {"Escape cancels", nullptr, Qt::Key_Escape, Qt::NoModifier, 0},
                                      {"Alt+A accepts", nullptr, Qt::Key_A, Qt::AltModifier, 1},
                                      {"Alt+C cancels", nullptr, Qt::Key_C, Qt::AltModifier, 0},
                                  });

    TProjectView chooser;
    Expect_Key_Results(&chooser, {
                                     {"Escape closes", nullptr, Qt::Key_Escape, Qt::NoModifier, 0},
                                     {"Alt+C closes", nullptr, Qt::Key_C, Qt::AltModifier, 0},
                                 });
    // Closing the chooser without choosing leaves Choice at -1.
    EXPECT_EQ(chooser.Choice, -1);
}

// The chooser opens with its focus marked, and every control Tab reaches is
// marked. Each choice is one stop, its picture: Return there chooses it; the
// link under the picture chooses it by the mouse.
TEST(ShellDialogConventions, ChooserMarksEveryStopAndEachChoiceIsOneStop)
{
    TProjectView chooser;
    Show_Active(&chooser);
    // Checked right after Show_Active, before any key is pressed, so this tests the focus the
    // chooser gives itself on opening.
    Expect_Focus_Shown(&chooser);
    Expect_Tab_Stops_Show_The_Focus(&chooser, "New Project...");

    struct Case {
        const char *picture;
        const char *link;
        int code;
    };
    // Each picture and link is paired with the Choice code that both must produce.
    const Case cases[] = {
        {"ViewEditImage", "ViewEditLink", 2},
        {"SimulatorImage", "SimulatorLink", 3},
        {"PrintImage", "PrintLink", 4},
    };
    auto *close = chooser.findChild<QPushButton *>(QStringLiteral("CloseButton"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.picture);
        auto *picture = chooser.findChild<QWidget *>(QString::fromLatin1(c.picture));
        auto *link = chooser.findChild<QLabel *>(QString::fromLatin1(c.link));
        // The chooser is shown again at the start of each case because the previous case's Return
        // or click hid it.
        Show_Active(&chooser);
        // Putting the focus on Close first makes each Tab_Chain walk start from the same control.
        close->setFocus(Qt::TabFocusReason);
        const QList<QWidget *> stops = Tab_Chain(&chooser);
        // The picture must be exactly one stop and its link none, so Tab reaches each choice only
        // once.
        EXPECT_EQ(stops.count(picture), 1);
        EXPECT_EQ(stops.count(link), 0) << "the link is no stop beside its picture";
        picture->setFocus(Qt::TabFocusReason);
        Key(&chooser, Qt::Key_Return);
        EXPECT_FALSE(chooser.isVisible());
        EXPECT_EQ(chooser.Choice, c.code);

        Show_Active(&chooser);
        const QFontMetrics fm(link->font());
        // The click lands on the link's horizontal middle and half a line height below its
        // contents' top, so it hits the first line of text; the point is mapped to global
        // coordinates for the window-level click.
        Window_Click_At(Window_Of(link), link->mapToGlobal(QPoint(link->width() / 2, link->contentsRect().top() + fm.height() / 2)));
        // The test waits until the chooser hides before checking Choice.
        EXPECT_TRUE(Wait_Until([&] { return !chooser.isVisible(); }));
        EXPECT_EQ(chooser.Choice, c.code) << "a click on the link";
    }
}

} // namespace
