#pragma once
// The parameter report laid out by the program: the title block of the first
// page (report title, date, drive, project, user and the project's notes),
// the column header on every page, one band per report row and the page
// footer with the page number. Pages are laid out in points on the page size
// given and painted on any device: the print preview, a printer, a PDF or an
// image of a page.

#include "ReportRows.h"

#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <memory>
#include <vector>

class QPainter;
class QRectF;
class QTextDocument;

// The texts of the report's title block and footer.
struct Report_Header {
    QString Title;            // "Parameter Settings Report (Program)" and its kin
    QString ModelNumber;      // series name + " " + model
    QString SoftwareVersion;
    QString ProjectName;
    QString UserName;
    QString Notes;            // the project's notes as stored: RTF, or plain text
    QString Footer;
    QDateTime Printed;
};

// The title block's lines under "Program (Drive Selected / Connected):", as
// label and value.
std::vector<std::pair<QString, QString>> Report_Info_Lines(const Report_Header &header);
// The report title of an overview kind (0 group, 1 modified, 2 search).
QString Report_Title(int overviewKind);
// The footer printed on every page.
QString Report_Footer_Text();
// The project's notes (RTF, or plain text) read into a document for the
// report: laid out in points, in the report's font where the notes name none.
// Null when the notes hold no text.
std::shared_ptr<QTextDocument> Report_Notes_Document(const QString &notes);
// The notes as plain text, one line per paragraph, for the spreadsheet.
QString Report_Notes_Plain(const QString &notes);
// The notes as HTML paragraphs with their formatting, for the HTML page.
QString Report_Notes_Html(const QString &notes);

class TReportLayout {
public:
    // A4 portrait in points.
    static QSizeF A4_Points() { return QSizeF(595.28, 841.89); }

    TReportLayout(const Report_Header &header, const Report_Row_Set &rows, QSizeF pagePoints = A4_Points());

    int Page_Count() const { return static_cast<int>(pages_.size()); }
    QSizeF Page_Points() const { return page_; }
    // Paints page (0-based) into target, a rectangle of the device holding
    // the whole page; the page keeps its proportions.
    void Paint_Page(QPainter &painter, int page, const QRectF &target) const;

    // Column captions, as the report heads its columns.
    static QStringList Column_Captions();

    // The room of a row on a page, under the column header: no row is
    // higher, a text that needs more is cut there.
    double Row_Room() const;
    // A row's band: its height (the tallest of its cells, at most the room)
    // and the characters of its cells laid out to find it, which stay near
    // what a page can show however long the texts are.
    struct Row_Extent {
        double Height = 0;
        qsizetype Laid_Out = 0;
    };
    Row_Extent Measure_Row(const Report_Row &row) const;

private:
    struct Block {
        enum Kind { TitleBlock, NoteLine, ColumnHeader, Row } Kind;
        int Index = 0;  // line of the notes or row
        double Height = 0;
    };
    struct Page {
        std::vector<Block> Blocks;
    };
    void Paginate();
    void Paint_Block(QPainter &p, const Block &b, double y) const;
    void Paint_Row(QPainter &p, const Report_Row &row, double y, double height, bool odd) const;
    void Paint_Footer(QPainter &p, int page) const;
    std::vector<double> Column_Widths() const;

    Report_Header header_;
    Report_Row_Set rows_;
    QSizeF page_;
    // The notes with their formatting, laid out once and painted line by
    // line so that long notes flow onto the next page.
    struct Note_Line {
        double Top = 0, Height = 0;
        QTextBlock Paragraph;
        int Line = 0; // in the paragraph's layout
    };
    std::shared_ptr<QTextDocument> notes_;
    std::vector<Note_Line> noteLines_;
    std::vector<Page> pages_;
};
