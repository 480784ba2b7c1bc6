// The "Automatic Update" window against a real HTTP server on 127.0.0.1: the
// ribbon's "Check for Update", the wizard pages, the start-up check and its
// first-start notice, errors, and the proxy settings.

#include "DataModel.h"
#include "FileProject.h"
#include "Helpers.h"
#include "Main.h"
#include "PSetup.h"
#include "SecretStore.h"
#include "Startup.h"
#include "TnsAutoUpdate.h"
#include "WebUpdate.h"
#include "WindowConventions.h"
#include "test_project_support.h"
#include "ui_TUpdateAvailableDialog.h"
#include "uReg.h"
#include "update_support.h"

#include <QAction>
#include <QDate>
#include <QElapsedTimer>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <map>

namespace {
const QString Server_Section = "AutomaticUpdate\\Server";
const QString First_Start_Id = "NT2657_FZH_984";

// An in-memory keyring shared by the windows of one test; Answers false
// plays a desktop where no keyring answers.
struct Keyring_Data {
    std::map<QString, QString> Entries;
    bool Answers = true;
    int Calls = 0;
};

class Fake_Keyring : public TSecret_Store {
public:
    explicit Fake_Keyring(std::shared_ptr<Keyring_Data> data) : data_(std::move(data)) {}
    Result Read(const QString &key, QString &value, QString &error) override
    {
        if (!Answer(error))
            return Failed;
        const auto it = data_->Entries.find(key);
        if (it == data_->Entries.end())
            return Not_Found;
        value = it->second;
        return Found;
    }
    bool Write(const QString &key, const QString &value, QString &error) override
    {
        if (!Answer(error))
            return false;
        data_->Entries[key] = value;
        return true;
    }
    bool Remove(const QString &key, QString &error) override
    {
        if (!Answer(error))
            return false;
        data_->Entries.erase(key);
        return true;
    }

private:
    bool Answer(QString &error)
    {
        ++data_->Calls;
        if (!data_->Answers)
            error = "no keyring here";
        return data_->Answers;
    }
    std::shared_ptr<Keyring_Data> data_;
};

// Answers the window's pages as a user would: one action per page shown.
class Wizard_Driver {
public:
    std::map<int, std::function<void(Ui::TUpdateAvailableDialog &)>> Actions;
    QList<int> Pages; // every page shown, in order

    explicit Wizard_Driver(TUpdateAvailableDialog *d) : dialog_(d)
    {
        QObject::connect(d->Form().cxUpdatePageControl, &QStackedWidget::currentChanged, &timer_,
                         [this](int page) { Pages << page; });
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Step(); });
        timer_.start(5);
    }

private:
    void Step()
    {
        if (!dialog_->isVisible())
            return;
        const int page = dialog_->Current_Page();
        if (visit_ == Pages.size() && page == last_)
            return; // acted on this showing of the page already
        last_ = page;
        visit_ = Pages.size();
        if (Pages.isEmpty() || Pages.last() != page)
            Pages << page;
        // The action runs on its own: a timer is not fired again while its
        // handler runs, and the window's steps wait inside the actions.
        const auto it = Actions.find(page);
        if (it != Actions.end())
            QTimer::singleShot(0, &timer_, [this, action = it->second] { action(dialog_->Form()); });
    }
    TUpdateAvailableDialog *dialog_;
    QTimer timer_;
    int last_ = -1;
    qsizetype visit_ = -1;
};

class UpdateDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(server.Port, 0);
        QSettings(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM").clear();
        Init_Data_Model();
        Database_Open = true;
        Database_List.Clear();
        Database_Count = 0;
        Program_Folder = app.path();
        Write_File(app.path() + "/k9300sim", "old program");
        update.Files = {{"k9300sim", "new program"}};
        update.Publish(server, key);
        reg.WriteString(Server_Section, "Address", server.Base());
        reg.WriteString(Server_Section, "PublicKey", QString::fromLatin1(key.Public().toBase64()));
        reg.WriteString("AutomaticUpdate\\UpdateNotification", "FirstTimeStartID", First_Start_Id);
        Create_Windows();
    }
    // The program's windows, as at a start of the program.
    void Create_Windows()
    {
        Create_Program_Windows();
        dialog = UpdateAvailableDialog;
        dialog->Restart_Program = [this] { ++restarts; };
        dialog->Secrets = std::make_unique<Fake_Keyring>(keyring);
        Mainform1->Init_Auto_Update();
    }
    void TearDown() override
    {
        Destroy_Program_Windows();
        Program_Folder = savedFolder;
    }
    QString Settings_Text() const
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM");
        return QString::fromUtf8(Read_File(s.fileName()));
    }

    Test_Update_Server server;
    Test_Key key;
    Test_Update update;
    QTemporaryDir app;
    QString savedFolder = Program_Folder;
    TReg reg{"SOFTWARE\\VELMORA\\K9300SIM\\SETUP"};
    Dialogs_Guard guard;
    TUpdateAvailableDialog *dialog = nullptr;
    int restarts = 0;
    std::shared_ptr<Keyring_Data> keyring = std::make_shared<Keyring_Data>();
};
} // namespace

