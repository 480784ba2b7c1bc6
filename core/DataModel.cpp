/*
 * Holds the program-wide model state and the helpers that copy, reset and query it. Every
 * scriptable field of a parameter points its Owner at that record's RowChanged byte, so copies of
 * PRM_Rec and SelectionPrm re-point their owners after copying. The drives live in two slots
 * reached through Drive_Slot. The reset functions each clear one part: counts, identity, link
 * settings or records. Init_Data_Model combines them at start-up.
 */
#include "DataModel.h"

#include <atomic>

uint64_t Next_Links_Stamp()
{
    // One counter is shared by every Links instantiation, so stamps are unique across all lists.
    // The first call returns 1, and the atomic increment keeps concurrent callers from getting the
    // same value.
    static std::atomic<uint64_t> next{0};
    return ++next;
}

Drive_network Drives;
int32_t Active_Drive_Slot = 1;
bool Project_Modified = false;
Links<Drive_Series_Rec, 100> Series_List;
int32_t Series_Count = 0;
Links<Database_Record, 100> Database_List;
int32_t Database_Count = 0;
QString Active_Database;
QString Active_Database_Name;
bool Database_Open = false;
Links<UnitData, 500> Unit_List;
int32_t Unit_Count = 0;
Report_Row_Set Report_Rows;
int32_t Report_Row_Count = 0;
int32_t Frequency_Display_Mode = 0;
float Frequency_Display_Digits = 2;
double Frequency_Display_Scale = 1;
double Reference_Display_Scale = 1;
int32_t Reference_Display_Precision = 2;
int32_t Reference_Display_Digits = 2;
QString Reference_Display_Unit;

// ---------------------------------------------------------------------------
SelectionPrm::SelectionPrm(const SelectionPrm &o)
    : Count(o.Count), ValuesOutsideList(o.ValuesOutsideList), owner_(o.owner_), entries_(o.entries_)
{
}

// The copy constructor takes the source's owner. Assignment instead keeps this object's own owner
// and re-points Count and the copied entries to it, so they never mark the source record.
SelectionPrm &SelectionPrm::operator=(const SelectionPrm &o)
{
    Count = o.Count;
    ValuesOutsideList = o.ValuesOutsideList;
    entries_ = o.entries_;
    Link_Owner(owner_);
    return *this;
}

Selection_Entry *SelectionPrm::Entry(int i)
{
    if (i < 1 || i > Capacity)
        return nullptr;
    // Entries grow on demand. Example: Entry(3) on an empty list appends three entries and returns
    // the third. Each new entry takes the current owner; index 0 or above 300 creates nothing.
    while (static_cast<int>(entries_.size()) < i) {
        entries_.emplace_back();
        Selection_Entry &e = entries_.back();
        e.SelectName.Owner = e.OperatorText.Owner = e.ControlDisp.Owner = owner_;
        e.Value.Owner = owner_;
    }
    return &entries_[i - 1];
}

const Selection_Entry *SelectionPrm::Peek(int i) const
{
    // Unlike Entry, this never creates: an index past the allocated entries gives nullptr.
    if (i < 1 || i > static_cast<int>(entries_.size()))
        return nullptr;
    return &entries_[i - 1];
}

void SelectionPrm::Link_Owner(uint8_t *owner)
{
    owner_ = owner;
    Count.Owner = owner;
    for (Selection_Entry &e : entries_) {
        e.SelectName.Owner = e.OperatorText.Owner = e.ControlDisp.Owner = owner;
        e.Value.Owner = owner;
    }
}

// ---------------------------------------------------------------------------
PRM_Rec::PRM_Rec()
{
    // Owners are linked as soon as the record exists, so a commit of any scriptable field marks
    // this record's RowChanged.
    Link_Owners();
}

// Members start default-initialized and are then filled by operator=, which also links the owners
// to this new record.
PRM_Rec::PRM_Rec(const PRM_Rec &o)
{
    *this = o;
}

