#pragma once
// In-memory model of the open project: parameters, monitors, alarms, units,
// the parameter-group tree, one drive of the project with its link settings,
// the project record and the program-wide lists of the drive database.
// Indexes are 1-based as the drive data and the project files count them;
// every capacity is a checked limit: an index outside it is refused.

#include "Helpers.h"

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------
// Fixed-capacity list of owned records, indexes 1..N. Reading an index outside
// 1..N, or an empty entry, gives nullptr; storing outside 1..N is refused.
// Every change of which records a list holds gets a new stamp.
uint64_t Next_Links_Stamp();

template <typename T, int N>
class Links {
public:
    static constexpr int Capacity = N;
    Links() : items_(N + 1) {}
    Links(const Links &o) : items_(N + 1)
    {
        for (int i = 1; i <= N; ++i)
            if (o.items_[i])
                items_[i] = std::make_unique<T>(*o.items_[i]);
    }
    Links &operator=(const Links &o)
    {
        if (this != &o) {
            Links copy(o);
            items_.swap(copy.items_);
            stamp_ = Next_Links_Stamp();
        }
        return *this;
    }
    Links(Links &&o) noexcept : items_(std::move(o.items_)) { o.stamp_ = Next_Links_Stamp(); }
    Links &operator=(Links &&o) noexcept
    {
        items_ = std::move(o.items_);
        stamp_ = Next_Links_Stamp();
        o.stamp_ = Next_Links_Stamp();
        return *this;
    }

    static bool Valid(int i) { return i >= 1 && i <= N; }
    T *operator[](int i) const { return Valid(i) ? items_[i].get() : nullptr; }
    T *Get(int i) const { return (*this)[i]; }
    // Stores rec at i; false (and rec dropped) when i is outside 1..N.
    bool Set(int i, std::unique_ptr<T> rec)
    {
        if (!Valid(i))
            return false;
        items_[i] = std::move(rec);
        stamp_ = Next_Links_Stamp();
        return true;
    }
    // Creates an empty record at i when there is none; nullptr outside 1..N.
    T *Ensure(int i)
    {
        if (!Valid(i))
            return nullptr;
        if (!items_[i]) {
            items_[i] = std::make_unique<T>();
            stamp_ = Next_Links_Stamp();
        }
        return items_[i].get();
    }
    void Free(int i)
    {
        if (Valid(i)) {
            items_[i].reset();
            stamp_ = Next_Links_Stamp();
        }
    }
    void Clear()
    {
        for (auto &p : items_)
            p.reset();
        stamp_ = Next_Links_Stamp();
    }
    // Unique to the records the list holds now (not to what they hold): an
    // index built over the list holds as long as the stamp is the same.
    uint64_t Stamp() const { return stamp_; }

private:
    std::vector<std::unique_ptr<T>> items_;
    uint64_t stamp_ = Next_Links_Stamp();
};

// Fixed-capacity array of plain values, indexes Lo..Hi, checked.
template <typename T, int Lo, int Hi>
class CheckedArray {
public:
    static constexpr int Low = Lo;
    static constexpr int High = Hi;
    static bool Valid(int i) { return i >= Lo && i <= Hi; }
    // Reads outside the range give a default value; writes there are refused.
    T Get(int i) const { return Valid(i) ? data_[i - Lo] : T{}; }
    bool Put(int i, const T &v)
    {
        if (!Valid(i))
            return false;
        data_[i - Lo] = v;
        return true;
    }
    T *At(int i) { return Valid(i) ? &data_[i - Lo] : nullptr; }
    const T *At(int i) const { return Valid(i) ? &data_[i - Lo] : nullptr; }
    void Fill(const T &v) { data_.fill(v); }

private:
    std::array<T, Hi - Lo + 1> data_{};
};

// ---------------------------------------------------------------------------
// Scriptable values: a committed value in force and a pending value that the
// dependency scripts write tentatively. Mode 0 = pending, 1 = committed.
template <typename T>
struct TScriptable {
    uint8_t *Owner = nullptr; // the owning parameter's RowChanged byte, or none
    T Committed{};
    uint8_t Changed = 0;
    T Pending{};
};
using TScriptableInteger = TScriptable<int32_t>;
using TScriptableFloat = TScriptable<double>;
using TScriptableString = TScriptable<QString>;

