// Project file timings on the 2000-parameter benchmark database: saving the
// project, the two reading passes alone, and opening the file whole (checks,
// drive data built from the database with its tables present, values
// applied). Run from build/bench/.
#include "DataModel.h"
#include "DrvDatabase.h"
#include "FileProject.h"
#include "Helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

QTemporaryDir *g_home = nullptr;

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
    TBenchProject()
    {
        const QString folder = g_home->path() + QStringLiteral("/prog");
        QDir().mkpath(folder);
        QFile::copy(QStringLiteral(K9_BIN_DIR "/../bench/BENCH2000.SIMDATA"), folder + QStringLiteral("/STD.SIMDATA"));
        Program_Folder = folder;
        file_ = g_home->path() + QStringLiteral("/bench.DIRUZProj");
        Init_Data_Model();
        Init_Drive_Database_List();
        ddb_ = std::make_unique<TDDB>();
        DDB = ddb_.get();
        if (!ddb_->Open_Database() || Series_Count < 1)
            return;
        Drive_Prm_Array &d = *Drive_Slot(1);
        const Drive_Series_Rec &s = *Series_List[1];
        d.SeriesIndex = 1;
        for (int i = 1; i <= s.VersionCount; ++i)
            if (s.Versions[i]->Version == 1030)
                d.VersionIndex = i;
        d.ModelIndex = d.ControlMethodIndex = d.InitModeIndex = 1;
        if (d.VersionIndex == 0 || !ddb_->Create_Drive_Data(1, false))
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
    ~TBenchProject()
    {
        ddb_.reset();
        DDB = nullptr;
    }
    bool Ok() const { return ok_; }
    const QString &File() const { return file_; }

private:
    QString file_;
    std::unique_ptr<TDDB> ddb_;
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
    // Settings and the table cache of the runs live in a private folder.
    QTemporaryDir home;
    g_home = &home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    QCoreApplication app(argc, argv);
    Bench_Dialogs dialogs;
    Set_Project_Dialogs(&dialogs);
    Set_Database_Message_Hook([](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Set_Project_Dialogs(nullptr);
    g_home = nullptr;
    return 0;
}
