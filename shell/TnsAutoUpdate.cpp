/*
 * Runs the automatic update dialog: it reads the server, proxy and notification settings from the
 * setup store, passes them to a TWebUpdate, and turns that object's callbacks into wizard pages.
 * InitAutoUpdate has to run first, since it sets Server_Known and Initialized, which every check
 * and display method tests. CheckForUpdate and Startup_Check run a version check only, while
 * UpdateNowBtnClick runs DoUpdate. During DoUpdate the On_* callbacks show a page each and block
 * in process_next_step until a button or a close sets Step_Answer. Form() builds the window
 * lazily, and settings loaded before that (notificationSet_, proxyLoaded_) are applied when it is
 * built. The proxy password lives in the keyring through Secrets and is read at most once per
 * dialog object.
 */
#include "TnsAutoUpdate.h"
#include "ui_TUpdateAvailableDialog.h"

#include "FileProject.h"
#include "Helpers.h"
#include "ProgramInfo.h"
#include "SecretStore.h"
#include "WebUpdate.h"
#include "WindowConventions.h"
#include "uReg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QListWidget>

// The program's one update dialog; the destructor resets this to null when that object goes.
TUpdateAvailableDialog *UpdateAvailableDialog = nullptr;

namespace {
// Settings sections; backslashes separate the parts of the key path inside the store.
const QString Notification_Section = QStringLiteral("AutomaticUpdate\\UpdateNotification");
const QString Proxy_Section = QStringLiteral("AutomaticUpdate\\ProxySettings");
const QString Server_Section = QStringLiteral("AutomaticUpdate\\Server");
const QString No_Update_Text =
    QStringLiteral("No update available, you are currently using the most recent version of this software.");
const QString Not_Initialized_Text = QStringLiteral("Automatic Update Not Initialized!");

// Where to set the update server: the settings file in use and its keys, as
// they are written in it (INI: the first part of the key path is the section).
QString No_Server_Text()
{
    const TReg reg(TUpdateAvailableDialog::Setup_Path());
    // An empty key gives the section and the key prefix as they are written in the file; that
    // prefix goes in front of each key name in the text below.
    const TReg::Ini_Place place = reg.Place_In_File(Server_Section, QString());
    return QStringLiteral("No update server is configured.\n\n"
                          "To use the automatic update, close the program and set these values in the settings file "
                          "%1, section [%2]:\n\n"
                          "%3Address=the address of the update server (http:// or https://)\n"
                          "%3PublicKey=the server's Ed25519 public key that signs the control file (base64)")
        .arg(reg.Store_File(), place.Section, place.Key);
}

// The keyring entry for the proxy password; it uses slashes, unlike the settings sections above.
const QString Proxy_Password_Key = QStringLiteral("AutomaticUpdate/ProxySettings/PW");

void Tell(IProjectDialogs::Kind kind, const QString &text)
{
    // Only an OK button is offered, so the answer is ignored.
    Project_Dialogs().Message(kind, text, QMessageBox::Ok);
}

// Where no keyring answers the user hears it once in the run, whatever the
// call; the text has a place (%1) for the reason.
void Tell_Keyring_Failure_Once(bool &told, const QString &text, const QString &error)
{
    // The flag belongs to the caller; read and store failures share keyringFailureTold_, so one
    // notice covers both for the life of the dialog.
    if (told)
        return;
    told = true;
    qCDebug(lcTrace) << "keyring:" << error;
    // An empty error, as when no store exists at all, is shown as "no keyring".
    Tell(IProjectDialogs::Information, text.arg(error.isEmpty() ? QStringLiteral("no keyring") : error));
}
} // namespace

QString TUpdateAvailableDialog::Setup_Path()
{
    return QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP");
}

QString TUpdateAvailableDialog::Server_Address()
{
    // Surrounding blanks are dropped, and an unset value gives an empty string.
    return TReg(Setup_Path()).ReadString(Server_Section, QStringLiteral("Address"), QString()).trimmed();
}

