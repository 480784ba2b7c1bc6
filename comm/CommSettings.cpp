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
const QString Default_IP = QStringLiteral("192.168.1.20");
const QString Default_Port = QStringLiteral("502");

// Name of row or delay pair k: "" for 0, else the number.
QString Suffix(int k) { return k == 0 ? QString() : QString::number(k); }

int32_t Ranged(const TReg &reg, const QString &section, const QString &name, int32_t def, int32_t lo, int32_t hi)
{
    const int32_t v = reg.ReadInteger(section, name, def);
    return v < lo || v > hi ? def : v;
}

// A text of decimal digits only, as a number; false for anything else.
bool Decimal(const QString &text, int32_t &value)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 9)
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    value = t.toInt();
    return true;
}

QString Two_Hex(int32_t v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper(); }

} // namespace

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

// A number of the store: where it lies, which setting holds it, its default
// and the range accepted when it is read.
struct Number_Value {
    QString Section;
    QString Name;
    std::function<int32_t &(Comm_Settings &)> Field;
    int32_t Default, Min, Max;
};

std::vector<Number_Value> Number_Values()
{
    using namespace comm_range;
    using S = Comm_Settings;
    std::vector<Number_Value> v = {
        {Main, QStringLiteral("MEDIUM"), [](S &s) -> int32_t & { return s.Medium; }, 0, 0, 2},
        {Serial, QStringLiteral("PORT"), [](S &s) -> int32_t & { return s.ComPort; }, 0, 0, 99},
        {Serial, QStringLiteral("PARITY"), [](S &s) -> int32_t & { return s.ParityIndex; }, 0, 0, 2},
        {Serial, QStringLiteral("BAUDRATE"), [](S &s) -> int32_t & { return s.BaudIndex; }, 2, 0, 6},
        {Serial, QStringLiteral("ADDRESS"), [](S &s) -> int32_t & { return s.DriveAddress; }, 31, Address_Min,
         Address_Max},
        {Serial, QStringLiteral("ADDRESS2"), [](S &s) -> int32_t & { return s.UsbAddress; }, 31, Address_Min,
         Address_Max},
        {Serial, QStringLiteral("TRANSMISSION_DELAY"), [](S &s) -> int32_t & { return s.TxDelay; }, 1, Tx_Delay_Min,
         Tx_Delay_Max},
        {Serial, QStringLiteral("RESPONSE_DELAY"), [](S &s) -> int32_t & { return s.RespDelay; }, 10, Resp_Delay_Min,
         Resp_Delay_Max},
    };
    for (int k = 0; k <= 4; ++k) {
        v.push_back({Ethernet, QStringLiteral("TRANSMISSION_DELAY_IP") + Suffix(k),
                     [k](S &s) -> int32_t & { return s.TxDelayIP[k]; }, 0, Tx_Delay_Min, Tx_Delay_Max});
        v.push_back({Ethernet, QStringLiteral("RESPONSE_DELAY_IP") + Suffix(k),
                     [k](S &s) -> int32_t & { return s.RespDelayIP[k]; }, 200, Resp_Delay_Min, Resp_Delay_Max});
    }
    return v;
}

} // namespace

Comm_Settings Load_Comm_Settings()
{
    using namespace comm_range;
    TReg reg(Comm_Settings_Key);
    Comm_Settings s;
    for (const Number_Value &n : Number_Values())
        n.Field(s) = Ranged(reg, n.Section, n.Name, n.Default, n.Min, n.Max);
    s.PortDevice = reg.ReadString(Serial, QStringLiteral("PORT_DEVICE"), QString());
    s.Echo = reg.ReadBool(Serial, QStringLiteral("ECHOBACK"), false);
    s.RTS = reg.ReadBool(Serial, QStringLiteral("RTSCONTROL"), false);
    for (int i = 0; i <= 8; ++i) {
        const QString ip = reg.ReadString(Ethernet, QStringLiteral("IP") + Suffix(i), Default_IP);
        s.IP[i] = Is_Dotted_Quad(ip) ? ip : Default_IP;
        const QString port = reg.ReadString(Ethernet, QStringLiteral("PORTNO") + Suffix(i), Default_Port).trimmed();
        int32_t p = 0;
        s.Port[i] = Decimal(port, p) && p >= Port_Min && p <= Port_Max ? QString::number(p) : Default_Port;
        if (i > 0)
            s.StationName[i] =
                reg.ReadString(Ethernet, QStringLiteral("STATION") + Suffix(i), QStringLiteral("Drive %1").arg(i));
    }
    s.Station = reg.ReadInteger(Ethernet, QStringLiteral("IP_SELECT"), 0);
    if (s.Station < 0 || s.Station > 8)
        s.Station = 0;
    reg.WriteInteger(Ethernet, QStringLiteral("IP_SELECT"), s.Station);
    return s;
}

