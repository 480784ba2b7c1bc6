/*
 * Provides a dialog that edits one drive parameter and either saves it or also writes it to the
 * drive, plus key filters and the list of parameters to write. FillControls builds the page for
 * drive.SelectedParameter as a text field or a list. The eventFilter lets typed keys through,
 * swallows them or turns Return into a move to the visible save button, and checks the value when
 * the field is left. Both buttons first convert the focused field, then save through SaveControls,
 * which returns 0 for a stored value or 1 to 3 for a refusal shown in RefusalLabel. WriteToDrive
 * also writes Build_Write_List through Write_Drive_Parameters_Hook. Saved and Written tell the
 * caller the outcome and are reset on each showing.
 */
#include "PRMGRP2.h"

#include "EditSupport.h"
#include "WindowConventions.h"
#include "ui_TGroupPRM2.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

TGroupPRM2 *GroupPRM2 = nullptr;
// With no hook set, a write counts as not done and Written stays false.
TDriveWriter Write_Drive_Parameters_Hook;

TGroupPRM2 *Group_Edit_Dialog()
{
    if (!GroupPRM2)
        GroupPRM2 = new TGroupPRM2();
    return GroupPRM2;
}

TKeyVerdict Keylock_Verdict(QChar key)
{
    // Either line end counts as Return. For example, '5', '-' and '.' pass, 'e' is swallowed and
    // '\r' gives Enter.
    if (key == QLatin1Char('\r') || key == QLatin1Char('\n'))
        return TKeyVerdict::Enter;
    if (key == QLatin1Char('\b') || key == QLatin1Char('-') || key == QLatin1Char('.')
        || (key >= QLatin1Char('0') && key <= QLatin1Char('9')))
        return TKeyVerdict::Pass;
    return TKeyVerdict::Swallow;
}

TKeyVerdict Keylock_Hex_Verdict(QChar key)
{
    if (key == QLatin1Char('\r') || key == QLatin1Char('\n'))
        return TKeyVerdict::Enter;
    // Only backspace, digits and A-F in either case pass; '-' and '.' are swallowed here.
    if (key == QLatin1Char('\b') || (key >= QLatin1Char('0') && key <= QLatin1Char('9'))
        || (key >= QLatin1Char('A') && key <= QLatin1Char('F')) || (key >= QLatin1Char('a') && key <= QLatin1Char('f')))
        return TKeyVerdict::Pass;
    return TKeyVerdict::Swallow;
}

std::vector<Write_List_Item> Build_Write_List(const Drive_Prm_Array &drive, int32_t edited)
{
    std::vector<Write_List_Item> list;
    const PRM_Rec *p = drive.Parameter(edited);
    if (!p)
        return list;
    // The edited parameter always comes first. Its flag is 1 only when fixed_id is 1, 40 or 50.
    const bool enter = p->fixed_id == 1 || p->fixed_id == 40 || p->fixed_id == 50;
    list.push_back({edited, static_cast<uint8_t>(enter ? 1 : 0)});
    // Parameters are indexed from 1 up to and including ParameterCount. The edited one is skipped
    // because it is already first.
    for (int32_t i = 1; i <= drive.ParameterCount; ++i) {
        const PRM_Rec *q = drive.Parameters[i];
        // Leaves out empty slots, unavailable parameters and those without RowChanged. It also
        // leaves out parameters whose DisplayFlag is 2 or that are not shown at the drive's
        // control method.
        if (!q || i == edited || !q->Available || !q->RowChanged)
            continue;
        if (Get_Scriptable_Integer(q->DisplayFlag, 1) == 2)
            continue;
        if (!Shown_At_Control_Method(drive, *q))
            continue;
        // The rest follow in rising index. For example, with 5 edited (fixed_id 40) and 2 and 7
        // changed, the list is {5,1}, {2,0}, {7,0}.
        list.push_back({i, 0});
    }
    return list;
}

