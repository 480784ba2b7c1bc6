#pragma once
// The fixture of the transfer tests: the sample drive in project slot 1,
// online on a pty, and a fake drive at the other end that answers as the
// same drive and records every request. The transfer's windows are answered
// by the test.

#include "DriveScan.h"
#include "LinkEngine.h"
#include "LinkFrames.h"
#include "ParameterTransfer.h"
#include "StatusProgress.h"
#include "core/test_database_fixture.h"
#include "fake_drive.h"
#include "link_peers.h"
#include "link_setups.h"

#include <QFile>
#include <QStringList>

#include <deque>

// The index of the parameter with this code in the drive; -1 none.
inline int32_t Index_Of(const Drive_Prm_Array &d, const QString &code)
{
    for (int32_t i = 1; i <= d.ParameterCount; ++i)
        if (d.Parameters[i]->Constant == code)
            return i;
    return -1;
}
inline int32_t Index_Of(const QString &code) { return Index_Of(*Drive_Slot(1), code); }

// The "Data Transfer" window without a window: counts its steps and says
// Abort once the bar has reached abortAt, or when the test presses Abort.
class Headless_Progress : public Transfer_Progress {
public:
    void Open_Status(int32_t maximum, const QString &text, bool) override
    {
        if (maximum > 0)
            Maximum = maximum;
        Text = text;
        Open = true;
        aborted_ = false;
    }
    void SetBar(int32_t count) override
    {
        Last = count;
        if (Abort_At > 0 && count >= Abort_At)
            aborted_ = true;
    }
    void Close_Status() override { Open = false; }
    bool Aborted() const override { return aborted_; }
    void Abort() { aborted_ = true; }
    int32_t Abort_At = 0;
    int32_t Maximum = 100;
    int32_t Last = 0;
    QString Text;
    bool Open = false;

private:
    bool aborted_ = false;
};

