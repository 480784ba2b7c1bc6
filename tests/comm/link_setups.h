#pragma once
// Link records that reach the tests' servers (and the benchmarks'): Modbus
// RTU on a pty end at drive address 0x1F, Modbus TCP on 127.0.0.1 through
// station 1; no transmission delay, and the tests' response delay.

#include "DataModel.h"
#include "LinkFrames.h"

#include <QString>

// The response delay of the tests' links, in ms. The link waits ten times it
// for a reply to begin, and a serial reply of n bytes at least 2n times it:
// a peer that answers at once (the fake drive, a raw peer) meets that with a
// wide margin even in the sanitizer build on a machine with every core busy;
// a test of a silent peer waits it out once per try.
constexpr int32_t Test_Response_Delay_Ms = 100;

inline comm_setup_record Serial_Setup(const QString &device)
{
    comm_setup_record c;
    Reset_Comm_Setup_Record(c);
    c.Medium = k9link::Medium_Serial;
    c.Protocol = 0;
    c.RegisterOffset = 0;
    c.PortDevice = device;
    c.BaudIndex = 6;
    c.DriveAddress = 0x1F;
    c.TxDelay = 0;
    c.RespDelay = Test_Response_Delay_Ms;
    return c;
}

inline comm_setup_record Tcp_Setup(quint16 port)
{
    comm_setup_record c;
    Reset_Comm_Setup_Record(c);
    c.Medium = k9link::Medium_Ethernet;
    c.Protocol = 1;
    c.RegisterOffset = -1;
    c.Station = 1;
    c.StationIP[1] = QStringLiteral("127.0.0.1");
    c.StationPort[1] = QString::number(port);
    c.TxDelayIP.fill(0);
    c.RespDelayIP.fill(Test_Response_Delay_Ms);
    return c;
}
