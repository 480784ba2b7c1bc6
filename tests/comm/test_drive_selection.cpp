// The drive selection page of the link dialog over the small database of the
// database tests, with a second series added: the lists and their defaults,
// the latest-version option, the series picture, and the results of
// Change_drive_setup with the mismatch question.

#include "Serial.h"

#include "PSetup.h"
#include "core/test_database_fixture.h"
#include "WindowTestSupport.h"
#include "drive_selection_support.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QFileInfo>
#include <algorithm>
#include <deque>

namespace {

// A second series, K9400 (InverterID 7): two versions with two ratings each,
// its one control method not to be shown, no initialization modes. The
// sample already holds that control method row.
const char *Second_Series = R"SQL(
INSERT INTO Inverters (InvID, InverterID, SeriesName, InverterType, DispOrder, Drive_Image_Link) VALUES (2, 7, 'K9400', 1, 2, 'pictures\k9400.png');
INSERT INTO K9400_Version VALUES (7,3000,0,'K9400 Drive','',1), (7,3010,3000,'','fans',2);
INSERT INTO K9400_InvForm VALUES (7,60,'K9400-A01','1.5',400), (7,61,'K9400-A02','2.2',400);
CREATE TABLE K9400_3000_InvForm AS SELECT * FROM K9400_InvForm;
CREATE TABLE K9400_3010_InvForm AS SELECT * FROM K9400_InvForm;
UPDATE InvControlInit SET DefaultVisible = 0 WHERE InverterID = 7;
)SQL";

struct Question {
    QMessageBox::Icon Icon;
    QString Text;
};

class DriveSelection : public fixture::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A drive without a series, whatever a test before left in the slot
        // (the data model's reset keeps a drive's identity).
        Reset_Drive_Info(1);
        Set_Status_Window(&status);
        Make(QStringLiteral("STD.SIMDATA"),
             fixture::Sample_Scripts() << fixture::Series_Sql(QStringLiteral("K9400")) << QString::fromLatin1(Second_Series));
        ASSERT_TRUE(Open());
        ASSERT_EQ(Series_Count, 2);
        savedBox = TDrive_Select_Serial_Setup::Message_Box;
        TDrive_Select_Serial_Setup::Message_Box = [this](QWidget *, QMessageBox::Icon icon, const QString &text,
                                                         QMessageBox::StandardButtons) {
            asked.push_back({icon, text});
            if (answers.empty())
                return QMessageBox::Cancel;
            const auto a = answers.front();
            answers.pop_front();
            return a;
        };
        dialog = new TDrive_Select_Serial_Setup;
    }
    void TearDown() override
    {
        delete dialog;
        delete PSetup;
        PSetup = nullptr;
        TDrive_Select_Serial_Setup::Message_Box = savedBox;
        Set_Status_Window(nullptr);
        DatabaseTest::TearDown();
    }
    void Set_Latest_Option(bool on)
    {
        if (!PSetup)
            PSetup = new TPSetup;
        PSetup->Default_Latest_Software = on;
    }
    // Runs `act` on the dialog once it is shown modally.
    void When_Shown(std::function<void(TDrive_Select_Serial_Setup &)> act) { answer.When_Shown(dialog, act); }
    static QStringList Items(const QComboBox *c)
    {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    }
    // Slot 1 set to series 1, version 3 (1030), model 2, V/f, Pump; loaded.
    void Load_Drive()
    {
        Select_Drive(3);
        Drive_Slot(1)->ModelIndex = 2;
        Drive_Slot(1)->ControlMethodIndex = 1;
        ASSERT_TRUE(DDB->Create_Drive_Data(1, false));
    }
    struct Identity {
        int32_t s, v, m, c, i;
        bool operator==(const Identity &) const = default;
    };
    static Identity Of(const Drive_Prm_Array &d)
    {
        return {d.SeriesIndex, d.VersionIndex, d.ModelIndex, d.ControlMethodIndex, d.InitModeIndex};
    }

    THeadlessStatus status;
    TDrive_Select_Serial_Setup *dialog = nullptr;
    Dialog_Answer answer;
    std::vector<Question> asked;
    std::deque<QMessageBox::StandardButton> answers;
    decltype(TDrive_Select_Serial_Setup::Message_Box) savedBox;
};

