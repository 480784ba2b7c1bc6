// The program's start-up block: one copy only, the database module, the
// loading screen that opens the drive database, then every window in its
// fixed order, and the message loop.

#include "DataModel.h"
#include "DrvDatabase.h"
#include "DrvDatabaseStatus.h"
#include "FirstPaint.h"
#include "Helpers.h"
#include "K9Application.h"
#include "Loadscr.h"
#include "MessageBoxes.h"
#include "Main.h"
#include "PRMGRP2.h"
#include "Pictures.h"
#include "ProgramLook.h"
#include "ScriptEngine.h"
#include "Startup.h"
#include "TnsAutoUpdate.h"
#include "WebUpdate.h"
#include "WindowConventions.h"
#include "uReg.h"

#include <QFontDatabase>
#include <QProcess>
#include <QTimer>
#include <future>

#include <QScreen>

static void Apply_Look(QApplication &app)
{
    Apply_Program_Look(app);
    QFont font(QStringLiteral("Liberation Sans"), 9);
    app.setFont(font);
    app.setWindowIcon(Application_Icon());
}

int main(int argc, char **argv)
{
    TK9Application app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    // What the settings store has to tell (a settings file it could not read
    // in full, a change it could not save) shows once the message loop runs.
    Set_Settings_Message_Hook([](const QString &text) {
        Show_Message_Box(QApplication::activeWindow(), QMessageBox::Warning, Message_Box_Caption(QMessageBox::Warning),
                         text, QMessageBox::Ok);
    });

    // The modules' own start-up.
    Init_Shared_Helpers(app.applicationFilePath());
    Init_Script_Engine();
    Init_Data_Model();
    Init_Drive_Database_List();

    // 1. one copy only
    const TSingle_Copy lock = Acquire_Single_Copy();
    if (lock.Running_Copy) {
        Write_Hand_Over(args);
        return 0;
    }
    if (!lock) {
        // No copy runs to take the command line, and none can start.
        Show_Message_Box(nullptr, QMessageBox::Critical, QStringLiteral("Error"), Single_Copy_Failure_Text(lock),
                         QMessageBox::Ok);
        return 1;
    }
    Clear_Hand_Over();
    // An update cut short by a crash or a power cut is undone before the
    // program's files are read; what cannot be put back is said once here.
    if (QString detail; !TWebUpdate::Recover_Install(Program_Folder, detail))
        Show_Message_Box(nullptr, QMessageBox::Warning, QStringLiteral("Warning"),
                         QStringLiteral("An interrupted update could not be undone: %1.").arg(detail), QMessageBox::Ok);
    // The system's fonts are read while the loading screen opens the drive
    // database: the main window would otherwise wait for them. Qt guards its
    // font database for use from any thread; the reading ends long before
    // the program does.
    const auto fonts = std::async(std::launch::async, [] { QFontDatabase::families(); });

    // 2. the database module and its "Status" window
    DDB = new TDDB;
    auto *status = new TDDBStatus;
    Install_Database_Message_Box();

    // 3. title, look, pictures
    Set_Program_Identity(QStringLiteral("Velmora K9300 Simulator"));
    Init_Shell_Resources();
    Apply_Look(app);

    // 4. the loading screen opens the drive database on its first activation
    LOADING = new TLOADING(args);
    LOADING->Open_Database = [] { return DDB->Open_Database(); };
    LOADING->show();
    // Painted by its activation, before the database opens.
    try {
        LOADING->FormActivate();
    } catch (const std::exception &e) {
        // A read error of the series lists ends the program like any other.
        TK9Application::Handle_Exception(QString::fromLocal8Bit(e.what()));
    }

    // 7. the windows, created once in their order and kept until the end:
    // the main window now (its parameters page once it has painted), the
    // others once it is up
    Create_Main_Window(TMainform1::TParameters_Page::After_First_Paint);
    status->Set_Owner_Widget(TStatusOwner::MainWindow, Mainform1);

    // 8. the message loop, the main window centred on its screen
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        Mainform1->resize(Mainform1->size().boundedTo(area.size()));
        Mainform1->move(area.center() - Mainform1->rect().center());
    }
    // An installed update takes effect in a new copy, started once this one
    // has closed and let go of its lock.
    bool restart = false;
    Mainform1->Create_Later_Windows = [status, &restart] {
        Create_Later_Windows();
        status->Set_Owner_Widget(TStatusOwner::EditDialog, GroupPRM2);
        UpdateAvailableDialog->Restart_Program = [&restart] {
            // The user may keep the program open (the save question); then the
            // update takes effect at the next start.
            restart = Mainform1->close();
        };
    };
    Mainform1->show();
    // The start-up measurement (bench_startup), watched from here: the first
    // paint is seen before the window's own first steps, the idle after them.
    Mark_Start_Up_For_Benchmark(Mainform1);
    const int rc = app.exec();
    // The status window lives as the child of whichever window owned it last;
    // it is freed on its own below, so it must not go down with that window.
    status->setParent(nullptr);
    status->Set_Owner_Widget(TStatusOwner::MainWindow, nullptr);
    status->Set_Owner_Widget(TStatusOwner::EditDialog, nullptr);
    Destroy_Program_Windows();
    Free_Loading_Screen();
    delete status;
    delete DDB;
    // At the very end the hand-over text is cleared.
    Startup_File.clear();
    if (restart) {
        const QString program = QCoreApplication::applicationFilePath();
        lock.Lock->unlock();
        QProcess::startDetached(program, {});
    }
    return rc;
}
