#pragma once
// Which drive is at the end of the link: its series, software version,
// model, control method and initialization mode, found from the registers
// that each series record of the drive database names, and looked up in the
// database's lists.

#include "DataModel.h"

#include <QString>
#include <functional>

class Link_Engine;

namespace drive_scan {

// Whether value is one of the numbers of a list like "9300,9301;": digits
// make a number, "," and ";" end one, anything else is skipped. A number
// after the last separator counts as well.
bool Check_cpu_id(uint16_t value, const QString &list);

// 1-based indexes into the active database's lists; 0 none.
struct Identity {
    int32_t Series = 0;
    int32_t Version = 0;
    int32_t Model = 0;
    int32_t ControlMethod = 0; // 0: not determined (unknown, not a change)
    int32_t InitMode = -1;     // -1: not determined; 0: the series has no register
    // A read of the identity failed on the link (after the user's Abort or
    // Ignore): nothing is known of the drive, and the scan said nothing.
    bool Link_Failed = false;
};

// The identification registers of one series answer as that series does.
bool Series_Matches(Link_Engine &link, const comm_setup_record &rec, const Drive_Series_Rec &series);

// What the user is shown: headline, text.
using Message = std::function<void(const QString &headline, const QString &text)>;
// Progress of the scan: position of the series being tried (0: done).
using Progress = std::function<void(int32_t position, int32_t maximum)>;

extern const QString Headline;
extern const QString No_Series, No_Version, No_Model, No_Control_Method, No_Init_Mode;

// The verdict's message of a scan (empty when all was found) and its result
// for the project form.
QString Verdict(const Identity &id, bool &result);

// The project form: tries every series of Series_List in order, or only
// `onlySeries` when it is above 0. The identity reads of the series that
// answers try twice and report a failure with the error dialog; one that
// still fails ends the scan (Link_Failed) without a verdict. Returns the
// verdict's result; its message goes to `message`.
bool Scan_Drive_Identity(Link_Engine &link, const comm_setup_record &rec, int32_t onlySeries, Identity &id,
                         const Message &message, const Progress &progress = {});

} // namespace drive_scan
