// The media of NetMedia.h on Qt's serial-port and network libraries.
#include "NetMedia.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace {

// Everything goes through the one QSerialPort member, so the device that Device() returns lives
// exactly as long as this object.
class TSerial_Port final : public k9net::ISerial_Port {
public:
    QIODevice *Device() override { return &port_; }
    void Set_Read_Buffer_Size(qint64 size) override { port_.setReadBufferSize(size); }
    // Every line setting is applied before the port opens: parity other than odd or even becomes
    // none, with 8 data bits, one stop bit and no flow control, opened for reading and writing; on
    // false the reason stays in errorString().
    bool Open(const QString &device, int32_t baud, Parity parity) override
    {
        port_.setPortName(device);
        port_.setBaudRate(baud);
        port_.setParity(parity == Odd_Parity    ? QSerialPort::OddParity
                        : parity == Even_Parity ? QSerialPort::EvenParity
                                                : QSerialPort::NoParity);
        port_.setDataBits(QSerialPort::Data8);
        port_.setStopBits(QSerialPort::OneStop);
        port_.setFlowControl(QSerialPort::NoFlowControl);
        return port_.open(QIODevice::ReadWrite);
    }
    void Close() override
    {
        // The pending data is cleared while the port is still open, since a closed QSerialPort has
        // nothing to clear.
        port_.clear(QSerialPort::AllDirections);
        port_.close();
    }
    void Clear_Input() override { port_.clear(QSerialPort::Input); }
    void Flush() override { port_.flush(); }
    qintptr Handle() const override { return port_.handle(); }
    QString Error_String() const override { return port_.errorString(); }

private:
    QSerialPort port_;
};

// The socket's connected, error and disconnected signals are forwarded to the std::function
// members; a handler left empty is skipped.
class TTcp_Socket final : public k9net::ITcp_Socket {
public:
    TTcp_Socket()
    {
        // The socket member is the context, so each connection ends with it and no lambda
        // capturing this can run after this object is gone.
        QObject::connect(&socket_, &QTcpSocket::connected, &socket_, [this] {
            if (On_Connected)
                On_Connected();
        });
        QObject::connect(&socket_, &QTcpSocket::errorOccurred, &socket_, [this](QAbstractSocket::SocketError) {
            if (On_Error)
                On_Error();
        });
        QObject::connect(&socket_, &QTcpSocket::disconnected, &socket_, [this] {
            if (On_Disconnected)
                On_Disconnected();
        });
    }
    // A socket still connected is aborted as it is destroyed, which can emit signals; blocked
    // here, they reach none of the handlers of an object already being torn down.
    ~TTcp_Socket() override { socket_.blockSignals(true); }
    QIODevice *Device() override { return &socket_; }
    void Connect_To_Host(const QString &host, quint16 port) override { socket_.connectToHost(host, port); }
    bool Connected() const override { return socket_.state() == QAbstractSocket::ConnectedState; }
    bool Unconnected() const override { return socket_.state() == QAbstractSocket::UnconnectedState; }
    void Abort() override { socket_.abort(); }
    void Set_Low_Delay() override { socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1); }
    void Flush() override { socket_.flush(); }
    qintptr Descriptor() const override { return socket_.socketDescriptor(); }
    QString Peer_Address() const override { return socket_.peerAddress().toString(); }
    QString Error_String() const override { return socket_.errorString(); }

private:
    QTcpSocket socket_;
};

// Each client has its own access manager, so proxy and remembered logins are per client; the
// QPointer turns null once the reply is deleted, so Abort outside a Get does nothing.
class THttp_Client final : public k9net::IHttp_Client {
public:
    // Aborting makes the reply finish, which ends a Get still waiting in its loop.
    ~THttp_Client() override { Abort(); }
    k9net::THttp_Result Get(const k9net::THttp_Get &get) override;
    void Abort() override
    {
        if (reply_)
            reply_->abort();
    }
    void Clear_Access_Cache() override { net_.clearAccessCache(); }

private:
    QNetworkAccessManager net_;
    QPointer<QNetworkReply> reply_;
};

