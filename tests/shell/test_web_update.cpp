// The update component against a real HTTP server on 127.0.0.1: the control
// file and its signature, the version comparison, the download with its
// checks, the install by rename, the proxy and the server's login.

#include "FileSystemSupport.h"
#include "LazyLibrary.h"
#include "NetMedia.h"
#include "UpdateControl.h"
#include "WebUpdate.h"
#include "update_support.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTcpServer>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <latch>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
class WebUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(server.Port, 0);
        app = folder.path() + "/bin";
        Write_File(app + "/k9300sim", "old program");
        QFile::setPermissions(app + "/k9300sim", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Write_File(app + "/STD.SIMDATA", "old database");
        update.Files = {{"k9300sim", "new program"}, {"data/notes.txt", "new notes"}};
        w.URL = server.Control_Url();
        w.Public_Key = key.Public();
        w.App_Folder = app;
        w.App_Version = "1.1.0.2";
        w.Receive_Timeout = 5000;
        w.On_Whats_New = [this](const QString &t) { events << "whatsnew:" + t; return 1; };
        w.On_License = [this](const QString &t) { events << "license:" + t; return 1; };
        w.On_File_List = [this](QStringList &files) {
            events << "files:" + files.join(',');
            for (QString &f : files)
                if (skip.contains(f))
                    f.clear();
        };
        w.On_File_Progress = [this](const QString &f, qint64, qint64) { progress << f; };
        w.On_App_Restart = [this] { events << "restart"; return allowRestart; };
        w.On_Status = [this](int code, const QString &) { codes << code; };
    }
    // The program folder holds nothing but its files (no download left over).
    QStringList Folder_Entries() const
    {
        return QDir(app).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // The program folder with its two files again and an empty folder
    // outside it, for the next case of a table.
    void Fresh_Folders(const QString &outside) const
    {
        QDir(app).removeRecursively();
        QDir(outside).removeRecursively();
        Write_File(app + "/k9300sim", "old program");
        Write_File(app + "/STD.SIMDATA", "old database");
    }
    // Everything below a folder, byte for byte: each entry's kind, link
    // target, permissions and content.
    static std::map<QString, QByteArray> Tree(const QString &root)
    {
        std::map<QString, QByteArray> tree;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            QByteArray &entry = tree[info.filePath().mid(root.size())];
            if (info.isSymLink())
                entry = "link " + info.symLinkTarget().toUtf8();
            else if (info.isDir())
                entry = "folder";
            else
                entry = "file " + QByteArray::number(int(info.permissions())) + " " + Read_File(info.filePath());
        }
        return tree;
    }

    Test_Update_Server server;
    Test_Key key;
    Test_Update update;
    QTemporaryDir folder;
    QString app;
    TWebUpdate w;
    QStringList events, progress, skip;
    QList<int> codes;
    bool allowRestart = true;
};
} // namespace

