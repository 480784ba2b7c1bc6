#include "FileSystemSupport.h"
#include "uReg.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>

namespace {
const QString kPath = "SOFTWARE\\VELMORA\\K9300SIM\\TESTS";
}

TEST(Reg, ReadsGiveDefaultsOnAnythingMalformed)
{
    TReg reg(kPath);
    reg.WriteString("S1", "one", "1");
    reg.WriteString("S1", "zero", "0");
    reg.WriteString("S1", "neg", "-1");
    reg.WriteString("S1", "two", "2");
    reg.WriteString("S1", "yes", "yes");
    reg.WriteString("S1", "mixed", "12abc");
    EXPECT_TRUE(reg.ReadBool("S1", "one", false));
    EXPECT_FALSE(reg.ReadBool("S1", "zero", true));
    EXPECT_FALSE(reg.ReadBool("S1", "neg", true));
    EXPECT_TRUE(reg.ReadBool("S1", "two", false));
    EXPECT_TRUE(reg.ReadBool("S1", "yes", true));
    EXPECT_FALSE(reg.ReadBool("S1", "yes", false));
    EXPECT_TRUE(reg.ReadBool("S1", "missing", true));
    EXPECT_EQ(reg.ReadInteger("S1", "mixed", 77), 77);
    EXPECT_EQ(reg.ReadInteger("S1", "neg", 77), -1);
    EXPECT_EQ(reg.ReadInteger("Nowhere", "x", 5), 5);
    EXPECT_EQ(reg.ReadString("S1", "missing", "dflt"), "dflt");
}

TEST(Reg, ValuesAreStoredAsText)
{
    TReg reg(kPath);
    reg.WriteBool("S2", "flag", true);
    EXPECT_EQ(reg.ReadString("S2", "flag", "?"), "1");
    reg.WriteBool("S2", "flag", false);
    EXPECT_EQ(reg.ReadString("S2", "flag", "?"), "0");
    reg.WriteInteger("S2", "n", -42);
    EXPECT_EQ(reg.ReadString("S2", "n", "?"), "-42");
    reg.WriteString("S2", "list", "a,b;c");
    EXPECT_EQ(reg.ReadString("S2", "list", "?"), "a,b;c");
}

TEST(Reg, TrailingBackslashGivesTheSameKey)
{
    TReg a(kPath);
    TReg b(kPath + "\\");
    EXPECT_EQ(a.Key_Group("PRG"), b.Key_Group("PRG\\"));
    a.WriteString("PRG", "v", "x");
    EXPECT_EQ(b.ReadString("PRG\\", "v", "?"), "x");
}

TEST(Reg, WriteCreatesSectionReadDoesNot)
{
    TReg reg(kPath);
    reg.Section = "Fresh";
    EXPECT_FALSE(reg.OpenSection());
    EXPECT_EQ(reg.ReadInteger("Fresh", "v", 3), 3);
    EXPECT_FALSE(reg.OpenSection());
    reg.WriteInteger("Fresh", "v", 4);
    EXPECT_TRUE(reg.OpenSection());
    EXPECT_EQ(reg.ReadInteger("Fresh", "v", 3), 4);
}

TEST(Reg, SystemRootIsSeparateFromUser)
{
    TReg reg(kPath, rHKEY_LOCAL_MACHINE);
    EXPECT_EQ(reg.Root(), rHKEY_LOCAL_MACHINE);
    // Whatever the system store allows, a read still never fails.
    EXPECT_EQ(reg.ReadInteger("S9", "absent", 9), 9);
    reg.SetRoot(rHKEY_CURRENT_USER);
    EXPECT_EQ(reg.Root(), rHKEY_CURRENT_USER);
}

