/*
 * Lays out and paints a paged parameter report in points of the page: a title block, the project
 * notes converted from RTF, a column header and rows of five cells, with a footer on each page.
 * The constructor turns the notes into a document, splits it into lines with their own tops and
 * heights, then Paginate spreads title, note lines, header and rows over pages as Blocks.
 * Paint_Page walks one page's Blocks down from the top margin and must add the same 8-point gap
 * below the notes that Paginate counted. Measure_Row and Paint_Row lay cells out with the same
 * widths and room, so a painted row fills exactly the height it was paged with.
 */
#include "Report.h"

#include "FileProject.h"
#include "RtfConverter.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// Everything below is in points of the page.
constexpr double Margin = 36;
// Bottom band kept free of blocks for the footer line and the page number.
constexpr double Footer_Height = 24;
constexpr double Cell_Pad = 3;
const QColor Ink(0x1a, 0x1a, 0x1a);
const QColor Accent(0x1f, 0x4e, 0x79);
const QColor Mark_Red(0xff, 0x00, 0x00);
const QColor Grid_Line(0xc8, 0xd0, 0xda);
const QColor Band(0xf3, 0xf6, 0xfa);
const QColor Heading_Band(0xe1, 0xe9, 0xf4);

// Column share of the width: Parameter, Title, Value, Default Setting, Information.
constexpr double Column_Share[] = {0.10, 0.35, 0.15, 0.15, 0.25};

// Pixel size is set rather than point size because the layout treats a pixel as a page point.
// Without hinting, glyph widths scale with the painter's scale, so a page painted small keeps the
// measured line breaks.
QFont Report_Font(int size, bool bold = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(size); // pixels of the layout are points of the page
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

const QFont &Body_Font()
{
    // Built once and shared by measuring and painting, so both see the same metrics.
    static const QFont f = Report_Font(8);
    return f;
}

QTextCharFormat Red_Bold_Format()
{
    QTextCharFormat f;
    f.setForeground(Mark_Red);
    f.setFontWeight(QFont::Bold);
    return f;
}

// The most characters of a text that a block width wide and maxHeight high
// can show: its lines, each of no more characters than the width holds at an
// eighth of the font's size each (no glyph in use is narrower). A longer text
// is cut there before it is laid out: a megabyte takes minutes to lay out,
// and a page shows a few thousand characters.
qsizetype Characters_That_Can_Show(const QFont &font, double width, double maxHeight)
{
    // One line more than whole lines fit, since Text_Block always keeps a first line. A character
    // is taken as at least an eighth of the pixel size wide: at size 8 that is 1 point, so a
    // 183-point cell allows ceil(183) + 1 = 184 characters a line.
    const double lines = std::floor(maxHeight / QFontMetricsF(font).height()) + 1;
    const double perLine = std::ceil(width / (font.pixelSize() / 8.0)) + 1;
    return static_cast<qsizetype>(lines * perLine);
}

const QString Ellipsis = QString(QChar(0x2026));

// Lays text out in width, at most maxHeight high, and paints it at origin
// when a painter is given; returns the height it takes and, in laidOut, the
// characters laid out. A text that does not fit ends at the last line that
// does, in an ellipsis, so that the cut shows.
double Text_Block(QPainter *painter, const QString &text, const QFont &font, const QPointF &origin, double width,
                  double maxHeight, const QList<QTextLayout::FormatRange> &formats = {}, qsizetype *laidOut = nullptr)
{
    // Never split a surrogate pair at the cut: step back so the high half is not laid out alone.
    qsizetype shown = std::min(text.size(), Characters_That_Can_Show(font, width, maxHeight));
    if (shown < text.size() && shown > 0 && text.at(shown - 1).isHighSurrogate())
        --shown;
    // A text already shortened here counts as cut, so it gets the ellipsis even if all its lines
    // fit.
    bool cut = shown < text.size();
    if (laidOut)
        *laidOut = shown;
    QTextLayout layout(cut ? text.left(shown) : text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> kept;
    // Formats reaching past the cut are shortened to end at it. Those starting after it are
    // dropped, so no range points outside the laid-out text.
    for (QTextLayout::FormatRange range : formats)
        if (range.start < shown) {
            range.length = static_cast<int>(std::min<qsizetype>(range.length, shown - range.start));
            kept << range;
        }
    layout.setFormats(kept);
    layout.setCacheEnabled(true);
    double y = 0;
    int lines = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The first line is always kept, even if taller than maxHeight, so a block never comes out
        // empty.
        if (lines > 0 && y + line.height() > maxHeight) {
            cut = true;
            break;
        }
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++lines;
    }
    layout.endLayout();
    const double mark = QFontMetricsF(font).horizontalAdvance(Ellipsis);
    if (cut && lines > 0) {
        // The same lines again, the last one shorter by the ellipsis.
        layout.clearLayout();
        y = 0;
        layout.beginLayout();
        for (int i = 0; i < lines; ++i) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) {
                lines = i;
                break;
            }
            // Only the last line narrows, by the ellipsis width, and never below zero. The text
            // re-wraps so the mark fits beside it.
            line.setLineWidth(i + 1 < lines ? width : std::max(0.0, width - mark));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
    }
    if (painter) {
        for (int i = 0; i < lines; ++i)
            layout.lineAt(i).draw(painter, origin);
        if (cut && lines > 0) {
            const QTextLine last = layout.lineAt(lines - 1);
            painter->save();
            painter->setFont(font);
            // The ellipsis sits on the last line's baseline, right after its text but never past
            // width minus its own width.
            painter->drawText(origin + QPointF(std::min(last.naturalTextWidth(), width - mark), last.y() + last.ascent()),
                              Ellipsis);
            painter->restore();
        }
    }
    // At least one line high, even for an empty text.
    return std::max(y, QFontMetricsF(font).height());
}

