#pragma once
// The drive link: opens and closes the link on the medium of the active
// settings and moves single registers (and one 32-bit value) between the
// program and the drive, with the reply check, the tries, the user's
// Retry/Ignore/Abort and the failure counters. Runs in the GUI thread; every
// wait keeps the event loop running. Not reentrant: one transaction at a time
// (Link_Busy).

#include "CpUsb.h"
#include "DataModel.h"
#include "LinkFrames.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class Link_Transport;

class Link_Engine : public QObject {
    Q_OBJECT

public:
    explicit Link_Engine(QObject *parent = nullptr);
    ~Link_Engine() override;

    // --- Link -----------------------------------------------------------------
    bool Open_Link();
    bool Close_Link();
    // Shows the failure of the last open (Last_Link_Error), Abort only.
    int Show_Link_Error();

    // --- Transactions -----------------------------------------------------------
    bool Read_Register(const comm_setup_record &setup, uint16_t reg, uint16_t &value, const QString &name, int tries,
                       bool report);
    bool Read_Register32(const comm_setup_record &setup, uint32_t reg, uint32_t &value, const QString &name,
                         int tries, bool report);
    bool Write_Register(const comm_setup_record &setup, uint16_t reg, uint16_t value, const QString &name, int tries,
                        int32_t inverterType);

    // --- Register routines for a project drive row (1 or 2) ---------------------
    bool Read_Parameter(int32_t row, int32_t index, int tries);
    bool Write_Parameter(int32_t row, int32_t index, int tries);
    bool Write_Parameter_Value(int32_t row, int32_t index, int32_t value, int tries);
    bool Write_Drive_Register(int32_t row, int32_t reg, int32_t value, int tries);
    bool Read_Drive_Register(int32_t row, int32_t reg, int32_t &value, int tries);
    // -1 read failed; 0 no status monitor; else the status bit (0 or 1).
    int32_t Read_Status_Bit(int32_t row, int tries);
    // The status bit of a status value for the status monitor's bit
    // position, counted from 1: position 1 is bit 0 (running on the drives
    // of the database), position p bit p - 1; below 1 none (0).
    static int32_t Status_Bit(uint32_t status, int32_t bitPosition);

    // --- Timing ----------------------------------------------------------------
    // Response watchdog: a reply must begin, and then be complete, within ten
    // intervals of the reset (a deadline the reply's waits run to).
    void Set_Watchdog_Interval(int ms);
    int Watchdog_Interval() const { return watchdog_interval_; }
    static int Watchdog_Interval_For(const comm_setup_record &setup);
    void Reset_Watchdog();
    // Waits the delay between requests on the medium, to the millisecond.
    void Transmission_Delay_Wait(Link_Transport *medium, int ms);
    void Port_Open_Delay(int ticks);

    // --- State -------------------------------------------------------------------
    comm_setup_record Active_Comm_Setup;
    bool Link_Open = false;
    int32_t Last_Link_Error = 0;
    bool Data_Received = false;
    std::array<uint8_t, k9link::Receive_Capacity> Receive_Buffer{};
    int32_t Receive_Count = 0;
    int32_t Reply_Failures = 0;
    int32_t Consecutive_Failures = 0;
    int32_t Link_Quality_Steps = 20;
    bool Link_Busy = false;
    bool Response_Timeout = false;
    // The last transaction ended by the user's Ignore: a read gave back the
    // value it was handed, not the drive's.
    bool Last_Ignored = false;
    // The last request the last transaction sent got no byte of a reply
    // (before the user's Retry, Ignore or Abort): a write may have reached
    // the drive or not.
    bool Last_Unanswered = false;
    bool USB_Drive_Present = false;
    CpUsbDevice USB_Device;
    // Lines of the Ethernet status list.
    QStringList Status_Lines;

    // Reports suppressed by the option to ignore communication errors send
    // the request again at most this many times.
    static constexpr int Suppressed_Repeat_Limit = 3;

    // The communication error report (the "Error Detected" dialog):
    // message, mode, kind, detail -> result. Replaceable for tests.
    std::function<int(const QString &, int, int, const QString &)> Report;

    // The user asked to stop the work the link serves (Abort in the "Data
    // Transfer" window): a dropped link is not dialled again. Empty: nobody
    // can ask.
    std::function<bool()> Abort_Requested;

    // The transport of a medium; tests may put their own in place.
    Link_Transport *Transport(int32_t medium) const;
    void Set_Transport(int32_t medium, std::unique_ptr<Link_Transport> transport);

    void Clear_Receive_Buffer();

signals:
    // The link closed: by Close_Link, or by itself (the drive dropped the
    // connection, a send failed, an open of an open link failed).
    void Link_Closed();
    // A link that closed by itself under a transaction was dialled again
    // and is open as before.
    void Link_Reopened();
    void Status_Line(const QString &line);

private:
    // What a transaction uses of its record, taken when it starts: the
    // caller's record may change (or go) while the waits run the event loop.
    struct Transaction {
        k9link::Link_Request Request;
        int32_t Medium_Kind = 0;
        int Tx_Delay = 0;
        int Resp_Delay = 0;
        Link_Transport *Medium = nullptr;
        int Echo = 0;
        int Tries = 0;
        bool Report = true;
        QString Name;
    };
    // Runs one transaction; the value read on success, `keep` on Ignore.
    bool Transact(const comm_setup_record &setup, uint8_t function, uint32_t reg, uint16_t value,
                  const QString &name, int tries, bool report, uint32_t &result);
    bool Send_Frame(const Transaction &t, const k9link::Link_Frame &frame);
    void Collect_Reply(const Transaction &t);
    int Check_Response(const Transaction &t, uint32_t &value);
    void Data_In(Link_Transport *transport);
    void Attach(Link_Transport *transport);
    // The link closed by itself.
    void Link_Lost();
    void Detach(Link_Transport *transport);
    int Tx_Delay(const comm_setup_record &setup) const;
    static int Delay_Slot(int32_t station);

    std::array<std::unique_ptr<Link_Transport>, 3> transports_;
    // When the reply awaited is late: a deadline, not a timer, so that a
    // transaction registers nothing with the event loop.
    QDeadlineTimer watchdog_;
    int watchdog_interval_ = 25;
};