// A drive without a series opens on the first series with its lists filled
// from the database; the version list follows the latest-version option.
TEST_F(DriveSelection, ADriveWithoutSeriesOpensOnTheFirstSeriesWithItsDefaults)
{
    for (bool latest : {true, false}) {
        SCOPED_TRACE(latest);
        Set_Latest_Option(latest);
        dialog->DriveSeries_Combo->clear(); // a fresh window
        dialog->Load_Drive_Comm_Setup(1);
        EXPECT_EQ(Items(dialog->DriveSeries_Combo), QStringList({"K9300 Drive", "K9400 Drive"}));
        EXPECT_EQ(dialog->DriveSeries_Combo->currentIndex(), 0);
        EXPECT_EQ(Items(dialog->SoftwareVersion_Combo), QStringList({"1010 base", "1020 second", "1030 third"}));
        EXPECT_EQ(dialog->SoftwareVersion_Combo->currentIndex(), latest ? 2 : 0);
        EXPECT_EQ(Items(dialog->ModelRating_Combo),
                  latest ? QStringList({"4A0002", "4A0004", "4A0005"}) : QStringList({"4A0002", "4A0004"}));
        EXPECT_EQ(dialog->ModelRating_Combo->currentIndex(), 0);
        EXPECT_EQ(Items(dialog->ControlMethod_Combo), QStringList({"V/f", "Open Loop Vector"}));
        EXPECT_TRUE(dialog->ControlMethod_Combo->isEnabled());
        EXPECT_EQ(Items(dialog->Initialization_Combo), QStringList({"General Purpose", "Pump"}));
        EXPECT_TRUE(dialog->Initialization_Combo->isEnabled());
    }
}

// Defaults: the first entry whose DefaultValue (0 or more) equals its
// DataValue (control method) or VerMin (initialization mode), else entry 0.
TEST_F(DriveSelection, DefaultsAreTheFirstEntryWhoseDefaultMatchesItsValue)
{
    Series_List[1]->ControlMethods[1]->DefaultValue = 5; // V/f no longer its own default
    Series_List[1]->InitModes[1]->DefaultValue = -1;     // General Purpose neither
    Series_List[1]->InitModes[2]->DefaultValue = 1;      // Pump is (VerMin 1)
    dialog->Load_Drive_Comm_Setup(1);
    EXPECT_EQ(dialog->ControlMethod_Combo->currentIndex(), 1);
    EXPECT_EQ(dialog->Initialization_Combo->currentIndex(), 1);

    Series_List[1]->ControlMethods[2]->DefaultValue = -2; // none matches
    dialog->Set_ControlMode_Default();
    EXPECT_EQ(dialog->ControlMethod_Combo->currentIndex(), 0);
}

// Choosing another series selects its last version with the option on (its
// first with it off), the first rating and the defaults; a series whose first
// control method is not to be shown lists them in a disabled combo.
TEST_F(DriveSelection, ChoosingAnotherSeriesFollowsTheLatestVersionOption)
{
    for (bool latest : {true, false}) {
        SCOPED_TRACE(latest);
        Set_Latest_Option(latest);
        dialog->Load_Drive_Comm_Setup(1);
        dialog->DriveSeries_Combo->setCurrentIndex(1); // as the user does
        EXPECT_EQ(Items(dialog->SoftwareVersion_Combo), QStringList({"3000", "3010 fans"}));
        EXPECT_EQ(dialog->SoftwareVersion_Combo->currentIndex(), latest ? 1 : 0);
        EXPECT_EQ(Items(dialog->ModelRating_Combo), QStringList({"K9400-A01", "K9400-A02"}));
        EXPECT_EQ(dialog->ModelRating_Combo->currentIndex(), 0);
        EXPECT_EQ(Items(dialog->ControlMethod_Combo), QStringList({"Other series"}));
        EXPECT_EQ(dialog->ControlMethod_Combo->currentIndex(), 0);
        EXPECT_FALSE(dialog->ControlMethod_Combo->isEnabled());
        EXPECT_EQ(dialog->Initialization_Combo->count(), 0);
        EXPECT_FALSE(dialog->Initialization_Combo->isEnabled());
        // Back to the first series: everything enabled again.
        dialog->DriveSeries_Combo->setCurrentIndex(0);
        EXPECT_TRUE(dialog->ControlMethod_Combo->isEnabled());
        EXPECT_TRUE(dialog->Initialization_Combo->isEnabled());
    }
}

// Choosing another version refills the ratings of that version and resets
// the control method and initialization mode to their defaults.
TEST_F(DriveSelection, ChoosingAnotherVersionRefillsItsRatings)
{
    Set_Latest_Option(false);
    dialog->Load_Drive_Comm_Setup(1);
    dialog->ControlMethod_Combo->setCurrentIndex(1);
    dialog->ModelRating_Combo->setCurrentIndex(1);
    dialog->SoftwareVersion_Combo->setCurrentIndex(2);
    EXPECT_EQ(Items(dialog->ModelRating_Combo), QStringList({"4A0002", "4A0004", "4A0005"}));
    EXPECT_EQ(dialog->ModelRating_Combo->currentIndex(), 0);
    EXPECT_EQ(dialog->ControlMethod_Combo->currentIndex(), 0);
}

