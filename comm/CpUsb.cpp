/*
 * Drives the drive's USB port through a backend. CpUsbOpen builds the libusb backend from the
 * stored ids when none is set, then opens it. CpUsbSend writes one request and reads its reply on
 * a worker thread while the event loop runs. CpUsbWaitFor only runs the loop, and CpUsbReceive
 * hands out the reply. CpUsbDevice holds the state they share: Reply_Finished is set when a send
 * ends and is cleared by the next send or receive, while Received and Received_Count say what
 * came. The calls are meant to follow the order open, send, wait, receive, close.
 */
#include "CpUsb.h"

#include "LinkWait.h"
#include "UsbCalls.h"
#include "uReg.h"

#include <QThread>

#include <atomic>

namespace {

const QString Comm_Key = QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\COMM");

// Reads the setting as hexadecimal text with surrounding blanks dropped; a missing setting, text
// that is not hex, or a value above 0xFFFF gives def, so "0401" gives 0x0401 and "12345" gives
// def.
uint16_t Read_Hex(const TReg &reg, const QString &name, uint16_t def)
{
    bool ok = false;
    const uint v = reg.ReadString(QString(), name, QString()).trimmed().toUInt(&ok, 16);
    return ok && v <= 0xFFFF ? static_cast<uint16_t>(v) : def;
}

class Libusb_Backend : public CpUsb_Backend {
public:
    explicit Libusb_Backend(const Usb_Ids &ids) : ids_(ids) {}
    ~Libusb_Backend() override
    {
        Close();
        if (ctx_)
            libusb_exit(ctx_);
    }

    // The libusb context is created once and kept for later opens; a failed init leaves ctx_ null,
    // so the next Open tries again.
    bool Open() override
    {
        // Without the library no USB drive can be reached, as without the port.
        if (!k9lazy::Open(k9lazy::Usb))
            return false;
        if (!ctx_ && libusb_init(&ctx_) != 0) {
            ctx_ = nullptr;
            return false;
        }
        // Opens a device by vendor and drive product id only; Stick_Product plays no part here.
        handle_ = libusb_open_device_with_vid_pid(ctx_, ids_.Vendor, ids_.Drive_Product);
        if (!handle_)
            return false;
        // Lets libusb detach a kernel driver bound to the interface so that interface 0 can be
        // claimed; a failed claim closes the handle, so Ready stays false.
        libusb_set_auto_detach_kernel_driver(handle_, 1);
        if (libusb_claim_interface(handle_, 0) != 0) {
            libusb_close(handle_);
            handle_ = nullptr;
            return false;
        }
        return true;
    }
    void Close() override
    {
        if (!handle_)
            return;
        libusb_release_interface(handle_, 0);
        libusb_close(handle_);
        handle_ = nullptr;
    }
    bool Ready() override { return handle_ != nullptr; }
    // The direction bit is forced, cleared for OUT and set for IN, so an In_Endpoint setting of
    // 0x02 still reads from 0x82.
    int Write(const uint8_t *data, int length, int timeoutMs) override
    {
        return Transfer(ids_.Out_Endpoint & 0x7F, const_cast<uint8_t *>(data), length, timeoutMs);
    }
    int Read(uint8_t *buffer, int capacity, int timeoutMs) override
    {
        return Transfer(ids_.In_Endpoint | 0x80, buffer, capacity, timeoutMs);
    }
    void Reset() override
    {
        if (!handle_)
            return;
        libusb_clear_halt(handle_, ids_.Out_Endpoint & 0x7F);
        libusb_clear_halt(handle_, ids_.In_Endpoint | 0x80);
    }

private:
    // Any libusb error, a timeout included, becomes -1 even when some bytes moved; on success the
    // count actually moved is returned, which for a read may be below length.
    int Transfer(uint8_t endpoint, uint8_t *data, int length, int timeoutMs)
    {
        if (!handle_)
            return -1;
        int moved = 0;
        const int rc = libusb_bulk_transfer(handle_, endpoint, data, length, &moved, static_cast<unsigned>(timeoutMs));
        return rc == 0 ? moved : -1;
    }

    Usb_Ids ids_;
    libusb_context *ctx_ = nullptr;
    libusb_device_handle *handle_ = nullptr;
};

// A count of 0 or below records no reply, so CpUsbReceive then returns empty bytes.
void Finish_Reply(CpUsbDevice &device, int count)
{
    device.Received = count > 0;
    device.Received_Count = static_cast<uint32_t>(count > 0 ? count : 0);
    device.Reply_Finished = true;
}

} // namespace

// Each field keeps its Usb_Ids default when its setting is missing or unreadable.
Usb_Ids Usb_Ids::Load()
{
    const TReg reg(Comm_Key);
    Usb_Ids ids;
    ids.Vendor = Read_Hex(reg, QStringLiteral("USB_VENDOR_ID"), ids.Vendor);
    ids.Drive_Product = Read_Hex(reg, QStringLiteral("USB_DRIVE_PRODUCT_ID"), ids.Drive_Product);
    ids.Stick_Product = Read_Hex(reg, QStringLiteral("USB_STICK_PRODUCT_ID"), ids.Stick_Product);
    ids.Out_Endpoint = static_cast<uint8_t>(Read_Hex(reg, QStringLiteral("USB_OUT_ENDPOINT"), ids.Out_Endpoint));
    ids.In_Endpoint = static_cast<uint8_t>(Read_Hex(reg, QStringLiteral("USB_IN_ENDPOINT"), ids.In_Endpoint));
    return ids;
}

