// Read all parameters of the sample drive from the fake drive (the tests'
// libmodbus server answering as the K9300), over a socat pty pair (RTU) and
// over loopback TCP, through the program's own transfer: the identity scan,
// one read per parameter and the two passes into the project. Items per
// second are parameters per second; the real time per iteration is the total
// time of one read of all. The counters give the time the same requests
// (the scan's and the parameters') would take on a serial line at 9600 and
// 115200 baud (8 data bits, no parity, one stop bit: 10 bits a byte), from
// their frame sizes and the silent interval that ends each frame.
//
// BM_Read_All_Rtu_Line stands for a real line at 115200 baud: the fake drive
// answers each request only after the time the request and its reply take
// on such a line (Line_Ms), and the link waits its usual transmission delay
// (Line_Tx_Delay_Ms) before every request. line_ratio is the real time of a
// read of all over that floor: the line's time and the delays of all its
// requests. The stand-in line costs some time of its own (the pty pair's
// relay, the fake drive's sleep running over): beside each read of all, out
// of the benchmark's time, libmodbus's client sends as many requests on the
// same line, each after the same delay slept to the nanosecond
// (line_reference_s), and line_ratio_to_reference is the read of all's time
// over it. Both ratios are medians of the ratios of the iterations.

#include "BenchLink.h"
#include "BenchSupport.h"
#include "LinkEngine.h"
#include "ParameterTransfer.h"

#include <QFile>
#include <QTemporaryDir>

#include <modbus/modbus.h>

#include <chrono>
#include <ctime>
#include <vector>

