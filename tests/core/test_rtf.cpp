#include "RtfConverter.h"

#include <QAbstractTextDocumentLayout>
#include <QRegularExpression>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The notes as the Windows program writes them: Arial 10 point by default.
QString Rtf(const char *body)
{
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                          "{\\f1\\fnil\\fcharset0 Times New Roman;}{\\f2\\fnil\\fcharset2 Symbol;}}"
                          "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
                          "\\pard\\f0\\fs20 ") +
           QString::fromUtf8(body) + QStringLiteral("}");
}

// One line per paragraph: its alignment, then its runs with what differs
// from Arial 10 point, e.g. "C:plain|bold{b}|red{c=#ff0000}".
QString Describe(const QTextDocument &doc)
{
    QStringList blocks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const Qt::Alignment a = b.blockFormat().alignment();
        QString s = (a & Qt::AlignHCenter) ? "C:" : (a & Qt::AlignJustify) ? "J:" : (a & Qt::AlignRight) ? "R:" : "L:";
        QStringList runs;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QStringList attrs;
            if (f.fontWeight() >= QFont::DemiBold)
                attrs << "b";
            if (f.fontItalic())
                attrs << "i";
            if (f.fontUnderline())
                attrs << "u";
            if (f.fontPointSize() != 10)
                attrs << QStringLiteral("s%1").arg(f.fontPointSize());
            const QStringList families = f.fontFamilies().toStringList();
            if (!families.isEmpty() && families.first() != "Arial" && families.first() != doc.defaultFont().family())
                attrs << "f=" + families.first();
            if (f.foreground().style() != Qt::NoBrush)
                attrs << "c=" + f.foreground().color().name();
            if (f.property(Rtf_Charset_Property).toInt() != 0)
                attrs << QStringLiteral("cs%1").arg(f.property(Rtf_Charset_Property).toInt());
            runs << it.fragment().text() + (attrs.isEmpty() ? QString() : "{" + attrs.join(',') + "}");
        }
        blocks << s + runs.join('|');
    }
    return blocks.join('/');
}

struct RtfCase {
    const char *name;
    QString input;
    const char *expected; // UTF-8
};