TEST_F(UpdateDialogTest, CheckForUpdateWalksThroughTheWizardAndInstalls)
{
    Wizard_Driver driver(dialog);
    driver.Actions = {
        {TUpdateAvailableDialog::Check_Page, [](auto &f) { f.CheckforUpdateBtn->click(); }},
        {TUpdateAvailableDialog::Available_Page, [](auto &f) { f.UpdateNowBtn->click(); }},
        {TUpdateAvailableDialog::Whats_New_Page, [](auto &f) { f.NextBtn->click(); }},
        {TUpdateAvailableDialog::License_Page, [](auto &f) {
             EXPECT_FALSE(f.NextLicenseBtn->isEnabled());
             f.AcceptCheckBox1->click();
             f.NextLicenseBtn->click();
         }},
        {TUpdateAvailableDialog::Files_Page, [](auto &f) {
             EXPECT_EQ(f.lblFileCount->text(), "1");
             f.NextFilesBtn->click();
         }},
        {TUpdateAvailableDialog::Finish_Page, [](auto &f) { f.RestartBtn->click(); }},
    };
    Mainform1->CheckForUpdateButton->trigger();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(driver.Pages, QList<int>({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Caption(dialog), "Check for Update");
    EXPECT_EQ(dialog->Form().UpdateInfoMemo->toPlainText(), "New in 9.0:\nFaster start.");
    EXPECT_EQ(Read_File(app.path() + "/k9300sim"), "new program");
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(guard.Dialogs.Messages.empty()) << guard.Dialogs.Texts().toStdString();
    // The built-in login went to the server as settings with the same values.
    EXPECT_EQ(dialog->WebUpdate1().UserID, "DABZQZMHFG_FBWEG0531");
    EXPECT_EQ(dialog->WebUpdate1().Password, "RENEWS_PLOKJ7734");
}

TEST_F(UpdateDialogTest, CheckNowReportsErrorsOnceAndNoUpdate)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *message;
        bool closes;
    } cases[] = {
        {"server down", [&] { dialog->WebUpdate1().URL = "http://127.0.0.1:1/update/KTR/K9300SIM/K9300SIM.INF"; },
         "Update aborted : Access Error #1\n\nPlease check your connection or retry at a later time.", true},
        {"bad signature", [&] { dialog->WebUpdate1().Public_Key = QByteArray(32, 'x'); },
         "Update aborted : Signature Error #11\n\nPlease check your connection or retry at a later time.", true},
        {"no newer version", [&] { update.Version = "1.1.0.2"; update.Publish(server, key); },
         "No update available, you are currently using the most recent version of this software.", false},
    };
    for (const Case &c : cases) {
        Mainform1->Init_Auto_Update();
        c.arrange();
        guard.Dialogs.Messages.clear();
        Wizard_Driver driver(dialog);
        driver.Actions = {{TUpdateAvailableDialog::Check_Page, [&](auto &f) {
                               f.CheckforUpdateBtn->click();
                               if (dialog->isVisible())
                                   f.DoNotCheckBtn->click();
                           }}};
        Mainform1->AutoUpdate_Click();
        EXPECT_EQ(guard.Dialogs.Texts(), QString(c.message)) << c.name;
        EXPECT_EQ(driver.Pages, QList<int>({1})) << c.name;
        EXPECT_EQ(dialog->Form().lblUpdateLabelStatus->text(),
                  c.closes ? "Checking for updates..." : "Updates might be available for this software.")
            << c.name;
    }
    EXPECT_EQ(Read_File(app.path() + "/k9300sim"), "old program");
}

