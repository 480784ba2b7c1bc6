// Randomised test of the project-file reader over mutated real project files:
// whatever the bytes, the reader ends (no crash, no hang, no sanitizer report)
// and a file it does not load leaves the open project as it was. Runs for a
// bounded time; K9_FUZZ_SECONDS and K9_FUZZ_SEED change the run.

#include "FileProject.h"
#include "test_project_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace {

// Parameters in the seed file's drive and in every drive the builder makes.
const int Fuzz_Parameters = 40;

// The builder the loads call, also used to put the open drive back after a load succeeds.
bool Build(int32_t slot) { return Build_Test_Drive(slot, Fuzz_Parameters); }

// Applies between 1 and 8 random edits to a copy of the seed; each edit picks a position from 0 to
// the current size, so inserting at the end is possible.
QByteArray Mutate(const QByteArray &seed, std::mt19937 &rng)
{
    // Pieces that reach the reader's special cases: headers, every line end, separators, attribute
    // keys known and unknown, an overlong number, and values from the seed itself.
    static const char *pieces[] = {"[DEVICE START]", "[DEVICE END]", "[PARAMETERS]", "[PROJECT INFO]", "[DBNAME]",
                                   "[DRIVE SERIES]", "[SOFTWARE VERSION]", "[DRIVE MODEL]", "\r\n", "\n", "\r", "=",
                                   ";", "DEF:", "UID:", "SID:", "XYZ:", "-", "99999999999999999999", "{}", "\x80\x9d",
                                   "A1-01=", "K9300", "1010", "41", "2", "2220", "DIRUZ_STD.QORVIDATA", "\0"};
    QByteArray b = seed;
    std::uniform_int_distribution<int> count(1, 8);
    const int n = count(rng);
    for (int k = 0; k < n; ++k) {
        const int size = static_cast<int>(b.size());
        // max keeps the range valid when earlier edits have emptied the file.
        std::uniform_int_distribution<int> at(0, std::max(0, size));
        const int pos = at(rng);
        switch (rng() % 7) {
        case 0: // flip a byte
            if (size > 0)
                b[std::min(pos, size - 1)] = static_cast<char>(rng());
            break;
        case 1: // insert a piece
            b.insert(pos, pieces[rng() % (sizeof pieces / sizeof *pieces)]);
            break;
        case 2: { // delete a stretch
            // Up to 63 bytes; a stretch running past the end removes only what is there.
            const int len = static_cast<int>(rng() % 64);
            b.remove(pos, len);
            break;
        }
        case 3: { // duplicate a stretch
            const int len = static_cast<int>(rng() % 200);
            // Copies up to len bytes ending at pos and inserts them at pos, so the stretch appears
            // twice in a row.
            b.insert(pos, b.mid(std::max(0, pos - len), len));
            break;
        }
        case 4: // cut the file
            // A position equal to the size leaves the file unchanged.
            b.truncate(pos);
            break;
        case 5: { // swap two lines
            // Splits on LF only, so a CR stays with its line.
            QList<QByteArray> lines = b.split('\n');
            if (lines.size() > 2) {
                // Both indices may be the same, and then nothing changes.
                std::swap(lines[rng() % lines.size()], lines[rng() % lines.size()]);
                b = lines.join('\n');
            }
            break;
        }
        default: // random bytes
            // Between 0 and 15 random bytes, all inserted at the same position.
            for (int i = 0, m = static_cast<int>(rng() % 16); i < m; ++i)
                b.insert(pos, static_cast<char>(rng()));
            break;
        }
    }
    return b;
}

TEST(ProjectFileFuzz, MutatedFilesNeverHarmTheOpenProject)
{
    Dialogs_Guard guard;
    QTemporaryDir dir;
    Init_Data_Model();
    Fill_Test_Series();
    Active_Database = QStringLiteral("STD.SIMDATA");
    Set_Drive_Data_Builder(Build);
    Drive_Prm_Array &d = *Drive_Slot(1);
    Fill_Test_Drive(d, Fuzz_Parameters);
    d.SeriesIndex = 1, d.VersionIndex = 1, d.ModelIndex = 2, d.ControlMethodIndex = 2, d.InitModeIndex = 1;
    Drives.ProjectName = QStringLiteral("seed");
    Drives.ProjectNotes = QStringLiteral("{\\rtf1\\ansi\r\n{\\fonttbl{\\f0 Arial;}}\r\n\\par Notes\r\n}");
    for (int i = 1; i <= Fuzz_Parameters; ++i)
        Init_Scriptable_Integer(d.Parameters[i]->Value, 3 * i);
    // The seed file's bytes, taken from the model without writing a file.
    const QByteArray seedFile = Project_File_Content(Drives);

    // The open project the failed loads must leave alone.
    Drives.ProjectName = QStringLiteral("open");
    Init_Scriptable_Integer(d.Parameters[1]->Value, 777);
    Project_Active = true;

    const qint64 seconds = qEnvironmentVariableIsSet("K9_FUZZ_SECONDS") ? qEnvironmentVariableIntValue("K9_FUZZ_SECONDS") : 3;
    // The seed is printed with each failure, so setting K9_FUZZ_SEED replays a failing run.
    const unsigned seed = qEnvironmentVariableIsSet("K9_FUZZ_SEED") ? qEnvironmentVariableIntValue("K9_FUZZ_SEED")
                                                                    : 20261212u;
    std::mt19937 rng(seed);
    const QString path = dir.path() + QStringLiteral("/f.DIRUZProj");
    QElapsedTimer timer;
    timer.start();
    int runs = 0, loaded = 0;
    while (timer.elapsed() < seconds * 1000) {
        const QByteArray input = Mutate(seedFile, rng);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(input);
        }
        guard.Dialogs.Messages.clear();
        const Project_Load_Result r = Load_Project_File(path, [] { return true; });
        ++runs;
        // A loaded file has replaced the open project, so the name, the drive, its first value and
        // the active mark are put back.
        if (r == Project_Load_Result::Loaded) {
            ++loaded;
            // Put the open project back for the next run.
            Drives.ProjectName = QStringLiteral("open");
            Build(1);
            Init_Scriptable_Integer(Drive_Slot(1)->Parameters[1]->Value, 777);
            Project_Active = true;
            continue;
        }
        // Any result but Loaded must have shown at least one message and left the open project
        // exactly as it was.
        ASSERT_FALSE(guard.Dialogs.Messages.empty()) << "a refused file is always explained; seed " << seed;
        ASSERT_EQ(Drives.ProjectName, QStringLiteral("open")) << "seed " << seed << " run " << runs;
        ASSERT_TRUE(Project_Active);
        ASSERT_EQ(Drive_Slot(1)->ParameterCount, Fuzz_Parameters);
        ASSERT_EQ(Drive_Slot(1)->Parameters[1]->Value.Committed, 777);
    }
    Set_Drive_Data_Builder(nullptr);
    Init_Data_Model();
    RecordProperty("runs", runs);
    // The run must manage more than 50 loads in its time, and at least one mutated file must still
    // load.
    EXPECT_GT(runs, 50);
    EXPECT_GT(loaded, 0) << "some mutations keep the file loadable";
}

} // namespace
