/*
 * Converts RTF bytes into a small HTML page in a single pass, with no separate tokenizer.
 * Rtf_To_Html walks the input and keeps a State of formatting and skipping. It pushes a copy of
 * that State at each '{' and restores it at the matching '}', so formatting changes end with their
 * group. Plain characters collect in a run, which is flushed to the Writer before the formatting,
 * the group or the paragraph changes, so each run becomes one span of one style. The Writer opens
 * a paragraph only when something is written into it and closes it on a paragraph break or at the
 * end.
 */
#include "RtfText.h"

#include <QStringDecoder>
#include <vector>

namespace {
// Formatting in force inside the current group; it is copied onto the stack at each '{' and
// restored at the matching '}'.
struct State {
    bool Bold = false, Italic = false, Underline = false;
    // Font size in half points, as \fsN gives it; 24 (12 pt) is the default and adds no font-size
    // style.
    int Half_Points = 24;
    // True inside a group whose text is not shown; nested groups inherit it, and it ends when the
    // group that set it closes.
    bool Skip = false;
    int Unicode_Skip = 1;
};

// Builds the HTML body. Paragraphs open only when something is written, so groups that write
// nothing add no markup.
class Writer {
public:
    QString Html;
    void Text(const QString &text, const State &s)
    {
        // An empty run must not open a paragraph, or every group boundary would start one.
        if (text.isEmpty())
            return;
        Open_Paragraph();
        empty_ = false;
        QString style;
        if (s.Bold)
            style += QStringLiteral("font-weight:bold;");
        if (s.Italic)
            style += QStringLiteral("font-style:italic;");
        if (s.Underline)
            style += QStringLiteral("text-decoration:underline;");
        // For example, \fs20 gives font-size:10pt and \fs21 gives 10.5pt.
        if (s.Half_Points != 24)
            style += QStringLiteral("font-size:%1pt;").arg(s.Half_Points / 2.0);
        // The text is escaped before tabs are replaced, so the inserted entities are not escaped
        // again; a tab becomes four non-breaking spaces because HTML collapses whitespace.
        QString escaped = text.toHtmlEscaped();
        escaped.replace(QLatin1Char('\t'), QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;"));
        if (style.isEmpty())
            Html += escaped;
        else
            Html += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, escaped);
    }
    void Line_Break()
    {
        Open_Paragraph();
        empty_ = false;
        Html += QStringLiteral("<br>");
    }
    // Closes the current paragraph, opening one first, so a \par with nothing before it still
    // yields a line of its own.
    void Paragraph()
    {
        Open_Paragraph();
        // An empty paragraph keeps its line, as in the editor that wrote it.
        Html += empty_ ? QStringLiteral("&nbsp;</p>\n") : QStringLiteral("</p>\n");
        open_ = false;
    }
    // Closes a paragraph left open by text after the last paragraph break.
    void Finish()
    {
        if (open_)
            Paragraph();
    }

private:
    // empty_ is reset only when a new paragraph starts, so it tells Paragraph whether any text or
    // break went in since then.
    void Open_Paragraph()
    {
        if (!open_) {
            Html += QStringLiteral("<p style=\"margin:0\">");
            empty_ = true;
        }
        open_ = true;
    }
    bool open_ = false;
    bool empty_ = true;
};

// Control words that start groups carrying no text; a word must match one of these names exactly.
bool Is_Skipped_Destination(const QByteArray &word)
{
    static const char *names[] = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer",
                                  "headerl", "headerr", "footerl", "footerr", "object", "listtable",
                                  "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "themedata",
                                  "latentstyles", "datastore", "filetbl", "revtbl"};
    for (const char *n : names)
        if (word == n)
            return true;
    return false;
}
} // namespace