// A project drive fills the window with its own identity, whatever the
// window showed before, and without the change handlers resetting it.
TEST_F(DriveSelection, AProjectDriveFillsTheWindowWithItsIdentity)
{
    Set_Latest_Option(true);
    dialog->Load_Drive_Comm_Setup(1);
    dialog->DriveSeries_Combo->setCurrentIndex(1);
    *Drive_Slot(1) = Drive_Prm_Array();
    Drive_Slot(1)->SeriesIndex = 1;
    Drive_Slot(1)->VersionIndex = 2;
    Drive_Slot(1)->ModelIndex = 2;
    Drive_Slot(1)->ControlMethodIndex = 2;
    Drive_Slot(1)->InitModeIndex = 2;
    dialog->Load_Drive_Comm_Setup(1);
    EXPECT_EQ(dialog->DriveSeries_Combo->currentIndex(), 0);
    EXPECT_EQ(dialog->SoftwareVersion_Combo->currentIndex(), 1);
    EXPECT_EQ(Items(dialog->ModelRating_Combo), QStringList({"4A0002", "4A0004"}));
    EXPECT_EQ(dialog->ModelRating_Combo->currentIndex(), 1);
    EXPECT_EQ(dialog->ControlMethod_Combo->currentIndex(), 1);
    EXPECT_EQ(dialog->Initialization_Combo->currentIndex(), 1);

    // Only the rating differs now: only that is put back.
    dialog->ModelRating_Combo->setCurrentIndex(0);
    dialog->Load_Drive_Comm_Setup(1);
    EXPECT_EQ(dialog->SoftwareVersion_Combo->currentIndex(), 1);
    EXPECT_EQ(dialog->ModelRating_Combo->currentIndex(), 1);

    // A row that is not a project drive changes nothing.
    dialog->Load_Drive_Comm_Setup(2);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, "ERROR : Invalid reference drive network!");
    EXPECT_EQ(asked[0].Icon, QMessageBox::Critical);
    EXPECT_EQ(dialog->ModelRating_Combo->currentIndex(), 1);
}

