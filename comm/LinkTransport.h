#pragma once
// The media of the drive link behind one interface: the engine sends a
// request and collects reply bytes the same way on each; only the framing
// numbers (Medium_Framing) tell the protocol code which frames to build.

#include "LinkFrames.h"
#include "LinkWait.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct comm_setup_record;
class QIODevice;
struct CpUsbDevice;

namespace k9net {
class ISerial_Port;
class ITcp_Socket;
} // namespace k9net

class Link_Transport : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~Link_Transport() override = default;

    virtual k9link::Medium_Framing Framing() const = 0;
    // Opens the medium for the settings; false with a status text on failure.
    virtual bool Open(const comm_setup_record &setup) = 0;
    virtual void Close() = 0;
    virtual bool Is_Open() const = 0;
    // Drops bytes that came in since the last reply.
    virtual void Discard_Input() {}
    virtual bool Send(const uint8_t *data, int length) = 0;
    // Bytes received and not yet taken.
    virtual int Bytes_Waiting() const = 0;
    // Moves at most `capacity` waiting bytes to `buffer`; returns their number.
    // Bytes beyond the capacity stay behind (and are dropped by the next
    // Discard_Input or Take).
    virtual int Take(uint8_t *buffer, int capacity) = 0;
    // Waits, running the event loop, until `count` bytes wait or `ms` passed.
    virtual bool Wait_For(int count, int ms);
    // Waits, running the event loop, until done() or `ms` passed (ms >= 0);
    // bytes that come meanwhile arrive as they do between waits (Data_Arrived).
    virtual bool Wait_Until(k9link::Predicate_Ref done, int ms);

    // Who takes the bytes of a streamed medium as they come (the engine):
    // called straight, once for every batch that is kept, during a wait or
    // from the event loop. Empty: nobody takes them as they come.
    void Set_Data_Handler(std::function<void()> handler) { data_handler_ = std::move(handler); }

protected:
    // Bytes came and are kept: the handler takes them.
    void Data_Arrived()
    {
        if (data_handler_)
            data_handler_();
    }

signals:
    // A line for the status list of the link dialog.
    void Status_Line(const QString &line);
    // The peer ended the connection (TCP).
    void Dropped();

private:
    std::function<void()> data_handler_;
};

// A medium whose bytes go through a Qt device with a descriptor of its own
// (a serial port, a TCP socket): sending, and taking or dropping what came
// in, are the same on both. A request goes straight to the descriptor; a
// wait sleeps on the descriptor and reads what comes from it straight into a
// buffer of the transport, past the device's own buffering and notifier;
// what the device read itself meanwhile (while the event loop ran) comes
// first. The device is made at the medium's first use (the serial and
// network libraries are opened then); until then nothing waits and nothing
// is open.
class Stream_Transport : public Link_Transport {
    Q_OBJECT

public:
    void Discard_Input() override;
    bool Send(const uint8_t *data, int length) override;
    int Bytes_Waiting() const override;
    // Bytes that do not fit are dropped.
    int Take(uint8_t *buffer, int capacity) override;
    bool Wait_For(int count, int ms) override;
    bool Wait_Until(k9link::Predicate_Ref done, int ms) override;

    // Bytes the transport holds at most (replies are far shorter).
    static constexpr qint64 Read_Buffer_Limit = 64 * 1024;

protected:
    // keepUnasked: bytes that come while no reply is awaited are kept for
    // whoever takes them as they come (the engine on a streamed medium);
    // else they are dropped as they come, so that an idle line that keeps
    // sending fills no memory. A reply is awaited from the start of a
    // transaction (Discard_Input) or its request (Send) until it is taken
    // or its wait ends.
    Stream_Transport(bool socket, bool keepUnasked, QObject *parent);
    // The medium's device, made: from now on its bytes come here.
    void Set_Device(QIODevice *device);
    virtual qintptr Descriptor() const = 0;
    // Writes out what the device still holds of a request.
    virtual void Flush() = 0;
    // What a device drops besides its buffer (the driver's input).
    virtual void Clear_Device_Input() {}
    // Nothing is awaited any more (the link closes).
    void Stop_Listening() { listening_ = false; }
    // Drops the bytes read past the device (the link closes).
    void Forget_Read() { read_count_ = 0; }

private:
    void Ready_Read();
    // Drops what the device holds, without reading it anywhere.
    void Drop_Waiting();
    // Moves what the device holds, then what the descriptor holds, behind
    // the bytes read so far, up to Read_Buffer_Limit; false when nothing came.
    bool Read_In();