// ---------------------------------------------------------------------------
TGroupPRM2::TGroupPRM2(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TGroupPRM2>())
{
    ui->setupUi(this);
    Prepare_Edit_Dialog(this, {ui->FontLabel, ui->FontCombo, ui->FontEdit});
    // Starts with no refusal text.
    ui->RefusalLabel->clear();
    PrmIndex = 1;
    connect(ui->SavePrmButton, &QPushButton::clicked, this, &TGroupPRM2::SavePrmButtonClick);
    connect(ui->WriteToDrive, &QPushButton::clicked, this, &TGroupPRM2::WriteToDriveClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &TGroupPRM2::CancelButtonClick);
    connect(ui->Help_Button, &QPushButton::clicked, this, &TGroupPRM2::Help_ButtonClick);
    // Return in the value field moves on to the save button (below); Return
    // on a button presses it.
    Set_Dialog_Keys(this, nullptr, {ui->CancelButton});
    // The one page's tab is no stop of its own.
    ui->ParameterTabs->tabBar()->setFocusPolicy(Qt::NoFocus);
}

TGroupPRM2::~TGroupPRM2()
{
    // Hands over the drive, index and controls that the last FillControls left behind.
    Forget_Edit_Links(drive_, PrmIndex, edit_, combo_, extLabel_);
}

QPushButton *TGroupPRM2::SavePrmButton() const { return ui->SavePrmButton; }
QPushButton *TGroupPRM2::WriteToDrive() const { return ui->WriteToDrive; }
QPushButton *TGroupPRM2::CancelButton() const { return ui->CancelButton; }
QTabWidget *TGroupPRM2::ParameterTabs() const { return ui->ParameterTabs; }
QString TGroupPRM2::Refusal_Text() const { return ui->RefusalLabel->text(); }

PRM_Rec *TGroupPRM2::Parameter() const
{
    // Null before the first fill or for an index the drive does not have.
    return drive_ ? drive_->Parameter(PrmIndex) : nullptr;
}

int TGroupPRM2::Kind() const
{
    const PRM_Rec *p = Parameter();
    // Returns 0 without a parameter; otherwise the last three digits of EditType, e.g. 2003 gives
    // 3.
    return p ? p->EditType % 1000 : 0;
}

void TGroupPRM2::Clear_Page()
{
    // The name label belongs to the page being cleared; FillControls sets it again.
    nameLabel_ = nullptr;
    Clear_Edit_Page(ui->ParameterTabs, drive_, PrmIndex, edit_, combo_, extLabel_);
}

