#pragma once
// The application object: catches an exception that reaches the event loop,
// tells the user, offers to keep an open modified project under a new name,
// and ends the program.

#include <QApplication>
#include <QString>
#include <functional>

class TK9Application : public QApplication {
public:
    TK9Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // The handler: "EXCEPTION ERROR : " + text + " Program Aborted!", the
    // rescue of an open modified project, then Terminate.
    static void Handle_Exception(const QString &text);
    static QString Exception_Text(const QString &text);

    // Ends the process at once (no close query, recent files not saved);
    // replaceable by the tests.
    static std::function<void(int)> Terminate;
    // Shows the error (replaceable by the tests).
    static std::function<void(const QString &)> Error_Box;
    // Asks whether to save the open project under a new name and returns the
    // chosen file name, or empty (replaceable by the tests).
    static std::function<QString()> Rescue_File_Question;
};

// Saves an open, modified project under a name other than its own file, using
// the main window's emergency-save writer. False when nothing was saved.
bool Rescue_Modified_Project();
