#include "RtfConverter.h"

#include "Windows1252.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

bool Is_Rtf_Text(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return QStringView(text).mid(i).startsWith(QLatin1String("{\\rtf"));
}

// ---------------------------------------------------------------------------
// Reader

namespace {

// Destinations whose content is no text of the notes.
bool Is_Skipped_Destination(const QString &word)
{
    static const QStringList skipped = {
        QStringLiteral("stylesheet"), QStringLiteral("info"),       QStringLiteral("pict"),
        QStringLiteral("object"),     QStringLiteral("header"),     QStringLiteral("headerl"),
        QStringLiteral("headerr"),    QStringLiteral("headerf"),    QStringLiteral("footer"),
        QStringLiteral("footerl"),    QStringLiteral("footerr"),    QStringLiteral("footerf"),
        QStringLiteral("footnote"),   QStringLiteral("fldinst"),    QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"), QStringLiteral("revtbl"), QStringLiteral("rsidtbl"),
        QStringLiteral("filetbl"),    QStringLiteral("xe"),         QStringLiteral("tc"),
        QStringLiteral("bkmkstart"),  QStringLiteral("bkmkend"),    QStringLiteral("nonshppict"),
        QStringLiteral("themedata"),  QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"),
        QStringLiteral("datastore"),  QStringLiteral("xmlnstbl"),   QStringLiteral("generator"),
        QStringLiteral("private"),    QStringLiteral("txe"),        QStringLiteral("userprops"),
    };
    return skipped.contains(word);
}

// The height notes take, estimated while they are read: a text document
// laid out to millions of pixels makes Qt's layout crawl (hours), and a
// few thousand empty paragraphs of a large font reach that. A character
// takes its font's advance in width and 1.2 times its size in height, on a
// line of about a report's width; a paragraph takes at least one line.
constexpr double Notes_Page_Points = 720;
constexpr double Notes_Line_Points = 500;
// A character no font here can show may be drawn elsewhere, where the notes
// are opened too, as wide as the widest dashes.
constexpr double Notes_Unknown_Glyph_Ems = 3;

// The width a character of `points` takes of the lines: they hold whole
// characters, so that one wider than half a line leaves the rest of its
// line empty.
double Notes_Width(double ems, double points)
{
    const double width = ems * points;
    if (width <= 0)
        return 0;
    if (width >= Notes_Line_Points)
        return Notes_Line_Points;
    return Notes_Line_Points / std::floor(Notes_Line_Points / width);
}

double Notes_Area(double ems, int halfPoints)
{
    const double size = halfPoints / 2.0;
    return Notes_Width(ems, size) * 1.2 * size;
}

double Notes_Paragraph_Height(int halfPoints, double area)
{
    return std::max(1.2 * halfPoints / 2.0, area / Notes_Line_Points);
}

// The advances of one font's characters, in ems, each measured once: the
// estimate lays nothing out, and notes use few characters over and over.
class Notes_Face {
public:
    explicit Notes_Face(const QFont &font) : metrics_(At_Reference_Size(font)) { latin_.fill(-1); }

    // The advance of c; previous is the character before it, whose pair
    // with c is measured as one (the first half of a pair takes nothing).
    double Ems(QChar c, QChar previous)
    {
        const char16_t u = c.unicode();
        if (u < latin_.size()) {
            if (latin_[u] < 0)
                latin_[u] = Measure(u);
            return latin_[u];
        }
        if (c.isHighSurrogate())
            return 0;
        const char32_t code = c.isLowSurrogate() && previous.isHighSurrogate() ? QChar::surrogateToUcs4(previous, c) : u;
        auto i = other_.constFind(code);
        if (i == other_.constEnd())
            i = other_.insert(code, Measure(code));
        return *i;
    }

private:
    // Advances scale with the size: measured once at a size of this many
    // pixels, which stand for as many points, whatever the screen.
    static constexpr int Reference_Pixels = 100;

    static QFont At_Reference_Size(QFont font)
    {
        font.setPixelSize(Reference_Pixels);
        return font;
    }

    float Measure(char32_t code) const
    {
        if (!metrics_.inFontUcs4(code))
            return Notes_Unknown_Glyph_Ems;
        const qreal advance = metrics_.horizontalAdvance(QString::fromUcs4(&code, 1));
        return static_cast<float>(std::max<qreal>(0, advance) / Reference_Pixels);
    }

