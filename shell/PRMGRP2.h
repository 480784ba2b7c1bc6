#pragma once
// "Single Parameter Overview": the edit dialog of one parameter. Its value
// control is built for the parameter's edit kind each time it is filled; the
// typed text is converted and clamped to the limits when the field is left,
// and either button stores the value through the data core's set operations,
// which run the parameter's dependency script.

#include "DataModel.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class TGroupPRM2;
}
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

// What a key typed into a value field does.
enum class TKeyVerdict { Pass, Swallow, Enter };
// Decimal fields: backspace, "-", "." and the digits.
TKeyVerdict Keylock_Verdict(QChar key);
// Hexadecimal fields: backspace, the digits and "A"-"F", "a"-"f".
TKeyVerdict Keylock_Hex_Verdict(QChar key);

// Hands a write list to the drive. The drive link registers it; without a
// link nothing is written.
using TDriveWriter = std::function<bool(int32_t slot, const std::vector<Write_List_Item> &list)>;
extern TDriveWriter Write_Drive_Parameters_Hook;

// The write list after an edit of parameter edited: the edited parameter first
// (with the enter command after it for fixed_id 1, 40 and 50), then every
// other parameter the edit changed (RowChanged) that the drive shows at its
// control method, in index order, each once.
std::vector<Write_List_Item> Build_Write_List(const Drive_Prm_Array &drive, int32_t edited);

class TGroupPRM2 : public QDialog {
    Q_OBJECT
public:
    explicit TGroupPRM2(QWidget *parent = nullptr);
    ~TGroupPRM2() override;

    int32_t PrmIndex = 1;
    int32_t DriveSlot = 0;
    bool Saved = false;   // the last save was accepted
    bool Written = false; // the write to the drive succeeded

    void FillControls(int32_t slot, Drive_Prm_Array &drive);
    void Get_Field_Data(int32_t index);
    // A set result, or -1 when the typed text is no number.
    int32_t Save_Field_Data(int32_t slot, int32_t index);
    int32_t SaveControls(int32_t slot);

    void CheckRange(QLineEdit *edit);
    void CheckRange_ComboEdit(QComboBox *combo);

    void SavePrmButtonClick();
    void WriteToDriveClick();
    void CancelButtonClick();
    void Help_ButtonClick();
    // The save buttons follow the drive's link: online the write to the
    // drive (beside the plain save when the option wants both), offline the
    // plain save only. Called when shown and whenever the link closes.
    void Show_Save_Buttons();

    // The built controls (nullptr when the kind has none) and the buttons.
    QLineEdit *Value_Edit() const { return edit_; }
    QComboBox *Value_Combo() const { return combo_; }
    QLabel *Value_Label() const { return extLabel_; }
    QLabel *Name_Label() const { return nameLabel_; }
    QPushButton *SavePrmButton() const;
    QPushButton *WriteToDrive() const;
    QPushButton *CancelButton() const;
    QTabWidget *ParameterTabs() const;
    // Why the last save was refused; empty when it was not.
    QString Refusal_Text() const;
    // The value the last left field converted to (kept here, not in the
    // parameter, so that Cancel changes nothing).
    int32_t Converted_Value() const { return converted_.Committed; }
    // The write list of the last "&Write to Drive and Save Working Value".
    const std::vector<Write_List_Item> &Last_Write_List() const { return writeList_; }
    // The window the dialog is centred on when shown.
    QPointer<QWidget> Owner;
    // Help for the dialog (topic "Edit_Parameters"); set by the main window.
    std::function<void(const QString &topic)> Help_Hook;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Clear_Page();
    void Show_Refusal(int32_t result, bool notANumber);
    void Leave_Focused_Field();
    int Kind() const;
    PRM_Rec *Parameter() const;
    void Enter_Pressed();

    std::unique_ptr<Ui::TGroupPRM2> ui;
    Drive_Prm_Array *drive_ = nullptr;
    QLineEdit *edit_ = nullptr;
    QComboBox *combo_ = nullptr;
    QLabel *extLabel_ = nullptr;
    QLabel *nameLabel_ = nullptr;
    TScriptableInteger converted_;
    bool lastTextNotNumber_ = false;
    std::vector<Write_List_Item> writeList_;
};

extern TGroupPRM2 *GroupPRM2;
TGroupPRM2 *Group_Edit_Dialog();
