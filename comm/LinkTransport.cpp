/*
 * Moves request and reply bytes for a link over a serial port, a TCP socket or a USB device, all
 * behind one transport interface. For serial and TCP, Stream_Transport runs each transaction.
 * Discard_Input drops leftover input. Send writes the request and sets listening_, so bytes that
 * arrive are passed on through Data_Arrived. Take hands back the reply and stops listening.
 * Incoming bytes either wait in the device's own buffer, announced by readyRead, or are read
 * straight from the descriptor into read_ during a timed Wait_Until; Take empties read_ before the
 * device buffer. The USB kind forwards each step to the CpUsb functions.
 */
#include "LinkTransport.h"

#include "CommSettings.h"
#include "CpUsb.h"
#include "DataModel.h"
#include "LinkWait.h"
#include "NetMedia.h"

#include <QIODevice>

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
    // The device is bypassed only when its buffer is empty, because bytes already queued there
    // must leave before this request.
    if (device->bytesToWrite() == 0 && fd >= 0) {
        // On sockets, MSG_NOSIGNAL makes a closed peer give an error return instead of raising
        // SIGPIPE.
        const ssize_t n = socket ? ::send(static_cast<int>(fd), data, static_cast<size_t>(length), MSG_NOSIGNAL)
                                 : ::write(static_cast<int>(fd), data, static_cast<size_t>(length));
        if (n == length)
            return true;
        // On a partial write, only the tail the descriptor did not take goes to the device below;
        // for example, 8 bytes with 5 taken leave 3.
        if (n > 0) {
            data += n;
            length -= static_cast<int>(n);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            // A would-block or interrupted call is not a failure: the whole request then goes
            // through the device instead.
            return false;
        }
    }
    // The send fails if the device queues fewer than length bytes.
    if (device->write(reinterpret_cast<const char *>(data), length) != length)
        return false;
    return true;
}

} // namespace

bool Link_Transport::Wait_For(int count, int ms)
{
    // Bytes_Waiting is the kind's own count, so for streams it covers both read_ and the device
    // buffer.
    return Wait_Until([this, count] { return Bytes_Waiting() >= count; }, ms);
}

bool Link_Transport::Wait_Until(k9link::Predicate_Ref done, int ms)
{
    return k9link::Pump_Until(done, ms);
}

// --- Serial port and TCP socket ------------------------------------------------

Stream_Transport::Stream_Transport(bool socket, bool keepUnasked, QObject *parent)
    : Link_Transport(parent), socket_(socket), keep_unasked_(keepUnasked), read_(Read_Buffer_Limit)
{
}

void Stream_Transport::Set_Device(QIODevice *device)
{
    device_ = device;
    // From now on, each readyRead runs Ready_Read, which either passes the new bytes on or drops
    // them.
    connect(device_, &QIODevice::readyRead, this, &Stream_Transport::Ready_Read);
}

void Stream_Transport::Ready_Read()
{
    // With keep_unasked_ false (serial), bytes that arrive while no request is outstanding are
    // thrown away; TCP keeps them.
    if (!keep_unasked_ && !listening_) {
        Drop_Waiting();
        return;
    }
    Data_Arrived();
}

void Stream_Transport::Discard_Input()
{
    // A transaction starts here: what comes from now on is kept for its
    // reply, as before its request went out.
    read_count_ = 0;
    // Listening starts only on an open device; with none, the call just forgets read_.
    listening_ = device_ && device_->isOpen();
    if (!listening_)
        return;
    Drop_Waiting();
    // Drop_Waiting empties what the device has buffered, and Clear_Device_Input clears the layer
    // under it, which Serial_Transport hands to its port.
    Clear_Device_Input();
}