const std::vector<RtfCase> &Cases()
{
    static const std::vector<RtfCase> cases = {
        {"plain", Rtf("Hello world\\par"), "L:Hello world"},
        {"bold", Rtf("a \\b bold\\b0  c\\par"), "L:a |bold{b}| c"},
        {"italic", Rtf("\\i it\\i0\\par"), "L:it{i}"},
        {"underline", Rtf("\\ul u\\ulnone  n\\ul0\\par"), "L:u{u}| n"},
        {"size", Rtf("\\fs28 big\\fs17  odd\\par"), "L:big{s14}| odd{s8.5}"},
        {"font", Rtf("\\f1 serif\\par"), "L:serif{f=Times New Roman}"},
        {"colours", Rtf("\\cf1 red\\cf2 blue\\cf0 auto\\par"), "L:red{c=#ff0000}|blue{c=#0000ff}|auto"},
        {"alignment", Rtf("\\qc c\\par\\pard\\qr r\\par\\pard\\qj j\\par\\pard l\\par"), "C:c/R:r/J:j/L:l"},
        {"empty paragraphs", Rtf("a\\par\\par b\\par\\par"), "L:a/L:/L:b/L:"},
        {"last paragraph without mark", Rtf("a\\par b"), "L:a/L:b"},
        {"code page bytes", Rtf("caf\\'e9 \\'80 \\'9c\\par"), "L:café € œ"},
        {"unicode", Rtf("\\u8364?x \\u-10179?\\u-8704?\\u937\\'3f\\par"), "L:€x 😀Ω"},
        {"unicode stand-ins", Rtf("\\uc2\\u8364??a{\\uc0\\u937 b}\\u8800\\'3f\\'3fc\\par"), "L:€aΩb≠c"},
        {"nested groups", Rtf("a{\\b b{\\i c}d}e\\par"), "L:a|b{b}|c{b,i}|d{b}|e"},
        {"unknown groups", Rtf("{\\*\\unknown hidden {x}}a{\\info{\\title t}}{\\stylesheet{\\s0 Normal;}}b\\par"), "L:ab"},
        {"symbols", Rtf("\\\\\\{\\}\\tab x\\line y\\~z\\emdash\\par"), "L:\\{}\tx\u2028y\u00a0z—"},
        // The Windows program may spell them either way.
        {"no-break spaces and hyphens", Rtf("a\\~b\\'a0c\\_d\\par"), "L:a\u00a0b\u00a0c\u2011d"},
        {"symbol font", Rtf("\\f2 \\'61\\par"), "L:a{f=Symbol,cs2}"},
        // The code page's characters of 0x80-0x9F, not C1 controls, so that
        // what the editor holds is written back as the same bytes.
        {"symbol font code page characters", Rtf("\\f2 \\'80\\'93\\'94\\'95\\'96\\'97\\'81\\par"),
         "L:€“”•–—\xc2\x81{f=Symbol,cs2}"},
        {"font names in unicode",
         QStringLiteral("{\\rtf1\\uc1{\\fonttbl{\\f0\\fnil\\fcharset128 \\u65325?\\u65331? Gothic;}"
                        "{\\f1\\fnil\\uc2\\u26126??\\u26397??;}}\\fs20\\f0 a\\f1 b}"),
         "L:a{f=ＭＳ Gothic,cs128}|b{f=明朝}"},
        {"colour table without an automatic entry",
         QStringLiteral("{\\rtf1{\\colortbl\\red0\\green0\\blue255;\\red0\\green128\\blue0;}\\fs20 a\\cf1 b\\cf7 c}"),
         "L:a{c=#0000ff}|b{c=#008000}|c"},
        {"plain resets", Rtf("\\b\\i\\cf1 x\\plain y\\par"), "L:x{b,i,c=#ff0000}|y{s12}"},
        {"truncated in text", Rtf("Hello \\b wor").chopped(1), "L:Hello |wor{b}"},
        {"truncated in a byte", QStringLiteral("{\\rtf1 ab\\'e"), "L:ab{s12}"},
        {"truncated in a group", QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Ari"), "L:"},
        {"stray closing brace", QStringLiteral("{\\rtf1 a}}b"), "L:a{s12}"},
        // The writer cannot write them into a font table: the reader keeps
        // no more of the name, so that a round trip keeps the font.
        {"font names with control characters and pictures",
         QStringLiteral("{\\rtf1{\\fonttbl{\\f0\\fnil Cour\\'01ier\\u65532? \\u8232?New\\'09;}}\\fs20\\f0 a}"),
         "L:a{f=Courier New}"},
        {"bare font table",
         QStringLiteral("{\\rtf1\\deff0{\\fonttbl\\f0\\fswiss Arial;\\f1\\froman Courier New;}\\fs20 a\\f1 b}"),
         "L:a|b{f=Courier New}"},
        {"word pad",
         QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 "
                        "Arial{\\*\\panose 020b0604020202020204};}}\r\n{\\colortbl ;\\red0\\green128\\blue0;}\r\n"
                        "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n\\pard\\sa200\\sl276\\slmult1\\qc"
                        "\\cf1\\b\\f0\\fs20\\lang9 Pump\\cf0\\b0  station\\par\r\n\\pard\\sa200 second\\par\r\n}\r\n"),
         "C:Pump{b,c=#008000}| station/L:second"},
    };
    return cases;
}

QString Read(const QString &rtf)
{
    QTextDocument doc;
    Rtf_To_Document(rtf, doc);
    return Describe(doc);
}

} // namespace

