#include "LinkEngine.h"

#include "Commerr.h"
#include "Helpers.h"
#include "LinkTransport.h"
#include "LinkWait.h"

#include <algorithm>
#include <utility>

using namespace k9link;

Link_Engine::Link_Engine(QObject *parent) : QObject(parent)
{
    Report = [](const QString &message, int mode, int kind, const QString &detail) {
        return Report_Comm_Error(message, mode, kind, detail);
    };
    Set_Transport(Medium_Serial, std::make_unique<Serial_Transport>());
    Set_Transport(Medium_Ethernet, std::make_unique<Tcp_Transport>());
    Set_Transport(Medium_Usb, std::make_unique<Usb_Transport>(USB_Device));
}

Link_Engine::~Link_Engine()
{
    for (auto &t : transports_)
        if (t) {
            Detach(t.get());
            t->Close();
        }
}

Link_Transport *Link_Engine::Transport(int32_t medium) const
{
    return medium >= 0 && medium < 3 ? transports_[medium].get() : nullptr;
}

void Link_Engine::Set_Transport(int32_t medium, std::unique_ptr<Link_Transport> transport)
{
    if (medium < 0 || medium >= 3)
        return;
    if (transports_[medium]) {
        Detach(transports_[medium].get());
        transports_[medium]->Close();
    }
    transports_[medium] = std::move(transport);
    Attach(transports_[medium].get());
}

void Link_Engine::Attach(Link_Transport *transport)
{
    if (!transport)
        return;
    connect(transport, &Link_Transport::Status_Line, this, [this](const QString &line) {
        Status_Lines << line;
        emit Status_Line(line);
    });
    if (!transport->Framing().Streamed)
        return;
    transport->Set_Data_Handler([this, transport] { Data_In(transport); });
    connect(transport, &Link_Transport::Dropped, this, [this] {
        Last_Link_Error = 3;
        Link_Lost();
    });
}

void Link_Engine::Link_Lost()
{
    const bool was_open = std::exchange(Link_Open, false);
    Active_Comm_Setup.Online = 0;
    // Told as a close: whoever shows the drive online learns it now, not
    // when the link quality has run down.
    if (was_open)
        emit Link_Closed();
}

void Link_Engine::Detach(Link_Transport *transport)
{
    transport->disconnect(this);
    transport->Set_Data_Handler({});
}

// --- Timing ------------------------------------------------------------------

int Link_Engine::Delay_Slot(int32_t station)
{
    // Station 0 uses delay pair 1; stations 1..8 share pairs 2..5 in turn.
    return station <= 0 ? 1 : (station - 1) % 4 + 2;
}

int Link_Engine::Watchdog_Interval_For(const comm_setup_record &setup)
{
    switch (setup.Medium) {
    case Medium_Serial: return setup.RespDelay;
    case Medium_Ethernet: return setup.RespDelayIP[Delay_Slot(std::clamp(setup.Station, 0, 8))];
    default: return 25;
    }
}

int Link_Engine::Tx_Delay(const comm_setup_record &setup) const
{
    switch (setup.Medium) {
    case Medium_Serial: return setup.TxDelay;
    case Medium_Ethernet: return setup.TxDelayIP[Delay_Slot(std::clamp(setup.Station, 0, 8))];
    default: return 0;
    }
}

void Link_Engine::Set_Watchdog_Interval(int ms)
{
    watchdog_interval_ = std::max(ms, 1);
}

void Link_Engine::Reset_Watchdog()
{
    Response_Timeout = false;
    watchdog_.setRemainingTime(10 * watchdog_interval_, Qt::PreciseTimer);
}

void Link_Engine::Transmission_Delay_Wait(Link_Transport *medium, int ms)
{
    // A wait of the medium's own sleeps on its descriptor until the delay has
    // passed: a round of the event loop wakes late when the machine is busy,
    // and the delay comes before every request.
    medium->Wait_Until([] { return false; }, ms);
}

void Link_Engine::Port_Open_Delay(int ticks)
{
    Pump_For(25 * ticks);
}

// --- Link ----------------------------------------------------------------------

bool Link_Engine::Open_Link()
{
    Last_Link_Error = 0;
    const bool was_open = std::exchange(Link_Open, false);
    const int32_t medium = Active_Comm_Setup.Medium;
    static constexpr int32_t failure_kind[] = {1, 3, 8};
    Link_Transport *transport = Transport(medium);
    if (!transport) {
        Last_Link_Error = 1;
        return false;
    }
    for (auto &t : transports_)
        if (t.get() != transport)
            t->Close();
    if (medium == Medium_Ethernet)
        Status_Lines.clear();
    if (medium == Medium_Serial)
        Port_Open_Delay(5);
    bool opened = false;
    if (medium != Medium_Usb || USB_Drive_Present)
        opened = transport->Open(Active_Comm_Setup);
    Link_Open = opened;
    Active_Comm_Setup.Online = opened ? 1 : 0;
    if (!opened) {
        Last_Link_Error = failure_kind[medium];
        if (was_open)
            emit Link_Closed();
        return false;
    }
    Link_Quality_Steps = 20;
    return true;
}