void TGroupPRM2::FillControls(int32_t slot, Drive_Prm_Array &drive)
{
    DriveSlot = slot;
    // Cleared before the slot check, so a refusal from an earlier fill never shows over a new
    // page.
    ui->RefusalLabel->clear();
    if (!Edit_Slot_Valid(this, slot))
        return;
    // Clears before drive_ and PrmIndex change, so the old page is cleared against the drive and
    // index it was built from.
    Clear_Page();
    drive_ = &drive;
    Set_Caption(this, QStringLiteral("Single Parameter Overview"));
    PrmIndex = drive.SelectedParameter;
    PRM_Rec *p = drive.Parameter(PrmIndex);
    // An unknown index leaves the page empty with Save disabled.
    if (!p) {
        ui->SavePrmButton->setEnabled(false);
        return;
    }
    ui->SavePrmButton->setEnabled(true);

    QWidget *sheet = Build_Edit_Sheet(ui->ParameterTabs, " " + Group_Item_Name(drive, *p));
    nameLabel_ = Build_Name_Label(sheet, ui->FontLabel, *p, PrmIndex);

    const TEditLimits limits = Edit_Limits(slot, PrmIndex);
    const int kind = Kind();
    if (Edit_In_Text_Field(*p, false)) {
        edit_ = Build_Value_Edit(sheet, ui->FontEdit, PrmIndex, 410, 60);
        edit_->installEventFilter(this);
        // The label shows the unit and the range from Edit_Limits, e.g. "rpm (0 - 3000)".
        extLabel_ = Build_Ext_Label(sheet, ui->FontLabel, PrmIndex,
                                    Get_Scriptable_String(p->UnitName, 1) + " (" + limits.Minimum + " - "
                                        + limits.Maximum + ")",
                                    edit_->x() + edit_->width() + 5, 28);
        edit_->setEnabled(true);
    } else {
        combo_ = Build_Value_Combo(sheet, ui->FontCombo, PrmIndex, 420, 307);
        // Lists of kinds 2 and 3 are enabled only when Editable is nonzero; other kinds always
        // are.
        combo_->setEnabled(kind == 2 || kind == 3 ? p->Editable != 0 : true);
        // A list that accepts values outside itself takes typed text. The filter watches both the
        // list and its line edit, where the keys and focus changes arrive, and a label below the
        // list states the range.
        if (p->Selection.ValuesOutsideList == 1) {
            combo_->setEditable(true);
            combo_->setInsertPolicy(QComboBox::NoInsert);
            combo_->lineEdit()->installEventFilter(this);
            combo_->installEventFilter(this);
            extLabel_ = Build_Ext_Label(sheet, ui->FontLabel, PrmIndex,
                                        "Select from list or enter value (" + limits.Minimum + " - " + limits.Maximum
                                            + ")",
                                        combo_->x(), combo_->y() + combo_->height() + 5);
        } else {
            combo_->installEventFilter(this); // Return only, as in a field
        }
        // Kept hidden while it is linked and filled, and shown again once the value is in.
        combo_->hide();
    }
    Start_Field_Value(*p, converted_);
    Link_Edit_Controls(*p, edit_, combo_, extLabel_);
    Get_Field_Data(PrmIndex);
    if (combo_)
        combo_->show();
    // The tab takes the caption that the sheet carries as its "Caption" property.
    ui->ParameterTabs->addTab(sheet, sheet->property("Caption").toString());
    ui->ParameterTabs->setCurrentWidget(sheet);
    // Tab goes from the value through the buttons, left to right, and back.
    Set_Tab_Order({edit_ ? static_cast<QWidget *>(edit_) : combo_, ui->WriteToDrive, ui->SavePrmButton,
                   ui->CancelButton, ui->Help_Button});
}

void TGroupPRM2::Get_Field_Data(int32_t index)
{
    PRM_Rec *p = drive_ ? drive_->Parameter(index) : nullptr;
    if (!p)
        return;
    const bool textField = Edit_In_Text_Field(*p, false);
    // A negative result means the working value is not among the list's items.
    const int32_t at = Show_Working_Value(DriveSlot, index, *p, textField, edit_, combo_);
    // A value outside the list stands as typed in an editable list of
    // selection values (not of user parameters), so that it shows and a save
    // keeps it.
    const int kind = p->EditType % 1000;
    if (!textField && combo_ && at < 0 && kind != 3 && combo_->isEditable())
        combo_->setEditText(Working_Value_Text(DriveSlot, index));
}

void TGroupPRM2::CheckRange(QLineEdit *edit)
{
    Check_Field_Range(edit, drive_, DriveSlot, converted_);
}

void TGroupPRM2::CheckRange_ComboEdit(QComboBox *combo)
{
    if (!combo)
        return;
    // The list carries its parameter index in its "Tag" property.
    const int32_t index = combo->property("Tag").toInt();
    // Without a drive or with an unknown index, the list shows "ERROR" on red.
    if (!drive_ || !drive_->Parameter(index)) {
        combo->setEditText(QStringLiteral("ERROR"));
        combo->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0);"));
        return;
    }
    QString text = combo->currentText();
    double number = 0;
    // Only text that reads as a decimal is converted and written back. For example, "12.5" is
    // converted, while an item text such as "Fast" stays as it is.
    if (!Read_Decimal(text, number))
        return; // an item of the list stays as it is
    Convert_Field_Text(DriveSlot, index, text, converted_);
    combo->setEditText(text);
}