QString TUpdateAvailableDialog::Update_User_Id()
{
    // The user id and password of the update server: settings, with the
    // values the program was shipped with.
    return TReg(Setup_Path()).ReadString(Server_Section, QStringLiteral("UserID"), QStringLiteral("DABZQZMHFG_FBWEG0531"));
}

QString TUpdateAvailableDialog::Update_Password()
{
    return TReg(Setup_Path()).ReadString(Server_Section, QStringLiteral("Password"), QStringLiteral("RENEWS_PLOKJ7734"));
}

// Two update objects are used: webUpdate_ carries every callback and serves the dialog, while
// startupCheck_ only copies its settings for the quiet start-up check, which therefore shows no
// pages.
TUpdateAvailableDialog::TUpdateAvailableDialog(QWidget *parent)
    : QDialog(parent), webUpdate_(std::make_unique<TWebUpdate>()),
      startupCheck_(std::make_unique<TWebUpdate>()), REGIST(std::make_unique<TReg>())
{
    // The store may be missing; every use below tests Secrets first.
    Secrets = Make_Keyring_Store(QStringLiteral("K9300SIM"));
    setObjectName(QStringLiteral("UpdateAvailableDialog"));
    webUpdate_->App_Folder = Program_Folder;
    webUpdate_->App_Version = program_info::Version;
    Connect_Component();
}

// Builds the window on first use. Settings loaded before that moment are shown here, because the
// setters skip the form while ui is null.
Ui::TUpdateAvailableDialog &TUpdateAvailableDialog::Form()
{
    if (ui)
        return *ui;
    ui = std::make_unique<Ui::TUpdateAvailableDialog>();
    ui->setupUi(this);
    // size() is still the size setupUi gave, so the dialog is fixed at its designed size.
    Set_Fixed_Dialog(this, QStringLiteral("Automatic Update"), TTitleButtons::Close, size());
    Connect_Controls();
    if (notificationSet_)
        Show_Update_Notification();
    if (proxyLoaded_)
        Show_Proxy_Settings();
    return *ui;
}

void TUpdateAvailableDialog::setVisible(bool visible)
{
    // Any show, whether through exec or show, builds the form first, so showEvent and the pages
    // can use ui directly.
    if (visible)
        Form();
    QDialog::setVisible(visible);
}

TUpdateAvailableDialog::~TUpdateAvailableDialog()
{
    if (UpdateAvailableDialog == this)
        UpdateAvailableDialog = nullptr;
}