// One store for the program's life: reads come from memory; what another copy
// of the program wrote to the file is read at a refresh (the hand-over of a
// second start), and a write keeps the other copy's values.
TEST(Reg, AValueTheStoreHoldsAlreadyIsNotWrittenAgain)
{
    TReg reg(kPath);
    reg.WriteString("Same", "value", "1");
    const QString file = reg.Store_File();
    const auto written = [&] { return QFileInfo(file).lastModified(); };
    const QDateTime first = written();
    QThread::msleep(30);
    reg.WriteString("Same", "value", "1");
    EXPECT_EQ(written(), first);
    // An empty value is written once like any other.
    reg.WriteString("Same", "empty", "");
    const QDateTime second = written();
    EXPECT_GT(second, first);
    QThread::msleep(30);
    reg.WriteString("Same", "empty", "");
    EXPECT_EQ(written(), second);
    reg.WriteString("Same", "value", "2");
    EXPECT_GT(written(), second);
    EXPECT_EQ(QSettings(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM")
                  .value("SOFTWARE/VELMORA/K9300SIM/TESTS/Same/value")
                  .toString(),
              "2");
    reg.DeleteValue("Same", "value");
    reg.DeleteValue("Same", "empty");
}

TEST(Reg, AnotherCopysWriteIsSeenAtARefreshAndKeptByAWrite)
{
    TReg reg(kPath);
    reg.WriteString("Copies", "mine", "1");
    EXPECT_EQ(reg.ReadString("Copies", "mine", "?"), "1");
    const QString file = QSettings(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM").fileName();

    // The other copy writes the file as a whole (as its store does).
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    text += "\n[SOFTWARE]\nVELMORA\\K9300SIM\\TESTS\\Copies\\theirs=written by the other copy\n";
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();

    EXPECT_EQ(reg.ReadString("Copies", "theirs", "?"), "?") << "reads come from memory";
    reg.Refresh();
    EXPECT_EQ(reg.ReadString("Copies", "theirs", "?"), "written by the other copy");
    reg.WriteString("Copies", "mine", "2");
    QSettings fresh(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM");
    EXPECT_EQ(fresh.value("SOFTWARE/VELMORA/K9300SIM/TESTS/Copies/theirs").toString(), "written by the other copy");
    EXPECT_EQ(fresh.value("SOFTWARE/VELMORA/K9300SIM/TESTS/Copies/mine").toString(), "2");
    reg.DeleteValue("Copies", "theirs");
    reg.DeleteValue("Copies", "mine");
}

namespace {
const QString kFileKey = "SOFTWARE/VELMORA/K9300SIM/TESTS/";

QByteArray File_Bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Another copy of the program, or the user, writes the file as a whole.
void Write_File(const QString &file, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path())); // a test run alone starts with no settings folder
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// What the file holds for a value of the test path, read as a new start
// would: from a copy, as any settings object of this process on the file
// itself would share (and refresh) what the store read.
QString In_File(const QString &file, const QString &valuePath)
{
    static int n = 0;
    const QString copy = file + QString(".read%1").arg(++n);
    if (!QFile::copy(file, copy))
        return "<no file>";
    const QString value = QSettings(copy, QSettings::IniFormat).value(kFileKey + valuePath, "<none>").toString();
    QFile::remove(copy);
    return value;
}
} // namespace

// This copy read a value; another copy changed it; setting it back to what
// this copy read is still written: the file keeps the value set last.
TEST(Reg, TheFileKeepsTheValueSetLastWhateverThisCopyRead)
{
    TReg reg(kPath);
    reg.WriteString("Last", "x", "1");
    reg.WriteString("Last", "gone", "1");
    reg.DeleteValue("Last", "gone");
    ASSERT_EQ(reg.ReadString("Last", "x", "?"), "1");
    const QString file = reg.Store_File();

    QByteArray text = File_Bytes(file);
    ASSERT_TRUE(text.contains("TESTS\\Last\\x=1"));
    text.replace("TESTS\\Last\\x=1", "TESTS\\Last\\x=2");
    text += "\n[SOFTWARE]\nVELMORA\\K9300SIM\\TESTS\\Last\\gone=back\n";
    Write_File(file, text);
    ASSERT_EQ(In_File(file, "Last/x"), "2");

    reg.WriteString("Last", "x", "1");
    reg.DeleteValue("Last", "gone");
    EXPECT_EQ(In_File(file, "Last/x"), "1");
    EXPECT_EQ(In_File(file, "Last/gone"), "<none>");
    EXPECT_EQ(reg.ReadString("Last", "x", "?"), "1");
    reg.DeleteValue("Last", "x");
}

// A line that is no setting costs that line only: every other setting reads
// as stored, and the first write keeps the file as it was beside it and says
// so, once.
TEST(Reg, AFileWithLinesThatAreNoSettingsIsReadAndKeptBeforeItIsReplaced)
{
    TReg reg(kPath);
    const QString file = reg.Store_File();
    const QByteArray before = File_Bytes(file);
    QStringList told;
    Set_Settings_Message_Hook([&told](const QString &text) { told << text; });
    const struct {
        const char *name;
        QByteArray text;
        bool settingsKept;
    } cases[] = {
        {"an unclosed section",
         "[SOFTWARE]\nVELMORA\\K9300SIM\\TESTS\\Bad\\before=kept\n[broken\nnot a setting\n"
         "[SOFTWARE]\nVELMORA\\K9300SIM\\TESTS\\Bad\\after=kept too\n",
         true},
        {"nothing but garbage", "\x01\x02\xff\xfe garbage\n<<<<>>>>\n\x7f\x80\x81\n", false},
        // Qt's reader goes on with these lines into the next ones, and says
        // nothing of it.
        {"a Windows path ending in a backslash",
         "[SOFTWARE]\nVELMORA\\K9300SIM\\TESTS\\Bad\\before=kept\nVELMORA\\K9300SIM\\TESTS\\Bad\\Folder=C:\\Projects\\\n"
         "VELMORA\\K9300SIM\\TESTS\\Bad\\after=kept too\n",
         true},
        {"the same with lines ending CR LF",
         "[SOFTWARE]\r\nVELMORA\\K9300SIM\\TESTS\\Bad\\before=kept\r\n"
         "VELMORA\\K9300SIM\\TESTS\\Bad\\Folder=C:\\Projects\\\r\nVELMORA\\K9300SIM\\TESTS\\Bad\\after=kept too\r\n",
         true},
        {"a quote left open, a section after it",
         "[SOFTWARE]\nVELMORA\\K9300SIM\\TESTS\\Bad\\before=kept\nVELMORA\\K9300SIM\\TESTS\\Bad\\Name=\"Fan 1\n"
         "[SOFTWARE]\nVELMORA\\K9300SIM\\TESTS\\Bad\\after=kept too\n",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &old : QDir(QFileInfo(file).path()).entryList({"*.bad*"}))
            QFile::remove(QFileInfo(file).path() + "/" + old);
        told.clear();
        Write_File(file, c.text);
        reg.Refresh();
        if (c.settingsKept) {
            EXPECT_EQ(reg.ReadString("Bad", "before", "default"), "kept");
            EXPECT_EQ(reg.ReadString("Bad", "after", "default"), "kept too");
        }

        reg.WriteString("Bad", "new", "written");
        reg.WriteString("Bad", "newer", "written too");
        QCoreApplication::processEvents();
        EXPECT_EQ(File_Bytes(file + ".bad"), c.text) << "the file as it was";
        EXPECT_FALSE(QFileInfo::exists(file + ".bad2")) << "one copy";
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told[0].contains(file)) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(file + ".bad")) << told[0].toStdString();
        EXPECT_EQ(In_File(file, "Bad/new"), "written");
        EXPECT_EQ(In_File(file, "Bad/newer"), "written too");
        if (c.settingsKept) {
            EXPECT_EQ(In_File(file, "Bad/before"), "kept");
            EXPECT_EQ(In_File(file, "Bad/after"), "kept too");
        }
    }
    Set_Settings_Message_Hook({});
    Write_File(file, before);
    reg.Refresh();
    for (const QString &old : QDir(QFileInfo(file).path()).entryList({"*.bad*"}))
        QFile::remove(QFileInfo(file).path() + "/" + old);
}