    QFontMetricsF metrics_;
    std::array<float, 256> latin_;
    QHash<char32_t, float> other_;
};

// The faces of the fonts notes use, by name (empty: the document's default
// font), bold and italic; each stays where it is while the notes are read.
class Notes_Faces {
public:
    Notes_Face &Face(const QString &family, bool bold, bool italic)
    {
        const auto key = std::make_tuple(family, bold, italic);
        auto i = faces_.find(key);
        if (i == faces_.end()) {
            QFont font;
            if (!family.isEmpty())
                font.setFamilies({family});
            font.setBold(bold);
            font.setItalic(italic);
            i = faces_.try_emplace(key, font).first;
        }
        return i->second;
    }

private:
    std::map<std::tuple<QString, bool, bool>, Notes_Face> faces_;
};

// Characters that end a line in the document: a paragraph mark or a line
// break, however the notes wrote them.
bool Is_Line_End(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// Where a line may break at a word: a space that is not a no-break space.
bool Is_Break(QChar c)
{
    return c.isSpace() && c.decompositionTag() != QChar::NoBreak;
}

// A font name as both the reader and the writer keep it: without the
// characters the writer cannot write into a font table (control
// characters, line breaks, pictures, the ";" that ends a name), and without
// blanks around it.
QString Rtf_Font_Name(QString name)
{
    name.removeIf([](QChar c) {
        return c.unicode() < 0x20 || c == QChar::ObjectReplacementCharacter || c == QChar::LineSeparator ||
               c == QLatin1Char(';');
    });
    return name.trimmed();
}

enum class Destination { Text, FontTable, ColorTable, Skip };

struct CharState {
    int font = -1;       // number in the font table; -1 the default font
    int halfPoints = 24; // RTF's default of 12 points
    bool bold = false, italic = false, underline = false;
    int color = 0; // index in the colour table; an empty entry is the automatic colour
    bool operator==(const CharState &) const = default;
};

size_t qHash(const CharState &s, size_t seed = 0)
{
    return qHashMulti(seed, s.font, s.halfPoints, s.bold, s.italic, s.underline, s.color);
}

struct GroupState {
    CharState chr;
    Destination dest = Destination::Text;
    int uc = 1; // characters that stand in for a "\uN"
};

struct FontEntry {
    QString name;
    int charset = 0;
};

// Reads RTF into a document, or, without one, only measures the notes: the
// height they would take and their longest run without a space.
class RtfReader {
public:
    RtfReader(const QString &rtf, QTextDocument *doc) : in_(rtf), doc_(doc), cursor_(doc ? QTextCursor(doc) : QTextCursor())
    {
    }

    void Read()
    {
        // One edit block: the document is laid out once at its end instead
        // of again for every run put in (which made reading quadratic).
        if (doc_)
            cursor_.beginEditBlock();
        while (pos_ < in_.size() && !tooLong_) {
            const QChar c = in_.at(pos_++);
            if (c == QLatin1Char('{')) {
                stack_.append(g_);
                pendingStar_ = false;
            } else if (c == QLatin1Char('}')) {
                if (stack_.isEmpty())
                    continue; // a stray closing brace
                End_Group();
                g_ = stack_.takeLast();
                if (stack_.isEmpty()) {
                    closed_ = true;
                    break; // the outer group is closed: the document ends here
                }
            } else if (c == QLatin1Char('\\')) {
                Control();
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                // line breaks of the RTF text itself are no content
            } else {
                Text_Char(c);
            }
        }
        if (!tooLong_)
            Finish();
        if (!doc_)
            return;
        if (tooLong_) {
            // Gone before anything is laid out.
            cursor_.select(QTextCursor::Document);
            cursor_.removeSelectedText();
        }
        cursor_.endEditBlock();
    }

    // The height the notes would take exceeds Notes_Page_Limit pages.
    bool Too_Long() const { return tooLong_; }
    double Height_Points() const { return height_; }
    // The longest run of text characters without a space between them.
    qsizetype Longest_Run() const { return longestRun_; }

    bool Closed() const { return closed_; }
    qsizetype Position() const { return pos_; }

private:
    // -- text and runs ------------------------------------------------------

    void Text_Char(QChar c)
    {
        if (skipChars_ > 0) {
            --skipChars_;
            return;
        }
        switch (g_.dest) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            Tables_Changed();
            if (c == QLatin1Char(';'))
                fontName_ = true; // the name is complete; more text belongs to no font
            else if (!fontName_)
                fonts_[fontNumber_].name += c;
            return;
        case Destination::ColorTable:
            Tables_Changed();
            if (c == QLatin1Char(';')) {
                colors_.append(colorSeen_ ? std::optional<QColor>(QColor(red_, green_, blue_)) : std::nullopt);
                red_ = green_ = blue_ = 0;
                colorSeen_ = false;
            }
            return;
        case Destination::Text:
            break;
        }
        if (needBlock_)
            Open_Paragraph();
        if (!run_.isEmpty() && !(runState_ == g_.chr))
            Flush_Run();
        if (run_.isEmpty())
            runState_ = g_.chr;
        if (doc_)
            run_ += c;
        runLength_ = Is_Break(c) ? 0 : runLength_ + 1;
        longestRun_ = std::max(longestRun_, runLength_);
        lineHalfPoints_ = std::max(lineHalfPoints_, g_.chr.halfPoints);
        if (Is_Line_End(c))
            End_Line(); // a line of its own, however short
        else
            lineArea_ += Notes_Area(Face().Ems(c, previous_), g_.chr.halfPoints);
        previous_ = c;
    }

    // The face of the characters read now.
    Notes_Face &Face()
    {
        if (!face_ || !(faceState_ == g_.chr)) {
            const QTextCharFormat f = Format(g_.chr);
            face_ = &faces_.Face(f.stringProperty(Rtf_Font_Name_Property), g_.chr.bold, g_.chr.italic);
            faceState_ = g_.chr;
        }
        return *face_;
    }

    // The font or colour table changed: the formats name their entries,
    // the faces the fonts.
    void Tables_Changed()
    {
        formats_.clear();
        face_ = nullptr;
    }

    // The line ends: its height counts, at least its largest character's.
    void End_Line()
    {
        height_ += Notes_Paragraph_Height(std::max(lineHalfPoints_, g_.chr.halfPoints), lineArea_);
        lineHalfPoints_ = 0;
        lineArea_ = 0;
        tooLong_ = tooLong_ || height_ > Notes_Page_Limit * Notes_Page_Points;
    }

    void Text(const QString &s)
    {
        for (const QChar c : s)
            Text_Char(c);
    }

    // The same state gives the same format, made once: paragraphs and runs
    // ask for the same few over and over.
    QTextCharFormat Format(const CharState &s)
    {
        auto f = formats_.constFind(s);
        if (f == formats_.constEnd())
            f = formats_.insert(s, New_Format(s));
        return *f;
    }

    QTextCharFormat New_Format(const CharState &s) const
    {
        QTextCharFormat f;
        const int font = s.font >= 0 ? s.font : defaultFont_;
        const auto entry = fonts_.constFind(font);
        if (entry != fonts_.constEnd()) {
            const QString name = Rtf_Font_Name(entry->name);
            if (!name.isEmpty()) {
                f.setFontFamilies({name});
                // Qt's format collection hashes a list of families as
                // nothing at all: without the name as a string, formats
                // that differ by their font alone all fall together, and
                // each new one is compared with every one before it.
                f.setProperty(Rtf_Font_Name_Property, name);
            }
            if (entry->charset != 0)
                f.setProperty(Rtf_Charset_Property, entry->charset);
        }
        f.setFontPointSize(s.halfPoints / 2.0);
        f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(s.italic);
        f.setFontUnderline(s.underline);
        // Entry 0 is usually left empty: the automatic colour.
        if (s.color < colors_.size() && colors_.at(s.color))
            f.setForeground(*colors_.at(s.color));
        return f;
    }

    void Flush_Run()
    {
        if (run_.isEmpty())
            return;
        cursor_.insertText(run_, Format(runState_));
        run_.clear();
    }

    // A new paragraph with the properties in effect now; most paragraphs
    // keep them to their end, which spares changing them there.
    void Open_Paragraph()
    {
        Flush_Run();
        needBlock_ = false;
        if (!doc_)
            return;
        QTextBlockFormat bf;
        bf.setAlignment(align_);
        cursor_.insertBlock(bf, Format(g_.chr));
        blockAlign_ = align_;
        blockChar_ = g_.chr;
    }

    // The paragraph properties in effect at its end belong to the paragraph.
    void End_Paragraph()
    {
        if (needBlock_)
            Open_Paragraph();
        Flush_Run();
        runLength_ = 0;
        End_Line();
        if (!doc_)
            return;
        if (blockAlign_ != align_) {
            QTextBlockFormat bf = cursor_.blockFormat();
            bf.setAlignment(align_);
            cursor_.setBlockFormat(bf);
            blockAlign_ = align_;
        }
        // An empty line keeps its height.
        if (!(blockChar_ && *blockChar_ == g_.chr) && cursor_.block().length() <= 1)
            cursor_.setBlockCharFormat(Format(g_.chr));
    }

    void Paragraph_Mark()
    {
        if (g_.dest != Destination::Text)
            return;
        End_Paragraph();
        needBlock_ = true;
    }

    void Finish()
    {
        // A final paragraph mark ends the last paragraph; it opens no new one.
        if (!needBlock_)
            End_Paragraph();
    }

    void End_Group()
    {
        if (g_.dest == Destination::FontTable && !stack_.isEmpty() && stack_.last().dest == Destination::FontTable)
            fontName_ = true;
    }

    // -- control words --------------------------------------------------------

    void Control()
    {
        if (pos_ >= in_.size())
            return;
        const QChar c = in_.at(pos_);
        if (!Is_Letter(c)) {
            ++pos_;
            Control_Symbol(c);
            return;
        }
        QString word;
        while (pos_ < in_.size() && Is_Letter(in_.at(pos_)) && word.size() < 32)
            word += in_.at(pos_++);
        std::optional<int> param;
        if (pos_ < in_.size() && (in_.at(pos_) == QLatin1Char('-') || in_.at(pos_).isDigit())) {
            const bool negative = in_.at(pos_) == QLatin1Char('-');
            if (negative)
                ++pos_;
            long long v = 0;
            int digits = 0;
            while (pos_ < in_.size() && in_.at(pos_).isDigit()) {
                if (digits++ < 10)
                    v = v * 10 + in_.at(pos_).digitValue();
                ++pos_;
            }
            v = std::min<long long>(v, 0x7fffffff);
            param = static_cast<int>(negative ? -v : v);
        }
        if (pos_ < in_.size() && in_.at(pos_) == QLatin1Char(' '))
            ++pos_; // the delimiter belongs to the control word
        Control_Word(word, param);
    }

    static bool Is_Letter(QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')); }

    void Control_Symbol(QChar c)
    {
        switch (c.unicode()) {
        case '\\':
        case '{':
        case '}':
            Text_Char(c);
            break;
        case '~':
            Text_Char(QChar(0x00A0));
            break;
        case '_':
            Text_Char(QChar(0x2011));
            break;
        case '-':
            break; // optional hyphen
        case '*':
            pendingStar_ = true;
            return;
        case '\'': {
            const int b = Hex_Byte();
            // Symbol fonts too: the writer writes their characters as
            // code-page bytes, and a byte must read back as the character
            // it was written from.
            if (b >= 0)
                Text_Char(Windows1252_Char(static_cast<unsigned char>(b)));
            break;
        }
        case '\r':
        case '\n':
            Paragraph_Mark();
            break;
        default:
            break;
        }
        pendingStar_ = false;
    }

    int Hex_Byte()
    {
        if (pos_ + 2 > in_.size()) {
            pos_ = in_.size();
            return -1;
        }
        bool ok = false;
        const int b = in_.mid(pos_, 2).toInt(&ok, 16);
        pos_ += 2;
        return ok ? b : -1;
    }

    void Control_Word(const QString &w, std::optional<int> param)
    {
        const bool star = pendingStar_;
        pendingStar_ = false;
        const int p = param.value_or(1);
        // Destinations
        if (w == QLatin1String("fonttbl")) {
            g_.dest = Destination::FontTable;
            fontName_ = true;
            return;
        }
        if (w == QLatin1String("colortbl")) {
            g_.dest = Destination::ColorTable;
            colors_.clear();
            return;
        }
        if (star || Is_Skipped_Destination(w)) {
            // "\*" marks a destination a reader may skip when it does not know it.
            g_.dest = Destination::Skip;
            return;
        }
        if (g_.dest == Destination::Skip)
            return;
        // Unicode characters and their stand-ins, in text as in font names
        if (w == QLatin1String("u") && param) {
            const int v = *param < 0 ? *param + 65536 : *param;
            Text_Char(QChar(static_cast<char16_t>(v & 0xffff)));
            skipChars_ = g_.uc;
            return;
        }
        if (w == QLatin1String("uc")) {
            g_.uc = std::max(0, p);
            return;
        }
        if (g_.dest == Destination::FontTable) {
            if (w == QLatin1String("f")) {
                fontNumber_ = p;
                fonts_[fontNumber_] = FontEntry{};
                fontName_ = false;
            } else if (w == QLatin1String("fcharset")) {
                fonts_[fontNumber_].charset = p;
            }
            Tables_Changed();
            return;
        }
        if (g_.dest == Destination::ColorTable) {
            if (w == QLatin1String("red"))
                red_ = std::clamp(p, 0, 255), colorSeen_ = true;
            else if (w == QLatin1String("green"))
                green_ = std::clamp(p, 0, 255), colorSeen_ = true;
            else if (w == QLatin1String("blue"))
                blue_ = std::clamp(p, 0, 255), colorSeen_ = true;
            return;
        }
        if (skipChars_ > 0) {
            --skipChars_; // a control word may stand in for a "\uN" too
            return;
        }
        static const QHash<QString, char16_t> symbols = {
            {QStringLiteral("tab"), u'\t'},         {QStringLiteral("line"), u'\x2028'},
            {QStringLiteral("emdash"), u'\x2014'},  {QStringLiteral("endash"), u'\x2013'},
            {QStringLiteral("bullet"), u'\x2022'},  {QStringLiteral("lquote"), u'\x2018'},
            {QStringLiteral("rquote"), u'\x2019'},  {QStringLiteral("ldblquote"), u'\x201C'},
            {QStringLiteral("rdblquote"), u'\x201D'}, {QStringLiteral("emspace"), u'\x2003'},
            {QStringLiteral("enspace"), u'\x2002'}, {QStringLiteral("cell"), u'\t'},
        };
        if (const auto s = symbols.constFind(w); s != symbols.constEnd()) {
            if (g_.dest == Destination::Text)
                Text_Char(QChar(*s));
            return;
        }
        CharState &c = g_.chr;
        if (w == QLatin1String("par") || w == QLatin1String("row") || w == QLatin1String("sect") || w == QLatin1String("page"))
            Paragraph_Mark();
        else if (w == QLatin1String("pard"))
            align_ = Qt::AlignLeft;
        else if (w == QLatin1String("ql"))
            align_ = Qt::AlignLeft;
        else if (w == QLatin1String("qr"))
            align_ = Qt::AlignRight;
        else if (w == QLatin1String("qc"))
            align_ = Qt::AlignHCenter;
        else if (w == QLatin1String("qj"))
            align_ = Qt::AlignJustify;
        else if (w == QLatin1String("plain"))
            c = CharState{};
        else if (w == QLatin1String("b"))
            c.bold = p != 0;
        else if (w == QLatin1String("i"))
            c.italic = p != 0;
        else if (w == QLatin1String("ul") || w == QLatin1String("uld") || w == QLatin1String("uldb") ||
                 w == QLatin1String("ulw") || w == QLatin1String("uldash") || w == QLatin1String("ulth") ||
                 w == QLatin1String("ulwave"))
            c.underline = p != 0;
        else if (w == QLatin1String("ulnone"))
            c.underline = false;
        else if (w == QLatin1String("f") && param)
            c.font = *param;
        else if (w == QLatin1String("fs") && param && *param > 0)
            c.halfPoints = std::min(*param, 3276);
        else if (w == QLatin1String("cf") && param)
            c.color = std::max(0, *param);
        else if (w == QLatin1String("deff") && param) {
            defaultFont_ = *param;
            Tables_Changed();
        }
    }

    const QString &in_;
    QTextDocument *doc_; // none: the notes are only measured
    QTextCursor cursor_;
    qsizetype pos_ = 0;
    GroupState g_;
    QList<GroupState> stack_;
    bool pendingStar_ = false;
    int skipChars_ = 0;
    bool closed_ = false;
    // The height the notes take, estimated as they are read, line by line.
    double height_ = 0, lineArea_ = 0;
    int lineHalfPoints_ = 0;
    bool tooLong_ = false;
    qsizetype runLength_ = 0, longestRun_ = 0;

    QHash<int, FontEntry> fonts_;
    int fontNumber_ = 0;
    bool fontName_ = true; // the current font entry's name is complete
    int defaultFont_ = 0;
    QList<std::optional<QColor>> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSeen_ = false;

    Qt::Alignment align_ = Qt::AlignLeft;
    // What the paragraph being read was given (none for the document's
    // first, which is there before reading).
    std::optional<Qt::Alignment> blockAlign_;
    std::optional<CharState> blockChar_;
    QHash<CharState, QTextCharFormat> formats_;
    // The widths of the characters read, for the height estimate.
    Notes_Faces faces_;
    Notes_Face *face_ = nullptr; // the face of faceState_
    CharState faceState_;
    QChar previous_;
    bool needBlock_ = false; // a paragraph mark was read; the next text opens a paragraph
    QString run_;
    CharState runState_;
};

} // namespace

QString Notes_Size_Refusal(const QString &notes)
{
    if (notes.size() <= Notes_Size_Limit)
        return {};
    // As many decimals as it takes for the size to differ from the limit.
    const double megabytes = static_cast<double>(notes.size()) / (1024 * 1024);
    const double limit = static_cast<double>(Notes_Size_Limit) / (1024 * 1024);
    int decimals = 1;
    while (decimals < 7 && QString::number(megabytes, 'f', decimals).toDouble() <= limit)
        ++decimals;
    return QStringLiteral("The notes are %1 MB, more than the %2 MB project notes may hold.")
        .arg(QString::number(megabytes, 'f', decimals))
        .arg(Notes_Size_Limit / (1024 * 1024));
}

namespace {

QString Too_Long_Text(double heightPoints)
{
    return QStringLiteral("The notes are about %1 pages long, more than the %2 pages project notes may hold.")
        .arg(qRound(heightPoints / Notes_Page_Points))
        .arg(Notes_Page_Limit);
}

// Notes that are no RTF as the document holds them: lines of plain text.
QString Plain_Notes(const QString &text)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return plain;
}

// What reading the notes would give, found without a document: the
// refusal, if any, and whether a paragraph holds a long run.
struct Notes_Measure {
    QString Refusal;
    bool Long_Run = false;
};

Notes_Measure Measure_Notes(const QString &notes)
{
    Notes_Measure m;
    m.Refusal = Notes_Size_Refusal(notes);
    if (!m.Refusal.isEmpty())
        return m;
    if (!Is_Rtf_Text(notes)) {
        const QString plain = Plain_Notes(notes);
        // Lines of the document's font at 12 points or less.
        Notes_Face face{QFont()};
        qsizetype lines = 1;
        double area = 0;
        QChar previous;
        for (const QChar c : plain) {
            if (Is_Line_End(c))
                ++lines;
            else
                area += Notes_Area(face.Ems(c, previous), 24);
            previous = c;
        }
        const double height = static_cast<double>(lines) * Notes_Paragraph_Height(24, 0) + area / Notes_Line_Points;
        if (height > Notes_Page_Limit * Notes_Page_Points)
            m.Refusal = Too_Long_Text(height);
        m.Long_Run = Has_Long_Run(plain);
        return m;
    }
    RtfReader reader(notes, nullptr);
    reader.Read();
    // The estimate stopped at the limit; the rest is told by the size.
    if (reader.Too_Long())
        m.Refusal = Too_Long_Text(reader.Height_Points() * static_cast<double>(notes.size()) /
                                  static_cast<double>(std::max<qsizetype>(1, reader.Position())));
    m.Long_Run = reader.Longest_Run() > Notes_Long_Run;
    return m;
}

} // namespace