namespace scriptable_detail {
template <typename T>
inline void Mark_Owner(TScriptable<T> &s)
{
    if (s.Owner)
        *s.Owner = 1;
}
template <typename T>
inline void Init(TScriptable<T> &s, const T &v)
{
    s.Committed = v;
    Mark_Owner(s);
    s.Pending = v;
}
template <typename T>
inline void Set(TScriptable<T> &s, int mode, const T &v)
{
    if (mode == 0)
        s.Pending = v;
    else if (mode == 1)
        Init(s, v);
}
template <typename T>
inline T Get(const TScriptable<T> &s, int mode)
{
    if (mode == 0)
        return s.Pending;
    if (mode == 1)
        return s.Committed;
    return T{};
}
template <typename T>
inline bool Differs(const TScriptable<T> &s)
{
    return !(s.Committed == s.Pending);
}
template <typename T>
inline void Accept(TScriptable<T> &s, bool markChanged)
{
    if (!Differs(s))
        return;
    s.Committed = s.Pending;
    Mark_Owner(s);
    if (markChanged)
        s.Changed = 1;
}
template <typename T>
inline void Roll_Back(TScriptable<T> &s)
{
    s.Pending = s.Committed;
}
template <typename T>
inline void Commit(TScriptable<T> &s, bool commit, bool markChanged)
{
    if (!Differs(s))
        return;
    if (commit)
        Accept(s, markChanged);
    else
        Roll_Back(s);
}
} // namespace scriptable_detail

inline void Init_Scriptable_Integer(TScriptableInteger &s, int32_t v) { scriptable_detail::Init(s, v); }
inline void Set_Scriptable_Integer(TScriptableInteger &s, int mode, int32_t v) { scriptable_detail::Set(s, mode, v); }
inline int32_t Get_Scriptable_Integer(const TScriptableInteger &s, int mode) { return scriptable_detail::Get(s, mode); }
inline bool Scriptable_Integer_Differs(const TScriptableInteger &s) { return scriptable_detail::Differs(s); }
inline void Accept_Scriptable_Integer(TScriptableInteger &s, bool mark) { scriptable_detail::Accept(s, mark); }
inline void Roll_Back_Scriptable_Integer(TScriptableInteger &s) { scriptable_detail::Roll_Back(s); }
inline void Commit_Scriptable_Integer(TScriptableInteger &s, bool c, bool mark) { scriptable_detail::Commit(s, c, mark); }

inline void Init_Scriptable_Float(TScriptableFloat &s, double v) { scriptable_detail::Init(s, v); }
inline void Set_Scriptable_Float(TScriptableFloat &s, int mode, double v) { scriptable_detail::Set(s, mode, v); }
inline double Get_Scriptable_Float(const TScriptableFloat &s, int mode) { return scriptable_detail::Get(s, mode); }
inline bool Scriptable_Float_Differs(const TScriptableFloat &s) { return scriptable_detail::Differs(s); }
inline void Accept_Scriptable_Float(TScriptableFloat &s, bool mark) { scriptable_detail::Accept(s, mark); }
inline void Roll_Back_Scriptable_Float(TScriptableFloat &s) { scriptable_detail::Roll_Back(s); }
inline void Commit_Scriptable_Float(TScriptableFloat &s, bool c, bool mark) { scriptable_detail::Commit(s, c, mark); }

inline void Init_Scriptable_String(TScriptableString &s, const QString &v) { scriptable_detail::Init(s, v); }
inline void Set_Scriptable_String(TScriptableString &s, int mode, const QString &v) { scriptable_detail::Set(s, mode, v); }
inline QString Get_Scriptable_String(const TScriptableString &s, int mode) { return scriptable_detail::Get(s, mode); }
inline bool Scriptable_String_Differs(const TScriptableString &s) { return scriptable_detail::Differs(s); }
inline void Accept_Scriptable_String(TScriptableString &s, bool mark) { scriptable_detail::Accept(s, mark); }
inline void Roll_Back_Scriptable_String(TScriptableString &s) { scriptable_detail::Roll_Back(s); }
inline void Commit_Scriptable_String(TScriptableString &s, bool c, bool mark) { scriptable_detail::Commit(s, c, mark); }

// ---------------------------------------------------------------------------
struct UnitData {
    int32_t UnitID = 0;
    int32_t UnitNameID = 0;
    QString UnitName;
    QString Unit;
    double UnitCoef = 0;
    int32_t UnitDigit = 0;
};

struct Selection_Entry {
    TScriptableString SelectName;
    TScriptableString OperatorText;
    TScriptableString ControlDisp;
    TScriptableInteger Value;
};