namespace {
// The copies of the settings file kept beside it.
QStringList Bad_Copies(const QString &file)
{
    return QDir(QFileInfo(file).path()).entryList({QFileInfo(file).fileName() + ".bad*"}, QDir::Files | QDir::System);
}

void Remove_Bad_Copies(const QString &file)
{
    for (const QString &old : Bad_Copies(file))
        QFile::remove(QFileInfo(file).path() + "/" + old);
}

// What the store tells the user while the object lives; the settings file
// as it was comes back at the end.
class Told {
public:
    explicit Told(const QString &file) : file_(file), before_(File_Bytes(file))
    {
        Set_Settings_Message_Hook([this](const QString &text) { Texts << text; });
    }
    ~Told()
    {
        Set_Settings_Message_Hook({});
        QFile::remove(file_);
        Write_File(file_, before_);
        TReg(kPath).Refresh();
        Remove_Bad_Copies(file_);
    }
    Told(const Told &) = delete;
    Told &operator=(const Told &) = delete;
    // What the store has told by now (it tells from the message loop).
    const QStringList &Now()
    {
        QCoreApplication::processEvents();
        return Texts;
    }
    QStringList Texts;

private:
    QString file_;
    QByteArray before_;
};

const QByteArray kOpenQuote = "[SOFTWARE]\nVELMORA\\K9300SIM\\TESTS\\S\\A=5\nVELMORA\\K9300SIM\\TESTS\\S\\X=\"abc\n"
                              "VELMORA\\K9300SIM\\TESTS\\S\\C=6\nVELMORA\\K9300SIM\\TESTS\\S\\D=7\n";
} // namespace