void TUpdateAvailableDialog::Connect_Component()
{
    TWebUpdate &w = *webUpdate_;
    // What's new and licence: shown unless only checking, then the answer.
    auto textStep = [this](QPlainTextEdit *memo, int page, const QString &text) {
        if (Checking_Only)
            return 1;
        memo->setPlainText(text);
        Show_Page(page);
        const int answer = process_next_step();
        if (answer != 1)
            Close_Window();
        return answer;
    };
    w.On_Whats_New = [this, textStep](const QString &text) { return textStep(Form().UpdateInfoMemo, Whats_New_Page, text); };
    w.On_License = [this, textStep](const QString &text) {
        // The licence has to be accepted again each time; NextLicenseBtn follows AcceptCheckBox1
        // through the toggled connection.
        Form().AcceptCheckBox1->setChecked(false);
        Form().NextLicenseBtn->setEnabled(false);
        return textStep(Form().LicenseMemo, License_Page, text);
    };
    // The list is edited in place, and an emptied entry means skip that file. Example: with three
    // files, if the user unticks the second and presses Next, files[1] becomes empty; on Cancel
    // all three are emptied. A check-only run keeps every entry.
    w.On_File_List = [this](QStringList &files) {
        Form().checklist->clear();
        for (const QString &f : files) {
            auto *item = new QListWidgetItem(f, Form().checklist);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        Update_File_Count();
        int answer = 1;
        if (!Checking_Only) {
            Show_Page(Files_Page);
            answer = process_next_step();
        }
        for (int i = 0; i < files.size(); ++i)
            if (answer != 1 || Form().checklist->item(i)->checkState() != Qt::Checked)
                files[i].clear();
        if (answer != 1)
            Close_Window();
        Form().ProgressSingleFile->setValue(0);
        if (!Checking_Only && answer == 1)
            Show_Page(Download_Page);
        // Lets the switched page paint before control goes back to the download.
        QCoreApplication::processEvents();
    };
    w.On_File_Progress = [this](const QString &file, qint64 received, qint64 size) {
        if (Checking_Only)
            return;
        Form().lblFileName->setText(QStringLiteral("Downloading ") + file);
        // The bar counts kilobytes, so files above 2 GB fit its range.
        Form().ProgressSingleFile->setMaximum(static_cast<int>(std::max<qint64>(1, size / 1024)));
        Form().ProgressSingleFile->setValue(static_cast<int>(std::min(received, size) / 1024));
    };
    // Returns true only when RestartBtn answers the finish page; a cancel closes the window and
    // declines the restart.
    w.On_App_Restart = [this] {
        Show_Page(Finish_Page);
        repaint();
        const bool go = process_next_step() == 1;
        if (!go)
            Close_Window();
        return go;
    };
    // Status reports only the first known error code of a run.
    w.On_Status = [this](int code, const QString &detail) { Status(code, detail); };
}

void TUpdateAvailableDialog::Connect_Controls()
{
    // Every tick change recounts and enables or disables NextFilesBtn.
    connect(ui->checklist, &QListWidget::itemChanged, this, [this] { Update_File_Count(); });
    connect(ui->AcceptCheckBox1, &QCheckBox::toggled, ui->NextLicenseBtn, &QPushButton::setEnabled);
    // Step_Answer 1 means go on and 2 means cancel; process_next_step waits for either.
    for (QPushButton *b : {ui->NextBtn, ui->NextLicenseBtn, ui->NextFilesBtn, ui->RestartBtn})
        connect(b, &QPushButton::clicked, this, [this] { Step_Answer = 1; });
    for (QPushButton *b : {ui->CancelBtn2, ui->CancelTab4Btn, ui->CancelTab5Btn, ui->CancelTab7Btn})
        connect(b, &QPushButton::clicked, this, [this] { Step_Answer = 2; });
    connect(ui->AbortUpdateBtn, &QPushButton::clicked, this, &TUpdateAvailableDialog::Abort_Update);
    connect(ui->CheckforUpdateBtn, &QPushButton::clicked, this, &TUpdateAvailableDialog::CheckforUpdateBtnClick);
    connect(ui->UpdateNowBtn, &QPushButton::clicked, this, &TUpdateAvailableDialog::UpdateNowBtnClick);
    connect(ui->DoNotCheckBtn, &QPushButton::clicked, this, &TUpdateAvailableDialog::Close_Window);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TUpdateAvailableDialog::Close_Window);
    connect(ui->AutoUpdateNoteCloseBtn, &QPushButton::clicked, this, [this] {
        Save_AutoUpdate_Check_Setting();
        Close_Window();
    });
    for (QPushButton *b : {ui->ProxyBtn, ui->ProxyFirstStartBtn})
        connect(b, &QPushButton::clicked, this, [this] {
            // Remembers the page to go back to when the proxy page is accepted or cancelled.
            Return_Page = Current_Page();
            Show_Page(Proxy_Page);
        });
    connect(ui->AcceptBtn, &QPushButton::clicked, this, [this] { Proxy_Done(true); });
    connect(ui->CancelTab8Btn, &QPushButton::clicked, this, [this] { Proxy_Done(false); });
    // The start-up check boxes follow each other; the notice's choice sets both.
    for (QCheckBox *box : {ui->AutoUpdateNoteCheckBox, ui->AutoUpdateNoteCheckBox2})
        connect(box, &QCheckBox::clicked, this, [this](bool on) { SetUpdateNotification(on); });
    // R1 and R2 only move the two boxes; setChecked does not emit clicked, so the setting is
    // written later, by AutoUpdateNoteCloseBtn through Save_AutoUpdate_Check_Setting.
    connect(ui->R1, &QRadioButton::clicked, this, [this] {
        ui->AutoUpdateNoteCheckBox->setChecked(ui->R1->isChecked());
        ui->AutoUpdateNoteCheckBox2->setChecked(ui->R1->isChecked());
    });
    connect(ui->R2, &QRadioButton::clicked, this, [this] {
        ui->AutoUpdateNoteCheckBox->setChecked(false);
        ui->AutoUpdateNoteCheckBox2->setChecked(false);
    });
}

