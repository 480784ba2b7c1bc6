#include "DataModel.h"
#include "FileProject.h"
#include "Helpers.h"
#include "K9Application.h"
#include "Loadscr.h"
#include "Main.h"
#include "Pictures.h"
#include "RibbonIcons.h"
#include "Startup.h"
#include "SvgPicture.h"
#include "TestSupport.h"
#include "uReg.h"
#include "core/test_database_fixture.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QResource>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QSysInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString Program()
{
    return Test_Bin_Dir() + "/k9300sim";
}

QString Hand_Over(const QString &name)
{
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM");
    return s.value("SOFTWARE/VELMORA/K9300SIM/SETUP/OpenFile/" + name, "absent").toString();
}

TEST(SingleCopy, SecondStartWritesTheHandOverAndEnds)
{
    ASSERT_TRUE(QFile::exists(Program()));
    const auto lock = Acquire_Single_Copy();
    ASSERT_TRUE(lock);
    // While this process holds the lock, a second lock is refused.
    EXPECT_FALSE(Acquire_Single_Copy());
    struct Case {
        QStringList args;
        QString active, fileName;
    };
    const std::vector<Case> cases = {{{"a", "b"}, "1", "a b"}, {{}, "0", ""}, {{"/tmp/x y.DIRUZProj"}, "1", "/tmp/x y.DIRUZProj"}};
    for (const Case &c : cases) {
        QProcess p;
        p.start(Program(), c.args);
        ASSERT_TRUE(p.waitForFinished(Test_Wait_Ms));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        EXPECT_EQ(Hand_Over("Active"), c.active) << c.args.join(' ').toStdString();
        EXPECT_EQ(Hand_Over("FileName"), c.fileName) << c.args.join(' ').toStdString();
    }
}

// A session that showed the notes of a project ends cleanly: what was opened
// for them (the dictionary and its library, both on demand) is freed at exit
// in whatever order the exit handlers run.
class ProgramRunTest : public fixture::DatabaseTest {};

TEST_F(ProgramRunTest, ASessionThatShowedTheNotesEndsCleanly)
{
    ASSERT_TRUE(QFile::exists(Program()));
    ASSERT_TRUE(Use_Built_Sample()) << "the sample drive database is not built";
    ASSERT_TRUE(Open());
    Select_Drive(Series_List[1]->VersionCount);
    ASSERT_TRUE(DDB->Create_Drive_Data(1, false));
    Drives.ProjectName = QStringLiteral("Pump station");
    Drives.ProjectNotes = QStringLiteral("{\\rtf1\\ansi Notes of the pump station, checked for spelling.}");
    Project_Active = true;
    const QString file = Path(QStringLiteral("notes.DIRUZProj"));
    ASSERT_TRUE(Write_Project_File(file));
    Project_Active = false;
    // Opened from the command line, the project shows its information with
    // the notes; the program ends once it has nothing left to do.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("K9_END_WHEN_IDLE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(Program(), {file});
    ASSERT_TRUE(p.waitForFinished(Test_Wait_Ms * 4));
    EXPECT_TRUE(p.readAllStandardOutput().contains("idle"));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

TEST(SingleCopy, LockOfACrashedCopyIsRecovered)
{
    ASSERT_TRUE(QFile::exists(Program()));
    // A first copy starts and takes the lock; it is then killed, leaving its lock file behind.
    QProcess first;
    first.start(Program(), {});
    ASSERT_TRUE(first.waitForStarted());
    // Watched without touching the lock, so the first copy is never the second.
    bool held = false;
    for (const QDeadlineTimer deadline(Test_Wait_Ms); !held && !deadline.hasExpired();) {
        QThread::msleep(25);
        QLockFile probe(Single_Copy_Lock_Path());
        qint64 pid = 0;
        QString host, app;
        held = probe.getLockInfo(&pid, &host, &app) && pid == first.processId();
    }
    ASSERT_TRUE(held) << "the first copy never took the lock";
    first.kill();
    first.waitForFinished();
    EXPECT_TRUE(QFile::exists(Single_Copy_Lock_Path()));
    // The next start takes the lock over.
    EXPECT_TRUE(Acquire_Single_Copy());
}

TEST(SingleCopy, WhateverHoldsNoLiveCopyIsTakenOverElseTheReasonIsTold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("k9.lock");
    enum class Want { Taken, Running, Refused };
    struct Case {
        const char *name;
        std::function<void()> prepare;
        Want want;
    };
    const auto write = [&](const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    std::unique_ptr<QLockFile> held;
    const std::vector<Case> cases = {
        {"nothing", [] {}, Want::Taken},
        {"empty file", [&] { write(""); }, Want::Taken},
        {"garbage", [&] { write("\x01\x02 no lock\n\n\n\n"); }, Want::Taken},
        {"process gone", [&] { write("999999999\nk9300sim\n" + QSysInfo::machineHostName().toUtf8() + "\n"); },
         Want::Taken},
        {"dangling link", [&] { ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), path)); }, Want::Taken},
        {"live copy", [&] {
             held = std::make_unique<QLockFile>(path);
             ASSERT_TRUE(held->tryLock(0));
         },
         Want::Running},
        {"folder", [&] { ASSERT_TRUE(QDir(dir.path()).mkdir("k9.lock")); }, Want::Refused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        TSingle_Copy got = Acquire_Single_Copy(path);
        EXPECT_EQ(static_cast<bool>(got), c.want == Want::Taken);
        EXPECT_EQ(got.Running_Copy, c.want == Want::Running);
        if (c.want == Want::Refused) {
            EXPECT_FALSE(got.Reason.isEmpty());
            EXPECT_TRUE(Single_Copy_Failure_Text(got).contains(path));
            EXPECT_TRUE(Single_Copy_Failure_Text(got).contains(got.Reason));
        }
        if (got) {
            // Taken for real: a second taker sees a running copy.
            EXPECT_TRUE(Acquire_Single_Copy(path).Running_Copy);
        }
        got.Lock.reset();
        held.reset();
        QDir(dir.path()).rmdir("k9.lock");
        QFile::remove(path);
    }
}

class ExceptionHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Init_Data_Model();
        Mainform1 = new TMainform1;
        Mainform1->Emergency_Save_Hook = [this](const QString &name) {
            saved << name;
            return true;
        };
        TK9Application::Terminate = [this](int code) { exitCode = code; };
        TK9Application::Error_Box = [this](const QString &text) { errors << text; };
        TK9Application::Rescue_File_Question = [this]() { return answers.isEmpty() ? QString() : answers.takeFirst(); };
        open = dir.filePath("open.DIRUZProj");
        QFile f(open);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[PROJECT]\n");
    }
    void TearDown() override
    {
        delete Mainform1;
        Project_Active = false;
        Project_Modified = false;
        Init_Data_Model();
    }
    QTemporaryDir dir;
    QString open;
    QStringList saved, errors, answers;
    int exitCode = -1;
};

TEST_F(ExceptionHandlerTest, WithoutProjectTheProgramEndsAfterTheMessage)
{
    TK9Application::Handle_Exception("Access violation");
    EXPECT_EQ(errors, QStringList({"EXCEPTION ERROR : Access violation Program Aborted!"}));
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(exitCode, EXIT_FAILURE);
}

TEST_F(ExceptionHandlerTest, ModifiedProjectIsSavedUnderANewNameOnly)
{
    Project_Active = true;
    Project_Modified = true;
    Drives.ProjectFile = open;
    // The open file is refused (also through another spelling of its path), then a new name is taken.
    answers = {open, dir.path() + "/./open.DIRUZProj", dir.filePath("rescued.DIRUZProj")};
    TK9Application::Handle_Exception("bad index");
    ASSERT_EQ(errors.size(), 3);
    EXPECT_EQ(errors[0], "EXCEPTION ERROR : bad index Program Aborted!");
    EXPECT_EQ(saved, QStringList({dir.filePath("rescued.DIRUZProj")}));
    EXPECT_EQ(exitCode, EXIT_FAILURE);
}

TEST_F(ExceptionHandlerTest, NothingIsAskedForAnUnchangedProjectOrWhenDeclined)
{
    Project_Active = true;
    answers = {dir.filePath("never.DIRUZProj")};
    TK9Application::Handle_Exception("x");
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(answers.size(), 1); // not asked
    Active_Drive().Modified = 1;
    answers.clear(); // declined
    TK9Application::Handle_Exception("x");
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_EQ(exitCode, EXIT_FAILURE);
}