// The texts of a row's cells and the red-bold ranges of the first two.
struct Row_Cells {
    // Index 0 is Parameter, 1 Title, 2 Value, 3 Default Setting, 4 Information, the order of
    // Column_Share.
    QString Text[5];
    QList<QTextLayout::FormatRange> Formats[5];
};

Row_Cells Cells_Of(const Report_Row &row)
{
    Row_Cells c;
    if (row.MarkColumn) {
        // With a mark column, every code is prefixed by the mark or a space of padding, so codes
        // line up whether or not they are marked.
        c.Text[0] = (row.Marked ? Report_Mark : QStringLiteral(" ")) + row.Code;
        if (row.Marked)
            c.Formats[0] << QTextLayout::FormatRange{0, static_cast<int>(Report_Mark.size()), Red_Bold_Format()};
    } else {
        c.Text[0] = row.Code;
    }
    c.Text[1] = row.Title;
    if (row.Marked) {
        // The tag range starts at the title's end, before the tag is appended, so it covers
        // exactly the appended tag.
        c.Formats[1] << QTextLayout::FormatRange{static_cast<int>(row.Title.size()), static_cast<int>(Report_Tag.size()),
                                                 Red_Bold_Format()};
        c.Text[1] += Report_Tag;
    }
    c.Text[2] = row.Value;
    c.Text[3] = row.Value2;
    c.Text[4] = row.Information;
    return c;
}

QString Date_Time_Text(const QDateTime &when)
{
    // Date and time in the system locale's short forms, separated by one space.
    const QLocale locale = QLocale::system();
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(when.time(), QLocale::ShortFormat);
}

constexpr int Info_Line_Count = 4;
constexpr double Info_Bar = 16;
constexpr double Info_Title = 26;
constexpr double Info_Program = 16;
constexpr double Info_Line_Height = 13;
// 16 + 26 + 16 + 4 × 13 + 10 = 120 points. The frame is drawn 4 short of this, leaving a gap under
// it.
constexpr double Title_Block_Height =
    Info_Bar + Info_Title + Info_Program + Info_Line_Height * Info_Line_Count + 10;
constexpr double Column_Header_Height = 26;
constexpr double Heading_Row_Height = 17;

} // namespace

QString Report_Title(int overviewKind)
{
    // Kind 1 is the modified-settings report, 2 the search report, and any other value the full
    // settings report.
    switch (overviewKind) {
    case 1: return QStringLiteral("Modified Parameter Settings Report (Program)");
    case 2: return QStringLiteral("Parameter Search Report (Program)");
    default: return QStringLiteral("Parameter Settings Report (Program)");
    }
}

