// The link engine against real peers: the libmodbus server over a pty pair
// and on loopback TCP, raw peers for odd replies, USB through a fake device.

#include "LinkEngine.h"
#include "LinkTransport.h"
#include "LinkWait.h"
#include "LazyLibrary.h"
#include "NetMedia.h"
#include "link_bytes.h"
#include "link_peers.h"
#include "link_setups.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSerialPort>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <deque>
#include <mutex>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace k9link;

namespace {

comm_setup_record Usb_Setup()
{
    comm_setup_record c;
    Reset_Comm_Setup_Record(c);
    c.Medium = Medium_Usb;
    c.Protocol = 2;
    c.UsbAddress = 0x05;
    c.RespDelay = Test_Response_Delay_Ms;
    return c;
}

// An engine on a record, with the error report answered from a list
// (Abort once the list is empty) and every report kept.
struct Engine {
    explicit Engine(const comm_setup_record &setup)
    {
        link.Active_Comm_Setup = setup;
        link.Set_Watchdog_Interval(Link_Engine::Watchdog_Interval_For(setup));
        link.Report = [this](const QString &message, int mode, int kind, const QString &detail) {
            Reports << message;
            Modes << mode;
            Kinds << kind;
            Details << detail;
            if (Answers.empty())
                return static_cast<int>(Result_Failed);
            const int a = Answers.front();
            Answers.pop_front();
            return a;
        };
    }
    Link_Engine link;
    std::deque<int> Answers;
    QStringList Reports, Details;
    QList<int> Modes, Kinds;
};

// Reads register 0x0020 (expecting `first`), writes with function 6
// (InverterType non-zero) and 16, and reads both values back.
void Expect_Read_Write_Read(Engine &e, uint16_t first)
{
    const comm_setup_record &rec = e.link.Active_Comm_Setup;
    uint16_t v = 0;
    EXPECT_TRUE(e.link.Read_Register(rec, 0x0020, v, "Drive", 3, true));
    EXPECT_EQ(v, first);
    EXPECT_TRUE(e.link.Write_Register(rec, 0x0201, 0xBEEF, "Drive", 3, 1));
    EXPECT_TRUE(e.link.Write_Register(rec, 0x0202, 0x0102, "Drive", 3, 0));
    EXPECT_TRUE(e.link.Read_Register(rec, 0x0201, v, "Drive", 3, true));
    EXPECT_EQ(v, 0xBEEF);
    EXPECT_TRUE(e.link.Read_Register(rec, 0x0202, v, "Drive", 3, true));
    EXPECT_EQ(v, 0x0102);
    EXPECT_TRUE(e.Reports.isEmpty()) << e.Reports.join('\n').toStdString();
}

} // namespace

TEST(LinkEngine, RtuAgainstModbusServer)
{
    Pty_Pair pty;
    ASSERT_TRUE(pty.Ready);
    auto peer = Modbus_Peer::Rtu(pty.B, 0x1F);
    ASSERT_TRUE(peer->Ready);
    Engine e(Serial_Setup(pty.A));
    ASSERT_TRUE(e.link.Open_Link());
    const comm_setup_record &rec = e.link.Active_Comm_Setup;
    uint16_t v = 0;

    Expect_Read_Write_Read(e, Modbus_Peer::Initial(0x20));
    EXPECT_EQ(e.link.Consecutive_Failures, 0);
    EXPECT_FALSE(e.link.Link_Busy);

    e.link.Close_Link();
    EXPECT_FALSE(e.link.Read_Register(rec, 0x0020, v, "Drive", 3, true));
    EXPECT_TRUE(e.Reports.isEmpty()); // a send on a closed link reports nothing
}

TEST(LinkEngine, TcpAgainstModbusServer)
{
    auto peer = Modbus_Peer::Tcp();
    ASSERT_TRUE(peer->Ready);
    Engine e(Tcp_Setup(peer->Port));
    ASSERT_TRUE(e.link.Open_Link());
    Expect_Read_Write_Read(e, Modbus_Peer::Initial(0x1F)); // register 0x0020 is sent as 0x001F
}

