#pragma once
// The program's windows with the sample drive as the open project, and the
// fake drive on a pty that the project goes online with through the link
// dialog's "Connect to Drive / Go Online", as a user does.

#include "DataModel.h"
#include "Main.h"
#include "PSetup.h"
#include "Serial.h"
#include "Startup.h"
#include "StatusProgress.h"
#include "comm/drive_selection_support.h"
#include "comm/fake_drive.h"
#include "comm/link_peers.h"
#include "core/test_database_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <functional>
#include <memory>

class OnlineProjectTest : public fixture::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Open_Built_Sample(status));
        Select_Drive(1);
        ASSERT_TRUE(DDB->Create_Drive_Data(1, false));
        Project_Active = true;
        Database_Open = true;
        Create_Program_Windows();
        PSetup->Show_Scan_Information = false;
        ASSERT_TRUE(pty.Ready);
    }
    void TearDown() override
    {
        // A failed test shows what the fake drive of Start_Drive was asked.
        if (HasFailure() && !driveRecord.isEmpty())
            ADD_FAILURE() << "the fake drive's record:\n" << Peer_Record(driveRecord).join('\n').toStdString();
        watcher.reset();
        drive.reset();
        Destroy_Program_Windows();
        Project_Active = false;
        Database_Open = false;
        Set_Status_Window(nullptr);
        DatabaseTest::TearDown();
    }
    // Starts the fake drive as the sample series (newest version, first
    // model, control method and initialization mode) with the extra options;
    // it records what it is asked in driveRecord (the file of a --record
    // among them, else one of its own).
    void Start_Drive(const QStringList &extra = {})
    {
        QStringList options = Fake_Drive_Options(*Series_List[1], 1, 1, 1) + extra;
        const qsizetype given = extra.indexOf(QStringLiteral("--record"));
        driveRecord = given >= 0 ? extra.value(given + 1) : pty.dir.filePath(QStringLiteral("drive-record.txt"));
        if (given < 0)
            options << QStringLiteral("--record") << driveRecord;
        drive = Modbus_Peer::Rtu(pty.B, 0x1F, options);
        ASSERT_TRUE(drive->Ready);
    }
    // The drive selection of project drive 1 with the pty as the serial port
    // and "Connect to Drive / Go Online": the drive selection's result (1, the
    // drive was chosen anew and its data are rebuilt here as the caller does).
    int Go_Online()
    {
        const int result = Go_Online_Serial(Drive_Selection_Window(), [] { return Mainform1->Change_drive_setup(1, false); },
                                            pty.A);
        if (result == 1) {
            EXPECT_TRUE(DDB->Create_Drive_Data(1, false));
        }
        return result;
    }

    // From now on every message box the program shows is read into `boxes`
    // and closed with OK; `each` runs at every turn as well (it may answer
    // the program's other windows).
    void Watch_Windows(std::function<void()> each = {})
    {
        watcher = std::make_unique<QTimer>();
        watcher->setInterval(5);
        QObject::connect(watcher.get(), &QTimer::timeout, [this, each] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (!box || !box->isVisible() || box->property("answered").toBool())
                    continue;
                box->setProperty("answered", true);
                boxes << box->text();
                if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                    ok->click();
                else
                    box->reject();
            }
            if (each)
                each();
        });
        watcher->start();
    }

    THeadlessStatus status;
    std::unique_ptr<QTimer> watcher;
    QStringList boxes;
    Pty_Pair pty;
    std::unique_ptr<Modbus_Peer> drive;
    QString driveRecord;
};
