// Read all, compare and the two write paths against the fake drive: the exact
// requests that reach the drive, the project values, and the questions.

#include "ParamValues.h"
#include "transfer_support.h"

TEST_F(TransferTest, ReadAllTakesTheDrivesValuesInTwoPasses)
{
    const int32_t b102 = Index_Of("b1-02"), h101 = Index_Of("H1-01");
    ASSERT_GT(b102, 0);
    ASSERT_GT(h101, b102);
    Drive_Prm_Array &d = *Drive_Slot(1);
    ASSERT_EQ(Set_Parameter_Value(1, d, h101, 3, false, false), 0);
    // A value beyond its maximum is not taken.
    const int32_t limited = Find([](const PRM_Rec &p, int32_t i) {
        return p.MaxVal.Committed < 0x7FFF && p.fixed_id == 0 && p.Constant != "b1-02" && p.Constant != "H1-01" && i > 0;
    });
    ASSERT_GT(limited, 0);
    const int32_t kept = P(limited).Value.Committed;
    Start_Drive({{P(b102).Address, 0}, {P(h101).Address, 0x40}, {P(limited).Address, P(limited).MaxVal.Committed + 1}});

    ASSERT_TRUE(transfer.Read_Drive_Parameters(1)) << notices.join('\n').toStdString();
    QStringList expected;
    for (int32_t i = 1; i <= d.ParameterCount; ++i)
        if (Parameter_Transfer::Readable(d, i))
            expected << Read(P(i).Address);
    EXPECT_EQ(Transfer_Requests(), expected);
    EXPECT_EQ(P(h101).Value.Committed, 0x40);
    // H1-01's script sets b1-02 to 1 in the first pass; the second pass puts
    // the drive's 0 back.
    EXPECT_EQ(P(b102).Value.Committed, 0);
    EXPECT_EQ(P(b102).ReadVal, 0);
    EXPECT_EQ(P(limited).Value.Committed, kept);
    EXPECT_EQ(progress.Maximum, expected.size());
    EXPECT_EQ(progress.Last, expected.size());
    EXPECT_FALSE(progress.Open);
    EXPECT_TRUE(reports.isEmpty()) << reports.join('\n').toStdString();
}

TEST_F(TransferTest, ReadOfAnotherVersionAsksFirst)
{
    Start_Drive({{s->softwareversion_address, s->Versions[1]->Version}});
    answers = {2}; // Cancel
    EXPECT_FALSE(transfer.Read_Drive_Parameters(1));
    EXPECT_EQ(Drive_Slot(1)->VersionIndex, s->VersionCount);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith("Drive configuration does not match. | The drive connected does not match"));
    EXPECT_TRUE(Transfer_Requests().isEmpty());
}

TEST_F(TransferTest, OfflineDriveIsNotScanned)
{
    Start_Drive();
    Drive_Slot(1)->CommSetup.Online = 0;
    const std::vector<Write_List_Item> list{{1, 0}};
    EXPECT_FALSE(transfer.Read_Drive_Parameters(1));
    EXPECT_FALSE(transfer.Compare_Drive_Parameters(1));
    EXPECT_FALSE(transfer.Write_Drive_Parameters(1, list));
    EXPECT_EQ(notices.size(), 3);
    EXPECT_EQ(notices.value(0).toStdString(),
              "Communication has not been established with the drive, click on communication setup to go online.");
    EXPECT_TRUE(Record_Lines().isEmpty());
}

TEST_F(TransferTest, CompareMarksDifferencesAndLeavesWorkingValues)
{
    Drive_Prm_Array &d = *Drive_Slot(1);
    const int32_t b101 = Index_Of("b1-01");
    const int32_t working = P(b101).Value.Committed;
    const int32_t other = working == 2 ? 3 : 2;
    Start_Drive({{P(b101).Address, other}});
    ASSERT_TRUE(transfer.Compare_Drive_Parameters(1));
    QStringList expected;
    for (int32_t i = 1; i <= d.ParameterCount; ++i)
        if (Parameter_Transfer::Readable(d, i))
            expected << Read(P(i).Address);
    EXPECT_EQ(Transfer_Requests(), expected);
    EXPECT_EQ(P(b101).Value.Committed, working);
    EXPECT_EQ(P(b101).CompareVal, other);
    EXPECT_EQ(P(b101).RowChanged, 1);
    EXPECT_FALSE(notices.contains(Parameter_Transfer::No_Differences));
    EXPECT_TRUE(transfer.Not_Compared.empty());
}

TEST_F(TransferTest, CompareOfAnotherModelRefuses)
{
    const Drive_Prm_Array &d = *Drive_Slot(1);
    Start_Drive({{s->Invmodel_address, s->Versions[d.VersionIndex]->Models[d.ModelIndex + 1]->kVAval}});
    EXPECT_FALSE(transfer.Compare_Drive_Parameters(1));
    EXPECT_TRUE(notices.value(0).startsWith("Drive parameters comparison function can only performed"));
    EXPECT_TRUE(Transfer_Requests().isEmpty());
}

