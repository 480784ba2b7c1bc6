#pragma once
#include <QString>
#include <QtGlobal>

// Folder of the built program (where STD.SIMDATA is generated).
inline QString Test_Bin_Dir() { return QStringLiteral(K9_BIN_DIR); }
inline QString Test_Source_Dir() { return QStringLiteral(K9_SOURCE_DIR); }
// The private folder that stands in for the user's home during the tests.
QString Test_Home_Dir();
// Where window tests put their grabs: K9_GRAB_DIR for a look by eye, else
// the private folder of the tests.
inline QString Test_Grab_Dir()
{
    return qEnvironmentVariableIsSet("K9_GRAB_DIR") ? qEnvironmentVariable("K9_GRAB_DIR") : Test_Home_Dir();
}
