#pragma once
// The communication error dialog "Error Detected" and the one routine that
// reports every communication failure reaching the user.

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

namespace Ui {
class TERRFORM;
}

class TERRFORM : public QDialog {
    Q_OBJECT

public:
    explicit TERRFORM(QWidget *parent = nullptr);
    ~TERRFORM() override;

    // Shows the dialog modally: mode -1 Abort only; 0 Retry and Abort with a
    // disabled Ignore; 5 Retry, Ignore and Abort. Returns 0 Retry, 2 Ignore
    // or 3 Abort (also for the close box).
    int Show_Report(const QString &message, int mode, int kind, const QString &detail);

    // Puts up the texts of the error kind; the trace stays hidden.
    void FormShow();
    void RETRYBClick();
    void IGNOREClick();
    void ABORTBClick();
    // Switches between the explanation and the trace, when there is one.
    void Image2Click();

    // Texts of an error kind: the message (empty: the caller's stays) and
    // the explanation.
    static QString Kind_Message(int kind);
    static QString Kind_Cause(int kind);

    // The window the dialog is built over at the first report (the program's
    // main window, named by the program at start-up). Without one the dialog
    // has no owner.
    static std::function<QWidget *()> Owner;

    QLabel *ERRMES2 = nullptr;
    QLabel *ERRCAUSE = nullptr;
    QLabel *ERRCAUSE_DETAIL = nullptr;
    QLabel *Image2 = nullptr;
    QPushButton *RetryB = nullptr;
    QPushButton *Ignore = nullptr;
    QPushButton *AbortB = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::TERRFORM *ui;
    bool Retry_Chosen = false;
    bool Ignore_Chosen = false;
    int Error_Kind = 0;
    QString Detail;
};

// The program's dialog; built by Comm_Error_Dialog.
extern TERRFORM *ERRFORM;

// The program's dialog, built over its owner on the first call and kept until
// the program's windows are freed (deleting it clears ERRFORM).
TERRFORM *Comm_Error_Dialog();

// Reports a communication failure: result 0 Retry (send again), 2 Ignore,
// 3 Abort, 5 not shown (mode 5 with the option to ignore communication
// errors on).
int Report_Comm_Error(const QString &message, int mode, int kind, const QString &detail);