void TUpdateAvailableDialog::Show_Page(int page)
{
    // The proxy page shows the stored password.
    if (page == Proxy_Page)
        Read_Proxy_Password();
    Form().cxUpdatePageControl->setCurrentIndex(page);
    // Return presses the page's main button, Escape its Cancel (or closes).
    QPushButton *const defaults[] = {ui->AutoUpdateNoteCloseBtn, ui->CheckforUpdateBtn, ui->UpdateNowBtn,
                                     ui->NextBtn, ui->NextLicenseBtn, ui->NextFilesBtn,
                                     nullptr, ui->RestartBtn, ui->AcceptBtn};
    Set_Dialog_Keys(this, page >= 0 && page < 9 ? defaults[page] : nullptr,
                    {ui->DoNotCheckBtn, ui->CancelBtn, ui->CancelBtn2, ui->CancelTab4Btn, ui->CancelTab5Btn,
                     ui->CancelTab7Btn, ui->CancelTab8Btn});
}

int TUpdateAvailableDialog::Current_Page() const
{
    // Before the window is made its first page is the current one.
    return ui ? ui->cxUpdatePageControl->currentIndex() : Notification_Page;
}

QString TUpdateAvailableDialog::Status_Text(int code)
{
    // Codes not listed give an empty text, and Status ignores those.
    switch (code) {
    case 1: return QStringLiteral("Access Error #1");
    case 2: return QStringLiteral("Update Not Found Error #2");
    case 8: return QStringLiteral("CAB Error #8");
    case 9: return QStringLiteral("Spawning Error #9");
    case 10: return QStringLiteral("Incorrect Source Error #10");
    case 11: return QStringLiteral("Signature Error #11");
    case 16: return QStringLiteral("Post connection Failure Error #16");
    case 17: return QStringLiteral("Post Error #17");
    case 19: return QStringLiteral("File Replace Error #19");
    case 255: return QStringLiteral("Automatic Update Error Code: #255");
    default: return QString();
    }
}

void TUpdateAvailableDialog::InitAutoUpdate(const QString &registryPath, const QString &applicationTitle,
                                            const QString &updateUserId, const QString &updatePassword,
                                            const QString &updateUrl, const QString &firstStartId)
{
    // Set before the emptiness test, so an empty URL makes callers report that no server is
    // configured rather than that update is not initialized.
    Server_Known = !updateUrl.isEmpty();
    for (const QString *v : {&registryPath, &applicationTitle, &updateUserId, &updatePassword, &updateUrl, &firstStartId})
        if (v->isEmpty()) {
            // With any empty argument nothing is applied, and every check refuses to run.
            Initialized = false;
            return;
        }
    Initialized = true;
    // The path is set first so that every read below, from PublicKey to the proxy and notification
    // values, comes from registryPath.
    REGIST->Path = registryPath;
    Application_Title = applicationTitle;
    webUpdate_->UserID = updateUserId;
    webUpdate_->Password = updatePassword;
    webUpdate_->URL = updateUrl;
    First_Start_ID = firstStartId;
    // The key that signs the control file: a setting, base64 of the raw key.
    webUpdate_->Public_Key =
        QByteArray::fromBase64(REGIST->ReadString(Server_Section, QStringLiteral("PublicKey"), QString()).toLatin1());
    webUpdate_->App_Folder = Program_Folder;
    Return_Page = 0;
    // First_Start_ID is set above before the notification setting is loaded, because First_Start
    // is worked out by comparing against it.
    Load_Proxy_settings();
    Load_AutoUpdate_Check_Setting();
}

