#pragma once
// The serial port, the TCP socket, the port list and the update's downloads
// go through Qt's serial-port and network libraries. Those live in a module
// of the program opened at the first connection, port list or update check,
// so that the program starts without them and the Kerberos, proxy and
// resolver libraries the network library brings. This header is the whole
// interface between the two: pure virtual and inline, so the module needs
// nothing of the executable and the executable nothing of those libraries.

#include <QList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

class QIODevice;

namespace k9lazy {
struct TLibrary;
}

namespace k9net {

// A serial port, 8 data bits, one stop bit, no flow control.
class ISerial_Port {
public:
    virtual ~ISerial_Port() = default;
    // The port itself, for reading and writing; deleted with this.
    virtual QIODevice *Device() = 0;
    // The most the port keeps read ahead; the rest waits in the driver.
    virtual void Set_Read_Buffer_Size(qint64 size) = 0;
    enum Parity { No_Parity, Odd_Parity, Even_Parity };
    // False with the reason in Error_String().
    virtual bool Open(const QString &device, int32_t baud, Parity parity) = 0;
    // Drops what waits in both directions and closes the port.
    virtual void Close() = 0;
    // Drops what the driver holds of the input.
    virtual void Clear_Input() = 0;
    virtual void Flush() = 0;
    // The port's descriptor, or -1 while it is closed.
    virtual qintptr Handle() const = 0;
    virtual QString Error_String() const = 0;
};

// A TCP client socket.
class ITcp_Socket {
public:
    virtual ~ITcp_Socket() = default;
    // The socket itself, for reading and writing; deleted with this.
    virtual QIODevice *Device() = 0;
    // Starts to connect; the socket tells the outcome through On_Connected
    // or On_Error.
    virtual void Connect_To_Host(const QString &host, quint16 port) = 0;
    virtual bool Connected() const = 0;
    virtual bool Unconnected() const = 0;
    virtual void Abort() = 0;
    // Requests leave at once (no Nagle delay).
    virtual void Set_Low_Delay() = 0;
    virtual void Flush() = 0;
    // The socket's descriptor, or -1 while it has none.
    virtual qintptr Descriptor() const = 0;
    virtual QString Peer_Address() const = 0;
    virtual QString Error_String() const = 0;

    // Called as the socket signals them; silent while the device's signals
    // are blocked.
    std::function<void()> On_Connected;
    std::function<void()> On_Error;
    std::function<void()> On_Disconnected;
};

// A serial port the system has: its device and its description.
struct TPort_Info {
    QString Location;
    QString Description;
};

// One download by HTTP(S) GET into a device.
struct THttp_Get {
    QUrl Url;
    QString User_Agent;
    // The server's login, given once: asked again means refused.
    QString User;
    QString Password;
    // An HTTP proxy; empty host: none.
    QString Proxy_Host;
    quint16 Proxy_Port = 0;
    QString Proxy_User;
    QString Proxy_Password;
    // Given up after Idle_Ms without data, or Deadline_Ms in all.
    int Idle_Ms = 0;
    qint64 Deadline_Ms = 0;
    // Only the body of a good answer goes to the sink; beyond Limit bytes
    // the download stops.
    QIODevice *Sink = nullptr;
    qint64 Limit = 0;
    // Bytes received and the size announced (0: not announced).
    std::function<void(qint64 received, qint64 total)> Progress;
};

struct THttp_Result {
    int Http_Status = 0;      // 0: no HTTP answer
    bool Not_Found = false;   // the server has no such file
    bool Failed = false;      // a network or server error (Error_Text)
    QString Error_Text;
    bool Timed_Out = false;   // Idle_Ms passed without data
    bool Too_Slow = false;    // Deadline_Ms passed
    bool Too_Large = false;   // more than Limit came
    bool Write_Failed = false; // the sink took less than it was given
};

class IHttp_Client {
public:
    virtual ~IHttp_Client() = default;
    // Downloads, running the event loop until the answer is complete, given
    // up or aborted (or the program quits).
    virtual THttp_Result Get(const THttp_Get &get) = 0;
    // Ends the running download, if any, as failed.
    virtual void Abort() = 0;
    // Forgets the logins given so far.
    virtual void Clear_Access_Cache() = 0;
};

// What the module offers; each object made is the caller's to delete.
struct TMedia {
    ISerial_Port *(*New_Serial_Port)();
    ITcp_Socket *(*New_Tcp_Socket)();
    QList<TPort_Info> (*Serial_Ports)();
    IHttp_Client *(*New_Http_Client)();
};

// The module's one exported function.
inline constexpr const char *Media_Name = "k9net_media";
using Media_Function = const TMedia *(*)();

// In the executable: the module's file (a test names one that is missing).
extern k9lazy::TLibrary Module;
// The module's media, the module opened at the first call; null and the
// reason in error when it cannot be opened.
const TMedia *Media(QString &error);
// The serial ports the system has; none, and the reason on the program's
// log, when the module cannot be opened. Any thread.
QList<TPort_Info> Serial_Ports();

} // namespace k9net
