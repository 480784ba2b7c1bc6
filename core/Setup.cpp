/*
 * Keeps the program's setup options in memory and in a settings store opened at SetupPath.
 * Options() is a static table that gives each option its store name, caption, page and default,
 * and for some a member field. Read_Options loads the kept options into those fields or into the
 * Other map, and Option() answers from them. The form works on a TSetupFormState: Read_Form_State
 * fills it from the store, and Save writes it back and then reloads memory through
 * Read_Options(true). A database choice is a position in the list of valid database records, not a
 * record index.
 */
#include "Setup.h"

namespace {

const QString SetupPath = QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP");
const QString PRG = QStringLiteral("PRG");
// The update-notification flag is also kept under this section, apart from its copy in PRG named
// L50.
const QString UpdateSection = QStringLiteral("AutomaticUpdate\\UpdateNotification");

using P = TSetupPage;
using M = TSetupModel;

} // namespace

const std::vector<TSetupOption> &TSetupModel::Options()
{
    // Built once on first call; the pointers that Find_Option returns into it stay valid for the
    // rest of the program.
    static const std::vector<TSetupOption> options = {
        {"L1A", true, "Default to latest drive software", P::Software, true, true, &M::Default_Latest_Software},
        {"L3", false, "Automatically scan drive when communication has been established", P::Software, false, true, nullptr},
        {"L27", false, "Verify parameter limits during read operation", P::Software, false, true, nullptr},
        {"L14", true, "Serial heartbeat", P::Software, false, true, nullptr},
        {"L9", false, "Transparent Software ++", P::Software, false, false, nullptr},
        {"L31", true, "Automatically select communication setup when Vexil option is used", P::Software, false, true, &M::Vexil_Auto_Setup},
        {"L4", true, "Show welcome message during startup.", P::Startup, false, true, nullptr},
        {"L5", false, "Startup questions (e.g drive connected ? etc..).", P::Startup, false, true, nullptr},
        {"L6", false, "Open Visual setup screen first after startup.", P::Startup, false, true, nullptr},
        {"L26", true, "Backup drive parameters on startup", P::Startup, false, true, nullptr},
        {"L11", false, "Show Event Log", P::Startup, false, true, nullptr},
        {"L10", false, "Show List menu.", P::Startup, false, true, nullptr},
        {"L7", true, "Open parameter overview window after reading parameters from the drive", P::DialogBoxes, false, true, &M::Open_Overview_After_Read},
        {"L8", true, "Open project information after a project file has been loaded", P::DialogBoxes, true, true, &M::Open_Info_After_Load},
        {"L13", true, "Open parameter overview after a project file has been loaded", P::DialogBoxes, true, true, &M::Open_Overview_After_Load},
        {"L2", false, "Parameter change confirmation (Drive)", P::DialogBoxes, false, true, nullptr},
        {"L20", false, "Parameter change confirmation (Program)", P::DialogBoxes, false, true, nullptr},
        {"L12", true, "Show information dialog window after automatic drive scan", P::DialogBoxes, false, true, &M::Show_Scan_Information},
        {"L22", false, "Ignore parameter communication errors", P::DialogBoxes, false, true, &M::Ignore_Comm_Errors},
        {"L24", true, "Show startup selection window when starting a new project", P::DialogBoxes, true, true, &M::Show_Startup_Selection},
        {"L25", true, "Read all parameters from the drive after going online", P::DialogBoxes, false, true, &M::Read_All_After_Online},
        {"L29", true, "Read all parameters from the drive after initialization", P::DialogBoxes, false, true, nullptr},
        {"L30", false, "Show both \"Save Working Value\" and \"Write to Drive and Save Working Value\" when online", P::DialogBoxes, false, true, &M::Two_Save_Buttons},
        {"L60", true, "Show simulation supported function information on start of simulator", P::DialogBoxes, true, true, &M::Show_Simulation_Info},
        {"L16", false, "RUN command confirmation", P::DigitalOperator, false, true, nullptr},
        {"L17", false, "STOP command confirmation", P::DigitalOperator, false, true, nullptr},
        {"L18", false, "RESET command confirmation", P::DigitalOperator, false, true, nullptr},
        {"L23", false, "Direction (FWD/REV) command confirmation", P::DigitalOperator, false, true, nullptr},
        {"L19", false, "Set-point / Hand Reference change confirmation", P::DigitalOperator, false, true, nullptr},
        {"L21", true, "Show confirmation for closing the digital operator when serial control is active", P::DigitalOperator, false, true, nullptr},
        {"L28", true, "Show warning when activating the digital operator / Enable digital operator", P::DigitalOperator, false, false, nullptr},
        {"L51", true, "Digital Operator", P::Security, false, true, nullptr},
        {"L52", false, "Modify Parameters, Reset to factory default (ONLINE)", P::Security, false, true, nullptr},
        {"L53", false, "Edit Parameters (ONLINE / OFFLINE)", P::Security, false, true, nullptr},
    };
    return options;
}