QString Usb_Ids::Vendor_Unset_Message()
{
    const TReg reg(Comm_Key);
    const TReg::Ini_Place place = reg.Place_In_File(QString(), QStringLiteral("USB_VENDOR_ID"));
    return QStringLiteral("No USB vendor id is set (USB_VENDOR_ID is 0000): no drive and no parameter stick can be "
                          "found on USB.\n\nSet it to the drive's USB vendor id, in hexadecimal, in the settings "
                          "file\n%1\nunder [%2] as the line\n%3=XXXX")
        .arg(reg.Store_File(), place.Section, place.Key);
}

std::unique_ptr<CpUsb_Backend> Make_Libusb_Backend(const Usb_Ids &ids)
{
    return std::make_unique<Libusb_Backend>(ids);
}

// An open device is left as it is; a backend set beforehand, such as a fake, is kept.
// Open_Query_Reply mirrors the outcome: 0 when open, -1 when not.
void CpUsbOpen(CpUsbDevice &device)
{
    if (device.Open)
        return;
    if (!device.Backend)
        device.Backend = Make_Libusb_Backend(Usb_Ids::Load());
    device.Reply_Finished = false;
    device.Received = false;
    device.Received_Count = 0;
    device.Open = device.Backend->Open();
    device.Open_Query_Reply = device.Open ? 0 : -1;
}

void CpUsbClose(CpUsbDevice &device)
{
    if (!device.Open)
        return;
    device.Backend->Close();
    device.Open_Query_Reply = -1;
    device.Open = false;
}

// The previous reply is cleared first, so a failed send leaves nothing for CpUsbReceive.
bool CpUsbSend(CpUsbDevice &device, const uint8_t *data, int length)
{
    if (!device.Open || !device.Backend->Ready())
        return false;
    device.Reply_Finished = false;
    device.Received = false;
    device.Received_Count = 0;

    // The transfers block, so they run beside the GUI thread while the event
    // loop goes on; each is bounded by the transfer timeout.
    CpUsb_Backend *backend = device.Backend.get();
    // The worker captures these locals by reference; this holds only because the function waits
    // for the thread before they go out of scope.
    const QByteArray request(reinterpret_cast<const char *>(data), length);
    std::array<uint8_t, CpUsbDevice::Reply_Size> reply{};
    std::atomic<int> written{-1};
    std::atomic<int> read{-1};
    std::atomic<bool> finished{false};
    QThread *worker = QThread::create([&] {
        written = backend->Write(reinterpret_cast<const uint8_t *>(request.constData()), static_cast<int>(request.size()),
                                 CpUsbDevice::Transfer_Timeout_Ms);
        // The read runs only when the whole request went out; otherwise read stays -1.
        if (written == request.size())
            read = backend->Read(reply.data(), static_cast<int>(reply.size()), CpUsbDevice::Transfer_Timeout_Ms);
        finished = true;
    });
    worker->start();
    // The loop runs until the worker sets finished, woken by its finished signal, or for at most
    // 2*2000+500 = 4500 ms, room for a write and a read that each use their full timeout.
    k9link::Pump_Until([&] { return finished.load(); }, 2 * CpUsbDevice::Transfer_Timeout_Ms + 500,
                     {k9link::Wake_On(worker, &QThread::finished)});
    // Blocks until the thread has ended even if the pump gave up, so the captured locals outlive
    // it.
    worker->wait();
    delete worker;

    // A short write or a failed read clears both pipes' stalls and records no reply.
    if (written != request.size() || read < 0) {
        backend->Reset();
        Finish_Reply(device, 0);
        return false;
    }
    // Clamps to Reply_Size, the size of the buffer the read filled.
    const int count = std::min<int>(read, CpUsbDevice::Reply_Size);
    std::copy_n(reply.begin(), count, device.Reply.begin());
    Finish_Reply(device, count);
    return true;
}

bool CpUsbWaitFor(CpUsbDevice &device, int count, int ms)
{
    // The send has already collected the reply; a reply that is still short
    // will not grow, so the wait only lets the event loop run until its end.
    return k9link::Pump_Until(
        [&] { return device.Reply_Finished && device.Received_Count >= static_cast<uint32_t>(count); },
        device.Reply_Finished ? 0 : ms);
}

// Each finished reply is handed out once: the flag is cleared on every call, so a second call
// returns empty bytes, as does a send that failed.
QByteArray CpUsbReceive(CpUsbDevice &device)
{
    if (!device.Open || !device.Reply_Finished) {
        device.Reply_Finished = false;
        return {};
    }
    device.Reply_Finished = false;
    if (!device.Received)
        return {};
    return QByteArray(reinterpret_cast<const char *>(device.Reply.data()),
                      static_cast<int>(std::min<uint32_t>(device.Received_Count, CpUsbDevice::Reply_Size)));
}
