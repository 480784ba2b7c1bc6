/*
 * Tests for the TPSetup options dialog. Before each test the stored settings are cleared and three
 * records are put in the global Database_List, one of them invalid. Options are written through a
 * TReg key before the window is built, then read back after SaveClick, Return or Cancel. Several
 * tests run the dialog with exec and post their checks on a zero-delay QTimer, so the checks run
 * inside the modal loop and end it with reject. The Controls helper finds widgets by object name,
 * and the tests expect those widgets to exist only after FormShow or the first show.
 */
#include "DataModel.h"
#include "PSetup.h"
#include "uReg.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The window's controls by their names.
struct Controls {
    // Each pointer is null when no child of that name and type exists yet. Build a Controls only
    // after FormShow or a show; the second test guards this with ASSERT_NE on L13.
    explicit Controls(QWidget &w)
        : SetupTabs(w.findChild<QTabWidget *>("SetupTabs")), L1(w.findChild<QCheckBox *>("L1")),
          L13(w.findChild<QCheckBox *>("L13")), L24(w.findChild<QCheckBox *>("L24")), L60(w.findChild<QCheckBox *>("L60")),
          Database_Selection(w.findChild<QComboBox *>("Database_Selection")), DBInfo(w.findChild<QLabel *>("DBInfo")),
          VersionLabel(w.findChild<QLabel *>("VersionLabel")), ProjectFolder(w.findChild<QLineEdit *>("ProjectFolder"))
    {
    }
    QTabWidget *SetupTabs;
    QCheckBox *L1, *L13, *L24, *L60;
    QComboBox *Database_Selection;
    QLabel *DBInfo, *VersionLabel;
    QLineEdit *ProjectFolder;
};

class SetupWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the user-scope INI settings so no option stored by an earlier test reaches this
        // one. TearDown clears them again.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM").clear();
        // Database_List and Database_Count are globals. Resetting both makes Add number the
        // records from 1, so BROKEN, STD and EXT become records 1, 2 and 3. The long-description
        // test writes to record 3 by that number.
        Database_List.Clear();
        Database_Count = 0;
        // An invalid record. The first test expects only two entries in the database list, so this
        // record is never offered.
        Add("BROKEN.SIMDATA", false, "Broken", "unreadable");
        Add("STD.SIMDATA", true, "K9300 Standard Database", "Drive database of the K9300 series, all software versions.", "1.0.4");
        Add("EXT.SIMDATA", true, "K9300 Extended Database", "Extended drive database.", "2.1.0");
    }
    void TearDown() override
    {
        Database_List.Clear();
        Database_Count = 0;
        QSettings(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM").clear();
    }
    static void Add(const QString &file, bool valid, const QString &name, const QString &description, const QString &rev = "")
    {
        // The count is incremented first, so the first record is number 1 and Ensure is asked for
        // the slot at the new count.
        Database_Record *r = Database_List.Ensure(++Database_Count);
        r->FileName = file;
        r->Valid = valid;
        r->DBDisplayName = name;
        r->Description = description;
        r->Revision_Number = rev;
    }
    // The stored setup options. Each read passes a default, such as "" or "absent", which the
    // tests expect back when the option was never written.
    TReg reg{"SOFTWARE\\VELMORA\\K9300SIM\\SETUP"};
};