    QIODevice *device_ = nullptr;
    bool socket_;
    bool keep_unasked_;
    // A transaction awaits its reply.
    bool listening_ = false;
    // Bytes read past the device, in the order they came.
    std::vector<uint8_t> read_;
    int read_count_ = 0;
};

// Modbus RTU on a serial port (a pseudo-terminal in the tests).
class Serial_Transport : public Stream_Transport {
    Q_OBJECT

public:
    explicit Serial_Transport(QObject *parent = nullptr);
    ~Serial_Transport() override;
    k9link::Medium_Framing Framing() const override { return k9link::Framing_Of(k9link::Medium_Serial); }
    bool Open(const comm_setup_record &setup) override;
    void Close() override;
    bool Is_Open() const override;

    // The device the settings name: their device path, else the system's
    // name for port number ComPort.
    static QString Port_Device(const comm_setup_record &setup);
    static int32_t Baud_Rate(int32_t baudIndex);

    // The port (a QSerialPort), made now if it was not; null when the
    // serial port library cannot be opened.
    QIODevice *Port();

protected:
    qintptr Descriptor() const override;
    void Flush() override;
    void Clear_Device_Input() override;

private:
    // Makes the port at the first use; false and the reason in error when
    // the library cannot be opened.
    bool Make_Port(QString &error);

    std::unique_ptr<k9net::ISerial_Port> port_;
};

// Modbus TCP.
class Tcp_Transport : public Stream_Transport {
    Q_OBJECT

public:
    explicit Tcp_Transport(QObject *parent = nullptr);
    ~Tcp_Transport() override;
    k9link::Medium_Framing Framing() const override { return k9link::Framing_Of(k9link::Medium_Ethernet); }
    // Connects to the selected station, waiting at most Connect_Timeout_Ms.
    bool Open(const comm_setup_record &setup) override;
    void Close() override;
    bool Is_Open() const override;

    static constexpr int Connect_Timeout_Ms = 2000;
    // Host and port of the selected station; the direct connection always
    // uses port 502.
    static QString Station_Host(const comm_setup_record &setup);
    static quint16 Station_Port(const comm_setup_record &setup);

protected:
    qintptr Descriptor() const override;
    void Flush() override;

private:
    // Makes the socket at the first connection; false and the reason in
    // error when the network library cannot be opened.
    bool Make_Socket(QString &error);

    std::unique_ptr<k9net::ITcp_Socket> socket_;
    bool connect_failed_ = false;
    bool connecting_ = false; // an error now is the connect's failure
};

// The drive's own USB port through the device record of CpUsb.h.
class Usb_Transport : public Link_Transport {
    Q_OBJECT

public:
    Usb_Transport(CpUsbDevice &device, QObject *parent = nullptr);
    k9link::Medium_Framing Framing() const override { return k9link::Framing_Of(k9link::Medium_Usb); }
    bool Open(const comm_setup_record &setup) override;
    void Close() override;
    bool Is_Open() const override;
    bool Send(const uint8_t *data, int length) override;
    int Bytes_Waiting() const override;
    int Take(uint8_t *buffer, int capacity) override;
    bool Wait_For(int count, int ms) override;

private:
    CpUsbDevice &device_;
    bool taken_ = false;
};
