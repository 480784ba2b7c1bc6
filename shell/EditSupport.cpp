/*
 * Builds and fills the parameter edit dialogs' tab sheet for one parameter: a name label, a text
 * field or list box for the value, and extra labels, each carrying the parameter index in its
 * "Tag" property so handlers that receive only the widget can find the parameter again.
 * Link_Edit_Controls stores the controls in the PRM_Rec, and Forget_Edit_Links or Clear_Edit_Page
 * must drop those links before the pages are deleted, so no record keeps a pointer to a destroyed
 * widget. Showing, converting and storing values are thin wrappers over the parameter core, and
 * Typed_Key_Verdict filters keys typed into value fields.
 */
#include "EditSupport.h"

#include "ParamPresentation.h"
#include "ParamValues.h"
#include "ComboFill.h"
#include "Main.h"
#include "PSetup.h"
#include "WindowConventions.h"

#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

void Edit_Information(QWidget *parent, const QString &text)
{
    TMainform1::Information_Box(parent, QStringLiteral("Information"), text);
}

void Prepare_Edit_Dialog(QDialog *dialog, std::initializer_list<QWidget *> fontTemplates)
{
    // The template widgets stay in the dialog so the built controls can copy their fonts, but they
    // are hidden so they never show.
    Set_Fixed_Dialog(dialog, Caption(dialog), TTitleButtons::Close, dialog->size());
    for (QWidget *w : fontTemplates)
        w->hide();
}

bool Edit_Slot_Valid(QWidget *parent, int32_t slot)
{
    // Slots 1 and 2 are the only drive slots; 0, a negative slot or 3 and above show the message,
    // and the caller must stop on false.
    if (slot >= 1 && slot <= 2)
        return true;
    Edit_Information(parent, QStringLiteral("Invalid drive selection record, parameter edit currently unavailable!"));
    return false;
}

void Edit_Help(const std::function<void(const QString &topic)> &hook)
{
    // An empty std::function would throw bad_function_call when called, so a missing hook simply
    // means no help.
    if (hook)
        hook(QStringLiteral("Edit_Parameters"));
}

QWidget *Build_Edit_Sheet(QTabWidget *tabs, const QString &caption)
{
    auto *sheet = new QWidget(tabs);
    // Every sheet gets the same object name; the caption is not set as tab text here but left to
    // the caller through the property.
    sheet->setObjectName(QStringLiteral("GROUP_1"));
    sheet->setProperty("Caption", caption);
    // 0xFFFCF9 as blue-green-red.
    sheet->setAutoFillBackground(true);
    QPalette pal = sheet->palette();
    // QColor takes red first, so the bytes of the blue-green-red value are given in reverse order.
    pal.setColor(QPalette::Window, QColor(0xF9, 0xFC, 0xFF));
    sheet->setPalette(pal);
    return sheet;
}

QString Group_Item_Name(const Drive_Prm_Array &drive, const PRM_Rec &p)
{
    // GroupItem is tried first and GroupID only when that entry is null; when both are null the
    // name is empty.
    if (const Parameter_Group_Item *item = drive.GroupItems[p.GroupItem])
        return item->Name;
    if (const Parameter_Group_Item *item = drive.GroupItems[p.GroupID])
        return item->Name;
    return QString();
}