TEST(SingleCopy, FirstCopyClearsAHandOverAndWritesNothingWhenThereIsNone)
{
    const QString file = TReg(QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP")).Store_File();
    Write_Hand_Over({"left", "over"});
    Clear_Hand_Over();
    EXPECT_EQ(Hand_Over("Active"), "0");
    // Nothing to clear: the settings file is not written again.
    const QDateTime written = QFileInfo(file).lastModified();
    QThread::msleep(30);
    Clear_Hand_Over();
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
    EXPECT_EQ(Hand_Over("Active"), "0");
}

} // namespace

namespace {

// The pictures of the first seconds are read from the build's renderings:
// each is there, and has the pixels the program would draw itself.
TEST(StartupPictures, RenderedAheadAreThePicturesTheProgramWouldDraw)
{
    Init_Shell_Resources();
    QStringList ahead;
    for (QDirIterator it(":/shell/prerendered"); it.hasNext();)
        ahead << QFileInfo(it.next()).fileName();
    QStringList expected = {"splash-588x275@1.pixels", "welcome-1000x416@1.pixels", "welcome-1000x416@2.pixels"};
    for (int s : {16, 24, 32, 48, 64, 128, 256})
        expected << QStringLiteral("k9300-%1x%1@1.pixels").arg(s);
    for (const QString &name : expected)
        EXPECT_TRUE(ahead.contains(name)) << name.toStdString();
    const QRegularExpression pattern(R"(^(\w+)-(\d+)x(\d+)@(\d+)\.pixels$)");
    for (const QString &name : ahead) {
        const QRegularExpressionMatch m = pattern.match(name);
        ASSERT_TRUE(m.hasMatch()) << name.toStdString();
        const QSize size(m.captured(2).toInt(), m.captured(3).toInt());
        const int ratio = m.captured(4).toInt();
        const QImage drawn = Render_Svg_Picture(":/shell/" + m.captured(1) + ".svg", size, ratio);
        const QImage read =
            Shell_Picture(m.captured(1), size, ratio).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(read.size(), size * ratio) << name.toStdString();
        EXPECT_EQ(read.devicePixelRatio(), ratio) << name.toStdString();
        int worst = 0;
        for (int y = 0; y < read.height(); ++y)
            for (int x = 0; x < read.width(); ++x) {
                const QRgb a = read.pixel(x, y), b = drawn.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        EXPECT_EQ(worst, 0) << name.toStdString();
        // Drawn from where it lies in the program file: nothing unpacked or
        // copied while the program starts (a screen of another pixel ratio
        // takes a copy marked with its ratio).
        if (ratio != 1)
            continue;
        const QResource kept(":/shell/prerendered/" + name);
        const QImage asKept = Shell_Picture(m.captured(1), size, ratio).toImage();
        const auto *bits = reinterpret_cast<const char *>(asKept.constBits());
        const auto *data = reinterpret_cast<const char *>(kept.data());
        EXPECT_TRUE(bits >= data && bits < data + kept.size()) << name.toStdString();
    }
}

// The ribbon's glyphs of the size most screens show are drawn ahead by the
// build: each, normal and greyed, is the picture the program would draw,
// painted from where it lies in the program file. The glyphs of a letter are
// drawn by the program, with the font settings of its screen; the others take
// no font, so the screen's font settings cannot make them differ.
TEST(StartupPictures, RibbonGlyphsDrawnAheadAreTheGlyphsTheProgramWouldDraw)
{
    const QStringList kinds = {"new", "open", "save", "saveas", "info", "print", "close", "exit", "options",
                               "simulator", "drive", "report", "home", "overview", "operations", "helpdoc",
                               "modified", "restore", "find", "export", "email", "help", "documentation",
                               "version", "update", "alignleft", "aligncenter", "alignright", "justify", "copy",
                               "cut", "paste", "clear"};
    for (const char *lettered : {"font", "color"})
        EXPECT_FALSE(QResource(Ribbon_Glyph_Resource(lettered, Ribbon_Glyph_Ahead, false)).isValid()) << lettered;
    {
        const QFont font = QGuiApplication::font();
        QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 14));
        for (const QString &kind : kinds)
            EXPECT_EQ(Draw_Ribbon_Glyph(kind, Ribbon_Glyph_Ahead, false).toImage(),
                      Ribbon_Glyph(kind, Ribbon_Glyph_Ahead, false).toImage())
                << kind.toStdString() << " takes the font";
        QGuiApplication::setFont(font);
    }
    QStringList ahead;
    for (QDirIterator it(":/ribbon"); it.hasNext();)
        ahead << QFileInfo(it.next()).fileName();
    EXPECT_EQ(ahead.size(), kinds.size() * 2) << ahead.join(' ').toStdString();
    for (const QString &kind : kinds)
        for (const bool disabled : {false, true}) {
            const QString name = Ribbon_Glyph_Resource(kind, Ribbon_Glyph_Ahead, disabled);
            const QResource kept(name);
            ASSERT_TRUE(kept.isValid()) << name.toStdString();
            const QPixmap read = Ribbon_Glyph(kind, Ribbon_Glyph_Ahead, disabled);
            const QPixmap drawn = Draw_Ribbon_Glyph(kind, Ribbon_Glyph_Ahead, disabled);
            EXPECT_EQ(read.devicePixelRatio(), drawn.devicePixelRatio()) << name.toStdString();
            const QImage asKept = read.toImage();
            EXPECT_EQ(asKept.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                      drawn.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied))
                << name.toStdString();
            const auto *bits = reinterpret_cast<const char *>(asKept.constBits());
            const auto *data = reinterpret_cast<const char *>(kept.data());
            EXPECT_TRUE(bits >= data && bits < data + kept.size()) << name.toStdString();
        }
    // Other sizes are drawn when they are asked for.
    EXPECT_FALSE(QResource(Ribbon_Glyph_Resource("new", 64, false)).isValid());
    EXPECT_EQ(Ribbon_Glyph("new", 64, false).toImage(), Draw_Ribbon_Glyph("new", 64, false).toImage());
}