int Link_Engine::Show_Link_Error()
{
    return Report(QString(), -1, Last_Link_Error, QString());
}

bool Link_Engine::Close_Link()
{
    Link_Open = false;
    for (auto &t : transports_)
        if (t)
            t->Close();
    Active_Comm_Setup.Online = 0;
    Consecutive_Failures = 0;
    emit Link_Closed();
    return true;
}

// --- Transactions -----------------------------------------------------------------

void Link_Engine::Clear_Receive_Buffer()
{
    // Whoever reads the buffer reads its first Receive_Count bytes only: the
    // rest is not cleared, it is overwritten by the next reply.
    Data_Received = false;
    Receive_Count = 0;
}

void Link_Engine::Data_In(Link_Transport *transport)
{
    // Replies arrive as a stream: every copy is bounded by the buffer, and
    // what does not fit is dropped.
    Data_Received = true;
    if (Receive_Count < Receive_Capacity - 1)
        Receive_Count += transport->Take(Receive_Buffer.data() + Receive_Count, Receive_Capacity - Receive_Count);
    if (transport->Bytes_Waiting() > 0)
        transport->Discard_Input();
}

bool Link_Engine::Send_Frame(const Transaction &t, const Link_Frame &frame)
{
    if (!Link_Open || !t.Medium || !t.Medium->Is_Open())
        return false;
    if (t.Tx_Delay > 0)
        Transmission_Delay_Wait(t.Medium, t.Tx_Delay);
    if (t.Medium->Send(frame.Bytes.data(), frame.Length))
        return true;
    if (!t.Request.Tcp)
        Link_Lost();
    return false;
}

void Link_Engine::Collect_Reply(const Transaction &t)
{
    if (t.Medium->Framing().Streamed)
        return; // the data handler fills the buffer as bytes arrive
    const bool read = t.Request.Function == Fn_Read || t.Request.Function == Fn_Read32;
    const int need = t.Echo + Expected_Reply_Length(t.Request);
    const int limit = (read ? 2 : 5) * need * t.Resp_Delay;
    const bool reached = t.Medium->Wait_For(need, limit);
    // A serial line keeps what came in before the limit; the USB reply is
    // taken only when complete.
    if (!reached && t.Medium_Kind == Medium_Usb)
        return;
    if (t.Medium->Bytes_Waiting() <= 0)
        return;
    const int taken = t.Medium->Take(Receive_Buffer.data(), Receive_Capacity);
    Receive_Count = reached ? need : taken;
    Data_Received = taken > 0;
}

int Link_Engine::Check_Response(const Transaction &t, uint32_t &value)
{
    const bool tcp = t.Request.Tcp;
    const int expected = Expected_Reply_Length(t.Request) + t.Echo;
    // A TCP reply ends where its MBAP length says; anything after it belongs
    // to no request of ours.
    const auto frame_length = [&] { return tcp ? Tcp_Frame_Length(Receive_Buffer.data(), Receive_Count) : expected; };
    const auto complete = [&] {
        const int length = frame_length();
        return length > 0 && Receive_Count >= length;
    };
    // One watchdog period covers the reply, its first byte and its end alike:
    // a drive that stays silent costs one period, not one for each wait. A
    // reply that is complete already needs none. The medium's own wait
    // sleeps on its descriptor (a socket) and reads the reply from there, up
    // to the watchdog's deadline.
    if (!complete())
        Reset_Watchdog();
    const auto wait = [this, &t](Predicate_Ref done) {
        while (!done() && !Response_Timeout)
            if (!t.Medium->Wait_Until(done, static_cast<int>(watchdog_.remainingTime())) && watchdog_.hasExpired())
                Response_Timeout = true;
    };
    const auto received = [this] { return Data_Received; };
    wait(received);
    wait(complete);

    int count = Receive_Count;
    if (tcp && complete())
        count = std::min(count, frame_length());
    const uint8_t *b = Receive_Buffer.data();
    const Reply_Check check = Check_Reply(t.Request, b, count, t.Echo, t.Name);
    Last_Unanswered = !check.Good && Receive_Count <= t.Echo;
    if (check.Good) {
        value = check.Value;
        return Result_Good;
    }
    ++Reply_Failures;
    if (t.Tries <= 0)
        return Result_Failed;
    if (Reply_Failures < t.Tries)
        return Result_Send_Again;
    if (!t.Report)
        return Result_Failed;
    const int byteCount = t.Request.Function == Fn_Read ? 2 : t.Request.Function == Fn_Read32 ? 4 : 1;
    const QString trace = Trace_Request(t.Request, byteCount) + Trace_Reply(b, Receive_Count);
    return Report(check.Message, 5, check.Kind, trace);
}

