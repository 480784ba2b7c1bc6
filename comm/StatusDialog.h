#pragma once
// "Data Transfer": the progress of a parameter transfer with its Abort
// button. Shown without blocking while the transfer runs in the GUI thread;
// every step lets the window's messages run, so Abort is heard between two
// transactions.

#include "ParameterTransfer.h"

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Ui {
class TStatusDlg;
}

class TStatusDlg : public QDialog, public Transfer_Progress {
    Q_OBJECT

public:
    explicit TStatusDlg(QWidget *parent = nullptr);
    ~TStatusDlg() override;

    void Open_Status(int32_t maximum, const QString &text, bool noAbort) override;
    void SetBar(int32_t count) override;
    void Close_Status() override;
    bool Aborted() const override { return Aborted_; }

    void AbortClick();
    int32_t Bar_Maximum() const { return Bar_Maximum_; }
    bool Active() const { return Active_; }

    QLabel *Lbl_Status1 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *Cancel = nullptr;

    // The question put when the user closes the window (Escape): true for
    // Yes. Replaceable for tests.
    static std::function<bool(QWidget *parent, const QString &question)> Confirm;
    static const QString Abort_Question;

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    Ui::TStatusDlg *ui;
    int32_t Bar_Maximum_ = 100;
    bool Aborted_ = false;
    bool No_Abort = false;
    bool Active_ = false;
};

extern TStatusDlg *StatusDlg;