QString Notes_Refusal(const QString &notes)
{
    return Measure_Notes(notes).Refusal;
}

bool Has_Long_Run(QStringView text)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = Is_Break(c) ? 0 : run + 1;
        if (run > Notes_Long_Run)
            return true;
    }
    return false;
}

bool Set_Notes_Wrap(QTextDocument &doc, bool longRun)
{
    const QTextOption::WrapMode mode = longRun ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    QTextOption option = doc.defaultTextOption();
    if (option.wrapMode() == mode)
        return false;
    option.setWrapMode(mode);
    doc.setDefaultTextOption(option);
    return true;
}

void Keep_Notes_Wrap_Fitting(QTextDocument &doc)
{
    // Told before the change is laid out, so that a long word pasted is
    // laid out once, breaking anywhere.
    QObject::connect(&doc, &QTextDocument::contentsChange, &doc, [d = &doc](int from, int, int added) {
        if (d->defaultTextOption().wrapMode() != QTextOption::WrapAnywhere) {
            // Only the paragraphs the change touched can have a new long run.
            for (QTextBlock b = d->findBlock(from); b.isValid() && b.position() <= from + added; b = b.next())
                if (Has_Long_Run(b.text())) {
                    Set_Notes_Wrap(*d, true);
                    return;
                }
        } else {
            // Cut or broken by a space, the run may be gone. The raw text,
            // as the paragraphs hold it: the plain text makes no-break spaces
            // spaces, and the mode would flip back and forth at every key.
            Set_Notes_Wrap(*d, Has_Long_Run(d->toRawText()));
        }
    });
}