// The selection list of a parameter: entries 1..count, in the order of their
// values. Entries are created on first use up to the capacity of 300.
class SelectionPrm {
public:
    static constexpr int Capacity = 300;
    TScriptableInteger Count;
    int32_t ValuesOutsideList = 0;

    SelectionPrm() = default;
    SelectionPrm(const SelectionPrm &o);
    SelectionPrm &operator=(const SelectionPrm &o);

    // Entry i (1..300), created when missing; nullptr outside the capacity.
    Selection_Entry *Entry(int i);
    // Entry i when it exists; nullptr otherwise.
    const Selection_Entry *Peek(int i) const;
    int Allocated() const { return static_cast<int>(entries_.size()); }
    void Link_Owner(uint8_t *owner);

private:
    uint8_t *owner_ = nullptr;
    std::vector<Selection_Entry> entries_; // entries_[i-1] is entry i
};

struct PRM_Rec {
    int32_t ParameterID = 0;
    QChar CodeLetter = QLatin1Char('-');
    QChar CodeDigit = QLatin1Char('-');
    int16_t CodeNumber = 0;
    QString Constant;
    int32_t CategoryNameID = 0;
    QString CategoryName;
    QString ParamName;
    QString OperatorText;
    TScriptableInteger SelectID;
    int32_t Address = 0;
    int32_t NewAddress = 0;
    int32_t Size = 2;
    TScriptableInteger MinVal;
    TScriptableInteger MaxVal;
    TScriptableInteger DefVal;
    TScriptableInteger UnitID;
    TScriptableString UnitName;
    TScriptableString Unit;
    TScriptableFloat UnitCoef;
    TScriptableInteger UnitDigit;
    int32_t Dispflg = 0;
    int32_t EditType = 0;
    TScriptableInteger DispType;
    TScriptableInteger DisplayFlag;
    int32_t Changeflg = 1;
    QString ControlDisp;
    int32_t OfflineEdit = 0;
    int32_t UserConst = 0;
    int32_t LimitCheck = 0;
    int32_t fixed_id = 0;
    TScriptableInteger Value;
    TScriptableInteger PrevVal;
    int32_t DriveVal = 0;
    int32_t ReadVal = 0;
    int32_t CompareVal = 0;
    int32_t ScriptWriteCount = 0;
    SelectionPrm Selection;
    uint8_t HasScript = 0;
    QString DependScript;
    uint8_t ScriptTouched = 0;
    int32_t Grouped = -1;
    int32_t GroupID = -1;
    int32_t GroupItem = -1;
    uint8_t Available = 0;
    uint8_t Editable = 0;
    uint8_t RowChanged = 0;
    uint8_t NonDefault = 0;
    // The text field, combo box and label an edit dialog made for the parameter.
    QObject *EditText = nullptr;
    QObject *EditCombo = nullptr;
    QObject *EditLabel = nullptr;
    int16_t KVADependent = 0;

    PRM_Rec();
    PRM_Rec(const PRM_Rec &o);
    PRM_Rec &operator=(const PRM_Rec &o);
    // Points the Owner of every scriptable field at this record's RowChanged.
    void Link_Owners();
};

struct MON_Rec {
    int32_t MonitorNo = 0;
    QChar CodeLetter = QLatin1Char('-');
    QChar CodeDigit = QLatin1Char('-');
    int16_t CodeNumber = 0;
    QString Constant;
    QString MonName;
    QString OperatorText;
    int32_t Address = 0;
    int32_t NewAddress = 0;
    int32_t Size = 2;
    int32_t MinRange = 0;
    int32_t MaxRange = 0;
    QString MinTag;
    QString MaxTag;
    QString MaxActualTag;
    int32_t MinTagIndex = 0;
    int32_t MaxTagIndex = 0;
    int32_t MaxActualTagIndex = 0;
    TScriptableInteger UnitID;
    QString UnitName;
    TScriptableFloat UnitCoef;
    int32_t PrmUnitID = 0;
    TScriptableInteger UnitDigit;
    int32_t EditType = 0;
    int32_t DispType = 0;
    int32_t GroupID = 0;
    int32_t GroupID2 = 0; // the loader keeps the group twice
    int32_t BitPosition = 0;
    int32_t fixed_id = 0;
    QString ControlDisp;
    int32_t RawValue = 0;
    uint8_t Available = 0;
    uint8_t Available2 = 0;
};

