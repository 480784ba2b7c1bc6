// Large project notes: reading RTF notes into a document, showing them in
// "Project Information", taking them back as RTF, and the report exports
// that carry them. The argument is the size of the notes in bytes. Run from
// build/bench/; peak memory with /usr/bin/time -v and a --benchmark_filter
// naming one case.
#include "BenchSupport.h"
#include "Projectinfo.h"
#include "ReportExport.h"
#include "RtfConverter.h"
#include "SpellChecker.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// One paragraph of alternating bold and plain words: a formatting run every
// few bytes, as a pasted formatted document has.
QString Alternating_Notes(qsizetype bytes)
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\\pard\\f0\\fs20 ");
    const QString pair = QStringLiteral("\\b bold\\b0  plain ");
    rtf.reserve(bytes + pair.size() + 8);
    while (rtf.size() < bytes)
        rtf += pair;
    return rtf + QStringLiteral("\\par}");
}

// One paragraph of plain words.
QString Paragraph_Notes(qsizetype bytes)
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\pard ");
    const QString word = QStringLiteral("notes ");
    while (rtf.size() < bytes)
        rtf += word;
    return rtf + QStringLiteral("\\par}");
}

// Nothing but empty paragraphs.
QString Empty_Paragraphs(qsizetype bytes)
{
    return QStringLiteral("{\\rtf1 ") + QStringLiteral("\\par").repeated(bytes / 4) + QStringLiteral("}");
}

// One word without a space: nowhere for a line to break at a word.
QString Long_Word(qsizetype chars)
{
    return QString(chars, QLatin1Char('x'));
}

QString Long_Word_Notes(qsizetype chars)
{
    return QStringLiteral("{\\rtf1\\ansi\\pard ") + Long_Word(chars) + QStringLiteral("\\par}");
}

// Short lines of a large font, each ended by a line break within one
// paragraph: 100,000 of them at 100 points are about 16,700 pages.
QString Line_Break_Notes(qsizetype lines)
{
    return QStringLiteral("{\\rtf1\\ansi\\pard\\fs200 ") + QStringLiteral("x\\line ").repeated(lines) +
           QStringLiteral("\\par}");
}

// A font table of as many fonts, each used by one run.
QString Font_Notes(int fonts)
{
    QString table, body;
    for (int i = 0; i < fonts; ++i) {
        table += QStringLiteral("{\\f%1\\fnil Font %1;}").arg(i);
        body += QStringLiteral("\\f%1 a").arg(i);
    }
    return QStringLiteral("{\\rtf1\\ansi{\\fonttbl") + table + QStringLiteral("}\\pard ") + body + QStringLiteral("\\par}");
}

void Sized(benchmark::State &state, const QString &notes)
{
    state.counters["notes_KB"] = static_cast<double>(notes.size()) / 1024;
}

