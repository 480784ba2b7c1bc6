// The generator of the drive databases: a fault in the sources stops it with
// the file and line, and never leaves a half-written database behind.

#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test works on its own temporary directory holding a copy of the k9300 sources. Run feeds
// that copy to gen_simdata.py, which writes OUT.SIMDATA into the same directory, and Replace edits
// one source file in place.
class Generator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without python3 the generator cannot run, so every test of this fixture is skipped
        // rather than failed.
        python_ = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python_.isEmpty())
            GTEST_SKIP() << "python3 is not installed";
        // QTemporaryDir can fail to create its directory, and every path below is built inside it.
        ASSERT_TRUE(dir_.isValid());
        // A private copy of the sources that a test may break.
        const QDir from(Test_Source_Dir() + QStringLiteral("/data/k9300"));
        QDir().mkpath(Sources());
        for (const QString &f : from.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(from.filePath(f), Sources() + "/" + f)) << f.toStdString();
    }
    QString Sources() const { return dir_.filePath(QStringLiteral("k9300")); }
    QString Out() const { return dir_.filePath(QStringLiteral("OUT.SIMDATA")); }
    // Returns the generator's exit code, or -1 if it crashed, and keeps its stderr in errors_ for
    // the checks. EXPECT is used because gtest's ASSERT cannot return from a function that returns
    // a value.
    int Run()
    {
        QProcess p;
        p.start(python_, {Test_Source_Dir() + QStringLiteral("/data/gen_simdata.py"), QStringLiteral("--schema"),
                          Test_Source_Dir() + QStringLiteral("/data/schema.sql"), QStringLiteral("--source"), Sources(),
                          QStringLiteral("--out"), Out()});
        EXPECT_TRUE(p.waitForFinished(120000));
        errors_ = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // Replaces every occurrence of from with to. A from that is absent fails the test, so a case
    // whose text no longer appears in the sources is reported instead of changing nothing.
    void Replace(const QString &file, const QString &from, const QString &to)
    {
        QFile f(Sources() + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        f.close();
        ASSERT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // Gives an empty array when the file cannot be opened, for example when the database was never
    // written.
    QByteArray Read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString python_;
    QTemporaryDir dir_;
    QString errors_;
};

// The first build is the reference: each case breaks one source and must leave exactly these bytes
// in place.
TEST_F(Generator, FaultySourcesLeaveThePreviousDatabaseUntouched)
{
    ASSERT_EQ(Run(), 0) << errors_.toStdString();
    const QByteArray good = Read(Out());
    ASSERT_FALSE(good.isEmpty());

    struct Case {
        const char *file, *from, *to, *message;
    };
    const Case cases[] = {
        {"parameters.txt", "b1-01 0 4 1 - b1-01", "b1-01 0 4 9 - b1-01", "default outside its limits"},
        {"parameters.txt", "C1-02 0 60000 100 s/0.1", "C1-02 0 60000 100 s/7", "unknown unit"},
        {"parameters.txt", "@group b2 0x01A0", "@group b2 0x0180", "register"},
        {"scripts.txt", "SET T1-02.VAL = VAL E2-11.VAL", "SET T1-02.VAL = VAL E2-99.VAL", "E2-99"},
        {"scripts.txt", "CALL O2-04\n", "CALL O2-04\nSET B1-17.VAL = 1\n", "not every version"},
        {"changes.txt", "@ref 3 0 2220\n", "@ref 3 0 2220\nZ1-01 - - 1\n", "Z1-01"},
        {"firm.txt", "1020 change Func 5 Useflg=1", "1020 change Func 55 Useflg=1", "0 rows match"},
        {"models.tbl", "| 1020 | \n", "| 1025 | \n", "version 1025"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        Replace(c.file, c.from, c.to);
        EXPECT_EQ(Run(), 1);
        // The message names what is wrong, for example the missing code E2-99 or version 1025.
        EXPECT_TRUE(errors_.contains(c.message)) << errors_.toStdString();
        EXPECT_TRUE(errors_.startsWith("gen_simdata: ")) << errors_.toStdString();
        EXPECT_EQ(Read(Out()), good);
        // The database is written under a .tmp name first; a failed run must not leave that file
        // behind.
        EXPECT_FALSE(QFile::exists(Out() + ".tmp"));
        // Reverses the edit so that the next case starts from intact sources.
        Replace(c.file, c.to, c.from);
    }
    // Mended sources build again.
    ASSERT_EQ(Run(), 0) << errors_.toStdString();
}

} // namespace