// The series picture comes from the program folder, named the Windows way;
// a missing or unreadable file shows NoImage.
TEST_F(DriveSelection, TheSeriesPictureOrNoImage)
{
    QImage picture(60, 90, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    ASSERT_TRUE(picture.save(Path(QStringLiteral("k9300.png"))));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("pictures")));
    QFile broken(Path(QStringLiteral("pictures/k9400.png")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    dialog->Load_Drive_Comm_Setup(1);
    EXPECT_FALSE(dialog->DriveImage->isHidden());
    EXPECT_TRUE(dialog->NoImage->isHidden());
    EXPECT_FALSE(dialog->DriveImage->pixmap().isNull());

    dialog->DriveSeries_Combo->setCurrentIndex(1);
    EXPECT_TRUE(dialog->DriveImage->isHidden());
    EXPECT_FALSE(dialog->NoImage->isHidden());

    // A picture outside the program folder is not read, however named.
    QTemporaryDir outside;
    ASSERT_TRUE(picture.save(outside.filePath(QStringLiteral("k9300.png"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("k9300.png")), Path(QStringLiteral("linked.png"))));
    const QString away = QDir(dir_.path()).relativeFilePath(outside.filePath(QStringLiteral("k9300.png")));
    ASSERT_TRUE(away.startsWith(QStringLiteral("..")));
    const QString kept = Series_List[1]->Drive_Image_Link;
    for (const QString &link : {QString(away).replace('/', '\\'), away, outside.filePath(QStringLiteral("k9300.png")),
                                QStringLiteral("linked.png")}) {
        SCOPED_TRACE(link.toStdString());
        Series_List[1]->Drive_Image_Link = link;
        dialog->DriveSeries_Combo->setCurrentIndex(1);
        dialog->DriveSeries_Combo->setCurrentIndex(0);
        EXPECT_TRUE(dialog->DriveImage->isHidden());
        EXPECT_FALSE(dialog->NoImage->isHidden());
    }
    Series_List[1]->Drive_Image_Link = kept;

    QFile::remove(Path(QStringLiteral("k9300.png")));
    dialog->DriveSeries_Combo->setCurrentIndex(1);
    dialog->DriveSeries_Combo->setCurrentIndex(0);
    EXPECT_TRUE(dialog->DriveImage->isHidden());
    EXPECT_FALSE(dialog->NoImage->isHidden());

    // A good picture outside the program folder is not taken.
    QTemporaryDir sibling;
    ASSERT_TRUE(picture.save(sibling.filePath(QStringLiteral("k9400.png"))));
    Series_List[2]->Drive_Image_Link = QStringLiteral("..\\") + QFileInfo(sibling.path()).fileName() + QStringLiteral("\\k9400.png");
    dialog->DriveSeries_Combo->setCurrentIndex(1);
    EXPECT_TRUE(dialog->DriveImage->isHidden());
    EXPECT_FALSE(dialog->NoImage->isHidden());
    Series_List[2]->Drive_Image_Link = sibling.filePath(QStringLiteral("k9400.png"));
    dialog->DriveSeries_Combo->setCurrentIndex(0);
    dialog->DriveSeries_Combo->setCurrentIndex(1);
    EXPECT_TRUE(dialog->DriveImage->isHidden());
}

// Showing the dialog and cancelling (button or window close) returns -1 and
// changes nothing of the drive, its link settings included.
TEST_F(DriveSelection, CancellingTheDialogKeepsTheDrive)
{
    Load_Drive();
    comm_setup_record &link = Drive_Slot(1)->CommSetup;
    link.Medium = 1;
    link.Online = 1;
    link.LinkText = QStringLiteral("Ethernet [IP:10.0.0.7:502]");
    const Identity before = Of(*Drive_Slot(1));
    for (bool viaButton : {true, false}) {
        When_Shown([viaButton](TDrive_Select_Serial_Setup &d) {
            d.DriveSeries_Combo->setCurrentIndex(1);
            if (viaButton)
                d.CancelButton->click();
            else
                d.reject(); // Escape or the window's close box
        });
        EXPECT_EQ(dialog->Change_drive_setup(1, false), -1);
        EXPECT_EQ(dialog->Dialog_Result(), TDrive_Select_Serial_Setup::Result_Cancelled);
        EXPECT_TRUE(Of(*Drive_Slot(1)) == before);
        EXPECT_EQ(link.Medium, 1);
        EXPECT_EQ(link.Online, 1);
        EXPECT_EQ(link.LinkText, "Ethernet [IP:10.0.0.7:502]");
    }
    EXPECT_TRUE(asked.empty());
}

// "Select Drive" on the drive's own identity returns 2 without a question;
// another version returns 1 with all five indexes taken from the window.
TEST_F(DriveSelection, SameIdentityKeepsTheDriveAnotherVersionRebuildsIt)
{
    Load_Drive();
    // The drive's link settings go through the window and come back.
    comm_setup_record &link = Drive_Slot(1)->CommSetup;
    link.Medium = 0;
    link.PortDevice = QStringLiteral("/dev/ttyS1");
    link.DriveAddress = 0x1F;
    const Identity before = Of(*Drive_Slot(1));
    When_Shown([](TDrive_Select_Serial_Setup &d) { d.OKButton->click(); });
    EXPECT_EQ(dialog->Change_drive_setup(1, false), 2);
    EXPECT_EQ(dialog->Dialog_Result(), TDrive_Select_Serial_Setup::Result_Select_Drive);
    EXPECT_TRUE(Of(*Drive_Slot(1)) == before);
    EXPECT_EQ(Drive_Slot(1)->CommSetup.LinkText, "Serial [ttyS1, Addr: 1F]");
    EXPECT_TRUE(asked.empty());

    When_Shown([](TDrive_Select_Serial_Setup &d) {
        d.SoftwareVersion_Combo->setCurrentIndex(0);
        d.ModelRating_Combo->setCurrentIndex(1);
        d.ControlMethod_Combo->setCurrentIndex(1);
        d.OKButton->click();
    });
    EXPECT_EQ(dialog->Change_drive_setup(1, false), 1);
    EXPECT_TRUE(Of(*Drive_Slot(1)) == (Identity{1, 1, 2, 2, 1}));
    EXPECT_EQ(Drive_Slot(1)->CommSetup.LinkText, "Serial [ttyS1, Addr: 1F]");
    EXPECT_TRUE(asked.empty());
}

// Only the control method changed: the question decides. Yes selects it in
// the drive with its dependencies (2), No keeps the drive (2), Cancel keeps
// it (-1). "Select Drive" closes the link, so the drive is offline after
// every answer.
TEST_F(DriveSelection, OnlyTheControlMethodChangedAsksTheQuestion)
{
    struct Case {
        QMessageBox::StandardButton answer;
        int result;
        int32_t controlMethod;
        int32_t parameterValue;
        uint8_t online;
    };
    for (const Case &c : {Case{QMessageBox::No, 2, 1, 0, 0}, Case{QMessageBox::Cancel, -1, 1, 0, 0},
                          Case{QMessageBox::Yes, 2, 2, 2, 0}}) {
        SCOPED_TRACE(c.answer);
        Load_Drive();
        Drive_Prm_Array &d = *Drive_Slot(1);
        const int32_t cm = d.ControlMethodParam();
        ASSERT_GT(cm, 0);
        ASSERT_EQ(d.Parameters[cm]->Value.Committed, 0);
        d.CommSetup.Online = 1;
        asked.clear();
        answers = {c.answer};
        When_Shown([](TDrive_Select_Serial_Setup &w) {
            w.ControlMethod_Combo->setCurrentIndex(1);
            w.OKButton->click();
        });
        EXPECT_EQ(dialog->Change_drive_setup(1, false), c.result);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Icon, QMessageBox::Question);
        EXPECT_EQ(asked[0].Text,
                  "The program drive setup currently does not match the setup of the drive connected, would you "
                  "like to change the program setup to match the drive?\n\nNote: Parameters related to the drive "
                  "setup will automatically be changed.");
        EXPECT_EQ(d.ControlMethodIndex, c.controlMethod);
        EXPECT_EQ(d.Parameters[cm]->Value.Committed, c.parameterValue);
        EXPECT_EQ(d.CommSetup.Online, c.online);
        EXPECT_EQ(d.VersionIndex, 3);
        EXPECT_EQ(d.ModelIndex, 2);
    }
}

// A selection the database cannot make after "Yes" ends the selections and
// asks for the drive's data to be built anew (1).
TEST_F(DriveSelection, AFailedSelectionAfterYesRebuildsTheDrive)
{
    Load_Drive();
    // The model parameter's role is gone: the rating cannot be selected.
    Drive_Slot(1)->Set_Special_Position(7, -1);
    answers = {QMessageBox::Yes};
    When_Shown([](TDrive_Select_Serial_Setup &w) {
        w.ModelRating_Combo->setCurrentIndex(0);
        w.OKButton->click();
    });
    EXPECT_EQ(dialog->Change_drive_setup(1, false), 1);
    EXPECT_EQ(asked.size(), 1u);
}

// Quiet: the window's current state is taken without showing it. A row that
// is not a project drive is refused with the designed message.
TEST_F(DriveSelection, QuietTakesTheWindowAsItIsAndBadRowsAreRefused)
{
    dialog->Load_Drive_Comm_Setup(1);
    dialog->SoftwareVersion_Combo->setCurrentIndex(1);
    EXPECT_EQ(dialog->Change_drive_setup(1, true), 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(Of(*Drive_Slot(1)) == (Identity{1, 2, 1, 1, 1}));
    EXPECT_EQ(dialog->Drive_Row(), 1);

    for (int32_t row : {0, 2, 3}) {
        asked.clear();
        EXPECT_EQ(dialog->Change_drive_setup(row, true), -1);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Text, "Invalid drive selection record, serial setup currently unavailable!");
    }
}

} // namespace

