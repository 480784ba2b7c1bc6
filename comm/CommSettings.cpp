/*
 * Holds the link settings in three forms: the values the dialog's controls show, the entries of
 * the settings store under Comm_Settings_Key, and the comm_setup_record the link runs on. Loading
 * and saving walk one shared list of stored values, so both use the same section, name, default
 * and range for each value. Build_Comm_Setup and Settings_From_Record convert between the settings
 * and a record, shifting the Ethernet delay pairs by one element. The field checks turn an edited
 * text into the text to show and a warning, and Link_Quality_Step moves the link quality by the
 * failures of one step.
 */
#include "CommSettings.h"

#include "uReg.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <functional>
#include <vector>

const QString Comm_Settings_Key = QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\COMM");

namespace {

const QString Main = QStringLiteral("MAIN");
const QString Serial = QStringLiteral("SERIAL");
const QString Ethernet = QStringLiteral("ETHERNET_MBTCP");
// The default of every IP row, and also the value an IP row loads as when its stored text is not a
// dotted quad.
const QString Default_IP = QStringLiteral("192.168.1.20");
const QString Default_Port = QStringLiteral("502");

// Name of row or delay pair k: "" for 0, else the number.
QString Suffix(int k) { return k == 0 ? QString() : QString::number(k); }

// A stored value outside lo..hi is replaced by the default, not clamped to the nearer bound; for
// example, a stored BAUDRATE of 9 (range 0..6) loads as 2.
int32_t Ranged(const TReg &reg, const QString &section, const QString &name, int32_t def, int32_t lo, int32_t hi)
{
    const int32_t v = reg.ReadInteger(section, name, def);
    return v < lo || v > hi ? def : v;
}

// A text of decimal digits only, as a number; false for anything else.
bool Decimal(const QString &text, int32_t &value)
{
    const QString t = text.trimmed();
    // Nine digits at most keep toInt within int32_t, since 999999999 is below 2147483647; a sign,
    // a point or an inner space makes the text refused.
    if (t.isEmpty() || t.size() > 9)
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    value = t.toInt();
    return true;
}

// Two uppercase hex digits, zero padded: 31 gives "1F" and 5 gives "05". Addresses stay within
// 1..254, so they never need a third digit.
QString Two_Hex(int32_t v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

} // namespace

// The same defaults the loader falls back to, so a value missing from the store and a freshly
// built object agree: 200 ms response delay, 0 ms transmission delay, the default IP and port on
// all nine rows.
Comm_Settings::Comm_Settings()
{
    IP.fill(Default_IP);
    Port.fill(Default_Port);
    StationName[0] = QStringLiteral("Direct IP Connection");
    for (int i = 1; i <= 8; ++i)
        StationName[i] = QStringLiteral("Drive %1").arg(i);
    TxDelayIP.fill(0);
    RespDelayIP.fill(200);
}

bool Is_Dotted_Quad(const QString &text)
{
    static const QRegularExpression quad(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = quad.match(text);
    if (!m.hasMatch())
        return false;
    for (int g = 1; g <= 4; ++g)
        if (m.captured(g).toInt() > 255)
            return false;
    return true;
}

namespace {

// One value of the store: where it lies, how it is read into the settings
// (with its default and the range accepted), and its text when saved. Load
// and save walk the same list.
struct Stored_Value {
    QString Section;
    QString Name;
    std::function<void(Comm_Settings &, const TReg &)> Load;
    std::function<QString(Comm_Settings &)> Text;
};

// The accessor is copied into both lambdas, so an entry never refers to a particular settings
// object; load goes through Ranged, save writes the decimal text.
Stored_Value Number(const QString &section, const QString &name, std::function<int32_t &(Comm_Settings &)> field,
                    int32_t def, int32_t lo, int32_t hi)
{
    return {section, name,
            [=](Comm_Settings &s, const TReg &reg) { field(s) = Ranged(reg, section, name, def, lo, hi); },
            [field](Comm_Settings &s) { return QString::number(field(s)); }};
}

Stored_Value Flag(const QString &section, const QString &name, bool Comm_Settings::*field)
{
    // A missing flag loads as false and is saved as "1" or "0".
    return {section, name, [=](Comm_Settings &s, const TReg &reg) { s.*field = reg.ReadBool(section, name, false); },
            [field](Comm_Settings &s) { return s.*field ? QStringLiteral("1") : QStringLiteral("0"); }};
}

// A text of the store; `accept` turns what was read into the value kept.
Stored_Value Text(const QString &section, const QString &name, std::function<QString &(Comm_Settings &)> field,
                  const QString &def, std::function<QString(const QString &)> accept = {})
{
    return {section, name,
            [=](Comm_Settings &s, const TReg &reg) {
                const QString text = reg.ReadString(section, name, def);
                // Without `accept`, the text is kept exactly as read, even when it is empty.
                field(s) = accept ? accept(text) : text;
            },
            [field](Comm_Settings &s) { return field(s); }};
}

const std::vector<Stored_Value> &Stored_Values()
{
    using namespace comm_range;
    using S = Comm_Settings;
    // Built once, on the first call, and shared by every load and save afterwards. The list holds
    // 12 fixed entries, 10 delay entries, 18 IP and port entries and 8 station names: 48 in all.
    // StopBitsIndex and Online have no entry, so a load leaves them as the constructor has them.
    static const std::vector<Stored_Value> values = [] {
        std::vector<Stored_Value> v = {
            Number(Main, QStringLiteral("MEDIUM"), [](S &s) -> int32_t & { return s.Medium; }, 0, 0, 2),
            Number(Serial, QStringLiteral("PORT"), [](S &s) -> int32_t & { return s.ComPort; }, 0, 0, 99),
            Number(Serial, QStringLiteral("PARITY"), [](S &s) -> int32_t & { return s.ParityIndex; }, 0, 0, 2),
            Number(Serial, QStringLiteral("BAUDRATE"), [](S &s) -> int32_t & { return s.BaudIndex; }, 2, 0, 6),
            Number(Serial, QStringLiteral("ADDRESS"), [](S &s) -> int32_t & { return s.DriveAddress; }, 31,
                   Address_Min, Address_Max),
            Number(Serial, QStringLiteral("ADDRESS2"), [](S &s) -> int32_t & { return s.UsbAddress; }, 31,
                   Address_Min, Address_Max),
            Number(Serial, QStringLiteral("TRANSMISSION_DELAY"), [](S &s) -> int32_t & { return s.TxDelay; }, 1,
                   Tx_Delay_Min, Tx_Delay_Max),
            Number(Serial, QStringLiteral("RESPONSE_DELAY"), [](S &s) -> int32_t & { return s.RespDelay; }, 10,
                   Resp_Delay_Min, Resp_Delay_Max),
            Text(Serial, QStringLiteral("PORT_DEVICE"), [](S &s) -> QString & { return s.PortDevice; }, QString()),
            Flag(Serial, QStringLiteral("ECHOBACK"), &S::Echo),
            Flag(Serial, QStringLiteral("RTSCONTROL"), &S::RTS),
            Number(Ethernet, QStringLiteral("IP_SELECT"), [](S &s) -> int32_t & { return s.Station; }, 0, 0, 8),
        };
        for (int k = 0; k <= 4; ++k) {
            // The names are TRANSMISSION_DELAY_IP for pair 0, then TRANSMISSION_DELAY_IP1 to
            // TRANSMISSION_DELAY_IP4. Each lambda captures k by value and so addresses its own
            // element.
            v.push_back(Number(Ethernet, QStringLiteral("TRANSMISSION_DELAY_IP") + Suffix(k),
                               [k](S &s) -> int32_t & { return s.TxDelayIP[k]; }, 0, Tx_Delay_Min, Tx_Delay_Max));
            v.push_back(Number(Ethernet, QStringLiteral("RESPONSE_DELAY_IP") + Suffix(k),
                               [k](S &s) -> int32_t & { return s.RespDelayIP[k]; }, 200, Resp_Delay_Min,
                               Resp_Delay_Max));
        }
        for (int i = 0; i <= 8; ++i) {
            v.push_back(Text(Ethernet, QStringLiteral("IP") + Suffix(i), [i](S &s) -> QString & { return s.IP[i]; },
                             Default_IP, [](const QString &ip) { return Is_Dotted_Quad(ip) ? ip : Default_IP; }));
            // A stored port goes through Check_Port: " 0502 " loads as "502", and "0" or any text
            // that is not a number loads as the default port.
            v.push_back(Text(Ethernet, QStringLiteral("PORTNO") + Suffix(i),
                             [i](S &s) -> QString & { return s.Port[i]; }, Default_Port, [](const QString &port) { return Check_Port(port).Text; }));
            // Row 0 has no stored name; it keeps "Direct IP Connection" from the constructor.
            if (i > 0)
                v.push_back(Text(Ethernet, QStringLiteral("STATION") + Suffix(i),
                                 [i](S &s) -> QString & { return s.StationName[i]; },
                                 QStringLiteral("Drive %1").arg(i)));
        }
        return v;
    }();
    return values;
}

} // namespace

Comm_Settings Load_Comm_Settings()
{
    TReg reg(Comm_Settings_Key);
    Comm_Settings s;
    for (const Stored_Value &v : Stored_Values())
        v.Load(s, reg);
    // The station read is written back at once.
    reg.WriteInteger(Ethernet, QStringLiteral("IP_SELECT"), s.Station);
    return s;
}

void Save_Comm_Settings(const Comm_Settings &settings)
{
    // Every write goes through to the disk: only what changed is written.
    TReg reg(Comm_Settings_Key);
    Comm_Settings s = settings;
    // The copy lets an out-of-range medium be saved as 0 without touching the caller's settings.
    if (s.Medium < 0 || s.Medium > 2)
        s.Medium = 0;
    for (const Stored_Value &v : Stored_Values()) {
        const QString text = v.Text(s);
        // An empty text is written even when it compares equal, since a missing value also reads
        // as the empty default; writing it makes sure the entry exists.
        if (reg.ReadString(v.Section, v.Name, QString()) != text || text.isEmpty())
            reg.WriteString(v.Section, v.Name, text);
    }
}

QString Dialled_Port(const comm_setup_record &r, int32_t station)
{
    // Station 0 dials comm_range::Direct_Port whatever its row holds; any other station dials its
    // own port text. The station index is used as given.
    return station == 0 ? QString::number(comm_range::Direct_Port) : r.StationPort[station];
}

comm_setup_record Build_Comm_Setup(const Comm_Settings &s, const comm_setup_record &previous)
{
    // Starting from `previous` keeps every field this function does not set, among them element 0
    // of the Ethernet delay arrays.
    comm_setup_record r = previous;
    r.Medium = s.Medium >= 0 && s.Medium <= 2 ? s.Medium : 0;
    static const char *const names[] = {"Serial", "Ethernet", "USB"};
    r.MediumName = QString::fromLatin1(names[r.Medium]);
    r.Protocol = r.Medium;
    // Ethernet records get an offset of -1, so the link sends each register number one less, as
    // Modbus TCP counts registers from 0.
    r.RegisterOffset = r.Medium == 1 ? -1 : 0;
    r.ComPort = s.ComPort;
    r.PortDevice = s.PortDevice;
    r.BaudIndex = s.BaudIndex;
    r.ParityIndex = s.ParityIndex;
    r.StopBitsIndex = s.StopBitsIndex;
    r.DriveAddress = s.DriveAddress;
    r.UsbAddress = s.UsbAddress;
    r.TxDelay = s.TxDelay;
    r.RespDelay = s.RespDelay;
    r.Echo = s.Echo ? 1 : 0;
    r.RTS = s.RTS ? 1 : 0;
    for (int i = 0; i <= 8; ++i) {
        r.StationIP[i] = s.IP[i];
        // At most five characters are kept, the width of the largest port number, 65535.
        r.StationPort[i] = s.Port[i].left(5);
        r.StationNames[i] = s.StationName[i];
    }
    for (int k = 0; k <= 4; ++k) {
        // Settings pair k goes into record element k + 1, so pair 0 lands in element 1 and element
        // 0 keeps its value from `previous`.
        r.TxDelayIP[k + 1] = s.TxDelayIP[k];
        r.RespDelayIP[k + 1] = s.RespDelayIP[k];
    }
    r.Station = s.Station >= 0 && s.Station <= 8 ? s.Station : 0;
    r.Online = s.Online ? 1 : 0;
    switch (r.Medium) {
    case 0: {
        // The port as the user knows it: its device name, or the classic
        // number when none was chosen.
        const QString port = r.PortDevice.isEmpty() ? QStringLiteral("COM%1").arg(r.ComPort + 1)
                                                    : QFileInfo(r.PortDevice).fileName();
        // For example, an empty PortDevice with ComPort 0 and address 31 gives "Serial [COM1,
        // Addr: 1F]"; a PortDevice of "/dev/ttyUSB0" shows as "ttyUSB0".
        r.LinkText = QStringLiteral("Serial [%1, Addr: %2]").arg(port, Two_Hex(r.DriveAddress));
        r.LinkText2.clear();
        break;
    }
    case 1: {
        const int n = r.Station;
        const QString where = QStringLiteral("Ethernet [IP:%1:%2]").arg(r.StationIP[n], Dialled_Port(r, n));
        if (n >= 1 && !r.StationNames[n].isEmpty()) {
            r.LinkText = QStringLiteral("Ethernet <%1>").arg(r.StationNames[n]);
            r.LinkText2 = where;
        } else {
            r.LinkText = where;
            r.LinkText2.clear();
        }
        break;
    }
    // USB, the only medium left after the range check, gets no link text.
    default:
        r.LinkText.clear();
        r.LinkText2.clear();
        break;
    }
    return r;
}

Comm_Settings Settings_From_Record(const comm_setup_record &r, const Comm_Settings &current)
{
    Comm_Settings s = current;
    s.Medium = r.Medium >= 0 && r.Medium <= 2 ? r.Medium : 0;
    s.ComPort = r.ComPort;
    s.PortDevice = r.PortDevice;
    s.BaudIndex = r.BaudIndex;
    s.ParityIndex = r.ParityIndex;
    s.StopBitsIndex = r.StopBitsIndex;
    s.DriveAddress = r.DriveAddress;
    s.UsbAddress = r.UsbAddress;
    s.TxDelay = r.TxDelay;
    s.RespDelay = r.RespDelay;
    s.Echo = r.Echo != 0;
    s.RTS = r.RTS != 0;
    for (int i = 0; i <= 8; ++i) {
        s.IP[i] = r.StationIP[i];
        s.Port[i] = r.StationPort[i];
        s.StationName[i] = r.StationNames[i];
    }
    for (int k = 0; k <= 4; ++k) {
        // The reverse of the shift in Build_Comm_Setup: record element k + 1 goes back to pair k,
        // and record element 0 is dropped.
        s.TxDelayIP[k] = r.TxDelayIP[k + 1];
        s.RespDelayIP[k] = r.RespDelayIP[k + 1];
    }
    s.Online = r.Online != 0;
    return s;
}

Field_Check Check_Address(const QString &text)
{
    bool ok = false;
    // The text is read as hexadecimal: "fe" is shown as "FE". Both "0" and "FF" (255) are refused
    // and replaced by "1F".
    const int v = text.trimmed().toInt(&ok, 16);
    if (ok && v >= comm_range::Address_Min && v <= comm_range::Address_Max)
        return {Two_Hex(v), QString()};
    return {QStringLiteral("1F"), QStringLiteral("Station number ranges from 1 - %1h").arg(Two_Hex(comm_range::Address_Max))};
}

Field_Check Check_Response_Delay(const QString &text)
{
    using namespace comm_range;
    int32_t v = 0;
    const bool number = Decimal(text, v);
    if (number && v >= Resp_Delay_Min && v <= Resp_Delay_Max)
        return {QString::number(v), QString()};
    // A refused number above the range shows the maximum ("3000" gives "2000"). A number below the
    // range, and any text that is not a number, shows the minimum ("2" and "abc" both give "5").
    return {number && v >= Resp_Delay_Min ? QString::number(Resp_Delay_Max) : QString::number(Resp_Delay_Min),
            QStringLiteral("Response delay range %1 - %2 ms").arg(Resp_Delay_Min).arg(Resp_Delay_Max)};
}

Field_Check Check_Transmission_Delay(const QString &text)
{
    using namespace comm_range;
    int32_t v = 0;
    // Decimal refuses a sign, and the minimum is 0, so a number is refused only when it is above
    // 100; every refused text shows "100".
    if (Decimal(text, v) && v >= Tx_Delay_Min && v <= Tx_Delay_Max)
        return {QString::number(v), QString()};
    return {QString::number(Tx_Delay_Max),
            QStringLiteral("Transmission delay range %1 - %2 ms").arg(Tx_Delay_Min).arg(Tx_Delay_Max)};
}

Field_Check Check_Port(const QString &text)
{
    using namespace comm_range;
    int32_t v = 0;
    if (Decimal(text, v) && v >= Port_Min && v <= Port_Max)
        return {QString::number(v), QString()};
    return {Default_Port, QStringLiteral("Port number range %1 - %2").arg(Port_Min).arg(Port_Max)};
}

int32_t Link_Quality_Step(int32_t &q, int32_t f, bool &close)
{
    // No failures resets q to 20 before the step, so the step then leaves it at 20 and returns
    // 100.
    if (f == 0)
        q = 20;
    // q climbs by 1 while below 20 - f and falls by 2 while above it, so it settles around 20 - f.
    // With f = 3 and q = 20 it goes 18, 16, 17, 15..., returning 90, 80, 85, 75.
    if (20 - f > q)
        q += 1;
    else if (20 - f < q && q > 0)
        q -= 2;
    else if (q < 2)
        q = 0;
    // The link is closed once q reaches 0 or below: with f = 20 and q = 1, q falls to -1 and -5 is
    // returned; with q at 0 or 1 and no move possible, q is set to 0.
    close = q <= 0;
    return q * 5;
}
