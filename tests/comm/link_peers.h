#pragma once
// Peers of the link tests: a socat pseudo-terminal pair, the libmodbus
// server, and raw peers (a pty end or a TCP server in this process) that
// answer each request with whatever bytes a test scripts. Each peer ends
// what it started.

#include "TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <functional>
#include <memory>
#include <termios.h>
#include <unistd.h>

// The bytes a request of this first part will have in all, or 0 while that
// is not known yet.
inline int Rtu_Request_Length(const QByteArray &b)
{
    if (b.size() < 2)
        return 0;
    switch (static_cast<uint8_t>(b[1])) {
    case 0x66: return 9; // the parameter stick's block request
    case 0x74: return 10;
    case 0x10: return 11;
    default: return 8;
    }
}

inline int Tcp_Request_Length(const QByteArray &b)
{
    return b.size() < 6 ? 0 : 6 + ((static_cast<uint8_t>(b[4]) << 8) | static_cast<uint8_t>(b[5]));
}

// Answers one complete request; an empty reply keeps silent.
using Peer_Script = std::function<QByteArray(const QByteArray &request)>;

class Pty_Pair {
public:
    Pty_Pair()
    {
        A = dir.filePath(QStringLiteral("ttyA"));
        B = dir.filePath(QStringLiteral("ttyB"));
        socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + A,
                                              QStringLiteral("pty,raw,echo=0,link=") + B});
        Ready = socat.waitForStarted(Test_Wait_Ms) &&
                Wait_Until([this] { return QFile::exists(A) && QFile::exists(B); });
    }
    ~Pty_Pair() { Stop(); }
    // Both ends go away, as a port unplugged does.
    void Stop()
    {
        if (socat.state() == QProcess::NotRunning)
            return;
        socat.terminate();
        if (!socat.waitForFinished(3000))
            socat.kill();
        socat.waitForFinished(1000);
    }
    QTemporaryDir dir;
    QString A, B;
    bool Ready = false;

private:
    QProcess socat;
};

// The requests a server started with --record FILE got, one a line.
inline QStringList Peer_Record(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The libmodbus server, on a pty end (RTU) or on 127.0.0.1 (TCP).
class Modbus_Peer {
public:
    // options: those of the server program (--set REG=VALUE, --record FILE,
    // --silent, --busy, --running, --fault, --delay MS, --mute-once REG,
    // --drop-after N, --gone-after N).
    static std::unique_ptr<Modbus_Peer> Rtu(const QString &device, int address, const QStringList &options = {})
    {
        auto p = std::unique_ptr<Modbus_Peer>(new Modbus_Peer);
        p->Start(QStringList{QStringLiteral("rtu"), device, QString::number(address)} + options);
        return p;
    }
    static std::unique_ptr<Modbus_Peer> Tcp(const QStringList &options = {})
    {
        auto p = std::unique_ptr<Modbus_Peer>(new Modbus_Peer);
        p->Start(QStringList{QStringLiteral("tcp")} + options);
        return p;
    }
    ~Modbus_Peer()
    {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(1000);
    }
    static uint16_t Initial(uint32_t reg) { return static_cast<uint16_t>((reg * 7 + 3) & 0xFFFF); }
    bool Ready = false;
    quint16 Port = 0;

private:
    Modbus_Peer() = default;
    void Start(const QStringList &args)
    {
        process.start(QStringLiteral(K9_MODBUS_PEER), args);
        if (!process.waitForStarted(Test_Wait_Ms) || !Wait_Until([this] { return process.canReadLine(); }))
            return;
        const QByteArray line = process.readLine().trimmed();
        if (line.startsWith("PORT "))
            Port = static_cast<quint16>(line.mid(5).toUInt());
        Ready = line == "READY" || Port != 0;
    }
    QProcess process;
};

// Raw peer on a pty end.
class Raw_Pty_Peer {
public:
    Raw_Pty_Peer(const QString &device, Peer_Script script) : script_(std::move(script))
    {
        fd_ = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0)
            return;
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Read(); });
    }
    ~Raw_Pty_Peer()
    {
        notifier_.reset();
        if (fd_ >= 0)
            ::close(fd_);
    }
    QList<QByteArray> Requests;
    // Writes bytes of the peer's own accord.
    bool Write(const QByteArray &bytes)
    {
        return ::write(fd_, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    }
    // Writes what the line takes now of bytes; the number written.
    qint64 Write_Some(const QByteArray &bytes)
    {
        const ssize_t n = ::write(fd_, bytes.constData(), static_cast<size_t>(bytes.size()));
        return n > 0 ? n : 0;
    }

private:
    void Read()
    {
        char chunk[512];
        ssize_t n;
        while ((n = ::read(fd_, chunk, sizeof chunk)) > 0)
            pending_.append(chunk, static_cast<int>(n));
        for (int len = Rtu_Request_Length(pending_); len > 0 && pending_.size() >= len;
             len = Rtu_Request_Length(pending_)) {
            const QByteArray request = pending_.left(len);
            pending_.remove(0, len);
            Requests << request;
            const QByteArray reply = script_(request);
            if (!reply.isEmpty() && ::write(fd_, reply.constData(), static_cast<size_t>(reply.size())) < 0)
                return;
        }
    }
    Peer_Script script_;
    int fd_ = -1;
    QByteArray pending_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Raw Modbus TCP peer on 127.0.0.1, a free port.
class Raw_Tcp_Peer {
public:
    explicit Raw_Tcp_Peer(Peer_Script script) : script_(std::move(script))
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { Read(s); });
            }
        });
    }
    quint16 Port() const { return server_.serverPort(); }
    QList<QByteArray> Requests;

private:
    void Read(QTcpSocket *s)
    {
        pending_ += s->readAll();
        for (int len = Tcp_Request_Length(pending_); len > 0 && pending_.size() >= len;
             len = Tcp_Request_Length(pending_)) {
            const QByteArray request = pending_.left(len);
            pending_.remove(0, len);
            Requests << request;
            const QByteArray reply = script_(request);
            if (!reply.isEmpty())
                s->write(reply);
        }
    }
    Peer_Script script_;
    QTcpServer server_;
    QByteArray pending_;
};
