// The writes to the fake drive: the edit's list and, after the
// initialization a changed control method needs, every writable parameter;
// the autodependency switch, the size and run locks, abort and failures.

#include "transfer_support.h"

#include <map>

namespace {

constexpr int Status = 0x0020, Auto = 0x0920, Volatile = 0x0910, NonVolatile = 0x0900;
// The fake drive's value of a register nobody set.
uint16_t Initial(int reg) { return Modbus_Peer::Initial(static_cast<uint32_t>(reg)); }

} // namespace

class WriteTest : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        ASSERT_EQ(s->Autodependency_address, Auto);
        ASSERT_EQ(s->EnterVolatile, Volatile);
        ASSERT_EQ(s->EnterNonVolatile, NonVolatile);
        run = Index_Of("A1-00");     // may change while running
        locked = Index_Of("b1-01");  // may not
        sized = Index_Of("b8-04");   // depends on the drive model
        automatic = Index_Of("A1-02"); // the autodependency parameter
        ASSERT_GT(run, 0);
        ASSERT_GT(locked, 0);
        ASSERT_GT(sized, 0);
        ASSERT_EQ(P(run).Changeflg, 1);
        ASSERT_EQ(P(locked).Changeflg, 0);
        ASSERT_NE(P(sized).KVADependent, 0);
        ASSERT_EQ(P(automatic).Constant, s->Autodependency_ID);
    }
    QString W(int32_t index) const { return Write(P(index).Address, P(index).Value.Committed); }
    // The autodependency switch off ... and back with its kept value.
    QStringList Auto_Off() const { return {Read(Auto), Write(Auto, 1), Write(Volatile, 0)}; }
    QStringList Auto_Back() const { return {Write(Auto, Initial(Auto))}; }
    QStringList Enters() const { return {Write(Volatile, 0), Write(NonVolatile, 0)}; }

    int32_t run = -1, locked = -1, sized = -1, automatic = -1;
};

TEST_F(WriteTest, ListPathSequences)
{
    struct Case {
        const char *what;
        std::vector<std::pair<int32_t, int32_t>> drive;
        QStringList extra;
        std::vector<int> answers;
        std::vector<Write_List_Item> list;
        bool result;
        std::function<QStringList()> expected;
    };
    const Case cases[] = {
        {"stopped: the list between the autodependency switch and the enters", {}, {}, {},
         {{run, 0}, {locked, 0}}, true,
         [&] { return QStringList{Read(Status), Read(Status)} + Auto_Off() + QStringList{W(run), W(locked)} +
                      Auto_Back() + Enters(); }},
        {"enter commands of the list's items", {}, {}, {}, {{run, 1}, {run, 2}}, true,
         [&] { return QStringList{Read(Status)} + Auto_Off() +
                      QStringList{W(run), Write(Volatile, 0), W(run), Write(NonVolatile, 0)} + Auto_Back() +
                      Enters(); }},
        {"the autodependency parameter goes last instead of the kept value", {}, {}, {},
         {{automatic, 1}, {run, 0}, {automatic, 0}}, true,
         [&] { return QStringList{Read(Status), Read(Status)} + Auto_Off() + QStringList{W(run), W(automatic)} +
                      Enters(); }},
        {"running, Yes: only what may change while running", {}, {"--running"}, {6}, {{run, 0}, {locked, 0}}, true,
         [&] { return QStringList{Read(Status), Read(Status)} + Auto_Off() + QStringList{W(run)} + Auto_Back() +
                      Enters(); }},
        {"running, Cancel: nothing written", {}, {"--running"}, {2}, {{run, 0}, {locked, 0}}, false,
         [&] { return QStringList{Read(Status)}; }},
        {"another size, Yes: the size-dependent parameters stay", {{s->Invmodel_address, -1}}, {}, {6},
         {{sized, 0}, {run, 0}}, true,
         [&] { return QStringList{Read(Status), Read(Status)} + Auto_Off() + QStringList{W(run)} + Auto_Back() +
                      Enters(); }},
        {"another size, Cancel: nothing", {{s->Invmodel_address, -1}}, {}, {2}, {{sized, 0}, {run, 0}}, false,
         [&] { return QStringList{}; }},
        {"not ready: nothing written", {{Status, 0}}, {}, {}, {{run, 0}}, false,
         [&] { return QStringList{Read(Status)}; }},
        {"an empty list", {}, {}, {}, {}, false, [&] { return QStringList{Read(Status)}; }},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<int32_t, int32_t>> drive = c.drive;
        for (auto &[reg, value] : drive)
            if (reg == s->Invmodel_address) {
                const Drive_Prm_Array &d = *Drive_Slot(1);
                value = s->Versions[d.VersionIndex]->Models[d.ModelIndex + 1]->kVAval;
            }
        scans.clear();
        Start_Drive(drive, c.extra);
        answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(transfer.Write_Drive_Parameters(1, c.list), c.result) << c.what;
        EXPECT_EQ(Transfer_Requests().join(" / ").toStdString(), c.expected().join(" / ").toStdString()) << c.what;
        EXPECT_TRUE(answers.empty()) << c.what;
        EXPECT_FALSE(progress.Open) << c.what;
        link.Close_Link();
    }
}

