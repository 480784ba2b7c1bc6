#pragma once
// One running copy of the program: a lock file in the user's runtime folder
// takes the place of the named mutex. A second start leaves its command line
// in the hand-over values and ends.

#include "Main.h"

#include <QLockFile>
#include <QString>
#include <QStringList>
#include <memory>

// The lock file of the running copy; recovers a lock left by a copy that died.
QString Single_Copy_Lock_Path();

// The outcome of taking the lock: taken (Lock set), held by a running copy
// (hand over to it), or impossible (Reason says why, for the user).
struct TSingle_Copy {
    std::unique_ptr<QLockFile> Lock;
    bool Running_Copy = false;
    QString Path;
    QString Reason;
    explicit operator bool() const { return static_cast<bool>(Lock); }
};
// Takes the lock. Anything at the lock path that is no lock of a live
// process (a lock left by a copy that died, an empty or damaged file, a
// dangling link) is taken over; only a live copy, or a lock path that cannot
// be used at all, keeps it from being taken.
TSingle_Copy Acquire_Single_Copy(const QString &path = Single_Copy_Lock_Path());
// The message shown when the lock can be neither taken nor handed over.
QString Single_Copy_Failure_Text(const TSingle_Copy &result);

// Writes OpenFile\Active ("1" with arguments, "0" without) and
// OpenFile\FileName (arguments 1..n joined with one blank, or empty).
void Write_Hand_Over(const QStringList &args);
// A hand-over left by a start while no copy ran belongs to no one: the first
// copy clears it when it takes the lock.
void Clear_Hand_Over();

// The program's windows after the loading screen, created once in their fixed
// order (the main window first) and kept until the end. Each window that joins
// the program is added here, in its place.
void Create_Program_Windows();
// The same in two steps: the main window, and the others. At start-up the
// others are built once the main window is on the screen, before its first
// commands run.
void Create_Main_Window(TMainform1::TParameters_Page page = TMainform1::TParameters_Page::With_Window);
void Create_Later_Windows();
// The simulator window "Simulator" with its information window, built on the
// first call (once the main window exists) and kept until the end.
class TSimForm2;
TSimForm2 *Simulator_Window();
// The link window "Drive Selection" with the drive link it owns, built on the
// first call (once the main window exists) and kept until the end.
class TDrive_Select_Serial_Setup;
TDrive_Select_Serial_Setup *Drive_Selection_Window();
// Windows few commands show, each built on the first call (once the main
// window exists) and kept until the end: the program's message box, "Project
// Information", "Drive Documentation", "Disclaimer", the about box and the
// revision history.
class TShowMessageTN;
class TProject_Information;
class TDocForm;
class TDisclaimerInformation;
class TAboutBox;
class TREVHIS1;
TShowMessageTN *Message_Window();
TProject_Information *Project_Information_Window();
TDocForm *Documentation_Window();
TDisclaimerInformation *Disclaimer_Window();
TAboutBox *About_Window();
TREVHIS1 *Revision_History_Window();
// Frees them at the end of the run, the main window last.
void Destroy_Program_Windows();