// The system's temporary folder has no say in what the settings file keeps:
// full when the program starts, removed or filled while it runs,
// a file with a line that is no setting is read, kept and replaced the same.
TEST(Reg, NoStateOfTheTemporaryFolderLosesASetting)
{
    TReg reg(kPath);
    const QString file = reg.Store_File();
    Told told(file);
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    const auto restoreTmp = qScopeGuard([&] {
        if (tmpBefore.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpBefore);
    });
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    enum Change { Nothing, Full, Removed };
    const struct {
        const char *name;
        Change atStart, beforeWrite;
    } cases[] = {
        {"full at start", Full, Nothing},
        {"removed before the first write", Nothing, Removed},
        {"filling up before the first write", Nothing, Full},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString tmp = work.filePath(QString("tmp%1").arg(++n));
        std::optional<Small_Disk> disk;
        if (c.atStart == Full || c.beforeWrite == Full) {
            disk.emplace(tmp);
            if (!disk->Mounted) {
                std::cout << "[ NOTE     ] " << c.name << ": no small file system here: " << disk->Why.toStdString()
                          << "\n";
                continue;
            }
        } else {
            ASSERT_TRUE(QDir().mkpath(tmp));
        }
        if (c.atStart == Full) {
            ASSERT_TRUE(disk->Fill());
        }
        qputenv("TMPDIR", QFile::encodeName(tmp));
        Remove_Bad_Copies(file);
        told.Texts.clear();
        Write_File(file, kOpenQuote);
        reg.Refresh();
        for (const auto &[name, value] : {std::pair{"A", "5"}, {"C", "6"}, {"D", "7"}})
            EXPECT_EQ(reg.ReadString("S", name, "none").toStdString(), value) << name;

        if (c.beforeWrite == Removed) {
            ASSERT_TRUE(QDir(tmp).removeRecursively());
        }
        if (c.beforeWrite == Full) {
            ASSERT_TRUE(disk->Fill());
        }
        reg.WriteString("S", "B", "7");
        EXPECT_EQ(File_Bytes(file + ".bad").toStdString(), kOpenQuote.toStdString()) << "the file as it was";
        for (const auto &[name, value] : {std::pair{"A", "5"}, {"B", "7"}, {"C", "6"}, {"D", "7"}})
            EXPECT_EQ(In_File(file, QString("S/") + name).toStdString(), value) << name;
        EXPECT_EQ(told.Now().size(), 1) << told.Texts.join("\n--\n").toStdString();
        const QString text = told.Texts.value(0);
        EXPECT_TRUE(text.contains(file + ".bad")) << text.toStdString();
        EXPECT_FALSE(text.contains("not saved")) << text.toStdString();
    }
}

