#pragma once
// The "Revision History" window: the rich text of K9300SIM_REV.rtf in the
// program folder.

#include <QDialog>
#include <memory>

namespace Ui {
class TREVHIS1;
}
class QTextEdit;

class TREVHIS1 : public QDialog {
    Q_OBJECT

public:
    explicit TREVHIS1(QWidget *parent = nullptr);
    ~TREVHIS1() override;

    // Loads the history; false (after the message) when it is unavailable.
    bool FormShow();
    void OkButtonClick();
    QTextEdit *REVEDIT() const;
    int exec() override;

private:
    std::unique_ptr<Ui::TREVHIS1> ui;
};

extern TREVHIS1 *REVHIS1;
