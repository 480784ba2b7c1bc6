#pragma once
// The rows of the parameter report: which parameters of a drive the report
// lists, the group headings between them, and the texts of the report's
// fields. Pure functions of the drive; the report layout and the exports
// only read the rows.

#include "DataModel.h"

#include <QString>

// Which overview the report prints.
struct Report_Selection {
    // The search overview: only parameters whose search text (working or
    // default value) holds SearchText, ignoring case; all when it is empty.
    bool Search = false;
    QString SearchText;
    // Otherwise, the "Modified Parameters" node: only parameters whose working
    // value text differs from the default's, without mark and tag.
    bool ModifiedOnly = false;
};

// The report rows of a drive: every parameter that is visible at the drive's
// access level and control method and whose display flag is 1, in parameter
// order and within the selection, with a heading row before each change of
// the parameter's group item.
Report_Row_Set Build_Report_Rows(const Drive_Prm_Array &drive, const Report_Selection &selection);

// The report's field texts of a row, as the report's data fields carry them
// (HTML tags for the red mark and tag and the heading): "prm", "title",
// "value", "value2", "info", "info2", compared ignoring case. Empty for any
// other name.
QString Report_Field(const Report_Row &row, const QString &field);

// The marks as the report prints them in red bold.
inline const QString Report_Mark = QStringLiteral("*");
inline const QString Report_Tag = QStringLiteral(" [M]");
// The default value of an unmapped user parameter.
inline const QString Report_Not_Mapped = QStringLiteral("-N/M-");