// A settings file the store cannot write or replace, whatever the cause: a
// file or folder that may not be written (read-only, another user's as a
// start under sudo -E leaves them, a link into a locked folder, a read-only
// file system), a folder where the file belongs, a disk without room or
// inodes, room for less than the new file or than the copy of a file with a
// line that is no setting. Nothing is saved, that is told once, as not saved
// and with the system's reason; every change is still read back for the
// session; the file stays as it was, and no copy is piled up beside it at
// every change.
TEST(Reg, AWriteThatCannotBeSavedIsToldOnceAsNotSaved)
{
    TReg reg(kPath);
    const QString file = reg.Store_File();
    const QString folder = QFileInfo(file).path(), config = QFileInfo(folder).path(), aside = folder + ".aside";
    Told told(file);
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString locked = work.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString target = locked + "/K9300SIM.ini";
    const QFileDevice::Permissions configPermissions = QFile::permissions(config);
    const auto setLocked = [&](bool on) {
        QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                          (on ? QFileDevice::Permissions() : QFileDevice::WriteOwner));
    };
    const QByteArray settingsOnly = "[SOFTWARE]\nVELMORA\\K9300SIM\\TESTS\\S\\A=5\n";
    // A file of more than four pages of the small disk, with a line that is no
    // setting.
    const QByteArray bigOpenQuote =
        kOpenQuote + "VELMORA\\K9300SIM\\TESTS\\S\\Long=" + QByteArray(4 * 4096, 'l') + "\n";
    const auto reason = [](int error) { return QString::fromLocal8Bit(strerror(error)); };
    const QString denied = reason(EACCES), noRoom = reason(ENOSPC), readOnly = reason(EROFS), aFolder = reason(EISDIR);
    enum Cause {
        Locked_Folder,
        Full_Disk,
        Little_Room,
        Read_Only_File,
        Others_File,
        Others_Folder,
        Read_Only_Config,
        Read_Only_Mount,
        File_Is_Folder,
        No_Inode
    };
    const struct {
        const char *name;
        Cause cause;
        QByteArray text; // the settings file before; empty: there is none
        QString why;
    } cases[] = {
        {"a link into a folder that may not be written, a line that is no setting", Locked_Folder, kOpenQuote, denied},
        {"a link into a folder that may not be written, settings only", Locked_Folder, settingsOnly, denied},
        {"a full disk, a line that is no setting", Full_Disk, kOpenQuote, noRoom},
        {"a full disk, settings only", Full_Disk, settingsOnly, noRoom},
        {"less room left than the new file takes", Little_Room, settingsOnly, noRoom},
        {"less room left than the copy of a file with a line that is no setting", Little_Room, bigOpenQuote, noRoom},
        {"a read-only settings file", Read_Only_File, settingsOnly, denied},
        {"a settings file of another user", Others_File, settingsOnly, denied},
        {"a settings folder and file of another user, as a start under sudo -E leaves them", Others_Folder,
         settingsOnly, denied},
        {"a configuration folder that may not be written, no settings yet", Read_Only_Config, "", denied},
        {"a configuration folder on a read-only file system", Read_Only_Mount, settingsOnly, readOnly},
        {"a folder where the settings file belongs", File_Is_Folder, "", aFolder},
        {"no inode left on the disk, no settings yet", No_Inode, "", noRoom},
    };
    const uid_t nobody = 65534;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each cause starts from a settings file the store has read.
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::remove(file);
        QDir().rmdir(file);
        Write_File(file, settingsOnly);
        reg.Refresh();
        QFile::remove(file);

        QString cannot; // why this machine cannot make the cause
        std::optional<Small_Disk> disk;
        std::optional<Read_Only_Folder> readOnlyConfig;
        const auto undo = qScopeGuard([&] {
            setLocked(false);
            if (c.cause == Others_Folder) {
                [[maybe_unused]] const int mine = ::chown(QFile::encodeName(folder), ::getuid(), ::getgid());
            }
            if (c.cause == Read_Only_Config) {
                QFile::setPermissions(config, configPermissions);
                QDir(folder).removeRecursively();
                QDir().rename(aside, folder);
            }
        });
        if (c.cause == Full_Disk || c.cause == Little_Room || c.cause == No_Inode) {
            disk.emplace(folder, c.cause == Full_Disk     ? "size=8k"
                                 : c.cause == Little_Room ? "size=64k"
                                                          : "size=64k,nr_inodes=8");
            if (!disk->Mounted)
                cannot = "no small file system here: " + disk->Why;
        }
        if (cannot.isEmpty()) {
            if (c.cause == Locked_Folder) {
                Write_File(target, c.text);
                ASSERT_TRUE(QFile::link(target, file));
                setLocked(true);
            } else if (!c.text.isEmpty()) {
                Write_File(file, c.text);
            }
            const QByteArray fileName = QFile::encodeName(file), folderName = QFile::encodeName(folder);
            switch (c.cause) {
            case Full_Disk:
                ASSERT_TRUE(disk->Fill());
                break;
            case Little_Room:
                ASSERT_TRUE(disk->Fill());
                ASSERT_TRUE(disk->Leave(2 * 4096));
                break;
            case No_Inode:
                ASSERT_TRUE(disk->Fill_Inodes());
                break;
            case Read_Only_File:
                ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                            QFileDevice::ReadOther));
                break;
            case Others_File:
            case Others_Folder:
                if (::chown(fileName, nobody, nobody) != 0 ||
                    (c.cause == Others_Folder && ::chown(folderName, nobody, nobody) != 0))
                    cannot = "a file cannot be given to another user here: " + reason(errno);
                break;
            case Read_Only_Config:
                ASSERT_TRUE(QDir().rename(folder, aside));
                ASSERT_TRUE(QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
                break;
            case Read_Only_Mount:
                if (::geteuid() != 0) {
                    cannot = "only root mounts a folder read-only";
                    break;
                }
                readOnlyConfig.emplace(config);
                if (!readOnlyConfig->Active)
                    cannot = "no read-only mount here: " + readOnlyConfig->Why;
                break;
            case File_Is_Folder:
                ASSERT_TRUE(QDir().mkdir(file));
                break;
            case Locked_Folder:
                break;
            }
        }
        if (!cannot.isEmpty()) {
            std::cout << "[ NOTE     ] " << c.name << ": " << cannot.toStdString() << "\n";
            continue;
        }
        Remove_Bad_Copies(file);
        told.Texts.clear();
        const QString value(20000, 'v'); // more than the room left
        {
            // Root obeys the permission bits as a user does.
            std::optional<Folder_Permissions_Apply> apply;
            if (c.cause == Locked_Folder || c.cause == Read_Only_File || c.cause == Others_File ||
                c.cause == Others_Folder || c.cause == Read_Only_Config) {
                apply.emplace();
                if (!apply->Active()) {
                    std::cout << "[ NOTE     ] " << c.name << ": this root cannot give up writing into any file\n";
                    continue;
                }
            }
            reg.Refresh();
            for (const char *n : {"1", "2", "3"}) {
                reg.WriteString("S", "B", value + n);
                EXPECT_TRUE(reg.ReadString("S", "B", "none") == value + n) << "kept for the session";
            }
        }
        EXPECT_EQ(File_Bytes(file).toStdString(), c.text.toStdString());
        EXPECT_LE(Bad_Copies(file).size(), 1) << Bad_Copies(file).join(' ').toStdString();
        EXPECT_EQ(told.Now().size(), 1) << told.Texts.join("\n--\n").toStdString();
        const QString text = told.Texts.value(0);
        EXPECT_TRUE(text.contains(file)) << text.toStdString();
        EXPECT_TRUE(text.contains(c.why)) << text.toStdString();
        EXPECT_TRUE(text.contains("not saved")) << text.toStdString();
        EXPECT_FALSE(text.contains("are kept")) << text.toStdString();
    }
}