TEST(UpdateControl, ParsesAndRefusesEntries)
{
    const QByteArray hash(64, 'a');
    struct Case {
        QByteArray text;
        bool ok;
        int files;
    } cases[] = {
        {"[Update]\nVersion=1.2\n[Files]\nFile1=a.bin\nSize1=3\nSHA256_1=" + hash + "\n", true, 1},
        {"[update]\r\nversion = 1.2 ; comment\r\n", true, 0},
        {"[Files]\nFile1=a\nSize1=1\nSHA256_1=" + hash + "\n", false, 0},                       // no version
        {"[Update]\nVersion=1.2\n[Files]\nFile1=../evil\nSize1=1\nSHA256_1=" + hash + "\n", false, 0},
        {"[Update]\nVersion=1.2\n[Files]\nFile1=/etc/passwd\nSize1=1\nSHA256_1=" + hash + "\n", false, 0},
        {"[Update]\nVersion=1.2\n[Files]\nFile1=a\\..\\b\nSize1=1\nSHA256_1=" + hash + "\n", false, 0},
        {"[Update]\nVersion=1.2\n[Files]\nFile1=a\nSize1=x\nSHA256_1=" + hash + "\n", false, 0},
        {"[Update]\nVersion=1.2\n[Files]\nFile1=a\nSize1=1\nSHA256_1=abc\n", false, 0},
        {"[Update]\nVersion=1.2\n[Files]\nFile1=a\nSize1=1\nSHA256_1=" + hash + "\nFile3=b\n", true, 1}, // numbering ends at a gap
        // one target twice, or a file that is the folder of another
        {"[Update]\nVersion=1.2\n[Files]\nFile1=a\nSize1=1\nSHA256_1=" + hash + "\nFile2=a\nSize2=1\nSHA256_2=" + hash + "\n", false, 0},
        {"[Update]\nVersion=1.2\n[Files]\nFile1=d/e/f\nSize1=1\nSHA256_1=" + hash + "\nFile2=d\nSize2=1\nSHA256_2=" + hash + "\n", false, 0},
        {"[Update]\nVersion=1.2\n[Files]\nFile1=d/e\nSize1=1\nSHA256_1=" + hash + "\nFile2=d/ef\nSize2=1\nSHA256_2=" + hash + "\n", true, 2},
    };
    for (const Case &c : cases) {
        TUpdate_Control control;
        QString error;
        EXPECT_EQ(Parse_Update_Control(c.text, control, error), c.ok) << c.text.constData();
        if (c.ok)
            EXPECT_EQ(static_cast<int>(control.Files.size()), c.files) << c.text.constData();
        else
            EXPECT_FALSE(error.isEmpty());
    }
    TUpdate_Control control;
    QString error;
    ASSERT_TRUE(Parse_Update_Control("[Update]\nVersion=2\n[WhatsNew]\n\nLine 1\n  Line 2 = kept\n\n[License]\nL\n", control, error));
    EXPECT_EQ(control.Whats_New, "Line 1\n  Line 2 = kept");
    EXPECT_EQ(control.License, "L");

    struct V {
        const char *a, *b;
        int cmp;
    } versions[] = {{"1.1.0.10", "1.1.0.9", 1}, {"1.1", "1.1.0.0", 0}, {"1.1.0.2", "1.2", -1}, {"2", "10", -1}};
    for (const V &v : versions)
        EXPECT_EQ(Compare_Versions(v.a, v.b), v.cmp) << v.a << " " << v.b;
}

TEST_F(WebUpdateTest, GoodUpdateIsDownloadedCheckedAndInstalled)
{
    update.Publish(server, key);
    ASSERT_TRUE(w.DoVersionCheck());
    EXPECT_EQ(w.Update_Count(), 2);
    ASSERT_TRUE(w.DoUpdate());
    EXPECT_EQ(events, QStringList({"whatsnew:New in 9.0:\nFaster start.", "license:Use at your own risk.",
                                   "files:k9300sim,data/notes.txt", "restart"}));
    EXPECT_TRUE(codes.isEmpty());
    EXPECT_EQ(Read_File(app + "/k9300sim"), "new program");
    EXPECT_EQ(Read_File(app + "/data/notes.txt"), "new notes");
    // The replaced program keeps its permissions (it stays executable).
    EXPECT_TRUE(QFile::permissions(app + "/k9300sim") & QFile::ExeOwner);
    EXPECT_EQ(Folder_Entries(), QStringList({"STD.SIMDATA", "data", "k9300sim"}));
    EXPECT_TRUE(progress.contains("notes.txt"));
    EXPECT_EQ(w.Installed().size(), 2);
}

TEST_F(WebUpdateTest, UncheckedFilesAndRefusedRestart)
{
    update.Publish(server, key);
    skip = {"data/notes.txt"};
    ASSERT_TRUE(w.DoUpdate());
    EXPECT_EQ(Read_File(app + "/k9300sim"), "new program");
    EXPECT_FALSE(QFile::exists(app + "/data/notes.txt"));
    EXPECT_FALSE(server.Requests().join(' ').contains("notes.txt"));

    // Restart refused: the downloads are dropped, nothing is installed.
    Write_File(app + "/k9300sim", "old program");
    skip.clear();
    allowRestart = false;
    ASSERT_TRUE(w.DoUpdate());
    EXPECT_EQ(Read_File(app + "/k9300sim"), "old program");
    EXPECT_EQ(Folder_Entries(), QStringList({"STD.SIMDATA", "k9300sim"}));
}

