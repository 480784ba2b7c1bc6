#pragma once
// The program's standard message boxes. Their texts quote project files, the
// drive database and the drive, so a box shows its text as plain text: markup
// in a crafted file shows as the characters it is, never as styled text, a
// picture or a link. Quoted texts are cut with Quoted_Text (Helpers.h).

#include <QMessageBox>
#include <QString>
#include <memory>

// The caption of a message box by its icon, the same in every window of the
// program: "Information", "Warning", "Error" (Critical) and "Confirm"
// (Question); a box without an icon is an information.
QString Message_Box_Caption(QMessageBox::Icon icon);
// Texts of the database, the simulator and the program break their lines
// with carriage returns, which a plain-text label runs together or shows as
// a box: "\r\n" and "\r" become "\n".
QString Plain_Lines(const QString &text);
// The narrowest box, and the room the title bar takes besides the caption.
inline constexpr int Message_Box_Min_Width = 260;
inline constexpr int Message_Box_Title_Buttons_Width = 120;
// The box itself, not yet shown (plain text, the given parent), wide enough
// for its caption; every button has an underlined letter, as Yes and No
// have.
std::unique_ptr<QMessageBox> Make_Message_Box(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                              const QString &text, QMessageBox::StandardButtons buttons);
// Shows the box modally and returns the button pressed. Every message of the
// program opens through here: above the window on top (Above_Top_Window,
// WindowConventions.h), so a window that stays on top never covers it;
// parent owns it when no window of the program is shown or active.
QMessageBox::StandardButton Show_Message_Box(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                             const QString &text, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