// Reads byte by byte. A '\' starts a control word or symbol, and any other bytes up to the next
// brace, backslash or line end are Windows-1252 text. Parsing stops when the outermost group
// closes, so bytes after it are ignored.
bool Rtf_To_Html(const QByteArray &rtf, QString &html)
{
    html.clear();
    // Only the prefix is checked; the version number after \rtf is read as an ordinary control
    // word and has no effect.
    if (!rtf.startsWith("{\\rtf"))
        return false;
    QStringDecoder cp1252("windows-1252");
    std::vector<State> stack;
    State s;
    Writer out;
    QString run;
    int pendingSkip = 0; // fallback characters after \uN still to skip
    // Writes the collected run with the State it was collected under; it is called before any
    // State change so the run keeps its own formatting.
    auto flush = [&] {
        if (!s.Skip)
            out.Text(run, s);
        run.clear();
    };
    auto put = [&](const QString &text) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (!s.Skip)
            run += text;
    };
    const qsizetype n = rtf.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = rtf[i];
        if (c == '{') {
            flush();
            stack.push_back(s);
            ++i;
        } else if (c == '}') {
            flush();
            // A '}' with no open group means the braces do not balance.
            if (stack.empty())
                return false;
            s = stack.back();
            stack.pop_back();
            ++i;
            // Stops at the close of the group opened by the first '{'.
            if (stack.empty())
                break; // the document's own group closed
        } else if (c == '\\') {
            ++i;
            if (i >= n)
                break;
            const char d = rtf[i];
            if (d == '\\' || d == '{' || d == '}') {
                put(QString(QLatin1Char(d)));
                ++i;
            } else if (d == '\'') {
                bool ok = false;
                // \'hh is one byte in hex, decoded as Windows-1252; i always moves past the quote
                // and two characters, and nothing is written when they are not hex.
                const int code = rtf.mid(i + 1, 2).toInt(&ok, 16);
                i += 3;
                if (ok)
                    put(cp1252.decode(QByteArray(1, static_cast<char>(code))));
            } else if (d == '~') {
                put(QString(QChar(0xa0)));
                ++i;
            } else if (d == '*') {
                s.Skip = true; // an optional destination this reader does not know
                ++i;
            } else if (d == '\r' || d == '\n') {
                flush();
                if (!s.Skip)
                    out.Paragraph();
                ++i;
            } else if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
                // A control word is made of letters, then an optional signed number, then one
                // optional space that is consumed with it.
                qsizetype j = i;
                while (j < n && ((rtf[j] >= 'a' && rtf[j] <= 'z') || (rtf[j] >= 'A' && rtf[j] <= 'Z')))
                    ++j;
                const QByteArray word = rtf.mid(i, j - i);
                qsizetype k = j;
                if (k < n && (rtf[k] == '-' || (rtf[k] >= '0' && rtf[k] <= '9')))
                    ++k;
                while (k < n && rtf[k] >= '0' && rtf[k] <= '9')
                    ++k;
                const bool hasParam = k > j;
                const int param = hasParam ? rtf.mid(j, k - j).toInt() : 0;
                if (k < n && rtf[k] == ' ')
                    ++k; // the delimiter belongs to the word
                i = k;
                if (word == "par" || word == "sect" || word == "page") {
                    flush();
                    if (!s.Skip)
                        out.Paragraph();
                } else if (word == "line") {
                    flush();
                    if (!s.Skip)
                        out.Line_Break();
                } else if (word == "tab") {
                    put(QStringLiteral("\t"));
                } else if (word == "b" || word == "i" || word == "ul" || word == "ulnone" || word == "fs" ||
                           word == "plain") {
                    flush();
                    // A toggle with no number or a nonzero one turns on; \b0 turns bold off.
                    const bool on = !hasParam || param != 0;
                    if (word == "b")
                        s.Bold = on;
                    else if (word == "i")
                        s.Italic = on;
                    else if (word == "ul")
                        s.Underline = on;
                    else if (word == "ulnone")
                        s.Underline = false;
                    else if (word == "fs")
                        s.Half_Points = hasParam && param > 0 ? param : 24;
                    else {
                        const bool skip = s.Skip;
                        const int uc = s.Unicode_Skip;
                        s = State();
                        s.Skip = skip;
                        s.Unicode_Skip = uc;
                    }
                } else if (word == "uc") {
                    s.Unicode_Skip = std::max(0, param);
                } else if (word == "u") {
                    const char16_t unit = static_cast<char16_t>(param < 0 ? param + 65536 : param);
                    pendingSkip = 0;
                    put(QString(QChar(unit)));
                    pendingSkip = s.Unicode_Skip;
                } else if (word == "emdash") {
                    put(QString(QChar(0x2014)));
                } else if (word == "endash") {
                    put(QString(QChar(0x2013)));
                } else if (word == "bullet") {
                    put(QString(QChar(0x2022)));
                } else if (Is_Skipped_Destination(word)) {
                    flush();
                    s.Skip = true;
                }
            } else {
                ++i; // other control symbols carry no text
            }
        } else if (c == '\r' || c == '\n') {
            // Raw line ends in RTF are not text.
            ++i;
        } else {
            qsizetype j = i;
            while (j < n && rtf[j] != '{' && rtf[j] != '}' && rtf[j] != '\\' && rtf[j] != '\r' && rtf[j] != '\n')
                ++j;
            const QString text = cp1252.decode(rtf.mid(i, j - i));
            for (const QChar ch : text)
                put(QString(ch));
            i = j;
        }
    }
    // Input that ends with groups still open is refused.
    if (!stack.empty())
        return false;
    flush();
    out.Finish();
    html = QStringLiteral("<html><body>") + out.Html + QStringLiteral("</body></html>");
    return true;
}