namespace {

// A request and its reply on a 115200 baud line, rounded up to the fake
// drive's whole milliseconds (Wire_Seconds(1, 115200) is 4.8 ms), and the
// transmission delay of a serial link as a new record has it.
constexpr int Line_Ms = 5;
constexpr int Line_Tx_Delay_Ms = 1;

class Quiet_Progress : public Transfer_Progress {
public:
    void Open_Status(int32_t, const QString &, bool) override {}
    void SetBar(int32_t) override {}
    void Close_Status() override {}
    bool Aborted() const override { return false; }
};

// Seconds that n single-register reads take on the wire at a baud rate: an
// RTU request of 8 bytes and a reply of 7, each frame followed by 3.5
// characters of silence (at least 1.75 ms above 19200 baud).
double Wire_Seconds(int n, double baud)
{
    const double character = 10.0 / baud;
    const double gap = baud > 19200 ? 0.00175 : 3.5 * character;
    return n * ((8 + 7) * character + 2 * gap);
}

// Seconds that libmodbus's client takes for `n` single-register reads on the
// line of `drive`, each after the link's transmission delay; 0 on failure.
double Line_Reference_Seconds(const Bench_Peers &drive, int n)
{
    modbus_t *ctx = modbus_new_rtu(drive.Device.toLocal8Bit().constData(), 115200, 'N', 8, 1);
    if (!ctx || modbus_set_slave(ctx, Bench_Peers::Bench_Drive_Address) != 0 || modbus_connect(ctx) != 0) {
        if (ctx)
            modbus_free(ctx);
        return 0;
    }
    const timespec delay{0, Line_Tx_Delay_Ms * 1000000L};
    int good = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        clock_nanosleep(CLOCK_MONOTONIC, 0, &delay, nullptr);
        uint16_t v = 0;
        good += modbus_read_registers(ctx, 0x0020, 1, &v) == 1 ? 1 : 0;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    modbus_close(ctx);
    modbus_free(ctx);
    return good == n ? took.count() : 0;
}

// The requests the fake drive has recorded so far.
int Recorded_Requests(const QString &record)
{
    QFile requests(record);
    return requests.open(QIODevice::ReadOnly) ? static_cast<int>(requests.readAll().count('\n')) : 0;
}

// rtu: over the pty pair, else over TCP; line: the pty pair as a 115200
// baud line (see above).
void Read_All(benchmark::State &state, bool rtu, bool line = false)
{
    TBenchDatabase db(Sample_Database(), QStringLiteral("transfer"), 0);
    if (!db.Ok() || !db.Ddb().Create_Drive_Data(1, false)) {
        state.SkipWithError("sample database did not load");
        return;
    }
    Drives.DriveCount = 1;
    Drive_Prm_Array &d = *Drive_Slot(1);
    const Drive_Series_Rec &s = *Series_List[1];
    const Inverter_Flash_Version_Rec &v = *s.Versions[d.VersionIndex];
    QStringList registers;
    for (auto [reg, value] : {std::pair<int32_t, int32_t>{s.InvMemoAdr, s.InvMemoKey},
                              {s.softwareversion_address, v.Version},
                              {s.Invmodel_address, v.Models[d.ModelIndex]->kVAval},
                              {s.ctrlmethod_address, s.ControlMethods[d.ControlMethodIndex]->DataValue},
                              {s.Initmode_address, s.InitModes[d.InitModeIndex]->VerMin}})
        // Modbus TCP numbers the registers from 0: the link sends one less.
        registers << QStringLiteral("--set") << QStringLiteral("%1=%2").arg(rtu ? reg : reg - 1).arg(value);
    QTemporaryDir recordDir;
    const QString record = recordDir.filePath(QStringLiteral("requests.txt"));
    registers << QStringLiteral("--record") << record;
    if (line)
        registers << QStringLiteral("--delay") << QString::number(Line_Ms);
    const Bench_Peers drive(rtu, !rtu, registers);
    if (!drive.Ok) {
        state.SkipWithError("fake drive did not start");
        return;
    }
    comm_setup_record &c = d.CommSetup;
    c = drive.Setup(rtu ? k9link::Medium_Serial : k9link::Medium_Ethernet);
    c.Online = 1;
    if (line)
        c.TxDelay = Line_Tx_Delay_Ms;
    Link_Engine link;
    link.Active_Comm_Setup = c;
    link.Set_Watchdog_Interval(Link_Engine::Watchdog_Interval_For(c));
    link.Report = [](const QString &, int, int, const QString &) { return static_cast<int>(k9link::Result_Failed); };
    if (!link.Open_Link()) {
        state.SkipWithError("link did not open");
        return;
    }
    Quiet_Progress progress;
    Parameter_Transfer transfer(link, progress);
    transfer.Scan = [&link](int32_t slot, bool current, drive_scan::Identity &id) {
        const Drive_Prm_Array *drive = Drive_Slot(slot);
        return drive_scan::Scan_Drive_Identity(link, drive->CommSetup, current ? drive->SeriesIndex : 0, id,
                                               [](const QString &, const QString &) {});
    };
    int parameters = 0;
    for (int32_t i = 1; i <= d.ParameterCount; ++i)
        parameters += Parameter_Transfer::Readable(d, i) ? 1 : 0;
    int failures = 0;
    int sent = 0;     // the link's requests
    int recorded = 0; // every request the drive saw
    std::vector<double> overFloor, references, overReference;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!transfer.Read_Drive_Parameters(1))
            ++failures;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!line)
            continue;
        // The reference: the link closed meanwhile, a port has one reader.
        state.PauseTiming();
        const int n = Recorded_Requests(record) - recorded;
        sent += n;
        link.Close_Link();
        const double reference = Line_Reference_Seconds(drive, n);
        recorded = Recorded_Requests(record);
        if (!link.Open_Link())
            ++failures;
        if (n > 0)
            overFloor.push_back(took.count() / (n * (Line_Ms + Line_Tx_Delay_Ms) / 1000.0));
        if (reference > 0) {
            references.push_back(reference);
            overReference.push_back(took.count() / reference);
        }
        state.ResumeTiming();
    }
    link.Close_Link();
    if (!line)
        sent = Recorded_Requests(record);
    state.SetItemsProcessed(state.iterations() * parameters);
    state.counters["requests_per_read_all"] = static_cast<double>(sent) / static_cast<double>(state.iterations());
    state.counters["parameters"] = parameters;
    state.counters["failures"] = failures;
    // The floor counts every request of a read of all: the identity scan's
    // as well as the parameters'.
    const int perReadAll = static_cast<int>(sent / std::max<int64_t>(state.iterations(), 1));
    state.counters["wire_9600_s"] = Wire_Seconds(perReadAll, 9600);
    state.counters["wire_115200_s"] = Wire_Seconds(perReadAll, 115200);
    if (line) {
        state.counters["line_floor_s"] = perReadAll * (Line_Ms + Line_Tx_Delay_Ms) / 1000.0;
        state.counters["line_ratio"] = Median(overFloor);
        state.counters["line_reference_s"] = Median(references);
        state.counters["line_ratio_to_reference"] = Median(overReference);
    }
}

void BM_Read_All_Rtu(benchmark::State &state) { Read_All(state, true); }
void BM_Read_All_Tcp(benchmark::State &state) { Read_All(state, false); }
void BM_Read_All_Rtu_Line(benchmark::State &state) { Read_All(state, true, true); }

} // namespace

BENCHMARK(BM_Read_All_Rtu)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_All_Tcp)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_All_Rtu_Line)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return Run_Benchmarks(argc, argv); }
