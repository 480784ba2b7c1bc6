// A new project from the main window through the real drive selection
// dialog, on the program's generated sample drive database: the windows as
// the program creates them at start-up, the drive chosen in the dialog, and
// the drive's parameters loaded for that identity.

#include "Serial.h"

#include "Main.h"
#include "PSetup.h"
#include "Projectinfo.h"
#include "Startup.h"
#include "core/test_database_fixture.h"
#include "WindowTestSupport.h"
#include "drive_selection_support.h"
#include "shell/test_project_support.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

class NewProjectOnSample : public fixture::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Set_Status_Window(&status);
        if (!Use_Built_Sample())
            GTEST_SKIP() << "the sample drive database is not built";
        ASSERT_TRUE(Open());
        ASSERT_GE(Series_Count, 1);
        savedInfo = TMainform1::Information_Box;
        TMainform1::Information_Box = [this](QWidget *, const QString &, const QString &text) { infos << text; };
        Create_Program_Windows();
        // The link window is built when first needed, not at start-up.
        ASSERT_EQ(Drive_Select_Serial_Setup, nullptr);
        PSetup->Show_Startup_Selection = false;
        PSetup->Open_Info_After_Load = false;
        PSetup->Default_Latest_Software = true;
    }
    void TearDown() override
    {
        if (Mainform1)
            Destroy_Program_Windows();
        PSetup = nullptr;
        Mainform1 = nullptr;
        if (savedInfo)
            TMainform1::Information_Box = savedInfo;
        Project_Active = false;
        Set_Status_Window(nullptr);
        DatabaseTest::TearDown();
    }
    void When_Shown(std::function<void(TDrive_Select_Serial_Setup &)> act)
    {
        answer.When_Shown(Drive_Selection_Window(), act);
    }
    static int Item(const QComboBox *c, const QString &text)
    {
        const int i = c->findText(text);
        EXPECT_GE(i, 0) << text.toStdString();
        return i;
    }
    int32_t Value_Of(const QString &code) const
    {
        const Drive_Prm_Array &d = Active_Drive();
        const int i = fixture::Find(d, code);
        EXPECT_GT(i, 0) << code.toStdString();
        return i > 0 ? d.Parameters[i]->Value.Committed : -1;
    }

    // "New" opens the project information window first: its texts are confirmed.
    void Confirm_Project_Information()
    {
        infoPoll.setInterval(5);
        QObject::disconnect(&infoPoll, nullptr, nullptr, nullptr);
        QObject::connect(&infoPoll, &QTimer::timeout, [this] {
            if (Project_Information_Window()->isVisible()) {
                infoPoll.stop();
                Project_Information_Window()->findChild<QPushButton *>("AcceptButton")->click();
            }
        });
        infoPoll.start();
    }

    QTimer infoPoll;
    THeadlessStatus status;
    Dialogs_Guard guard;
    QStringList infos;
    Dialog_Answer answer;
    std::function<void(QWidget *, const QString &, const QString &)> savedInfo;
};