bool Stream_Transport::Send(const uint8_t *data, int length)
{
    if (!Is_Open())
        return false;
    if (!Write_Request(device_, Descriptor(), socket_, data, length))
        return false;
    // Bytes the descriptor did not take wait in the device's buffer, and Flush pushes them out
    // before the reply is awaited.
    if (device_->bytesToWrite() > 0)
        Flush();
    // From here on, arriving bytes count as the reply and are passed on.
    listening_ = true;
    return true;
}

void Stream_Transport::Drop_Waiting()
{
    if (!device_)
        return;
    if (const qint64 n = device_->bytesAvailable(); n > 0)
        device_->skip(n);
}

int Stream_Transport::Bytes_Waiting() const
{
    // Counts both the bytes already pulled into read_ and those still in the device's buffer,
    // since Take returns both.
    return read_count_ + (device_ ? static_cast<int>(device_->bytesAvailable()) : 0);
}

int Stream_Transport::Take(uint8_t *buffer, int capacity)
{
    // After Take no reply is expected, so later serial bytes are dropped as they arrive.
    listening_ = false;
    // Any bytes in read_ beyond capacity are lost, since read_count_ is cleared below; for
    // example, read_count_ 10 with capacity 8 copies 8 bytes and forgets 2.
    const int n = std::clamp(read_count_, 0, std::max(capacity, 0));
    std::copy_n(read_.data(), n, buffer);
    read_count_ = 0;
    // What the device holds came after; the rest is dropped there.
    qint64 m = 0;
    if (const qint64 waiting = device_ ? device_->bytesAvailable() : 0; waiting > 0) {
        // Device bytes follow those from read_; when n already fills the buffer, the read asks for
        // 0 bytes, m stays 0 and everything waiting is dropped. A failed read counts as 0.
        m = std::max<qint64>(device_->read(reinterpret_cast<char *>(buffer + n), std::max(capacity - n, 0)), 0);
        if (waiting > m)
            Drop_Waiting();
    }
    return n + static_cast<int>(m);
}

bool Stream_Transport::Read_In()
{
    const int before = read_count_;
    // Room is recomputed at each use because read_count_ grows between the two reads.
    const auto room = [this] { return static_cast<int>(Read_Buffer_Limit) - read_count_; };
    if (!device_)
        return false;
    // The device's own buffer is emptied first so bytes keep their order; only then is the
    // descriptor read past it.
    if (room() > 0 && device_->bytesAvailable() > 0)
        read_count_ += static_cast<int>(
            std::max<qint64>(device_->read(reinterpret_cast<char *>(read_.data() + read_count_), room()), 0));
    const int fd = static_cast<int>(Descriptor());
    if (fd >= 0 && room() > 0) {
        // An error or end of input leaves the count unchanged.
        const ssize_t n = ::read(fd, read_.data() + read_count_, static_cast<size_t>(room()));
        if (n > 0)
            read_count_ += static_cast<int>(n);
    }
    // True only when at least one byte was added, so a full read_ gives false.
    return read_count_ > before;
}

bool Stream_Transport::Wait_Until(k9link::Predicate_Ref done, int ms)
{
    // A negative time goes to the plain event-loop pump, without reading the descriptor directly.
    if (ms < 0)
        return Link_Transport::Wait_Until(done, ms);
    // Bytes read here while a serial link is not listening are thrown away at once, just as
    // Ready_Read would drop them.
    const auto read = [this] {
        if (!Read_In())
            return false;
        // Bytes read here arrive as those the device reads itself.
        if (keep_unasked_ || listening_)
            Data_Arrived();
        else
            read_count_ = 0;
        return true;
    };
    return k9link::Wait_Readable(static_cast<int>(Descriptor()), read, done, ms);
}

bool Stream_Transport::Wait_For(int count, int ms)
{
    const bool reached = Link_Transport::Wait_For(count, ms);
    // What comes after the wait is collected by no one.
    listening_ = false;
    return reached;
}

// --- Serial ----------------------------------------------------------------

Serial_Transport::Serial_Transport(QObject *parent) : Stream_Transport(false, false, parent) {}

Serial_Transport::~Serial_Transport() = default;