void Read(benchmark::State &state, const QString &notes)
{
    for (auto _ : state) {
        QTextDocument doc;
        Rtf_To_Document(notes, doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    Sized(state, notes);
}

void BM_NotesRead(benchmark::State &state)
{
    Read(state, Alternating_Notes(state.range(0)));
}
BENCHMARK(BM_NotesRead)->Arg(36 << 10)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NotesEmptyParagraphs(benchmark::State &state)
{
    Read(state, Empty_Paragraphs(state.range(0)));
}
BENCHMARK(BM_NotesEmptyParagraphs)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NotesReadLongWord(benchmark::State &state)
{
    Read(state, Long_Word_Notes(state.range(0)));
}
BENCHMARK(BM_NotesReadLongWord)->Arg(100000)->Arg(500000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Refused beyond the page limit, or read when within it.
void BM_NotesReadLineBreaks(benchmark::State &state)
{
    Read(state, Line_Break_Notes(state.range(0)));
}
BENCHMARK(BM_NotesReadLineBreaks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NotesReadFonts(benchmark::State &state)
{
    Read(state, Font_Notes(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_NotesReadFonts)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A run of its own colour, or font, for each of as many runs.
void BM_NotesWriteColours(benchmark::State &state)
{
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    QTextCursor c(&doc);
    c.beginEditBlock();
    for (int i = 0; i < state.range(0); ++i) {
        QTextCharFormat f;
        f.setForeground(QColor::fromRgb(static_cast<QRgb>(0xff000000u | static_cast<unsigned>(i) * 97u)));
        c.insertText(QStringLiteral("a"), f);
    }
    c.endEditBlock();
    for (auto _ : state)
        benchmark::DoNotOptimize(Document_To_Rtf(doc).size());
}
BENCHMARK(BM_NotesWriteColours)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NotesWriteFonts(benchmark::State &state)
{
    QTextDocument doc;
    Rtf_To_Document(Font_Notes(static_cast<int>(state.range(0))), doc);
    for (auto _ : state)
        benchmark::DoNotOptimize(Document_To_Rtf(doc).size());
}
BENCHMARK(BM_NotesWriteFonts)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// "Project Information" shown, without a dictionary.
struct Notes_Window {
    TSpellChecker Checker;
    TProject_Information Window{nullptr, &Checker};
    QTextEdit *Editor = Window.findChild<QTextEdit *>(QStringLiteral("info_rtf"));
    Notes_Window() { Window.show(); }
};

// Shown in "Project Information", laid out in its editor, and taken back
// as RTF on OK.
void Show_And_Save(benchmark::State &state, const QString &notes)
{
    Notes_Window shown;
    TProject_Information &window = shown.Window;
    QTextEdit *editor = shown.Editor;
    for (auto _ : state) {
        window.Set_Project_Info(QStringLiteral("Bench"), QStringLiteral("Bench"), notes);
        QApplication::processEvents();
        benchmark::DoNotOptimize(editor->document()->size().height());
        benchmark::DoNotOptimize(Document_To_Rtf(*editor->document()).size());
    }
    Sized(state, notes);
}
void BM_NotesShowAndSave(benchmark::State &state)
{
    Show_And_Save(state, Alternating_Notes(state.range(0)));
}
BENCHMARK(BM_NotesShowAndSave)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NotesShowEmptyParagraphs(benchmark::State &state)
{
    Show_And_Save(state, Empty_Paragraphs(state.range(0)));
}
BENCHMARK(BM_NotesShowEmptyParagraphs)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NotesShowLongWord(benchmark::State &state)
{
    Show_And_Save(state, Long_Word_Notes(state.range(0)));
}
BENCHMARK(BM_NotesShowLongWord)->Arg(500000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A long word pasted into empty notes in "Project Information", laid out.
void BM_NotesPasteLongWord(benchmark::State &state)
{
    Notes_Window shown;
    TProject_Information &window = shown.Window;
    QTextEdit *editor = shown.Editor;
    QApplication::clipboard()->setText(Long_Word(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        window.Set_Project_Info(QStringLiteral("Bench"), QStringLiteral("Bench"), QString());
        QApplication::processEvents();
        editor->setFocus();
        state.ResumeTiming();
        editor->paste();
        QApplication::processEvents();
        benchmark::DoNotOptimize(editor->document()->size().height());
    }
    state.counters["chars"] = static_cast<double>(editor->document()->characterCount());
}
BENCHMARK(BM_NotesPasteLongWord)->Arg(500000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// One key typed in the middle of a long word in "Project Information", until
// the notes are laid out again.
void BM_NotesTypeInLongWord(benchmark::State &state)
{
    Notes_Window shown;
    TProject_Information &window = shown.Window;
    QTextEdit *editor = shown.Editor;
    window.Set_Project_Info(QStringLiteral("Bench"), QStringLiteral("Bench"), Long_Word_Notes(state.range(0)));
    QApplication::processEvents();
    benchmark::DoNotOptimize(editor->document()->size().height());
    editor->setFocus();
    QTextCursor c = editor->textCursor();
    c.setPosition(static_cast<int>(state.range(0) / 2));
    editor->setTextCursor(c);
    QApplication::processEvents();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(editor, &release);
        QApplication::processEvents();
        benchmark::DoNotOptimize(editor->document()->size().height());
    }
    state.counters["chars"] = static_cast<double>(editor->document()->characterCount());
}
BENCHMARK(BM_NotesTypeInLongWord)->Arg(500000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void Export_Notes(benchmark::State &state, const QString &notes, Report_Format format)
{
    Report_Header header;
    header.Title = Report_Title(0);
    header.Notes = notes;
    header.Footer = Report_Footer_Text();
    header.Printed = QDateTime::currentDateTime();
    Report_Row_Set rows(1);
    rows[0].Code = QStringLiteral("b1-01");
    rows[0].Title = QStringLiteral("Frequency Reference Selection");
    const QString file = g_home->path() + QStringLiteral("/notes.") + Format_Info(format).Extension;
    for (auto _ : state) {
        const Report_Export_Result r = Export_Report(header, rows, format, file);
        if (!r.Ok)
            state.SkipWithError(qPrintable(r.Error));
    }
    Sized(state, notes);
    state.counters["bytes"] = static_cast<double>(QFileInfo(file).size());
}

void BM_NotesExportRtf(benchmark::State &state)
{
    Export_Notes(state, Alternating_Notes(state.range(0)), Report_Format::RTF);
}
BENCHMARK(BM_NotesExportRtf)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NotesExportPdf(benchmark::State &state)
{
    Export_Notes(state, Paragraph_Notes(state.range(0)), Report_Format::PDF);
}
BENCHMARK(BM_NotesExportPdf)->Arg(100 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NotesExportPdfLongWord(benchmark::State &state)
{
    Export_Notes(state, Long_Word_Notes(state.range(0)), Report_Format::PDF);
}
BENCHMARK(BM_NotesExportPdfLongWord)->Arg(500000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_NotesExportRtfLineBreaks(benchmark::State &state)
{
    Export_Notes(state, Line_Break_Notes(state.range(0)), Report_Format::RTF);
}
BENCHMARK(BM_NotesExportRtfLineBreaks)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    return Run_Benchmarks(argc, argv, {}, true);
}