TEST_F(WebUpdateTest, FailuresLeaveTheProgramFolderAlone)
{
    struct Case {
        const char *name;
        std::function<void()> arrange; // runs after the update is published
        bool check_ok;                 // the version check's result
        int code;                      // the status reported
    } cases[] = {
        {"bad hash", [&] { update.Announced_Content["data/notes.txt"] = "other notes"; update.Publish(server, key); }, true,
         TWebUpdate::Incorrect_Source},
        {"larger than announced", [&] { update.Announced_Content["k9300sim"] = "new"; update.Publish(server, key); }, true,
         TWebUpdate::Incorrect_Source},
        {"bad signature", [&] { Test_Key other; w.Public_Key = other.Public(); }, false, TWebUpdate::Signature_Error},
        {"no key in the settings", [&] { w.Public_Key.clear(); }, false, TWebUpdate::Signature_Error},
        {"no signature file", [&] { QFile::remove(server.Folder() + "/K9300SIM.INF.sig"); }, false, TWebUpdate::Signature_Error},
        {"control file missing", [&] { w.URL = server.Control_Url("NONE.INF"); }, false, TWebUpdate::Update_Not_Found},
        {"file missing on the server", [&] { QFile::remove(server.Folder() + "/k9300sim"); }, true, TWebUpdate::Update_Not_Found},
        {"not an http address", [&] { w.URL = "file:///etc/passwd"; }, false, TWebUpdate::Access_Error},
        {"server down", [&] {
             QTcpServer probe; // a port that was free a moment ago
             probe.listen(QHostAddress::LocalHost, 0);
             w.URL = QStringLiteral("http://127.0.0.1:%1/update/KTR/K9300SIM/K9300SIM.INF").arg(probe.serverPort());
         }, false, TWebUpdate::Access_Error},
    };
    for (const Case &c : cases) {
        update = Test_Update();
        update.Files = {{"k9300sim", "new program"}, {"data/notes.txt", "new notes"}};
        w.URL = server.Control_Url();
        w.Public_Key = key.Public();
        update.Publish(server, key);
        c.arrange();
        codes.clear();
        EXPECT_EQ(w.DoVersionCheck(), c.check_ok) << c.name;
        codes.clear();
        EXPECT_FALSE(w.DoUpdate()) << c.name;
        EXPECT_EQ(codes, QList<int>({c.code})) << c.name;
        EXPECT_EQ(Read_File(app + "/k9300sim"), "old program") << c.name;
        EXPECT_EQ(Folder_Entries(), QStringList({"STD.SIMDATA", "k9300sim"})) << c.name;
    }
}

TEST_F(WebUpdateTest, NoNewerVersionMeansNoUpdate)
{
    for (const char *version : {"1.1.0.2", "1.0.9.9"}) {
        update.Version = version;
        update.Publish(server, key);
        EXPECT_TRUE(w.DoVersionCheck()) << version;
        EXPECT_EQ(w.Update_Count(), 0) << version;
        events.clear();
        EXPECT_TRUE(w.DoUpdate());
        EXPECT_TRUE(events.isEmpty());
    }
    EXPECT_TRUE(codes.isEmpty());
}

// Without the module that holds the network library the check says why.
TEST_F(WebUpdateTest, ACheckWithoutTheNetworkModuleSaysWhy)
{
    const k9lazy::TLibrary saved = k9net::Module;
    k9net::Module = {"k9300sim-no-such-module.so", "the network and serial port module", true};
    const auto restore = qScopeGuard([&] { k9net::Module = saved; });
    update.Publish(server, key);
    QString detail;
    w.On_Status = [&](int code, const QString &text) {
        codes << code;
        detail = text;
    };
    EXPECT_FALSE(w.DoVersionCheck());
    EXPECT_EQ(codes, QList<int>({TWebUpdate::Access_Error}));
    EXPECT_TRUE(detail.startsWith("The network and serial port module")) << detail.toStdString();
    // With the module back the same component checks.
    k9net::Module = saved;
    codes.clear();
    EXPECT_TRUE(w.DoVersionCheck());
    EXPECT_TRUE(codes.isEmpty());
}