// The serial ports are read beside the start-up, not by the window's own
// thread; the list is in place at its first use, and a device path chosen
// before it arrived stays chosen.
TEST_F(DriveSelection, PortListIsReadBesideTheStartUp)
{
    const auto savedPaths = TDrive_Select_Serial_Setup::Port_Paths;
    QThread *scanThread = nullptr;
    TDrive_Select_Serial_Setup::Port_Paths = [&scanThread] {
        scanThread = QThread::currentThread();
        return QStringList{QStringLiteral("/dev/ttyK9A"), QStringLiteral("/dev/ttyK9B")};
    };
    auto *d = new TDrive_Select_Serial_Setup;
    d->Comport_Selection->setCurrentText(QStringLiteral("/dev/ttyK9B"));
    const Comm_Settings s = d->Read_Controls();
    EXPECT_NE(scanThread, QThread::currentThread());
    EXPECT_EQ(Items(d->Comport_Selection), (QStringList{QStringLiteral("/dev/ttyK9A"), QStringLiteral("/dev/ttyK9B")}));
    EXPECT_EQ(s.PortDevice, QStringLiteral("/dev/ttyK9B"));
    EXPECT_EQ(s.ComPort, 1);
    delete d;
    TDrive_Select_Serial_Setup::Port_Paths = savedPaths;
}

// Return selects the drive, Escape cancels, and the underlined letters of
// both buttons work.
TEST_F(DriveSelection, KeysOfTheWindow)
{
    Load_Drive();
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int result;
    };
    const Case cases[] = {
        {"Return selects", Qt::Key_Return, Qt::NoModifier, 2},
        {"Escape cancels", Qt::Key_Escape, Qt::NoModifier, -1},
        {"Alt+S selects", Qt::Key_S, Qt::AltModifier, 2},
        {"Alt+C cancels", Qt::Key_C, Qt::AltModifier, -1},
    };
    for (const Case &c : cases) {
        int cancelled = 0;
        const auto counter =
            QObject::connect(dialog->CancelButton, &QPushButton::clicked, dialog, [&cancelled] { ++cancelled; });
        When_Shown([&c](TDrive_Select_Serial_Setup &d) {
            Show_Active(&d);
            d.DriveSeries_Combo->setFocus();
            Key(&d, c.key, c.mods);
            // A key that pressed nothing must not leave the test waiting.
            QTimer::singleShot(Test_Wait_Ms, &d, [&d] {
                if (d.isVisible())
                    d.done(99);
            });
        });
        EXPECT_EQ(dialog->Change_drive_setup(1, false), c.result) << c.name;
        QObject::disconnect(counter);
        EXPECT_EQ(cancelled, c.result == -1 ? 1 : 0) << c.name << ": by the Cancel button";
    }
    EXPECT_TRUE(asked.empty());
}