// A transaction sleeps on the line's descriptor, for its reply as for the
// delay before its request, instead of in rounds of the event loop: those
// wake late and cost more than the transaction on a busy machine. The event
// loop still runs between (at most every Event_Pass_Ms), without sleeping.
TEST(LinkEngine, TransactionsSleepOnTheDescriptorNotInTheEventLoop)
{
    Pty_Pair pty;
    ASSERT_TRUE(pty.Ready);
    auto rtu = Modbus_Peer::Rtu(pty.B, 0x1F);
    ASSERT_TRUE(rtu->Ready);
    auto tcp = Modbus_Peer::Tcp();
    ASSERT_TRUE(tcp->Ready);
    comm_setup_record serial = Serial_Setup(pty.A);
    serial.TxDelay = 1;
    comm_setup_record ethernet = Tcp_Setup(tcp->Port);
    ethernet.TxDelayIP.fill(1);
    const struct {
        const char *name;
        comm_setup_record setup;
    } cases[] = {{"RTU", serial}, {"TCP", ethernet}};
    constexpr int Reads = 100;
    for (const auto &c : cases) {
        Engine e(c.setup);
        ASSERT_TRUE(e.link.Open_Link()) << c.name;
        int sleeps = 0;
        const QMetaObject::Connection counting = QObject::connect(
            QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&sleeps] { ++sleeps; });
        int good = 0;
        for (int i = 0; i < Reads; ++i) {
            uint16_t v = 0;
            good += e.link.Read_Register(e.link.Active_Comm_Setup, 0x0020, v, "Drive", 3, true) ? 1 : 0;
        }
        QObject::disconnect(counting);
        EXPECT_EQ(good, Reads) << c.name;
        EXPECT_LT(sleeps, Reads / 4) << c.name << ": the event loop slept " << sleeps << " times";
        e.link.Close_Link();
    }
}

