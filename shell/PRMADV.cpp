/*
 * Shows a dialog page for one drive parameter and lets the user pick its value. A caller runs
 * FillControls with a slot and drive, and the dialog builds a text field or a list for
 * drive.SelectedParameter. Set stores the chosen list entry's value in SelectedValue, sets
 * SetPressed and accepts the dialog. showEvent clears SetPressed, so after the dialog closes the
 * caller can read both fields for that showing. ADVPRM is a single shared instance that
 * Advanced_Edit_Dialog creates on first use, without a parent.
 */
#include "PRMADV.h"

#include "EditSupport.h"
#include "WindowConventions.h"
#include "ui_TADVPRM.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

TADVPRM *ADVPRM = nullptr;

TADVPRM *Advanced_Edit_Dialog()
{
    // Created once; later calls return the same dialog with whatever page it last built.
    if (!ADVPRM)
        ADVPRM = new TADVPRM();
    return ADVPRM;
}

TADVPRM::TADVPRM(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TADVPRM>())
{
    ui->setupUi(this);
    Prepare_Edit_Dialog(this, {ui->FontLabel, ui->FontCombo, ui->FontEdit});
    Hide_Page_Tabs(ui->ParameterTabs);
    PrmIndex = 1;
    connect(ui->SetButton, &QPushButton::clicked, this, &TADVPRM::SetButtonClick);
    connect(ui->CancelButton, &QPushButton::clicked, this, &TADVPRM::CancelButtonClick);
    connect(ui->Help_Button, &QPushButton::clicked, this, &TADVPRM::Help_ButtonClick);
    Set_Dialog_Keys(this, nullptr, {ui->CancelButton});
}

TADVPRM::~TADVPRM()
{
    // Hands over the drive, index and controls that the last FillControls left behind.
    Forget_Edit_Links(drive_, PrmIndex, edit_, combo_, extLabel_);
}

QPushButton *TADVPRM::SetButton() const { return ui->SetButton; }

void TADVPRM::Clear_Page()
{
    Clear_Edit_Page(ui->ParameterTabs, drive_, PrmIndex, edit_, combo_, extLabel_);
}

void TADVPRM::FillControls(int32_t slot, Drive_Prm_Array &drive)
{
    // DriveSlot is stored even when the slot is refused, and the page stays as it was.
    DriveSlot = slot;
    if (!Edit_Slot_Valid(this, slot))
        return;
    // Clears before drive_ and PrmIndex change, so the old page is cleared against the drive and
    // index it was built from.
    Clear_Page();
    drive_ = &drive;
    Set_Caption(this, QStringLiteral("Initialize Drive (Online)"));
    PrmIndex = drive.SelectedParameter;
    PRM_Rec *p = drive.Parameter(PrmIndex);
    // An unknown index leaves the page empty with Set disabled.
    if (!p) {
        ui->SetButton->setEnabled(false);
        return;
    }
    ui->SetButton->setEnabled(true);
    QWidget *sheet = Build_Edit_Sheet(ui->ParameterTabs, QString());
    Build_Name_Label(sheet, ui->FontLabel, *p, PrmIndex);

    // The last three digits choose the kind, e.g. EditType 1002 gives kind 2.
    const int kind = p->EditType % 1000;
    if (Edit_In_Text_Field(*p, true)) {
        edit_ = Build_Value_Edit(sheet, ui->FontEdit, PrmIndex, 450, 50);
        edit_->installEventFilter(this);
        extLabel_ = Build_Ext_Label(sheet, ui->FontLabel, PrmIndex, Get_Scriptable_String(p->UnitName, 1),
                                    edit_->x() + edit_->width() + 5, 28);
    } else {
        combo_ = Build_Value_Combo(sheet, ui->FontCombo, PrmIndex, 450, 307);
        // Kinds 2, 3 and 6 update Set as the selection moves. Kinds 2 and 6 accept typed values
        // only when ValuesOutsideList is 1, and NoInsert keeps typed text from becoming a list
        // item.
        const bool watched = kind == 2 || kind == 3 || kind == 6;
        if (kind == 2 || kind == 6) {
            combo_->setEditable(p->Selection.ValuesOutsideList == 1);
            if (combo_->isEditable())
                combo_->setInsertPolicy(QComboBox::NoInsert);
        }
        // A kind-3 list is enabled only when Editable is nonzero; every other kind is enabled.
        combo_->setEnabled(kind == 3 ? p->Editable != 0 : true);
        if (watched)
            connect(combo_, &QComboBox::currentIndexChanged, this, &TADVPRM::ComboChanged);
    }
    Start_Field_Value(*p, converted_);
    Link_Edit_Controls(*p, edit_, combo_, extLabel_);
    Get_Field_Data(PrmIndex);
    // Runs once after the value is shown, so Set already matches the item first on display. For
    // example, item 0 leaves Set disabled.
    if (combo_ && (kind == 2 || kind == 6))
        ComboChanged();
    ui->ParameterTabs->addTab(sheet, QString());
    ui->ParameterTabs->setCurrentWidget(sheet);
    // Tab starts at the value control, whichever of the two was built.
    Set_Tab_Order({edit_ ? static_cast<QWidget *>(edit_) : combo_, ui->SetButton, ui->CancelButton, ui->Help_Button});
}

