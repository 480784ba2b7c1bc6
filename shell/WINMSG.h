#pragma once
// The program's own modal message box: a headline, an explanation and one of
// four button sets.

#include <QDialog>
#include <QString>

namespace Ui {
class TShowMessageTN;
}
class QPushButton;

class TShowMessageTN : public QDialog {
    Q_OBJECT

public:
    // Modal results of the buttons.
    enum Result { mrOk = 1, mrCancel = 2, mrAbort = 3, mrYes = 6, mrNo = 7 };

    explicit TShowMessageTN(QWidget *parent = nullptr);
    ~TShowMessageTN() override;

    // Mode 1: Ok, Cancel; 2: Yes, No, Cancel; 3: Yes, Cancel; any other: Close.
    int ShowMessageBox(const QString &headline, const QString &explanation, int mode);

    int ButtonMode = 0;

    QPushButton *CloseB() const;
    QPushButton *OkButton() const;
    QPushButton *CancelButton() const;
    QPushButton *NoButton() const;
    QPushButton *YesButton() const;
    QString Headline() const;
    QString Explanation() const;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    Ui::TShowMessageTN *ui;
};

extern TShowMessageTN *ShowMessageTN;