void TUpdateAvailableDialog::SetUpdateNotification(bool on)
{
    UpdateNotification = on;
    // Written to the settings at once; notificationSet_ lets Form() apply the value when the
    // window is built later.
    notificationSet_ = true;
    if (ui)
        Show_Update_Notification();
    REGIST->WriteBool(Notification_Section, QStringLiteral("UpdateNotification"), on);
}

void TUpdateAvailableDialog::Show_Update_Notification()
{
    ui->R1->setChecked(UpdateNotification);
    ui->R2->setChecked(!UpdateNotification);
    ui->AutoUpdateNoteCheckBox->setChecked(UpdateNotification);
    ui->AutoUpdateNoteCheckBox2->setChecked(UpdateNotification);
}

void TUpdateAvailableDialog::Load_AutoUpdate_Check_Setting()
{
    SetUpdateNotification(REGIST->ReadBool(Notification_Section, QStringLiteral("UpdateNotification"), false));
    const QString stored = REGIST->ReadString(Notification_Section, QStringLiteral("FirstTimeStartID"), QString());
    // True when no id is stored or a different one is, e.g. when firstStartId changes.
    // Save_AutoUpdate_Check_Setting stores the id, so the notice appears once for each id.
    First_Start = stored != First_Start_ID;
}

void TUpdateAvailableDialog::Save_AutoUpdate_Check_Setting()
{
    // Form() builds the window if needed, since R1 holds the user's choice.
    UpdateNotification = Form().R1->isChecked();
    REGIST->WriteBool(Notification_Section, QStringLiteral("UpdateNotification"), UpdateNotification);
    REGIST->WriteString(Notification_Section, QStringLiteral("FirstTimeStartID"), First_Start_ID);
    First_Start = false;
}

void TUpdateAvailableDialog::Load_Proxy_settings()
{
    proxy_.Use = REGIST->ReadBool(Proxy_Section, QStringLiteral("USE"), false);
    proxy_.Address = REGIST->ReadString(Proxy_Section, QStringLiteral("ADDR"), QString());
    proxy_.Port = REGIST->ReadInteger(Proxy_Section, QStringLiteral("PORT"), 8080);
    proxy_.User = REGIST->ReadString(Proxy_Section, QStringLiteral("UN"), QString());
    proxyLoaded_ = true;
    // The password lives in the desktop's keyring, read once a run and only
    // when a proxy is used. One stored in the clear by an earlier version
    // moves to the keyring and leaves the settings.
    const QString clear = REGIST->ReadString(Proxy_Section, QStringLiteral("PW"), QString());
    if (!clear.isEmpty()) {
        REGIST->DeleteValue(Proxy_Section, QStringLiteral("PW"));
        // Marked as read first so that a later Read_Proxy_Password keeps the moved password
        // instead of taking the keyring's answer.
        proxyPasswordRead_ = true;
        Store_Proxy_Password(clear);
    } else if (proxy_.Use) {
        Read_Proxy_Password();
    }
    // The form is reset to the stored values before the transfer, because Transfer_Settings reads
    // the form once it exists; otherwise unsaved edits would reach the update object.
    if (ui)
        Show_Proxy_Settings();
    Transfer_Settings();
}

void TUpdateAvailableDialog::Show_Proxy_Settings()
{
    ui->UseProxy->setChecked(proxy_.Use);
    ui->ProxyAddress->setText(proxy_.Address);
    ui->ProxyPortNumber->setValue(proxy_.Port);
    ui->ProxyUsername->setText(proxy_.User);
    ui->ProxyPassword->setText(proxyPassword_);
}

