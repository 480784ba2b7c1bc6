// Reading the parameter stick over a pty: a raw peer plays the stick and
// answers its block requests from an image; the import of an image into the
// project drive.

#include "ParamValues.h"
#include "VexilLink.h"
#include "fake_stick.h"
#include "transfer_support.h"

#include <QRandomGenerator>

namespace {

// Every byte comes from the global generator, so each run checks the read against a different
// image of vexil::Image_Size bytes.
QByteArray Random_Image()
{
    QByteArray image(vexil::Image_Size, '\0');
    for (char &c : image)
        c = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return image;
}

} // namespace

class VexilRead : public TransferTest {
protected:
    // Medium and Protocol both take the given value. Only medium 0 opens the link, with the
    // fixture's serial setup on the pty. Other media leave the link closed, so a test can see the
    // read refuse them.
    void Open(int medium = 0)
    {
        link.Active_Comm_Setup.Medium = link.Active_Comm_Setup.Protocol = medium;
        if (medium == 0) {
            ASSERT_TRUE(link.Open_Link());
        }
    }
};

// The stick peer answers each block request from the image and keeps every request it received in
// Requests.
TEST_F(VexilRead, ThirtyNineBlocksMakeTheImage)
{
    const QByteArray image = Random_Image();
    Stick stick(pty.B, image);
    Open();
    QByteArray got;
    QList<int> steps;
    // The callback collects each step the read reports, so their number can be compared with the
    // count of blocks.
    ASSERT_TRUE(vexil::Read_Vexil_Image(link, got, [&](int step) { steps << step; }));
    EXPECT_EQ(got, image);
    ASSERT_EQ(stick.Requests.size(), 39);
    for (int i = 0; i < 39; ++i) {
        const QByteArray &rq = stick.Requests[i];
        // Every request begins with the same four bytes, whatever block it asks for.
        EXPECT_EQ(rq.left(4), QByteArray::fromHex("0066007A")) << i;
        // Bytes 4 and 5 hold the block's start, high byte first: block i starts at 16 * i, so
        // block 2 asks for 32 (0x00 0x20) and the last, block 38, for 608.
        EXPECT_EQ((static_cast<uint8_t>(rq[4]) << 8) | static_cast<uint8_t>(rq[5]), 16 * i) << i;
        // Byte 6 is the length: 16 for blocks 0 to 37 and 13 for block 38, so the 39 requests add
        // up to 38 × 16 + 13 = 621. A block of 16 comes back as 32 bytes in the failure test, so
        // the count is in two-byte units.
        EXPECT_EQ(static_cast<uint8_t>(rq[6]), i < 38 ? 16 : 13) << i;
    }
    EXPECT_EQ(steps.size(), 39);
    // A read without failures raises no report through the link.
    EXPECT_TRUE(reports.isEmpty());
}