// A read the user ignored gave no drive value: the parameter is reported as
// not compared rather than equal.
TEST_F(TransferTest, IgnoredReadIsNotCompared)
{
    Drive_Prm_Array &d = *Drive_Slot(1);
    const int32_t b101 = Index_Of("b1-01");
    const int32_t working = P(b101).Value.Committed;
    // A raw drive that answers everything as the fake drive would, but stays
    // silent for b1-01.
    peer.reset();
    const Drive_Prm_Array &dd = d;
    std::map<int, uint16_t> regs;
    const Inverter_Flash_Version_Rec *v = s->Versions[dd.VersionIndex];
    regs[s->InvMemoAdr] = static_cast<uint16_t>(s->InvMemoKey);
    regs[s->softwareversion_address] = static_cast<uint16_t>(v->Version);
    regs[s->Invmodel_address] = static_cast<uint16_t>(v->Models[dd.ModelIndex]->kVAval);
    regs[s->ctrlmethod_address] = static_cast<uint16_t>(s->ControlMethods[dd.ControlMethodIndex]->DataValue);
    regs[s->Initmode_address] = static_cast<uint16_t>(s->InitModes[dd.InitModeIndex]->VerMin);
    const int silentReg = P(b101).Address;
    Raw_Pty_Peer raw(pty.B, [&](const QByteArray &rq) -> QByteArray {
        const int reg = (static_cast<uint8_t>(rq[2]) << 8) | static_cast<uint8_t>(rq[3]);
        if (static_cast<uint8_t>(rq[1]) != 0x03 || reg == silentReg)
            return {};
        const uint16_t value = regs.count(reg) ? regs[reg] : static_cast<uint16_t>(working);
        uint8_t b[7] = {static_cast<uint8_t>(rq[0]), 0x03, 2, static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value & 0xFF), 0, 0};
        const uint16_t crc = k9link::Calc_CRC16(b, 5);
        b[5] = static_cast<uint8_t>(crc >> 8);
        b[6] = static_cast<uint8_t>(crc & 0xFF);
        return QByteArray(reinterpret_cast<const char *>(b), 7);
    });
    ASSERT_TRUE(link.Open_Link());
    report_answer = 2; // Ignore
    ASSERT_TRUE(transfer.Compare_Drive_Parameters(1));
    EXPECT_EQ(transfer.Not_Compared, std::vector<int32_t>{b101});
    EXPECT_FALSE(notices.contains(Parameter_Transfer::No_Differences));
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_TRUE(notices.last().contains("b1-01")) << notices.last().toStdString();
}

TEST_F(TransferTest, IsTransferableParameter)
{
    struct Case {
        int32_t fixedId;
        int16_t kva;
        bool mode0, mode1, mode2, mode3;
    };
    const Case cases[] = {
        {0, 0, true, true, true, true},  {6, 0, false, false, true, false}, {7, 0, false, false, true, false},
        {0, 1, false, false, true, true}, {0, 2, false, true, true, true},  {0, 4, false, true, true, false},
        {5, 8, true, true, true, true},
    };
    Drive_Prm_Array &d = *Drive_Slot(1);
    PRM_Rec &p = *d.Parameters[1];
    for (const Case &c : cases) {
        p.fixed_id = c.fixedId;
        p.KVADependent = c.kva;
        EXPECT_EQ(Parameter_Transfer::Is_Transferable_Parameter(d, 1, 0), c.mode0) << c.fixedId << " " << c.kva;
        EXPECT_EQ(Parameter_Transfer::Is_Transferable_Parameter(d, 1, 1), c.mode1) << c.fixedId << " " << c.kva;
        EXPECT_EQ(Parameter_Transfer::Is_Transferable_Parameter(d, 1, 2), c.mode2) << c.fixedId << " " << c.kva;
        EXPECT_EQ(Parameter_Transfer::Is_Transferable_Parameter(d, 1, 3), c.mode3) << c.fixedId << " " << c.kva;
    }
}

// The status word is read before the decision; a status the drive did not
// give is "not ready".
TEST_F(TransferTest, CheckDriveReadyReadsTheStatus)
{
    struct Case {
        const char *what;
        int status;
        int answer; // of the error dialog
        bool ready;
    };
    const Case cases[] = {
        {"ready", 0x0040, 3, true},
        {"not ready", 0x0000, 3, false},
        {"ready and running", 0x0041, 3, true},
    };
    for (const Case &c : cases) {
        asked.clear();
        Start_Drive({{0x0020, c.status}});
        MON_Rec *m = Drive_Slot(1)->Monitor(Drive_Slot(1)->StatusMonitor());
        ASSERT_NE(m, nullptr);
        m->RawValue = c.ready ? 0 : 0x40; // what an earlier read left says nothing
        report_answer = c.answer;
        EXPECT_EQ(transfer.Check_Drive_Ready(1, "K9300"), c.ready) << c.what;
        EXPECT_EQ(Record_Lines(), QStringList{Read(0x0020)}) << c.what;
        EXPECT_EQ(asked.size(), c.ready ? 0 : 1) << c.what;
        if (!c.ready) {
            EXPECT_TRUE(asked.value(0).startsWith("The K9300 is not ready! | Please check the digital operator"))
                << c.what;
        }
    }
    // A silent drive whose read the user ignores: the status is unknown.
    Start_Drive({}, {"--silent"});
    report_answer = 2;
    asked.clear();
    EXPECT_FALSE(transfer.Check_Drive_Ready(1, "K9300"));
    EXPECT_EQ(asked.size(), 1);
}

