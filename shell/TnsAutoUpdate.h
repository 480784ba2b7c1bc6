#pragma once
// The "Automatic Update" window around the update component: the first-start
// notice, the check page, the update wizard (what's new, licence, files,
// download, restart) and the proxy settings, with the update settings kept
// in the settings store.

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

namespace Ui {
class TUpdateAvailableDialog;
}
class TReg;
class TSecret_Store;
class TWebUpdate;

class TUpdateAvailableDialog : public QDialog {
    Q_OBJECT

public:
    enum Page {
        Notification_Page = 0,
        Check_Page,
        Available_Page,
        Whats_New_Page,
        License_Page,
        Files_Page,
        Download_Page,
        Finish_Page,
        Proxy_Page,
    };

    explicit TUpdateAvailableDialog(QWidget *parent = nullptr);
    ~TUpdateAvailableDialog() override;

    void InitAutoUpdate(const QString &registryPath, const QString &applicationTitle, const QString &updateUserId,
                        const QString &updatePassword, const QString &updateUrl, const QString &firstStartId);
    bool CheckForUpdateAuto();
    // The two halves of the start-up check: the first-start notice (shown
    // when due, waits for the user), then the check of the update server.
    // The main window runs the second after the command-line file is open;
    // it uses a component of its own, so the window's checks and updates
    // meanwhile stay apart from it, and it never shows an error.
    void Startup_Notice();
    bool Startup_Check();
    bool ShowUpdateDialog(const QString &captionPrefix);
    bool CheckForUpdate(bool tellNoUpdate);
    void SetUpdateNotification(bool on);
    void ShowProxySettingDialog();

    void Load_AutoUpdate_Check_Setting();
    void Save_AutoUpdate_Check_Setting();
    void Load_Proxy_settings();
    void Save_Proxy_settings();
    void Transfer_Settings();
    void CheckforUpdateBtnClick();
    void UpdateNowBtnClick();
    // Waits for the user's answer to a wizard step: 1 next, 2 otherwise.
    int process_next_step();
    void Show_Page(int page);
    int Current_Page() const;

    // Where the update server is: an http or https address, empty when none
    // is configured.
    bool Server_Configured() const { return Server_Known; }

    // After an installed update: the program ends and starts again.
    std::function<void()> Restart_Program;

    bool UpdateNotification = false;
    bool Update_Available = false;
    bool Checking_Only = false;
    bool Suppress_Errors = false;
    bool Error_Reported = false;
    bool Initialized = false;
    bool First_Start = false;
    int32_t Step_Answer = 0;
    int32_t Return_Page = -1;
    QString Application_Title;
    QString First_Start_ID;
    bool Server_Known = false;

    // Where the proxy password is kept between runs: the desktop's keyring.
    std::unique_ptr<TSecret_Store> Secrets;

    TWebUpdate &WebUpdate1() const { return *webUpdate_; }
    // The window's controls, made the first time anything shows or reads
    // them: most runs never open the window, and its pages cost the most of
    // the windows built once the main window is up.
    Ui::TUpdateAvailableDialog &Form();

    // The texts of the component's error codes ("" for codes not reported).
    static QString Status_Text(int code);
    // The settings of the update server (the main window's start-up reads them).
    static QString Setup_Path();
    static QString Server_Address();
    static QString Update_User_Id();
    static QString Update_Password();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // The proxy settings as the store holds them; the proxy page shows them.
    struct TProxy_Settings {
        bool Use = false;
        QString Address;
        int Port = 8080;
        QString User;
    };

    void Connect_Component();
    void Connect_Controls();
    void Show_Proxy_Settings();
    TProxy_Settings Shown_Proxy_Settings() const; // what the proxy page holds
    void Show_Update_Notification();
    void Status(int code, const QString &detail);
    void Update_File_Count();
    void Proxy_Done(bool save);
    void Abort_Update();
    void Close_Window();
    void Read_Proxy_Password();
    void Store_Proxy_Password(const QString &password);

    std::unique_ptr<Ui::TUpdateAvailableDialog> ui; // made by Form()
    std::unique_ptr<TWebUpdate> webUpdate_;
    std::unique_ptr<TWebUpdate> startupCheck_;
    std::unique_ptr<TReg> REGIST;
    bool running_ = false;
    TProxy_Settings proxy_;
    // What the controls show once made: the settings read or set before.
    bool proxyLoaded_ = false;
    bool notificationSet_ = false;
    // The proxy password of this run, read from the keyring once.
    QString proxyPassword_;
    bool proxyPasswordRead_ = false;
    bool keyringFailureTold_ = false;
};

extern TUpdateAvailableDialog *UpdateAvailableDialog;
