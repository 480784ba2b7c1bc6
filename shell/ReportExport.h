#pragma once
// The report's eight export formats. Each export writes to a temporary file
// beside the final one and renames it into place only when everything was
// written, so a failed or cancelled export never leaves a half-written file
// under the final name. Page images are one file per page.

#include "Report.h"

#include <QString>
#include <QStringList>
#include <functional>

enum class Report_Format { PDF, XLS, RTF, HTML, JPEG, GIF, BMP, TIFF };

struct Report_Format_Info {
    Report_Format Format;
    QString Button;    // the export button: "PDF", "XLS", ...
    QString Extension; // of the file written, without the dot
    QString Filter;    // for the file dialog
};
const Report_Format_Info &Format_Info(Report_Format format);
const std::vector<Report_Format_Info> &Report_Formats();

// Work done and work in all; false stops the export (cancelled).
using Report_Progress = std::function<bool(int done, int total)>;

struct Report_Export_Result {
    bool Ok = false;
    bool Cancelled = false;
    QString Error;      // what went wrong, for the user
    QStringList Files;  // the files written
};

// The files a page-image export writes for fileName: the name itself for one
// page, else the name with "_<page>" before the extension for each page.
QStringList Report_Page_File_Names(const QString &fileName, int pageCount);

// Resolution of the page images.
constexpr int Report_Image_Dpi = 150;

Report_Export_Result Export_Report(const Report_Header &header, const Report_Row_Set &rows, Report_Format format,
                                   const QString &fileName, const Report_Progress &progress = {});

// The exports of the formats the program writes itself, as text.
QString Report_Html(const Report_Header &header, const Report_Row_Set &rows);
QByteArray Report_Rtf(const Report_Header &header, const Report_Row_Set &rows);