TEST_F(UpdateDialogTest, FilesPageNeedsAFileAndCancelInstallsNothing)
{
    Wizard_Driver driver(dialog);
    bool nextEnabled = true;
    driver.Actions = {
        {TUpdateAvailableDialog::Check_Page, [](auto &f) { f.CheckforUpdateBtn->click(); }},
        {TUpdateAvailableDialog::Available_Page, [](auto &f) { f.UpdateNowBtn->click(); }},
        {TUpdateAvailableDialog::Whats_New_Page, [](auto &f) { f.NextBtn->click(); }},
        {TUpdateAvailableDialog::License_Page, [](auto &f) {
             f.AcceptCheckBox1->click();
             f.NextLicenseBtn->click();
         }},
        {TUpdateAvailableDialog::Files_Page, [&](auto &f) {
             f.checklist->item(0)->setCheckState(Qt::Unchecked);
             nextEnabled = f.NextFilesBtn->isEnabled();
             EXPECT_EQ(f.lblFileCount->text(), "0");
             f.CancelTab5Btn->click();
         }},
    };
    Mainform1->AutoUpdate_Click();
    EXPECT_FALSE(nextEnabled);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Read_File(app.path() + "/k9300sim"), "old program");
    EXPECT_FALSE(server.Requests().contains("get /update/KTR/K9300SIM/k9300sim"));
    EXPECT_EQ(restarts, 0);
}

TEST_F(UpdateDialogTest, StartupCheckAndFirstStartNotice)
{
    // Notification off: nobody is asked and the status item stays hidden.
    const qsizetype before = server.Requests().size();
    EXPECT_FALSE(dialog->CheckForUpdateAuto());
    EXPECT_EQ(server.Requests().size(), before);

    // A new first-start id: the notice comes first; "Yes" and Close store it.
    reg.WriteString("AutomaticUpdate\\UpdateNotification", "FirstTimeStartID", "an older id");
    Mainform1->Init_Auto_Update();
    ASSERT_TRUE(dialog->First_Start);
    Wizard_Driver driver(dialog);
    driver.Actions = {{TUpdateAvailableDialog::Notification_Page, [](auto &f) {
                           f.R1->click();
                           EXPECT_TRUE(f.AutoUpdateNoteCheckBox->isChecked());
                           f.AutoUpdateNoteCloseBtn->click();
                       }}};
    EXPECT_TRUE(dialog->CheckForUpdateAuto()); // notification now on: 9.0.0.1 is offered
    EXPECT_EQ(driver.Pages, QList<int>({0}));
    EXPECT_EQ(reg.ReadString("AutomaticUpdate\\UpdateNotification", "UpdateNotification", ""), "1");
    EXPECT_EQ(reg.ReadString("AutomaticUpdate\\UpdateNotification", "FirstTimeStartID", ""), First_Start_Id);
    Mainform1->Init_Auto_Update();
    EXPECT_FALSE(dialog->First_Start);
    EXPECT_TRUE(dialog->UpdateNotification);
    // The start-up check tells nothing, even when the server is gone.
    dialog->WebUpdate1().URL = "http://127.0.0.1:1/x.INF";
    EXPECT_FALSE(dialog->CheckForUpdateAuto());
    EXPECT_TRUE(guard.Dialogs.Messages.empty()) << guard.Dialogs.Texts().toStdString();
}

