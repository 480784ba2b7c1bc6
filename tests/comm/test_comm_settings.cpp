// Link settings: the settings store with its ranges, the link record built
// from them, the edit checks and the link quality.

#include "CommSettings.h"
#include "LinkEngine.h"
#include "LinkTransport.h"
#include "uReg.h"

#include <gtest/gtest.h>

namespace {

// One entry of the store as raw text, which may be out of range or not a number at all.
struct Raw {
    QString section, name, text;
};

// Puts raw texts into the store (each case looks only at its own value).
void Store(std::initializer_list<Raw> values)
{
    // Writes go under Comm_Settings_Key, the same key that Stored reads back from.
    TReg reg(Comm_Settings_Key);
    for (const Raw &r : values)
        reg.WriteString(r.section, r.name, r.text);
}

QString Stored(const QString &section, const QString &name)
{
    return TReg(Comm_Settings_Key).ReadString(section, name, QStringLiteral("<none>"));
}

} // namespace

// Each case stores one raw value, loads the settings and checks the one field, then saves and
// checks the text written back, which shows that a loaded value out of range replaces what was
// stored.
TEST(CommSettings, StoredValuesLoadWithinTheirRanges)
{
    // The field is read as text, so numbers, addresses and ports compare the same way.
    struct Case {
        Raw raw;
        std::function<QString(const Comm_Settings &)> field;
        QString loaded;
        QString writtenBack;
    };
    // num turns a pointer to an int32_t member into an extractor, for example
    // num(&Comm_Settings::BaudIndex) prints s.BaudIndex.
    const auto num = [](int32_t Comm_Settings::*f) {
        return [f](const Comm_Settings &s) { return QString::number(s.*f); };
    };
    // These extractors index the per-station arrays by the key's suffix: IP8 is IP[8], PORTNO with
    // no digit is Port[0], RESPONSE_DELAY_IP2 is RespDelayIP[2].
    const auto ip = [](int i) { return [i](const Comm_Settings &s) { return s.IP[i]; }; };
    const auto port = [](int i) { return [i](const Comm_Settings &s) { return s.Port[i]; }; };
    const auto resp = [](int k) { return [k](const Comm_Settings &s) { return QString::number(s.RespDelayIP[k]); }; };
    const auto tx = [](int k) { return [k](const Comm_Settings &s) { return QString::number(s.TxDelayIP[k]); }; };
    const Case cases[] = {
        {{"SERIAL", "BAUDRATE", "7"}, num(&Comm_Settings::BaudIndex), "2", "2"},
        {{"SERIAL", "BAUDRATE", "6"}, num(&Comm_Settings::BaudIndex), "6", "6"},
        {{"SERIAL", "ADDRESS", "0"}, num(&Comm_Settings::DriveAddress), "31", "31"},
        {{"SERIAL", "ADDRESS", "255"}, num(&Comm_Settings::DriveAddress), "31", "31"},
        {{"SERIAL", "ADDRESS2", "254"}, num(&Comm_Settings::UsbAddress), "254", "254"},
        {{"SERIAL", "PORT", "100"}, num(&Comm_Settings::ComPort), "0", "0"},
        {{"SERIAL", "RESPONSE_DELAY", "999"}, num(&Comm_Settings::RespDelay), "999", "999"},
        {{"SERIAL", "RESPONSE_DELAY", "4"}, num(&Comm_Settings::RespDelay), "10", "10"},
        {{"SERIAL", "RESPONSE_DELAY", "1A"}, num(&Comm_Settings::RespDelay), "10", "10"},
        {{"SERIAL", "TRANSMISSION_DELAY", "101"}, num(&Comm_Settings::TxDelay), "1", "1"},
        {{"MAIN", "MEDIUM", "3"}, num(&Comm_Settings::Medium), "0", "0"},
        {{"ETHERNET_MBTCP", "IP", "192.168.1.256"}, ip(0), "192.168.1.20", "192.168.1.20"},
        {{"ETHERNET_MBTCP", "IP2", "10.0.0"}, ip(2), "192.168.1.20", "192.168.1.20"},
        {{"ETHERNET_MBTCP", "IP3", "10.0.0.1 "}, ip(3), "192.168.1.20", "192.168.1.20"},
        {{"ETHERNET_MBTCP", "IP8", "10.0.0.1"}, ip(8), "10.0.0.1", "10.0.0.1"},
        {{"ETHERNET_MBTCP", "PORTNO1", "40000"}, port(1), "40000", "40000"},
        {{"ETHERNET_MBTCP", "PORTNO4", "32768"}, port(4), "32768", "32768"},
        {{"ETHERNET_MBTCP", "PORTNO5", "35555"}, port(5), "35555", "35555"},
        {{"ETHERNET_MBTCP", "PORTNO", "65535"}, port(0), "65535", "65535"},
        {{"ETHERNET_MBTCP", "PORTNO2", "65536"}, port(2), "502", "502"},
        {{"ETHERNET_MBTCP", "PORTNO3", "0"}, port(3), "502", "502"},
        {{"ETHERNET_MBTCP", "RESPONSE_DELAY_IP2", "2000"}, resp(2), "2000", "2000"},
        {{"ETHERNET_MBTCP", "RESPONSE_DELAY_IP", "2001"}, resp(0), "200", "200"},
        {{"ETHERNET_MBTCP", "TRANSMISSION_DELAY_IP4", "100"}, tx(4), "100", "100"},
        {{"ETHERNET_MBTCP", "IP_SELECT", "9"}, num(&Comm_Settings::Station), "0", "0"},
        {{"ETHERNET_MBTCP", "IP_SELECT", "6"}, num(&Comm_Settings::Station), "6", "6"},
    };
    // The cases share one store. Each save rewrites the other entries with the values they loaded,
    // so a case only depends on the key it sets itself.
    for (const Case &c : cases) {
        Store({c.raw});
        const Comm_Settings s = Load_Comm_Settings();
        EXPECT_EQ(c.field(s), c.loaded) << c.raw.name.toStdString() << "=" << c.raw.text.toStdString();
        Save_Comm_Settings(s);
        EXPECT_EQ(Stored(c.raw.section, c.raw.name), c.writtenBack) << c.raw.name.toStdString();
    }
    // IP_SELECT is written back as soon as it is read.
    Store({{"ETHERNET_MBTCP", "IP_SELECT", "9"}});
    // No save follows this load, so finding "0" in the store shows that loading alone rewrote the
    // entry.
    Load_Comm_Settings();
    EXPECT_EQ(Stored("ETHERNET_MBTCP", "IP_SELECT"), "0");
}