TEST(RtfConverter, ReadsAndRoundTripsEveryCase)
{
    for (const RtfCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        EXPECT_TRUE(Rtf_To_Document(c.input, doc));
        EXPECT_EQ(Describe(doc).toStdString(), c.expected);
        // What this program writes reads back the same, and writing it again
        // gives the same text.
        const QString written = Document_To_Rtf(doc);
        EXPECT_EQ(Read(written).toStdString(), c.expected) << written.toStdString();
        QTextDocument again;
        Rtf_To_Document(written, again);
        EXPECT_EQ(Document_To_Rtf(again).toStdString(), written.toStdString());
    }
}

TEST(RtfConverter, WritesCodePageBytesUnicodeAndEscapes)
{
    QTextDocument doc;
    doc.setPlainText(QString::fromUtf8("é€ Ω {x}\\ 😀"));
    const QString rtf = Document_To_Rtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    EXPECT_TRUE(rtf.endsWith("}\r\n"));
    // The RTF text itself is plain ASCII, as the project file needs.
    for (const QChar c : rtf)
        ASSERT_LT(c.unicode(), 0x80) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\'e9\\'80 \\u937? \\{x\\}\\\\ \\u-10179?\\u-8704?")) << rtf.toStdString();
}

TEST(RtfConverter, TextThatIsNotRtfStaysPlainText)
{
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"first line\r\nsecond {line}", "L:first line/L:second {line}"},
        {"", "L:"},
        {"{\\pard not rtf}", "L:{\\pard not rtf}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QTextDocument doc;
        EXPECT_EQ(Rtf_To_Document(c.text, doc), false);
        QString d = Describe(doc);
        d.replace(QRegularExpression("\\{s[0-9.]+\\}"), QString()); // plain text keeps the document's font
        EXPECT_EQ(d.toStdString(), c.expected);
    }
    EXPECT_TRUE(Is_Rtf_Text(" \r\n{\\rtf1}"));
}

namespace {

// A document layout that only counts how often the document asks it to lay
// out changed text.
class TCountingLayout : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    int Changes = 0;
    void draw(QPainter *, const PaintContext &) override {}
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame *) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock &) const override { return {}; }

protected:
    void documentChanged(int, int, int) override { ++Changes; }
};

} // namespace

// Laying out again for every run put in made reading quadratic in the runs of
// a paragraph: the notes are laid out once, however many runs and
// paragraphs they hold, and reading leaves nothing to undo.
TEST(RtfConverter, ReadingLaysTheNotesOutOnce)
{
    QString body;
    for (int i = 0; i < 2000; ++i)
        body += QStringLiteral("\\b bold\\b0  plain ") + (i % 100 == 99 ? QStringLiteral("\\par\\par ") : QString());
    QTextDocument doc;
    auto *layout = new TCountingLayout(&doc);
    doc.setDocumentLayout(layout);
    const int before = layout->Changes;
    ASSERT_TRUE(Rtf_To_Document(Rtf(body.toUtf8().constData()), doc));
    EXPECT_LE(layout->Changes - before, 4); // a few (the clearing, the new content), not one a run
    EXPECT_EQ(doc.blockCount(), 40);
    EXPECT_FALSE(doc.isUndoAvailable());
    EXPECT_TRUE(doc.isUndoRedoEnabled());
}

