#pragma once
// "Initialize Drive (Online)": lets the user choose the value of one parameter
// (the drive-initialization parameter) before the drive write uses it. The
// first entry of its list cannot be chosen.

#include "DataModel.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>

namespace Ui {
class TADVPRM;
}
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TADVPRM : public QDialog {
    Q_OBJECT
public:
    explicit TADVPRM(QWidget *parent = nullptr);
    ~TADVPRM() override;

    int32_t PrmIndex = 1;
    int32_t DriveSlot = 0;
    bool SetPressed = false;
    uint16_t SelectedValue = 0;

    void FillControls(int32_t slot, Drive_Prm_Array &drive);
    void Get_Field_Data(int32_t index);
    void Save_Field_Data(int32_t index);
    void CheckRange(QLineEdit *edit);
    void ComboChanged();

    void SetButtonClick();
    void CancelButtonClick();
    void Help_ButtonClick();

    QLineEdit *Value_Edit() const { return edit_; }
    QComboBox *Value_Combo() const { return combo_; }
    QLabel *Value_Label() const { return extLabel_; }
    QPushButton *SetButton() const;
    std::function<void(const QString &topic)> Help_Hook;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Clear_Page();

    std::unique_ptr<Ui::TADVPRM> ui;
    Drive_Prm_Array *drive_ = nullptr;
    QLineEdit *edit_ = nullptr;
    QComboBox *combo_ = nullptr;
    QLabel *extLabel_ = nullptr;
    TScriptableInteger converted_;
};

extern TADVPRM *ADVPRM;
TADVPRM *Advanced_Edit_Dialog();
