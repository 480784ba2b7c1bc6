// The windows of the data core follow the window conventions: caption and
// fixed border, Tab through every control, Return, Escape and the underlined
// letters of their buttons.

#include "DataModel.h"
#include "DrvDatabaseStatus.h"
#include "PSetup.h"
#include "ScriptEngineChanges.h"
#include "WindowTestSupport.h"
#include "frmScriptEngineChanges.h"

#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// Clears the user-scope INI settings store named by these organisation and application strings,
// once when built and again when destroyed, so TPSetup starts from an empty store and leaves
// nothing for the tests after it.
struct SettingsGuard {
    SettingsGuard() { QSettings(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM").clear(); }
    ~SettingsGuard() { QSettings(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM").clear(); }
};

TEST(CoreDialogConventions, CaptionsAndBorders)
{
    TfrmScriptEngineChangesDialog related;
    Expect_Fixed_Dialog(&related, QStringLiteral("Related Parameters"), false);
    EXPECT_EQ(related.size(), QSize(1000, 281));
    // Declared before options so the store is cleared before TPSetup is built, and cleared again
    // only after options is destroyed, since locals are destroyed in reverse order.
    SettingsGuard settings;
    TPSetup options;
    options.FormShow(); // its controls, and the size that holds them, come with the first showing
    Expect_Fixed_Dialog(&options, QStringLiteral("Options"), true);
    TDDBStatus status;
    Expect_Fixed_Dialog(&status, QStringLiteral("Status"), false);
    // Only the Status window is checked for staying above other windows.
    EXPECT_TRUE(status.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(CoreDialogConventions, RelatedParametersKeyboard)
{
    TfrmScriptEngineChangesDialog dlg;
    TRelatedChangeRow row;
    row.Number = QStringLiteral("E1-04");
    row.Title = QStringLiteral("Maximum Output Frequency");
    // The same row is given twice, so the grid holds two rows while focus and keys are tried on
    // it.
    dlg.Fill_Grid({row, row});
    auto *grid = dlg.findChild<QTableWidget *>(QStringLiteral("cxGrid"));
    auto *ok = dlg.findChild<QPushButton *>(QStringLiteral("btnOk"));
    auto *cancel = dlg.findChild<QPushButton *>(QStringLiteral("btnCncl"));

    // Shown and activated first, because Qt gives keyboard focus only to visible widgets of the
    // active window, and Tab_Chain depends on focus.
    Show_Active(&dlg);
    grid->setFocus();
    // The chain is compared whole from the grid, so adding any control to the Tab order, or
    // changing the order of the two buttons, fails here.
    EXPECT_EQ(Tab_Chain(&dlg), (QList<QWidget *>{ok, cancel})) << "Tab leaves the grid for Accept and Cancel";
    dlg.hide();

    // Each case names the widget that gets the key, the key with its modifier, and the result the
    // dialog must give; Alt+A and Alt+C are the underlined letters of Accept and Cancel, and the
    // results are the DEP_RESULT codes, not QDialog's.
    Expect_Key_Results(&dlg, {
                                 {"Return in the grid accepts", grid, Qt::Key_Return, Qt::NoModifier, DEP_RESULT_OK},
                                 {"Return on Accept accepts", ok, Qt::Key_Return, Qt::NoModifier, DEP_RESULT_OK},
                                 {"Return on Cancel cancels", cancel, Qt::Key_Return, Qt::NoModifier, DEP_RESULT_CANCEL},
                                 {"Escape cancels", grid, Qt::Key_Escape, Qt::NoModifier, DEP_RESULT_CANCEL},
                                 {"Alt+A accepts", grid, Qt::Key_A, Qt::AltModifier, DEP_RESULT_OK},
                                 {"Alt+C cancels", grid, Qt::Key_C, Qt::AltModifier, DEP_RESULT_CANCEL},
                             });
}

TEST(CoreDialogConventions, OptionsKeyboard)
{
    SettingsGuard settings;
    TPSetup w;
    Show_Active(&w);
    auto *ok = w.findChild<QPushButton *>(QStringLiteral("CtrlOK"));
    auto *cancel = w.findChild<QPushButton *>(QStringLiteral("Cancel"));
    ok->setFocus();
    // Options has many controls, so the chain from OK is checked only for containing Cancel and L1
    // rather than compared whole.
    const QList<QWidget *> chain = Tab_Chain(&w);
    EXPECT_TRUE(chain.contains(cancel));
    EXPECT_TRUE(chain.contains(w.findChild<QWidget *>(QStringLiteral("L1"))));
    w.hide();
    Expect_Key_Results(&w, {
                               {"Escape discards", nullptr, Qt::Key_Escape, Qt::NoModifier, QDialog::Rejected},
                               {"Return on Cancel discards", cancel, Qt::Key_Return, Qt::NoModifier, QDialog::Rejected},
                               {"Alt+C discards", nullptr, Qt::Key_C, Qt::AltModifier, QDialog::Rejected},
                               {"Alt+A accepts", nullptr, Qt::Key_A, Qt::AltModifier, QDialog::Accepted},
                           });
}

} // namespace