void Save_Comm_Settings(const Comm_Settings &settings)
{
    // Every write goes through to the disk: only what changed is written.
    TReg reg(Comm_Settings_Key);
    const auto put = [&reg](const QString &section, const QString &name, const QString &text) {
        if (reg.ReadString(section, name, QString()) != text || text.isEmpty())
            reg.WriteString(section, name, text);
    };
    Comm_Settings s = settings;
    if (s.Medium < 0 || s.Medium > 2)
        s.Medium = 0;
    for (const Number_Value &n : Number_Values())
        put(n.Section, n.Name, QString::number(n.Field(s)));
    put(Serial, QStringLiteral("PORT_DEVICE"), s.PortDevice);
    put(Serial, QStringLiteral("ECHOBACK"), s.Echo ? QStringLiteral("1") : QStringLiteral("0"));
    put(Serial, QStringLiteral("RTSCONTROL"), s.RTS ? QStringLiteral("1") : QStringLiteral("0"));
    for (int i = 0; i <= 8; ++i) {
        put(Ethernet, QStringLiteral("IP") + Suffix(i), s.IP[i]);
        put(Ethernet, QStringLiteral("PORTNO") + Suffix(i), s.Port[i]);
        if (i > 0)
            put(Ethernet, QStringLiteral("STATION") + Suffix(i), s.StationName[i]);
    }
    put(Ethernet, QStringLiteral("IP_SELECT"), QString::number(s.Station));
}

comm_setup_record Build_Comm_Setup(const Comm_Settings &s, const comm_setup_record &previous)
{
    comm_setup_record r = previous;
    r.Medium = s.Medium >= 0 && s.Medium <= 2 ? s.Medium : 0;
    static const char *const names[] = {"Serial", "Ethernet", "USB"};
    r.MediumName = QString::fromLatin1(names[r.Medium]);
    r.Protocol = r.Medium;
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
        r.StationPort[i] = s.Port[i].left(5);
        r.StationNames[i] = s.StationName[i];
    }
    for (int k = 0; k <= 4; ++k) {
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
        r.LinkText = QStringLiteral("Serial [%1, Addr: %2]").arg(port, Two_Hex(r.DriveAddress));
        r.LinkText2.clear();
        break;
    }
    case 1: {
        const int n = r.Station;
        const QString where = QStringLiteral("Ethernet [IP:%1:%2]").arg(r.StationIP[n], r.StationPort[n]);
        if (n >= 1 && !r.StationNames[n].isEmpty()) {
            r.LinkText = QStringLiteral("Ethernet <%1>").arg(r.StationNames[n]);
            r.LinkText2 = where;
        } else {
            r.LinkText = where;
            r.LinkText2.clear();
        }
        break;
    }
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
        s.TxDelayIP[k] = r.TxDelayIP[k + 1];
        s.RespDelayIP[k] = r.RespDelayIP[k + 1];
    }
    s.Online = r.Online != 0;
    return s;
}

Field_Check Check_Address(const QString &text)
{
    bool ok = false;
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
    return {number && v >= Resp_Delay_Min ? QString::number(Resp_Delay_Max) : QString::number(Resp_Delay_Min),
            QStringLiteral("Response delay range %1 - %2 ms").arg(Resp_Delay_Min).arg(Resp_Delay_Max)};
}

Field_Check Check_Transmission_Delay(const QString &text)
{
    using namespace comm_range;
    int32_t v = 0;
    if (Decimal(text, v) && v >= Tx_Delay_Min && v <= Tx_Delay_Max)
        return {QString::number(v), QString()};
    return {QString::number(Tx_Delay_Max),
            QStringLiteral("Transmission delay range %1 - %2 ms").arg(Tx_Delay_Min).arg(Tx_Delay_Max)};
}

int32_t Link_Quality_Step(int32_t &q, int32_t f, bool &close)
{
    if (f == 0)
        q = 20;
    if (20 - f > q)
        q += 1;
    else if (20 - f < q && q > 0)
        q -= 2;
    else if (q < 2)
        q = 0;
    close = q <= 0;
    return q * 5;
}