bool Rtf_To_Document(const QString &rtf, QTextDocument &doc, bool *closed, QString *refusal)
{
    doc.clear();
    if (closed)
        *closed = false;
    if (refusal)
        refusal->clear();
    // Measured first, so that nothing of notes too large is built, and the
    // lines break as they need before anything is laid out.
    const Notes_Measure measure = Measure_Notes(rtf);
    Set_Notes_Wrap(doc, measure.Long_Run && measure.Refusal.isEmpty());
    if (!measure.Refusal.isEmpty()) {
        doc.setPlainText(measure.Refusal);
        if (refusal)
            *refusal = measure.Refusal;
        return false;
    }
    if (!Is_Rtf_Text(rtf)) {
        doc.setPlainText(Plain_Notes(rtf));
        return false;
    }
    // Reading is no step the user could undo; the commands would only cost
    // memory.
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    RtfReader reader(rtf, &doc);
    reader.Read();
    doc.setUndoRedoEnabled(undo);
    if (closed)
        *closed = reader.Closed();
    return true;
}

// ---------------------------------------------------------------------------
// Writer

namespace {

struct RunStyle {
    int font = -1;
    int halfPoints = -1;
    bool bold = false, italic = false, underline = false;
    int color = 0;
};

class RtfWriter {
public:
    RtfWriter(const QTextDocument &doc, Rtf_Tables &tables) : doc_(doc), fonts_(tables.Fonts), colors_(tables.Colors)
    {
        // The first entry of each, as the tables are searched from the start.
        for (int i = static_cast<int>(fonts_.size()) - 1; i >= 0; --i)
            fontIndex_.insert(fonts_.at(i), i);
        for (int i = static_cast<int>(colors_.size()) - 1; i >= 0; --i)
            colorIndex_.insert(colors_.at(i).rgba64(), i);
        defaultFamily_ = Rtf_Font_Name(doc.defaultFont().family());
        defaultPoints_ = doc.defaultFont().pointSizeF() > 0 ? doc.defaultFont().pointSizeF() : 12.0;
        Font_Index(defaultFamily_, 0);
    }

