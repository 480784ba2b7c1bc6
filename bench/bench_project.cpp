// Project file timings on the 2000-parameter benchmark database: saving the
// project, the two reading passes alone, and opening the file whole (checks,
// drive data built from the database with its tables present, values
// applied). Run from build/bench/.
#include "BenchSupport.h"
#include "FileProject.h"

namespace {

// Every message of a run goes to stderr; a run asks no questions.
class Bench_Dialogs : public IProjectDialogs {
public:
    QMessageBox::StandardButton Message(Kind, const QString &text, QMessageBox::StandardButtons) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        return QMessageBox::Ok;
    }
    QString Open_File_Name(const QString &, const QString &, const QString &) override { return QString(); }
    QString Save_File_Name(const QString &, const QString &, const QString &, const QString &) override { return QString(); }
    int Message_Box(const QString &, const QString &, int) override { return 2; }
};

// The benchmark database as the program's STD.SIMDATA, opened, and a project
// of its 1030 drive with every parameter in it and a page of notes.
class TBenchProject {
public:
    TBenchProject() : database_(Bench2000_Database(), QStringLiteral("prog"), 1030)
    {
        file_ = g_home->path() + QStringLiteral("/bench.DIRUZProj");
        if (!database_.Ok() || !database_.Ddb().Create_Drive_Data(1, false))
            return;
        Drives.ProjectName = QStringLiteral("Benchmark project");
        Drives.UserName = QStringLiteral("Bench");
        QString notes = QStringLiteral("{\\rtf1\\ansi\r\n");
        for (int i = 0; i < 100; ++i)
            notes += QStringLiteral("\\par Line %1 of the project notes for the benchmark run.\r\n").arg(i);
        Drives.ProjectNotes = notes + QStringLiteral("}");
        Project_Active = true;
        ok_ = Write_Project_File(file_);
    }
    bool Ok() const { return ok_; }
    const QString &File() const { return file_; }

private:
    TBenchDatabase database_;
    QString file_;
    bool ok_ = false;
};

void BM_SaveProject2000(benchmark::State &state)
{
    TBenchProject project;
    if (!project.Ok()) {
        state.SkipWithError("benchmark database not usable");
        return;
    }
    for (auto _ : state)
        if (!Write_Project_File(project.File()))
            state.SkipWithError("save failed");
    state.counters["parameters"] = Drive_Slot(1)->ParameterCount;
    state.counters["bytes"] = static_cast<double>(QFileInfo(project.File()).size());
}
BENCHMARK(BM_SaveProject2000)->Unit(benchmark::kMillisecond);

void BM_ReadPasses2000(benchmark::State &state)
{
    TBenchProject project;
    QFile f(project.File());
    if (!project.Ok() || !f.open(QIODevice::ReadOnly)) {
        state.SkipWithError("benchmark database not usable");
        return;
    }
    const QByteArray content = f.readAll();
    TProjectFileReader reader;
    for (auto _ : state)
        if (!reader.Read(content, 1) || !reader.Read(content, 2, 1))
            state.SkipWithError("read failed");
}
BENCHMARK(BM_ReadPasses2000)->Unit(benchmark::kMillisecond);

void BM_OpenProject2000(benchmark::State &state)
{
    TBenchProject project;
    if (!project.Ok()) {
        state.SkipWithError("benchmark database not usable");
        return;
    }
    for (auto _ : state)
        if (Load_Project_File(project.File(), [] { return true; }) != Project_Load_Result::Loaded)
            state.SkipWithError("open failed");
    state.counters["parameters"] = Drive_Slot(1)->ParameterCount;
}
BENCHMARK(BM_OpenProject2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    Bench_Dialogs dialogs;
    const int result = Run_Benchmarks(argc, argv, [&dialogs] { Set_Project_Dialogs(&dialogs); });
    Set_Project_Dialogs(nullptr);
    return result;
}
