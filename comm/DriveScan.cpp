/*
 * Identifies the drive on the link by trying the series of the database in turn. For the first
 * series whose identification registers match, it reads the software version, model, control
 * method and initialization mode registers, and maps each raw value to a 1-based list index. It
 * then stops. Verdict turns the found identity into the user's message and the result. A failed
 * identity read ends the scan with no verdict.
 */
#include "DriveScan.h"

#include "LinkEngine.h"

namespace drive_scan {

const QString Headline = QStringLiteral("Scan Drive Setup");
const QString No_Series =
    QStringLiteral("Unable to determine drive series. Please check communication settings, connection and try again.");
const QString No_Version = QStringLiteral(
    "The software version of the drive connected is currently not supported by this software. Please check if an "
    "update for this software is available.");
const QString No_Model = QStringLiteral("Drive model connected is currently not supported by this software. Please "
                                        "check if an update for this software is available.");
const QString No_Control_Method = QStringLiteral(
    "The control method of the drive connected is currently not supported by this software. Please check if an "
    "update for this software is available.");
const QString No_Init_Mode = QStringLiteral(
    "The initialization mode of the drive connected is currently not supported by this software. Please check if "
    "an update for this software is available.");

// Only ASCII digits build a number. compare runs at each separator and at the end, clearing the
// digits so each number is judged alone: for "9300,x9301;" and 9301, the x is skipped and the
// second number matches, and an empty piece such as ",," never matches.
bool Check_cpu_id(uint16_t value, const QString &list)
{
    QString digits;
    const auto compare = [&] {
        const bool equal = !digits.isEmpty() && digits.toLongLong() == value;
        digits.clear();
        return equal;
    };
    for (QChar c : list) {
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
        else if ((c == u',' || c == u';') && compare())
            return true;
    }
    return compare();
}

// The 16-bit register decides alone when it can be read: its value must equal InvMemoKey or appear
// in CPUID. Only when it is absent or its read fails is the 32-bit register compared with
// InvMemoKey; with neither, the series does not match.
bool Series_Matches(Link_Engine &link, const comm_setup_record &rec, const Drive_Series_Rec &series)
{
    const QString name = series.DisplayName;
    if (series.InvMemoAdr != 0) {
        uint16_t v = 0;
        if (link.Read_Register(rec, static_cast<uint16_t>(series.InvMemoAdr), v, name, 0, false))
            return v == series.InvMemoKey || Check_cpu_id(v, series.CPUID);
    }
    if (series.InvRamAdr != 0) {
        uint32_t v = 0;
        if (link.Read_Register32(rec, static_cast<uint32_t>(series.InvRamAdr), v, name, 0, false))
            return v == static_cast<uint32_t>(series.InvMemoKey);
    }
    return false;
}

// Checks run in the order series, version, model, and the first one missing names the message.
// result turns true once those three are found, even when the control method or init mode is then
// reported unsupported; an InitMode of 0, a series without the register, passes.
QString Verdict(const Identity &id, bool &result)
{
    result = false;
    if (id.Series <= 0)
        return No_Series;
    if (id.Version <= 0)
        return No_Version;
    if (id.Model <= 0)
        return No_Model;
    result = true;
    if (id.ControlMethod <= 0)
        return No_Control_Method;
    if (id.InitMode < 0)
        return No_Init_Mode;
    return QString();
}

namespace {

// The first of n entries (1-based) whose key equals value, else 0.
template <typename Key>
int32_t Find(int32_t n, int32_t value, Key key)
{
    for (int32_t i = 1; i <= n; ++i)
        if (key(i) == value)
            return i;
    return 0;
}

} // namespace

bool Scan_Drive_Identity(Link_Engine &link, const comm_setup_record &rec, int32_t onlySeries, Identity &id,
                         const Message &message, const Progress &progress)
{
    // Cleared so that an early return leaves no earlier findings.
    id = Identity();
    bool result = false;
    // An offline link reports error 0 and the no-series message without reading anything.
    if (!rec.Online) {
        link.Last_Link_Error = 0;
        link.Show_Link_Error();
        if (message)
            message(Headline, No_Series);
        return false;
    }
    // onlySeries 3 scans only series 3; 0 scans series 1 through Series_Count.
    const int32_t first = onlySeries > 0 ? onlySeries : 1;
    const int32_t last = onlySeries > 0 ? onlySeries : Series_Count;
    for (int32_t i = first; i <= last; ++i) {
        const Drive_Series_Rec *s = Series_List[i];
        if (!s)
            continue;
        // Cleared before each match attempt so a series that does not match keeps no findings of a
        // previous one.
        id.Version = id.Model = id.ControlMethod = 0;
        id.InitMode = -1;
        // With first 1 and last 5, positions run 1 to 5 of 5.
        if (progress)
            progress(i - first + 1, last - first + 1);
        if (!Series_Matches(link, rec, *s))
            continue;
        id.Series = i;
        // The series answered: a read of its identity that fails now is a
        // link failure, reported as one (Retry resends it), and ends the
        // scan; it is never taken for a drive this program does not know.
        const auto read = [&](int32_t reg, int32_t &value) {
            uint16_t v = 0;
            if (!link.Read_Register(rec, static_cast<uint16_t>(reg), v, s->DisplayName, 2, true) ||
                link.Last_Ignored) {
                id.Link_Failed = true;
                return false;
            }
            value = v;
            return true;
        };
        int32_t v = 0;
        // A failed version read ends the whole loop with Link_Failed set.
        if (!read(s->softwareversion_address, v))
            break;
        id.Version = Find(s->VersionCount, v, [s](int32_t k) { return s->Versions[k]->Version; });
        // An unknown version tries the next series; if none matches, the scan ends with Series set
        // and Version 0, and the verdict reports the version.
        if (id.Version == 0)
            continue;
        const Inverter_Flash_Version_Rec *version = s->Versions[id.Version];
        if (read(s->Invmodel_address, v))
            id.Model = Find(version->ModelCount, v, [version](int32_t k) { return version->Models[k]->kVAval; });
        // An unknown model or a failed model read ends the scan; Link_Failed tells the two apart.
        if (id.Model == 0)
            break;
        // A series without a control method register takes its first control method.
        if (s->ctrlmethod_address == 0)
            id.ControlMethod = 1;
        else if (read(s->ctrlmethod_address, v))
            id.ControlMethod =
                Find(s->ControlMethodCount, v, [s](int32_t k) { return s->ControlMethods[k]->DataValue; });
        // Catches a failed control method read, which left ControlMethod at 0.
        if (id.Link_Failed)
            break;
        if (s->Initmode_address == 0)
            id.InitMode = 0;
        else if (read(s->Initmode_address, v))
            id.InitMode = Find(s->InitModeCount, v, [s](int32_t k) { return s->InitModes[k]->VerMin; });
        // Find returns 0 when no mode has the value; with a register present that 0 would read as
        // "no register", so it becomes -1 and the verdict reports an unsupported mode.
        if (id.InitMode == 0 && s->Initmode_address != 0)
            id.InitMode = -1; // read, but no mode reports that value
        break;
    }
    // Position 0 tells the progress display that the scan has ended.
    if (progress)
        progress(0, last - first + 1);
    // The error dialog already reported the failure, so no verdict message is shown.
    if (id.Link_Failed)
        return false;
    const QString verdict = Verdict(id, result);
    if (!verdict.isEmpty() && message)
        message(Headline, verdict);
    return result;
}

} // namespace drive_scan
