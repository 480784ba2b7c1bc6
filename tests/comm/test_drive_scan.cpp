// The drive identification scan against the fake drive (the libmodbus
// server serving the sample database's identity registers over a pty pair).

#include "DriveScan.h"
#include "LinkEngine.h"
#include "core/test_database_fixture.h"
#include "StatusProgress.h"
#include "link_peers.h"
#include "link_setups.h"

#include <gtest/gtest.h>

using namespace drive_scan;

TEST(DriveScanIds, CpuIdList)
{
    struct Case {
        const char *list;
        uint16_t value;
        bool match;
    };
    // "12a3," matches 123 but not 12, and "93 00;" matches 9300, so non-digit characters inside an
    // item are dropped rather than ending it. Empty items are skipped, and an empty list or one of
    // separators only matches nothing, not even 0.
    const Case cases[] = {
        {"1234,5678;", 1234, true}, {"1234,5678;", 5678, true}, {"1234,5678;", 1111, false},
        {",,1234;", 1234, true},    {"12a3,", 123, true},       {"12a3,", 12, false},
        {"9300,9301", 9301, true},  {"9301", 9301, true},       {"", 0, false},
        {"; ,", 0, false},          {"93 00;", 9300, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Check_cpu_id(c.value, QString::fromLatin1(c.list)), c.match) << c.list << " " << c.value;
}

namespace {

class DriveScan : public fixture::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Open_Built_Sample(status));
        ASSERT_EQ(Series_Count, 1);
        // Series_List is indexed from 1, and the fixture expects exactly one series.
        s = Series_List[1];
        // pty.B goes to the fake drive and pty.A to the link.
        ASSERT_TRUE(pty.Ready);
        // The drive's own answers: the sample series with its newest version,
        // first model, second control method and first initialization mode.
        const Inverter_Flash_Version_Rec *v = s->Versions[s->VersionCount];
        ASSERT_GE(s->ControlMethodCount, 2);
        ASSERT_GE(s->InitModeCount, 1);
        // The pairs are register and value in the order of the five identity reads; the recording
        // test expects the drive to see its reads in this same order.
        drive = {{s->InvMemoAdr, s->InvMemoKey},
                 {s->softwareversion_address, v->Version},
                 {s->Invmodel_address, v->Models[1]->kVAval},
                 {s->ctrlmethod_address, s->ControlMethods[2]->DataValue},
                 {s->Initmode_address, s->InitModes[1]->VerMin}};
    }
    // The fake drive's options: the drive's registers, some of them changed.
    QStringList Options(std::initializer_list<std::pair<int32_t, int32_t>> changed, QStringList extra = {}) const
    {
        QStringList o;
        for (auto [reg, value] : drive)
            o << "--set" << QStringLiteral("%1=%2").arg(reg).arg(value);
        // The changed pairs come after the base ones for the same registers; the verdict cases
        // expect the later --set to be the one that takes effect.
        for (auto [reg, value] : changed)
            o << "--set" << QStringLiteral("%1=%2").arg(reg).arg(value);
        return o + extra;
    }
    comm_setup_record Setup() const
    {
        comm_setup_record c;
        Reset_Comm_Setup_Record(c);
        // Medium and protocol 0 with a device path give a serial RTU link over pty.A. A zero
        // transmit delay and the test response delay keep each case short.
        c.Medium = c.Protocol = 0;
        c.PortDevice = pty.A;
        c.TxDelay = 0;
        c.RespDelay = Test_Response_Delay_Ms;
        c.Online = 1;
        return c;
    }
    THeadlessStatus status;
    const Drive_Series_Rec *s = nullptr;
    Pty_Pair pty;
    std::vector<std::pair<int32_t, int32_t>> drive;
};

} // namespace

