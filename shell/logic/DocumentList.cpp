/*
 * Builds the documentation list paragraph by paragraph. Each document line's Link is the index its
 * target then receives in Links. Database_Series_Documents reads series 1 to Series_Count and
 * skips empty slots.
 */
#include "DocumentList.h"

#include "DataModel.h"

#include <QFileInfo>

TDocument_List Build_Document_List(const std::vector<TSeries_Documents> &series, const QString &programFolder)
{
    TDocument_List out;
    auto paragraph = [&out](TDocument_Line::Style kind, const QString &text) {
        out.Lines.push_back({kind, text, QString(), -1});
    };
    auto document = [&](const QString &title, const QString &name) {
        // Once 100 links exist, later documents add neither a line nor a link, so indices stay in
        // step.
        if (static_cast<int>(out.Links.size()) >= TDocument_List::Max_Links)
            return;
        // The name is looked up relative to the program folder, and an existing file is listed as
        // a PDF.
        if (!name.isEmpty() && QFileInfo(programFolder + QLatin1Char('/') + name).isFile()) {
            out.Lines.push_back({TDocument_Line::Normal_Text, title + QStringLiteral(" (PDF)\t"),
                                 QStringLiteral("View (PDF Document)\t\t"), static_cast<int>(out.Links.size())});
            out.Links.push_back(name);
        } else if (!name.isEmpty()) {
            out.Lines.push_back({TDocument_Line::Normal_Text, title + QStringLiteral("\t"),
                                 QStringLiteral("View (Online Document/Internet Required)"),
                                 static_cast<int>(out.Links.size())});
            out.Links.push_back(name);
        }
    };
    // Example: series "X" with only a guide file present gives "X\t", a blank line, "Quick Start
    // Guide (PDF)\t" with link 0, and a blank line.
    for (const TSeries_Documents &s : series) {
        // A series with neither document adds just one blank category line.
        if (s.Quick_Start_Guide.isEmpty() && s.Technical_Manual.isEmpty()) {
            paragraph(TDocument_Line::Category, QString());
            continue;
        }
        paragraph(TDocument_Line::Category, s.DisplayName + QLatin1Char('\t'));
        paragraph(TDocument_Line::Category, QString());
        document(QStringLiteral("Quick Start Guide"), s.Quick_Start_Guide);
        document(QStringLiteral("Technical Manual"), s.Technical_Manual);
        paragraph(TDocument_Line::Category, QString());
    }
    return out;
}

std::vector<TSeries_Documents> Database_Series_Documents()
{
    std::vector<TSeries_Documents> out;
    for (int32_t i = 1; i <= Series_Count; ++i)
        if (const Drive_Series_Rec *s = Series_List[i])
            out.push_back({s->DisplayName, s->Quick_Start_Guide, s->Technical_Manual});
    return out;
}
