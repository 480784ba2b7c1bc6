#pragma once
// The link settings as the link dialog's controls hold them, their place in
// the settings store, and the link record built from them. No window here:
// the dialog puts these values into its controls and reads them back.

#include "DataModel.h"

#include <QString>
#include <array>
#include <cstdint>

struct Comm_Settings {
    int32_t Medium = 0; // 0 serial, 1 Ethernet, 2 USB
    // Serial.
    int32_t ComPort = 0;  // index of the port list, 0..99
    QString PortDevice;   // the port's device path; empty: the system's port ComPort
    int32_t BaudIndex = 2; // 9600
    int32_t ParityIndex = 0;
    int32_t StopBitsIndex = 0;
    int32_t DriveAddress = 31;
    bool Echo = false;
    bool RTS = false;
    int32_t TxDelay = 1;
    int32_t RespDelay = 10;
    // USB.
    int32_t UsbAddress = 31;
    // Ethernet: row 0 is the direct connection, rows 1..8 the stations; delay
    // pair 0 serves the direct row, pair k stations k and k + 4.
    std::array<QString, 9> IP;
    std::array<QString, 9> Port;
    std::array<QString, 9> StationName;
    std::array<int32_t, 5> TxDelayIP{};
    std::array<int32_t, 5> RespDelayIP{};
    int32_t Station = 0;
    bool Online = false;

    Comm_Settings();
};

// Accepted ranges. A delay the dialog accepts is stored and loads back as
// itself: the edit checks and the load use the same ranges.
namespace comm_range {
constexpr int32_t Address_Min = 1, Address_Max = 254;
constexpr int32_t Tx_Delay_Min = 0, Tx_Delay_Max = 100;
constexpr int32_t Resp_Delay_Min = 5, Resp_Delay_Max = 2000;
constexpr int32_t Port_Min = 1, Port_Max = 65535;
// The direct Ethernet connection always dials the Modbus TCP port.
constexpr int32_t Direct_Port = 502;
} // namespace comm_range

// The settings key and its sections.
extern const QString Comm_Settings_Key;

Comm_Settings Load_Comm_Settings();
void Save_Comm_Settings(const Comm_Settings &s);

// The link record for the settings; the Ethernet delay element 0, which no
// control holds, comes from `previous`.
comm_setup_record Build_Comm_Setup(const Comm_Settings &s, const comm_setup_record &previous);
// The controls' values for a link record (the selected station is not part
// of a record: it stays as `current` has it).
Comm_Settings Settings_From_Record(const comm_setup_record &r, const Comm_Settings &current);
// The port a connection to Ethernet row `station` of the record dials: the
// direct row (0) always the Modbus TCP port, a station its own port.
QString Dialled_Port(const comm_setup_record &r, int32_t station);

// Four groups of one to three decimal digits, each at most 255, separated by
// three points, and nothing else.
bool Is_Dotted_Quad(const QString &text);

// The check of an edit field on entering and leaving it: the text to show
// and, when the entry was refused, the warning.
struct Field_Check {
    QString Text;
    QString Warning; // empty: accepted
};
Field_Check Check_Address(const QString &text);
Field_Check Check_Response_Delay(const QString &text);
Field_Check Check_Transmission_Delay(const QString &text);
Field_Check Check_Port(const QString &text);

// One step of the link quality: q (the quality steps, 20 down to -1) moves
// by the failures f; returns q x 5 (percent). `close` is set when the link
// must be closed.
int32_t Link_Quality_Step(int32_t &q, int32_t f, bool &close);
