/*
 * Reads the stick's image one block at a time over the active serial transport. Read_Vexil_Image
 * walks the read schedule and appends the data of each block that Read_Vexil_Block returns.
 * Read_Vexil_Block sends the block's request, gathers whatever reply arrived within the wait, and
 * asks Block_Data to decode it. It retries while the decoded data is empty, and after repeated
 * failures the answer of the link's Report callback, or of Report_Comm_Error when none is set,
 * decides whether it tries again.
 */
#include "VexilLink.h"

#include "Commerr.h"
#include "LinkEngine.h"
#include "LinkTransport.h"

namespace vexil {

const QString No_Answer_Message = QStringLiteral("Unknown response from the Vexil.");

namespace {

// Failures sent again without a report.
constexpr int Silent_Repeats = 4;

} // namespace

QString Medium_Refusal(const comm_setup_record &setup)
{
    if (setup.Medium == k9link::Medium_Serial)
        return QString();
    return QStringLiteral("The Vexil is read through its serial port only. Please select the serial "
                          "communication and the Vexil's port, then try again.");
}

bool Read_Vexil_Block(Link_Engine &link, const Block &block, QByteArray &data)
{
    data.clear();
    Link_Transport *port = link.Transport(link.Active_Comm_Setup.Medium);
    // Refuses before any traffic: a non-serial medium, no transport for the medium, or a closed
    // port gives false with data left empty.
    if (!Medium_Refusal(link.Active_Comm_Setup).isEmpty() || !port || !port->Is_Open())
        return false;
    const QByteArray request = Block_Request(block);
    const int expected = Block_Reply_Length(block);
    // Example: a RespDelay of 1 or less gives 9*2*1 = 18 ms, and a RespDelay of 5 gives 90 ms.
    const int waitMs = 9 * 2 * qMax(1, link.Active_Comm_Setup.RespDelay);
    int failures = 0;
    for (;;) {
        // Bytes left over from an earlier exchange are dropped on both layers, so they cannot be
        // read as this block's reply.
        port->Discard_Input();
        link.Clear_Receive_Buffer();
        QByteArray reply;
        if (port->Send(reinterpret_cast<const uint8_t *>(request.constData()), static_cast<int>(request.size()))) {
            port->Wait_For(expected, waitMs);
            // Takes whatever arrived, even a short or empty reply, and lets Block_Data judge it; a
            // negative byte count is clamped to 0.
            reply.resize(qMax(port->Bytes_Waiting(), 0));
            reply.resize(port->Take(reinterpret_cast<uint8_t *>(reply.data()), static_cast<int>(reply.size())));
        }
        data = Block_Data(block, reply);
        if (!data.isEmpty())
            return true;
        // Failures 1 to 4 retry at once; from the fifth on, every failure asks the user.
        if (++failures <= Silent_Repeats)
            continue;
        const QString detail = QStringLiteral("Request: %1\nReceived: %2")
                                   .arg(QString::fromLatin1(request.toHex(' ').toUpper()),
                                        QString::fromLatin1(reply.toHex(' ').toUpper()));
        const int answer = link.Report ? link.Report(No_Answer_Message, 0, 2, detail)
                                       : Report_Comm_Error(No_Answer_Message, 0, 2, detail);
        if (answer != k9link::Result_Send_Again)
            return false;
    }
}

bool Read_Vexil_Image(Link_Engine &link, QByteArray &image, const std::function<void(int)> &step)
{
    // On any failed block the image is emptied again, so callers never see a partial image.
    image.clear();
    int n = 0;
    for (const Block &b : Read_Schedule()) {
        QByteArray data;
        if (!Read_Vexil_Block(link, b, data)) {
            image.clear();
            return false;
        }
        image += data;
        if (step)
            step(++n);
    }
    return true;
}

} // namespace vexil