TUpdateAvailableDialog::TProxy_Settings TUpdateAvailableDialog::Shown_Proxy_Settings() const
{
    // Needs ui; callers test ui or call Form() first.
    return {ui->UseProxy->isChecked(), ui->ProxyAddress->text(), ui->ProxyPortNumber->value(), ui->ProxyUsername->text()};
}

void TUpdateAvailableDialog::Save_Proxy_settings()
{
    Ui::TUpdateAvailableDialog &f = Form();
    proxy_ = Shown_Proxy_Settings();
    proxyLoaded_ = true;
    REGIST->WriteBool(Proxy_Section, QStringLiteral("USE"), proxy_.Use);
    REGIST->WriteString(Proxy_Section, QStringLiteral("ADDR"), proxy_.Address);
    REGIST->WriteInteger(Proxy_Section, QStringLiteral("PORT"), proxy_.Port);
    REGIST->WriteString(Proxy_Section, QStringLiteral("UN"), proxy_.User);
    // The typed password, before reading the stored one puts it back.
    const QString typed = f.ProxyPassword->text();
    // Only a password that differs from the stored one touches the keyring.
    Read_Proxy_Password();
    if (typed != proxyPassword_)
        Store_Proxy_Password(typed);
    f.ProxyPassword->setText(proxyPassword_);
    Transfer_Settings();
}

void TUpdateAvailableDialog::Read_Proxy_Password()
{
    if (proxyPasswordRead_)
        return;
    proxyPasswordRead_ = true;
    QString stored, error;
    // Without a store the read counts as Not_Found: the password in memory stays as it is and
    // nobody is told.
    const TSecret_Store::Result read = Secrets ? Secrets->Read(Proxy_Password_Key, stored, error) : TSecret_Store::Not_Found;
    if (read == TSecret_Store::Found)
        proxyPassword_ = stored;
    if (ui)
        ui->ProxyPassword->setText(proxyPassword_);
    if (read == TSecret_Store::Failed)
        Tell_Keyring_Failure_Once(keyringFailureTold_,
                                  QStringLiteral("The proxy password could not be read from the desktop's keyring (%1). "
                                                 "Enter it again on the proxy page to use it until the program ends."),
                                  error);
}

void TUpdateAvailableDialog::Store_Proxy_Password(const QString &password)
{
    // Kept for this run whatever the keyring says; where none answers the
    // user hears it once, and the password is never written anywhere else.
    proxyPassword_ = password;
    QString error;
    // An empty password removes the keyring entry instead of writing an empty one. With no store
    // this is false and the user hears of it once.
    const bool stored = Secrets && (password.isEmpty() ? Secrets->Remove(Proxy_Password_Key, error)
                                                       : Secrets->Write(Proxy_Password_Key, password, error));
    if (!stored)
        Tell_Keyring_Failure_Once(keyringFailureTold_,
                                  QStringLiteral("The proxy password could not be stored in the desktop's keyring (%1). "
                                                 "It is used until the program ends and has to be entered again after "
                                                 "a restart."),
                                  error);
}

void TUpdateAvailableDialog::Transfer_Settings()
{
    // What the proxy page shows once it is made, the stored settings before.
    TWebUpdate &w = *webUpdate_;
    // The form's values win once it exists, so accepted or just reset proxy values reach
    // webUpdate_ from there.
    const TProxy_Settings shown = ui ? Shown_Proxy_Settings() : proxy_;
    if (shown.Use) {
        w.ProxyAddress = shown.Address.trimmed();
        w.ProxyPort = shown.Port;
        w.ProxyUserID = shown.User;
        w.ProxyPassword = ui ? ui->ProxyPassword->text() : proxyPassword_;
    } else {
        // Without a proxy, the address, user and password are cleared so none is used.
        w.ProxyAddress.clear();
        w.ProxyUserID.clear();
        w.ProxyPassword.clear();
        w.ProxyPort = 21;
    }
}