// Each time "Communication Setup" opens its page, the focus is on a control
// of the page and tab shown, wherever it was when the page was last left
// (here by the letter of "Back to Drive Selection", from a field of another
// tab): what is typed goes where the user sees it.
TEST_F(DriveSelection, SetupPageGivesTheFocusToAShownControl)
{
    Load_Drive();
    struct Case {
        const char *name;
        int tab;           // the tab used before going back
        const char *field; // the field that had the focus there
    };
    const Case cases[] = {
        {"after the USB address", 2, "Comm_Address_Selection2"},
        {"after an Ethernet address", 1, "IPADDR3"},
        {"after the serial address", 0, "Comm_Address_Selection"},
    };
    When_Shown([&](TDrive_Select_Serial_Setup &d) {
        Show_Active(&d);
        auto *configure = d.findChild<QPushButton *>(QStringLiteral("ConfigureConnection"));
        auto *back = d.findChild<QPushButton *>(QStringLiteral("CloseCommSetup"));
        ASSERT_EQ(back->text(), QStringLiteral("&Back to Drive Selection"));
        const auto press = [&d](QWidget *button) {
            button->setFocus(Qt::TabFocusReason);
            Key(&d, Qt::Key_Return);
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            press(configure);
            ASSERT_EQ(d.MainPage->currentWidget(), d.CommunicationSetupPage);
            d.CommunicationPage->setCurrentIndex(c.tab);
            d.findChild<QWidget *>(QString::fromLatin1(c.field))->setFocus(Qt::TabFocusReason);
            Key(&d, Qt::Key_B, Qt::AltModifier);
            ASSERT_TRUE(Wait_Until([&d] { return d.MainPage->currentWidget() == d.DriveSelectionPage; }));
            press(configure);
            ASSERT_EQ(d.MainPage->currentWidget(), d.CommunicationSetupPage);

            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            EXPECT_TRUE(focus->isVisible()) << focus->objectName().toStdString() << " is not shown";
            EXPECT_TRUE(d.CommunicationSetupPage->isAncestorOf(focus)) << focus->objectName().toStdString();
            // What is typed, and the check on leaving the field, concern a
            // field in sight; no field out of sight changes.
            std::vector<std::pair<QLineEdit *, QString>> hidden;
            for (QLineEdit *e : d.findChildren<QLineEdit *>())
                if (!e->isVisible())
                    hidden.emplace_back(e, e->text());
            Key(&d, Qt::Key_7);
            Key(&d, Qt::Key_Tab);
            for (const auto &[e, text] : hidden)
                EXPECT_EQ(e->text(), text) << e->objectName().toStdString() << " changed out of sight";
            EXPECT_TRUE(QApplication::focusWidget()->isVisible());
            asked.clear();
            press(back);
        }
        d.done(QDialog::Rejected);
    });
    EXPECT_EQ(dialog->Change_drive_setup(1, false), -1);
    EXPECT_EQ(answer.Shown, 1);
}

// The window opens with the focus on the first drive field, marked; Tab
// runs from there through every control of the page in the order of the
// form and round to that field again, Shift+Tab the same way back. Return in
// any drive field selects the drive (the form's default button) and never
// scans.
TEST_F(DriveSelection, TabRunsThroughThePageInTheOrderOfTheForm)
{
    Load_Drive();
    const auto names = [](const QList<QWidget *> &widgets) {
        QStringList n;
        for (const QWidget *w : widgets)
            n << w->objectName();
        return n.join(QLatin1Char(' ')).toStdString();
    };
    When_Shown([&](TDrive_Select_Serial_Setup &d) {
        Show_Active(&d);
        EXPECT_EQ(QApplication::focusWidget(), d.DriveSeries_Combo) << "the first focus";
        // Shown before any key is pressed: the arrow keys change the field.
        const QImage focused = d.DriveSeries_Combo->grab().toImage();
        d.OKButton->setFocus();
        EXPECT_NE(d.DriveSeries_Combo->grab().toImage(), focused) << "the first focus is marked";
        QList<QWidget *> form;
        for (const char *name : {"DriveSeries_Combo", "SoftwareVersion_Combo", "ModelRating_Combo", "ControlMethod_Combo",
                                 "Initialization_Combo", "SER1", "LinkSerialSetup", "SER2", "LinkEthernetSetup", "SER3",
                                 "LinkUSBSetup", "TestCom", "ConfigureConnection",
                                 "Scanbutton", "HelpButton", "ScanDrive", "OKButton", "CancelButton"}) {
            QWidget *w = d.findChild<QWidget *>(QString::fromLatin1(name));
            ASSERT_NE(w, nullptr) << name;
            // Of the medium buttons the checked one (the arrow keys choose).
            const auto *medium = qobject_cast<QRadioButton *>(w);
            if (w->isVisible() && w->isEnabled() && (!medium || medium->isChecked()))
                form << w;
        }
        ASSERT_EQ(form.first(), d.DriveSeries_Combo);
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Shift+Tab");
            d.DriveSeries_Combo->setFocus();
            QList<QWidget *> way;
            for (qsizetype i = 0; i < form.size(); ++i) {
                Key(&d, key);
                way << QApplication::focusWidget();
            }
            QList<QWidget *> expected = form.mid(1) << form.first();
            if (key == Qt::Key_Backtab)
                std::reverse(expected.begin(), std::prev(expected.end()));
            EXPECT_EQ(names(way), names(expected));
        }
        d.done(QDialog::Rejected);
    });
    EXPECT_EQ(dialog->Change_drive_setup(1, false), -1);

    QSignalSpy scans(dialog->Scanbutton, &QPushButton::clicked);
    QSignalSpy goOnline(dialog->ScanDrive, &QPushButton::clicked);
    for (QComboBox *field : {dialog->DriveSeries_Combo, dialog->SoftwareVersion_Combo, dialog->ModelRating_Combo,
                             dialog->ControlMethod_Combo, dialog->Initialization_Combo}) {
        When_Shown([field](TDrive_Select_Serial_Setup &d) {
            Show_Active(&d);
            if (!field->isEnabled()) {
                d.done(QDialog::Rejected);
                return;
            }
            field->setFocus();
            Key(&d, Qt::Key_Return);
            // A key that pressed nothing must not leave the test waiting.
            QTimer::singleShot(Test_Wait_Ms, &d, [&d] {
                if (d.isVisible())
                    d.done(99);
            });
        });
        const int result = dialog->Change_drive_setup(1, false);
        if (field->isEnabled()) {
            EXPECT_EQ(result, 2) << field->objectName().toStdString() << ": Return selects the drive";
        }
    }
    EXPECT_EQ(scans.count(), 0);
    EXPECT_EQ(goOnline.count(), 0);
}