// The drive status word, the value of the drive's status monitor (fixed_id
// 1015): the bits the drive database's own bit monitors name on it. Every
// reader and writer of the word uses these.
constexpr uint16_t Status_Word_Running = 0x0001; // bit 0
constexpr uint16_t Status_Word_Ready = 0x0040;   // bit 6
constexpr uint16_t Status_Word_Fault = 0x4000;   // bit 14

struct ALARM_Rec {
    int32_t AlarmID = 0;
    QString AlarmName;
    QString AlarmCode;
};

struct Parameter_Group_Item {
    QString ParentName;
    QString ParentOperatorTextGroup;
    QString ParentOperatorTextSubGroup;
    QString Name;
    QString OperatorTextGroup;
    QString OperatorTextSubGroup;
    uint8_t IsRoot = 0;
    uint8_t IsMainGroup = 0;
    uint8_t IsSubGroup = 0;
    int32_t ID = 0;
    int32_t ParentID = 0;
    uint8_t Built = 0;
};

constexpr int32_t MODIFIED_PARAMETERS_NODE = 29999;

struct main_group_item {
    int32_t ID = 0;
    QString Name;
};
using Sorted_Parameter_Group_Series = CheckedArray<main_group_item, 1, 100>;

struct comm_setup_record {
    int32_t Protocol = 0;
    int32_t RegisterOffset = 0;
    int32_t Medium = -1;
    QString MediumName = QStringLiteral("-");
    uint8_t Online = 0;
    QString LinkText = QStringLiteral("-");
    QString LinkText2;
    int32_t ComPort = 0;
    QString PortDevice; // the serial port's device path; empty: the system's port ComPort
    int32_t BaudIndex = 2;
    int32_t ParityIndex = 0;
    int32_t StopBitsIndex = 1;
    int32_t DriveAddress = 31;
    int32_t TxDelay = 1;
    int32_t RespDelay = 1;
    uint8_t Echo = 0;
    uint8_t RTS = 0;
    std::array<QString, 9> StationIP;
    std::array<QString, 9> StationPort; // at most 5 characters each
    std::array<int32_t, 6> TxDelayIP{};
    std::array<int32_t, 6> RespDelayIP{};
    int32_t Station = 0;
    QString StationAddress;
    QString StationName;
    std::array<QString, 9> StationNames;
    int32_t UsbAddress = 31;
};

// Parameter fixed_id roles whose parameter positions a drive keeps, in order.
inline constexpr std::array<int32_t, 30> Special_Parameter_Ids = {
    5, 2, 3, 1, 101, 7, 6, 13, 40, 16, 17, 105, 2000, 2001, 2002,
    2003, 2004, 2005, 2006, 41, 81, 43, 83, 31, 71, 29, 69, 30, 70, 8};
// Monitor fixed_id roles whose monitor positions a drive keeps, in order.
inline constexpr std::array<int32_t, 8> Special_Monitor_Ids = {1010, 1011, 1012, 1013, 1014, 1015, 1001, 1002};

struct Drive_Prm_Array {
    static constexpr int MaxParameters = 2000;
    static constexpr int MaxGroupItems = 300;
    static constexpr int MaxMonitors = 500;
    static constexpr int MaxAlarms = 500;

    QString TablePrefix;
    QString VersionText;
    int32_t InverterID = 0;
    QString InverterText;
    std::array<QString, 32> TableNames;
    CheckedArray<QString, 1, 100> VersionChain; // at most 20 characters each
    int32_t VersionChainCount = 0;
    Sorted_Parameter_Group_Series MainGroups;
    Sorted_Parameter_Group_Series SubGroups;
    int32_t MainGroupCount = 0;
    int32_t SubGroupCount = 0;
    QString DatabaseFile;
    QString DatabaseName;
    int32_t ParameterCount = 0;
    uint8_t Modified = 0;
    int32_t SelectedGroup = 0;
    uint8_t OverviewUpdating = 0;
    int32_t SelectedParameter = -1;
    Links<PRM_Rec, MaxParameters> Parameters;
    int32_t GroupItemCount = 0;
    Links<Parameter_Group_Item, MaxGroupItems> GroupItems;
    CheckedArray<int32_t, 0, 2000> UserParamIndex;
    CheckedArray<int32_t, 0, 2000> UserParamAddress;
    int32_t UserParamCount = 0;
    Links<MON_Rec, MaxMonitors> Monitors;
    int32_t MonitorCount = 0;
    Links<ALARM_Rec, MaxAlarms> Alarms;
    int32_t AlarmCount = 0;
    int32_t SeriesIndex = 0;
    int32_t VersionIndex = 0;
    int32_t ModelIndex = 0;
    int32_t ControlMethodIndex = 0;
    int32_t InitModeIndex = 0;
    std::array<int32_t, 30> SpecialPositions;
    std::array<int32_t, 8> MonitorPositions;
    comm_setup_record CommSetup;