std::vector<std::pair<QString, QString>> Report_Info_Lines(const Report_Header &header)
{
    return {{QStringLiteral("Drive Type / Model:"), header.ModelNumber},
            {QStringLiteral("Software:"), header.SoftwareVersion},
            {QStringLiteral("Project:"), header.ProjectName},
            {QStringLiteral("User:"), header.UserName}};
}

QString Report_Footer_Text()
{
    return QStringLiteral("Velmora K9300 Programming Simulator - Velmora Drives");
}

namespace {

// The notes are laid out for a device of 72 dots per inch, so that a point
// of the notes is a unit of the page, as the rest of the report is.
struct Points_Device {
    QImage Image;
    Points_Device() : Image(1, 1, QImage::Format_ARGB32)
    {
        // 72 / 0.0254 ≈ 2834.6, rounded to 2835 dots per metre, that is 72 dots per inch.
        const int dotsPerMeter = qRound(72 / 0.0254);
        Image.setDotsPerMeterX(dotsPerMeter);
        Image.setDotsPerMeterY(dotsPerMeter);
    }
};

QString Without_Line_Separators(QString text)
{
    // Qt's plain text uses U+2028/U+2029 for line breaks and keeps non-breaking spaces. These
    // become ordinary newlines and spaces, and blank lines at either end are stripped.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    while (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    return text;
}

} // namespace

std::shared_ptr<QTextDocument> Report_Notes_Document(const QString &notes)
{
    if (notes.trimmed().isEmpty())
        return nullptr;
    // One shared 1×1 image serves all note documents. setPaintDevice takes a non-const pointer,
    // hence the cast.
    static const Points_Device device;
    auto doc = std::make_shared<QTextDocument>();
    doc->documentLayout()->setPaintDevice(const_cast<QImage *>(&device.Image));
    doc->setDocumentMargin(0);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8);
    doc->setDefaultFont(font);
    // Fonts the RTF does not set fall back to the 8-point sans default set above.
    Rtf_To_Document(notes, *doc);
    // A final empty paragraph would only add space under the notes.
    while (doc->blockCount() > 1 && doc->lastBlock().text().trimmed().isEmpty()) {
        QTextCursor c(doc->lastBlock());
        // Deleting the character before the last block's start removes the paragraph break,
        // merging the empty block into the one above. The loop stops at one block.
        c.deletePreviousChar();
    }
    // Null also when the RTF holds no visible text, so callers test one condition for "no notes".
    if (doc->toPlainText().trimmed().isEmpty())
        return nullptr;
    return doc;
}

QString Report_Notes_Plain(const QString &notes)
{
    // Laid out on the default device, not the points device: only the text is needed here.
    QTextDocument doc;
    Rtf_To_Document(notes, doc);
    return Without_Line_Separators(doc.toPlainText());
}

QString Report_Notes_Html(const QString &notes)
{
    const std::shared_ptr<QTextDocument> doc = Report_Notes_Document(notes);
    if (!doc)
        return {};
    const QString html = doc->toHtml();
    // Only the inner HTML of the body is returned. The head and the body tag's own attributes are
    // dropped; without both body tags the result is empty.
    const qsizetype body = html.indexOf(QLatin1String("<body"));
    const qsizetype start = body < 0 ? -1 : html.indexOf(QLatin1Char('>'), body);
    const qsizetype end = html.lastIndexOf(QLatin1String("</body>"));
    if (start < 0 || end < start)
        return {};
    return html.mid(start + 1, end - start - 1).trimmed();
}

// ---------------------------------------------------------------------------

