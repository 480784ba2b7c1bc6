#include "uReg.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <gtest/gtest.h>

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