PRM_Rec &PRM_Rec::operator=(const PRM_Rec &o)
{
    // Self-assignment returns early; otherwise the edit controls below would be cleared on the
    // record itself.
    if (this == &o)
        return *this;
    ParameterID = o.ParameterID;
    CodeLetter = o.CodeLetter;
    CodeDigit = o.CodeDigit;
    CodeNumber = o.CodeNumber;
    Constant = o.Constant;
    CategoryNameID = o.CategoryNameID;
    CategoryName = o.CategoryName;
    ParamName = o.ParamName;
    OperatorText = o.OperatorText;
    SelectID = o.SelectID;
    Address = o.Address;
    NewAddress = o.NewAddress;
    Size = o.Size;
    MinVal = o.MinVal;
    MaxVal = o.MaxVal;
    DefVal = o.DefVal;
    UnitID = o.UnitID;
    UnitName = o.UnitName;
    Unit = o.Unit;
    UnitCoef = o.UnitCoef;
    UnitDigit = o.UnitDigit;
    Dispflg = o.Dispflg;
    EditType = o.EditType;
    DispType = o.DispType;
    DisplayFlag = o.DisplayFlag;
    Changeflg = o.Changeflg;
    ControlDisp = o.ControlDisp;
    OfflineEdit = o.OfflineEdit;
    UserConst = o.UserConst;
    LimitCheck = o.LimitCheck;
    fixed_id = o.fixed_id;
    Value = o.Value;
    PrevVal = o.PrevVal;
    DriveVal = o.DriveVal;
    ReadVal = o.ReadVal;
    CompareVal = o.CompareVal;
    ScriptWriteCount = o.ScriptWriteCount;
    Selection = o.Selection;
    HasScript = o.HasScript;
    DependScript = o.DependScript;
    ScriptTouched = o.ScriptTouched;
    Grouped = o.Grouped;
    GroupID = o.GroupID;
    GroupItem = o.GroupItem;
    Available = o.Available;
    Editable = o.Editable;
    RowChanged = o.RowChanged;
    NonDefault = o.NonDefault;
    // Edit controls belong to the dialog of the original record.
    EditText = EditCombo = EditLabel = nullptr;
    KVADependent = o.KVADependent;
    // The scriptable fields copied above still point at the source's RowChanged; relinking makes
    // later commits mark this record instead.
    Link_Owners();
    return *this;
}

void PRM_Rec::Link_Owners()
{
    // A single RowChanged byte is shared by all scriptable fields and the selection, so a commit
    // of any one of them flags the whole row.
    uint8_t *o = &RowChanged;
    SelectID.Owner = MinVal.Owner = MaxVal.Owner = DefVal.Owner = UnitID.Owner = o;
    UnitName.Owner = Unit.Owner = o;
    UnitCoef.Owner = o;
    UnitDigit.Owner = DispType.Owner = DisplayFlag.Owner = Value.Owner = PrevVal.Owner = o;
    Selection.Link_Owner(o);
}

// ---------------------------------------------------------------------------
Drive_Prm_Array::Drive_Prm_Array()
{
    // -1 marks a role with no known position.
    SpecialPositions.fill(-1);
    MonitorPositions.fill(-1);
    UserParamIndex.Fill(0);
    UserParamAddress.Fill(0);
    Reset_Comm_Setup_Record(CommSetup);
}

int32_t Drive_Prm_Array::Special_Position(int32_t fixedId) const
{
    // Linear search of the role ids, where the matching index selects the position. Example:
    // fixedId 2 is second in Special_Parameter_Ids, so SpecialPositions[1] is returned. An id not
    // in the list gives -1, the same as an unset role.
    for (size_t i = 0; i < Special_Parameter_Ids.size(); ++i)
        if (Special_Parameter_Ids[i] == fixedId)
            return SpecialPositions[i];
    return -1;
}

bool Drive_Prm_Array::Set_Special_Position(int32_t fixedId, int32_t idx)
{
    // An unknown id is refused rather than added.
    for (size_t i = 0; i < Special_Parameter_Ids.size(); ++i)
        if (Special_Parameter_Ids[i] == fixedId) {
            SpecialPositions[i] = idx;
            return true;
        }
    return false;
}

bool Drive_Prm_Array::Store_Status_Word(int32_t word)
{
    const MON_Rec *status = Monitor(StatusMonitor());
    // The status monitor's position must be set and name an existing monitor within MonitorCount;
    // otherwise nothing is stored.
    if (!status)
        return false;
    const int32_t address = status->Address;
    // Each monitor that is the status monitor itself, or that has DispType 6 and the same address,
    // receives the whole word. All other monitors keep their values.
    for (int i = 1; i <= MonitorCount; ++i) {
        MON_Rec *m = Monitors[i];
        if (m && (m == status || (m->Address == address && m->DispType == 6)))
            m->RawValue = word;
    }
    return true;
}