// Each check returns the text the edit should show and a warning, and an empty warning means the
// typed text is accepted. The loops below confirm that accepted text survives a save and load
// unchanged.
TEST(CommSettings, EditChecksAgreeWithTheStore)
{
    struct Case {
        Field_Check (*check)(const QString &);
        QString typed, shown, warning;
    };
    const QString station = "Station number ranges from 1 - FEh";
    const QString resp = "Response delay range 5 - 2000 ms";
    const QString tx = "Transmission delay range 0 - 100 ms";
    const QString port = "Port number range 1 - 65535";
    // Addresses are hex in the range 1..FE, so "FF" and "0" revert to "1F" and "a" is padded to
    // "0A". A response delay below range, empty or not a number becomes 5, and one above range
    // becomes 2000. A transmission delay of "F" becomes 100. A port that is out of range or empty
    // becomes 502.
    const Case cases[] = {
        {Check_Address, "FF", "1F", station},     {Check_Address, "0", "1F", station},
        {Check_Address, "1f", "1F", {}},          {Check_Address, "a", "0A", {}},
        {Check_Response_Delay, "3", "5", resp},   {Check_Response_Delay, "", "5", resp},
        {Check_Response_Delay, "1A", "5", resp},  {Check_Response_Delay, "2001", "2000", resp},
        {Check_Response_Delay, "999", "999", {}}, {Check_Response_Delay, "5", "5", {}},
        {Check_Transmission_Delay, "101", "100", tx}, {Check_Transmission_Delay, "0", "0", {}},
        {Check_Transmission_Delay, "F", "100", tx},
        {Check_Port, "35555", "35555", {}},       {Check_Port, "65535", "65535", {}},
        {Check_Port, "1", "1", {}},               {Check_Port, "0", "502", port},
        {Check_Port, "65536", "502", port},       {Check_Port, "", "502", port},
    };
    for (const Case &c : cases) {
        const Field_Check r = c.check(c.typed);
        EXPECT_EQ(r.Text, c.shown) << c.typed.toStdString();
        EXPECT_EQ(r.Warning, c.warning) << c.typed.toStdString();
    }
    // Every delay the edit accepts loads back as itself.
    for (const QString typed : {"5", "10", "999", "2000"}) {
        Comm_Settings s;
        s.RespDelay = Check_Response_Delay(typed).Text.toInt();
        // Element 3 exercises the Ethernet delay range with the same values.
        s.RespDelayIP[3] = s.RespDelay;
        Save_Comm_Settings(s);
        const Comm_Settings back = Load_Comm_Settings();
        EXPECT_EQ(back.RespDelay, s.RespDelay) << typed.toStdString();
        EXPECT_EQ(back.RespDelayIP[3], s.RespDelay) << typed.toStdString();
    }
    // Every port the edit accepts loads back as itself.
    for (const QString typed : {"1", "502", "35555", "65535"}) {
        Comm_Settings s;
        // The check's text is stored as it is, so "1" and "65535" must load unaltered.
        s.Port[7] = Check_Port(typed).Text;
        Save_Comm_Settings(s);
        EXPECT_EQ(Load_Comm_Settings().Port[7], typed) << typed.toStdString();
    }
    // The serial address "1F" is stored as 31.
    Comm_Settings s;
    // The edit's text is hex, so it is parsed in base 16: "1F" becomes 31, and the store holds it
    // in decimal.
    s.DriveAddress = Check_Address("1F").Text.toInt(nullptr, 16);
    Save_Comm_Settings(s);
    EXPECT_EQ(Stored("SERIAL", "ADDRESS"), "31");
}

