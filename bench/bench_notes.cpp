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

// Shown in "Project Information", laid out in its editor, and taken back
// as RTF on OK.
void Show_And_Save(benchmark::State &state, const QString &notes)
{
    TSpellChecker checker;
    TProject_Information window(nullptr, &checker);
    window.show();
    QTextEdit *editor = window.findChild<QTextEdit *>(QStringLiteral("info_rtf"));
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

} // namespace

int main(int argc, char **argv)
{
    return Run_Benchmarks(argc, argv, {}, true);
}
