#pragma once
// The help topics the program asks for by name. Each one is a page
// "<name>.htm" of the compiled help file VSMK9300.chm, whose sources are in
// data/help; a new topic gets its page there.

#include <QString>
#include <QStringList>

namespace help_topic {
inline const QString Welcome = QStringLiteral("Welcome");
inline const QString Edit_Parameters = QStringLiteral("Edit_Parameters");
inline const QString Establish_Communication = QStringLiteral("Establish_Communication");
inline const QString Program_Setup = QStringLiteral("Program_Setup");
inline const QString Starting_a_New_Project = QStringLiteral("Starting_a_New_Project");

inline QStringList All()
{
    return {Welcome, Edit_Parameters, Establish_Communication, Program_Setup, Starting_a_New_Project};
}
} // namespace help_topic

// The compiled help file's name in the program folder.
inline const QString Help_File_Name = QStringLiteral("VSMK9300.chm");
