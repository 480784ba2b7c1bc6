// Parameter report timings on the 2000-parameter benchmark database: the
// report rows of the whole drive, their page layout, and the exports to PDF
// and to the spreadsheet. Run from build/bench/.
#include "BenchSupport.h"
#include "ReportExport.h"

namespace {

// The benchmark database's 1030 drive loaded into slot 1, its report rows and
// the title block of a project with a page of notes.
class TBenchReport {
public:
    // Each benchmark builds its own TBenchReport before its timed loop, so opening the database,
    // building slot 1 and building the rows are never part of the measured time.
    TBenchReport() : database_(Bench2000_Database(), QStringLiteral("prog"), 1030)
    {
        // If the database cannot be opened or slot 1 cannot be built, ok_ stays false and the rows
        // and header stay empty. Callers check Ok() and skip the run.
        if (!database_.Ok() || !database_.Ddb().Create_Drive_Data(1, false))
            return;
        // The rows are built once here, so the layout and export benchmarks time only their own
        // step, over the same rows.
        rows_ = Build_Report_Rows(*Drive_Slot(1), Report_Selection());
        header_.Title = Report_Title(0);
        header_.ModelNumber = QStringLiteral("Bench model");
        header_.SoftwareVersion = QStringLiteral("1030");
        header_.ProjectName = QStringLiteral("Benchmark project");
        header_.UserName = QStringLiteral("Bench");
        // Twenty newline-ended lines give the title block's notes some bulk.
        for (int i = 0; i < 20; ++i)
            header_.Notes += QStringLiteral("Line %1 of the project notes for the benchmark run.\n").arg(i);
        header_.Footer = Report_Footer_Text();
        // The print time is taken once, at construction, so every iteration lays out or exports an
        // identical header.
        header_.Printed = QDateTime::currentDateTime();
        ok_ = true;
    }
    bool Ok() const { return ok_; }
    const Report_Header &Header() const { return header_; }
    const Report_Row_Set &Rows() const { return rows_; }

private:
    TBenchDatabase database_;
    Report_Header header_;
    Report_Row_Set rows_;
    bool ok_ = false;
};

// Records the drive's parameter count and the number of report rows, so that results can be set
// against the size of the data.
void Counters(benchmark::State &state, const TBenchReport &report)
{
    state.counters["parameters"] = Drive_Slot(1)->ParameterCount;
    state.counters["rows"] = static_cast<double>(report.Rows().size());
}

void BM_ReportRows2000(benchmark::State &state)
{
    TBenchReport report;
    if (!report.Ok()) {
        state.SkipWithError("benchmark database not usable");
        return;
    }
    // DoNotOptimize keeps the returned row set from being dropped as unused, so the building
    // itself is what gets timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(Build_Report_Rows(*Drive_Slot(1), Report_Selection()));
    Counters(state, report);
}
BENCHMARK(BM_ReportRows2000)->Unit(benchmark::kMillisecond);

void BM_ReportLayout2000(benchmark::State &state)
{
    TBenchReport report;
    if (!report.Ok()) {
        state.SkipWithError("benchmark database not usable");
        return;
    }
    int pages = 0;
    // Each iteration lays out a fresh TReportLayout, and only the last page count is kept for the
    // counter.
    for (auto _ : state)
        pages = TReportLayout(report.Header(), report.Rows()).Page_Count();
    Counters(state, report);
    state.counters["pages"] = pages;
}
BENCHMARK(BM_ReportLayout2000)->Unit(benchmark::kMillisecond);

void Export(benchmark::State &state, Report_Format format)
{
    TBenchReport report;
    if (!report.Ok()) {
        state.SkipWithError("benchmark database not usable");
        return;
    }
    // Every iteration writes over the same file, so the bytes counter, read after the loop, is the
    // size of the last export.
    const QString file = g_home->path() + QStringLiteral("/bench Parameters.") + Format_Info(format).Extension;
    for (auto _ : state) {
        const Report_Export_Result r = Export_Report(report.Header(), report.Rows(), format, file);
        // A failed export marks the run as failed, with the exporter's own error text.
        if (!r.Ok)
            state.SkipWithError(qPrintable(r.Error));
    }
    Counters(state, report);
    state.counters["bytes"] = static_cast<double>(QFileInfo(file).size());
}

void BM_ExportPdf2000(benchmark::State &state)
{
    Export(state, Report_Format::PDF);
}
BENCHMARK(BM_ExportPdf2000)->Unit(benchmark::kMillisecond);

void BM_ExportXlsx2000(benchmark::State &state)
{
    Export(state, Report_Format::XLS);
}
BENCHMARK(BM_ExportXlsx2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return Run_Benchmarks(argc, argv, {}, true);
}