TEST_F(SetupWindowTest, ShowsTheStoredOptionsAndAcceptsThem)
{
    // The stored name is lower case, while the record's file is "EXT.SIMDATA". The checks below
    // expect the extended database to be selected, so the match must ignore case.
    reg.WriteString("PRG", "ACTIVE_DB", "ext.simdata");
    reg.WriteBool("PRG", "L13", false);
    reg.WriteString("PRG", "PW", "hidden-value");
    TPSetup w;
    EXPECT_EQ(w.windowTitle(), "Options");
    // FormShow fills the controls without showing the window. The Controls lookup comes after it
    // so that the widgets exist.
    w.FormShow();
    const Controls c(w);
    const Controls *ui = &c;
    QStringList pages;
    for (int i = 0; i < ui->SetupTabs->count(); ++i)
        pages << ui->SetupTabs->tabText(i);
    EXPECT_EQ(pages, QStringList({" Software ", "Startup ", "Dialog Boxes / Parameter Overview / User Information ", "Data"}));
    EXPECT_TRUE(ui->L1->isChecked());
    EXPECT_FALSE(ui->L13->isChecked());
    EXPECT_TRUE(ui->L60->isChecked()); // absent: checked
    // Two entries, not three: the invalid BROKEN record is left out of the list.
    EXPECT_EQ(ui->Database_Selection->count(), 2);
    EXPECT_EQ(ui->Database_Selection->currentText(), "K9300 Extended Database");
    EXPECT_EQ(ui->DBInfo->text(), "Extended drive database.");
    EXPECT_EQ(ui->VersionLabel->text(), "2.1.0");
    EXPECT_EQ(w.Database_Selection_Text(), "K9300 Extended Database");
    // The password appears in no control of the window.
    for (QWidget *child : w.findChildren<QWidget *>())
        EXPECT_FALSE(child->property("text").toString().contains("hidden-value")) << child->objectName().toStdString();
    // Choosing another database shows its description and revision.
    ui->Database_Selection->setCurrentIndex(0);
    // Index 0 is the standard database because the invalid record is skipped and the other two
    // keep their order.
    EXPECT_EQ(ui->DBInfo->text(), "Drive database of the K9300 series, all software versions.");
    EXPECT_EQ(ui->VersionLabel->text(), "1.0.4");
    // The folder browser's choice replaces the folder; a cancelled browse keeps it.
    w.Browse_Folder = [](QWidget *, const QString &) { return QString("/home/user/K9300 Projects"); };
    w.FolderSelectButtonClick();
    w.Browse_Folder = [](QWidget *, const QString &) { return QString(); };
    w.FolderSelectButtonClick();
    EXPECT_EQ(ui->ProjectFolder->text(), "/home/user/K9300 Projects");
    ui->L24->setChecked(false);
    // Saving writes the selected record's file name in its own case ("STD.SIMDATA"), booleans as
    // "0" or "1", and leaves PW as it was stored.
    w.SaveClick();
    EXPECT_EQ(reg.ReadString("PRG", "ACTIVE_DB", ""), "STD.SIMDATA");
    EXPECT_EQ(reg.ReadString("PRG", "L24", ""), "0");
    EXPECT_EQ(reg.ReadString("PRG", "L60", ""), "1");
    EXPECT_EQ(reg.ReadString("PRG", "PW", ""), "hidden-value");
    // After saving, the public option fields are expected to hold the new choices, not just the
    // stored values.
    EXPECT_FALSE(w.Show_Startup_Selection);
    EXPECT_EQ(w.Default_Project_Folder, "/home/user/K9300 Projects");
}

// The options are there from creation; the window's controls are built when
// it first shows, and then show the stored options and accept them.
TEST_F(SetupWindowTest, ControlsAreBuiltWhenTheWindowFirstShows)
{
    reg.WriteString("PRG", "ACTIVE_DB", "ext.simdata");
    reg.WriteBool("PRG", "L13", false);
    // A 720 by 500 owner window. Moving it by half its size puts its centre on the centre of the
    // available screen area.
    QWidget main;
    main.resize(720, 500);
    main.move(main.screen()->availableGeometry().center() - QPoint(360, 250));
    Show_Active(&main);
    TPSetup w(&main);
    EXPECT_TRUE(w.findChildren<QWidget *>().isEmpty());
    EXPECT_FALSE(w.Open_Overview_After_Load);
    EXPECT_TRUE(w.Show_Startup_Selection);
    EXPECT_EQ(w.Database_Selection_Text(), "K9300 Extended Database");
    EXPECT_TRUE(w.findChildren<QWidget *>().isEmpty()) << "the database's name needs no controls";

    Show_Active(&w);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, Test_Wait_Ms));
    Expect_Fixed_Dialog(&w, "Options", true);
    // The dialog must be at least 660 of the owner's 720 pixels wide.
    EXPECT_GE(w.width(), 660);
    EXPECT_LE((w.frameGeometry().center() - main.geometry().center()).manhattanLength(), 1) << "centred on its owner";
    const Controls c(w);
    ASSERT_NE(c.L13, nullptr);
    EXPECT_TRUE(c.L1->isChecked());
    EXPECT_FALSE(c.L13->isChecked());
    EXPECT_TRUE(c.L24->isChecked());
    EXPECT_EQ(c.Database_Selection->currentText(), "K9300 Extended Database");
    EXPECT_EQ(c.DBInfo->text(), "Extended drive database.");
    EXPECT_EQ(w.Database_Selection_Text(), "K9300 Extended Database");
    c.L24->setChecked(false);
    // Return with no button focused accepts the dialog, saves and closes it. The L13 check shows
    // that an option left unchanged is written back as well.
    Key(&w, Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(reg.ReadString("PRG", "L24", ""), "0");
    EXPECT_EQ(reg.ReadString("PRG", "L13", ""), "0");
    EXPECT_FALSE(w.Show_Startup_Selection);
}