bool Serial_Transport::Make_Port(QString &error)
{
    // The port is made once and kept across Close and Open.
    if (port_)
        return true;
    const k9net::TMedia *media = k9net::Media(error);
    if (!media)
        return false;
    port_.reset(media->New_Serial_Port());
    // However long a transaction waits, the port keeps no more than this; the
    // rest waits in the driver until the next transaction drops it.
    port_->Set_Read_Buffer_Size(Read_Buffer_Limit);
    Set_Device(port_->Device());
    return true;
}

QIODevice *Serial_Transport::Port()
{
    QString error;
    // Any error text is discarded; a port that cannot be made gives nullptr.
    return Make_Port(error) ? port_->Device() : nullptr;
}

QString Serial_Transport::Port_Device(const comm_setup_record &setup)
{
    if (!setup.PortDevice.isEmpty())
        return setup.PortDevice;
    // With no device path set, the COM number picks the name; for example, ComPort 0 gives
    // /dev/ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(setup.ComPort);
}

int32_t Serial_Transport::Baud_Rate(int32_t baudIndex)
{
    static constexpr int32_t rates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
    // Index 3 gives 19200, while an index outside 0 to 6, such as 7 or -1, falls back to 9600.
    return baudIndex >= 0 && baudIndex < 7 ? rates[baudIndex] : 9600;
}

bool Serial_Transport::Open(const comm_setup_record &setup)
{
    // Closing first resets listening and read state even when reopening the same port.
    Close();
    QString error;
    if (!Make_Port(error)) {
        emit Status_Line(QStringLiteral("Error: ") + error);
        return false;
    }
    // ParityIndex 1 selects odd parity, 2 selects even, and any other value selects none.
    const auto parity = setup.ParityIndex == 1   ? k9net::ISerial_Port::Odd_Parity
                        : setup.ParityIndex == 2 ? k9net::ISerial_Port::Even_Parity
                                                 : k9net::ISerial_Port::No_Parity;
    if (!port_->Open(Port_Device(setup), Baud_Rate(setup.BaudIndex), parity)) {
        emit Status_Line(QStringLiteral("Error: ") + port_->Error_String());
        return false;
    }
    return true;
}

void Serial_Transport::Close()
{
    // Listening and read state are reset even when the port is not open.
    Stop_Listening();
    Forget_Read();
    if (!Is_Open())
        return;
    port_->Close();
}

bool Serial_Transport::Is_Open() const { return port_ && port_->Device()->isOpen(); }

qintptr Serial_Transport::Descriptor() const { return port_ ? port_->Handle() : -1; }

void Serial_Transport::Clear_Device_Input()
{
    if (port_)
        port_->Clear_Input();
}

void Serial_Transport::Flush()
{
    if (port_)
        port_->Flush();
}

// --- Modbus TCP --------------------------------------------------------------

Tcp_Transport::Tcp_Transport(QObject *parent) : Stream_Transport(true, true, parent) {}

Tcp_Transport::~Tcp_Transport() = default;

bool Tcp_Transport::Make_Socket(QString &error)
{
    if (socket_)
        return true;
    const k9net::TMedia *media = k9net::Media(error);
    if (!media)
        return false;
    socket_.reset(media->New_Tcp_Socket());
    socket_->On_Connected = [this] {
        emit Status_Line(QStringLiteral("Connected: ") + socket_->Peer_Address());
        emit Status_Line(QStringLiteral("Ready to send data."));
    };
    socket_->On_Error = [this] {
        // connecting_ chooses the message: a failure during Open reads "Connection failed", while
        // later errors read "Error".
        emit Status_Line((connecting_ ? QStringLiteral("Connection failed: ") : QStringLiteral("Error: ")) +
                         socket_->Error_String());
        // Setting connect_failed_ ends the wait in Open before its timeout.
        connect_failed_ = true;
    };
    socket_->On_Disconnected = [this] {
        emit Status_Line(QStringLiteral("Disconnected"));
        emit Dropped();
    };
    Set_Device(socket_->Device());
    return true;
}