    QString Paragraphs()
    {
        QString body;
        for (QTextBlock block = doc_.begin(); block.isValid(); block = block.next()) {
            body += QLatin1String("\\pard");
            body += Alignment_Word(block.blockFormat().alignment());
            bool any = false;
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment frag = it.fragment();
                if (!frag.isValid())
                    continue;
                body += Style_Change(frag.charFormat());
                body += Escaped(frag.text());
                any = true;
            }
            if (!any)
                body += Style_Change(block.charFormat());
            body += QLatin1String("\\par\r\n");
        }
        return body;
    }

private:
    static QString Alignment_Word(Qt::Alignment a)
    {
        if (a & Qt::AlignHCenter)
            return QStringLiteral("\\qc");
        if (a & Qt::AlignJustify)
            return QStringLiteral("\\qj");
        if (a & (Qt::AlignRight | Qt::AlignTrailing))
            return QStringLiteral("\\qr");
        return QStringLiteral("\\ql");
    }

    int Font_Index(const QString &family, int charset)
    {
        const QPair<QString, int> font(family, charset);
        if (const auto i = fontIndex_.constFind(font); i != fontIndex_.constEnd())
            return *i;
        fonts_.append(font);
        const int i = static_cast<int>(fonts_.size() - 1);
        fontIndex_.insert(font, i);
        return i;
    }

