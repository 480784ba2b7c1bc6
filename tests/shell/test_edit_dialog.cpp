// The single-parameter edit dialog and the initialization dialog over a
// hand-made drive: controls by edit kind, key filters, conversion on leaving a
// field, saving, refusals, button placement and the write list.
#include "EditSupport.h"
#include "Main.h"
#include "PRMADV.h"
#include "PRMGRP2.h"
#include "PSetup.h"
#include "WindowTestSupport.h"
#include "shell_drive_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// Runs with the access level parameter plus d1-01, which has coefficient 0.01 and two digits, so
// its stored 1000 shows as "10.00" and its maximum 40000 as "400.00".
class EditDialog : public ShellDrive {
protected:
    void SetUp() override
    {
        ShellDrive::SetUp();
        Add_Access_Level();
        Param_Spec s;
        s.Constant = "d1-01";
        s.Name = "Frequency Reference 1";
        s.Max = 40000;
        s.Value = 1000;
        s.Def = 0;
        s.Coef = 0.01;
        s.Digits = 2;
        s.UnitName = "Hz";
        s.EditType = 1;
        freq = Add_Param(s);
    }
    void TearDown() override
    {
        // The dialog is a member and is destroyed after TearDown, so its Owner is cleared before
        // the base fixture tears the drive down.
        dialog.Owner = nullptr;
        ShellDrive::TearDown();
    }
    void Open(int32_t index)
    {
        // FillControls builds the controls for whichever parameter SelectedParameter names, on
        // drive slot 1.
        Drive().SelectedParameter = index;
        dialog.FillControls(1, Drive());
    }
    // Sends a FocusOut straight to the widget, so the conversion that runs on leaving a field can
    // be tested without a shown window or a real change of focus.
    static void Leave(QWidget *w)
    {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(w, &out);
    }

    TGroupPRM2 dialog;
    int32_t freq = 0;
};

} // namespace

// Every character goes through both the decimal and the hexadecimal key filter. '-' and '.' pass
// only the decimal one, hex letters only the hex one, backspace passes both, and '\r' gives Enter
// in both.
TEST(EditKeys, DecimalAndHexadecimalFilters)
{
    struct Case {
        char key;
        TKeyVerdict dec, hex;
    } cases[] = {
        {'7', TKeyVerdict::Pass, TKeyVerdict::Pass},     {'-', TKeyVerdict::Pass, TKeyVerdict::Swallow},
        {'.', TKeyVerdict::Pass, TKeyVerdict::Swallow},  {'\b', TKeyVerdict::Pass, TKeyVerdict::Pass},
        {'a', TKeyVerdict::Swallow, TKeyVerdict::Pass},  {'F', TKeyVerdict::Swallow, TKeyVerdict::Pass},
        {'g', TKeyVerdict::Swallow, TKeyVerdict::Swallow}, {',', TKeyVerdict::Swallow, TKeyVerdict::Swallow},
        {' ', TKeyVerdict::Swallow, TKeyVerdict::Swallow}, {'\r', TKeyVerdict::Enter, TKeyVerdict::Enter},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Keylock_Verdict(QLatin1Char(c.key)), c.dec) << int(c.key);
        EXPECT_EQ(Keylock_Hex_Verdict(QLatin1Char(c.key)), c.hex) << int(c.key);
    }
}