QLabel *Build_Name_Label(QWidget *sheet, const QLabel *fontTemplate, const PRM_Rec &p, int32_t index)
{
    auto *label = new QLabel(sheet);
    label->setObjectName("Label_" + QString::number(index));
    label->setFont(fontTemplate->font());
    label->setStyleSheet(QStringLiteral("color: black;"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(p.Constant + " " + p.ParamName);
    // The fixed width of 400 decides where the name wraps, and a height of two template lines
    // leaves room for a name wrapped once.
    label->setGeometry(8, 28, 400, 2 * fontTemplate->sizeHint().height());
    // The index in Tag is what Check_Field_Range and similar handlers read back to find the
    // parameter.
    label->setProperty("Tag", index);
    return label;
}

QLineEdit *Build_Value_Edit(QWidget *sheet, const QLabel *fontTemplate, int32_t index, int left, int width)
{
    auto *edit = new QLineEdit(sheet);
    edit->setObjectName("Edt_" + QString::number(index));
    edit->setFont(fontTemplate->font());
    edit->setStyleSheet(QStringLiteral("background-color: white;"));
    // The natural height of the font is kept, and top 25 puts the field level with the name label
    // at 28.
    edit->setGeometry(left, 25, width, edit->sizeHint().height());
    edit->setProperty("Tag", index);
    return edit;
}

QComboBox *Build_Value_Combo(QWidget *sheet, const QLabel *fontTemplate, int32_t index, int left, int width)
{
    auto *combo = new QComboBox(sheet);
    combo->setObjectName("Cmb_" + QString::number(index));
    combo->setFont(fontTemplate->font());
    combo->setGeometry(left, 25, width, combo->sizeHint().height());
    // Up to 20 entries show before the drop-down list scrolls.
    combo->setMaxVisibleItems(20);
    combo->setProperty("Tag", index);
    return combo;
}

void Forget_Edit_Links(const Drive_Prm_Array *drive, int32_t index, const QObject *edit, const QObject *combo,
                       const QObject *label)
{
    // The record is looked up again from the drive; a null drive or an unknown index leaves
    // nothing to clear.
    PRM_Rec *p = drive ? drive->Parameter(index) : nullptr;
    if (!p)
        return;
    // Each link is cleared only when it points at the control being destroyed, so a link already
    // moved to another control stays intact.
    if (p->EditText && p->EditText == edit)
        p->EditText = nullptr;
    if (p->EditCombo && p->EditCombo == combo)
        p->EditCombo = nullptr;
    if (p->EditLabel && p->EditLabel == label)
        p->EditLabel = nullptr;
}

void Clear_Edit_Pages(QTabWidget *tabs)
{
    while (tabs->count() > 0) {
        QWidget *page = tabs->widget(0);
        tabs->removeTab(0);
        // Deleting the page deletes its child controls through Qt's parent ownership, which is why
        // the parameter links must be cleared before this.
        delete page; // its controls with it
    }
}

void Clear_Edit_Page(QTabWidget *tabs, const Drive_Prm_Array *drive, int32_t index, QLineEdit *&edit,
                     QComboBox *&combo, QLabel *&label)
{
    // No parameter keeps a link to a control that is destroyed here.
    Forget_Edit_Links(drive, index, edit, combo, label);
    // The pointers are taken by reference so the caller's own members are reset too and cannot
    // dangle once the pages are gone.
    edit = nullptr;
    combo = nullptr;
    label = nullptr;
    Clear_Edit_Pages(tabs);
}

void Link_Edit_Controls(PRM_Rec &p, QLineEdit *edit, QComboBox *combo, QLabel *label)
{
    p.EditText = edit;
    p.EditCombo = combo;
    p.EditLabel = label;
}

bool Edit_In_Text_Field(const PRM_Rec &p, bool listKind6)
{
    // Only the last three digits give the edit kind, e.g. 2003 % 1000 = 3, the user-parameter
    // list.
    const int kind = p.EditType % 1000;
    if (kind == 1)
        return true;
    // Kind 3 always uses a list; kinds 2 and 6 use one without question only when listKind6 is
    // set.
    if (kind == 3 || (listKind6 && (kind == 2 || kind == 6)))
        return false;
    // A selection list without entries offers nothing to choose (an empty
    // list would refuse every value): the value is typed, and any value
    // within the limits is taken.
    const bool listed = kind == 2 || Get_Scriptable_Integer(p.SelectID, 1) >= 1;
    // Example: kind 2 with Selection.Count 0 gives listed true but a count below 1, so true
    // (typed); kind 5 with SelectID 0 gives listed false, so also true.
    return !listed || Get_Scriptable_Integer(p.Selection.Count, 1) < 1;
}

int32_t Show_Working_Value(int32_t slot, int32_t index, const PRM_Rec &p, bool textField, QLineEdit *edit,
                           QComboBox *combo)
{
    if (textField) {
        if (edit)
            edit->setText(Working_Value_Text(slot, index));
        return -1;
    }
    if (!combo)
        return -1;
    // Both fill functions return the position of the working value's item in the list they just
    // filled.
    const int32_t at = p.EditType % 1000 == 3 ? Fill_User_Combo(slot, index, combo) : Fill_List_Combo(slot, index, combo);
    // A negative position clears the choice, so no item from an earlier filling stays selected.
    combo->setCurrentIndex(at >= 0 ? at : -1);
    return at;
}

QLabel *Build_Ext_Label(QWidget *sheet, const QLabel *fontTemplate, int32_t index, const QString &text, int x, int y)
{
    auto *label = new QLabel(sheet);
    label->setObjectName("Ext_" + QString::number(index));
    label->setFont(fontTemplate->font());
    label->setStyleSheet(QStringLiteral("color: black;"));
    label->setText(text);
    // The label is sized to its text first, so x, y is its top-left corner.
    label->adjustSize();
    label->move(x, y);
    label->setProperty("Tag", index);
    return label;
}

void Check_Field_Range(QLineEdit *edit, const Drive_Prm_Array *drive, int32_t slot, TScriptableInteger &target)
{
    if (!edit)
        return;
    const int32_t index = edit->property("Tag").toInt();
    if (!drive || !drive->Parameter(index)) {
        // Without a drive or a known parameter, the field is marked and target is left untouched.
        edit->setText(QStringLiteral("ERROR"));
        edit->setStyleSheet(QStringLiteral("background-color: rgb(255, 0, 0);"));
        return;
    }
    QString text = edit->text();
    // A text that is no number falls back to the last valid number of the
    // field (target), not to the parameter's previous value: the dialog
    // keeps what the user typed before.
    if (Convert_Field_Text(slot, index, text, target) == SET_NO_PARAMETER)
        text = Value_Text(slot, index, target.Committed);
    // The text is written back in every case, because the conversion may rewrite it, e.g. to the
    // nearer limit.
    edit->setText(text);
}

void Start_Field_Value(const PRM_Rec &p, TScriptableInteger &target)
{
    // Target starts at the previous value, so the fallback in Check_Field_Range has a valid number
    // before anything is typed.
    Init_Scriptable_Integer(target, Get_Scriptable_Integer(p.PrevVal, 1));
}

QString Value_Text(int32_t slot, int32_t index, int32_t raw)
{
    parameter_info info;
    // SOURCE_GIVEN formats the raw value passed in rather than the parameter's stored one.
    Get_Parameter_Info(slot, index, SOURCE_GIVEN, 1, raw, info);
    return info.ValueText;
}

TEditLimits Edit_Limits(int32_t slot, int32_t index)
{
    parameter_info info;
    // The same query as Working_Value_Text, keeping only the limit texts.
    Get_Parameter_Info(slot, index, SOURCE_VALUE, 1, 0, info);
    return {info.MinText, info.MaxText};
}

QString Working_Value_Text(int32_t slot, int32_t index)
{
    parameter_info info;
    Get_Parameter_Info(slot, index, SOURCE_VALUE, 1, 0, info);
    return info.ValueText;
}

int32_t Fill_List_Combo(int32_t slot, int32_t index, QComboBox *combo)
{
    return Fill_Selection_Combo(slot, index, combo);
}

int32_t Fill_User_Combo(int32_t slot, int32_t index, QComboBox *combo)
{
    return Fill_User_Parameter_Combo(slot, index, combo);
}

int32_t Convert_Field_Text(int32_t slot, int32_t index, QString &text, TScriptableInteger &target)
{
    return Parameter_Text_To_Value(slot, index, text, target);
}

bool Read_Decimal(const QString &text, double &number)
{
    return Parse_Number(text, number);
}

bool Read_Hexadecimal(const QString &text, double &number)
{
    int32_t value = 0;
    if (!Parse_Hex(text, value))
        return false;
    // The integer is widened to double so both readers hand Store_Scaled the same type.
    number = value;
    return true;
}

int32_t Store_Scaled(int32_t slot, Drive_Prm_Array &drive, int32_t index, double number)
{
    return Set_Parameter_Value_Scaled(slot, drive, index, number, true, true);
}

int32_t Store_List_Combo(int32_t slot, Drive_Prm_Array &drive, int32_t index)
{
    return Set_Parameter_From_Combo(slot, drive, index, true);
}

int32_t Store_User_Combo(int32_t slot, Drive_Prm_Array &drive, int32_t index)
{
    return Set_User_Parameter_From_Combo(slot, drive, index, true);
}

bool Shown_At_Control_Method(const Drive_Prm_Array &drive, const PRM_Rec &p)
{
    return Check_Control_Disp(drive.ControlMethodIndex, 0, p.ControlDisp);
}

bool Two_Save_Buttons_Option()
{
    // PSetup may be null, and then the option counts as off.
    return PSetup && PSetup->Two_Save_Buttons;
}

TKeyVerdict Typed_Key_Verdict(const QKeyEvent *key, bool hex, const QLineEdit *field, int maxLength)
{
    // Keys with a modifier pass unfiltered so shortcuts such as copy and paste keep working.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return TKeyVerdict::Pass;
    const QString text = key->text();
    if (text.isEmpty() || key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
        return TKeyVerdict::Pass;
    const QChar c = text.at(0);
    const TKeyVerdict v = hex ? Keylock_Hex_Verdict(c) : Keylock_Verdict(c);
    // Backspace is never swallowed since it shortens the text. Selected text counts as replaced: 8
    // characters with 2 selected and maxLength 6 gives 8 - 2 = 6 >= 6, so the key is swallowed.
    if (v == TKeyVerdict::Pass && c != QLatin1Char('\b') && maxLength > 0 && field
        && field->text().size() - field->selectedText().size() >= maxLength)
        return TKeyVerdict::Swallow;
    return v;
}