TEST(WebUpdateServer, LoginAndProxy)
{
    Test_Key key;
    Test_Update update;
    update.Files = {};
    {
        Test_Update_Server server({"--user", "DABZQZMHFG_FBWEG0531", "--password", "RENEWS_PLOKJ7734"});
        ASSERT_NE(server.Port, 0);
        update.Publish(server, key);
        TWebUpdate w;
        w.URL = server.Control_Url();
        w.Public_Key = key.Public();
        w.App_Version = "1.0";
        w.UserID = "DABZQZMHFG_FBWEG0531";
        w.Password = "RENEWS_PLOKJ7734";
        EXPECT_TRUE(w.DoVersionCheck());
        QList<int> codes;
        w.On_Status = [&](int code, const QString &) { codes << code; };
        w.Password = "wrong";
        EXPECT_FALSE(w.DoVersionCheck());
        EXPECT_EQ(codes, QList<int>({TWebUpdate::Access_Error}));
    }
    {
        // The server only answers proxy requests: the check works through the proxy alone.
        Test_Update_Server proxy({"--proxy"});
        ASSERT_NE(proxy.Port, 0);
        update.Publish(proxy, key);
        TWebUpdate w;
        w.URL = "http://update.velmora.example/update/KTR/K9300SIM/K9300SIM.INF";
        w.Public_Key = key.Public();
        w.App_Version = "1.0";
        w.ProxyAddress = "127.0.0.1";
        w.ProxyPort = proxy.Port;
        EXPECT_TRUE(w.DoVersionCheck());
        EXPECT_TRUE(proxy.Requests().contains("proxy /update/KTR/K9300SIM/K9300SIM.INF"));
    }
}

// A control file that names one file twice is refused before anything is
// downloaded: the second entry would otherwise replace the first one's old
// file, and a failure after it would leave no program to put back.
TEST_F(WebUpdateTest, AFileNamedTwiceIsRefused)
{
    update.Files = {{"k9300sim", "new program"}, {"k9300sim", "newer program"}, {"data/notes.txt", "new notes"}};
    update.Publish(server, key);
    const auto before = Tree(app);
    EXPECT_FALSE(w.DoUpdate());
    EXPECT_EQ(codes, QList<int>({TWebUpdate::Incorrect_Source}));
    EXPECT_EQ(Tree(app), before);
    EXPECT_FALSE(server.Requests().join(' ').contains("get /update/KTR/K9300SIM/k9300sim"));
}

// Whichever change of the install fails (a new folder, moving an old file
// aside, moving a new one in), the program folder is afterwards exactly as
// it was; with no failure every file is in place.
TEST_F(WebUpdateTest, AFailureAtAnyStepOfTheInstallPutsEveryFileBack)
{
    Write_File(app + "/data/old.txt", "kept");
    update.Files = {{"k9300sim", "new program"}, {"new/sub/notes.txt", "new notes"}, {"STD.SIMDATA", "new database"},
                    {"data/more.txt", "more"}};
    update.Publish(server, key);
    const auto before = Tree(app);
    int failed = 0;
    for (int n = 1; n < 50; ++n) {
        SCOPED_TRACE(n);
        w.Fail_Change = n;
        codes.clear();
        if (w.DoUpdate()) {
            EXPECT_LT(w.Changes(), n) << "an install with a failed change reported success";
            break;
        }
        ++failed;
        EXPECT_EQ(codes, QList<int>({TWebUpdate::File_Replace_Error}));
        EXPECT_EQ(Tree(app), before);
    }
    // Two new folders, the new files moved in, the old ones kept by a second
    // name first.
    EXPECT_EQ(failed, 8);
    EXPECT_EQ(Read_File(app + "/k9300sim"), "new program");
    EXPECT_EQ(Read_File(app + "/new/sub/notes.txt"), "new notes");
    EXPECT_EQ(Read_File(app + "/STD.SIMDATA"), "new database");
    EXPECT_EQ(Read_File(app + "/data/old.txt"), "kept");
    EXPECT_EQ(Folder_Entries(), QStringList({"STD.SIMDATA", "data", "k9300sim", "new"}));
}

