#pragma once
// The "Options" window: shows the program options of the options model and
// writes them back on Accept. One instance, created at start-up for the
// options; its controls are built when the window first shows (most
// sessions never open it).

#include "Setup.h"

#include <QDialog>
#include <functional>

namespace Ui {
class TPSetup;
}

class TPSetup : public QDialog, public TSetupModel {
    Q_OBJECT

public:
    explicit TPSetup(QWidget *parent = nullptr);
    ~TPSetup() override;

    // Services of other windows: the help topic "Program_Setup" and the
    // update window's proxy settings. Without them their controls are off.
    std::function<void(const QString &)> Help_Requested;
    std::function<void()> Proxy_Settings_Requested;
    // The update window's switch, when it exists.
    std::function<void(bool)> Update_Notification_Changed;
    // The folder browser (replaceable by the tests): returns the chosen folder or empty.
    std::function<QString(QWidget *, const QString &)> Browse_Folder;

    // Display name of the selected database item (the start-up message names it).
    QString Database_Selection_Text() const;

    void FormShow();   // fills the controls from the store
    void SaveClick();  // Accept
    void FolderSelectButtonClick();

    // Every way of showing the window passes here: the controls are built
    // before the window is.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Build_Form();
    void Fill_Database_List();
    void Database_SelectionChange(int item);
    // The description and revision of the database chosen (none: empty).
    void Show_Database(const Database_Record *r);
    void Connect_Services();

    Ui::TPSetup *ui = nullptr; // built by Build_Form
    TSetupFormState State;
};

extern TPSetup *PSetup;