TEST_F(EditDialog, ControlFollowsTheEditKindAndTheSelectionList)
{
    // kind 1: a text field with unit and range
    Open(freq);
    ASSERT_NE(dialog.Value_Edit(), nullptr);
    EXPECT_EQ(dialog.Value_Combo(), nullptr);
    EXPECT_EQ(dialog.Value_Edit()->objectName(), QString("Edt_%1").arg(freq));
    // The label's range comes from the limits scaled by Coef: 40000 × 0.01 gives "400.00" at two
    // digits.
    EXPECT_EQ(dialog.Value_Edit()->text(), "10.00");
    EXPECT_EQ(dialog.Value_Label()->text(), "Hz (0.00 - 400.00)");
    EXPECT_EQ(dialog.Name_Label()->text(), "d1-01 Frequency Reference 1");
    EXPECT_EQ(dialog.Value_Edit()->geometry().topLeft(), QPoint(410, 25));
    EXPECT_EQ(dialog.windowTitle(), "Single Parameter Overview");
    // The parameter keeps a pointer to the control that edits it; the check at 562 makes sure it
    // is cleared once that control is replaced.
    EXPECT_EQ(P(freq).EditText, dialog.Value_Edit());

    Param_Spec s;
    s.Constant = "b1-01";
    s.Name = "Reference Source";
    s.Max = 3;
    s.Value = 1;
    // Adds a parameter with a two-entry list (0 Operator, 1 Terminals) at SelectID 1, so its value
    // 1 selects "01:Terminals", and sets whether values outside the list are taken.
    const auto listed = [&](int32_t editType, bool outside) {
        s.EditType = editType;
        const int32_t i = Add_Param(s);
        Add_Entry(i, 0, "Operator");
        Add_Entry(i, 1, "Terminals");
        Init_Scriptable_Integer(P(i).SelectID, 1);
        P(i).Selection.ValuesOutsideList = outside ? 1 : 0;
        return i;
    };
    // kind 2 (mod 1000), fixed list: a combo without label, current item selected
    const int32_t fixed = listed(1002, false);
    Open(fixed);
    ASSERT_NE(dialog.Value_Combo(), nullptr);
    EXPECT_EQ(dialog.Value_Edit(), nullptr);
    EXPECT_FALSE(dialog.Value_Combo()->isEditable());
    EXPECT_EQ(dialog.Value_Label(), nullptr);
    EXPECT_EQ(dialog.Value_Combo()->currentText(), "01:Terminals");
    EXPECT_EQ(dialog.Value_Combo()->geometry().topLeft(), QPoint(420, 25));
    EXPECT_EQ(dialog.ParameterTabs()->count(), 1) << "the previous parameter's page is gone";
    EXPECT_EQ(P(freq).EditText, nullptr) << "no link to a destroyed control is kept";
    EXPECT_EQ(P(fixed).EditCombo, dialog.Value_Combo());
    // values outside the list: an editable combo with the invitation below it
    const int32_t open = listed(2, true);
    Open(open);
    EXPECT_TRUE(dialog.Value_Combo()->isEditable());
    ASSERT_NE(dialog.Value_Label(), nullptr);
    EXPECT_EQ(dialog.Value_Label()->text(), "Select from list or enter value (0 - 3)");
    // another kind: a selection list gives a combo, none gives an enabled text field
    const int32_t other = listed(0, false);
    Open(other);
    EXPECT_NE(dialog.Value_Combo(), nullptr);
    Init_Scriptable_Integer(P(other).SelectID, 0);
    Open(other);
    ASSERT_NE(dialog.Value_Edit(), nullptr);
    EXPECT_TRUE(dialog.Value_Edit()->isEnabled());
    // kind 2 follows the parameter's Editable flag
    P(fixed).Editable = 0;
    Open(fixed);
    EXPECT_FALSE(dialog.Value_Combo()->isEnabled());
    // nothing selected: save disabled, nothing built
    Drive().SelectedParameter = 99;
    dialog.FillControls(1, Drive());
    EXPECT_FALSE(dialog.SavePrmButton()->isEnabled());
    EXPECT_EQ(dialog.ParameterTabs()->count(), 0);
    // Slot 3 is refused with a message rather than built.
    dialog.FillControls(3, Drive());
    EXPECT_EQ(messages.value(0), "Invalid drive selection record, parameter edit currently unavailable!");
}