TEST_F(UpdateDialogTest, NoServerConfigured)
{
    reg.WriteString(Server_Section, "Address", "");
    Mainform1->Init_Auto_Update();
    EXPECT_FALSE(dialog->CheckForUpdateAuto());
    EXPECT_TRUE(guard.Dialogs.Messages.empty());
    Mainform1->CheckForUpdateButton->trigger();
    ASSERT_EQ(guard.Dialogs.Messages.size(), 1u);
    // The message names the settings file in use and the keys as the file
    // writes them: a server set that way is found at the next start.
    const QString text = guard.Dialogs.Messages[0].text;
    EXPECT_TRUE(text.startsWith("No update server is configured.")) << text.toStdString();
    const QString file = QSettings(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM").fileName();
    EXPECT_TRUE(text.contains(file + ", section [SOFTWARE]")) << text.toStdString();
    const QString key = "VELMORA\\K9300SIM\\SETUP\\AutomaticUpdate\\Server\\";
    EXPECT_TRUE(text.contains(key + "Address=")) << text.toStdString();
    EXPECT_TRUE(text.contains(key + "PublicKey=")) << text.toStdString();
    {
        QSettings store(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM");
        store.sync();
        QFile ini(file);
        ASSERT_TRUE(ini.open(QIODevice::Append));
        ini.write("\n[SOFTWARE]\n" + key.toUtf8() + "Address=" + server.Base().toUtf8() + "\n");
    }
    reg.Refresh(); // what the program's next start reads
    EXPECT_EQ(TUpdateAvailableDialog::Server_Address(), server.Base());
    reg.WriteString(Server_Section, "Address", "");
    EXPECT_FALSE(dialog->isVisible());
    // A due weekly reminder has nothing to show and is kept for later.
    guard.Dialogs.Messages.clear();
    QString stored;
    TMainform1::Update_Reminder_Due(QString(), QDate::currentDate().addDays(-10), stored);
    reg.WriteString("PRG", "AutoUpdateReminder", stored);
    Mainform1->Run_First_Show();
    EXPECT_TRUE(guard.Dialogs.Messages.empty()) << guard.Dialogs.Texts().toStdString();
    EXPECT_EQ(reg.ReadString("PRG", "AutoUpdateReminder", ""), stored);
    // The control file's address follows the server and the database's name for it.
    EXPECT_EQ(TMainform1::Update_Control_Url("https://u.example/", ""), "https://u.example/update/KTR/K9300SIM/K9300SIM.INF");
    EXPECT_EQ(TMainform1::Update_Control_Url("https://u.example", "A B/../x.INF"),
              "https://u.example/update/KTR/K9300SIM/A%20B%2F..%2Fx.INF");
}

TEST_F(UpdateDialogTest, ProxySettings)
{
    auto &f = dialog->Form();
    // From the options window the proxy page closes on Accept.
    Wizard_Driver driver(dialog);
    driver.Actions = {{TUpdateAvailableDialog::Proxy_Page, [&](auto &g) {
                           g.UseProxy->setChecked(true);
                           g.ProxyAddress->setText("127.0.0.1");
                           g.ProxyPortNumber->setValue(3128);
                           g.ProxyUsername->setText("proxyuser");
                           g.ProxyPassword->setText("s3cret-proxy-pw");
                           g.AcceptBtn->click();
                       }}};
    ASSERT_TRUE(PSetup->Proxy_Settings_Requested);
    PSetup->Proxy_Settings_Requested();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->WebUpdate1().ProxyAddress, "127.0.0.1");
    EXPECT_EQ(dialog->WebUpdate1().ProxyPort, 3128);
    EXPECT_EQ(dialog->WebUpdate1().ProxyPassword, "s3cret-proxy-pw");
    // The password goes to the keyring, never to the settings.
    EXPECT_FALSE(Settings_Text().contains("s3cret-proxy-pw"));
    EXPECT_EQ(reg.ReadString("AutomaticUpdate\\ProxySettings", "PORT", ""), "3128");
    dialog->Load_Proxy_settings();
    EXPECT_EQ(f.ProxyPassword->text(), "s3cret-proxy-pw");

    // Unchecked: the component gets no proxy and port 21, whatever is stored.
    f.UseProxy->setChecked(false);
    dialog->Transfer_Settings();
    EXPECT_EQ(dialog->WebUpdate1().ProxyPort, 21);
    EXPECT_TRUE(dialog->WebUpdate1().ProxyAddress.isEmpty());
    EXPECT_TRUE(dialog->WebUpdate1().ProxyPassword.isEmpty());

    // A password an earlier version stored in the clear moves to the keyring.
    reg.WriteString("AutomaticUpdate\\ProxySettings", "PW", "old-clear-pw");
    dialog->Load_Proxy_settings();
    EXPECT_EQ(f.ProxyPassword->text(), "old-clear-pw");
    EXPECT_FALSE(Settings_Text().contains("old-clear-pw"));
    EXPECT_EQ(keyring->Entries["AutomaticUpdate/ProxySettings/PW"], "old-clear-pw");

    // From the check page: Cancel goes back to it.
    Wizard_Driver back(dialog);
    back.Actions = {{TUpdateAvailableDialog::Check_Page, [&](auto &g) {
                         if (back.Pages.size() == 1)
                             g.ProxyBtn->click();
                         else
                             g.DoNotCheckBtn->click();
                     }},
                    {TUpdateAvailableDialog::Proxy_Page, [](auto &g) { g.CancelTab8Btn->click(); }}};
    dialog->ShowUpdateDialog("K9300");
    EXPECT_EQ(back.Pages, QList<int>({1, 8, 1}));
    EXPECT_EQ(Caption(dialog), "K9300 - Check for Update");
}

TEST_F(UpdateDialogTest, WeeklyReminderOpensTheUpdateWindow)
{
    // Notification off and the stored reminder a week old: the window opens
    // once and today's date is stored.
    QString stored, today;
    TMainform1::Update_Reminder_Due(QString(), QDate::currentDate().addDays(-7), stored);
    TMainform1::Update_Reminder_Due(QString(), QDate::currentDate(), today);
    reg.WriteString("PRG", "AutoUpdateReminder", stored);
    Wizard_Driver driver(dialog);
    driver.Actions = {{TUpdateAvailableDialog::Check_Page, [](auto &f) { f.DoNotCheckBtn->click(); }}};
    Mainform1->Run_First_Show();
    EXPECT_EQ(driver.Pages, QList<int>({1}));
    EXPECT_EQ(reg.ReadString("PRG", "AutoUpdateReminder", ""), today);
    EXPECT_TRUE(Mainform1->AutoUpdate_Label->isHidden());
}

TEST_F(UpdateDialogTest, StartupCheckShowsUpdateAvailable)
{
    reg.WriteString("AutomaticUpdate\\UpdateNotification", "UpdateNotification", "1");
    Mainform1->Run_First_Show();
    EXPECT_FALSE(Mainform1->AutoUpdate_Label->isHidden());
    EXPECT_EQ(Mainform1->AutoUpdate_Label->text(), "Update Available");
    EXPECT_TRUE(PSetup->Update_Notification);
    EXPECT_TRUE(guard.Dialogs.Messages.empty());
}

// The proxy password is kept in the desktop's keyring: after a restart the
// start-up check has it again. A proxy that is not used leaves the keyring
// alone; where no keyring answers, the password is used for the run, the
// user hears it once, and it is still never written to the settings.
TEST_F(UpdateDialogTest, ProxyPasswordIsKeptInTheKeyring)
{
    EXPECT_EQ(keyring->Calls, 0) << "no proxy: the keyring is not asked";
    auto enter = [&](const QString &password) {
        Wizard_Driver driver(dialog);
        driver.Actions = {{TUpdateAvailableDialog::Proxy_Page, [&](auto &g) {
                               g.UseProxy->setChecked(true);
                               g.ProxyAddress->setText("127.0.0.1");
                               g.ProxyUsername->setText("proxyuser");
                               g.ProxyPassword->setText(password);
                               g.AcceptBtn->click();
                           }}};
        dialog->ShowProxySettingDialog();
    };
    enter("s3cret-proxy-pw");
    EXPECT_EQ(keyring->Entries["AutomaticUpdate/ProxySettings/PW"], "s3cret-proxy-pw");
    EXPECT_TRUE(guard.Dialogs.Messages.empty()) << guard.Dialogs.Texts().toStdString();

    // The next start of the program.
    Destroy_Program_Windows();
    Create_Windows();
    EXPECT_EQ(dialog->WebUpdate1().ProxyPassword, "s3cret-proxy-pw");
    EXPECT_EQ(dialog->Form().ProxyPassword->text(), "s3cret-proxy-pw");

    // No keyring: kept for the run, told once.
    keyring->Answers = false;
    enter("second-pw");
    enter("third-pw");
    ASSERT_EQ(guard.Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(guard.Dialogs.Messages[0].text.startsWith(
        "The proxy password could not be stored in the desktop's keyring (no keyring here)."))
        << guard.Dialogs.Messages[0].text.toStdString();
    dialog->Load_Proxy_settings();
    EXPECT_EQ(dialog->WebUpdate1().ProxyPassword, "third-pw");
    for (const char *pw : {"s3cret-proxy-pw", "second-pw", "third-pw"})
        EXPECT_FALSE(Settings_Text().contains(pw)) << pw;
}

// Most runs never open the window: its pages are made when it first shows,
// and show what the start-up read and did with the settings meanwhile.
TEST_F(UpdateDialogTest, TheWindowIsMadeWhenItFirstShows)
{
    reg.WriteString("AutomaticUpdate\\UpdateNotification", "UpdateNotification", "1");
    reg.WriteString("AutomaticUpdate\\ProxySettings", "USE", "1");
    reg.WriteString("AutomaticUpdate\\ProxySettings", "ADDR", "127.0.0.1");
    reg.WriteString("AutomaticUpdate\\ProxySettings", "PORT", "1");
    reg.WriteString("AutomaticUpdate\\ProxySettings", "UN", "proxyuser");
    keyring->Entries["AutomaticUpdate/ProxySettings/PW"] = "s3cret-proxy-pw";
    Destroy_Program_Windows();
    Create_Windows();
    // The start-up check goes through the proxy (refused: it tells nothing).
    EXPECT_FALSE(dialog->Startup_Check());
    EXPECT_EQ(dialog->findChild<QStackedWidget *>(), nullptr) << "made before it shows";
    EXPECT_EQ(dialog->WebUpdate1().ProxyAddress, "127.0.0.1");
    EXPECT_EQ(dialog->WebUpdate1().ProxyPort, 1);
    EXPECT_EQ(dialog->WebUpdate1().ProxyUserID, "proxyuser");
    EXPECT_EQ(dialog->WebUpdate1().ProxyPassword, "s3cret-proxy-pw");

    std::map<QString, QString> shown;
    Wizard_Driver driver(dialog);
    driver.Actions = {{TUpdateAvailableDialog::Proxy_Page, [&](auto &g) {
                           shown = {{"use", g.UseProxy->isChecked() ? "1" : "0"},
                                    {"address", g.ProxyAddress->text()},
                                    {"port", QString::number(g.ProxyPortNumber->value())},
                                    {"user", g.ProxyUsername->text()},
                                    {"password", g.ProxyPassword->text()},
                                    {"notification", g.R1->isChecked() && g.AutoUpdateNoteCheckBox->isChecked() &&
                                                             g.AutoUpdateNoteCheckBox2->isChecked() && !g.R2->isChecked()
                                                         ? "on"
                                                         : "off"}};
                           g.CancelTab8Btn->click();
                       }}};
    dialog->ShowProxySettingDialog();
    EXPECT_EQ(shown, (std::map<QString, QString>{{"use", "1"},
                                                 {"address", "127.0.0.1"},
                                                 {"port", "1"},
                                                 {"user", "proxyuser"},
                                                 {"password", "s3cret-proxy-pw"},
                                                 {"notification", "on"}}));
    EXPECT_EQ(dialog->windowTitle(), "Automatic Update");
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    QDialog drawn;
    Ui::TUpdateAvailableDialog form;
    form.setupUi(&drawn);
    EXPECT_EQ(dialog->size(), drawn.size());
    EXPECT_TRUE(guard.Dialogs.Messages.empty()) << guard.Dialogs.Texts().toStdString();
}

// A proxy password the keyring cannot give at a start: the user hears it
// once, however often the settings are read.
TEST_F(UpdateDialogTest, AProxyPasswordTheKeyringCannotGiveIsToldOnce)
{
    reg.WriteString("AutomaticUpdate\\ProxySettings", "USE", "1");
    keyring->Answers = false;
    Destroy_Program_Windows();
    Create_Windows();
    dialog->Load_Proxy_settings();
    dialog->Load_Proxy_settings();
    ASSERT_EQ(guard.Dialogs.Messages.size(), 1u) << guard.Dialogs.Texts().toStdString();
    EXPECT_TRUE(guard.Dialogs.Messages[0].text.startsWith(
        "The proxy password could not be read from the desktop's keyring (no keyring here)."))
        << guard.Dialogs.Messages[0].text.toStdString();
}

// The real keyring without a desktop session (a build machine): every call
// fails at once rather than waiting for a keyring that cannot answer.
TEST(KeyringStore, FailsAtOnceWithoutADesktopSession)
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS"), runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_RUNTIME_DIR");
    const auto store = Make_Keyring_Store("K9300SIM-test", 60000);
    QElapsedTimer clock;
    clock.start();
    QString value, error;
    EXPECT_FALSE(store->Write("probe", "secret", error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(store->Read("probe", value, error), TSecret_Store::Failed);
    EXPECT_FALSE(store->Remove("probe", error));
    EXPECT_LT(clock.elapsed(), 30000) << "half of one call's wait for the keyring";
    if (!bus.isNull())
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
    if (!runtime.isNull())
        qputenv("XDG_RUNTIME_DIR", runtime);
}
