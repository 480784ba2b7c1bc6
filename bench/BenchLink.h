#pragma once
// The link set-up the link benchmarks share: the tests' libmodbus server
// (the fake drive) on one end of a socat pty pair (RTU) or on loopback TCP,
// and the link record that reaches it with no transmission delay.

#include "DataModel.h"
#include "LinkFrames.h"
#include "link_setups.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A program of the run with its output on a pipe. Not watched by the event
// loop (the engine's waits must not carry the peers' pipes); ended by
// SIGTERM with its owner, and by the system when the benchmark itself dies.
class Bench_Child {
public:
    explicit Bench_Child(const QStringList &args)
    {
        std::vector<QByteArray> bytes;
        for (const QString &a : args)
            bytes.push_back(a.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const pid_t parent = getpid();
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        pid_ = pid;
        out_ = fdopen(fds[0], "r");
        if (!out_)
            close(fds[0]);
    }
    ~Bench_Child()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (out_)
            fclose(out_);
    }
    Bench_Child(const Bench_Child &) = delete;
    Bench_Child &operator=(const Bench_Child &) = delete;

    bool Started() const { return pid_ > 0; }
    // The next line of its output, empty at its end.
    QByteArray Line() const
    {
        char line[128] = {};
        return out_ && fgets(line, sizeof line, out_) ? QByteArray(line).trimmed() : QByteArray();
    }

private:
    pid_t pid_ = -1;
    FILE *out_ = nullptr;
};

// The fake drive at address Bench_Drive_Address: over RTU on the far end of
// a pty pair (Device is the near end), over TCP on 127.0.0.1:Port, or both.
// options go to every server (--set REG=VALUE, --record FILE).
class Bench_Peers {
public:
    static constexpr int Bench_Drive_Address = 0x1F;

    Bench_Peers(bool rtu, bool tcp, const QStringList &options = {})
    {
        bool ok = dir_.isValid();
        if (ok && rtu) {
            Device = dir_.filePath(QStringLiteral("ttyA"));
            const QString far = dir_.filePath(QStringLiteral("ttyB"));
            socat_ = std::make_unique<Bench_Child>(QStringList{QStringLiteral("socat"),
                                                               QStringLiteral("pty,raw,echo=0,link=") + Device,
                                                               QStringLiteral("pty,raw,echo=0,link=") + far});
            for (int i = 0; i < 500 && !(QFile::exists(Device) && QFile::exists(far)); ++i)
                QThread::msleep(10);
            rtu_ = std::make_unique<Bench_Child>(
                QStringList{QStringLiteral(K9_MODBUS_PEER), QStringLiteral("rtu"), far,
                            QString::number(Bench_Drive_Address)} +
                options);
            ok = rtu_->Line() == "READY";
        }
        if (ok && tcp) {
            tcp_ = std::make_unique<Bench_Child>(QStringList{QStringLiteral(K9_MODBUS_PEER), QStringLiteral("tcp")} +
                                                 options);
            const QByteArray line = tcp_->Line();
            if (line.startsWith("PORT "))
                Port = static_cast<quint16>(line.mid(5).toUInt());
            ok = Port != 0;
        }
        Ok = ok;
    }
    ~Bench_Peers()
    {
        // The servers before the pair they sit on.
        tcp_.reset();
        rtu_.reset();
        socat_.reset();
    }

    QString Device;
    quint16 Port = 0;
    bool Ok = false;

    // A record for the server of the medium, with no transmission delay and
    // a 10 ms response limit (a deadline, not a pause).
    comm_setup_record Setup(int32_t medium) const
    {
        if (medium != k9link::Medium_Serial) {
            comm_setup_record c = Tcp_Setup(Port);
            c.DriveAddress = Bench_Drive_Address;
            return c;
        }
        comm_setup_record c = Serial_Setup(Device);
        c.RespDelay = 10;
        return c;
    }

private:
    QTemporaryDir dir_;
    std::unique_ptr<Bench_Child> socat_, rtu_, tcp_;
};