bool TUpdateAvailableDialog::CheckForUpdate(bool tellNoUpdate)
{
    if (!Server_Known) {
        Tell(IProjectDialogs::Information, No_Server_Text());
        return false;
    }
    if (!Initialized) {
        Tell(IProjectDialogs::Error, Not_Initialized_Text);
        return false;
    }
    Load_Proxy_settings();
    // Check-only makes the page callbacks pass through. The error flags are reset so Status can
    // report once in this check.
    Checking_Only = true;
    Suppress_Errors = false;
    Error_Reported = false;
    // True only when the check succeeds and finds at least one update.
    const bool available = webUpdate_->DoVersionCheck() && webUpdate_->Update_Count() > 0;
    if (!available && tellNoUpdate)
        Tell(IProjectDialogs::Information, No_Update_Text);
    Checking_Only = false;
    return available;
}

void TUpdateAvailableDialog::CheckforUpdateBtnClick()
{
    // With no server configured, CheckForUpdate gives the no-server notice itself, and the
    // Server_Known test at the end keeps a second notice from following it.
    if (!Initialized && Server_Known) {
        Tell(IProjectDialogs::Error, Not_Initialized_Text);
        return;
    }
    Form().lblUpdateLabelStatus->setText(QStringLiteral("Checking for updates..."));
    Form().lblUpdateLabelStatus->repaint();
    Form().CheckforUpdateBtn->setEnabled(false);
    const bool available = CheckForUpdate(false);
    Form().CheckforUpdateBtn->setEnabled(true);
    if (available) {
        Form().lblUpdateLabelStatus->setText(QStringLiteral("Update Available"));
        Show_Page(Available_Page);
        Update_Available = true;
    } else if (!Error_Reported) {
        Update_Available = false;
        Form().lblUpdateLabelStatus->setText(QStringLiteral("Updates might be available for this software."));
        if (Server_Known)
            Tell(IProjectDialogs::Information, No_Update_Text);
    }
}

bool TUpdateAvailableDialog::CheckForUpdateAuto()
{
    // The notice runs first and is modal, so a user who turns checks on there gets a check on this
    // same start.
    Startup_Notice();
    return Startup_Check();
}

void TUpdateAvailableDialog::Startup_Notice()
{
    if (Server_Known && Initialized && First_Start)
        ShowUpdateDialog(QString());
}

bool TUpdateAvailableDialog::Startup_Check()
{
    // With no update server configured the start-up check has nobody to ask.
    if (!Server_Known)
        return false;
    if (!Initialized) {
        Tell(IProjectDialogs::Error, Not_Initialized_Text);
        return false;
    }
    if (!UpdateNotification)
        return false;
    Load_Proxy_settings();
    // The quiet object copies the settings that were just loaded; the result is kept in
    // Update_Available so ShowUpdateDialog opens on the available page.
    startupCheck_->Take_Settings(*webUpdate_);
    Update_Available = startupCheck_->DoVersionCheck() && startupCheck_->Update_Count() > 0;
    return Update_Available;
}

bool TUpdateAvailableDialog::ShowUpdateDialog(const QString &captionPrefix)
{
    if (!Server_Known) {
        Tell(IProjectDialogs::Information, No_Server_Text());
        return false;
    }
    // Page order of choice: the first-start notice, then the available page if a check found
    // updates, then the check page. Show_Page builds the form, so ui can be used after it.
    Show_Page(First_Start ? Notification_Page : Update_Available ? Available_Page : Check_Page);
    ui->lblUpdateLabelStatus->setText(QStringLiteral("Updates might be available for this software."));
    Set_Caption(this, captionPrefix.isEmpty() ? QStringLiteral("Check for Update")
                                              : captionPrefix + QStringLiteral(" - Check for Update"));
    // Blocks until the window closes; the return value is false in every case.
    exec();
    return false;
}

void TUpdateAvailableDialog::ShowProxySettingDialog()
{
    // A negative return page makes Proxy_Done close the window instead of going back.
    Return_Page = -1;
    Load_Proxy_settings();
    Show_Page(Proxy_Page);
    exec();
}

