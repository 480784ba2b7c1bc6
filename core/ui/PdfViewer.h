#pragma once
// The one check, before a manual is opened, that the desktop has a program
// for PDF files. The simulator's help page and the drive documentation ask
// it; without a viewer they show Pdf_Viewer_Missing_Text and open nothing.

#include <QString>
#include <functional>

// Whether the desktop's MIME database names a default program for PDF files.
// Tests replace it.
extern std::function<bool()> Pdf_Viewer_Available;

inline const QString Pdf_Viewer_Missing_Text =
    QStringLiteral("This option requires a PDF viewer to be installed on your PC.");
