#pragma once
// What the benchmark programs share: the databases they run on, the private
// home of a run (settings and the table cache), a program folder holding a
// database as STD.SIMDATA with the database module opened on it, and main.

#include "DataModel.h"
#include "DrvDatabase.h"
#include "Helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

inline QTemporaryDir *g_home = nullptr;

inline QString Sample_Database() { return QStringLiteral(K9_BIN_DIR "/STD.SIMDATA"); }
inline QString Bench2000_Database() { return QStringLiteral(K9_BIN_DIR "/../bench/BENCH2000.SIMDATA"); }

// The median of measured values; 0 when there are none.
inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The program folder folderName in the private home holding source as
// STD.SIMDATA, a database module opened on it and slot 1 set to series 1,
// the version numbered version (0: the newest) and first of everything else.
class TBenchDatabase {
public:
    TBenchDatabase(const QString &source, const QString &folderName, int32_t version)
    {
        const QString folder = g_home->path() + QLatin1Char('/') + folderName;
        QDir().mkpath(folder);
        const QString target = folder + QStringLiteral("/STD.SIMDATA");
        if (!QFileInfo::exists(target))
            QFile::copy(source, target);
        Program_Folder = folder;
        Init_Data_Model();
        Init_Drive_Database_List();
        ddb_ = std::make_unique<TDDB>();
        DDB = ddb_.get();
        if (!ddb_->Open_Database() || Series_Count < 1)
            return;
        Drive_Prm_Array &d = *Drive_Slot(1);
        const Drive_Series_Rec &s = *Series_List[1];
        d.SeriesIndex = 1;
        d.VersionIndex = version == 0 ? s.VersionCount : 0;
        for (int i = 1; version != 0 && i <= s.VersionCount; ++i)
            if (s.Versions[i]->Version == version)
                d.VersionIndex = i;
        d.ModelIndex = d.ControlMethodIndex = d.InitModeIndex = 1;
        ok_ = d.VersionIndex > 0;
    }
    ~TBenchDatabase()
    {
        ddb_.reset();
        DDB = nullptr;
    }
    TBenchDatabase(const TBenchDatabase &) = delete;
    TBenchDatabase &operator=(const TBenchDatabase &) = delete;

    // Opened, and the version found.
    bool Ok() const { return ok_; }
    TDDB &Ddb() { return *ddb_; }

private:
    std::unique_ptr<TDDB> ddb_;
    bool ok_ = false;
};

// The main of a benchmark program: settings and the table cache of the runs in
// a private folder, the database module's messages on stderr; prepare runs
// once the application exists, before the benchmarks. gui: a widgets application
// (fonts, painting, windows), offscreen unless a platform is set. display: the
// reporter of the results, the console's when null.
inline int Run_Benchmarks(int argc, char **argv, const std::function<void()> &prepare = {}, bool gui = false,
                          benchmark::BenchmarkReporter *display = nullptr)
{
    // A static, so that an exit() on the way (--help, a flag in error)
    // removes the folder too.
    static std::unique_ptr<QTemporaryDir> home;
    home = std::make_unique<QTemporaryDir>();
    g_home = home.get();
    qputenv("XDG_CONFIG_HOME", (home->path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home->path() + "/cache").toUtf8());
    if (gui && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app = gui ? std::make_unique<QApplication>(argc, argv)
                                                : std::make_unique<QCoreApplication>(argc, argv);
    if (prepare)
        prepare();
    Set_Database_Message_Hook([](const QString &text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
    benchmark::Initialize(&argc, argv);
    int rc = 1;
    if (!benchmark::ReportUnrecognizedArguments(argc, argv)) {
        benchmark::RunSpecifiedBenchmarks(display);
        rc = 0;
    }
    benchmark::Shutdown();
    g_home = nullptr;
    app.reset();
    home.reset();
    return rc;
}