TReportLayout::TReportLayout(const Report_Header &header, const Report_Row_Set &rows, QSizeF pagePoints)
    : header_(header), rows_(rows), page_(pagePoints)
{
    // Text width is the page width inside the margins less 12, matching the 10-point indent after
    // the accent bar where note lines are painted.
    notes_ = Report_Notes_Document(header_.Notes);
    if (notes_) {
        notes_->setTextWidth(page_.width() - 2 * Margin - 12);
        const QAbstractTextDocumentLayout *layout = notes_->documentLayout();
        // Each line runs from its own top to the next line's, so that the
        // space between paragraphs goes with the line above it.
        for (QTextBlock block = notes_->begin(); block.isValid(); block = block.next()) {
            const QRectF box = layout->blockBoundingRect(block);
            const QTextLayout *lines = block.layout();
            for (int i = 0; i < lines->lineCount(); ++i)
                noteLines_.push_back({box.top() + lines->lineAt(i).y(), 0, block, i});
        }
        // Each line's height runs to the next line's top, the last to the document's end. Tops 0,
        // 10 and 24 in a 34-point document give heights 10, 14 and 10.
        const double end = notes_->size().height();
        for (size_t i = 0; i < noteLines_.size(); ++i)
            noteLines_[i].Height = (i + 1 < noteLines_.size() ? noteLines_[i + 1].Top : end) - noteLines_[i].Top;
    }
    Paginate();
}

QStringList TReportLayout::Column_Captions()
{
    // The Title column has no caption. "Default Setting" is split over two lines to fit its narrow
    // column.
    return {QStringLiteral("Parameter"), QString(), QStringLiteral("Value"), QStringLiteral("Default\nSetting"),
            QStringLiteral("Information")};
}

std::vector<double> TReportLayout::Column_Widths() const
{
    // Shares sum to 1. On a 612-point-wide page the 540 points inside the margins give 54, 189,
    // 81, 81 and 135.
    const double width = page_.width() - 2 * Margin;
    std::vector<double> w;
    for (double share : Column_Share)
        w.push_back(width * share);
    return w;
}

double TReportLayout::Row_Room() const
{
    // A whole number of points, so that a row of the whole room fits under
    // the column header of a page whatever the rounding.
    return std::floor(page_.height() - 2 * Margin - Footer_Height - Column_Header_Height);
}

TReportLayout::Row_Extent TReportLayout::Measure_Row(const Report_Row &row) const
{
    // Headings take a fixed height, whatever their title, and lay out no characters.
    if (row.Heading)
        return {Heading_Row_Height, 0};
    const Row_Cells cells = Cells_Of(row);
    const std::vector<double> widths = Column_Widths();
    // A cell may be as tall as a whole page's row room less its padding. Longer cells are cut with
    // an ellipsis, so no row outgrows a page.
    const double room = Row_Room() - 2 * Cell_Pad;
    Row_Extent e;
    double h = 0;
    for (int c = 0; c < 5; ++c) {
        if (cells.Text[c].isEmpty())
            continue;
        qsizetype laidOut = 0;
        h = std::max(h, Text_Block(nullptr, cells.Text[c], Body_Font(), QPointF(), widths[c] - 2 * Cell_Pad, room,
                                   cells.Formats[c], &laidOut));
        e.Laid_Out += laidOut;
    }
    // Cell padding goes above and below. A row whose cells are all empty still gets one line of
    // height.
    e.Height = std::max(h, QFontMetricsF(Body_Font()).height()) + 2 * Cell_Pad;
    return e;
}

void TReportLayout::Paginate()
{
    pages_.clear();
    const double bottom = page_.height() - Margin - Footer_Height;
    double y = Margin;
    pages_.emplace_back();
    // A block moves to a new page only when the current page already holds one. A block taller
    // than the room stays on its empty page instead of opening pages without end. Row pages repeat
    // the column header at their top.
    const auto place = [&](Block b, bool withHeader) {
        if (y + b.Height > bottom && !pages_.back().Blocks.empty()) {
            pages_.emplace_back();
            y = Margin;
            if (withHeader) {
                pages_.back().Blocks.push_back({Block::ColumnHeader, 0, Column_Header_Height});
                y += Column_Header_Height;
            }
        }
        pages_.back().Blocks.push_back(b);
        y += b.Height;
    };
    place({Block::TitleBlock, 0, Title_Block_Height}, false);
    for (size_t i = 0; i < noteLines_.size(); ++i)
        place({Block::NoteLine, static_cast<int>(i), noteLines_[i].Height + (i + 1 == noteLines_.size() ? 6 : 0)},
              false);
    // The 8-point gap under the title or notes, which Paint_Page adds back after the same block.
    y += 8;
    // The header stays with at least the first row.
    const double first = rows_.empty() ? 0 : Measure_Row(rows_.front()).Height;
    // The first row is measured here so the header can move with it to a new page rather than
    // stand alone at a page's foot.
    if (y + Column_Header_Height + first > bottom) {
        pages_.emplace_back();
        y = Margin;
    }
    pages_.back().Blocks.push_back({Block::ColumnHeader, 0, Column_Header_Height});
    y += Column_Header_Height;
    for (size_t r = 0; r < rows_.size(); ++r)
        place({Block::Row, static_cast<int>(r), r == 0 ? first : Measure_Row(rows_[r]).Height}, true);
}