// A start maps none of the libraries only some commands need: the dynamic
// loader names every file it opens (LD_DEBUG=files), the program says when
// its start-up has nothing left to do.
TEST(StartUp, OpensNoLibraryThatOnlySomeCommandsNeed)
{
    ASSERT_TRUE(QFile::exists(Program()));
    // A lock folder of its own: a copy another test starts must not take
    // this start as the second one.
    QTemporaryDir runtime;
    ASSERT_TRUE(QFile::setPermissions(runtime.path(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    // Settings of its own too: what other tests of this process left there
    // (a link to choose a drive for, say) would open that link's libraries.
    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("K9_END_WHEN_IDLE", "1");
    env.insert("LD_DEBUG", "files");
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(Program(), {});
    ASSERT_TRUE(p.waitForFinished(Test_Wait_Ms));
    ASSERT_EQ(p.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().contains("idle ")) << "the start did not come to its idle";
    const QByteArray opened = p.readAllStandardError();
    // The loader's own words, so a silent loader cannot pass the test.
    ASSERT_TRUE(opened.contains("file=libQt6Widgets.so.6"));
    for (const char *library : {K9_SONAME_HUNSPELL, K9_SONAME_XLSXWRITER, K9_SONAME_GIF, K9_SONAME_CRYPTO,
                                K9_SONAME_CHM, K9_SONAME_USB, K9_SONAME_UDEV, "libqt6keychain.so.1",
                                "libQt6PrintSupport.so.6", "libQt6Charts.so.6", "libQt6Network.so.6",
                                "libQt6SerialPort.so.6"})
        EXPECT_FALSE(opened.contains(QByteArray("file=") + library)) << library;
    for (const char *module : {"k9300sim-charts.so", "k9300sim-keyring.so", "k9300sim-print.so", "k9300sim-net.so"})
        EXPECT_FALSE(opened.contains(QByteArray("/") + module)) << module;
}

TEST(LoadingScreen, CommandLineAndOneDatabaseOpening)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("my project.DIRUZProj");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Arguments 1..n joined with one blank name the file.
    const QStringList parts = file.split(' ');
    TLOADING screen(parts);
    EXPECT_EQ(Startup_File, file);
    EXPECT_TRUE(Startup_File_Exists);
    EXPECT_EQ(screen.size(), QSize(588, 275));
    EXPECT_TRUE(screen.windowFlags() & Qt::FramelessWindowHint);
    int opened = 0;
    screen.Open_Database = [&] { return ++opened > 0; };
    screen.show();
    screen.FormActivate();
    screen.FormActivate();
    EXPECT_EQ(opened, 1);
    if (qEnvironmentVariableIsSet("K9_GRAB_DIR"))
        screen.grab().save(qEnvironmentVariable("K9_GRAB_DIR") + "/loading.png");
    TLOADING other({"missing", "file"});
    EXPECT_EQ(Startup_File, "missing file");
    EXPECT_FALSE(Startup_File_Exists);
    Startup_File.clear();
}

} // namespace