// Told once means once until a write is saved again, whichever call saved
// it: the change the store held unsaved is saved by a refresh or by a write
// of that same value once the disk has room, and the next failure is told
// again, with its reason.
TEST(Reg, AWriteThatCannotBeSavedIsToldAgainAfterOneWasSaved)
{
    TReg reg(kPath);
    const QString file = reg.Store_File();
    Told told(file);
    const QString noRoom = QString::fromLocal8Bit(strerror(ENOSPC));
    enum Saved_By { Refresh, Unchanged_Write };
    for (const auto &[name, savedBy] :
         {std::pair{"saved by a refresh", Refresh}, {"saved by a write of the value held", Unchanged_Write}}) {
        SCOPED_TRACE(name);
        Small_Disk disk(QFileInfo(file).path(), "size=64k");
        if (!disk.Mounted) {
            std::cout << "[ NOTE     ] " << name << ": no small file system here: " << disk.Why.toStdString() << "\n";
            continue;
        }
        Write_File(file, "[SOFTWARE]\nVELMORA\\K9300SIM\\TESTS\\S\\A=5\n");
        reg.Refresh();
        told.Texts.clear();
        ASSERT_TRUE(disk.Fill());
        reg.WriteString("S", "B", "1");
        ASSERT_EQ(told.Now().size(), 1) << told.Texts.join("\n--\n").toStdString();
        EXPECT_TRUE(told.Texts[0].contains(noRoom)) << told.Texts[0].toStdString();

        ASSERT_TRUE(disk.Free());
        if (savedBy == Refresh)
            reg.Refresh();
        else
            reg.WriteString("S", "B", "1");
        EXPECT_EQ(In_File(file, "S/B").toStdString(), "1") << "saved";
        EXPECT_EQ(told.Now().size(), 1) << told.Texts.join("\n--\n").toStdString();

        ASSERT_TRUE(disk.Fill());
        reg.WriteString("S", "B", "2");
        reg.WriteString("S", "B", "3");
        ASSERT_EQ(told.Now().size(), 2) << told.Texts.join("\n--\n").toStdString();
        EXPECT_TRUE(told.Texts[1].contains(noRoom)) << told.Texts[1].toStdString();
        EXPECT_TRUE(told.Texts[1].contains("not saved")) << told.Texts[1].toStdString();
        EXPECT_EQ(reg.ReadString("S", "B", "none").toStdString(), "3");
    }
}