// The drive drops its Modbus TCP connection in the middle of a read of all
// parameters and is back at once: Retry in the error report dials again and
// the read goes on with the request that was lost, to the end.
TEST_F(TransferTest, RetryOverTcpDialsAgainAndResumes)
{
    ASSERT_NO_FATAL_FAILURE(Start_Tcp_Drive({"--drop-after", "40"}));
    report_answer = 0; // Retry
    ASSERT_TRUE(transfer.Read_Drive_Parameters(1)) << notices.join('\n').toStdString();
    EXPECT_FALSE(reports.isEmpty()) << "the lost connection was reported";
    const Drive_Prm_Array &d = *Drive_Slot(1);
    QStringList expected;
    for (int32_t i = 1; i <= d.ParameterCount; ++i)
        if (Parameter_Transfer::Readable(d, i))
            expected << Read(P(i).Address);
    EXPECT_EQ(Transfer_Requests(), expected) << "each parameter read once, none skipped";
    EXPECT_TRUE(link.Link_Open);
}

// The drive drops its Modbus TCP connection in the middle of a read of all
// parameters and refuses to be dialled again. Abort in "Data Transfer" while
// the link dials ends the read there, as aborted: no further dial and no
// question about the failed one, whether the user answered Retry to the lost
// reply or the option to ignore communication errors kept the questions back.
TEST_F(TransferTest, AbortStopsTheRedialOfADroppedDrive)
{
    const struct {
        const char *what;
        int lost, redial; // the answers to the lost reply and to a failed dial
    } cases[] = {{"Retry", k9link::Result_Send_Again, k9link::Result_Failed},
                 {"not shown", k9link::Result_Not_Shown, k9link::Result_Not_Shown}};
    QList<int> kinds;
    for (const auto &c : cases) {
        scans.clear();
        notices.clear();
        kinds.clear();
        ASSERT_NO_FATAL_FAILURE(Start_Tcp_Drive({"--gone-after", "40"}));
        link.Report = [&kinds, c](const QString &, int, int kind, const QString &) {
            kinds << kind;
            return kind == 7 ? c.redial : c.lost;
        };
        int dials = 0;
        const QMetaObject::Connection dialling =
            QObject::connect(&link, &Link_Engine::Status_Line, [&](const QString &line) {
                if (line.startsWith("Connecting to")) {
                    ++dials;
                    progress.Abort();
                }
            });
        EXPECT_FALSE(transfer.Read_Drive_Parameters(1)) << c.what;
        QObject::disconnect(dialling);
        EXPECT_EQ(dials, 1) << c.what;
        EXPECT_EQ(kinds, QList<int>{1}) << c.what << ": only the lost reply is reported";
        EXPECT_TRUE(notices.value(notices.size() - 1).startsWith(Parameter_Transfer::Read_Aborted))
            << c.what << ": " << notices.join('\n').toStdString();
        EXPECT_FALSE(progress.Open) << c.what;
        link.Close_Link();
    }
}

// One reply lost on the way over Modbus TCP, that of the drive's control
// method: a link failure, reported with Retry (then the compare goes on), or
// the user's Abort (then it stops there) - never an unsupported drive.
TEST_F(TransferTest, ALostIdentityReplyIsALinkFailureNotAnUnknownDrive)
{
    const struct {
        const char *what;
        int answer;
        bool compared;
    } cases[] = {{"Retry", 0, true}, {"Abort", 3, false}};
    for (const auto &c : cases) {
        scans.clear();
        reports.clear();
        notices.clear();
        ASSERT_NO_FATAL_FAILURE(Start_Tcp_Drive({"--mute-once", QString::number(s->ctrlmethod_address)}));
        report_answer = c.answer;
        EXPECT_EQ(transfer.Compare_Drive_Parameters(1), c.compared) << c.what;
        EXPECT_GE(reports.size(), 1) << c.what << ": " << reports.join('\n').toStdString();
        for (const QString &n : notices)
            EXPECT_FALSE(n.contains("not supported") || n.contains("can only performed"))
                << c.what << ": " << n.toStdString();
        EXPECT_EQ(scans.size(), 1u) << c.what << ": the drive's own series only";
        link.Close_Link();
    }
}
