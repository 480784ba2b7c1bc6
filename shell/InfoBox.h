#pragma once
// The "Disclaimer" window: the notice of this release, the feedback link and
// whether to show the notice at start-up. Nothing in the program shows it.

#include <QDialog>
#include <memory>

namespace Ui {
class TDisclaimerInformation;
}
class TReg;
class QCheckBox;
class TLink;

class TDisclaimerInformation : public QDialog {
    Q_OBJECT

public:
    explicit TDisclaimerInformation(QWidget *parent = nullptr);
    ~TDisclaimerInformation() override;

    void FormCreate();
    void FormShow();
    void AcceptClick();
    void CANCELClick();
    bool Accepted() const { return accepted_; }
    QCheckBox *ShowDialog() const;
    TLink *FeedbackLink1() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Write_Show_Setting();
    std::unique_ptr<Ui::TDisclaimerInformation> ui;
    std::unique_ptr<TReg> REGIST;
    bool accepted_ = true;
};

extern TDisclaimerInformation *DisclaimerInformation;