TEST_F(EditDialog, LeavingTheFieldClampsAndCancelKeepsThePreviousValue)
{
    Open(freq);
    QLineEdit *edit = dialog.Value_Edit();
    edit->clear();
    // The filter drops 'x' and 'a', which leaves "99-9.99", and the 6-character limit cuts that to
    // "99-9.9".
    QTest::keyClicks(edit, "9x9-9.9a9");
    EXPECT_EQ(edit->text(), "99-9.9") << "letters are refused, at most 6 characters";
    edit->setText("999999");
    Leave(edit);
    // On leaving, 999999 is clamped to the maximum and shown with two digits.
    EXPECT_EQ(edit->text(), "400.00");
    edit->setText("12.5");
    Leave(edit);
    EXPECT_EQ(edit->text(), "12.50");
    // The converted value is in stored units: 12.50 / 0.01 gives 1250.
    EXPECT_EQ(dialog.Converted_Value(), 1250);
    dialog.CancelButtonClick();
    EXPECT_EQ(Get_Scriptable_Integer(P(freq).PrevVal, 1), 1000) << "Cancel leaves PrevVal as it was";
    EXPECT_EQ(Get_Scriptable_Integer(P(freq).Value, 1), 1000);

    // Enter is swallowed and moves on to the save button, which leaves the field.
    Open(freq);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, Test_Wait_Ms));
    dialog.Value_Edit()->setFocus();
    dialog.Value_Edit()->setText("7");
    // Return is swallowed by the field, moves the focus to save, and triggers the leave
    // conversion, so "7" becomes "7.00" and the dialog stays open.
    QTest::keyClick(dialog.Value_Edit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.SavePrmButton()->hasFocus());
    EXPECT_EQ(dialog.Value_Edit()->text(), "7.00");
    EXPECT_TRUE(dialog.isVisible());
    dialog.CancelButtonClick();

    // 999999 saved: the maximum is stored
    Open(freq);
    dialog.Value_Edit()->setText("999999");
    Leave(dialog.Value_Edit());
    dialog.SavePrmButtonClick();
    EXPECT_TRUE(dialog.Saved);
    // The clamped 400.00 is stored as 40000.
    EXPECT_EQ(Get_Scriptable_Integer(P(freq).Value, 1), 40000);
}

TEST_F(EditDialog, TextThatIsNoNumberFallsBackToTheLastValidNumberOfTheField)
{
    // Before any valid number: the previous value; after one: that number.
    struct Case {
        const char *text;
        const char *shown;
    } cases[] = {{".", "10.00"}, {"20", "20.00"}, {".", "20.00"}, {"", "20.00"},
                 {"999999", "400.00"}, {"-", "20.00"}, {"7.5", "7.50"}, {"-.", "7.50"}};
    Open(freq);
    QLineEdit *edit = dialog.Value_Edit();
    for (const Case &c : cases) {
        edit->setText(QString::fromLatin1(c.text));
        Leave(edit);
        EXPECT_EQ(edit->text(), c.shown) << "'" << c.text << "'";
    }
    // A new dialog starts again from the previous value.
    Open(freq);
    dialog.Value_Edit()->setText(".");
    Leave(dialog.Value_Edit());
    EXPECT_EQ(dialog.Value_Edit()->text(), "10.00");
}

TEST_F(EditDialog, HexadecimalFieldTakesHexLettersAndStoresHex)
{
    Param_Spec s;
    s.Constant = "o1-10";
    s.Name = "Display Selection";
    s.Max = 0xFFFF;
    s.Value = 0x10;
    // DispType 5 makes the field hexadecimal: 0x10 shows as the four digits "0010".
    s.DispType = 5;
    s.EditType = 0; // no list: a text field, read as hexadecimal when saved
    const int32_t hex = Add_Param(s);
    Open(hex);
    QLineEdit *edit = dialog.Value_Edit();
    EXPECT_EQ(edit->text(), "0010");
    edit->clear();
    // 'G' and '-' are refused by the hex filter, so only "1a" remains, and it is saved as 0x1A.
    QTest::keyClicks(edit, "1aG-");
    EXPECT_EQ(edit->text(), "1a");
    dialog.SavePrmButtonClick();
    EXPECT_EQ(Get_Scriptable_Integer(P(hex).Value, 1), 0x1A);
}

TEST_F(EditDialog, RefusedValueKeepsTheDialogOpenWithTheReason)
{
    Param_Spec s;
    s.Constant = "b1-02";
    s.Name = "Run Command Selection";
    s.Max = 5;
    s.Value = 1;
    // Kind 1 with a list: typed values are checked against the list, so 4 is refused even though
    // it is below Max 5.
    s.EditType = 1; // typed, but only list values are valid
    const int32_t i = Add_Param(s);
    Add_Entry(i, 0, "Operator");
    Add_Entry(i, 1, "Terminals");
    Init_Scriptable_Integer(P(i).SelectID, 1);
    Open(i);
    dialog.show();
    dialog.Value_Edit()->setText("4");
    dialog.SavePrmButtonClick();
    EXPECT_FALSE(dialog.Saved);
    // A refusal keeps the dialog open, shows the reason and leaves the stored value alone; a later
    // valid save clears the reason and closes the dialog.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Refusal_Text(), "The value is not in the selection list.");
    EXPECT_EQ(Get_Scriptable_Integer(P(i).Value, 1), 1);
    dialog.Value_Edit()->setText("0");
    dialog.SavePrmButtonClick();
    EXPECT_TRUE(dialog.Saved);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.Refusal_Text(), "");
    EXPECT_EQ(Get_Scriptable_Integer(P(i).Value, 1), 0);

    // A text that is no number, saved from the field, becomes the previous
    // value when the field is left, and that is what is saved.
    Open(i);
    dialog.show();
    dialog.Value_Edit()->setFocus();
    dialog.Value_Edit()->setText("-");
    const int32_t previous = Get_Scriptable_Integer(P(i).PrevVal, 1);
    // The save click makes the field lose focus first, so "-" is replaced by PrevVal before that
    // value is stored.
    dialog.SavePrmButtonClick();
    EXPECT_EQ(dialog.Value_Edit()->text(), QString::number(previous));
    EXPECT_TRUE(dialog.Saved);
    EXPECT_EQ(Get_Scriptable_Integer(P(i).Value, 1), previous);
}