// The previous record supplies fields that no setting covers.
TEST(CommSettings, LinkRecordFromTheSettings)
{
    comm_setup_record previous;
    Reset_Comm_Setup_Record(previous);
    // Element 0 has no control, so 7 must come through from the previous record.
    previous.TxDelayIP[0] = 7;
    Comm_Settings s;
    s.Medium = 1;
    s.Station = 6;
    s.StationName[6] = "Pump 6";
    s.IP[6] = "10.1.2.3";
    s.Port[6] = "1502";
    s.RespDelayIP = {200, 150, 60, 70, 80}; // pair 2 serves stations 2 and 6
    comm_setup_record r = Build_Comm_Setup(s, previous);
    EXPECT_EQ(r.LinkText, "Ethernet <Pump 6>");
    EXPECT_EQ(r.LinkText2, "Ethernet [IP:10.1.2.3:1502]");
    EXPECT_EQ(r.Protocol, 1);
    EXPECT_EQ(r.RegisterOffset, -1);
    EXPECT_EQ(r.TxDelayIP[0], 7); // no control holds element 0
    // The watchdog interval here is the response delay of station 6's pair, 60. For station 0
    // below it is element 0, 200.
    EXPECT_EQ(Link_Engine::Watchdog_Interval_For(r), 60);
    s.StationName[6].clear();
    // With the station name cleared, the link text falls back to the address and port.
    EXPECT_EQ(Build_Comm_Setup(s, previous).LinkText, "Ethernet [IP:10.1.2.3:1502]");
    s.Station = 0;
    EXPECT_EQ(Link_Engine::Watchdog_Interval_For(Build_Comm_Setup(s, previous)), 200);
    // The direct row dials 502 whatever its port field holds, and says so.
    s.IP[0] = "10.1.2.9";
    s.Port[0] = "1502";
    r = Build_Comm_Setup(s, previous);
    EXPECT_EQ(r.LinkText, "Ethernet [IP:10.1.2.9:502]");
    // The transport dials 502 for the direct row, while Dialled_Port for row 6 still returns that
    // row's own field.
    EXPECT_EQ(Tcp_Transport::Station_Port(r), 502);
    EXPECT_EQ(Dialled_Port(r, 0), "502");
    EXPECT_EQ(Dialled_Port(r, 6), "1502");

    s.Medium = 0;
    s.DriveAddress = 0x1F;
    s.RespDelay = 30;
    r = Build_Comm_Setup(s, previous);
    // With no device set, the serial text names COM1 and shows the address 0x1F in hex. The
    // watchdog interval follows RespDelay, 30.
    EXPECT_EQ(r.LinkText, "Serial [COM1, Addr: 1F]");
    EXPECT_EQ(r.LinkText2, "");
    EXPECT_EQ(Link_Engine::Watchdog_Interval_For(r), 30);
    s.PortDevice = "/dev/ttyUSB0";
    // Only the file name of the device path is shown.
    EXPECT_EQ(Build_Comm_Setup(s, previous).LinkText, "Serial [ttyUSB0, Addr: 1F]");
    s.Medium = 2;
    r = Build_Comm_Setup(s, previous);
    EXPECT_EQ(r.MediumName, "USB");
    EXPECT_EQ(r.LinkText, "");
    // USB gives no link text and a watchdog interval of 25, not the serial RespDelay of 30.
    EXPECT_EQ(Link_Engine::Watchdog_Interval_For(r), 25);
    // The controls filled from a record build the same record.
    const Comm_Settings back = Settings_From_Record(r, Comm_Settings());
    const comm_setup_record again = Build_Comm_Setup(back, previous);
    EXPECT_EQ(again.LinkText, r.LinkText);
    EXPECT_EQ(again.RespDelayIP, r.RespDelayIP);
    EXPECT_EQ(again.StationNames, r.StationNames);
}

// q carries the link quality from one call to the next. Each call takes a failure count, returns a
// percentage and sets close.
TEST(CommSettings, LinkQualitySequence)
{
    struct Step {
        int32_t failures;
        int32_t percent;
        bool close;
    };
    const Step steps[] = {
        {0, 100, false}, {0, 100, false}, {5, 90, false}, {5, 80, false}, {5, 70, false},
        {5, 75, false},  {5, 75, false},  {0, 100, false}, {20, 90, false},
    };
    // From q = 20, zero failures give 100 twice, five failures give 90, 80, 70, then 75 twice, a
    // clean step returns to 100, and twenty failures give 90.
    int32_t q = 20;
    for (const Step &s : steps) {
        // close starts true, so an expectation of false shows that the function clears it.
        bool close = true;
        EXPECT_EQ(Link_Quality_Step(q, s.failures, close), s.percent) << s.failures;
        EXPECT_EQ(close, s.close);
    }
    // From q = 1, twenty failures drive the result to -5 and set close.
    q = 1;
    bool close = false;
    EXPECT_EQ(Link_Quality_Step(q, 20, close), -5);
    EXPECT_TRUE(close);
}