// Four failures are sent again without a word; from the fifth on the dialog
// (Retry, Abort) follows each failure.
TEST_F(VexilRead, FailuresRepeatSilentlyThenAsk)
{
    // bad is how many replies in a row the stick spoils, requests is how many requests the first
    // block takes in all, and dialogs is how many times Report is called.
    struct Case {
        const char *what;
        std::function<QByteArray(QByteArray)> spoil;
        int bad;
        std::vector<int> answers; // of the dialog, in turn
        bool result;
        int requests; // of the first block
        int dialogs;
    };
    // Flipping bits of the last byte leaves the length right and only the check bytes wrong.
    const auto badCrc = [](QByteArray r) {
        r[r.size() - 1] = static_cast<char>(r[r.size() - 1] ^ 0x5A);
        return r;
    };
    // Three bytes fewer than the stick would send.
    const auto shortReply = [](QByteArray r) { return r.left(r.size() - 3); };
    // Byte 5 is the low byte of the block's start, so flipping 0x10 turns the echo of block 0 into
    // one for block 16.
    const auto otherHead = [](QByteArray r) {
        r[5] = static_cast<char>(r[5] ^ 0x10);
        return r;
    };
    // An empty reply means the stick sends nothing, so each attempt waits until it times out. With
    // Bad at 100 the block never comes.
    const auto silent = [](QByteArray) { return QByteArray(); };
    // With bad 5, four silent repeats come first. The fifth failure opens the dialog, and Retry
    // (0) sends a sixth request that succeeds: 6 requests and 1 dialog. Silence with Abort (3)
    // stops at the fifth failure, after 5 requests.
    const Case cases[] = {
        {"four bad CRCs: no dialog", badCrc, 4, {}, true, 5, 0},
        {"five short replies: the dialog once, Retry", shortReply, 5, {0}, true, 6, 1},
        {"another block's echo six times: Retry twice", otherHead, 6, {0, 0}, true, 7, 2},
        {"silent: Abort at the dialog", silent, 100, {3}, false, 5, 1},
    };
    for (const Case &c : cases) {
        Stick stick(pty.B, Random_Image());
        stick.Spoil = c.spoil;
        stick.Bad = c.bad;
        Open();
        std::deque<int> dialog(c.answers.begin(), c.answers.end());
        QStringList shown;
        // The fixture's Report is replaced for each case. It takes the dialog answers in turn and
        // answers 3 once they run out, the answer the silent case uses to abort.
        link.Report = [&](const QString &message, int mode, int kind, const QString &) {
            shown << QStringLiteral("%1 %2 %3").arg(message).arg(mode).arg(kind);
            const int a = dialog.empty() ? 3 : dialog.front();
            if (!dialog.empty())
                dialog.pop_front();
            return a;
        };
        QByteArray data;
        // Block {0, 16}: start 0, 16 units, returned as 32 bytes on success and none on abort.
        EXPECT_EQ(vexil::Read_Vexil_Block(link, {0, 16}, data), c.result) << c.what;
        EXPECT_EQ(data.size(), c.result ? 32 : 0) << c.what;
        EXPECT_EQ(stick.Requests.size(), c.requests) << c.what;
        EXPECT_EQ(shown.size(), c.dialogs) << c.what;
        // A bad check, a short reply, another block's echo and silence all bring the same text,
        // with mode 0 and kind 2.
        EXPECT_EQ(shown.value(0), c.dialogs ? "Unknown response from the Vexil. 0 2" : "") << c.what;
        // The link is closed so the next case's Open starts from a fresh connection.
        link.Close_Link();
    }
}

TEST_F(VexilRead, OnlyASerialLinkReachesTheStick)
{
    Stick stick(pty.B, Random_Image());
    // Media 1 and 2 refuse before anything is sent: the read fails, Medium_Refusal gives a reason,
    // the stick receives no request and no report is raised.
    for (int medium : {1, 2}) {
        Open(medium);
        QByteArray got;
        EXPECT_FALSE(vexil::Read_Vexil_Image(link, got)) << medium;
        EXPECT_FALSE(vexil::Medium_Refusal(link.Active_Comm_Setup).isEmpty()) << medium;
    }
    EXPECT_TRUE(stick.Requests.isEmpty());
    EXPECT_TRUE(reports.isEmpty());
}

// --- Import ------------------------------------------------------------------------