int32_t Drive_Prm_Array::Monitor_Position(int32_t fixedId) const
{
    // Same scheme as Special_Position, over the monitor role ids.
    for (size_t i = 0; i < Special_Monitor_Ids.size(); ++i)
        if (Special_Monitor_Ids[i] == fixedId)
            return MonitorPositions[i];
    return -1;
}

bool Drive_Prm_Array::Set_Monitor_Position(int32_t fixedId, int32_t idx)
{
    for (size_t i = 0; i < Special_Monitor_Ids.size(); ++i)
        if (Special_Monitor_Ids[i] == fixedId) {
            MonitorPositions[i] = idx;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------
bool Valid_Drive_Slot(int32_t slot)
{
    return slot == 1 || slot == 2;
}

Drive_Prm_Array *Drive_Slot(int32_t slot)
{
    // CheckedArray::At gives nullptr outside 1..2, so callers must check the result.
    return Drives.Drive_Prm_Array_Array.At(slot);
}

Drive_Prm_Array &Active_Drive()
{
    // An out-of-range active slot is quietly set back to 1, so the dereference below always finds
    // a drive.
    if (!Valid_Drive_Slot(Active_Drive_Slot))
        Active_Drive_Slot = 1;
    return *Drive_Slot(Active_Drive_Slot);
}

bool Valid_Parameter_Index(const Drive_Prm_Array &drive, int32_t index)
{
    // This checks the fixed capacity and that a record exists, not ParameterCount. It can
    // therefore accept indexes beyond the count that Drive_Prm_Array::Parameter would refuse.
    return index >= 1 && index <= Drive_Prm_Array::MaxParameters && drive.Parameters[index] != nullptr;
}

int32_t Get_Parameter_Field(const Drive_network &project, int32_t slot, int32_t index, int32_t code)
{
    const Drive_Prm_Array *d = project.Drive_Prm_Array_Array.At(slot);
    if (!d || !Valid_Parameter_Index(*d, index))
        return 0;
    const PRM_Rec &p = *d->Parameters[index];
    // Reads committed values only, never pending script values. A bad slot, index or code also
    // gives 0, so a result of 0 cannot tell an error from a stored zero.
    switch (code) {
    case 0: return p.Value.Committed;
    case 1: return p.DefVal.Committed;
    case 2: return p.DisplayFlag.Committed;
    case 3: return p.DispType.Committed;
    case 4: return p.MaxVal.Committed;
    case 5: return p.MinVal.Committed;
    case 6: return p.PrevVal.Committed;
    case 7: return p.SelectID.Committed;
    case 8: return p.UnitID.Committed;
    default: return 0;
    }
}

QString Get_Parameter_Constant(const Drive_network &project, int32_t slot, int32_t index, int32_t code)
{
    const Drive_Prm_Array *d = project.Drive_Prm_Array_Array.At(slot);
    // Only code 0 names a field here; any other code, or a bad slot or index, gives an empty
    // string.
    if (!d || !Valid_Parameter_Index(*d, index) || code != 0)
        return QString();
    return d->Parameters[index]->Constant;
}

bool Any_Drive_Modified()
{
    // Walks slots 1..min(DriveCount, 2): with DriveCount 1 only slot 1 is checked, and with 0 none
    // is.
    for (int s = 1; s <= Drives.DriveCount && s <= 2; ++s)
        if (Drive_Slot(s)->Modified)
            return true;
    return false;
}

void Clear_Drive_Modified()
{
    for (int s = 1; s <= Drives.DriveCount && s <= 2; ++s)
        Drive_Slot(s)->Modified = 0;
}

void Clear_Project_Modified()
{
    Clear_Drive_Modified();
    Project_Modified = false;
}

void Reset_Project_Info()
{
    // A reset project always holds one drive.
    Drives.DriveCount = 1;
    Drives.ProjectName.clear();
    Drives.UserName.clear();
    Drives.ProjectNotes.clear();
    Drives.ProjectFile.clear();
    Project_Modified = false;
}

void Reset_Drive_Record(int32_t slot)
{
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d)
        return;
    // Only counts and selections are reset. The records stay allocated until Free_Drive_Records,
    // but with counts of 0, Parameter and Monitor give nullptr for every index.
    d->ParameterCount = 0;
    d->MonitorCount = 0;
    d->AlarmCount = 0;
    d->GroupItemCount = 0;
    d->Modified = 0;
    d->OverviewUpdating = 0;
    d->SelectedParameter = -1;
    d->SpecialPositions.fill(-1);
    d->MonitorPositions.fill(-1);
}

void Reset_Drive_Info(int32_t slot)
{
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d)
        return;
    // Clears the identity texts and indexes; counts, records and link settings belong to the other
    // reset functions.
    d->TablePrefix.clear();
    d->VersionText.clear();
    d->InverterText.clear();
    for (QString &t : d->TableNames)
        t.clear();
    d->InverterID = 0;
    d->MainGroupCount = 0;
    d->SubGroupCount = 0;
    d->SeriesIndex = 0;
    d->VersionIndex = 0;
    d->ModelIndex = 0;
    d->ControlMethodIndex = 0;
    d->InitModeIndex = 0;
}

