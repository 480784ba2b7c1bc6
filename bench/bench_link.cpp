// Single-register reads against one Modbus server (libmodbus, a program of
// the tests): the link engine and libmodbus's own client side by side, over
// a socat pty pair (RTU) and over loopback TCP. Transactions per second are
// the items per second; CPU per read is the main thread's, where the engine
// runs with its waits. Transmission delays are 0; the response limits stay
// as configured (they are deadlines, not pauses).

#include "BenchSupport.h"
#include "LinkEngine.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <modbus/modbus.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Reads = 1000;
constexpr int Address = 0x1F;

// A program of the run, started without the event loop watching it (the
// engine's loop must not carry the peers' pipes), ended by SIGTERM.
struct Child {
    pid_t Pid = -1;
    FILE *Out = nullptr;

    explicit Child(const QStringList &args)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<QByteArray> bytes;
        for (const QString &a : args)
            bytes.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&Pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        Out = fdopen(fds[0], "r");
    }
    ~Child()
    {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            waitpid(Pid, nullptr, 0);
        }
        if (Out)
            fclose(Out);
    }
    QByteArray Line() const
    {
        char line[128] = {};
        return Out && fgets(line, sizeof line, Out) ? QByteArray(line).trimmed() : QByteArray();
    }
};

// The server and the pty pair, started once for the whole run and ended
// with it.
struct Peers {
    QTemporaryDir dir;
    QString A = dir.filePath(QStringLiteral("ttyA"));
    QString B = dir.filePath(QStringLiteral("ttyB"));
    quint16 Port = 0;
    bool Ok = false;
    std::unique_ptr<Child> socat, rtu, tcp;

    Peers()
    {
        socat = std::make_unique<Child>(QStringList{QStringLiteral("socat"), QStringLiteral("pty,raw,echo=0,link=") + A,
                                                    QStringLiteral("pty,raw,echo=0,link=") + B});
        for (int i = 0; i < 500 && !(QFile::exists(A) && QFile::exists(B)); ++i)
            QThread::msleep(10);
        rtu = std::make_unique<Child>(
            QStringList{QStringLiteral(K9_MODBUS_PEER), QStringLiteral("rtu"), B, QString::number(Address)});
        tcp = std::make_unique<Child>(QStringList{QStringLiteral(K9_MODBUS_PEER), QStringLiteral("tcp")});
        const bool rtuReady = rtu->Line() == "READY";
        const QByteArray line = tcp->Line();
        if (line.startsWith("PORT "))
            Port = static_cast<quint16>(line.mid(5).toUInt());
        Ok = rtuReady && Port != 0;
    }
    ~Peers()
    {
        tcp.reset();
        rtu.reset();
        socat.reset();
    }
};

Peers *g_peers = nullptr;

comm_setup_record Setup(int32_t medium)
{
    comm_setup_record c;
    Reset_Comm_Setup_Record(c);
    c.Medium = medium;
    c.Protocol = medium;
    c.DriveAddress = Address;
    if (medium == k9link::Medium_Serial) {
        c.PortDevice = g_peers->A;
        c.BaudIndex = 6;
        c.TxDelay = 0;
        c.RespDelay = 10;
    } else {
        c.RegisterOffset = -1;
        c.Station = 1;
        c.StationIP[1] = QStringLiteral("127.0.0.1");
        c.StationPort[1] = QString::number(g_peers->Port);
        c.TxDelayIP.fill(0);
        c.RespDelayIP.fill(10);
    }
    return c;
}

void Engine_Reads(benchmark::State &state, int32_t medium)
{
    if (!g_peers || !g_peers->Ok) {
        state.SkipWithError("peers did not start");
        return;
    }
    Link_Engine link;
    link.Active_Comm_Setup = Setup(medium);
    link.Set_Watchdog_Interval(Link_Engine::Watchdog_Interval_For(link.Active_Comm_Setup));
    link.Report = [](const QString &, int, int, const QString &) { return static_cast<int>(k9link::Result_Failed); };
    if (!link.Open_Link()) {
        state.SkipWithError("link did not open");
        return;
    }
    const comm_setup_record rec = link.Active_Comm_Setup;
    int failures = 0;
    for (auto _ : state) {
        uint16_t v = 0;
        if (!link.Read_Register(rec, 0x0020, v, QStringLiteral("Drive"), 1, true))
            ++failures;
        benchmark::DoNotOptimize(v);
    }
    link.Close_Link();
    state.SetItemsProcessed(state.iterations());
    state.counters["failures"] = failures;
}

void Libmodbus_Reads(benchmark::State &state, int32_t medium)
{
    if (!g_peers || !g_peers->Ok) {
        state.SkipWithError("peers did not start");
        return;
    }
    modbus_t *ctx = medium == k9link::Medium_Serial
                        ? modbus_new_rtu(g_peers->A.toLocal8Bit().constData(), 115200, 'N', 8, 1)
                        : modbus_new_tcp("127.0.0.1", g_peers->Port);
    if (!ctx || modbus_set_slave(ctx, Address) != 0 || modbus_connect(ctx) != 0) {
        state.SkipWithError("libmodbus client did not connect");
        if (ctx)
            modbus_free(ctx);
        return;
    }
    const int reg = medium == k9link::Medium_Serial ? 0x0020 : 0x001F;
    int failures = 0;
    for (auto _ : state) {
        uint16_t v = 0;
        if (modbus_read_registers(ctx, reg, 1, &v) != 1)
            ++failures;
        benchmark::DoNotOptimize(v);
    }
    modbus_close(ctx);
    modbus_free(ctx);
    state.SetItemsProcessed(state.iterations());
    state.counters["failures"] = failures;
}

void BM_Engine_Rtu(benchmark::State &state) { Engine_Reads(state, k9link::Medium_Serial); }
void BM_Libmodbus_Rtu(benchmark::State &state) { Libmodbus_Reads(state, k9link::Medium_Serial); }
void BM_Engine_Tcp(benchmark::State &state) { Engine_Reads(state, k9link::Medium_Ethernet); }
void BM_Libmodbus_Tcp(benchmark::State &state) { Libmodbus_Reads(state, k9link::Medium_Ethernet); }

} // namespace

BENCHMARK(BM_Engine_Rtu)->Iterations(Reads)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Libmodbus_Rtu)->Iterations(Reads)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Engine_Tcp)->Iterations(Reads)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Libmodbus_Tcp)->Iterations(Reads)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    std::unique_ptr<Peers> peers;
    const int rc = Run_Benchmarks(argc, argv, [&] {
        peers = std::make_unique<Peers>();
        g_peers = peers.get();
    });
    return rc;
}