void TUpdateAvailableDialog::showEvent(QShowEvent *event)
{
    // The boxes are refreshed from UpdateNotification at each show; ui exists because setVisible
    // built it.
    ui->AutoUpdateNoteCheckBox->setChecked(UpdateNotification);
    ui->AutoUpdateNoteCheckBox2->setChecked(UpdateNotification);
    QDialog::showEvent(event);
}

void TUpdateAvailableDialog::Proxy_Done(bool save)
{
    if (save)
        Save_Proxy_settings();
    else
        Load_Proxy_settings();
    if (Return_Page < 0)
        Close_Window();
    else
        Show_Page(Return_Page);
}

void TUpdateAvailableDialog::Update_File_Count()
{
    int checked = 0;
    for (int i = 0; i < ui->checklist->count(); ++i)
        if (ui->checklist->item(i)->checkState() == Qt::Checked)
            ++checked;
    ui->lblFileCount->setText(QString::number(checked));
    // With nothing ticked, the files step can only be cancelled.
    ui->NextFilesBtn->setEnabled(checked > 0);
}

int TUpdateAvailableDialog::process_next_step()
{
    Step_Answer = 0;
    // A nested event loop runs here. reject and closeEvent set 2, so closing the window also ends
    // the wait. Any answer other than 1 counts as 2.
    while (Step_Answer == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return Step_Answer == 1 ? 1 : 2;
}

void TUpdateAvailableDialog::UpdateNowBtnClick()
{
    Form().CancelBtn->setEnabled(false);
    // running_ lets reject and closeEvent stop the update while DoUpdate blocks and its callbacks
    // show pages.
    running_ = true;
    Checking_Only = false;
    Suppress_Errors = false;
    Error_Reported = false;
    Load_Proxy_settings();
    webUpdate_->DoUpdate();
    running_ = false;
    Form().CancelBtn->setEnabled(true);
    const bool installed = !webUpdate_->Installed().isEmpty();
    if (installed)
        Update_Available = false;
    if (isVisible())
        done(QMessageBox::Yes);
    // The restart happens only when something was installed and a restart handler is set.
    if (installed && Restart_Program)
        Restart_Program();
}

void TUpdateAvailableDialog::Status(int code, const QString &detail)
{
    // Set by Abort_Update, so status codes after a user's abort go unreported.
    if (Suppress_Errors)
        return;
    const QString text = Status_Text(code);
    if (text.isEmpty() || Error_Reported)
        return;
    // Only the first known error is shown; it stops the update and closes the window.
    Error_Reported = true;
    webUpdate_->StopUpdate();
    qCDebug(lcTrace) << "update:" << code << detail;
    Tell(IProjectDialogs::Error, QStringLiteral("Update aborted : ") + text + QStringLiteral("\n\n") +
                                     QStringLiteral("Please check your connection or retry at a later time."));
    Close_Window();
}

void TUpdateAvailableDialog::Abort_Update()
{
    if (Project_Dialogs().Message(IProjectDialogs::Confirmation, QStringLiteral("Abort update process?"),
                                  QMessageBox::Yes | QMessageBox::Cancel) != QMessageBox::Yes)
        return;
    webUpdate_->StopUpdate();
    // Status codes arriving after this are ignored, so the user is not told of an abort they asked
    // for.
    Suppress_Errors = true;
    Close_Window();
}

void TUpdateAvailableDialog::Close_Window()
{
    // Only a visible window is closed, so callbacks during a hidden check close nothing.
    if (isVisible())
        done(QDialog::Rejected);
}

void TUpdateAvailableDialog::reject()
{
    // Escape and the title bar's close: the waiting step is cancelled and a
    // running check or update stops.
    Step_Answer = 2;
    if (running_)
        webUpdate_->StopUpdate();
    QDialog::reject();
}

void TUpdateAvailableDialog::closeEvent(QCloseEvent *event)
{
    Step_Answer = 2;
    if (running_)
        webUpdate_->StopUpdate();
    QDialog::closeEvent(event);
}