QString Tcp_Transport::Station_Host(const comm_setup_record &setup)
{
    // Station is clamped to 0 to 8, so 12 reads entry 8 and -1 reads entry 0.
    const int s = std::clamp(setup.Station, 0, 8);
    return setup.StationIP[s].trimmed();
}

quint16 Tcp_Transport::Station_Port(const comm_setup_record &setup)
{
    const int s = std::clamp(setup.Station, 0, 8);
    // Station 0 always uses comm_range::Direct_Port, whatever its StationPort entry holds.
    if (s == 0)
        return comm_range::Direct_Port;
    bool ok = false;
    const uint port = setup.StationPort[s].trimmed().toUInt(&ok);
    // Text that is not a number, or a value above 65535, gives port 0.
    return ok && port <= 0xFFFF ? static_cast<quint16>(port) : 0;
}

bool Tcp_Transport::Open(const comm_setup_record &setup)
{
    const int s = std::clamp(setup.Station, 0, 8);
    const QString host = Station_Host(setup);
    const quint16 port = Station_Port(setup);
    // Station 0 has no name in the status line.
    const QString name = s == 0 ? QString() : setup.StationNames[s];
    emit Status_Line(QStringLiteral("Connecting to %1 (IP:%2:%3)").arg(name, host).arg(port));
    QString error;
    if (!Make_Socket(error)) {
        emit Status_Line(QStringLiteral("Connection failed: ") + error);
        return false;
    }
    // Abort drops any earlier connection before the new attempt, and the two flags are reset so
    // the wait below sees only this attempt.
    socket_->Abort();
    connect_failed_ = false;
    connecting_ = true;
    socket_->Connect_To_Host(host, port);
    const bool connected =
        k9link::Pump_Until([this] { return socket_->Connected() || connect_failed_; }, Connect_Timeout_Ms);
    connecting_ = false;
    // The wait also ends when connect_failed_ is set, so the connection is checked again.
    if (connected && socket_->Connected()) {
        socket_->Set_Low_Delay();
        return true;
    }
    socket_->Abort();
    // "Timed out" is shown only when On_Error reported nothing, so one failure gets one message.
    if (!connect_failed_)
        emit Status_Line(QStringLiteral("Timed out "));
    return false;
}

void Tcp_Transport::Close()
{
    // For a socket never made or not connected, nothing is done and the read state is left as it
    // is.
    if (!socket_ || socket_->Unconnected())
        return;
    // A close of our own is no drop by the peer.
    const QSignalBlocker quiet(socket_->Device());
    Stop_Listening();
    Forget_Read();
    socket_->Abort();
}

bool Tcp_Transport::Is_Open() const { return socket_ && socket_->Connected(); }

qintptr Tcp_Transport::Descriptor() const { return socket_ ? socket_->Descriptor() : -1; }

void Tcp_Transport::Flush()
{
    if (socket_)
        socket_->Flush();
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
    // A reply counts only once it is finished and until it is taken; after Take this returns 0
    // until the next Send clears taken_.
    return taken_ || !device_.Reply_Finished ? 0 : static_cast<int>(device_.Received_Count);
}

int Usb_Transport::Take(uint8_t *buffer, int capacity)
{
    const QByteArray reply = CpUsbReceive(device_);
    taken_ = true;
    // A reply longer than capacity is cut, and its rest cannot be fetched again because taken_ is
    // set.
    const int n = std::min<int>(static_cast<int>(reply.size()), capacity);
    std::copy_n(reinterpret_cast<const uint8_t *>(reply.constData()), n, buffer);
    return n;
}

// USB waits inside CpUsbWaitFor instead of testing Bytes_Waiting through the event-loop pump.
bool Usb_Transport::Wait_For(int count, int ms) { return CpUsbWaitFor(device_, count, ms); }
