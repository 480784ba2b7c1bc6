#pragma once
// "Modified Parameter Overview": which modified comparison the overview lists.

#include <QDialog>
#include <memory>

namespace Ui {
class TModifiedSelection;
}

class TModifiedSelection : public QDialog {
    Q_OBJECT
public:
    explicit TModifiedSelection(QWidget *parent = nullptr);
    ~TModifiedSelection() override;

    // 2 working value vs default, 3 drive value vs default, 4 working vs drive.
    int Selection = 2;

    void AcceptClick();
    // The radio button of a selection (2..4), for callers that preset it.
    class QRadioButton *Option(int selection) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TModifiedSelection> ui;
};

extern TModifiedSelection *ModifiedSelection;
TModifiedSelection *Modified_Selection_Dialog();