// Each medium's "Modify" link is a Tab stop, marked when it has the focus,
// and Return or Space on it opens that medium's setup, as a click does.
TEST_F(DriveSelection, ModifyLinksOpenTheirSetupFromTheKeyboard)
{
    Load_Drive();
    struct Case {
        const char *link;
        Qt::Key key;
        int tab; // of the setup page
    };
    const Case cases[] = {
        {"LinkSerialSetup", Qt::Key_Return, 0},   {"LinkEthernetSetup", Qt::Key_Return, 1},
        {"LinkUSBSetup", Qt::Key_Return, 2},      {"LinkEthernetSetup", Qt::Key_Space, 1},
        {"LinkSerialSetup", Qt::Key_Enter, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.link) + " by key " + std::to_string(c.key));
        When_Shown([&c](TDrive_Select_Serial_Setup &d) {
            Show_Active(&d);
            auto *link = d.findChild<QLabel *>(QString::fromLatin1(c.link));
            ASSERT_NE(link, nullptr);
            d.DriveSeries_Combo->setFocus(Qt::TabFocusReason);
            EXPECT_TRUE(Tab_Chain(&d, 60).contains(link)) << "Tab reaches the link";
            link->setFocus(Qt::TabFocusReason);
            const QImage focused = link->grab().toImage();
            d.DriveSeries_Combo->setFocus(Qt::TabFocusReason);
            EXPECT_NE(link->grab().toImage(), focused) << "the link shows that it has the focus";
            link->setFocus(Qt::TabFocusReason);
            Key(&d, c.key);
            EXPECT_EQ(d.MainPage->currentWidget(), d.CommunicationSetupPage);
            EXPECT_EQ(d.CommunicationPage->currentIndex(), c.tab);
            EXPECT_TRUE(d.isVisible()) << "the key neither selects nor cancels";
            d.done(QDialog::Rejected);
        });
        EXPECT_EQ(dialog->Change_drive_setup(1, false), -1);
        dialog->MainPage->setCurrentWidget(dialog->DriveSelectionPage);
    }
}