// An abort stops before the next parameter: no enter commands follow.
TEST_F(WriteTest, AbortSendsNoEnterCommands)
{
    Start_Drive();
    progress.Abort_At = 3; // the switch's two steps and the first parameter
    EXPECT_FALSE(transfer.Write_Drive_Parameters(1, {{run, 0}, {locked, 0}}));
    const QStringList expected = QStringList{Read(Status), Read(Status)} + Auto_Off() + QStringList{W(run)};
    EXPECT_EQ(Transfer_Requests().join(" / ").toStdString(), expected.join(" / ").toStdString());
    // The user is told what reached the drive and what did not.
    ASSERT_FALSE(notices.isEmpty());
    const QString told = notices.last();
    EXPECT_TRUE(told.startsWith(Parameter_Transfer::Read_Aborted)) << told.toStdString();
    for (const QString &part : {P(run).Constant + ".", "Not written: " + P(locked).Constant + ".",
                                QStringLiteral("Register 0x0920 was switched off")})
        EXPECT_TRUE(told.contains(part)) << part.toStdString() << " in " << told.toStdString();
}

// A drive that answers as the fake drive but refuses one register: it says
// it wrote no register, or keeps silent (the write may have been taken).
class Refusing_Drive {
public:
    Refusing_Drive(const QString &device, std::map<int, uint16_t> regs, int refused, bool silent)
        : regs_(std::move(regs)), refused_(refused), silent_(silent),
          peer_(device, [this](const QByteArray &rq) { return Answer(rq); })
    {
    }
    QStringList Requests;

private:
    QByteArray Answer(const QByteArray &rq)
    {
        const uint8_t fn = static_cast<uint8_t>(rq[1]);
        const int reg = (static_cast<uint8_t>(rq[2]) << 8) | static_cast<uint8_t>(rq[3]);
        QByteArray reply;
        if (fn == 0x03) {
            const uint16_t v = regs_.count(reg) ? regs_[reg] : Initial(reg);
            reply = QByteArray::fromRawData(rq.constData(), 2) + char(2) + char(v >> 8) + char(v & 0xFF);
            Requests << TransferTest::Rq(0x03, reg, 1);
        } else if (fn == 0x10) {
            const uint16_t v = static_cast<uint16_t>((static_cast<uint8_t>(rq[7]) << 8) | static_cast<uint8_t>(rq[8]));
            Requests << TransferTest::Rq(0x10, reg, v);
            if (reg == refused_) // no register written
                return silent_ ? QByteArray() : With_Crc(rq.left(4) + char(0) + char(0));
            regs_[reg] = v;
            reply = rq.left(6);
        } else {
            return {};
        }
        return With_Crc(reply);
    }
    static QByteArray With_Crc(const QByteArray &reply)
    {
        const uint16_t crc = k9link::Calc_CRC16(reinterpret_cast<const uint8_t *>(reply.constData()),
                                                static_cast<int>(reply.size()));
        return reply + char(crc >> 8) + char(crc & 0xFF);
    }
    std::map<int, uint16_t> regs_;
    int refused_;
    bool silent_;
    Raw_Pty_Peer peer_;
};