    Drive_Prm_Array();

    // Position of the parameter carrying a special fixed_id; -1 none (also for
    // an id that has no position).
    int32_t Special_Position(int32_t fixedId) const;
    // Records idx as the position of fixedId; false when fixedId has none.
    bool Set_Special_Position(int32_t fixedId, int32_t idx);
    int32_t Monitor_Position(int32_t fixedId) const;
    bool Set_Monitor_Position(int32_t fixedId, int32_t idx);

    int32_t InitializeParam() const { return Special_Position(5); }
    int32_t AccessLevelParam() const { return Special_Position(2); }
    int32_t ControlMethodParam() const { return Special_Position(1); }
    int32_t ModelParam() const { return Special_Position(7); }
    int32_t InitModeParam() const { return Special_Position(6); }
    int32_t ResetTriggerParam() const { return Special_Position(16); }
    int32_t StatusMonitor() const { return Monitor_Position(1015); }
    // Stores the drive status word as the status monitor's value and as
    // the value of the bit monitors on the same register, so that each of
    // them shows its bit of the word; false without a status monitor.
    bool Store_Status_Word(int32_t word);

    // Parameter i when 1 <= i <= ParameterCount and it exists, else nullptr.
    PRM_Rec *Parameter(int i) const { return (i >= 1 && i <= ParameterCount) ? Parameters[i] : nullptr; }
    MON_Rec *Monitor(int i) const { return (i >= 1 && i <= MonitorCount) ? Monitors[i] : nullptr; }
};

// One parameter of a write to the drive: its index, and whether the volatile
// enter command follows it (Enter 1).
struct Write_List_Item {
    int32_t Index = 0;
    uint8_t Enter = 0;
};

struct Drive_network {
    CheckedArray<Drive_Prm_Array, 1, 2> Drive_Prm_Array_Array;
    int32_t DriveCount = 1;
    QString ProjectName;
    QString UserName;
    QString ProjectNotes; // RTF
    QString ProjectFile;
};

// ---------------------------------------------------------------------------
// Lists of the drive database (filled at start-up, see the database module).
struct Database_Record {
    int32_t Index = 0;
    QString Revision_Number;
    QString DBDisplayName;
    QString Description;
    QString FileName;
    QString UpdateFileMain;
    QString UpdateFileDB;
    QString UpdateInfoFile;
    bool Valid = false;
};

struct Inverter_Model_Rec {
    int32_t Index = 0;
    int32_t kVAval = 0;
    int16_t Unused = 0;
    QString DisplayText;
    QString FormName;
    int32_t Voltage = 0;
    QString Capacity;
    int32_t Version = 0;
};

struct Inverter_Flash_Version_Rec {
    int32_t Index = 0;
    int16_t Unused = 0;
    int32_t Version = 0;
    int32_t BaseVer = 0;
    QString VersionText;
    QString Model;
    QString Info;
    Links<Inverter_Model_Rec, 999> Models;
    int32_t ModelCount = 0;
};

struct Inverter_Control_Method_Rec {
    int32_t Index = 0;
    int32_t DataValue = 0;
    int32_t FlashID = 0;
    QString InitName;
    int32_t DefaultValue = 0;
    int32_t DefaultVisible = 0;
};

struct Inverter_Initmode_Rec {
    int32_t Index = 0;
    int32_t VerMin = 0;
    QString InitName;
    int32_t DefaultValue = 0;
    int32_t DefaultVisible = 0;
};