// Every underlined letter of the window belongs to one control, on both
// pages and with "Connect to Drive / Go Online" enabled (the drive page) and
// disabled (the setup page), and Alt with it reaches that control:
// "Communication Setup", "Scan Drive" and "Connect to Drive / Go Online" have
// letters of their own beside those of "Select Drive" and "Cancel".
TEST_F(DriveSelection, EveryButtonHasALetterOfItsOwnOnEveryPage)
{
    Load_Drive();
    const struct {
        const char *button;
        const char *caption; // as designed, without the letter's mark
        Qt::Key key;
    } letters[] = {
        {"ConfigureConnection", "Communication Setup", Qt::Key_M},
        {"Scanbutton", "Scan Drive", Qt::Key_D},
        {"ScanDrive", "Connect to Drive / Go Online", Qt::Key_O},
    };
    When_Shown([&](TDrive_Select_Serial_Setup &d) {
        Show_Active(&d);
        for (const auto &l : letters) {
            SCOPED_TRACE(l.button);
            auto *b = d.findChild<QPushButton *>(QString::fromLatin1(l.button));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(QString(b->text()).remove(QLatin1Char('&')), QString::fromLatin1(l.caption));
            EXPECT_EQ(QKeySequence::mnemonic(b->text()), QKeySequence(Qt::ALT | l.key));
        }
        ASSERT_TRUE(d.ScanDrive->isEnabled());
        Expect_Accelerators_Work(&d, "Drive Selection page");
        Expect_Accelerators_Work_On_Every_Page(&d, "Drive Selection");
        d.MainPage->setCurrentWidget(d.CommunicationSetupPage);
        ASSERT_FALSE(d.ScanDrive->isEnabled());
        Expect_Accelerators_Work(&d, "Communication Setup page");
        d.MainPage->setCurrentWidget(d.DriveSelectionPage);
        // The letter of "Communication Setup" opens its page.
        QTest::keyClick(d.windowHandle(), Qt::Key_M, Qt::AltModifier);
        EXPECT_TRUE(Wait_Until([&d] { return d.MainPage->currentWidget() == d.CommunicationSetupPage; }));
        d.done(QDialog::Rejected);
    });
    EXPECT_EQ(dialog->Change_drive_setup(1, false), -1);
    EXPECT_EQ(answer.Shown, 1);
}

// However the USB tab of "Communication Setup" is chosen, by a click on it
// or from the keyboard (the arrow keys on the tab bar, Ctrl+Tab and
// Ctrl+Shift+Tab from a field, a list among them), the user is told once
// that no USB vendor id is set; the other tabs tell nothing, and neither does
// the window when it opens on the USB medium by itself.
TEST_F(DriveSelection, TheUsbTabTellsOfTheMissingVendorIdHoweverItIsChosen)
{
    Load_Drive();
    enum How { Click, Keys };
    const struct {
        const char *name;
        int from;          // the tab shown before
        const char *focus; // the control with the focus (nullptr: the tab bar)
        How how;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int to;
    } cases[] = {
        {"a click on the tab", 0, nullptr, Click, Qt::Key_unknown, {}, 2},
        {"Right on the tab bar", 1, nullptr, Keys, Qt::Key_Right, {}, 2},
        {"Left on the tab bar, to Ethernet", 2, nullptr, Keys, Qt::Key_Left, {}, 1},
        {"Ctrl+Tab from an Ethernet address", 1, "IPADDR1", Keys, Qt::Key_Tab, Qt::ControlModifier, 2},
        {"Ctrl+Shift+Tab from the baud rate list", 0, "Baudrate_Selection", Keys, Qt::Key_Backtab,
         Qt::ControlModifier | Qt::ShiftModifier, 2},
        {"Ctrl+Tab from the parity list, to Ethernet", 0, "Parity_Selection", Keys, Qt::Key_Tab,
         Qt::ControlModifier, 1},
        {"Ctrl+Shift+Tab from the USB address, to Ethernet", 2, "Comm_Address_Selection2", Keys, Qt::Key_Backtab,
         Qt::ControlModifier | Qt::ShiftModifier, 1},
    };
    const auto warnings = [this] {
        return std::count_if(asked.begin(), asked.end(), [](const Question &q) {
            return q.Icon == QMessageBox::Warning && q.Text.contains(QStringLiteral("USB_VENDOR_ID"));
        });
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        When_Shown([&](TDrive_Select_Serial_Setup &d) {
            Show_Active(&d);
            d.MainPage->setCurrentWidget(d.CommunicationSetupPage);
            d.Show_Setup_Tab(c.from);
            QWidget *focus = c.focus ? d.findChild<QWidget *>(QString::fromLatin1(c.focus))
                                     : static_cast<QWidget *>(d.CommunicationPage->tabBar());
            ASSERT_NE(focus, nullptr);
            focus->setFocus(Qt::TabFocusReason);
            asked.clear();
            if (c.how == Click) {
                QTabBar *bar = d.CommunicationPage->tabBar();
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(c.to).center());
            } else {
                QTest::keyClick(d.windowHandle(), c.key, c.mods);
            }
            EXPECT_EQ(d.CommunicationPage->currentIndex(), c.to);
            EXPECT_EQ(warnings(), c.to == 2 ? 1 : 0);
            EXPECT_EQ(d.SER3->isChecked(), c.to == 2) << "the medium follows the tab";
            d.done(QDialog::Rejected);
        });
        EXPECT_EQ(dialog->Change_drive_setup(1, false), -1);
    }

    // The window opens on the drive's USB link without a word.
    Drive_Slot(1)->CommSetup.Medium = Drive_Slot(1)->CommSetup.Protocol = 2;
    asked.clear();
    When_Shown([&](TDrive_Select_Serial_Setup &d) {
        Show_Active(&d);
        EXPECT_EQ(d.CommunicationPage->currentIndex(), 2);
        d.done(QDialog::Rejected);
    });
    EXPECT_EQ(dialog->Change_drive_setup(1, false), -1);
    EXPECT_EQ(warnings(), 0);
}