// Notes beyond the limits are not read (millions of empty paragraphs took
// gigabytes, and a document millions of pixels high takes Qt's layout
// hours): the document says so, naming their size.
TEST(RtfConverter, NotesBeyondTheLimitsAreRefusedWithTheirSize)
{
    const auto rtf = [](const QString &body) { return QStringLiteral("{\\rtf1 ") + body + QStringLiteral("}"); };
    const QString pages = QStringLiteral(" pages long, more than the 6000 pages project notes may hold.");
    const struct {
        const char *name;
        QString notes;
        const char *refusal; // start of it; nullptr when read
        QString ending;
    } cases[] = {
        {"1 MB of empty paragraphs", rtf(QStringLiteral("\\par").repeated(1 << 18)), nullptr, {}},
        {"2 MB of empty paragraphs", rtf(QStringLiteral("\\par").repeated((Notes_Size_Limit - 16) / 4)),
         "The notes are about 104", pages},
        {"10 MB", rtf(QStringLiteral("\\par").repeated(10 * 1024 * 1024 / 4)),
         "The notes are 10.0 MB, more than the 2 MB project notes may hold.", {}},
        {"plain text beyond the size", QString(Notes_Size_Limit + 1, QLatin1Char('x')),
         "The notes are 2.000001 MB, more than the 2 MB", {}},
        {"empty paragraphs of a large font", rtf(QStringLiteral("\\fs144") + QStringLiteral("\\par").repeated(85000)),
         "The notes are about ", pages},
        {"one paragraph of a large font", rtf(QStringLiteral("\\fs144 ") + QStringLiteral("word ").repeated(300000)),
         "The notes are about ", pages},
        {"plain text of empty lines", QString(1500000, QLatin1Char('\n')), "The notes are about 30", pages},
        // A line break is a line, however short (about 6,700 pages).
        {"line breaks of a large font", rtf(QStringLiteral("\\fs200 ") + QStringLiteral("x\\line ").repeated(40000)),
         "The notes are about 66", pages},
        {"line breaks as characters", rtf(QStringLiteral("\\fs200 ") + QStringLiteral("x\\u8232?").repeated(40000)),
         "The notes are about 66", pages},
        {"plain text of line separators", QString(1500000, QChar::LineSeparator), "The notes are about 30", pages},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        QString refusal = QStringLiteral("left over");
        const bool read = Rtf_To_Document(c.notes, doc, nullptr, &refusal);
        EXPECT_EQ(Notes_Refusal(c.notes), refusal); // the check of "Project Information"
        if (!c.refusal) {
            EXPECT_TRUE(read);
            EXPECT_TRUE(refusal.isEmpty());
            EXPECT_EQ(doc.blockCount(), 1 << 18);
            continue;
        }
        EXPECT_FALSE(read);
        EXPECT_TRUE(refusal.startsWith(QString::fromUtf8(c.refusal))) << refusal.toStdString();
        EXPECT_TRUE(refusal.endsWith(c.ending)) << refusal.toStdString();
        EXPECT_EQ(doc.toPlainText(), refusal);
    }
}