struct Drive_Series_Rec {
    int32_t Index = 0;
    int32_t InverterID = 0;
    QString SeriesName;
    int32_t InverterType = 0;
    int32_t InvMemoAdr = 0;
    int32_t InvMemoSize = 0;
    int32_t InvMemoKey = 0;
    QString CPUID;
    int32_t InvMemoKeyCountry = 0;
    int32_t InvRamAdr = 0;
    int32_t InvRamSize = 0;
    QString InvRamKey;
    int32_t WizardKey = 0;
    int32_t Wizard = 0;
    int32_t WaitTimeInit = 0;
    int32_t WaitTimeEtc = 0;
    int32_t EnterNonVolatile = 0;
    int32_t EnterVolatile = 0;
    int32_t FlashAdr = 0;
    int32_t UseUSB = 0;
    int32_t Func67H_Support = 0;
    int32_t serial_no = 0;
    int32_t serial_no_size = 0;
    int32_t reg_spec_ver = 0;
    int32_t softwareversion_address = 0;
    int32_t softwareversion_size = 0;
    int32_t Invmodel_address = 0;
    int32_t Invmodel_size = 0;
    int32_t ctrlmethod_address = 0;
    int32_t ctrlmethod_size = 0;
    int32_t Initmode_address = 0;
    int32_t Initmode_size = 0;
    int32_t Autodependency_address = 0;
    int32_t Autodependency_data = 0;
    QString Autodependency_ID;
    QString DisplayName;
    int32_t DispOrder = 0;
    int32_t NOC_InitModeScript_Status = 0;
    int32_t NOC_ControlModeScript_Status = 0;
    int32_t NOC_ModelKVAScript_Status = 0;
    QString Quick_Start_Guide;
    QString Technical_Manual;
    QString Drive_Image_Link;
    Links<Inverter_Flash_Version_Rec, 100> Versions;
    int32_t VersionCount = 0;
    Links<Inverter_Control_Method_Rec, 6> ControlMethods;
    int32_t ControlMethodCount = 0;
    Links<Inverter_Initmode_Rec, 10> InitModes;
    int32_t InitModeCount = 0;
    QString VexilID;
    QString LegacyID;
    QString LegacyControlMethodPrmID;
    QString LegacyInitModePrmID;
    QString FlashTool;
};

// ---------------------------------------------------------------------------
// Program-wide state.
extern Drive_network Drives;
extern int32_t Active_Drive_Slot;
extern bool Project_Modified;
extern Links<Drive_Series_Rec, 100> Series_List;
extern int32_t Series_Count;
extern Links<Database_Record, 100> Database_List;
extern int32_t Database_Count;
extern QString Active_Database;
extern QString Active_Database_Name;
extern bool Database_Open;
extern Links<UnitData, 500> Unit_List;
extern int32_t Unit_Count;

// One row of the parameter report: a group heading (Heading set, Title the
// group's name) or a parameter. The report's field texts come from
// ReportRows.h. The rows grow with the drive: a drive of 2000 parameters has
// more rows than parameters once the group headings are counted.
struct Report_Row {
    bool Heading = false;
    bool Marked = false;     // the working value's text differs from the default's: "*" and " [M]"
    bool MarkColumn = true;  // false in the modified report: the code and the name alone
    QString Code;            // parameter code; empty for a heading
    QString Title;           // parameter name, or the group name of a heading
    QString Value;           // working value text + unit
    QString Value2;          // default value text + unit
    QString Information;     // selection text of the working value
    QString Information2;    // always empty: no drive is compared in the report
};
using Report_Row_Set = std::vector<Report_Row>;
extern Report_Row_Set Report_Rows;
extern int32_t Report_Row_Count;

extern int32_t Frequency_Display_Mode;
extern float Frequency_Display_Digits;
extern double Frequency_Display_Scale;
extern double Reference_Display_Scale;
extern int32_t Reference_Display_Precision;
extern int32_t Reference_Display_Digits;
extern QString Reference_Display_Unit;

// ---------------------------------------------------------------------------
bool Valid_Drive_Slot(int32_t slot);
// The drive in a slot; nullptr for a slot other than 1 or 2.
Drive_Prm_Array *Drive_Slot(int32_t slot);
Drive_Prm_Array &Active_Drive();
bool Valid_Parameter_Index(const Drive_Prm_Array &drive, int32_t index);
int32_t Get_Parameter_Field(const Drive_network &project, int32_t slot, int32_t index, int32_t code);
QString Get_Parameter_Constant(const Drive_network &project, int32_t slot, int32_t index, int32_t code);
bool Any_Drive_Modified();
void Clear_Drive_Modified();
void Clear_Project_Modified();
void Reset_Project_Info();
void Reset_Drive_Record(int32_t slot);
void Reset_Drive_Info(int32_t slot);
void Reset_Comm_Setup(int32_t slot);
void Reset_Comm_Setup_Record(comm_setup_record &c);
// Frees a slot's parameters, monitors, alarms and tree items (counts 0).
void Free_Drive_Records(int32_t slot);
// Start-up of the model: lists emptied, project and slot 1 reset, slot 2 a copy.
void Init_Data_Model();
