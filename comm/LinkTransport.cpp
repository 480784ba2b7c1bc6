#include "LinkTransport.h"

#include "CommSettings.h"
#include "CpUsb.h"
#include "DataModel.h"
#include "LinkWait.h"

#include <QSerialPort>
#include <QTcpSocket>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Writes a request: straight to the descriptor when nothing waits in the
// device's own buffer (a request is a few bytes and goes at once), else, or
// for what the descriptor did not take, through the device.
bool Write_Request(QIODevice *device, qintptr fd, bool socket, const uint8_t *data, int length)
{
    if (device->bytesToWrite() == 0 && fd >= 0) {
        const ssize_t n = socket ? ::send(static_cast<int>(fd), data, static_cast<size_t>(length), MSG_NOSIGNAL)
                                 : ::write(static_cast<int>(fd), data, static_cast<size_t>(length));
        if (n == length)
            return true;
        if (n > 0) {
            data += n;
            length -= static_cast<int>(n);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
    }
    if (device->write(reinterpret_cast<const char *>(data), length) != length)
        return false;
    return true;
}

} // namespace

bool Link_Transport::Wait_For(int count, int ms)
{
    return k9link::Pump_Until([this, count] { return Bytes_Waiting() >= count; }, ms,
                            {k9link::Wake_On(this, &Link_Transport::Data_Arrived)});
}

// --- Serial ----------------------------------------------------------------

Serial_Transport::Serial_Transport(QObject *parent) : Link_Transport(parent), port_(new QSerialPort(this))
{
    connect(port_, &QSerialPort::readyRead, this, &Link_Transport::Data_Arrived);
}

Serial_Transport::~Serial_Transport() = default;

QString Serial_Transport::Port_Device(const comm_setup_record &setup)
{
    if (!setup.PortDevice.isEmpty())
        return setup.PortDevice;
    return QStringLiteral("/dev/ttyS%1").arg(setup.ComPort);
}

int32_t Serial_Transport::Baud_Rate(int32_t baudIndex)
{
    static constexpr int32_t rates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return baudIndex >= 0 && baudIndex < 7 ? rates[baudIndex] : 9600;
}

bool Serial_Transport::Open(const comm_setup_record &setup)
{
    Close();
    port_->setPortName(Port_Device(setup));
    port_->setBaudRate(Baud_Rate(setup.BaudIndex));
    port_->setParity(setup.ParityIndex == 1   ? QSerialPort::OddParity
                     : setup.ParityIndex == 2 ? QSerialPort::EvenParity
                                              : QSerialPort::NoParity);
    port_->setDataBits(QSerialPort::Data8);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) {
        emit Status_Line(QStringLiteral("Error: ") + port_->errorString());
        return false;
    }
    return true;
}

void Serial_Transport::Close()
{
    if (!port_->isOpen())
        return;
    port_->clear(QSerialPort::AllDirections);
    port_->close();
}

bool Serial_Transport::Is_Open() const { return port_->isOpen(); }

void Serial_Transport::Discard_Input()
{
    if (!port_->isOpen())
        return;
    port_->readAll();
    port_->clear(QSerialPort::Input);
}

bool Serial_Transport::Send(const uint8_t *data, int length)
{
    if (!port_->isOpen())
        return false;
    if (!Write_Request(port_, port_->handle(), false, data, length))
        return false;
    if (port_->bytesToWrite() > 0)
        port_->flush();
    return true;
}

int Serial_Transport::Bytes_Waiting() const { return static_cast<int>(port_->bytesAvailable()); }

int Serial_Transport::Take(uint8_t *buffer, int capacity)
{
    const int n = static_cast<int>(port_->read(reinterpret_cast<char *>(buffer), capacity));
    port_->readAll(); // what does not fit is dropped
    return std::max(n, 0);
}

// --- Modbus TCP --------------------------------------------------------------

Tcp_Transport::Tcp_Transport(QObject *parent) : Link_Transport(parent), socket_(new QTcpSocket(this))
{
    connect(socket_, &QTcpSocket::readyRead, this, &Link_Transport::Data_Arrived);
    connect(socket_, &QTcpSocket::connected, this, [this] {
        emit Status_Line(QStringLiteral("Connected: ") + socket_->peerAddress().toString());
        emit Status_Line(QStringLiteral("Ready to send data."));
        emit Connect_Ended(false);
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        emit Status_Line((connecting_ ? QStringLiteral("Connection failed: ") : QStringLiteral("Error: ")) +
                         socket_->errorString());
        connect_failed_ = true;
        emit Connect_Ended(true);
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        emit Status_Line(QStringLiteral("Disconnected"));
        emit Dropped();
    });
}