// The install killed at each of its steps (a crash, a power cut): a copy of
// this test is forked at the restart answer and ends itself before step n.
// No file of the program folder is missing at any moment; the next start
// puts the old files back (or keeps the new ones once the install was
// complete) and leaves nothing of the update behind.
TEST_F(WebUpdateTest, AKilledInstallIsUndoneAtTheNextStart)
{
    Write_File(app + "/data/old.txt", "kept");
    update.Files = {{"k9300sim", "new program"}, {"new/sub/notes.txt", "new notes"}, {"STD.SIMDATA", "new database"},
                    {"data/more.txt", "more"}};
    update.Publish(server, key);
    const auto before = Tree(app);
    const pid_t parent = ::getpid();
    int killed = 0;
    bool completed = false;
    for (int n = 1; n < 50 && !completed; ++n) {
        SCOPED_TRACE(n);
        QStringList missing, leftBefore;
        bool recovered = false;
        QString detail;
        w.On_App_Restart = [&] {
            const pid_t child = ::fork();
            if (child == 0) {
                w.On_Install_Step = [n](int step) {
                    if (step == n)
                        ::raise(SIGKILL);
                };
                return true;
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            completed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            killed += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 1 : 0;
            for (const char *file : {"k9300sim", "STD.SIMDATA", "data/old.txt"})
                if (!QFile::exists(app + "/" + file))
                    missing << file;
            leftBefore = Folder_Entries().filter(".k9update-");
            recovered = TWebUpdate::Recover_Install(app, detail);
            return false;
        };
        w.DoUpdate();
        if (::getpid() != parent)
            ::_exit(w.Installed().isEmpty() ? 1 : 0);
        EXPECT_TRUE(missing.isEmpty()) << missing.join(' ').toStdString();
        EXPECT_TRUE(recovered) << detail.toStdString();
        if (!completed) {
            EXPECT_EQ(leftBefore.size(), 1) << "the killed install left its folder";
        }
        if (completed || Read_File(app + "/k9300sim") == "new program") {
            EXPECT_EQ(Read_File(app + "/new/sub/notes.txt"), "new notes");
            EXPECT_EQ(Read_File(app + "/STD.SIMDATA"), "new database");
            EXPECT_EQ(Read_File(app + "/data/more.txt"), "more");
            EXPECT_EQ(Read_File(app + "/data/old.txt"), "kept");
            EXPECT_EQ(Folder_Entries(), QStringList({"STD.SIMDATA", "data", "k9300sim", "new"}));
            QDir(app).removeRecursively();
            Write_File(app + "/data/old.txt", "kept");
            Write_File(app + "/k9300sim", "old program");
            QFile::setPermissions(app + "/k9300sim", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            Write_File(app + "/STD.SIMDATA", "old database");
        } else {
            EXPECT_EQ(Tree(app), before);
        }
    }
    EXPECT_TRUE(completed);
    EXPECT_GE(killed, 8);
}

// A download cut short leaves its private folder, and a complete install
// whose removal was cut short leaves its mark and what was still to be
// removed: the next start removes both; a folder of another name stays.
TEST_F(WebUpdateTest, LeftoversOfADownloadAreRemovedAtTheNextStart)
{
    Write_File(app + "/.k9update-AbC123/0", "half a down");
    Write_File(app + "/.k9update-xYz789/old1", "old program");
    Write_File(app + "/.k9update-xYz789/done", "");
    Write_File(app + "/.k9other/file", "kept");
    QString detail;
    EXPECT_TRUE(TWebUpdate::Recover_Install(app, detail)) << detail.toStdString();
    EXPECT_EQ(Folder_Entries(), QStringList({".k9other", "STD.SIMDATA", "k9300sim"}));
    EXPECT_EQ(Read_File(app + "/k9300sim"), "old program");
}

// A private folder without a plan is removed only when nothing in it can be
// the last copy of a program file: an earlier install kept the old files
// there by other names and wrote no plan. One that is kept stays whole, and
// the user hears once where it is.
TEST_F(WebUpdateTest, ALeftoverHoldingWhatTheProgramFolderLacksIsKept)
{
    struct Case {
        const char *name;
        std::vector<std::pair<QString, QByteArray>> files; // in the private folder
        bool kept;
    } cases[] = {
        {"an earlier install cut short", {{"old1", "old program"}, {"0", "new program"}}, true},
        {"a file the program folder lacks", {{"data/notes.txt", "notes"}}, true},
        {"files all in the program folder", {{"k9300sim", "a program"}, {"STD.SIMDATA", "a database"}}, false},
        {"a download cut short", {{"0", "half a down"}, {"plan.new", "{"}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(app).removeRecursively();
        Write_File(app + "/k9300sim", "old program");
        Write_File(app + "/STD.SIMDATA", "old database");
        for (const auto &[file, content] : c.files)
            Write_File(app + "/.k9update-AbC123/" + file, content);
        const auto left = Tree(app + "/.k9update-AbC123");
        QString detail;
        EXPECT_EQ(TWebUpdate::Recover_Install(app, detail), !c.kept) << detail.toStdString();
        EXPECT_EQ(Read_File(app + "/k9300sim"), "old program");
        EXPECT_EQ(Read_File(app + "/STD.SIMDATA"), "old database");
        QStringList others = Folder_Entries();
        others.removeAll("k9300sim");
        others.removeAll("STD.SIMDATA");
        if (!c.kept) {
            EXPECT_TRUE(detail.isEmpty()) << detail.toStdString();
            EXPECT_TRUE(others.isEmpty()) << others.join(' ').toStdString();
            continue;
        }
        EXPECT_EQ(others.size(), 1) << others.join(' ').toStdString();
        if (others.size() != 1)
            continue;
        const QString place = app + "/" + others[0];
        EXPECT_EQ(Tree(place), left);
        EXPECT_TRUE(detail.contains(place)) << detail.toStdString();
        // The next start says nothing more and keeps it.
        detail.clear();
        EXPECT_TRUE(TWebUpdate::Recover_Install(app, detail)) << detail.toStdString();
        EXPECT_TRUE(detail.isEmpty()) << detail.toStdString();
        EXPECT_EQ(Tree(place), left);
    }
}

// Two copies of the program start at once and both find a leftover that holds
// what the program folder lacks: whichever way they interleave, the user is
// told once, and the place told is where the folder is, whole. A program
// folder that may not be written keeps the folder where it is, and the next
// start tells nothing more.
TEST_F(WebUpdateTest, TwoStartsAtOnceTellOfALeftoverOnceAndTruly)
{
    struct Case {
        const char *name;
        bool readOnly;
    } cases[] = {{"a program folder that may be written", false}, {"a read-only program folder", true}};
    for (const Case &c : cases) {
        for (int round = 1; round <= 30; ++round) {
            SCOPED_TRACE(QStringLiteral("%1, round %2").arg(c.name).arg(round).toStdString());
            Fresh_Folders(folder.path() + "/outside");
            const QString name = QStringLiteral(".k9update-R%1%2").arg(c.readOnly ? "o" : "w").arg(round);
            Write_File(app + "/" + name + "/old1", "old program");
            Write_File(app + "/" + name + "/data/notes.txt", "notes");
            std::optional<Read_Only_Folder> locked;
            if (c.readOnly) {
                locked.emplace(app);
                if (!locked->Active)
                    GTEST_SKIP() << "the program folder cannot be made read-only here: " << locked->Why.toStdString();
            }
            const auto left = Tree(app + "/" + name);
            QString told[2];
            std::latch start(2);
            {
                std::vector<std::jthread> starts;
                for (QString &detail : told)
                    starts.emplace_back([&start, &detail, this] {
                        start.arrive_and_wait();
                        TWebUpdate::Recover_Install(app, detail);
                    });
            }
            QStringList others = Folder_Entries();
            others.removeAll("k9300sim");
            others.removeAll("STD.SIMDATA");
            ASSERT_EQ(others.size(), 1) << others.join(' ').toStdString();
            const QString place = app + "/" + others[0];
            EXPECT_EQ(others[0] == name, c.readOnly);
            EXPECT_EQ(Tree(place), left);
            EXPECT_EQ(int(!told[0].isEmpty()) + int(!told[1].isEmpty()), 1)
                << told[0].toStdString() << " | " << told[1].toStdString();
            EXPECT_TRUE((told[0] + told[1]).contains(place)) << (told[0] + told[1]).toStdString();
            QString again;
            EXPECT_TRUE(TWebUpdate::Recover_Install(app, again));
            EXPECT_TRUE(again.isEmpty()) << again.toStdString();
            EXPECT_EQ(Tree(place), left);
        }
    }
}

// A plan this version did not write as it stands (a key missing, of another
// type or given twice, a target or a name of the private folder used twice,
// an old copy under a name the folder keeps for itself), or a plan or private
// folder reached through a symbolic link: the next start changes nothing,
// inside the program folder or outside it, keeps the folder and says so.
TEST_F(WebUpdateTest, AnUnreadablePlanChangesNothing)
{
    const QString outside = folder.path() + "/outside";
    const QString work = app + "/.k9update-AbC123";
    // Both files new by this plan: undone, they would be deleted.
    const QByteArray asNew = R"({"files": [{"name": "k9300sim", "local": "0", "backup": ""},
                                           {"name": "STD.SIMDATA", "local": "1", "backup": ""}], "folders": []})";
    struct Case {
        const char *name;
        std::function<void()> arrange;
    } cases[] = {
        {"no backup key", [&] {
             Write_File(work + "/plan", R"({"files": [{"name": "k9300sim", "local": "0"},
                                                      {"name": "STD.SIMDATA", "local": "1"}], "folders": []})");
         }},
        {"a backup that is no text", [&] {
             Write_File(work + "/plan", R"({"files": [{"name": "k9300sim", "local": "0", "backup": 1},
                                                      {"name": "STD.SIMDATA", "local": "1", "backup": null}],
                                            "folders": []})");
         }},
        // Crafted plans that read as whole ones: followed, each would delete
        // or overwrite the program.
        {"a key given twice in one entry", [&] {
             Write_File(work + "/old1", "older program");
             Write_File(work + "/plan", R"({"files": [{"name": "k9300sim", "local": "0", "backup": "old1", "backup": ""}],
                                            "folders": []})");
         }},
        {"a key given twice in the plan", [&] {
             Write_File(work + "/old1", "older program");
             Write_File(work + "/plan", R"({"files": [{"name": "k9300sim", "local": "0", "backup": "old1"}], "folders": [],
                                            "files": [{"name": "k9300sim", "local": "0", "backup": ""}]})");
         }},
        {"one target twice, the new file first", [&] {
             Write_File(work + "/old2", "older program");
             Write_File(work + "/plan", R"({"files": [{"name": "k9300sim", "local": "0", "backup": ""},
                                                      {"name": "k9300sim", "local": "1", "backup": "old2"}],
                                            "folders": []})");
         }},
        {"a target inside another target", [&] {
             Write_File(work + "/plan", R"({"files": [{"name": "k9300sim/x", "local": "0", "backup": ""},
                                                      {"name": "k9300sim", "local": "1", "backup": ""}],
                                            "folders": []})");
         }},
        {"an old copy named plan", [&] {
             Write_File(work + "/plan", R"({"files": [{"name": "k9300sim", "local": "0", "backup": "plan"}], "folders": []})");
         }},
        {"an old copy named done", [&] {
             Write_File(work + "/done", "crafted");
             Write_File(work + "/plan", R"({"files": [{"name": "k9300sim", "local": "0", "backup": "done"}], "folders": []})");
         }},
        {"two old copies under one name", [&] {
             Write_File(work + "/old1", "old program");
             Write_File(work + "/plan", R"({"files": [{"name": "k9300sim", "local": "0", "backup": "old1"},
                                                      {"name": "STD.SIMDATA", "local": "1", "backup": "old1"}],
                                            "folders": []})");
         }},
        {"an old copy under the new file's name", [&] {
             Write_File(work + "/0", "downloaded");
             Write_File(work + "/plan", R"({"files": [{"name": "k9300sim", "local": "0", "backup": "0"}], "folders": []})");
         }},
        {"a plan that is a symbolic link", [&] {
             Write_File(outside + "/plan", asNew);
             QDir().mkpath(work);
             QFile::link(outside + "/plan", work + "/plan");
         }},
        {"a private folder that is a symbolic link", [&] {
             Write_File(outside + "/work/plan", asNew);
             QFile::link(outside + "/work", work);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fresh_Folders(outside);
        Write_File(outside + "/other", "outside");
        c.arrange();
        const auto before = Tree(app);
        const auto beforeOutside = Tree(outside);
        QString detail;
        EXPECT_FALSE(TWebUpdate::Recover_Install(app, detail));
        EXPECT_TRUE(detail.contains(work)) << detail.toStdString();
        EXPECT_EQ(Tree(app), before);
        EXPECT_EQ(Tree(outside), beforeOutside);
    }
}