int32_t TGroupPRM2::Save_Field_Data(int32_t slot, int32_t index)
{
    // Reset on every save, so the flag speaks only of this attempt. Returning -1 without it means
    // there was no parameter or no list.
    lastTextNotNumber_ = false;
    PRM_Rec *p = drive_ ? drive_->Parameter(index) : nullptr;
    if (!p)
        return -1;
    Drive_Prm_Array &drive = *drive_;
    const int kind = p->EditType % 1000;
    // DispType ending in 5 (e.g. 1005) marks a hexadecimal parameter.
    const bool hex = Get_Scriptable_Integer(p->DispType, 1) % 1000 == 5;
    double number = 0;
    if (Edit_In_Text_Field(*p, false)) {
        // A hexadecimal parameter's field holds hexadecimal text whatever its kind.
        const QString text = edit_ ? edit_->text() : QString();
        // Text that is not a number is refused with -1 and the flag set, which Show_Refusal turns
        // into its own message.
        if (!(hex ? Read_Hexadecimal(text, number) : Read_Decimal(text, number))) {
            lastTextNotNumber_ = true;
            return -1;
        }
        return Store_Scaled(slot, drive, index, number);
    }
    if (!combo_)
        return -1;
    // A number typed into an editable list is stored as typed; a chosen item
    // is stored by its value.
    if (combo_->isEditable() && Read_Decimal(combo_->currentText(), number))
        return Store_Scaled(slot, drive, index, number);
    // A kind-3 list is stored by Store_User_Combo; every other list by Store_List_Combo.
    if (kind == 3)
        return Store_User_Combo(slot, drive, index);
    return Store_List_Combo(slot, drive, index);
}

int32_t TGroupPRM2::SaveControls(int32_t slot)
{
    const int32_t result = Save_Field_Data(slot, PrmIndex);
    // Saved is true only for 0, so a refused value leaves it false.
    Saved = result == 0;
    return result;
}

void TGroupPRM2::Show_Refusal(int32_t result, bool notANumber)
{
    const PRM_Rec *p = Parameter();
    const TEditLimits limits = Edit_Limits(DriveSlot, PrmIndex);
    const QString unit = p ? Get_Scriptable_String(p->UnitName, 1) : QString();
    // The unit comes with a leading space, so the message reads e.g. "(3000 rpm)", or "(3000)"
    // with no unit.
    const QString withUnit = unit.isEmpty() ? QString() : " " + unit;
    QString text;
    // Not a number takes precedence over the result code. Codes other than 1 to 3 leave the label
    // empty.
    if (notANumber)
        text = QStringLiteral("The value entered is not a number.");
    else if (result == 1)
        text = "The value is below the minimum (" + limits.Minimum + withUnit + ").";
    else if (result == 2)
        text = "The value is above the maximum (" + limits.Maximum + withUnit + ").";
    else if (result == 3)
        text = QStringLiteral("The value is not in the selection list.");
    ui->RefusalLabel->setText(text);
}

// A field keeps its text until it is left; a button pressed by its shortcut
// does not take the focus, so the field is converted here first.
void TGroupPRM2::Leave_Focused_Field()
{
    QWidget *f = focusWidget();
    // Only the focused control is converted; the other one already was when it lost focus.
    if (edit_ && f == edit_)
        CheckRange(edit_);
    else if (combo_ && combo_->isEditable() && (f == combo_ || f == combo_->lineEdit()))
        CheckRange_ComboEdit(combo_);
}

void TGroupPRM2::SavePrmButtonClick()
{
    Leave_Focused_Field();
    const int32_t result = SaveControls(DriveSlot);
    // Closes the dialog on 0 and on any code other than 1 to 3 when the text was a number, so a -1
    // for a missing parameter also closes it. A refused value keeps the dialog open with its
    // reason.
    if (result == 0 || (result != 1 && result != 2 && result != 3 && !lastTextNotNumber_)) {
        ui->RefusalLabel->clear();
        accept();
        return;
    }
    Show_Refusal(result, lastTextNotNumber_);
}

