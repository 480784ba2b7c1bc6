#pragma once
#include <QString>

// Folder of the built program (where STD.SIMDATA is generated).
inline QString Test_Bin_Dir() { return QStringLiteral(K9_BIN_DIR); }
inline QString Test_Source_Dir() { return QStringLiteral(K9_SOURCE_DIR); }
// The private folder that stands in for the user's home during the tests.
QString Test_Home_Dir();