// What the store writes it reads back whole, at the next start too: a key
// typed by hand with a slash at its end is the key without it.
TEST(Reg, WhatTheStoreWritesItReadsBackWhole)
{
    TReg reg(kPath);
    const QString file = reg.Store_File();
    Told told(file);
    Remove_Bad_Copies(file);
    Write_File(file, "[SOFTWARE]\nVELMORA\\K9300SIM\\TESTS\\S\\Folder/=x\nVELMORA\\K9300SIM\\TESTS\\S\\After=y\n");
    reg.Refresh();
    for (const char *value : {"1", "2"}) {
        reg.WriteString("S", "Written", value);
        reg.Refresh(); // the next start
        EXPECT_EQ(reg.ReadString("S", "Folder", "none").toStdString(), "x");
        EXPECT_EQ(reg.ReadString("S", "After", "none").toStdString(), "y");
        EXPECT_EQ(reg.ReadString("S", "Written", "none").toStdString(), value);
    }
    EXPECT_TRUE(Bad_Copies(file).isEmpty()) << Bad_Copies(file).join(' ').toStdString();
    EXPECT_TRUE(told.Now().isEmpty()) << told.Texts.join("\n--\n").toStdString();
    EXPECT_EQ(In_File(file, "S/Folder").toStdString(), "x");
}