// "New" opens the drive selection on the sample's series with its latest
// version; the user picks an older version, a rating and a control method,
// and the project opens with that drive's parameters.
TEST_F(NewProjectOnSample, NewProjectLoadsTheChosenDrive)
{
    QString firstVersion;
    QStringList models;
    When_Shown([&](TDrive_Select_Serial_Setup &d) {
        Expect_Fixed_Dialog(&d, "Drive Selection", true);
        if (qEnvironmentVariableIsSet("K9_GRAB_DIR"))
            d.grab().save(qEnvironmentVariable("K9_GRAB_DIR") + "/drive_selection.png");
        EXPECT_EQ(d.DriveSeries_Combo->currentText(), "K9300");
        // Latest version preselected.
        firstVersion = d.SoftwareVersion_Combo->currentText();
        d.SoftwareVersion_Combo->setCurrentIndex(Item(d.SoftwareVersion_Combo,
                                                      "1020 Energy saving, second motor, PM motors"));
        for (int i = 0; i < d.ModelRating_Combo->count(); ++i)
            models << d.ModelRating_Combo->itemText(i);
        d.ModelRating_Combo->setCurrentIndex(Item(d.ModelRating_Combo, "K9300-4A0031"));
        d.ControlMethod_Combo->setCurrentIndex(Item(d.ControlMethod_Combo, "Open Loop Vector"));
        d.Initialization_Combo->setCurrentIndex(Item(d.Initialization_Combo, "3-Wire Initialization"));
        d.OKButton->click();
    });
    Confirm_Project_Information();
    Mainform1->NewProjectClick();
    EXPECT_FALSE(infoPoll.isActive()) << "the project information window was not shown";
    EXPECT_EQ(answer.Shown, 1);
    EXPECT_TRUE(infos.isEmpty()) << infos.join(" | ").toStdString();
    ASSERT_TRUE(Project_Active) << guard.Dialogs.Texts().toStdString();
    EXPECT_EQ(firstVersion, "1030 Safe torque off monitoring, 400 V 30 kW model");
    EXPECT_TRUE(models.contains("K9300-4A0031"));
    EXPECT_FALSE(models.contains("K9300-4A0060")); // a model of 1030 only

    const Drive_Prm_Array &d = Active_Drive();
    const Drive_Series_Rec &s = *Series_List[d.SeriesIndex];
    EXPECT_EQ(s.Versions[d.VersionIndex]->Version, 1020);
    EXPECT_EQ(s.Versions[d.VersionIndex]->Models[d.ModelIndex]->FormName, "K9300-4A0031");
    EXPECT_EQ(s.ControlMethods[d.ControlMethodIndex]->InitName, "Open Loop Vector");
    EXPECT_EQ(s.InitModes[d.InitModeIndex]->VerMin, 3330);
    ASSERT_GT(d.ParameterCount, 100);
    EXPECT_EQ(Value_Of("A1-02"), 2);    // control method: open loop vector
    EXPECT_EQ(Value_Of("o2-04"), 0x49); // the model code of 4A0031

    // The drive selection of the open project with nothing changed keeps it.
    When_Shown([](TDrive_Select_Serial_Setup &w) { w.OKButton->click(); });
    EXPECT_EQ(Mainform1->DriveSelection(), 2);
    EXPECT_EQ(answer.Shown, 2);
    EXPECT_TRUE(Project_Active);
}

// Cancelling the drive selection of "New" leaves no project and no message.
TEST_F(NewProjectOnSample, CancellingTheDriveSelectionOpensNoProject)
{
    When_Shown([](TDrive_Select_Serial_Setup &d) { d.CancelButton->click(); });
    Confirm_Project_Information();
    Mainform1->NewProjectClick();
    EXPECT_FALSE(infoPoll.isActive()) << "the project information window was not shown";
    EXPECT_EQ(answer.Shown, 1);
    EXPECT_FALSE(Project_Active);
    EXPECT_TRUE(infos.isEmpty()) << infos.join(" | ").toStdString();
    EXPECT_EQ(Active_Drive().SeriesIndex, 0);
    EXPECT_EQ(Active_Drive().ParameterCount, 0);
}

// "Drive Selection" opens in the same place each time once the main window
// is up, the first time (through "New") too, with its final size and its
// frame inside the screen's work area.
TEST_F(NewProjectOnSample, DriveSelectionOpensInTheSamePlaceEveryTime)
{
    // The series picture, which the dialog's show puts in its picture panel.
    ASSERT_TRUE(QFile::copy(Test_Bin_Dir() + "/K9300.png", Path("K9300.png")));
    Show_Active(Mainform1);
    const QRect area = Mainform1->screen()->availableGeometry();
    std::vector<QRect> frames;
    const auto record = [&frames](TDrive_Select_Serial_Setup &d) {
        // The size the dialog settles at once everything it asked for is laid out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        frames.push_back(d.frameGeometry());
    };
    When_Shown([&](TDrive_Select_Serial_Setup &d) {
        record(d);
        d.OKButton->click();
    });
    Confirm_Project_Information();
    Mainform1->NewProjectClick();
    ASSERT_TRUE(Project_Active) << guard.Dialogs.Texts().toStdString();
    for (int again = 0; again < 2; ++again) {
        When_Shown([&](TDrive_Select_Serial_Setup &d) {
            record(d);
            d.CancelButton->click();
        });
        Mainform1->DriveSelectionClick();
    }
    ASSERT_EQ(frames.size(), 3u);
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        const QRect &f = frames[i];
        // The title bar in view; wholly inside wherever the work area has room.
        EXPECT_TRUE(area.contains(f.topLeft())) << f.x() << "," << f.y();
        if (f.width() <= area.width()) {
            EXPECT_LE(f.right(), area.right());
        }
        if (f.height() <= area.height()) {
            EXPECT_LE(f.bottom(), area.bottom());
        }
        EXPECT_EQ(f, frames.back()) << f.x() << "," << f.y() << " against " << frames.back().x() << "," << frames.back().y();
    }
}

} // namespace
