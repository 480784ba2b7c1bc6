/*
 * Puts an exception net round event dispatch. An exception escaping any handler becomes text shown
 * by Error_Box, then an offer to save the modified project under a new name, then Terminate. The
 * three steps are static function objects so tests can replace them. The default Terminate calls
 * std::_Exit, which runs no destructors or exit handlers.
 */
#include "K9Application.h"

#include "DataModel.h"
#include "Helpers.h"
#include "Main.h"
#include "PSetup.h"

#include <QFileDialog>
#include <QFileInfo>
#include "MessageBoxes.h"

#include <QMessageBox>
#include <cstdlib>
#include <exception>

std::function<void(int)> TK9Application::Terminate = [](int code) { std::_Exit(code); };

std::function<void(const QString &)> TK9Application::Error_Box = [](const QString &text) {
    Show_Message_Box(nullptr, QMessageBox::Critical, QStringLiteral("Error"), text, QMessageBox::Ok);
};

// Returns empty when the user answers anything but Yes or cancels the file dialog; the dialog
// starts in the setup's default project folder when the setup window exists.
std::function<QString()> TK9Application::Rescue_File_Question = []() -> QString {
    if (Show_Message_Box(nullptr, QMessageBox::Question, QStringLiteral("Save active project?"),
                         QStringLiteral("The active project has changes that are not saved. "
                                        "Save it under a new name before the program ends?"),
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        return QString();
    return QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save Project As"), PSetup ? PSetup->Default_Project_Folder : QString(),
                                        QStringLiteral("Project files (*.DIRUZProj)"));
};

TK9Application::TK9Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TK9Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        Handle_Exception(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Handle_Exception(QStringLiteral("Unknown error"));
    }
    // Reached only after Handle_Exception; with the default Terminate it never returns, but a
    // replaced one that does lets the event count as unhandled.
    return false;
}

QString TK9Application::Exception_Text(const QString &text)
{
    return QStringLiteral("EXCEPTION ERROR : ") + text + QStringLiteral(" Program Aborted!");
}

static bool Same_File(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Existing files compare by canonical path, so a link or a "..\" route to the open project
    // still matches; a file not yet written compares by absolute path.
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.exists() ? fa.canonicalFilePath() : fa.absoluteFilePath();
    const QString cb = fb.exists() ? fb.canonicalFilePath() : fb.absoluteFilePath();
    return ca == cb;
}

bool Rescue_Modified_Project()
{
    if (!Project_Active || !(Project_Modified || Any_Drive_Modified()))
        return false;
    if (!Mainform1 || !Mainform1->Emergency_Save_Hook)
        return false;
    // The state that raised the error may be half-written: the open project
    // file is never overwritten with it.
    for (;;) {
        const QString name = TK9Application::Rescue_File_Question();
        if (name.isEmpty())
            return false;
        if (Same_File(name, Drives.ProjectFile)) {
            TK9Application::Error_Box(QStringLiteral("The project cannot be saved over the open project file. Please choose a new name."));
            continue;
        }
        return Mainform1->Emergency_Save_Hook(name);
    }
}

void TK9Application::Handle_Exception(const QString &text)
{
    Error_Box(Exception_Text(text));
    Rescue_Modified_Project();
    Terminate(EXIT_FAILURE);
}