// A selection list without entries (the drive data names a list that has no
// rows): nothing to choose from, so the value is typed and any value within
// the limits is saved, whether the parameter is a list kind or not.
TEST_F(EditDialog, EmptySelectionListTakesAnyValueWithinTheLimits)
{
    // Runs for a list kind, its mod-1000 form and a plain kind; with Count 0, each is expected to
    // give a text field.
    for (const int32_t editType : {2, 1002, 0}) {
        SCOPED_TRACE(editType);
        Param_Spec s;
        s.Constant = "b1-03";
        s.Name = "Stopping Method Selection";
        s.Max = 2;
        s.Value = 1;
        s.EditType = editType;
        const int32_t i = Add_Param(s);
        Init_Scriptable_Integer(P(i).SelectID, 1);
        Init_Scriptable_Integer(P(i).Selection.Count, 0);
        Open(i);
        dialog.show();
        ASSERT_NE(dialog.Value_Edit(), nullptr);
        EXPECT_EQ(dialog.Value_Edit()->text(), "1");
        // No unit is set, so the label starts with a space before the range.
        EXPECT_EQ(dialog.Value_Label()->text(), " (0 - 2)");
        dialog.SavePrmButtonClick();
        EXPECT_TRUE(dialog.Saved);
        EXPECT_EQ(dialog.Refusal_Text(), "");
        // Both limits, 0 and 2, are saved even though no list entry exists.
        for (const auto &[typed, saved] : std::vector<std::pair<QString, int32_t>>{{"0", 0}, {"2", 2}}) {
            Open(i);
            dialog.show();
            dialog.Value_Edit()->setText(typed);
            dialog.SavePrmButtonClick();
            EXPECT_TRUE(dialog.Saved) << typed.toStdString();
            EXPECT_EQ(Get_Scriptable_Integer(P(i).Value, 1), saved);
        }
        dialog.close();
    }
}

TEST_F(EditDialog, OpenListKeepsAValueOutsideItAndStoresATypedNumber)
{
    Param_Spec s;
    s.Constant = "H3-02";
    s.Name = "Terminal A1 Function";
    s.Max = 100;
    s.Value = 77; // outside the list
    s.EditType = 2;
    const int32_t i = Add_Param(s);
    Add_Entry(i, 0, "Frequency Bias");
    Add_Entry(i, 2, "Auxiliary Reference");
    Init_Scriptable_Integer(P(i).SelectID, 1);
    P(i).Selection.ValuesOutsideList = 1;
    Open(i);
    // A value outside the list shows and is saved unchanged.
    dialog.show();
    // The combo shows 77 as its text even though no entry has that value, and saving keeps 77
    // unchanged.
    EXPECT_EQ(dialog.Value_Combo()->currentText(), "77");
    dialog.SavePrmButtonClick();
    EXPECT_TRUE(dialog.Saved);
    EXPECT_EQ(dialog.Refusal_Text(), "");
    EXPECT_EQ(Get_Scriptable_Integer(P(i).Value, 1), 77);
    Open(i);
    dialog.Value_Combo()->setEditText("55");
    // Save_Field_Data returns 0 when the combo's value is stored.
    EXPECT_EQ(dialog.Save_Field_Data(1, i), 0);
    EXPECT_EQ(Get_Scriptable_Integer(P(i).Value, 1), 55);
    // a chosen item is stored by its value
    dialog.Value_Combo()->setCurrentIndex(1);
    EXPECT_EQ(dialog.Save_Field_Data(1, i), 0);
    EXPECT_EQ(Get_Scriptable_Integer(P(i).Value, 1), 2);
}