namespace {

// Opens a dropped link again with its own settings, as long as the user
// answers Retry to its failure; false on Abort, in the error report or in
// the window of the work that waits for the link. A link on another medium
// than the transaction's is not the transaction's to open.
bool Reconnect(Link_Engine &link, int32_t medium)
{
    if (link.Active_Comm_Setup.Medium != medium)
        return false;
    const auto aborted = [&link] { return link.Abort_Requested && link.Abort_Requested(); };
    for (int suppressed = 0;;) {
        if (aborted())
            return false;
        if (link.Open_Link()) {
            emit link.Link_Reopened();
            return true;
        }
        if (aborted())
            return false;
        const int r = link.Report(QString(), 0, 7, QString());
        if (r != Result_Send_Again && (r != Result_Not_Shown || ++suppressed > Link_Engine::Suppressed_Repeat_Limit))
            return false;
    }
}

} // namespace

bool Link_Engine::Transact(const comm_setup_record &setup, uint8_t function, uint32_t reg, uint16_t value,
                           const QString &name, int tries, bool report, uint32_t &result)
{
    // Read only here, before the first wait: the transaction keeps what it
    // uses of the record (Transaction), the caller's may change meanwhile.
    const comm_setup_record &rec = setup;
    Link_Busy = true;
    Data_Received = false;
    Reply_Failures = 0;
    Last_Ignored = false;
    Last_Unanswered = false;
    const bool read = function == Fn_Read || function == Fn_Read32;
    const auto finish = [this](bool ok) {
        Link_Busy = false;
        return ok;
    };
    const auto failed = [&] {
        if (read)
            result = 0;
        ++Consecutive_Failures;
        return finish(false);
    };
    if (rec.Medium < Medium_Serial || rec.Medium > Medium_Usb || rec.Protocol != rec.Medium)
        return finish(false);

    const Medium_Framing framing = Framing_Of(rec.Medium);
    const int64_t wire = static_cast<int64_t>(reg) + rec.RegisterOffset;
    if (wire < 0 || (function != Fn_Read32 && wire > 0xFFFF) || wire > 0xFFFFFFFFLL) {
        // Register 0 over Modbus TCP has no number on the wire.
        TraceMessage(QStringLiteral("Communication Error: register %1 cannot be sent on this link").arg(reg));
        return failed();
    }

    Transaction t;
    t.Medium_Kind = rec.Medium;
    t.Tx_Delay = Tx_Delay(rec);
    t.Resp_Delay = rec.RespDelay;
    t.Medium = Transport(rec.Medium);
    t.Request.Tcp = framing.Tcp;
    t.Request.Function = function;
    t.Request.Address = static_cast<uint8_t>(rec.Medium == Medium_Usb ? rec.UsbAddress : rec.DriveAddress);
    t.Request.Register = static_cast<uint32_t>(wire);
    t.Request.Value = read ? 0 : value;
    t.Echo = framing.Echo_Applies && rec.Echo ? Echo_Length(t.Request) : 0;
    t.Tries = framing.Tcp && read && tries > 0 ? 1 : tries;
    t.Report = read ? report : true;
    t.Name = name;
    const Link_Frame frame = Build_Request(t.Request);

    const uint32_t keep = result;
    int suppressed = 0;
    bool again = false;
    for (;;) {
        // A drive that dropped the connection is dialled again before the
        // request goes out again, so that Retry resumes where it stopped.
        if (again && framing.Tcp && !(Link_Open && t.Medium && t.Medium->Is_Open()) && !Reconnect(*this, t.Medium_Kind))
            return failed();
        if (t.Medium && !framing.Streamed)
            t.Medium->Discard_Input();
        Clear_Receive_Buffer();
        if (!Send_Frame(t, frame))
            return failed();
        Collect_Reply(t);
        uint32_t got = 0;
        int r = Check_Response(t, got);
        if (r == Result_Not_Shown && ++suppressed > Suppressed_Repeat_Limit)
            r = Result_Failed;
        switch (r) {
        case Result_Good:
            if (read)
                result = got;
            Consecutive_Failures = 0;
            return finish(true);
        case Result_Ignored:
            Last_Ignored = true;
            if (read) {
                result = keep;
                Consecutive_Failures = 0;
            } else {
                ++Consecutive_Failures;
            }
            return finish(true);
        case Result_Send_Again:
            if (read)
                result = 0;
            ++Consecutive_Failures;
            again = true;
            break;
        case Result_Not_Shown: again = true; break;
        default: return failed();
        }
    }
}