void Reset_Comm_Setup_Record(comm_setup_record &c)
{
    c.Protocol = 0;
    c.RegisterOffset = 0;
    c.Medium = -1;
    c.MediumName = QStringLiteral("-");
    c.Online = 0;
    c.LinkText = QStringLiteral("-");
    c.LinkText2.clear();
    c.ComPort = 0;
    c.PortDevice.clear();
    c.BaudIndex = 2;
    c.ParityIndex = 0;
    c.StopBitsIndex = 1;
    c.DriveAddress = 31;
    c.TxDelay = 1;
    c.RespDelay = 1;
    c.Echo = 0;
    c.RTS = 0;
    // Stations 0..8 all get the same IP and port; station 0 is named Direct IP and station i is
    // named Drive i.
    for (int i = 0; i <= 8; ++i) {
        c.StationIP[i] = QStringLiteral("192.16.1.20");
        c.StationPort[i] = QStringLiteral("502");
        c.StationNames[i] = i == 0 ? QStringLiteral("Direct IP") : QStringLiteral("Drive %1").arg(i);
    }
    // The link uses delay slots 1..5; slot 5 gets the same reset values as the
    // others so that no station starts with an undefined delay.
    for (int i = 0; i <= 5; ++i) {
        c.TxDelayIP[i] = 0;
        c.RespDelayIP[i] = 100;
    }
    c.Station = 0;
    // The current station becomes station 0, and its address is that station's IP and port joined
    // by a colon.
    c.StationAddress = c.StationIP[0] + QLatin1Char(':') + c.StationPort[0];
    c.StationName = c.StationNames[0];
    c.UsbAddress = 31;
}

void Reset_Comm_Setup(int32_t slot)
{
    if (Drive_Prm_Array *d = Drive_Slot(slot))
        Reset_Comm_Setup_Record(d->CommSetup);
}

void Free_Drive_Records(int32_t slot)
{
    Drive_Prm_Array *d = Drive_Slot(slot);
    if (!d)
        return;
    // The records are freed and the counts set to 0. UserParamIndex and UserParamAddress keep
    // their entries; only UserParamCount is zeroed.
    d->Parameters.Clear();
    d->Monitors.Clear();
    d->Alarms.Clear();
    d->GroupItems.Clear();
    d->ParameterCount = d->MonitorCount = d->AlarmCount = d->GroupItemCount = 0;
    d->UserParamCount = 0;
}

void Init_Data_Model()
{
    // Clearing gives each list a new stamp, so any index built over the old contents no longer
    // matches.
    Series_List.Clear();
    Unit_List.Clear();
    Database_List.Clear();
    Series_Count = Unit_Count = Database_Count = 0;
    Active_Drive_Slot = 1;
    Reset_Project_Info();
    // Slot 1 is freed and reset first, so that the copy into slot 2 below, a deep copy of every
    // list, starts from the same reset state.
    Free_Drive_Records(1);
    Reset_Drive_Record(1);
    Reset_Comm_Setup(1);
    *Drive_Slot(2) = *Drive_Slot(1);
}