Tcp_Transport::~Tcp_Transport()
{
    socket_->blockSignals(true);
}

QString Tcp_Transport::Station_Host(const comm_setup_record &setup)
{
    const int s = std::clamp(setup.Station, 0, 8);
    return setup.StationIP[s].trimmed();
}

quint16 Tcp_Transport::Station_Port(const comm_setup_record &setup)
{
    const int s = std::clamp(setup.Station, 0, 8);
    if (s == 0)
        return comm_range::Direct_Port;
    bool ok = false;
    const uint port = setup.StationPort[s].trimmed().toUInt(&ok);
    return ok && port <= 0xFFFF ? static_cast<quint16>(port) : 0;
}

bool Tcp_Transport::Open(const comm_setup_record &setup)
{
    socket_->abort();
    const int s = std::clamp(setup.Station, 0, 8);
    const QString host = Station_Host(setup);
    const quint16 port = Station_Port(setup);
    const QString name = s == 0 ? QString() : setup.StationNames[s];
    emit Status_Line(QStringLiteral("Connecting to %1 (IP:%2:%3)").arg(name, host).arg(port));
    connect_failed_ = false;
    connecting_ = true;
    socket_->connectToHost(host, port);
    const bool connected = k9link::Pump_Until(
        [this] { return socket_->state() == QAbstractSocket::ConnectedState || connect_failed_; }, Connect_Timeout_Ms,
        {k9link::Wake_On(this, &Link_Transport::Connect_Ended)});
    connecting_ = false;
    if (connected && socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return true;
    }
    socket_->abort();
    if (!connect_failed_)
        emit Status_Line(QStringLiteral("Timed out "));
    return false;
}

void Tcp_Transport::Close()
{
    if (socket_->state() == QAbstractSocket::UnconnectedState)
        return;
    // A close of our own is no drop by the peer.
    const QSignalBlocker quiet(socket_);
    socket_->abort();
}

bool Tcp_Transport::Is_Open() const { return socket_->state() == QAbstractSocket::ConnectedState; }

void Tcp_Transport::Discard_Input() { socket_->readAll(); }

bool Tcp_Transport::Send(const uint8_t *data, int length)
{
    if (!Is_Open())
        return false;
    if (!Write_Request(socket_, socket_->socketDescriptor(), true, data, length))
        return false;
    if (socket_->bytesToWrite() > 0)
        socket_->flush();
    return true;
}

int Tcp_Transport::Bytes_Waiting() const { return static_cast<int>(socket_->bytesAvailable()); }

int Tcp_Transport::Take(uint8_t *buffer, int capacity)
{
    const int n = static_cast<int>(socket_->read(reinterpret_cast<char *>(buffer), capacity));
    return std::max(n, 0);
}

// --- USB -----------------------------------------------------------------------

Usb_Transport::Usb_Transport(CpUsbDevice &device, QObject *parent) : Link_Transport(parent), device_(device) {}

bool Usb_Transport::Open(const comm_setup_record &)
{
    CpUsbOpen(device_);
    return device_.Open;
}

void Usb_Transport::Close() { CpUsbClose(device_); }

bool Usb_Transport::Is_Open() const { return device_.Open; }

bool Usb_Transport::Send(const uint8_t *data, int length)
{
    taken_ = false;
    return CpUsbSend(device_, data, length);
}

int Usb_Transport::Bytes_Waiting() const
{
    return taken_ || !device_.Reply_Finished ? 0 : static_cast<int>(device_.Received_Count);
}

int Usb_Transport::Take(uint8_t *buffer, int capacity)
{
    const QByteArray reply = CpUsbReceive(device_);
    taken_ = true;
    const int n = std::min<int>(static_cast<int>(reply.size()), capacity);
    std::copy_n(reinterpret_cast<const uint8_t *>(reply.constData()), n, buffer);
    return n;
}

bool Usb_Transport::Wait_For(int count, int ms) { return CpUsbWaitFor(device_, count, ms); }