void TADVPRM::Get_Field_Data(int32_t index)
{
    PRM_Rec *p = drive_ ? drive_->Parameter(index) : nullptr;
    if (p)
        Show_Working_Value(DriveSlot, index, *p, Edit_In_Text_Field(*p, true), edit_, combo_);
}

void TADVPRM::Save_Field_Data(int32_t index)
{
    PRM_Rec *p = drive_ ? drive_->Parameter(index) : nullptr;
    // Only kinds 2 and 6 with a list set SelectedValue; otherwise it keeps its earlier value.
    if (!p || !combo_)
        return;
    const int kind = p->EditType % 1000;
    if (kind != 2 && kind != 6)
        return;
    // The chosen item carries the value of its selection entry; the item's
    // position need not be the entry's, as the list offers only the entries
    // the drive shows.
    const QVariant value = combo_->currentData();
    // Text typed into an editable list is not read here; only the current item's data counts. The
    // value is cut to 16 bits, e.g. 70000 becomes 4464.
    if (combo_->currentIndex() >= 0 && value.isValid())
        SelectedValue = static_cast<uint16_t>(value.toInt() & 0xFFFF);
}

void TADVPRM::CheckRange(QLineEdit *edit)
{
    Check_Field_Range(edit, drive_, DriveSlot, converted_);
}

void TADVPRM::ComboChanged()
{
    // Index 0 is the list entry that cannot be chosen, so Set is disabled on it.
    if (combo_)
        ui->SetButton->setEnabled(combo_->currentIndex() != 0);
}

void TADVPRM::SetButtonClick()
{
    // Saves before accept, so SelectedValue is ready once the dialog reports it was accepted.
    Save_Field_Data(PrmIndex);
    SetPressed = true;
    accept();
}

void TADVPRM::CancelButtonClick()
{
    reject();
}

void TADVPRM::Help_ButtonClick()
{
    Edit_Help(Help_Hook);
}

void TADVPRM::showEvent(QShowEvent *event)
{
    // Cleared on each showing, so a Cancel after an earlier Set is not read as Set.
    SetPressed = false;
    // Help works only when a hook is set.
    ui->Help_Button->setEnabled(static_cast<bool>(Help_Hook));
    Centre_Window(this, nullptr);
    QDialog::showEvent(event);
}

bool TADVPRM::eventFilter(QObject *watched, QEvent *event)
{
    if (edit_ && watched == edit_) {
        // Leaving the field checks its value against the range through Check_Field_Range.
        if (event->type() == QEvent::FocusOut) {
            CheckRange(edit_);
        } else if (event->type() == QEvent::KeyPress) {
            // Decimal characters only; Enter is swallowed too.
            if (Typed_Key_Verdict(static_cast<QKeyEvent *>(event), false, edit_, 6) != TKeyVerdict::Pass)
                return true;
        }
    }
    // Events of other objects, and any key passed as allowed, go on as usual.
    return QDialog::eventFilter(watched, event);
}