TEST_F(EditDialog, WriteListHasTheEditedParameterOnceAndFirst)
{
    Param_Spec s;
    s.Constant = "A1-02";
    s.Name = "Control Method";
    s.FixedId = 1;
    s.Max = 3;
    const int32_t method = Add_Param(s);
    s = Param_Spec();
    s.Constant = "E1-04";
    const int32_t changed = Add_Param(s);
    s.Constant = "E1-05";
    const int32_t readOnly = Add_Param(s);
    Init_Scriptable_Integer(P(readOnly).DisplayFlag, 2);
    s.Constant = "E1-06";
    s.ControlDisp = "0444";
    const int32_t otherMethod = Add_Param(s);
    s.Constant = "E1-07";
    s.ControlDisp = "4444";
    const int32_t untouched = Add_Param(s);
    // Four rows are marked changed, yet only two are expected in the list: the read-only one
    // (DisplayFlag 2) and the one with ControlDisp "0444" are left out, and the untouched row is
    // not changed at all.
    for (int32_t i : {method, changed, readOnly, otherMethod})
        P(i).RowChanged = 1;
    P(untouched).RowChanged = 0;

    const auto list = Build_Write_List(Drive(), method);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Index, method);
    // Only the control method entry carries Enter 1.
    EXPECT_EQ(list[0].Enter, 1) << "the control method is followed by the enter command";
    EXPECT_EQ(list[1].Index, changed);
    EXPECT_EQ(list[1].Enter, 0);
    // When another parameter is the edited one, it comes first with Enter 0.
    EXPECT_EQ(Build_Write_List(Drive(), changed).front().Enter, 0);

    // "Write to Drive": the value is saved, then the list goes to the drive.
    for (int32_t i = 1; i <= Drive().ParameterCount; ++i)
        P(i).RowChanged = 0;
    std::vector<Write_List_Item> sent;
    // The hook stands in for the drive write and reports success only for slot 1, so the dialog is
    // expected to mark Written.
    Write_Drive_Parameters_Hook = [&](int32_t slot, const std::vector<Write_List_Item> &list) {
        sent = list;
        return slot == 1;
    };
    Open(freq);
    dialog.Value_Edit()->setText("20");
    dialog.WriteToDriveClick();
    Write_Drive_Parameters_Hook = nullptr;
    EXPECT_TRUE(dialog.Saved);
    EXPECT_TRUE(dialog.Written);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Index, freq);
    // "20" is saved as 2000 before the list is sent.
    EXPECT_EQ(Get_Scriptable_Integer(P(freq).Value, 1), 2000);
    EXPECT_TRUE(dialog.CancelButton()->isEnabled());
}

TEST_F(EditDialog, ButtonsByOnlineStateAndOption)
{
    Open(freq);
    dialog.show();
    EXPECT_TRUE(dialog.SavePrmButton()->isVisible());
    EXPECT_FALSE(dialog.WriteToDrive()->isVisible());
    dialog.hide();
    // Going online swaps Save for Write to Drive; Write sits at x 409 when it is alone and at x
    // 208 when both buttons are shown.
    Drive().CommSetup.Online = 1;
    dialog.show();
    EXPECT_FALSE(dialog.SavePrmButton()->isVisible());
    EXPECT_TRUE(dialog.WriteToDrive()->isVisible());
    EXPECT_EQ(dialog.WriteToDrive()->x(), 409);
    dialog.hide();

    TPSetup options;
    // The global options are pointed at this local object and reset to null before it goes out of
    // scope, so no dangling pointer outlives the test.
    PSetup = &options;
    options.Two_Save_Buttons = true;
    dialog.show();
    EXPECT_TRUE(dialog.SavePrmButton()->isVisible());
    EXPECT_TRUE(dialog.WriteToDrive()->isVisible());
    EXPECT_EQ(dialog.WriteToDrive()->x(), 208);
    dialog.hide();
    PSetup = nullptr;
}