bool Link_Engine::Read_Register(const comm_setup_record &setup, uint16_t reg, uint16_t &value, const QString &name,
                                int tries, bool report)
{
    uint32_t v = value;
    const bool ok = Transact(setup, Fn_Read, reg, 0, name, tries, report, v);
    value = static_cast<uint16_t>(v);
    return ok;
}

bool Link_Engine::Read_Register32(const comm_setup_record &setup, uint32_t reg, uint32_t &value, const QString &name,
                                  int tries, bool report)
{
    return Transact(setup, Fn_Read32, reg, 0, name, tries, report, value);
}

bool Link_Engine::Write_Register(const comm_setup_record &setup, uint16_t reg, uint16_t value, const QString &name,
                                 int tries, int32_t inverterType)
{
    uint32_t unused = 0;
    return Transact(setup, inverterType != 0 ? Fn_Write_Single : Fn_Write_Multiple, reg, value, name, tries, true,
                    unused);
}

// --- Register routines ---------------------------------------------------------------

namespace {

struct Drive_Link {
    Drive_Prm_Array *Drive = nullptr;
    QString Name = QStringLiteral("Drive");
    int32_t InverterType = 0;
};

Drive_Link Drive_Row(int32_t row)
{
    Drive_Link l;
    l.Drive = Drives.Drive_Prm_Array_Array.At(row);
    if (l.Drive) {
        if (const Drive_Series_Rec *s = Series_List[l.Drive->SeriesIndex]) {
            l.Name = s->DisplayName;
            l.InverterType = s->InverterType;
        }
    }
    return l;
}

} // namespace

bool Link_Engine::Read_Parameter(int32_t row, int32_t index, int tries)
{
    const Drive_Link l = Drive_Row(row);
    PRM_Rec *p = l.Drive ? l.Drive->Parameter(index) : nullptr;
    if (!p)
        return false;
    p->DriveVal = p->Value.Committed;
    // Ignored by the user, the read gives back the working value whole.
    uint32_t v = static_cast<uint32_t>(p->DriveVal);
    if (!Transact(l.Drive->CommSetup, Fn_Read, static_cast<uint16_t>(p->Address), 0, l.Name, tries, true, v))
        return false;
    p->DriveVal = static_cast<int32_t>(v);
    return true;
}

bool Link_Engine::Write_Parameter(int32_t row, int32_t index, int tries)
{
    const Drive_Link l = Drive_Row(row);
    const PRM_Rec *p = l.Drive ? l.Drive->Parameter(index) : nullptr;
    return p && Write_Drive_Register(row, p->Address, p->Value.Committed, tries);
}

bool Link_Engine::Write_Parameter_Value(int32_t row, int32_t index, int32_t value, int tries)
{
    const Drive_Link l = Drive_Row(row);
    const PRM_Rec *p = l.Drive ? l.Drive->Parameter(index) : nullptr;
    return p && Write_Drive_Register(row, p->Address, value, tries);
}

bool Link_Engine::Write_Drive_Register(int32_t row, int32_t reg, int32_t value, int tries)
{
    const Drive_Link l = Drive_Row(row);
    return l.Drive && Write_Register(l.Drive->CommSetup, static_cast<uint16_t>(reg), static_cast<uint16_t>(value),
                                     l.Name, tries, l.InverterType);
}

bool Link_Engine::Read_Drive_Register(int32_t row, int32_t reg, int32_t &value, int tries)
{
    const Drive_Link l = Drive_Row(row);
    if (!l.Drive)
        return false;
    uint16_t v = static_cast<uint16_t>(value);
    const bool ok = Read_Register(l.Drive->CommSetup, static_cast<uint16_t>(reg), v, l.Name, tries, true);
    value = v;
    return ok;
}

int32_t Link_Engine::Status_Bit(uint32_t status, int32_t bitPosition)
{
    return bitPosition < 1 || bitPosition > 32 ? 0 : static_cast<int32_t>((status >> (bitPosition - 1)) & 1u);
}

int32_t Link_Engine::Read_Status_Bit(int32_t row, int tries)
{
    const Drive_Link l = Drive_Row(row);
    MON_Rec *m = l.Drive ? l.Drive->Monitor(l.Drive->StatusMonitor()) : nullptr;
    if (!m || m->BitPosition < 1)
        return 0;
    uint16_t v = 0;
    if (!Read_Register(l.Drive->CommSetup, static_cast<uint16_t>(m->Address), v, l.Name, tries, true))
        return -1;
    l.Drive->Store_Status_Word(v);
    return Status_Bit(v, m->BitPosition);
}