const TSetupOption *TSetupModel::Find_Option(const QString &name)
{
    // Linear search by exact, case-sensitive name; nullptr when the name is absent.
    for (const TSetupOption &o : Options())
        if (name == QLatin1String(o.Name))
            return &o;
    return nullptr;
}

TSetupModel::TSetupModel() : REGIST(SetupPath) {}

bool TSetupModel::Option(const QString &name) const
{
    const TSetupOption *o = Find_Option(name);
    // Unknown and not-kept options read as false, not as their default.
    if (!o || !o->Kept)
        return false;
    // An option with a member field uses the in-memory value; otherwise Other answers, falling
    // back to the table default when Read_Options stored nothing under the name.
    return o->Field ? this->*(o->Field) : Other.value(name, o->Default);
}

bool TSetupModel::Kept_In_Memory(const QString &name) const
{
    const TSetupOption *o = Find_Option(name);
    // True only for a kept option that has a field or has been stored in Other.
    return o && o->Kept && (o->Field || Other.contains(name));
}

int32_t TSetupModel::Clamp_Nodes(int32_t n)
{
    // For example 300 gives 254, 0 and -5 give 1, and 16 stays 16.
    if (n > 254)
        return 254;
    if (n <= 0)
        return 1;
    return n;
}

bool TSetupModel::Scan_Node_Key_Accepted(QChar c)
{
    // QChar(8) is backspace, so the field can still delete; '-' and '.' get through here and are
    // dealt with by Scan_Node_Left.
    return c == QChar(8) || c == QLatin1Char('-') || c == QLatin1Char('.') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// Examples: "" and "-3" become "1", "300" becomes "254", and "12" stays as it is.
QString TSetupModel::Scan_Node_Left(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("1");
    bool ok = false;
    const double n = text.toDouble(&ok);
    if (!ok)
        return text; // not a number: left as typed, and not saved
    if (n <= 0)
        return QStringLiteral("1");
    if (n > 254)
        return QStringLiteral("254");
    return text;
}

bool TSetupModel::Read_Update_Notification()
{
    // A separate store object on the same path, reading from UpdateSection rather than PRG, with
    // false as the default.
    TReg reg(SetupPath);
    return reg.ReadBool(UpdateSection, QStringLiteral("UpdateNotification"), false);
}

void TSetupModel::Write_Update_Notification(bool on)
{
    TReg reg(SetupPath);
    reg.WriteBool(UpdateSection, QStringLiteral("UpdateNotification"), on);
}

std::vector<int32_t> TSetupModel::Valid_Database_Records()
{
    std::vector<int32_t> out;
    // Indices run 1..Database_Count and null or invalid records are skipped, so item k of the
    // result is the k-th valid record.
    for (int32_t i = 1; i <= Database_Count; ++i)
        if (const Database_Record *r = Database_List[i]; r && r->Valid)
            out.push_back(i);
    return out;
}

int TSetupModel::Database_Item_For(const QString &fileName)
{
    const std::vector<int32_t> valid = Valid_Database_Records();
    // -1 means there is no valid database; a file name with no case-insensitive match selects item
    // 0, the first valid record.
    if (valid.empty())
        return -1;
    for (size_t item = 0; item < valid.size(); ++item)
        if (Database_List[valid[item]]->FileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return int(item);
    return 0;
}

const Database_Record *TSetupModel::Database_For_Item(int item)
{
    const std::vector<int32_t> valid = Valid_Database_Records();
    // Items out of range, including -1, give nullptr.
    if (item < 0 || size_t(item) >= valid.size())
        return nullptr;
    return Database_List[valid[size_t(item)]];
}

static QString First_Database_File()
{
    // Takes record 1 whether or not it is valid, and an empty name when there is none.
    const Database_Record *first = Database_List[1];
    return first ? first->FileName : QString();
}

void TSetupModel::Read_Options(bool afterAccept)
{
    // Cleared first, so names that are no longer stored fall back to their defaults in Option().
    Other.clear();
    for (const TSetupOption &o : Options()) {
        // After an accept, L28 passes this filter even when it is not kept.
        const bool kept = o.Kept || (afterAccept && QLatin1String(o.Name) == QLatin1String("L28"));
        if (!kept)
            continue;
        const bool v = REGIST.ReadBool(PRG, QString::fromLatin1(o.Name), o.Default);
        if (o.Field)
            this->*(o.Field) = v;
        else if (o.Kept)
            Other.insert(QString::fromLatin1(o.Name), v);
    }
    // After an accept the PRG copy L50 is read; Save, which makes that call, has just written both
    // copies with the same value.
    Update_Notification = afterAccept ? REGIST.ReadBool(PRG, QStringLiteral("L50"), false) : Read_Update_Notification();
    Password = REGIST.ReadString(PRG, QStringLiteral("PW"), QString());
    Default_Project_Folder = REGIST.ReadString(PRG, QStringLiteral("ProjectFolder"), QString());
    // The stored node count is clamped to 1..254, and 16 is used when it is absent.
    Scan_Nodes = Clamp_Nodes(REGIST.ReadInteger(PRG, QStringLiteral("NSC"), 16));
    // When nothing is stored, the file name of database record 1 is the default.
    Active_DB = REGIST.ReadString(PRG, QStringLiteral("ACTIVE_DB"), First_Database_File());
}

void TSetupModel::Load()
{
    // The factory-mode switch is never on at start.
    REGIST.WriteBool(PRG, QStringLiteral("L15"), false);
    Read_Options(false);
}

TSetupFormState TSetupModel::Read_Form_State()
{
    // Makes the stored L1A agree with the in-memory value before the checks are read, so the form
    // shows that value.
    if (REGIST.ReadBool(PRG, QStringLiteral("L1A"), true) != Default_Latest_Software)
        REGIST.WriteBool(PRG, QStringLiteral("L1A"), Default_Latest_Software);
    TSetupFormState state;
    // Every option is read here, kept or not, so the form has a state for each check box.
    for (const TSetupOption &o : Options())
        state.Checks.insert(QString::fromLatin1(o.Name), REGIST.ReadBool(PRG, QString::fromLatin1(o.Name), o.Default));
    state.UpdateNotification = Read_Update_Notification();
    state.ProjectFolder = REGIST.ReadString(PRG, QStringLiteral("ProjectFolder"), QString());
    state.ScanNode = QString::number(Clamp_Nodes(REGIST.ReadInteger(PRG, QStringLiteral("NSC"), 16)));
    // The stored database file name becomes a position in the valid list, as worked out by
    // Database_Item_For.
    state.DatabaseItem = Database_Item_For(REGIST.ReadString(PRG, QStringLiteral("ACTIVE_DB"), First_Database_File()));
    return state;
}

void TSetupModel::Save(const TSetupFormState &state)
{
    for (const TSetupOption &o : Options()) {
        const QString name = QString::fromLatin1(o.Name);
        // An option missing from Checks is saved as its table default.
        REGIST.WriteBool(PRG, name, state.Checks.value(name, o.Default));
    }
    Write_Update_Notification(state.UpdateNotification);
    // Both copies are written, so Read_Options(true) and Read_Update_Notification agree.
    REGIST.WriteBool(PRG, QStringLiteral("L50"), state.UpdateNotification);
    // The password has no field: the stored value goes back unchanged.
    REGIST.WriteString(PRG, QStringLiteral("PW"), Password);
    REGIST.WriteString(PRG, QStringLiteral("ProjectFolder"), state.ProjectFolder);
    // Written only when the item maps to a valid record, so -1 keeps the stored file.
    if (const Database_Record *r = Database_For_Item(state.DatabaseItem))
        REGIST.WriteString(PRG, QStringLiteral("ACTIVE_DB"), r->FileName);
    bool ok = false;
    const int nodes = state.ScanNode.toInt(&ok);
    // NSC is saved only when the text parses as an integer; "0.5" or "abc" leave the stored count
    // as it was.
    if (ok)
        REGIST.WriteInteger(PRG, QStringLiteral("NSC"), nodes);
    // Reloads memory from the values just written.
    Read_Options(true);
}