TEST_F(EditDialog, InitializationDialogRefusesTheFirstEntry)
{
    Param_Spec s;
    s.Constant = "A1-03";
    s.Name = "Initialize Parameters";
    s.Max = 5550;
    s.EditType = 6;
    const int32_t init = Add_Param(s);
    Add_Entry(init, 0, "No Initialization");
    Add_Entry(init, 2220, "2-Wire Initialization");
    Add_Entry(init, 3330, "3-Wire Initialization");
    Init_Scriptable_Integer(P(init).SelectID, 1);
    Drive().SelectedParameter = init;
    TADVPRM adv;
    adv.FillControls(1, Drive());
    EXPECT_EQ(adv.windowTitle(), "Initialize Drive (Online)");
    ASSERT_NE(adv.Value_Combo(), nullptr);
    // The combo starts on the first entry, and Set stays disabled until another entry is chosen.
    EXPECT_EQ(adv.Value_Combo()->currentIndex(), 0);
    EXPECT_FALSE(adv.SetButton()->isEnabled());
    // Entry 2 is "3-Wire Initialization", so SelectedValue is its value 3330.
    adv.Value_Combo()->setCurrentIndex(2);
    EXPECT_TRUE(adv.SetButton()->isEnabled());
    adv.SetButtonClick();
    EXPECT_TRUE(adv.SetPressed);
    EXPECT_EQ(adv.SelectedValue, 3330);
    EXPECT_EQ(Get_Scriptable_Integer(P(init).Value, 1), 0) << "the dialog stores nothing itself";
}

TEST_F(EditDialog, ReturnMovesToSaveAndReturnAgainSaves)
{
    Open(freq);
    Show_Active(&dialog);
    ASSERT_EQ(QApplication::focusWidget(), dialog.Value_Edit());
    dialog.Value_Edit()->selectAll();
    QTest::keyClicks(dialog.Value_Edit(), "12.5");
    Key(&dialog, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialog.SavePrmButton()) << "the first Return leaves the field";
    EXPECT_TRUE(dialog.isVisible());
    Key(&dialog, Qt::Key_Return);
    // The first Return only moves the focus; the second presses the focused save button, which
    // stores 12.5 as 1250 and closes.
    EXPECT_FALSE(dialog.isVisible()) << "the second Return presses the focused save button";
    EXPECT_TRUE(dialog.Saved);
    EXPECT_EQ(Get_Scriptable_Integer(P(freq).Value, 1), 1250);

    // A fixed list: the same two Returns.
    Param_Spec s;
    s.Constant = "b1-01";
    s.Max = 3;
    s.Value = 1;
    s.EditType = 2;
    const int32_t list = Add_Param(s);
    Add_Entry(list, 0, "Operator");
    Add_Entry(list, 1, "Terminals");
    Init_Scriptable_Integer(P(list).SelectID, 1);
    Open(list);
    Show_Active(&dialog);
    ASSERT_EQ(QApplication::focusWidget(), dialog.Value_Combo());
    // Choosing entry 0 stores the value 0 after the same two Returns.
    dialog.Value_Combo()->setCurrentIndex(0);
    Key(&dialog, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialog.SavePrmButton());
    Key(&dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Get_Scriptable_Integer(P(list).Value, 1), 0);

    // Escape cancels and stores nothing.
    Open(freq);
    EXPECT_EQ(Key_Result(&dialog, dialog.Value_Edit(), Qt::Key_Escape), QDialog::Rejected);
    // 1250 is the value saved earlier in this test, so Escape changed nothing.
    EXPECT_EQ(Get_Scriptable_Integer(P(freq).Value, 1), 1250);
}

TEST_F(EditDialog, TabGoesFromTheValueThroughTheButtonsAndBack)
{
    // Help is replaced by a no-op hook, so reaching Help in the chain opens nothing.
    dialog.Help_Hook = [](const QString &) {};
    Open(freq);
    Show_Active(&dialog);
    ASSERT_EQ(QApplication::focusWidget(), dialog.Value_Edit());
    const QList<QWidget *> chain = Tab_Chain(&dialog);
    ASSERT_GE(chain.size(), 2);
    EXPECT_EQ(chain.first(), dialog.SavePrmButton());
    EXPECT_EQ(chain.at(1), dialog.CancelButton());
    // The chain holds Save, Cancel and one more stop, and after the walk the focus is back on the
    // value field.
    EXPECT_EQ(chain.size(), 3) << "the value, its save button, Cancel and Help: nothing else";
    EXPECT_EQ(QApplication::focusWidget(), dialog.Value_Edit()) << "Tab comes back to the value";
}