// A symbolic link in the program folder (a folder, a file, a dangling one)
// or a folder where the control file names a file: the update is refused
// before anything is written, inside the program folder or outside it.
TEST_F(WebUpdateTest, SymlinksAndFoldersInTheWayAreRefused)
{
    const QString outside = folder.path() + "/outside";
    struct Case {
        const char *name;
        const char *file;              // the entry of the control file
        std::function<void()> arrange; // makes the program folder odd
    } cases[] = {
        {"a folder link", "data/notes.txt", [&] { QFile::link(outside, app + "/data"); }},
        {"a dangling file link", "k9300sim", [&] {
             QFile::remove(app + "/k9300sim");
             QFile::link(outside + "/gone", app + "/k9300sim");
         }},
        {"a file link", "STD.SIMDATA", [&] {
             QFile::remove(app + "/STD.SIMDATA");
             QFile::link(outside + "/real.db", app + "/STD.SIMDATA");
         }},
        {"a folder link deeper down", "data/x/notes.txt", [&] {
             QDir().mkpath(app + "/data");
             QFile::link(outside, app + "/data/x");
         }},
        {"an existing folder", "data/notes.txt", [&] { Write_File(app + "/data/notes.txt/inside.txt", "inside"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Fresh_Folders(outside);
        Write_File(outside + "/real.db", "outside database");
        c.arrange();
        update = Test_Update();
        update.Files = {{"k9300sim", "new program"}, {c.file, "new content"}};
        if (QString(c.file) == "k9300sim")
            update.Files.pop_back();
        update.Publish(server, key);
        const auto before = Tree(app);
        const auto beforeOutside = Tree(outside);
        codes.clear();
        EXPECT_FALSE(w.DoUpdate());
        EXPECT_EQ(codes, QList<int>({TWebUpdate::File_Replace_Error}));
        EXPECT_EQ(Tree(app), before);
        EXPECT_EQ(Tree(outside), beforeOutside);
    }
    // The program folder itself may be reached through a link.
    QDir(app).removeRecursively();
    Write_File(app + "/k9300sim", "old program");
    const QString linked = folder.path() + "/linked";
    ASSERT_TRUE(QFile::link(app, linked));
    w.App_Folder = linked;
    update = Test_Update();
    update.Files = {{"k9300sim", "new program"}};
    update.Publish(server, key);
    EXPECT_TRUE(w.DoUpdate());
    EXPECT_EQ(Read_File(app + "/k9300sim"), "new program");
}

// A name part longer than the file system takes (255 bytes, here 128
// two-byte letters) is refused before anything is downloaded, and the reason
// says so.
TEST_F(WebUpdateTest, ANameTooLongIsRefusedAsSuch)
{
    const QString name = QString(128, QChar(0xE9));
    update.Files = {{"k9300sim", "new program"}, {name + "/notes.txt", "new notes"}};
    update.Publish(server, key);
    QString detail;
    w.On_Status = [&](int code, const QString &text) {
        codes << code;
        detail = text;
    };
    const auto before = Tree(app);
    EXPECT_FALSE(w.DoUpdate());
    EXPECT_EQ(codes, QList<int>({TWebUpdate::File_Replace_Error}));
    EXPECT_TRUE(detail.contains(name) && detail.contains("too long")) << detail.toStdString();
    EXPECT_EQ(Tree(app), before);
}

// A server that sends a byte now and then never lets the idle time-out
// expire; the download's deadline ends it all the same: the control file's
// for the check, the file's (its size at the slowest rate allowed) for a
// download.
TEST(WebUpdateServer, TrickledDownloadsEndAtTheirDeadline)
{
    struct Case {
        const char *name;
        const char *trickled; // the file sent one byte at a time
        bool update;          // a download, not only the check
    } cases[] = {{"control file", "K9300SIM.INF", false}, {"program file", "k9300sim", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A byte every 3 s: far inside the idle time-out, and minutes for the
        // whole answer.
        Test_Update_Server server({"--trickle", "3", "--trickle-only", c.trickled});
        ASSERT_NE(server.Port, 0);
        Test_Key key;
        Test_Update update;
        update.Files = {{"k9300sim", QByteArray(40, 'p')}};
        update.Publish(server, key);
        QTemporaryDir app;
        Write_File(app.path() + "/k9300sim", "old program");
        TWebUpdate w;
        w.URL = server.Control_Url();
        w.Public_Key = key.Public();
        w.App_Folder = app.path();
        w.App_Version = "1.0";
        w.Receive_Timeout = 20000;
        w.Control_Deadline = 1000;
        w.Min_Rate = 1000 * 1000;
        w.On_App_Restart = [] { return true; };
        QList<int> codes;
        w.On_Status = [&](int code, const QString &) { codes << code; };
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(c.update ? w.DoUpdate() : w.DoVersionCheck());
        // Without the deadline the byte-by-byte answer would take 120 s or more.
        EXPECT_LT(clock.elapsed(), 60000);
        EXPECT_EQ(codes, QList<int>({TWebUpdate::Access_Error}));
        EXPECT_EQ(Read_File(app.path() + "/k9300sim"), "old program");
    }
}