// Settings typed into the file by hand read as Qt's own reader reads them.
TEST(Reg, HandTypedSettingsReadAsQtReadsThem)
{
    TReg reg(kPath);
    const QString file = reg.Store_File();
    Told told(file);
    const struct {
        const char *line; // below VELMORA\K9300SIM\TESTS\Typed\ in [SOFTWARE]
        const char *name;
    } cases[] = {
        {"plain=plain text", "plain"},
        {"padded =   padded value   ", "padded"},
        {"quoted=\"  quoted, with ; and = \"", "quoted"},
        {"escapes=tab\\there\\nnew \\\"q\\\" back\\\\slash\\q", "escapes"},
        {"hex=\\x41\\x42z", "hex"},
        {"octal=\\101\\102", "octal"},
        {"doubled=@@at", "doubled"},
        {"bytes=@ByteArray(some bytes)", "bytes"},
        {"string=@String(a string)", "string"},
        {"invalid=@Invalid()", "invalid"},
        {"comment=value ; a comment", "comment"},
        {"utf8=caf\xc3\xa9 \xe2\x82\xac", "utf8"},
        {"list=a, b, c", "list"},
        {"one=\"a\" ,", "one"},
        {"empty=", "empty"},
        {"%55pper%20case%U00FC=escaped key", "Upper case\u00fc"},
        {"  indented  =  x", "indented"},
    };
    QByteArray text = "[SOFTWARE]\n";
    for (const auto &c : cases)
        text += QByteArray("VELMORA\\K9300SIM\\TESTS\\Typed\\") + c.line + "\n";
    Write_File(file, text);
    reg.Refresh();
    const QString copy = file + ".qt";
    Write_File(copy, text);
    const QSettings qt(copy, QSettings::IniFormat);
    for (const auto &c : cases) {
        const QVariant v = qt.value(kFileKey + "Typed/" + c.name);
        const QString expected = v.isValid() && v.canConvert<QString>() ? v.toString() : "default";
        EXPECT_EQ(reg.ReadString("Typed", c.name, "default").toStdString(), expected.toStdString()) << c.line;
    }
    QFile::remove(copy);
    EXPECT_TRUE(told.Now().isEmpty()) << told.Texts.join("\n--\n").toStdString();
}

// Every text and name the program may store is read back as written, by the
// next start and by Qt's own reader, and the file it makes has no line that
// is no setting.
TEST(Reg, EveryTextIsReadBackAsWritten)
{
    TReg reg(kPath);
    const QString file = reg.Store_File();
    Told told(file);
    const struct {
        QString name, value;
    } cases[] = {
        {"empty", ""},
        {"padded", "  lead and trail  "},
        {"separators", "a,b;c=d"},
        {"quotes", "quote \" and back\\slash"},
        {"folder", "C:\\Projects\\"},
        {"controls", "tab\tnew\nline\rend\x01\x1f" "1"},
        {"nul", QString("nul") + QChar(0) + "1"},
        {"at", "@at"},
        {"at twice", "@@two"},
        {"bytes", "@ByteArray(x)"},
        {"escape text", "\\x41 \\101"},
        {"unicode", "caf\u00e9 \u20ac \U0001F600"},
        {"name with spaces", "x"},
        {"caf\u00e9 \u20ac", "x"},
        {"per%cent;semi=eq", "x"},
        {"general", "x"},
    };
    for (const auto &c : cases)
        reg.WriteString("Written", c.name, c.value);
    reg.Refresh();
    reg.WriteString("Written", "after", "the next start");
    for (const auto &c : cases) {
        EXPECT_EQ(reg.ReadString("Written", c.name, "default").toStdString(), c.value.toStdString()) << c.name.toStdString();
        EXPECT_EQ(In_File(file, "Written/" + c.name).toStdString(), c.value.toStdString()) << c.name.toStdString();
    }
    EXPECT_TRUE(Bad_Copies(file).isEmpty()) << Bad_Copies(file).join(' ').toStdString();
    EXPECT_TRUE(told.Now().isEmpty()) << told.Texts.join("\n--\n").toStdString();
}

// The store reads the organization's settings file too; one it cannot read
// does not make a write that is saved look unsaved.
TEST(Reg, AFileItCannotReadBesideDoesNotMakeASavedWriteLookUnsaved)
{
    TReg reg(kPath);
    const QString file = reg.Store_File();
    Told told(file);
    const QString organizations = QFileInfo(file).path() + ".ini";
    ASSERT_TRUE(QDir().mkpath(organizations)) << "a folder where a file is looked for";
    const auto remove = qScopeGuard([&] { QDir().rmdir(organizations); });
    reg.Refresh();
    for (const char *value : {"1", "2"})
        reg.WriteString("S", "Beside", value);
    EXPECT_EQ(In_File(file, "S/Beside").toStdString(), "2");
    EXPECT_TRUE(told.Now().isEmpty()) << told.Texts.join("\n--\n").toStdString();
}
