#include "DataModel.h"
#include "Helpers.h"
#include "Main.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Init_Data_Model();
        Project_Active = false;
        Database_Open = true;
        messages.clear();
        TMainform1::Information_Box = [this](QWidget *, const QString &, const QString &text) { messages << text; };
        form = new TMainform1;
        form->resize(1200, 760);
    }
    void TearDown() override
    {
        delete form;
        Project_Active = false;
        Database_Open = false;
        Init_Data_Model();
    }
    TMainform1 *form = nullptr;
    QStringList messages;
};

TEST_F(MainFormTest, FrameHasTheDesignedPartsAndTitle)
{
    EXPECT_EQ(form->windowTitle(), "Velmora K9300 Programming Simulator");
    EXPECT_EQ(form->ParameterGroupTree->objectName(), "ParameterGroupTree");
    EXPECT_EQ(form->PRMGRID->objectName(), "PRMGRID");
    EXPECT_EQ(form->ParameterTabs->count(), 4);
    EXPECT_EQ(form->ParameterTabs->currentIndex(), 0);
    QStringList tabs;
    for (int i = 0; i < form->RibbonTabs->count(); ++i)
        tabs << form->RibbonTabs->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Home", "Edit", "Help"}));
    for (QTimer *t : {form->HeartbeatTimer, form->MultiFileTimer, form->FlashTimer, form->TerminateAPP,
                      form->CheckUpdateStartTimer, form->StatusBarInfoUpdate, form->ParameterOverviewUpdateTimer})
        EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
}

TEST_F(MainFormTest, GrabShowsFinishedWindow)
{
    form->show();
    QTest::qWait(50);
    EXPECT_TRUE(form->StatusBarInfoUpdate->isActive());
    const QString out = QDir(Test_Home_Dir()).filePath("mainform.png");
    ASSERT_TRUE(form->grab().save(out));
    if (qEnvironmentVariableIsSet("K9_GRAB_DIR"))
        form->grab().save(qEnvironmentVariable("K9_GRAB_DIR") + "/mainform.png");
}

TEST_F(MainFormTest, NoProjectMessage)
{
    EXPECT_TRUE(form->No_Project_Active_Message());
    EXPECT_EQ(messages, QStringList({"There is currently no project active!"}));
    Project_Active = true;
    EXPECT_FALSE(form->No_Project_Active_Message());
    EXPECT_EQ(messages.size(), 1);
}

} // namespace
