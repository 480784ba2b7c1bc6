#pragma once
// The drive's own USB port. The drive exposes one bulk OUT endpoint (the
// write pipe) and one bulk IN endpoint (the read pipe); a request is a Modbus
// RTU frame written to the one, its reply is read from the other. The device
// is reached through a backend: libusb for real devices, a fake in the tests.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class CpUsb_Backend {
public:
    virtual ~CpUsb_Backend() = default;
    // Opens the first device of the drive's kind; false when there is none.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // The device takes a request now.
    virtual bool Ready() = 0;
    // Both return the bytes moved, or a negative number on failure; they
    // may block up to timeoutMs and are called outside the GUI thread.
    virtual int Write(const uint8_t *data, int length, int timeoutMs) = 0;
    virtual int Read(uint8_t *buffer, int capacity, int timeoutMs) = 0;
    // Clears a stalled pipe after a failed transfer.
    virtual void Reset() = 0;
};

// Vendor and product ids and endpoints of the drive's USB port, kept as
// settings (hexadecimal texts) in the link's settings key.
struct Usb_Ids {
    uint16_t Vendor = 0x0000;
    uint16_t Drive_Product = 0x0401;
    uint16_t Stick_Product = 0x0400;
    uint8_t Out_Endpoint = 0x01;
    uint8_t In_Endpoint = 0x82;

    static Usb_Ids Load();
    // What the user is told when Vendor is unset (0000): nothing can be found
    // on USB until USB_VENDOR_ID is set; names the setting and its file.
    static QString Vendor_Unset_Message();
};

std::unique_ptr<CpUsb_Backend> Make_Libusb_Backend(const Usb_Ids &ids);

struct CpUsbDevice {
    static constexpr int Reply_Size = 2068;
    // Bound of one write or read: well above the slowest reply of a drive,
    // short enough that a silent device holds nothing up for long.
    static constexpr int Transfer_Timeout_Ms = 2000;

    bool Open = false;
    bool Received = false;
    std::array<uint8_t, Reply_Size> Reply{};
    uint32_t Received_Count = 0;
    bool Reply_Finished = false;
    int32_t Open_Query_Reply = -1;
    std::unique_ptr<CpUsb_Backend> Backend;
};

void CpUsbOpen(CpUsbDevice &device);
void CpUsbClose(CpUsbDevice &device);
// Writes the request and reads its reply; the event loop runs meanwhile.
bool CpUsbSend(CpUsbDevice &device, const uint8_t *data, int length);
// Runs the event loop until the reply holds `count` bytes or `ms` passed.
bool CpUsbWaitFor(CpUsbDevice &device, int count, int ms);
// The bytes of the last reply; empty when none came.
QByteArray CpUsbReceive(CpUsbDevice &device);