// A database that says a megabyte of itself leaves the window its size: the
// description wraps or is cut within its lines, and the version and the note
// under it keep their places.
TEST_F(SetupWindowTest, ALongDescriptionKeepsTheWindowsSize)
{
    struct Shown {
        QSize window;
        QRect version, note;
    };
    // Builds a new window for one description and turns to the last page, the Data page by the
    // first test's tab names. It waits until the version label and note are visible, then returns
    // the window size and both labels' rectangles mapped into page coordinates.
    const auto show = [](const QString &description) {
        // Record 3 is EXT.SIMDATA, the database that ACTIVE_DB selects, so this is the description
        // the page shows.
        Database_List[3]->Description = description;
        TPSetup w;
        Show_Active(&w);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w, Test_Wait_Ms));
        auto *tabs = w.findChild<QTabWidget *>("SetupTabs");
        tabs->setCurrentIndex(tabs->count() - 1);
        const QWidget *page = tabs->currentWidget();
        const QWidget *version = w.findChild<QLabel *>("VersionLabel"), *note = w.findChild<QLabel *>("DataNote");
        EXPECT_TRUE(Wait_Until([&] { return version->isVisible() && note->isVisible(); }));
        return Shown{w.size(), QRect(version->mapTo(page, QPoint()), version->size()),
                     QRect(note->mapTo(page, QPoint()), note->size())};
    };
    // Stored before the first call; each call builds a new window that reads it again.
    reg.WriteString("PRG", "ACTIVE_DB", "ext.simdata");
    const Shown normal = show("Extended drive database.");
    const struct {
        const char *what;
        QString description;
    } cases[] = {
        {"without blanks", QString("x").repeated(1024 * 1024)},
        {"of words", QString("word ").repeated(200 * 1024)},
    };
    // One case is a single run of 1,048,576 characters with no break point. The other is 200 ×
    // 1024 five-character words, 1,024,000 characters. Both must match the short text's results.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Shown big = show(c.description);
        EXPECT_EQ(big.window, normal.window);
        // Only the version label's size is compared; for the note the whole rectangle must match.
        EXPECT_EQ(big.version.size(), normal.version.size());
        EXPECT_EQ(big.note, normal.note);
    }
}

TEST_F(SetupWindowTest, CancelWritesNothing)
{
    TPSetup w;
    w.FormShow();
    // L8 was never stored, so reading "absent" afterwards proves that Cancel wrote nothing.
    // Open_Info_After_Load keeps its default of true.
    w.findChild<QCheckBox *>("L8")->setChecked(false);
    w.findChild<QPushButton *>("Cancel")->click();
    EXPECT_EQ(reg.ReadString("PRG", "L8", "absent"), "absent");
    EXPECT_TRUE(w.Open_Info_After_Load);
}

TEST_F(SetupWindowTest, ReturnPressesTheFocusedButton)
{
    // Return on a focused Cancel discards; Return elsewhere accepts.
    for (const bool onCancel : {true, false}) {
        // Cleared on each pass so a value written by one pass cannot be read by the next.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM").clear();
        TPSetup w;
        // The single shot fires once exec has started its loop, so the key reaches a shown modal
        // dialog, and exec returns the result it produced.
        QTimer::singleShot(0, &w, [&] {
            w.findChild<QCheckBox *>("L8")->setChecked(false);
            // The static_cast gives both branches of the conditional the same pointer type.
            QWidget *target = onCancel ? static_cast<QWidget *>(w.findChild<QPushButton *>("Cancel")) : w.findChild<QCheckBox *>("L8");
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Return);
        });
        const int rc = w.exec();
        SCOPED_TRACE(onCancel ? "Cancel focused" : "check box focused");
        EXPECT_EQ(rc, onCancel ? QDialog::Rejected : QDialog::Accepted);
        EXPECT_EQ(reg.ReadString("PRG", "L8", "absent"), onCancel ? "absent" : "0");
    }
}