    int Color_Index(const QColor &c)
    {
        if (const auto i = colorIndex_.constFind(c.rgba64()); i != colorIndex_.constEnd())
            return *i + 1;
        colors_.append(c);
        const int i = static_cast<int>(colors_.size() - 1);
        colorIndex_.insert(c.rgba64(), i);
        return i + 1;
    }

    RunStyle Style_Of(const QTextCharFormat &f)
    {
        RunStyle s;
        QString family;
        const QStringList families = f.fontFamilies().toStringList();
        if (!families.isEmpty())
            family = Rtf_Font_Name(families.first());
        if (family.isEmpty())
            family = defaultFamily_;
        s.font = Font_Index(family, f.property(Rtf_Charset_Property).toInt());
        const double points = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : defaultPoints_;
        s.halfPoints = std::max(1, qRound(points * 2));
        s.bold = f.fontWeight() >= QFont::DemiBold;
        s.italic = f.fontItalic();
        s.underline = f.fontUnderline();
        if (f.foreground().style() != Qt::NoBrush)
            s.color = Color_Index(f.foreground().color().toRgb());
        return s;
    }

    // The control words from the last run's style to this one's.
    QString Style_Change(const QTextCharFormat &f)
    {
        const RunStyle s = Style_Of(f);
        QString w;
        if (s.font != cur_.font)
            w += QStringLiteral("\\f%1").arg(s.font);
        if (s.halfPoints != cur_.halfPoints)
            w += QStringLiteral("\\fs%1").arg(s.halfPoints);
        if (s.bold != cur_.bold)
            w += s.bold ? QLatin1String("\\b") : QLatin1String("\\b0");
        if (s.italic != cur_.italic)
            w += s.italic ? QLatin1String("\\i") : QLatin1String("\\i0");
        if (s.underline != cur_.underline)
            w += s.underline ? QLatin1String("\\ul") : QLatin1String("\\ulnone");
        if (s.color != cur_.color)
            w += QStringLiteral("\\cf%1").arg(s.color);
        cur_ = s;
        return w + QLatin1Char(' ');
    }

public:
    static QString Escaped(const QString &text)
    {
        QString out;
        out.reserve(text.size() + 8);
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == '\\' || u == '{' || u == '}') {
                out += QLatin1Char('\\');
                out += c;
            } else if (u == '\t') {
                out += QLatin1String("\\tab ");
            } else if (u == 0x2028 || u == '\n' || u == '\r') {
                out += QLatin1String("\\line ");
            } else if (u == QChar::ObjectReplacementCharacter || u < 0x20) {
                // pictures and control characters are no text of the notes
            } else if (u < 0x80) {
                out += c;
            } else if (u == 0x00A0) {
                // As RTF writers spell them, and as short as the reader
                // counts them: notes read within the size limit stay within
                // it when written back.
                out += QLatin1String("\\~");
            } else if (u == 0x2011) {
                out += QLatin1String("\\_");
            } else if (const int b = Windows1252_Byte(c); b >= 0) {
                out += QStringLiteral("\\'%1").arg(b, 2, 16, QLatin1Char('0'));
            } else {
                out += QStringLiteral("\\u%1?").arg(static_cast<int>(static_cast<int16_t>(u)));
            }
        }
        return out;
    }