class TransferTest : public fixture::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Open_Built_Sample(status));
        s = Series_List[1];
        ASSERT_NE(s, nullptr);
        Select_Drive(s->VersionCount);
        ASSERT_TRUE(DDB->Create_Drive_Data(1, false));
        ASSERT_TRUE(pty.Ready);
        record = pty.dir.filePath(QStringLiteral("record.txt"));
        Drive_Prm_Array &d = *Drive_Slot(1);
        d.CommSetup = Setup();
        link.Report = [this](const QString &message, int, int kind, const QString &) {
            reports << QStringLiteral("%1:%2").arg(kind).arg(message);
            return report_answer;
        };
        link.Active_Comm_Setup = Setup();
        link.Set_Watchdog_Interval(Link_Engine::Watchdog_Interval_For(Setup()));
        transfer.Scan = [this](int32_t slot, bool current, drive_scan::Identity &id) {
            const qsizetype before = Record_Lines().size();
            const Drive_Prm_Array *drive = Drive_Slot(slot);
            const bool ok = drive_scan::Scan_Drive_Identity(link, drive->CommSetup, current ? drive->SeriesIndex : 0,
                                                            id, [this](const QString &, const QString &text) {
                                                                notices << text;
                                                            });
            scans.push_back({before, Record_Lines().size()});
            return ok;
        };
        transfer.Message_Box = [this](const QString &headline, const QString &text, int) {
            asked << headline + QStringLiteral(" | ") + text;
            if (answers.empty())
                return 2;
            const int a = answers.front();
            answers.pop_front();
            return a;
        };
        transfer.Notice = [this](Notice_Kind, const QString &text) { notices << text; };
        transfer.Choose_Initialization = [this](int32_t, uint16_t &value) {
            value = init_value;
            return init_value != 0;
        };
        transfer.Initialization_Step_Ms = 1;
    }
    void TearDown() override
    {
        // A failed test shows what the fake drive was asked and what the link
        // reported, so a reply that failed or came late can be told apart.
        if (HasFailure())
            ADD_FAILURE() << "the fake drive's record:\n"
                          << Record_Lines().join('\n').toStdString() << "\nthe link's reports:\n"
                          << reports.join('\n').toStdString();
        peer.reset();
        Set_Status_Window(nullptr);
        DatabaseTest::TearDown();
    }
    comm_setup_record Setup() const
    {
        comm_setup_record c;
        Reset_Comm_Setup_Record(c);
        c.Medium = c.Protocol = 0;
        c.PortDevice = pty.A;
        c.DriveAddress = 0x1F;
        c.TxDelay = 0;
        c.RespDelay = Test_Response_Delay_Ms;
        c.Online = 1;
        return c;
    }
    // The drive's identity registers as the project drive has them, a ready
    // and stopped status, and the given changes.
    QStringList Drive_Options(std::vector<std::pair<int32_t, int32_t>> changed = {}, QStringList extra = {}) const
    {
        const Drive_Prm_Array &d = *Drive_Slot(1);
        QStringList o = Fake_Drive_Options(*s, d.ModelIndex, d.ControlMethodIndex, d.InitModeIndex);
        o << QStringLiteral("--record") << record << QStringLiteral("--set") << QStringLiteral("0x0020=0x0040");
        for (auto [reg, value] : changed)
            o << QStringLiteral("--set") << QStringLiteral("%1=%2").arg(reg).arg(value);
        return o + extra;
    }
    void Start_Drive(std::vector<std::pair<int32_t, int32_t>> changed = {}, QStringList extra = {})
    {
        QFile::remove(record);
        peer = Modbus_Peer::Rtu(pty.B, 0x1F, Drive_Options(changed, extra));
        ASSERT_TRUE(peer->Ready);
        ASSERT_TRUE(link.Open_Link());
    }
    // The fake drive over Modbus TCP on 127.0.0.1 instead, with the same
    // register numbers on the wire (no offset), and the link open to it.
    void Start_Tcp_Drive(QStringList extra = {})
    {
        QFile::remove(record);
        peer = Modbus_Peer::Tcp(Drive_Options({}, extra));
        ASSERT_TRUE(peer->Ready);
        comm_setup_record c;
        Reset_Comm_Setup_Record(c);
        c.Medium = c.Protocol = 1;
        c.RegisterOffset = 0;
        c.Station = 1;
        c.StationIP[1] = QStringLiteral("127.0.0.1");
        c.StationPort[1] = QString::number(peer->Port);
        c.TxDelayIP.fill(0);
        c.RespDelayIP.fill(Test_Response_Delay_Ms);
        c.Online = 1;
        Drive_Slot(1)->CommSetup = c;
        link.Active_Comm_Setup = c;
        link.Set_Watchdog_Interval(Link_Engine::Watchdog_Interval_For(c));
        ASSERT_TRUE(link.Open_Link());
    }
    QStringList Record_Lines() const { return Peer_Record(record); }
    // What the transfer sent, without the identity scans.
    QStringList Transfer_Requests() const
    {
        const QStringList all = Record_Lines();
        QStringList out;
        for (qsizetype i = 0; i < all.size(); ++i) {
            bool inScan = false;
            for (auto [from, to] : scans)
                inScan = inScan || (i >= from && i < to);
            if (!inScan)
                out << all[i];
        }
        return out;
    }
public:
    static QString Rq(int fn, int reg, int value)
    {
        return QStringLiteral("%1 %2 %3")
            .arg(fn, 2, 16, QLatin1Char('0'))
            .arg(reg, 4, 16, QLatin1Char('0'))
            .arg(value & 0xFFFF, 4, 16, QLatin1Char('0'))
            .toUpper();
    }

protected:
    QString Write(int reg, int value) const { return Rq(0x10, reg, value); }
    QString Read(int reg) const { return Rq(0x03, reg, 1); }
    // The index of the first parameter of slot 1 that fits.
    int32_t Find(const std::function<bool(const PRM_Rec &, int32_t)> &fits) const
    {
        const Drive_Prm_Array &d = *Drive_Slot(1);
        for (int32_t i = 1; i <= d.ParameterCount; ++i)
            if (Parameter_Transfer::Readable(d, i) && fits(*d.Parameters[i], i))
                return i;
        return -1;
    }
    PRM_Rec &P(int32_t index) const { return *Drive_Slot(1)->Parameters[index]; }

    THeadlessStatus status;
    const Drive_Series_Rec *s = nullptr;
    Pty_Pair pty;
    QString record;
    std::unique_ptr<Modbus_Peer> peer;
    Link_Engine link;
    Headless_Progress progress;
    Parameter_Transfer transfer{link, progress};
    std::vector<std::pair<qsizetype, qsizetype>> scans;
    std::deque<int> answers;
    QStringList asked, notices, reports;
    int report_answer = 3;
    uint16_t init_value = 0;
};