TEST_F(VexilRead, ImportSetsTheEntriesInTwoPasses)
{
    Drive_Prm_Array &d = *Drive_Slot(1);
    const int32_t b101 = Index_Of("b1-01"), b102 = Index_Of("b1-02"), h101 = Index_Of("H1-01");
    Drives.ProjectName = "Pump 3";
    Drives.UserName = "Ann";
    // b1-02 = 0 comes before H1-01 = 0x40, whose script sets b1-02 to 1: the
    // second pass puts the stick's 0 back. Unknown registers are skipped.
    const QByteArray image = Image_For(d, {{static_cast<uint16_t>(P(b101).Address), 3},
                                           {static_cast<uint16_t>(P(b102).Address), 0},
                                           {0x7777, 5},
                                           {static_cast<uint16_t>(P(h101).Address), 0x40}});
    // H1-01 starts at 3, so its 0x40 afterwards can only come from the image.
    ASSERT_EQ(Set_Parameter_Value(1, d, h101, 3, false, false), 0);
    drive_scan::Identity id;
    // An empty string means the image was understood; the identity it carries is that of the
    // project drive.
    EXPECT_EQ(Parameter_Transfer::Vexil_Identity(image, id), QString());
    EXPECT_EQ(id.Series, d.SeriesIndex);
    EXPECT_EQ(id.Model, d.ModelIndex);
    // On failure the questions asked along the way are printed, to show where the import stopped.
    ASSERT_TRUE(transfer.Load_Vexil_Parameters(1, image)) << asked.join('\n').toStdString();
    EXPECT_EQ(P(b101).Value.Committed, 3);
    EXPECT_EQ(P(h101).Value.Committed, 0x40);
    EXPECT_EQ(P(b102).Value.Committed, 0);
    // A successful import clears the project and user names and sets the notes to "Vexil Project".
    EXPECT_EQ(Drives.ProjectName, "");
    EXPECT_EQ(Drives.UserName, "");
    EXPECT_EQ(Drives.ProjectNotes, "Vexil Project");
}

TEST_F(VexilRead, ImportRefusalsKeepTheProject)
{
    Drive_Prm_Array &d = *Drive_Slot(1);
    const int32_t b101 = Index_Of("b1-01");
    // The value b1-01 has before any import; every refused case must leave it unchanged.
    const int32_t working = P(b101).Value.Committed;
    // The image sets b1-01 to a value other than the working one (2 if it is 3, else 3), so an
    // import that took anything would show.
    const std::vector<std::pair<uint16_t, uint16_t>> entries{{static_cast<uint16_t>(P(b101).Address),
                                                              static_cast<uint16_t>(working == 3 ? 2 : 3)}};
    // The kVA of the model after the drive's own in its version. The image claims this model,
    // which needs at least one more model in that version.
    const int otherModel = s->Versions[d.VersionIndex]->Models[d.ModelIndex + 1]->kVAval;
    struct Case {
        const char *what;
        QByteArray image;
        std::function<void()> prepare;
        std::vector<int> answers;
        QString asked; // headline of the question or message
    };
    // The third argument of Image_For sets the stored version and the fourth the stored kVA.
    // Neither 4321 nor 65001 is a version or model of the series. The other-version case answers
    // its question with 2, also the fixture's answer when none is queued.
    const Case cases[] = {
        {"unknown version", Image_For(d, entries, 4321), [] {}, {},
         "Vexil (KRTX604) Project | Stored drive software version is currently not supported"},
        {"unknown model", Image_For(d, entries, 0, 65001), [] {}, {},
         "Vexil (KRTX604) Project | Stored drive model (KVA) is currently not supported"},
        {"another version, Cancel", Image_For(d, entries, s->Versions[1]->Version), [] {}, {2},
         "Vexil configuration does not match. | The configuration stored in the Vexil"},
        // The model cannot be selected: the import says so and takes nothing.
        {"the model selection fails", Image_For(d, entries, 0, otherModel),
         [&d] { d.Set_Special_Position(7, -1); }, {}, ""},
        {"no image", QByteArray(100, '\0'), [] {}, {}, ""},
    };
    for (const Case &c : cases) {
        Drives.ProjectName = "Pump 3";
        Drives.ProjectNotes = "notes";
        asked.clear();
        // The import runs after prepare, which changes the project drive only for the
        // model-selection case.
        c.prepare();
        answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_FALSE(transfer.Load_Vexil_Parameters(1, c.image)) << c.what;
        EXPECT_EQ(P(b101).Value.Committed, working) << c.what;
        EXPECT_EQ(Drives.ProjectName, "Pump 3") << c.what;
        EXPECT_EQ(Drives.ProjectNotes, "notes") << c.what;
        // Where a headline is expected, the questions joined must start with it; otherwise no
        // question or message may be shown.
        EXPECT_TRUE(c.asked.isEmpty() ? asked.isEmpty() : asked.join('\n').startsWith(c.asked))
            << c.what << ": " << asked.join('\n').toStdString();
    }
}