void TReportLayout::Paint_Page(QPainter &painter, int page, const QRectF &target) const
{
    // A page number out of range paints nothing.
    if (page < 0 || page >= Page_Count())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // One scale for both directions: a target of other proportions keeps the
    // page's shape.
    const double scale = std::min(target.width() / page_.width(), target.height() / page_.height());
    painter.translate(target.topLeft());
    painter.scale(scale, scale);
    painter.fillRect(QRectF(QPointF(0, 0), page_), Qt::white);
    double y = Margin;
    for (const Block &b : pages_[page].Blocks) {
        Paint_Block(painter, b, y);
        y += b.Height;
        // Same gap as Paginate's 8 points: after the last note line, or after the title when there
        // are no notes.
        if (b.Kind == Block::NoteLine && b.Index + 1 == static_cast<int>(noteLines_.size()))
            y += 8;
        if (b.Kind == Block::TitleBlock && noteLines_.empty())
            y += 8;
    }
    Paint_Footer(painter, page);
    painter.restore();
}

void TReportLayout::Paint_Block(QPainter &p, const Block &b, double y) const
{
    const double left = Margin;
    const double width = page_.width() - 2 * Margin;
    switch (b.Kind) {
    case Block::TitleBlock: {
        const QRectF frame(left, y, width, b.Height - 4);
        p.setPen(QPen(Accent, 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(frame);
        // The accent bar over the top 16 points of the frame carries the white "Information"
        // heading.
        p.fillRect(QRectF(left, y, width, Info_Bar), Accent);
        p.setFont(Report_Font(9, true));
        p.setPen(Qt::white);
        p.drawText(QRectF(left + 6, y, width - 12, Info_Bar), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Information"));
        double yy = y + Info_Bar;
        p.setFont(Report_Font(15, true));
        p.setPen(Accent);
        p.drawText(QRectF(left + 6, yy, width * 0.7, Info_Title), Qt::AlignVCenter | Qt::AlignLeft, header_.Title);
        p.setFont(Body_Font());
        p.setPen(Ink);
        // The date box (right 40%) overlaps the title box (left 70%). A long title and the date
        // can meet in the overlap.
        p.drawText(QRectF(left + width * 0.6, yy, width * 0.4 - 6, Info_Title), Qt::AlignVCenter | Qt::AlignRight,
                   Date_Time_Text(header_.Printed));
        yy += Info_Title;
        p.setFont(Report_Font(8, true));
        p.setPen(Accent);
        p.drawText(QRectF(left + 6, yy, width - 12, Info_Program), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Program (Drive Selected / Connected):"));
        yy += Info_Program;
        for (const auto &[label, text] : Report_Info_Lines(header_)) {
            p.setFont(Report_Font(8, true));
            p.setPen(Ink);
            p.drawText(QRectF(left + 14, yy, 100, Info_Line_Height), Qt::AlignVCenter | Qt::AlignLeft, label);
            p.setFont(Body_Font());
            // Values are cut with an ellipsis to stay right of the 118-point label column.
            const QString value = QFontMetricsF(Body_Font()).elidedText(text, Qt::ElideRight, width - 130);
            p.drawText(QRectF(left + 118, yy, width - 124, Info_Line_Height), Qt::AlignVCenter | Qt::AlignLeft, value);
            yy += Info_Line_Height;
        }
        break;
    }
    case Block::NoteLine: {
        p.fillRect(QRectF(left, y, 2, b.Height), Accent);
        const Note_Line &line = noteLines_.at(static_cast<size_t>(b.Index));
        p.save();
        // Translated so the line's document top lands at y and its left edge 10 points right of
        // the margin. The clip keeps neighbouring lines' ink out of this line's band.
        p.translate(left + 10, y - line.Top);
        p.setClipRect(QRectF(0, line.Top, width - 10, line.Height), Qt::IntersectClip);
        // This line alone: drawing the document through a clip would walk
        // every line of the notes for each of them.
        p.setPen(Ink);
        const QTextLayout *lines = line.Paragraph.layout();
        // The block layout's position places the line where it sits in the document, matching the
        // translation above.
        lines->lineAt(line.Line).draw(&p, lines->position());
        p.restore();
        break;
    }
    case Block::ColumnHeader: {
        // The band stops 2 points short of the block, leaving white space above the first row.
        const QRectF band(left, y, width, b.Height - 2);
        p.fillRect(band, Accent);
        p.setFont(Report_Font(8, true));
        p.setPen(Qt::white);
        const QStringList captions = Column_Captions();
        const std::vector<double> widths = Column_Widths();
        double x = left;
        for (int c = 0; c < 5; ++c) {
            p.drawText(QRectF(x + Cell_Pad, y, widths[c] - 2 * Cell_Pad, b.Height - 2),
                       Qt::AlignVCenter | Qt::AlignLeft, captions.at(c));
            x += widths[c];
        }
        break;
    }
    case Block::Row:
        // Banding follows the row's index in the whole set, headings included, so stripes continue
        // across pages.
        Paint_Row(p, rows_[b.Index], y, b.Height, b.Index % 2 == 1);
        break;
    }
}

void TReportLayout::Paint_Row(QPainter &p, const Report_Row &row, double y, double height, bool odd) const
{
    const double left = Margin;
    const double width = page_.width() - 2 * Margin;
    if (row.Heading) {
        // Heading band starts 1 point down and spans the full width; the title is drawn underlined
        // across all columns.
        p.fillRect(QRectF(left, y + 1, width, height - 1), Heading_Band);
        QFont f = Report_Font(8, true);
        f.setUnderline(true);
        p.setFont(f);
        p.setPen(Accent);
        p.drawText(QRectF(left + Cell_Pad, y, width - 2 * Cell_Pad, height), Qt::AlignVCenter | Qt::AlignLeft,
                   row.Title);
        return;
    }
    if (odd)
        p.fillRect(QRectF(left, y, width, height), Band);
    p.setPen(QPen(Grid_Line, 0.4));
    // A thin grid line under each row separates rows on white and banded backgrounds alike.
    p.drawLine(QPointF(left, y + height), QPointF(left + width, y + height));
    p.setPen(Ink);
    const Row_Cells cells = Cells_Of(row);
    const std::vector<double> widths = Column_Widths();
    // The cells laid out as they were measured, so each shows the lines its
    // row's height was found for.
    const double room = Row_Room() - 2 * Cell_Pad;
    double x = left;
    for (int c = 0; c < 5; ++c) {
        if (!cells.Text[c].isEmpty())
            Text_Block(&p, cells.Text[c], Body_Font(), QPointF(x + Cell_Pad, y + Cell_Pad), widths[c] - 2 * Cell_Pad,
                       room, cells.Formats[c]);
        x += widths[c];
    }
}

void TReportLayout::Paint_Footer(QPainter &p, int page) const
{
    const double left = Margin;
    const double width = page_.width() - 2 * Margin;
    // The line sits 8 points into the footer band, and the text in the 14 points below it.
    const double y = page_.height() - Margin - Footer_Height + 8;
    p.setPen(QPen(Accent, 0.6));
    p.drawLine(QPointF(left, y), QPointF(left + width, y));
    p.setFont(Report_Font(7));
    p.setPen(Ink);
    const QRectF line(left, y + 2, width, Footer_Height - 10);
    p.drawText(line, Qt::AlignVCenter | Qt::AlignLeft, header_.Footer);
    // One-based page number over page count, e.g. "2/5", right-aligned on the same line as the
    // footer text.
    p.drawText(line, Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("%1/%2").arg(page + 1).arg(Page_Count()));
}