TEST_F(DriveScan, ProjectFormVerdicts)
{
    struct Case {
        const char *what;
        QStringList options;
        bool online;
        bool result;
        QString message;
        Identity id;
    };
    const int32_t V = s->VersionCount;
    // The scan stops at the first unknown among series, version and model: it returns false,
    // leaves the later fields 0 and sets InitMode -1. An unknown control method or initialization
    // mode still returns true, but shows its message.
    const Case cases[] = {
        {"all found", Options({}), true, true, {}, {1, V, 1, 2, 1}},
        {"CPU id list", Options({{s->InvMemoAdr, 9301}}), true, true, {}, {1, V, 1, 2, 1}},
        {"another series", Options({{s->InvMemoAdr, 1234}}), true, false, No_Series, {0, 0, 0, 0, -1}},
        {"unknown version", Options({{s->softwareversion_address, 9999}}), true, false, No_Version, {1, 0, 0, 0, -1}},
        {"unknown model", Options({{s->Invmodel_address, 65000}}), true, false, No_Model, {1, V, 0, 0, -1}},
        {"unknown control method", Options({{s->ctrlmethod_address, 999}}), true, true, No_Control_Method,
         {1, V, 1, 0, 1}},
        {"unknown initialization mode", Options({{s->Initmode_address, 999}}), true, true, No_Init_Mode,
         {1, V, 1, 2, -1}},
        {"silent drive", Options({}, {"--silent"}), true, false, No_Series, {0, 0, 0, 0, -1}},
        {"busy drive", Options({}, {"--busy"}), true, false, No_Series, {0, 0, 0, 0, -1}},
        {"offline", Options({}), false, false, No_Series, {0, 0, 0, 0, -1}},
    };
    for (const Case &c : cases) {
        // Each case gets a new fake drive at address 0x1F with its own options; the previous one
        // ends with its loop pass.
        auto peer = Modbus_Peer::Rtu(pty.B, 0x1F, c.options);
        ASSERT_TRUE(peer->Ready) << c.what;
        Link_Engine link;
        QList<int> kinds;
        // Report stands in for the error dialog: it records the kind and returns 3, the Abort
        // result.
        link.Report = [&](const QString &, int, int kind, const QString &) {
            kinds << kind;
            return 3;
        };
        link.Active_Comm_Setup = Setup();
        link.Set_Watchdog_Interval(Link_Engine::Watchdog_Interval_For(Setup()));
        ASSERT_TRUE(link.Open_Link()) << c.what;
        // The link itself is opened online; the scan gets a copy of the record with Online taken
        // from the case, so "offline" is an open link with an offline record.
        comm_setup_record rec = link.Active_Comm_Setup;
        rec.Online = c.online ? 1 : 0;
        QStringList shown;
        Identity id;
        // Each message is recorded after its headline is checked; the messages are joined with '|'
        // and compared with the expected one, which is empty when none is shown.
        const bool result = Scan_Drive_Identity(link, rec, 0, id,
                                                [&](const QString &headline, const QString &text) {
                                                    EXPECT_EQ(headline, "Scan Drive Setup");
                                                    shown << text;
                                                });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(shown.join('|').toStdString(), c.message.toStdString()) << c.what;
        EXPECT_EQ(id.Series, c.id.Series) << c.what;
        EXPECT_EQ(id.Version, c.id.Version) << c.what;
        EXPECT_EQ(id.Model, c.id.Model) << c.what;
        EXPECT_EQ(id.ControlMethod, c.id.ControlMethod) << c.what;
        EXPECT_EQ(id.InitMode, c.id.InitMode) << c.what;
        // Only the offline scan shows the link error (kind 0); the reads never do.
        EXPECT_EQ(kinds, c.online ? QList<int>{} : QList<int>{0}) << c.what;
    }
}

TEST_F(DriveScan, OwnSeriesOnlyAndTheRecording)
{
    QTemporaryDir dir;
    const QString record = dir.filePath("record.txt");
    // With --record the fake drive writes each request it receives to the file, one per line.
    auto peer = Modbus_Peer::Rtu(pty.B, 0x1F, Options({}, {"--record", record}));
    ASSERT_TRUE(peer->Ready);
    Link_Engine link;
    link.Active_Comm_Setup = Setup();
    ASSERT_TRUE(link.Open_Link());
    Identity id;
    // This time no message callback is given, and the scan still finds series 1.
    EXPECT_TRUE(Scan_Drive_Identity(link, link.Active_Comm_Setup, 1, id, {}));
    EXPECT_EQ(id.Series, 1);
    // The drive saw the five identity reads in their order.
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(f.readAll()).split('\n', Qt::SkipEmptyParts);
    QStringList expected;
    for (auto [reg, value] : drive)
        expected << QStringLiteral("03 %1 0001").arg(reg, 4, 16, QLatin1Char('0')).toUpper();
    EXPECT_EQ(lines, expected);
}