// A character takes its font's width, not half its size: "W" is nearly its
// size wide, a three-em dash two or three times (counted as three where no
// font shows it). Such notes beyond the pages are refused where they were
// let in and laid out for hours (354,000 "W" of 100 points make 11,800
// pages); words of as many bytes at 10 points are read.
TEST(RtfConverter, WideCharactersCountTheirWidthTowardsThePages)
{
    const auto notes = [](const char *size, const char *text, qsizetype count) {
        return Rtf((QString::fromLatin1(size) + QString::fromLatin1(text).repeated(count)).toUtf8().constData());
    };
    const struct {
        const char *name;
        QString notes;
        bool refused;
    } cases[] = {
        {"W of 100 points", notes("\\fs200 ", "W", 354000), true},
        {"words of 10 points, as many bytes", notes("", "word ", 354000 / 5), false},
        {"three-em dashes of 100 points", notes("\\fs200 ", "\\u11835?", 200000), true},
        {"words of 10 points, as many bytes as the dashes", notes("", "word ", 200000 * 8 / 5), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString refusal = Notes_Refusal(c.notes);
        if (!c.refused) {
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
            continue;
        }
        EXPECT_TRUE(refusal.startsWith("The notes are about ")) << refusal.toStdString();
        EXPECT_TRUE(refusal.endsWith(" pages long, more than the 6000 pages project notes may hold."))
            << refusal.toStdString();
    }
}

// The size named differs from the limit, however little the notes are over.
TEST(RtfConverter, TheSizeRefusalTellsTheSizeFromTheLimit)
{
    const struct {
        qsizetype size;
        const char *named;
    } cases[] = {
        {Notes_Size_Limit, nullptr},
        {Notes_Size_Limit + 1, "2.000001 MB"},
        {Notes_Size_Limit + 2000, "2.002 MB"},
        {Notes_Size_Limit + 60000, "2.1 MB"},
        {3 * Notes_Size_Limit, "6.0 MB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const QString refusal = Notes_Size_Refusal(QString(c.size, QLatin1Char('x')));
        if (!c.named)
            EXPECT_TRUE(refusal.isEmpty());
        else
            EXPECT_EQ(refusal.toStdString(),
                      "The notes are " + std::string(c.named) + ", more than the 2 MB project notes may hold.");
    }
}

namespace {

// A layout that notes the document's line breaking each time it is asked
// to lay out changed text.
class TWrapLayout : public TCountingLayout {
public:
    using TCountingLayout::TCountingLayout;
    QList<QTextOption::WrapMode> Modes;

protected:
    void documentChanged(int from, int removed, int added) override
    {
        TCountingLayout::documentChanged(from, removed, added);
        Modes << document()->defaultTextOption().wrapMode();
    }
};

const QString Long_Word = QString(Notes_Long_Run + 1, QLatin1Char('x'));

} // namespace

// Qt looks for the end of a word again for every line of it: a paragraph
// with a run longer than any line lets its lines break anywhere, from the
// first layout on; other notes break at words.
TEST(RtfConverter, LongRunsBreakAnywhere)
{
    const struct {
        const char *name;
        QString notes;
        bool anywhere;
    } cases[] = {
        {"words", Rtf(QStringLiteral("word ").repeated(2000).toUtf8().constData()), false},
        {"a long word", Rtf(Long_Word.toUtf8().constData()), true},
        {"a word of the longest", Rtf(Long_Word.chopped(1).toUtf8().constData()), false},
        {"words bound by no-break spaces", Rtf(QStringLiteral("wo\\~rd").repeated(300).toUtf8().constData()), true},
        {"lines", Rtf((Long_Word.chopped(10) + "\\line " + Long_Word.chopped(10)).toUtf8().constData()), false},
        {"plain text", Long_Word, true},
        {"plain lines", QStringLiteral("word\n").repeated(1000), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        auto *layout = new TWrapLayout(&doc);
        doc.setDocumentLayout(layout);
        Rtf_To_Document(c.notes, doc);
        ASSERT_FALSE(layout->Modes.isEmpty());
        const QTextOption::WrapMode expected = c.anywhere ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
        EXPECT_EQ(layout->Modes.last(), expected);
        EXPECT_EQ(doc.defaultTextOption().wrapMode(), expected);
    }
}

// Typed or pasted, a long run lets the lines break anywhere before the
// change is laid out; when it is gone, they break at words again.
TEST(RtfConverter, EditsKeepTheLineBreakingFitting)
{
    QTextDocument doc;
    auto *layout = new TWrapLayout(&doc);
    doc.setDocumentLayout(layout);
    Keep_Notes_Wrap_Fitting(doc);
    QTextCursor c(&doc);
    c.insertText(QStringLiteral("Pump station\nnotes "));
    EXPECT_EQ(doc.defaultTextOption().wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

    layout->Modes.clear();
    c.insertText(Long_Word);
    EXPECT_EQ(layout->Modes, QList<QTextOption::WrapMode>(layout->Modes.size(), QTextOption::WrapAnywhere));
    EXPECT_FALSE(layout->Modes.isEmpty());

    // Typing within it and a short cut keep it.
    c.setPosition(c.position() - 10);
    c.insertText(QStringLiteral("y"));
    c.deletePreviousChar();
    EXPECT_EQ(doc.defaultTextOption().wrapMode(), QTextOption::WrapAnywhere);

    // A space typed into it leaves two runs of half its length.
    c.setPosition(c.block().position() + c.block().length() / 2);
    c.insertText(QStringLiteral(" "));
    EXPECT_EQ(doc.defaultTextOption().wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

// A no-break space binds the words on either side into one run, the same
// for notes read, typed and edited: the line breaking stays as it is while
// keys are typed (it flipped at every key, laying out the notes again).
TEST(RtfConverter, NoBreakSpacesKeepARunWhileEdited)
{
    const qsizetype words = Notes_Long_Run / 3 + 1; // "ab" and a no-break space each
    const struct {
        const char *name;
        std::function<void(QTextDocument &)> put;
    } cases[] = {
        {"read", [&](QTextDocument &doc) { Rtf_To_Document(Rtf(QByteArray("ab\\~").repeated(words).constData()), doc); }},
        {"typed", [&](QTextDocument &doc) { QTextCursor(&doc).insertText(QStringLiteral("ab\u00a0").repeated(words)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        auto *layout = new TWrapLayout(&doc);
        doc.setDocumentLayout(layout);
        Keep_Notes_Wrap_Fitting(doc);
        c.put(doc);
        EXPECT_EQ(doc.defaultTextOption().wrapMode(), QTextOption::WrapAnywhere);
        layout->Modes.clear();
        QTextCursor cursor(&doc);
        cursor.setPosition(doc.characterCount() / 2);
        cursor.insertText(QStringLiteral("x"));
        cursor.deletePreviousChar();
        EXPECT_FALSE(layout->Modes.isEmpty());
        EXPECT_EQ(layout->Modes, QList<QTextOption::WrapMode>(layout->Modes.size(), QTextOption::WrapAnywhere));
    }
}

// No-break spaces and hyphens are written as short as the reader counts
// them: notes read within the size limit, with one letter typed, grow by
// that letter (they grew by half or more, beyond the limit).
TEST(RtfConverter, ALetterTypedGrowsTheNotesWrittenByThatLetter)
{
    const auto typed = [](const QString &rtf) {
        QTextDocument doc;
        Rtf_To_Document(rtf, doc);
        QTextCursor(&doc).insertText(QStringLiteral("x"));
        return Document_To_Rtf(doc);
    };
    const qsizetype empty = typed(Rtf("")).size() - Rtf("").size();
    const struct {
        const char *body;
        const char *spelled;
    } cases[] = {
        {"wo\\~rd ", "\\~"},
        {"wo\\_rd ", "\\_"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        const QString rtf = Rtf(QByteArray(c.body).repeated(500).constData());
        const QString written = typed(rtf);
        EXPECT_EQ(written.size() - rtf.size(), empty) << written.toStdString();
        EXPECT_EQ(written.count(QLatin1String(c.spelled)), 500);
    }
}

// Qt's format collection hashes a list of font families as nothing: formats
// that differ by their font alone fell together, and reading compared each
// new one with all before it (40,000 fonts took 46 s). Each font read has
// one format, reused, told apart by its name as a string.
TEST(RtfConverter, EachFontReadHasOneFormatToldApartByItsName)
{
    QString table, body;
    for (int i = 0; i < 50; ++i)
        table += QStringLiteral("{\\f%1\\fnil Font %1;}").arg(i);
    for (int i = 0; i < 2000; ++i)
        body += QStringLiteral("\\f%1 a\\b b\\b0 ").arg(i % 50);
    QTextDocument doc;
    ASSERT_TRUE(Rtf_To_Document(QStringLiteral("{\\rtf1{\\fonttbl") + table + QStringLiteral("}") + body +
                                    QStringLiteral("\\par}"),
                                doc));
    QSet<QString> names;
    int charFormats = 0;
    for (const QTextFormat &f : doc.allFormats()) {
        if (!f.isCharFormat() || f.toCharFormat().fontFamilies().toStringList().isEmpty())
            continue;
        ++charFormats;
        const QString family = f.toCharFormat().fontFamilies().toStringList().first();
        EXPECT_EQ(f.property(Rtf_Font_Name_Property).userType(), QMetaType::QString);
        EXPECT_EQ(f.stringProperty(Rtf_Font_Name_Property), family);
        names << family;
    }
    EXPECT_EQ(names.size(), 50);
    EXPECT_EQ(charFormats, 100); // plain and bold of each
}
