#pragma once
// The link dialog "Drive Selection": the one window through which a project
// drive's identity (series, software version, rating, control method and
// initialization mode) is chosen and reconciled with the drive in the
// project. One instance, created at start-up and kept until the end.

#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <cstdint>
#include <functional>

class Link_Engine;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace Ui {
class TDrive_Select_Serial_Setup;
}

class TDrive_Select_Serial_Setup : public QDialog {
    Q_OBJECT

public:
    explicit TDrive_Select_Serial_Setup(QWidget *parent = nullptr);
    ~TDrive_Select_Serial_Setup() override;

    // Dialog results.
    static constexpr int Result_Select_Drive = 1;
    static constexpr int Result_Cancelled = 2;

    // Shows the dialog for project drive `row` (unless quiet) and brings the
    // drive's identity in line with the chosen one:
    //  -1 cancelled (the dialog was not closed with "Select Drive", or the
    //     mismatch question was cancelled), or `row` is not a project drive;
    //   1 the series or software version changed: the identity was taken
    //     from the combos, or a selection failed after "Yes"; the drive's
    //     data must be built anew;
    //   2 the identity is kept, or was changed in place.
    int Change_drive_setup(int32_t row, bool quiet);
    // Fills the window from project drive `row` (its identity).
    void Load_Drive_Comm_Setup(int32_t row);

    // The lists of the drive selection page.
    bool Initialize_Drive_Series();        // false when the database has no series
    void Update_Software_Version_Series(); // also the model list, unless held off
    void Update_Model_Series();
    void Update_ControlMode_Series();
    void Update_InitMode_Series();
    void Set_ControlMode_Default();
    void Set_InitMode_Default();
    void Update_Drive_Image();

    // Change handlers of the series and version combos.
    void DriveSeries_ComboPropertiesChange();
    void SoftwareVersion_ComboPropertiesChange();

    void FormShow();
    void OKButtonClick();
    void CancelButtonClick();

    int Dialog_Result() const { return ModalResultValue; }
    int32_t Drive_Row() const { return Edit_Row; }

    // The question asked when only the rating, control method or
    // initialization mode differ from the project drive.
    static QString Mismatch_Question();

    // The program's message dialogs as this window shows them; replaceable
    // so that tests can answer them. Returns the button chosen.
    static std::function<QMessageBox::StandardButton(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                                     QMessageBox::StandardButtons buttons)>
        Message_Box;

    // The drive link: every register transfer of the program goes through it.
    Link_Engine *Link = nullptr;

    // Published controls.
    QTabWidget *MainPage = nullptr;
    QWidget *DriveSelectionPage = nullptr;
    QComboBox *DriveSeries_Combo = nullptr;
    QComboBox *SoftwareVersion_Combo = nullptr;
    QComboBox *ModelRating_Combo = nullptr;
    QComboBox *ControlMethod_Combo = nullptr;
    QComboBox *Initialization_Combo = nullptr;
    QLabel *DriveImage = nullptr;
    QLabel *NoImage = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool Latest_Software_Preselected() const;

    Ui::TDrive_Select_Serial_Setup *ui;
    int ModalResultValue = Result_Cancelled;
    int32_t Edit_Row = 1;
    // Holds off the combos' change handlers while the window is filled from
    // a project drive.
    bool Drive_Loading = false;
    // Holds off refilling the model list while the version list is rebuilt.
    bool Hold_Model_Refill = false;
};

extern TDrive_Select_Serial_Setup *Drive_Select_Serial_Setup;
