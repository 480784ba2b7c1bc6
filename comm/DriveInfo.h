#pragma once
// "Drive Scanning Results": what an automatic drive scan found.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

namespace Ui {
class TDriveInformation;
}

class TDriveInformation : public QDialog {
    Q_OBJECT

public:
    explicit TDriveInformation(QWidget *parent = nullptr);
    ~TDriveInformation() override;

    // Shows the four findings modally, unless the option to show scan
    // information is off.
    void ShowDriveInformation(const QString &series, const QString &version, const QString &model,
                              const QString &controlMethod);
    // The check box's state becomes the option (and is stored).
    void FormClose();

    QLabel *Lbl_001 = nullptr;
    QLabel *Lbl_002 = nullptr;
    QLabel *Lbl_003 = nullptr;
    QLabel *Lbl_004 = nullptr;
    QCheckBox *ShowDialog = nullptr;
    QPushButton *CloseButton = nullptr;

    void done(int result) override;

private:
    Ui::TDriveInformation *ui;
};

extern TDriveInformation *DriveInformation;