TEST(LinkEngine, TcpConnectFailsWithNetworkKind)
{
    quint16 port;
    {
        QTcpServer probe; // a port that was free a moment ago and is closed now
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    Engine e(Tcp_Setup(port));
    EXPECT_FALSE(e.link.Open_Link());
    EXPECT_EQ(e.link.Last_Link_Error, 3);
    EXPECT_FALSE(e.link.Link_Open);
    EXPECT_TRUE(e.link.Status_Lines.first().startsWith("Connecting to Drive 1 (IP:127.0.0.1:"));
    // The status list says why, as the connect's failure.
    ASSERT_EQ(e.link.Status_Lines.size(), 2) << e.link.Status_Lines.join(" | ").toStdString();
    EXPECT_TRUE(e.link.Status_Lines[1].startsWith("Connection failed: ")) << e.link.Status_Lines[1].toStdString();
    // Shown as the network kind with Abort only.
    e.link.Show_Link_Error();
    EXPECT_EQ(e.Reports, QStringList{QString()});
    EXPECT_EQ(e.Modes, QList<int>{-1});
    EXPECT_EQ(e.Kinds, QList<int>{3});
    // The direct connection goes to port 502 whatever its port field says.
    comm_setup_record direct = Tcp_Setup(port);
    direct.Station = 0;
    direct.StationIP[0] = QStringLiteral("127.0.0.1");
    EXPECT_EQ(Tcp_Transport::Station_Port(direct), 502);
}

// Without the module that holds the network and serial port libraries the
// link and the port list say why, and nothing else fails.
TEST(LinkEngine, MediaWithoutTheirModuleSayWhy)
{
    const k9lazy::TLibrary saved = k9net::Module;
    k9net::Module = {"k9300sim-no-such-module.so", "the network and serial port module", true};
    const auto restore = qScopeGuard([&] { k9net::Module = saved; });
    const QString why = "The network and serial port module";
    {
        Engine e(Tcp_Setup(502));
        EXPECT_FALSE(e.link.Open_Link());
        EXPECT_EQ(e.link.Last_Link_Error, 3);
        ASSERT_EQ(e.link.Status_Lines.size(), 2) << e.link.Status_Lines.join(" | ").toStdString();
        EXPECT_TRUE(e.link.Status_Lines[0].startsWith("Connecting to Drive 1 (IP:127.0.0.1:"));
        EXPECT_TRUE(e.link.Status_Lines[1].startsWith("Connection failed: " + why))
            << e.link.Status_Lines[1].toStdString();
    }
    {
        Engine e(Serial_Setup(QStringLiteral("/dev/null")));
        EXPECT_FALSE(e.link.Open_Link());
        EXPECT_FALSE(e.link.Link_Open);
        EXPECT_TRUE(e.link.Status_Lines.join('\n').contains("Error: " + why)) << e.link.Status_Lines.join(" | ").toStdString();
    }
    EXPECT_TRUE(k9net::Serial_Ports().isEmpty());
}

namespace {

// Scripted raw replies on a pty: each row answers a function 3 read of
// register 0x0020 (or a 32-bit read) its own way.
struct Odd_Case {
    const char *what;
    Peer_Script script;
    bool read32;
    bool good;
    uint32_t value;
    QString message;
    int kind;
};

QByteArray Good_Reply(const QByteArray &rq)
{
    return Byte_At(rq, 1) == 0x74 ? Rtu_Read32_Reply(rq, 0xCAFE0042) : Rtu_Read_Reply(rq, 0x0815);
}

} // namespace

TEST(LinkEngine, RtuOddReplies)
{
    Pty_Pair pty;
    ASSERT_TRUE(pty.Ready);
    const auto corrupt = [](int pos) {
        return [pos](const QByteArray &rq) {
            QByteArray r = Good_Reply(rq);
            r[pos] = static_cast<char>(r[pos] ^ 0x01);
            return r;
        };
    };
    const Odd_Case cases[] = {
        {"read", Good_Reply, false, true, 0x0815, {}, 0},
        {"read32", Good_Reply, true, true, 0xCAFE0042, {}, 0},
        {"silent", [](const QByteArray &) { return QByteArray(); }, false, false, 0,
         "Timeout: No message received from the Drive!", 1},
        {"partial", [](const QByteArray &rq) { return Good_Reply(rq).left(5); }, false, false, 0,
         "Not enough data received from the Drive!", 2},
        {"exception", [](const QByteArray &rq) { return Rtu({Byte_At(rq, 0), 0x83, 0x02}); }, false, false, 0,
         "Not enough data received from the Drive!", 2},
        {"address", corrupt(0), false, false, 0, "Drive serial communication address returned does not match!", 2},
        {"function", corrupt(1), false, false, 0, "Function number returned does not match!", 2},
        {"byte count", corrupt(2), true, false, 0, "Number of Bytes Received does not match!", 2},
        {"crc", corrupt(6), false, false, 0, "Received CRC does not match!", 2},
    };
    for (const Odd_Case &c : cases) {
        Raw_Pty_Peer peer(pty.B, c.script);
        // The silent row waits the tests' response delay out once.
        const comm_setup_record setup = Serial_Setup(pty.A);
        Engine e(setup);
        ASSERT_TRUE(e.link.Open_Link()) << c.what;
        uint32_t v32 = 0;
        uint16_t v = 0;
        const bool ok = c.read32 ? e.link.Read_Register32(setup, 0x0020, v32, "Drive", 1, true)
                                 : e.link.Read_Register(setup, 0x0020, v, "Drive", 1, true);
        EXPECT_EQ(ok, c.good) << c.what;
        EXPECT_EQ(c.read32 ? v32 : v, c.value) << c.what;
        (void)Wait_Until([&] { return !peer.Requests.isEmpty(); }); // a silent peer's may still be on its way
        EXPECT_EQ(peer.Requests.size(), 1) << c.what;
        EXPECT_EQ(e.Reports.value(0), c.message) << c.what;
        if (!c.good) {
            EXPECT_EQ(e.Kinds.value(0), c.kind) << c.what;
            EXPECT_EQ(e.Modes.value(0), 5) << c.what;
            EXPECT_TRUE(e.Details.value(0).startsWith("-> Addr: 1F,FC: ")) << c.what;
        }
    }
}

TEST(LinkEngine, EchoSkipsTheRequestOfTheTransactionRecord)
{
    Pty_Pair pty;
    ASSERT_TRUE(pty.Ready);
    // The line returns every request ahead of the reply.
    Raw_Pty_Peer peer(pty.B, [](const QByteArray &rq) {
        return rq + (Byte_At(rq, 1) == 0x03 ? Rtu_Read_Reply(rq, 0x0815) : Rtu_Write_Reply(rq));
    });
    Engine e(Serial_Setup(pty.A)); // the active settings have no echo
    ASSERT_TRUE(e.link.Open_Link());
    comm_setup_record echoing = e.link.Active_Comm_Setup;
    echoing.Echo = 1;
    uint16_t v = 0;
    EXPECT_TRUE(e.link.Read_Register(echoing, 0x0020, v, "Drive", 1, true));
    EXPECT_EQ(v, 0x0815);
    EXPECT_TRUE(e.link.Write_Register(echoing, 0x0100, 0x0001, "Drive", 1, 0)); // 11-byte request
    EXPECT_TRUE(e.link.Write_Register(echoing, 0x0100, 0x0001, "Drive", 1, 1)); // 8-byte request
    EXPECT_TRUE(e.Reports.isEmpty()) << e.Reports.join('\n').toStdString();
}

TEST(LinkEngine, LateRtuReplyIsNotTakenByTheNextRead)
{
    Pty_Pair pty;
    ASSERT_TRUE(pty.Ready);
    int n = 0;
    QByteArray first;
    Raw_Pty_Peer peer(pty.B, [&](const QByteArray &rq) {
        if (n++ == 0) {
            first = rq;
            return QByteArray(); // answered late, below
        }
        return Rtu_Read_Reply(rq, static_cast<uint16_t>(Word_At(rq, 2)));
    });
    const comm_setup_record setup = Serial_Setup(pty.A);
    Engine e(setup);
    ASSERT_TRUE(e.link.Open_Link());
    uint16_t v = 0;
    EXPECT_FALSE(e.link.Read_Register(setup, 0x0020, v, "Drive", 0, true));
    const QByteArray late = Rtu_Read_Reply(first, 0xDEAD);
    ASSERT_TRUE(peer.Write(late));
    // The late reply has reached the link's line before the next read: it
    // waits in the line (the event loop does not run meanwhile), and the
    // link takes it in from there while no transaction runs.
    auto *serial = static_cast<Serial_Transport *>(e.link.Transport(Medium_Serial));
    const int line = static_cast<int>(qobject_cast<QSerialPort *>(serial->Port())->handle());
    int queued = 0;
    for (const QDeadlineTimer deadline(Test_Wait_Ms); queued < late.size() && !deadline.hasExpired();) {
        QThread::msleep(1);
        ASSERT_EQ(::ioctl(line, FIONREAD, &queued), 0);
    }
    ASSERT_GE(queued, late.size());
    QCoreApplication::processEvents();
    EXPECT_TRUE(e.link.Read_Register(setup, 0x0021, v, "Drive", 1, true));
    EXPECT_EQ(v, 0x0021);
}

TEST(LinkWait, EndsOnTheEventOrAtTheDeadline)
{
    // Each case: the condition comes true after `after` ms (never if < 0),
    // the wait's deadline; the wait's result. A wait that ends on the event
    // ends long before its deadline, one that ends at the deadline not before
    // it.
    struct Case {
        int after;
        int deadline;
        bool result;
    };
    const Case cases[] = {{20, Test_Wait_Ms, true}, {-1, 50, false}, {0, 0, true}, {-1, 0, false}};
    for (const Case &c : cases) {
        bool done = false;
        QTimer flag;
        flag.setSingleShot(true);
        QObject::connect(&flag, &QTimer::timeout, [&] { done = true; });
        if (c.after > 0)
            flag.start(c.after);
        else if (c.after == 0)
            done = true;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(k9link::Pump_Until([&] { return done; }, c.deadline), c.result) << c.after << " " << c.deadline;
        const qint64 took = clock.elapsed();
        if (c.result)
            EXPECT_LT(took, Test_Wait_Ms / 2) << c.after;
        else
            EXPECT_GE(took, c.deadline - 1) << c.deadline;
    }
}

TEST(LinkWait, NestedWaitsKeepTheirOwnDeadlines)
{
    // A handler that runs during a wait waits itself: each wait ends on its
    // own terms.
    bool done = false;
    bool innerResult = true;
    qint64 innerTook = 0;
    QTimer::singleShot(10, [&] {
        QElapsedTimer clock;
        clock.start();
        innerResult = k9link::Pump_Until([] { return false; }, 30);
        innerTook = clock.elapsed();
    });
    QTimer::singleShot(100, [&] { done = true; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(k9link::Pump_Until([&] { return done; }, Test_Wait_Ms));
    EXPECT_LT(clock.elapsed(), Test_Wait_Ms / 2);
    EXPECT_FALSE(innerResult);
    EXPECT_GE(innerTook, 29);
    EXPECT_LT(innerTook, 100 * 30);
}

TEST(LinkWait, SignalOfAnotherThreadWakesTheWait)
{
    std::atomic<bool> done{false};
    QThread *worker = QThread::create([&] {
        QThread::msleep(20);
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    worker->start();
    EXPECT_TRUE(
        k9link::Pump_Until([&] { return done.load(); }, Test_Wait_Ms, {k9link::Wake_On(worker, &QThread::finished)}));
    EXPECT_LT(clock.elapsed(), Test_Wait_Ms / 2);
    worker->wait();
    delete worker;
}

TEST(LinkWait, WaitOnADescriptorEndsOnItsBytesOrAtTheDeadline)
{
    // A pipe stands for the line. Each case: bytes written after `after` ms
    // (none if < 0), the write end closed first (a line that hung up), a
    // timer that ends the condition after `timer` ms (none if < 0), the
    // deadline; the wait's result. A wait that ends on the bytes or the timer
    // ends long before its deadline, one that ends at the deadline not before
    // it.
    struct Case {
        const char *what;
        int after;
        bool hangUp;
        int timer;
        int deadline;
        bool result;
    };
    const Case cases[] = {
        {"bytes", 20, false, -1, Test_Wait_Ms, true},
        {"bytes at once", 0, false, -1, Test_Wait_Ms, true},
        {"silent", -1, false, -1, 50, false},
        {"no deadline left", -1, false, -1, 0, false},
        {"timer", -1, false, 20, Test_Wait_Ms, true},
        {"hung up", -1, true, -1, 50, false},
        {"hung up, timer", -1, true, 20, Test_Wait_Ms, true},
    };
    for (const Case &c : cases) {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
        if (c.hangUp)
            ::close(fds[1]);
        int got = 0;
        int reads = 0;
        const auto read = [&] {
            ++reads;
            char b[16];
            const ssize_t n = ::read(fds[0], b, sizeof b);
            got += n > 0 ? static_cast<int>(n) : 0;
            return n > 0;
        };
        bool timedOut = false;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] { timedOut = true; });
        if (c.timer >= 0)
            timer.start(c.timer);
        if (c.after == 0) {
            ASSERT_EQ(::write(fds[1], "ab", 2), 2);
        }
        std::unique_ptr<QThread> writer;
        if (c.after > 0) {
            writer.reset(QThread::create([&] {
                QThread::msleep(static_cast<unsigned long>(c.after));
                EXPECT_EQ(::write(fds[1], "ab", 2), 2);
            }));
            writer->start();
        }
        QElapsedTimer clock;
        clock.start();
        const bool result = k9link::Wait_Readable(fds[0], read, [&] { return got >= 2 || timedOut; }, c.deadline);
        const qint64 took = clock.elapsed();
        EXPECT_EQ(result, c.result) << c.what;
        if (c.result) {
            EXPECT_LT(took, Test_Wait_Ms / 2) << c.what;
        } else {
            EXPECT_GE(took, c.deadline - 1) << c.what;
        }
        // A hung-up line is not read over and over until the deadline.
        if (c.hangUp) {
            EXPECT_LT(reads, 10) << c.what;
        }
        if (writer)
            writer->wait();
        ::close(fds[0]);
        if (!c.hangUp)
            ::close(fds[1]);
    }
}

TEST(LinkEngine, IdleSerialLinkKeepsNoFloodOfInput)
{
    // A drive (or a noisy line) that keeps sending while no transaction
    // runs: what comes is dropped as it comes, not kept until the next one.
    Pty_Pair pty;
    ASSERT_TRUE(pty.Ready);
    Raw_Pty_Peer peer(pty.B, [](const QByteArray &rq) { return Rtu_Read_Reply(rq, 0x1234); });
    Engine e(Serial_Setup(pty.A));
    ASSERT_TRUE(e.link.Open_Link());
    const QIODevice *port = static_cast<Serial_Transport *>(e.link.Transport(Medium_Serial))->Port();
    const QByteArray noise(4096, '\x55');
    qint64 sent = 0;
    qint64 kept = 0;
    QElapsedTimer clock;
    clock.start();
    while (sent < 2 * 1024 * 1024 && clock.elapsed() < 20000) {
        sent += peer.Write_Some(noise);
        QCoreApplication::processEvents();
        kept = std::max(kept, port->bytesAvailable());
    }
    EXPECT_GE(sent, 2 * 1024 * 1024);
    EXPECT_LT(kept, 64 * 1024);
    // The flood over, the link works as before.
    QTest::qWait(20);
    uint16_t v = 0;
    EXPECT_TRUE(e.link.Read_Register(e.link.Active_Comm_Setup, 0x0020, v, "Drive", 3, true));
    EXPECT_EQ(v, 0x1234);
}

TEST(LinkEngine, TriesRetryIgnoreAbort)
{
    Pty_Pair pty;
    ASSERT_TRUE(pty.Ready);
    Raw_Pty_Peer silent(pty.B, [](const QByteArray &) { return QByteArray(); });
    struct Case {
        const char *what;
        bool write;
        int tries;
        bool report;
        std::deque<int> answers;
        bool ok;
        int sends;
        int reports;
        int failures; // Consecutive_Failures afterwards, from 0
        uint16_t value; // reads: from a caller's 1234
    };
    const int limit = Link_Engine::Suppressed_Repeat_Limit;
    const Case cases[] = {
        {"tries 0", false, 0, true, {}, false, 1, 0, 1, 0},
        {"tries 2, retry then abort", false, 2, true, {Result_Send_Again, Result_Failed}, false, 3, 2, 3, 0},
        {"read without report", false, 2, false, {}, false, 2, 0, 2, 0},
        {"read ignored keeps the caller's value", false, 2, true, {Result_Send_Again, Result_Ignored}, true, 3, 2,
         0, 1234},
        {"write ignored counts a failure", true, 1, true, {Result_Ignored}, true, 1, 1, 1, 0},
        {"write aborted", true, 2, true, {}, false, 2, 1, 2, 0},
        {"reports not shown end after the bound", false, 2, true, std::deque<int>(10, Result_Not_Shown), false,
         2 + limit, 1 + limit, 2, 0},
    };
    for (const Case &c : cases) {
        const int before = static_cast<int>(silent.Requests.size());
        comm_setup_record setup = Serial_Setup(pty.A);
        setup.RespDelay = 1;
        Engine e(setup);
        ASSERT_TRUE(e.link.Open_Link());
        e.Answers = c.answers;
        uint16_t v = 1234;
        const bool ok = c.write ? e.link.Write_Register(setup, 0x0100, 7, "Drive", c.tries, 1)
                                : e.link.Read_Register(setup, 0x0020, v, "Drive", c.tries, c.report);
        EXPECT_EQ(ok, c.ok) << c.what;
        // The last request may still be on its way to the peer.
        (void)Wait_Until([&] { return silent.Requests.size() - before >= c.sends; });
        EXPECT_EQ(silent.Requests.size() - before, c.sends) << c.what;
        EXPECT_EQ(e.Reports.size(), c.reports) << c.what;
        EXPECT_EQ(e.link.Consecutive_Failures, c.failures) << c.what;
        if (!c.write) {
            EXPECT_EQ(v, c.value) << c.what;
        }
        for (const QString &m : e.Reports)
            EXPECT_EQ(m, "Timeout: No message received from the Drive!") << c.what;
        EXPECT_FALSE(e.link.Link_Busy) << c.what;
    }
}

namespace {

// A medium as it is, noting how long each wait for a reply may last: what a
// transaction asks of its watchdog, whatever a loaded machine makes of it.
class Noting_Transport : public Link_Transport {
public:
    explicit Noting_Transport(std::unique_ptr<Link_Transport> medium) : medium_(std::move(medium))
    {
        medium_->Set_Data_Handler([this] { Data_Arrived(); });
        connect(medium_.get(), &Link_Transport::Status_Line, this, &Link_Transport::Status_Line);
        connect(medium_.get(), &Link_Transport::Dropped, this, &Link_Transport::Dropped);
    }
    Medium_Framing Framing() const override { return medium_->Framing(); }
    bool Open(const comm_setup_record &setup) override { return medium_->Open(setup); }
    void Close() override { medium_->Close(); }
    bool Is_Open() const override { return medium_->Is_Open(); }
    void Discard_Input() override { medium_->Discard_Input(); }
    bool Send(const uint8_t *data, int length) override { return medium_->Send(data, length); }
    int Bytes_Waiting() const override { return medium_->Bytes_Waiting(); }
    int Take(uint8_t *buffer, int capacity) override { return medium_->Take(buffer, capacity); }
    bool Wait_For(int count, int ms) override { return medium_->Wait_For(count, ms); }
    bool Wait_Until(Predicate_Ref done, int ms) override
    {
        Allowed_Ms += ms;
        return medium_->Wait_Until(done, ms);
    }
    qint64 Allowed_Ms = 0;

private:
    std::unique_ptr<Link_Transport> medium_;
};

} // namespace

// A drive that never answers holds a transaction for one watchdog period, on
// RTU as on TCP: the wait for the reply's first byte and the wait for its
// end share the period. The waits' limits are added up rather than timed, so
// that load can neither fake nor hide a second period; the transaction still
// waits the whole period out.
TEST(LinkEngine, SilentDriveTakesOneWatchdogPeriod)
{
    Pty_Pair pty;
    ASSERT_TRUE(pty.Ready);
    Raw_Pty_Peer rtu(pty.B, [](const QByteArray &) { return QByteArray(); });
    Raw_Tcp_Peer tcp([](const QByteArray &) { return QByteArray(); });
    comm_setup_record serial = Serial_Setup(pty.A);
    serial.RespDelay = 1; // the serial line's own wait before the check, kept short
    const struct {
        const char *name;
        comm_setup_record setup;
        std::function<std::unique_ptr<Link_Transport>()> medium;
    } cases[] = {{"RTU", serial, [] { return std::make_unique<Serial_Transport>(); }},
                 {"TCP", Tcp_Setup(tcp.Port()), [] { return std::make_unique<Tcp_Transport>(); }}};
    for (const auto &c : cases) {
        Engine e(c.setup);
        e.link.Set_Watchdog_Interval(Test_Response_Delay_Ms);
        const int period = 10 * e.link.Watchdog_Interval();
        auto noting = std::make_unique<Noting_Transport>(c.medium());
        const Noting_Transport &waits = *noting;
        e.link.Set_Transport(c.setup.Medium, std::move(noting));
        ASSERT_TRUE(e.link.Open_Link()) << c.name;
        QElapsedTimer clock;
        clock.start();
        uint16_t v = 0;
        EXPECT_FALSE(e.link.Read_Register(c.setup, 0x0020, v, "Drive", 1, true)) << c.name;
        EXPECT_GE(clock.elapsed(), period) << c.name;
        EXPECT_LE(waits.Allowed_Ms, period + period / 2) << c.name << ": one period, not two";
        EXPECT_EQ(e.Reports, QStringList{"Timeout: No message received from the Drive!"}) << c.name;
    }
}

TEST(LinkEngine, TcpOddReplies)
{
    int n = 0;
    Raw_Tcp_Peer peer([&](const QByteArray &rq) -> QByteArray {
        ++n;
        const uint16_t reg = static_cast<uint16_t>(Word_At(rq, 8));
        if (Byte_At(rq, 7) == 0x74)
            return Bytes({Byte_At(rq, 0), Byte_At(rq, 1), 0, 0, 0, 7, 0, 0x74, 4, 0x11, 0x22, 0x33, 0x44});
        if (reg == 0x0030 && n == 1) // a late reply to an earlier request comes first
            return Tcp_Read_Reply(Bytes({0, 0x29, 0, 0, 0, 6, 0}), 0xDEAD) + Tcp_Read_Reply(rq, 0x0030);
        if (reg == 0x0040)
            return QByteArray(1500, '\x55'); // far more than any reply
        return Tcp_Read_Reply(rq, reg);
    });
    Engine e(Tcp_Setup(peer.Port()));
    ASSERT_TRUE(e.link.Open_Link());
    const comm_setup_record &rec = e.link.Active_Comm_Setup;

    uint16_t v = 0;
    e.Answers = {Result_Send_Again};
    EXPECT_TRUE(e.link.Read_Register(rec, 0x0031, v, "Drive", 3, true));
    EXPECT_EQ(v, 0x0030);
    EXPECT_EQ(e.Reports, QStringList{"Transaction ID incorrect!"});
    EXPECT_EQ(peer.Requests.size(), 2);

    uint32_t v32 = 0;
    EXPECT_TRUE(e.link.Read_Register32(rec, 0x00010001, v32, "Drive", 1, true));
    EXPECT_EQ(v32, 0x11223344u);
    EXPECT_EQ(Word_At(peer.Requests.last(), 10), 0x0000); // register 0x00010000 on the wire

    // Register 0 has no number on a link with offset -1: nothing is sent.
    const auto sent = peer.Requests.size();
    v = 99;
    EXPECT_FALSE(e.link.Read_Register(rec, 0x0000, v, "Drive", 3, true));
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(e.link.Write_Register(rec, 0x0000, 1, "Drive", 3, 1));
    EXPECT_EQ(peer.Requests.size(), sent);
    EXPECT_EQ(e.link.Consecutive_Failures, 2);

    // A flood is cut at the buffer's end.
    e.Reports.clear();
    EXPECT_FALSE(e.link.Read_Register(rec, 0x0041, v, "Drive", 1, true));
    EXPECT_LE(e.link.Receive_Count, Receive_Capacity);
    EXPECT_TRUE(e.link.Data_Received);
    EXPECT_EQ(e.Reports.size(), 1);
}

TEST(LinkEngine, TcpDropClosesTheLink)
{
    auto peer = Modbus_Peer::Tcp();
    ASSERT_TRUE(peer->Ready);
    Engine e(Tcp_Setup(peer->Port));
    ASSERT_TRUE(e.link.Open_Link());
    peer.reset();
    EXPECT_TRUE(Wait_Until([&] { return !e.link.Link_Open; }));
    EXPECT_EQ(e.link.Last_Link_Error, 3);
    EXPECT_EQ(e.link.Active_Comm_Setup.Online, 0);
}

namespace {

// A USB device in memory: answers each request through a script, from the
// transfer thread, once `hold` (when set) lets it.
class Fake_Usb : public CpUsb_Backend {
public:
    explicit Fake_Usb(Peer_Script script) : script_(std::move(script)) {}
    bool Open() override { return present; }
    void Close() override {}
    bool Ready() override { return ready; }
    int Write(const uint8_t *data, int length, int) override
    {
        std::lock_guard<std::mutex> lock(m_);
        Requests << QByteArray(reinterpret_cast<const char *>(data), length);
        reply_ = script_(Requests.last());
        return length;
    }
    int Read(uint8_t *buffer, int capacity, int) override
    {
        QElapsedTimer held;
        held.start();
        while (hold && !hold() && held.elapsed() < Test_Wait_Ms)
            QThread::msleep(1);
        std::lock_guard<std::mutex> lock(m_);
        const int n = std::min<int>(static_cast<int>(reply_.size()), capacity);
        std::copy_n(reply_.constData(), n, reinterpret_cast<char *>(buffer));
        return n;
    }
    void Reset() override {}
    bool present = true;
    bool ready = true;
    std::function<bool()> hold; // called on the transfer thread
    QList<QByteArray> Requests;

private:
    Peer_Script script_;
    QByteArray reply_;
    std::mutex m_;
};

} // namespace

TEST(LinkEngine, UsbThroughTheTransportInterface)
{
    auto fake = std::make_unique<Fake_Usb>([](const QByteArray &rq) {
        if (Byte_At(rq, 0) != 0x05)
            return QByteArray();
        return Byte_At(rq, 1) == 0x03 ? Rtu_Read_Reply(rq, 0x4242) : Rtu_Write_Reply(rq);
    });
    Fake_Usb *usb = fake.get();
    Engine e(Usb_Setup());
    e.link.USB_Device.Backend = std::move(fake);

    // No drive on the bus: the open fails with the USB kind.
    EXPECT_FALSE(e.link.Open_Link());
    EXPECT_EQ(e.link.Last_Link_Error, 8);
    e.link.USB_Drive_Present = true;
    ASSERT_TRUE(e.link.Open_Link());
    const comm_setup_record &rec = e.link.Active_Comm_Setup;

    // The transfer runs beside the event loop, which goes on meanwhile: the
    // device answers once the loop has ticked five times.
    std::atomic<int> ticks{0};
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    usb->hold = [&ticks] { return ticks.load() >= 5; };
    uint16_t v = 0;
    EXPECT_TRUE(e.link.Read_Register(rec, 0x0020, v, "Drive", 1, true));
    EXPECT_EQ(v, 0x4242);
    EXPECT_GE(ticks, 5);
    usb->hold = nullptr;
    EXPECT_TRUE(e.link.Write_Register(rec, 0x0100, 3, "Drive", 1, 1));

    // The wrong address gets no answer: a timeout, reported.
    comm_setup_record other = rec;
    other.UsbAddress = 0x06;
    EXPECT_FALSE(e.link.Read_Register(other, 0x0020, v, "Drive", 1, true));
    EXPECT_EQ(e.Reports, QStringList{"Timeout: No message received from the Drive!"});

    // A device that is not ready gets nothing written; the send fails unreported.
    usb->ready = false;
    const auto sent = usb->Requests.size();
    EXPECT_FALSE(e.link.Read_Register(rec, 0x0020, v, "Drive", 1, true));
    EXPECT_EQ(usb->Requests.size(), sent);
    EXPECT_EQ(e.Reports.size(), 1);
}

TEST(LinkEngine, RecordsThatCannotReachATransaction)
{
    Engine e(Serial_Setup(QStringLiteral("/nonexistent/tty")));
    EXPECT_FALSE(e.link.Open_Link());
    EXPECT_EQ(e.link.Last_Link_Error, 1);
    comm_setup_record reset;
    Reset_Comm_Setup_Record(reset); // Medium -1
    comm_setup_record mismatched = Serial_Setup(QString());
    mismatched.Protocol = 1;
    for (const comm_setup_record &r : {reset, mismatched}) {
        uint16_t v = 5;
        EXPECT_FALSE(e.link.Read_Register(r, 0x20, v, "Drive", 3, true));
        EXPECT_FALSE(e.link.Link_Busy);
    }
    EXPECT_TRUE(e.Reports.isEmpty());
}

TEST(LinkEngine, StatusBitByPosition)
{
    struct Case {
        uint32_t status;
        int32_t position;
        int32_t bit;
    };
    // Position p names bit p - 1: the status monitor of the drives holds 1
    // for the running bit 0.
    const Case cases[] = {
        {0x0001, 1, 1}, {0x0040, 1, 0}, {0x0041, 1, 1}, {0x0002, 1, 0}, {0x0002, 2, 1}, {0x0001, 2, 0},
        {0x0040, 7, 1}, {0x8000, 16, 1}, {0x80000000u, 32, 1}, {0xFFFFFFFFu, 0, 0}, {0xFFFF, -1, 0},
        {0xFFFFFFFFu, 33, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Link_Engine::Status_Bit(c.status, c.position), c.bit) << c.status << " bit " << c.position;
}