k9net::THttp_Result THttp_Client::Get(const k9net::THttp_Get &get)
{
    k9net::THttp_Result result;
    // The proxy is set on every call, so an empty host also clears one that an earlier Get used.
    if (!get.Proxy_Host.isEmpty())
        net_.setProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, get.Proxy_Host, get.Proxy_Port, get.Proxy_User, get.Proxy_Password));
    else
        net_.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    QNetworkRequest request(get.Url);
    request.setHeader(QNetworkRequest::UserAgentHeader, get.User_Agent);
    // Redirects are followed unless they lower security, such as HTTPS to HTTP, and the cache is
    // never used.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = net_.get(request);
    reply_ = reply;
    // The credentials are given once; a second request for them means they
    // were refused.
    int asked = 0, proxyAsked = 0;
    // The manager signals for all its replies, hence the check against this reply; on a second
    // request the authenticator is left empty, so Qt gives up with an authentication error.
    const QMetaObject::Connection auth = QObject::connect(
        &net_, &QNetworkAccessManager::authenticationRequired, reply, [&](QNetworkReply *r, QAuthenticator *a) {
            if (r == reply && asked++ == 0) {
                a->setUser(get.User);
                a->setPassword(get.Password);
            }
        });
    const QMetaObject::Connection proxyAuth = QObject::connect(
        &net_, &QNetworkAccessManager::proxyAuthenticationRequired, reply, [&](const QNetworkProxy &, QAuthenticator *a) {
            if (proxyAsked++ == 0) {
                a->setUser(get.Proxy_User);
                a->setPassword(get.Proxy_Password);
            }
        });
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(get.Idle_Ms);
    QTimer overall;
    overall.setSingleShot(true);
    // QTimer takes an int, so the deadline is capped: 3,000,000,000 ms becomes 2,147,483,647 ms.
    overall.setInterval(static_cast<int>(std::min<qint64>(get.Deadline_Ms, std::numeric_limits<int>::max())));
    // Each timeout sets its flag before aborting, and the abort finishes the reply, which quits
    // the loop.
    QObject::connect(&idle, &QTimer::timeout, reply, [&] {
        result.Timed_Out = true;
        reply->abort();
    });
    QObject::connect(&overall, &QTimer::timeout, reply, [&] {
        result.Too_Slow = true;
        reply->abort();
    });
    qint64 received = 0;
    // Everything is read every time, so an error page is drained without being written; no status
    // yet counts as good. With Limit 1000, chunks of 600 and 500 give 1100, so the second is never
    // written and the sink keeps 600.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        idle.start();
        const QByteArray chunk = reply->readAll();
        // Only the body of a good answer is the file; an error page is not.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() != 200)
            return;
        received += chunk.size();
        if (received > get.Limit) {
            result.Too_Large = true;
            reply->abort();
            return;
        }
        // Sink is written without a check, so a caller must give one.
        if (get.Sink->write(chunk) != chunk.size()) {
            result.Write_Failed = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 got, qint64 total) {
        idle.start();
        if (get.Progress)
            get.Progress(got, total);
    });
    // A reply already finished before this connection would never quit the loop, hence the check
    // before exec.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    idle.start();
    overall.start();
    if (!reply->isFinished())
        loop.exec();
    // The loop also ends when the program quits meanwhile.
    if (!reply->isFinished())
        reply->abort();
    // Timers and logins are cut before the result is read, so no late timeout can set a flag.
    idle.stop();
    overall.stop();
    QObject::disconnect(auth);
    QObject::disconnect(proxyAuth);
    // Without an HTTP answer the attribute is invalid and reads as 0; a download ended by this
    // code's own abort also reports an error, so Timed_Out, Too_Slow, Too_Large and Write_Failed
    // arrive with Failed set.
    result.Http_Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    result.Not_Found = result.Http_Status == 404 || error == QNetworkReply::ContentNotFoundError;
    result.Failed = error != QNetworkReply::NoError;
    result.Error_Text = reply->errorString();
    // Deleted later, since the reply may still be delivering its signals; clearing reply_ keeps
    // Abort from reaching it.
    reply->deleteLater();
    reply_ = nullptr;
    return result;
}

// Each port Qt lists gives its system location and its description.
QList<k9net::TPort_Info> Serial_Ports()
{
    QList<k9net::TPort_Info> ports;
    for (const QSerialPortInfo &p : QSerialPortInfo::availablePorts())
        ports.append({p.systemLocation(), p.description()});
    return ports;
}

// The factories hand out new objects that the caller deletes; the list of ports is the function
// above.
const k9net::TMedia Media_Of_Module{
    [] () -> k9net::ISerial_Port * { return new TSerial_Port; },
    [] () -> k9net::ITcp_Socket * { return new TTcp_Socket; },
    Serial_Ports,
    [] () -> k9net::IHttp_Client * { return new THttp_Client; },
};

} // namespace

// An unmangled, visible name matching Media_Name, so the executable can find it; the table is
// static and stays valid while the module is loaded.
extern "C" __attribute__((visibility("default"))) const k9net::TMedia *k9net_media() { return &Media_Of_Module; }