// "Use Proxy Server" is a Tab stop that shows the focus, and Return or
// Space on it opens the proxy settings as a click does; the window stays.
TEST_F(SetupWindowTest, TheProxyLinkOpensFromTheKeyboard)
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Space");
        TPSetup w;
        int asked = 0;
        // Counts the requests instead of opening real proxy settings.
        w.Proxy_Settings_Requested = [&asked] { ++asked; };
        bool open = false;
        QTimer::singleShot(0, &w, [&] {
            Show_Active(&w);
            auto *link = w.findChild<QLabel *>("URL");
            ASSERT_NE(link, nullptr);
            auto *tabs = w.findChild<QTabWidget *>("SetupTabs");
            // Walks up from the link to the tab page that holds it and turns to that page, so the
            // link can take the focus.
            for (QWidget *page = link->parentWidget(); page; page = page->parentWidget())
                if (tabs->indexOf(page) >= 0)
                    tabs->setCurrentWidget(page);
            tabs->setFocus(Qt::TabFocusReason);
            EXPECT_TRUE(Tab_Chain(&w).contains(link)) << "Tab reaches the link";
            link->setFocus(Qt::TabFocusReason);
            // The link is grabbed while it has the focus and again after the focus moves to the
            // tabs. The two images must differ, so the focus must be drawn.
            const QImage focused = link->grab().toImage();
            tabs->setFocus(Qt::TabFocusReason);
            EXPECT_NE(link->grab().toImage(), focused) << "the link shows that it has the focus";
            link->setFocus(Qt::TabFocusReason);
            Key(&w, key);
            // Read before reject. The window still being visible shows that the link took the key,
            // rather than the dialog accepting or closing.
            open = w.isVisible();
            w.reject();
        });
        w.exec();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(open) << "the key is the link's, not the window's";
    }
}

// Saves images of the first and last page to K9_GRAB_DIR, or to the temp folder, for viewing. Only
// the success of the saves is checked.
TEST_F(SetupWindowTest, GrabLooksFinished)
{
    TPSetup w;
    // An empty handler, so nothing opens while the pages are grabbed.
    w.Proxy_Settings_Requested = [] {};
    QTimer::singleShot(0, &w, [&] {
        const QString dir = qEnvironmentVariableIsSet("K9_GRAB_DIR") ? qEnvironmentVariable("K9_GRAB_DIR") : QDir::tempPath();
        w.findChild<QTabWidget *>("SetupTabs")->setCurrentIndex(0);
        EXPECT_TRUE(w.grab().save(dir + "/options_software.png"));
        w.findChild<QTabWidget *>("SetupTabs")->setCurrentIndex(3);
        EXPECT_TRUE(w.grab().save(dir + "/options_data.png"));
        w.reject();
    });
    w.exec();
}

} // namespace

// Ctrl+Tab turns to the next page and Ctrl+Shift+Tab to the one before, from
// every control of every page, the database list of the Data page too (a
// list that is not typed in kept the keys to itself); the focus stays where
// it was.
TEST_F(SetupWindowTest, CtrlTabTurnsThePageFromEveryControl)
{
    TPSetup w;
    w.Proxy_Settings_Requested = [] {};
    QTimer::singleShot(0, &w, [&] {
        Show_Active(&w);
        const Controls c(w);
        const int pages = c.SetupTabs->count();
        ASSERT_GE(pages, 2);
        for (int page = 0; page < pages; ++page) {
            c.SetupTabs->setCurrentIndex(page);
            QList<QWidget *> stops;
            // Only the stops from Tab_Round that lie inside SetupTabs are kept, so each pass
            // covers the current page and the tab bar.
            for (QWidget *s : Tab_Round(&w, false))
                if (c.SetupTabs->isAncestorOf(s))
                    stops << s;
            ASSERT_FALSE(stops.isEmpty()) << "page " << page;
            for (QWidget *s : stops) {
                for (const bool back : {false, true}) {
                    SCOPED_TRACE(Control_Name(s) + (back ? ", Ctrl+Shift+Tab" : ", Ctrl+Tab"));
                    // The page is set again before each key, so every stop starts from its own
                    // page.
                    c.SetupTabs->setCurrentIndex(page);
                    s->setFocus(Qt::TabFocusReason);
                    if (back)
                        QTest::keyClick(w.windowHandle(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
                    else
                        QTest::keyClick(w.windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
                    // The expected page wraps around. With 4 pages, Ctrl+Tab from page 3 gives (3
                    // + 1) % 4 = 0, and Ctrl+Shift+Tab from page 0 gives (0 + 3) % 4 = 3. Adding
                    // pages - 1 instead of subtracting 1 keeps the value non-negative.
                    EXPECT_EQ(c.SetupTabs->currentIndex(), (page + (back ? pages - 1 : 1)) % pages);
                }
            }
        }
        EXPECT_NE(c.Database_Selection->currentText(), QString()) << "the list kept its entry";
        w.reject();
    });
    w.exec();
}
