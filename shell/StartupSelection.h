#pragma once
// The start-up chooser "New Project...": offered after a new project is set
// up, it lets the user go straight to the parameters, the simulator or the
// parameter report. Choice holds the code of the clicked item (2 view/edit
// parameters, 3 programming simulator, 4 print all parameters), -1 when the
// window was closed without a choice.

#include <QDialog>

namespace Ui {
class TProjectView;
}

class TProjectView : public QDialog {
    Q_OBJECT

public:
    explicit TProjectView(QWidget *parent = nullptr);
    ~TProjectView() override;

    int Choice = -1;

    // Sets the choice and closes the window, as a click on its item does.
    void Choose(int code);

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::TProjectView *ui;
};

// The one chooser of the program; created with the main window.
extern TProjectView *ProjectView;