private:
    const QTextDocument &doc_;
    QString defaultFamily_;
    double defaultPoints_ = 12.0;
    QList<QPair<QString, int>> &fonts_;
    QList<QColor> &colors_;
    // Where each entry of the tables is, to find it at once.
    QHash<QPair<QString, int>, int> fontIndex_;
    QHash<quint64, int> colorIndex_;
    RunStyle cur_;
};

} // namespace

QString Document_To_Rtf_Paragraphs(const QTextDocument &doc, Rtf_Tables &tables)
{
    return RtfWriter(doc, tables).Paragraphs();
}

QString Rtf_Table_Text(const Rtf_Tables &tables)
{
    QString out = QStringLiteral("{\\fonttbl");
    for (int i = 0; i < tables.Fonts.size(); ++i) {
        const QString name = Rtf_Font_Name(tables.Fonts.at(i).first);
        out += QStringLiteral("{\\f%1\\fnil\\fcharset%2 %3;}")
                   .arg(i)
                   .arg(tables.Fonts.at(i).second)
                   .arg(RtfWriter::Escaped(name));
    }
    out += QLatin1String("}\r\n{\\colortbl;");
    for (const QColor &c : tables.Colors)
        out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
    out += QLatin1String("}\r\n");
    return out;
}

QString Document_To_Rtf(const QTextDocument &doc)
{
    Rtf_Tables tables;
    const QString body = Document_To_Rtf_Paragraphs(doc, tables);
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n") + Rtf_Table_Text(tables) + body +
           QLatin1String("}\r\n");
}
