#pragma once
// The drive documentation list: per drive series its quick start guide and
// technical manual, each either a PDF file of the program folder or an online
// document, as hyperlinks in paragraphs of a few styles.

#include <QString>
#include <vector>

struct TSeries_Documents {
    QString DisplayName;
    QString Quick_Start_Guide;
    QString Technical_Manual;
};

struct TDocument_Line {
    enum Style { Normal_Text = 0, Category = 7 };
    Style Kind = Category;
    QString Text;      // the paragraph's text before its hyperlink
    QString Link_Text; // empty: no hyperlink
    int Link = -1;     // 0-based number of the hyperlink
};

struct TDocument_List {
    static constexpr int Max_Links = 100;
    std::vector<TDocument_Line> Lines;
    std::vector<QString> Links; // target of each hyperlink, in order
};

// The list for the series in order. A document whose name is a file of the
// program folder is listed as a PDF; any other non-empty name as an online
// document, its target the name itself.
TDocument_List Build_Document_List(const std::vector<TSeries_Documents> &series, const QString &programFolder);
// The series of the opened drive database, in order.
std::vector<TSeries_Documents> Database_Series_Documents();