void TGroupPRM2::WriteToDriveClick()
{
    Leave_Focused_Field();
    // The buttons stay disabled while the save and the hook run, and are enabled again whatever
    // the outcome.
    ui->CancelButton->setEnabled(false);
    ui->SavePrmButton->setEnabled(false);
    ui->WriteToDrive->setEnabled(false);
    const int32_t result = SaveControls(DriveSlot);
    // Emptied first, so after a refused save the list is empty and the hook is not called.
    writeList_.clear();
    if (result == 0 && drive_) {
        writeList_ = Build_Write_List(*drive_, PrmIndex);
        // Written changes only after a stored value. It then holds the hook's answer, or false
        // when no hook is set.
        Written = Write_Drive_Parameters_Hook ? Write_Drive_Parameters_Hook(DriveSlot, writeList_) : false;
    }
    ui->CancelButton->setEnabled(true);
    ui->SavePrmButton->setEnabled(true);
    ui->WriteToDrive->setEnabled(true);
    // A write the hook reports as failed still closes the dialog; Written tells the caller.
    if (result == 1 || result == 2 || result == 3 || lastTextNotNumber_) {
        Show_Refusal(result, lastTextNotNumber_);
        return;
    }
    ui->RefusalLabel->clear();
    accept();
}

void TGroupPRM2::CancelButtonClick()
{
    reject();
}

void TGroupPRM2::Help_ButtonClick()
{
    Edit_Help(Help_Hook);
}

void TGroupPRM2::Show_Save_Buttons()
{
    const bool online = drive_ && drive_->CommSetup.Online != 0;
    const bool both = online && Two_Save_Buttons_Option();
    // Offline, only the save button shows. Online, the write button shows at x 409 alone, or at
    // 208 when both buttons are wanted.
    if (online)
        ui->WriteToDrive->move(both ? 208 : 409, ui->WriteToDrive->y());
    ui->WriteToDrive->setVisible(online);
    ui->SavePrmButton->setVisible(!online || both);
}

void TGroupPRM2::showEvent(QShowEvent *event)
{
    // Reset on each showing, so flags from an earlier showing are not read again.
    Written = false;
    Saved = false;
    ui->RefusalLabel->clear();
    Show_Save_Buttons();
    ui->Help_Button->setEnabled(static_cast<bool>(Help_Hook));
    // Centred on Owner only when one is set.
    if (Owner)
        Centre_Window(this, Owner);
    QDialog::showEvent(event);
    // Focus goes to the value control after the base class has shown the dialog.
    if (edit_)
        edit_->setFocus();
    else if (combo_)
        combo_->setFocus();
}

void TGroupPRM2::Enter_Pressed()
{
    // Prefers the save button and falls back to the write button; with both hidden, Return does
    // nothing.
    if (!ui->SavePrmButton->isHidden())
        ui->SavePrmButton->setFocus();
    else if (!ui->WriteToDrive->isHidden())
        ui->WriteToDrive->setFocus();
}

bool TGroupPRM2::eventFilter(QObject *watched, QEvent *event)
{
    const bool onEdit = edit_ && watched == edit_;
    const bool onCombo = combo_ && (watched == combo_ || watched == combo_->lineEdit());
    // Events of other objects go on as usual.
    if (!onEdit && !onCombo)
        return QDialog::eventFilter(watched, event);
    // A fixed list is not converted on leaving and keeps its usual keys; only Return and Enter are
    // taken.
    if (onCombo && !combo_->isEditable()) {
        // A fixed list: Return moves on to the save button like a field.
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Enter_Pressed();
                return true;
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    // Leaving the field or the typed list converts its text at once.
    if (event->type() == QEvent::FocusOut) {
        if (onEdit)
            CheckRange(edit_);
        else
            CheckRange_ComboEdit(combo_);
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const PRM_Rec *p = Parameter();
        // Hexadecimal keys apply only to a text field; a typed list always takes decimal keys.
        const bool hex = onEdit && p && Get_Scriptable_Integer(p->DispType, 1) % 1000 == 5;
        switch (Typed_Key_Verdict(key, hex, onEdit ? edit_ : combo_->lineEdit(), onEdit ? 6 : 0)) {
        case TKeyVerdict::Pass:
            break;
        case TKeyVerdict::Swallow:
            return true;
        // Return is consumed and moves the focus on, so it neither presses a default button nor
        // closes the dialog.
        case TKeyVerdict::Enter:
            Enter_Pressed();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