// A write that stops tells what reached the drive, what was sent without a
// reply and what was not sent, and names the automatic-dependency switch it
// left off by the database's parameter at the switch's register, else by the
// register.
TEST_F(WriteTest, FailuresReportFailure)
{
    const Drive_Prm_Array &d = *Drive_Slot(1);
    const Inverter_Flash_Version_Rec *v = s->Versions[d.VersionIndex];
    const std::map<int, uint16_t> regs = {
        {s->InvMemoAdr, s->InvMemoKey},
        {s->softwareversion_address, v->Version},
        {s->Invmodel_address, v->Models[d.ModelIndex]->kVAval},
        {s->ctrlmethod_address, s->ControlMethods[d.ControlMethodIndex]->DataValue},
        {s->Initmode_address, s->InitModes[d.InitModeIndex]->VerMin},
        {Status, 0x40},
    };
    const int32_t other = Index_Of("b1-02"); // written by none of the cases
    ASSERT_GT(other, 0);
    ASSERT_TRUE(P(other).Available);
    const QString failed = "Writing the parameters to the drive failed.\n\n";
    const QString left_off = "\n\nRegister 0x0920 was switched off in the drive for the transfer and was not set back.";
    const QString enters =
        "\n\nThe drive did not receive the final enter commands: it may not keep the values written.";
    struct Case {
        const char *what;
        int refused;
        bool silent;
        bool switch_parameter; // the database has parameter `other` at the switch's register
        QStringList tail;      // what follows the status reads and the switch
        QString told;          // the notice after the write
    };
    const Case cases[] = {
        {"a parameter in mid-list refused: the rest and the enters are not sent", P(locked).Address, false, false,
         {W(run), W(locked)}, failed + "Written to the drive: A1-00.\nNot written: b1-01." + left_off + enters},
        {"a parameter in mid-list unanswered", P(locked).Address, true, false, {W(run), W(locked)},
         failed + "Written to the drive: A1-00.\nNot confirmed: b1-01." + left_off + enters},
        {"the first parameter unanswered", P(run).Address, true, false, {W(run)},
         failed + "Not confirmed: A1-00.\nNot written: b1-01." + left_off + enters},
        {"the final non-volatile enter", NonVolatile, false, false,
         QStringList{W(run), W(locked)} + Auto_Back() + Enters(),
         failed + "Written to the drive: A1-00, b1-01." + enters},
        {"the autodependency enter", Volatile, false, false, {},
         failed + "No parameter was written to the drive." + left_off},
        {"the autodependency enter, the switch a parameter", Volatile, false, true, {},
         failed + "No parameter was written to the drive.\n\nb1-02 (register 0x0920) was switched off in the drive "
                  "for the transfer and was not set back."},
    };
    ASSERT_EQ(P(run).Constant, "A1-00");
    ASSERT_EQ(P(locked).Constant, "b1-01");
    const int32_t other_address = P(other).Address;
    for (const Case &c : cases) {
        P(other).Address = c.switch_parameter ? Auto : other_address;
        Refusing_Drive drive(pty.B, regs, c.refused, c.silent);
        ASSERT_TRUE(link.Open_Link());
        reports.clear();
        notices.clear();
        report_answer = 3; // Abort
        EXPECT_FALSE(transfer.Write_Drive_Parameters(1, {{run, 0}, {locked, 0}})) << c.what;
        QStringList sent = drive.Requests;
        // the identity scan's reads go first
        while (!sent.isEmpty() && sent.first() != Read(Status))
            sent.removeFirst();
        const QStringList head = QStringList{Read(Status), Read(Status)} + Auto_Off();
        QStringList expected = head + c.tail;
        if (c.refused == Volatile)
            expected = QStringList{Read(Status), Read(Status), Read(Auto), Write(Auto, 1), Write(Volatile, 0)};
        // a refused write is sent with its tries: compare without repeats
        sent.removeDuplicates();
        expected.removeDuplicates();
        EXPECT_EQ(sent, expected) << c.what;
        EXPECT_FALSE(reports.isEmpty()) << c.what;
        EXPECT_EQ(notices.value(notices.size() - 1).toStdString(), c.told.toStdString()) << c.what;
        link.Close_Link();
    }
    P(other).Address = other_address;
}

// A control method the drive does not tell is no reason to initialize it.
TEST_F(WriteTest, UnknownControlMethodAbortsTheWrite)
{
    Start_Drive({{s->ctrlmethod_address, 999}});
    EXPECT_FALSE(transfer.Write_Drive_Parameters(1, {{run, 0}}));
    EXPECT_TRUE(asked.isEmpty()) << asked.join('\n').toStdString();
    EXPECT_TRUE(notices.join('\n').contains("control method")) << notices.join('\n').toStdString();
    for (const QString &line : Transfer_Requests())
        EXPECT_TRUE(line.startsWith("03")) << line.toStdString();
}

// Another control method on the drive: the initialization first, then every
// writable parameter, not only the list.
TEST_F(WriteTest, ControlMethodChangeInitializesAndWritesAll)
{
    Drive_Prm_Array &d = *Drive_Slot(1);
    const int32_t init = d.InitializeParam();
    ASSERT_GT(init, 0);
    Start_Drive({{s->ctrlmethod_address, s->ControlMethods[1]->DataValue}});
    answers = {1}; // OK to the initialization
    init_value = 2220;
    ASSERT_TRUE(transfer.Write_Drive_Parameters(1, {{run, 0}})) << notices.join('\n').toStdString();
    ASSERT_TRUE(asked.value(0).startsWith("Control method has changed."));
    const QStringList sent = Transfer_Requests();
    const QStringList head = {Read(Status),           Read(Status), Read(Status), W(automatic), Write(Volatile, 0),
                              Read(Status),           Read(Status), Write(P(init).Address, 2220),
                              Write(NonVolatile, 0)};
    ASSERT_GE(sent.size(), head.size() + 3 + 3);
    EXPECT_EQ(sent.mid(0, head.size()), head);
    EXPECT_EQ(sent.mid(head.size(), 3), Auto_Off());
    EXPECT_EQ(sent.mid(sent.size() - 3), QStringList{W(automatic)} + Enters());
    // every writable parameter, in index order
    QStringList written;
    for (const QString &line : sent.mid(head.size() + 3, sent.size() - head.size() - 6))
        if (!line.startsWith(QStringLiteral("10 %1").arg(Volatile, 4, 16, QLatin1Char('0')).toUpper()))
            written << line;
    EXPECT_GT(written.size(), 100);
    EXPECT_TRUE(written.contains(W(run)));
    EXPECT_TRUE(written.contains(W(locked)));
    EXPECT_FALSE(written.contains(W(automatic)));
}
