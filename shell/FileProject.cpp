/*
 * Reads and writes the project text file. Project_File_Content builds Windows-1252 text with CRLF
 * lines: section headers, one device block per drive slot with its identity and one
 * "code=value;TAG:n;..." line per parameter, then the notes; Write_Project_File stores it through
 * QSaveFile. Reading runs twice over the same bytes: pass 1 checks the structure, the drive
 * identity and the database and caches parsed parameter lines by line number; once the drive data
 * is built from that identity, pass 2 applies each parameter line to the slot. Load_Project_File
 * moves the open project aside and restores it on any failure.
 */
#include "FileProject.h"

#include "DrvDatabase.h"
#include "ParamValues.h"
#include "Startup.h"
#include "StatusProgress.h"
#include "MessageBoxes.h"
#include "WINMSG.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <utility>

// ---------------------------------------------------------------------------
// Dialogs

namespace {
class Standard_Project_Dialogs final : public IProjectDialogs {
public:
    QMessageBox::StandardButton Message(Kind kind, const QString &text, QMessageBox::StandardButtons buttons) override
    {
        // Kind values index this table, so its order must follow the order of the Kind enum.
        static const QMessageBox::Icon icons[] = {QMessageBox::Information, QMessageBox::Warning,
                                                  QMessageBox::Critical, QMessageBox::Question};
        return Show_Message_Box(nullptr, icons[kind], Message_Box_Caption(icons[kind]), text,
                                buttons);
    }
    QString Open_File_Name(const QString &title, const QString &filter, const QString &folder) override
    {
        return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, folder, filter);
    }
    QString Save_File_Name(const QString &title, const QString &filter, const QString &folder,
                           const QString &proposed) override
    {
        // The caller asks its own replace question after fixing the extension.
        const QString start = folder.isEmpty() ? proposed : folder + QLatin1Char('/') + proposed;
        return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, start, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }
    int Message_Box(const QString &headline, const QString &explanation, int mode) override;
};

Standard_Project_Dialogs Standard_Dialogs;
IProjectDialogs *Dialogs_In_Use = &Standard_Dialogs;
} // namespace

IProjectDialogs &Project_Dialogs() { return *Dialogs_In_Use; }
// Null restores the standard dialogs, so Project_Dialogs can dereference the pointer without a
// check.
void Set_Project_Dialogs(IProjectDialogs *dialogs) { Dialogs_In_Use = dialogs ? dialogs : &Standard_Dialogs; }

// ---------------------------------------------------------------------------
// Texts

namespace project_file {
const QStringList &Section_Headers()
{
    // Text lines are escaped when they would match one of these, so the list must match the
    // headers Classify_Project_Line recognizes, or a name or note could be read back as a section
    // header.
    static const QStringList headers = {
        QStringLiteral("[DEVICE START]"),   QStringLiteral("[DEVICE END]"),     QStringLiteral("[DRIVE SERIES]"),
        QStringLiteral("[SOFTWARE VERSION]"), QStringLiteral("[DRIVE MODEL]"),  QStringLiteral("[CONTROL METHOD]"),
        QStringLiteral("[INITIALIZATION MODE]"), QStringLiteral("[PARAMETERS]"), QStringLiteral("[PROJECT NAME]"),
        QStringLiteral("[PROJECT INFO]"),   QStringLiteral("[USER NAME]"),      QStringLiteral("[DBINFO]"),
        QStringLiteral("[DBNAME]"),
    };
    return headers;
}

// Blanks in the reader's sense: blanks and control characters.
static QString Trim_Line(const QString &s)
{
    qsizetype b = 0, e = s.size();
    // Example: "  \tName\r" gives "Name".
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

// The line is a header once its leading "{}" pairs (and the blanks around
// them) are taken away. One pass over the line: a line of many pairs costs no
// more than its length.
static bool Header_Behind_Escapes(QStringView line)
{
    const auto blank = [](QChar c) { return c.unicode() <= 0x20; };
    qsizetype b = 0, e = line.size();
    while (e > b && blank(line.at(e - 1)))
        --e;
    for (;;) {
        while (b < e && blank(line.at(b)))
            ++b;
        // Example: "{} {}  [DRIVE MODEL]" leaves "[DRIVE MODEL]", so the line counts as a header.
        if (e - b >= 2 && line.at(b) == QLatin1Char('{') && line.at(b + 1) == QLatin1Char('}'))
            b += 2;
        else
            break;
    }
    const QStringView rest = line.mid(b, e - b);
    for (const QString &h : Section_Headers())
        if (rest == h)
            return true;
    return false;
}

QString Escape_Text_Line(const QString &line)
{
    // One more pair is added, and Unescape removes exactly one, so a line that already reads
    // "{}[PARAMETERS]" is written as "{}{}[PARAMETERS]" and read back unchanged.
    return Header_Behind_Escapes(line) ? QStringLiteral("{}") + line : line;
}

QString Unescape_Text_Line(const QString &line)
{
    // The pair is removed only when a header still follows it; "{}hello" stays as it is.
    if (line.startsWith(QLatin1String("{}")) && Header_Behind_Escapes(QStringView(line).mid(2)))
        return line.mid(2);
    return line;
}

QString Single_Line_Text(const QString &text)
{
    QString s = text;
    for (QChar &c : s)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    return Escape_Text_Line(s);
}

// Position of the extension's dot within the file-name part, -1 none.
static qsizetype Extension_Dot(const QString &fileName)
{
    const qsizetype sep = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot before the last separator belongs to a folder: "a.b/c" has no extension.
    return dot > sep ? dot : -1;
}

QString File_Extension(const QString &fileName)
{
    const qsizetype dot = Extension_Dot(fileName);
    return dot < 0 ? QString() : fileName.mid(dot);
}

QString With_Project_Extension(const QString &fileName)
{
    const qsizetype dot = Extension_Dot(fileName);
    // Example: "proj.txt" becomes "proj" plus a dot plus Extension; "proj" gets the dot and
    // Extension appended.
    return (dot < 0 ? fileName : fileName.left(dot)) + QLatin1Char('.') + Extension;
}
} // namespace project_file

using namespace project_file;

// ---------------------------------------------------------------------------
// Reader

TProjectFileReader::TProjectFileReader() { Reset(); }

void TProjectFileReader::Reset()
{
    // All per-read state is cleared, but parsed_ and parsedContent_ are left, because pass 2
    // reuses what pass 1 cached.
    info_ = File_Info_Record();
    drive_ = Drive_Info_Record();
    prm_ = Parameter_Data();
    section_ = None;
    insideDeviceFlag_ = false;
    inNotes_ = false;
    notesLines_.clear();
    notesBreaks_.clear();
    lastError_.clear();
    codeIndex_.clear();
    indexedDrive_ = nullptr;
}

int TProjectFileReader::Classify_Project_Line(const QString &line)
{
    struct Header {
        const char *text;
        int kind;
        Section section;
    };
    static const Header headers[] = {
        {"[DEVICE START]", Kind_Device_Start, None},
        {"[DEVICE END]", Kind_Device_End, None},
        {"[DRIVE SERIES]", Kind_Series_Header, Series},
        {"[SOFTWARE VERSION]", Kind_Version_Header, Version},
        {"[DRIVE MODEL]", Kind_Model_Header, Model},
        {"[CONTROL METHOD]", Kind_Control_Method_Header, ControlMethod},
        {"[INITIALIZATION MODE]", Kind_Init_Mode_Header, InitMode},
        {"[PARAMETERS]", Kind_Parameters_Header, Parameters},
        {"[PROJECT NAME]", Kind_Project_Name_Header, ProjectName},
        {"[PROJECT INFO]", Kind_Project_Info_Header, ProjectNotes},
        {"[USER NAME]", Kind_User_Name_Header, UserName},
        {"[DBINFO]", Kind_DBInfo_Header, DBInfo},
        {"[DBNAME]", Kind_DBName_Header, DBName},
    };
    info_.LineRead = line;
    info_.LineTrimmed = Trim_Line(line);
    const QString &t = info_.LineTrimmed;
    // Headers must match exactly after trimming; "[parameters]" in lower case is no header and is
    // classified by the current section.
    if (t.startsWith(QLatin1Char('['))) {
        for (const Header &h : headers) {
            if (t == QLatin1String(h.text)) {
                section_ = h.section;
                // Only DEVICE START sets the flag; every other header clears it.
                insideDeviceFlag_ = (h.kind == Kind_Device_Start);
                return h.kind;
            }
        }
    }
    // Empty lines are ignored in every section; Read keeps them for the notes by its own route.
    if (t.isEmpty())
        return Kind_Ignore;
    switch (section_) {
    case ProjectNotes: return Kind_Project_Notes;
    case ProjectName: return Kind_Project_Name;
    case UserName: return Kind_User_Name;
    case DBInfo: return Kind_DBInfo;
    case DBName: return Kind_DBName;
    case Series: return Kind_Series;
    case Version: return Kind_Version;
    case Model: return Kind_Model;
    case ControlMethod: return Kind_Control_Method;
    case InitMode: return Kind_Init_Mode;
    case Parameters: return Kind_Parameter;
    case None: break;
    }
    return Kind_Ignore;
}

// Decimal text to a 32-bit integer; false when it does not fit.
static bool To_Int32(QStringView text, int32_t &value)
{
    bool ok = false;
    // toInt fails on overflow, so "2147483648" is rejected instead of wrapping.
    const int v = text.toInt(&ok, 10);
    if (ok)
        value = v;
    return ok;
}

// The number at text[pos] (a minus or none, then digits) with the ';' that
// ends it: the position after the ';', or -1 when there is none such.
static qsizetype Number_Term(QStringView text, qsizetype pos, QStringView &number)
{
    qsizetype i = pos;
    if (i < text.size() && text[i] == u'-')
        ++i;
    const qsizetype digits = i;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    // At least one digit and the ';' are required: "-12;" at 0 gives "-12" and returns 4, while
    // "-;" and "12" return -1.
    if (i == digits || i >= text.size() || text[i] != u';')
        return -1;
    number = text.mid(pos, i - pos);
    return i + 1;
}

// "<code>=<number>;" then "<TAG>:<number>;" pairs (three capitals), other
// text between the pairs passed over. Read by hand: a project holds one such
// line per parameter.
bool TProjectFileReader::Parse_Parameter_Line(const QString &line)
{
    const qsizetype equals = line.indexOf(u'=');
    // A line without '=' or one starting with '=' has no code and is no parameter line.
    if (equals <= 0)
        return false;
    QStringView number;
    const qsizetype end = Number_Term(line, equals + 1, number);
    if (end < 0)
        return false;
    prm_.Code = line.left(equals);
    if (!To_Int32(number, prm_.Value))
        return false;
    // Attributes are reset so a tag missing from this line is not present, rather than keeping the
    // previous line's value.
    for (Parameter_Attribute &a : prm_.Attributes)
        a = Parameter_Attribute();
    const QStringView rest = QStringView(line).mid(end);
    // A line of only "code=value;" is valid.
    if (rest.isEmpty())
        return true;
    static const char tags[Parameter_Data::Slot_Count][4] = {"DEF", "DFL", "DTY", "MAX", "MIN", "PRV", "SID", "UID"};
    auto capital = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    bool any = false;
    qsizetype i = 0;
    while (i + 4 <= rest.size()) {
        const qsizetype after = capital(rest[i]) && capital(rest[i + 1]) && capital(rest[i + 2]) && rest[i + 3] == u':'
                                    ? Number_Term(rest, i + 4, number)
                                    : -1;
        if (after < 0) {
            ++i;
            continue;
        }
        any = true;
        int32_t v = 0;
        // A tag whose number does not fit 32 bits rejects the whole line.
        if (!To_Int32(number, v))
            return false;
        int slot = -1;
        for (int t = 0; t < Parameter_Data::Slot_Count && slot < 0; ++t)
            if (rest[i] == QLatin1Char(tags[t][0]) && rest[i + 1] == QLatin1Char(tags[t][1]) &&
                rest[i + 2] == QLatin1Char(tags[t][2]))
                slot = t;
        // A well-formed but unknown tag such as "ABC:1;" rejects the whole line.
        if (slot < 0)
            return false;
        prm_.Attributes[slot] = {true, v};
        i = after;
    }
    // Text after the value that holds no tag pair at all rejects the line.
    return any;
}

int TProjectFileReader::Find_Parameter(const Drive_Prm_Array &drive, const QString &code)
{
    // The index is rebuilt only when a different drive is asked for; codes are compared in upper
    // case on both sides.
    if (indexedDrive_ != &drive) {
        // Walked from the back so that the first parameter of a code wins.
        codeIndex_.clear();
        codeIndex_.reserve(drive.ParameterCount);
        for (int32_t i = drive.ParameterCount; i >= 1; --i)
            if (const PRM_Rec *p = drive.Parameter(i))
                codeIndex_.insert(p->Constant.toUpper(), i);
        indexedDrive_ = &drive;
    }
    return codeIndex_.value(code.toUpper(), -1);
}

// The selection list of a parameter whose selection id the file changed.
static void Reload_Selection_List(int32_t slot, Drive_Prm_Array &drive, int32_t index)
{
    if (DDB)
        DDB->Load_Selection_List(slot, drive, index, 1);
}

int TProjectFileReader::Apply_Parameter_Line(int32_t slot, Drive_Prm_Array &drive)
{
    const int32_t index = Find_Parameter(drive, prm_.Code);
    PRM_Rec *p = drive.Parameter(index);
    if (!p)
        return -1;
    // The field order must match the tag order DEF, DFL, DTY, MAX, MIN, PRV, SID, UID used by the
    // reader and writer.
    TScriptableInteger *fields[Parameter_Data::Slot_Count] = {&p->DefVal, &p->DisplayFlag, &p->DispType, &p->MaxVal,
                                                              &p->MinVal, &p->PrevVal,     &p->SelectID, &p->UnitID};
    bool selectChanged = false, unitChanged = false;
    for (int i = 0; i < Parameter_Data::Slot_Count; ++i) {
        const Parameter_Attribute &a = prm_.Attributes[i];
        // Absent attributes and those equal to the committed value keep their field as it is.
        if (!a.Present || a.Value == fields[i]->Committed)
            continue;
        Init_Scriptable_Integer(*fields[i], a.Value);
        selectChanged |= (i == Parameter_Data::SID);
        unitChanged |= (i == Parameter_Data::UID);
    }
    // The list and unit are reloaded after all attributes are set, so they see the new selection
    // and unit ids.
    if (selectChanged)
        Reload_Selection_List(slot, drive, index);
    if (unitChanged)
        Apply_Unit_Data(drive, index, 1);
    // The value comes last, after its limits and unit have been taken from the file.
    Init_Scriptable_Integer(p->Value, prm_.Value);
    return 0;
}

bool TProjectFileReader::Fail(const QString &text, IProjectDialogs::Kind kind)
{
    lastError_ = text;
    // The message shows at once; returning false lets callers write "return Fail(...)".
    Project_Dialogs().Message(kind, text);
    return false;
}

void TProjectFileReader::Set_Code(int32_t &code, bool &found, int32_t &index, const QString &line, int lookup)
{
    int32_t v = 0;
    // A line that is no number marks the item as not found.
    if (!To_Int32(Trim_Line(line), v)) {
        found = false;
        return;
    }
    // Without a series nothing can be looked up, and the found flag stays as it was.
    if (!drive_.SeriesFound)
        return;
    int32_t pos = 0;
    switch (lookup) {
    case Kind_Version: pos = Find_Series_Version(drive_.SeriesIndex, v); break;
    case Kind_Model: pos = Find_Series_Model(drive_.SeriesIndex, drive_.VersionIndex, v); break;
    case Kind_Control_Method: pos = Find_Control_Method(drive_.SeriesIndex, v); break;
    case Kind_Init_Mode: pos = Find_Init_Mode(drive_.SeriesIndex, v); break;
    default: break;
    }
    // A position of 0 or less means the database has no such entry, and code, index and flag are
    // left unchanged.
    if (pos > 0) {
        code = v;
        index = pos;
        found = true;
    }
}

void TProjectFileReader::Finish_Notes()
{
    if (!inNotes_)
        return;
    inNotes_ = false;
    // The writer puts one empty line after the header and ends the notes
    // with a line break and one empty line.
    qsizetype first = 0, n = notesLines_.size();
    // Example: the lines "", "a", "b", "" give "a", the break read after it, then "b".
    if (n > 0 && notesLines_.at(0).isEmpty())
        first = 1;
    if (n > first && notesLines_.at(n - 1).isEmpty())
        --n;
    QString notes;
    for (qsizetype i = first; i < n; ++i) {
        notes += notesLines_.at(i);
        if (i + 1 < n)
            notes += notesBreaks_.at(i);
    }
    info_.ProjectNotes = notes;
    notesLines_.clear();
    notesBreaks_.clear();
}

static QString Requires_Database_Text(const QString &info)
{
    return QStringLiteral("This file requires the ") + Quoted_Text(info) + QStringLiteral(" database.") + QStringLiteral("\r\r") +
           QStringLiteral("Go to the program setup located under the file menu and select the correct database.");
}

bool TProjectFileReader::Read(const QByteArray &content, int pass, int32_t slot)
{
    Reset();
    Drive_Prm_Array *target = pass == 2 ? Drive_Slot(slot) : nullptr;
    // Reuse only when pass 2 gets the very buffer pass 1 cached; an equal copy in another buffer
    // is parsed again.
    const bool reuse = pass == 2 && content.isSharedWith(parsedContent_);
    if (pass == 1) {
        parsed_.clear();
        parsedContent_.clear();
    }
    if (pass == 2 && !target)
        return Fail(File_Error_Text, IProjectDialogs::Warning);
    const QString text = Decode_Windows1252(content);
    int32_t lineNo = 0;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        qsizetype nl = text.indexOf(QLatin1Char('\n'), pos);
        qsizetype end = nl < 0 ? size : nl;
        // A CR before the LF is removed; the break itself is recorded for the notes.
        const bool crlf = end > pos && text.at(end - 1) == QLatin1Char('\r');
        if (crlf)
            --end;
        // The line break as read, kept by the notes only.
        const auto brk = [nl, crlf] {
            return nl < 0 ? QString() : crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
        };
        const QString line = text.mid(pos, end - pos);
        pos = nl < 0 ? size : nl + 1;
        ++lineNo;
        // Named by the error messages only.
        const auto number = [lineNo] { return QString::number(lineNo); };

        const int kind = Classify_Project_Line(line);
        if (kind < Kind_Parameter || kind == Kind_Project_Name_Header || kind == Kind_Project_Info_Header ||
            kind == Kind_User_Name_Header || kind == Kind_DBInfo_Header || kind == Kind_DBName_Header)
            Finish_Notes(); // any header ends the notes
        const bool inDrive = info_.InsideDrive;
        switch (kind) {
        case Kind_Device_Start:
            if (inDrive)
                return Fail(QStringLiteral("Device Record line : ") + number() + QStringLiteral(" error, file transfer aborted!"));
            // A project holds a single device record; a second DEVICE START fails.
            if (info_.DrivesOpened >= 1)
                return Fail(QStringLiteral("Number of drives in project exceeded : ") + number() +
                            QStringLiteral(" error, file transfer aborted!"));
            info_.DrivesOpened = 1;
            info_.InsideDrive = true;
            break;
        case Kind_Device_End:
            if (!inDrive)
                return Fail(QStringLiteral("Device Record line : ") + number() + QStringLiteral(" error, file transfer aborted!"));
            info_.InsideDrive = false;
            // The identity must be complete when the block ends.
            if (!drive_.Complete())
                return Fail(QStringLiteral("Drive information missing record:") + QString::number(info_.DrivesOpened) +
                            QStringLiteral(", file transfer aborted!"));
            break;
        case Kind_Series:
            // Identity and parameter lines outside a drive block belong to no
            // drive and change nothing.
            if (inDrive && !drive_.SeriesFound) {
                // The first series line found in the database wins; later ones are ignored.
                const int32_t s = Find_Series_By_Name(line);
                if (s > 0) {
                    drive_.SeriesName = line;
                    drive_.SeriesIndex = s;
                    drive_.SeriesFound = true;
                }
            }
            break;
        case Kind_Version:
            if (inDrive)
                Set_Code(drive_.Version, drive_.VersionFound, drive_.VersionIndex, line, kind);
            break;
        case Kind_Model:
            if (inDrive)
                Set_Code(drive_.Model, drive_.ModelFound, drive_.ModelIndex, line, kind);
            break;
        case Kind_Control_Method:
            if (inDrive)
                Set_Code(drive_.ControlMethod, drive_.ControlMethodFound, drive_.ControlMethodIndex, line, kind);
            break;
        case Kind_Init_Mode:
            if (inDrive)
                Set_Code(drive_.InitMode, drive_.InitModeFound, drive_.InitModeIndex, line, kind);
            break;
        case Kind_DBInfo:
            if (inDrive)
                drive_.DatabaseInfo += Unescape_Text_Line(line);
            break;
        case Kind_DBName:
            if (inDrive) {
                drive_.DatabaseName = line;
                // The file fails here once its DBNAME line names neither the active nor the
                // standard database.
                if (line != Active_Database && line != Standard_Database_Name)
                    return Fail(Requires_Database_Text(drive_.DatabaseInfo), IProjectDialogs::Information);
            }
            break;
        case Kind_Project_Name:
            info_.ProjectName = Unescape_Text_Line(line);
            break;
        case Kind_User_Name:
            info_.UserName = Unescape_Text_Line(line);
            break;
        case Kind_Project_Info_Header:
            info_.ProjectNotes.clear();
            notesLines_.clear();
            notesBreaks_.clear();
            inNotes_ = true;
            break;
        case Kind_Parameter:
            if (!inDrive)
                break;
            // With reuse, the line parsed in pass 1 is taken by its line number; otherwise it is
            // parsed now.
            if (const auto it = reuse ? parsed_.constFind(lineNo) : parsed_.constEnd(); it != parsed_.constEnd())
                prm_ = *it;
            else if (!Parse_Parameter_Line(info_.LineTrimmed))
                return Fail(QStringLiteral("Parameter Line : ") + number() + QStringLiteral(" error, file transfer aborted!"));
            if (pass == 1)
                parsed_.insert(lineNo, prm_);
            if (pass == 2 && Apply_Parameter_Line(slot, *target) == -1)
                return Fail(QStringLiteral("Parameter : ") + prm_.Code + QStringLiteral(" line #: ") + number() +
                            QStringLiteral(" not found, file transfer aborted!"));
            break;
        default:
            break;
        }
        // The notes keep every line of their section as read, empty ones too.
        if (inNotes_ && kind != Kind_Project_Info_Header) {
            notesLines_.append(Unescape_Text_Line(line));
            notesBreaks_.append(brk());
        }
    }
    Finish_Notes();
    // The buffer is kept so pass 2 can tell whether it was handed the same content.
    if (pass == 1)
        parsedContent_ = content;
    if (info_.InsideDrive)
        return Fail(QStringLiteral("Device Record line : ") + QString::number(lineNo) +
                    QStringLiteral(" error, the drive record has no end, file transfer aborted!"));
    if (pass == 1) {
        if (info_.DrivesOpened == 0)
            return Fail(QStringLiteral("The file holds no drive record, file transfer aborted!"));
        // Checked again at the end for a file that reached its end without failing on its DBNAME
        // line.
        if (drive_.DatabaseName != Active_Database && drive_.DatabaseName != Standard_Database_Name)
            return Fail(Requires_Database_Text(drive_.DatabaseInfo), IProjectDialogs::Information);
    }
    return true;
}

TProjectFileReader &Project_File_Reader()
{
    // A single reader is shared so that its pass-1 cache is still there for pass 2.
    static TProjectFileReader reader;
    return reader;
}

// ---------------------------------------------------------------------------
// Writer

bool Check_File_Error(int ioResult)
{
    // Zero means success; any other result shows the file error and returns true.
    if (ioResult == 0)
        return false;
    Project_Dialogs().Message(IProjectDialogs::Warning, File_Error_Text);
    return true;
}

// The notes are written as they are, line by line; only a line that would
// read as a section header is escaped.
static QString Escaped_Notes(const QString &notes)
{
    QString out;
    out.reserve(notes.size() + 16);
    qsizetype pos = 0;
    // Each piece keeps its own line break; the header test trims blanks, so "[PARAMETERS]\r\n" is
    // still escaped. Notes ending with a break end with an empty piece.
    while (pos <= notes.size()) {
        const qsizetype nl = notes.indexOf(QLatin1Char('\n'), pos);
        const qsizetype end = nl < 0 ? notes.size() : nl + 1;
        out += Escape_Text_Line(notes.mid(pos, end - pos));
        if (nl < 0)
            break;
        pos = end;
    }
    return out;
}

QByteArray Project_File_Content(const Drive_network &project)
{
    const QString crlf = QStringLiteral("\r\n");
    QString t;
    t.reserve(64 * 1024);
    auto line = [&](const QString &s = QString()) {
        t += s;
        t += crlf;
    };
    // "[FILE INFO]" is no header the reader knows; its lines fall in no section and are ignored
    // when read.
    line(QStringLiteral("[FILE INFO]"));
    line();
    line(QStringLiteral("PROGRAM  : Pelmont"));
    line(QStringLiteral("VERSION  : 1.1.0.2"));
    line(QStringLiteral("DATE     : ") + QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
    line();
    line(QStringLiteral("[PROJECT NAME]"));
    line();
    line(Single_Line_Text(project.ProjectName));
    line(QStringLiteral("[USER NAME]"));
    line();
    line(Single_Line_Text(project.UserName));
    line();
    // At most the two drive slots are written.
    for (int32_t slot = 1; slot <= project.DriveCount && slot <= 2; ++slot) {
        const Drive_Prm_Array &d = *project.Drive_Prm_Array_Array.At(slot);
        // A lookup that fails writes an empty name or 0, which the reader then will not find.
        const Drive_Series_Rec *series = Series_List[d.SeriesIndex];
        const Inverter_Flash_Version_Rec *version = series ? series->Versions[d.VersionIndex] : nullptr;
        const Inverter_Model_Rec *model = version ? version->Models[d.ModelIndex] : nullptr;
        const Inverter_Control_Method_Rec *method = series ? series->ControlMethods[d.ControlMethodIndex] : nullptr;
        const Inverter_Initmode_Rec *mode = series ? series->InitModes[d.InitModeIndex] : nullptr;
        line(QStringLiteral("[DEVICE START]"));
        line();
        line(QStringLiteral("[DBINFO]"));
        line();
        line(Single_Line_Text(d.DatabaseName));
        line();
        line(QStringLiteral("[DBNAME]"));
        line();
        line(Standard_Database_Name);
        line();
        line(QStringLiteral("[DRIVE SERIES]"));
        line();
        line(series ? series->SeriesName : QString());
        line();
        line(QStringLiteral("[SOFTWARE VERSION]"));
        line();
        line(QString::number(version ? version->Version : 0));
        line();
        line(QStringLiteral("[DRIVE MODEL]"));
        line();
        line(QString::number(model ? model->kVAval : 0));
        line();
        line(QStringLiteral("[CONTROL METHOD]"));
        line();
        line(QString::number(method ? method->DataValue : 0));
        line();
        line(QStringLiteral("[INITIALIZATION MODE]"));
        line();
        line(QString::number(mode ? mode->VerMin : 0));
        line();
        line(QStringLiteral("[PARAMETERS]"));
        line();
        // Field codes 1 to 8 map to these tags in order, the order the reader's tag table expects.
        static const char *tags[] = {"DEF:", "DFL:", "DTY:", "MAX:", "MIN:", "PRV:", "SID:", "UID:"};
        for (int32_t i = 1; i <= d.ParameterCount; ++i) {
            // Invalid indexes are skipped, so parameter lines need not be contiguous.
            if (!Valid_Parameter_Index(d, i))
                continue;
            t += Get_Parameter_Constant(project, slot, i, 0);
            t += QLatin1Char('=');
            t += QString::number(Get_Parameter_Field(project, slot, i, 0));
            t += QLatin1Char(';');
            for (int code = 1; code <= 8; ++code) {
                t += QLatin1String(tags[code - 1]);
                t += QString::number(Get_Parameter_Field(project, slot, i, code));
                t += QLatin1Char(';');
            }
            t += crlf;
        }
        line();
        line(QStringLiteral("[DEVICE END]"));
    }
    line();
    line(QStringLiteral("[PROJECT INFO]"));
    line();
    line(Escaped_Notes(project.ProjectNotes));
    line();
    return Encode_Windows1252(t);
}

bool Write_Project_File(const QString &fileName)
{
    // The old file is replaced only once the new one is complete on disk.
    QSaveFile file(fileName);
    const QByteArray content = Project_File_Content(Drives);
    // errno of the step that failed: Qt words a failed flush (a full disk, a
    // file-size limit) as "Unknown error", the system says what happened.
    int failure = 0;
    const auto step = [&failure](bool ok) {
        if (!ok && failure == 0)
            failure = errno;
        return ok;
    };
    // Cleared so a value left over from earlier calls is not reported as the cause.
    errno = 0;
    if (!step(file.open(QIODevice::WriteOnly)) || !step(file.write(content) == content.size()) ||
        !step(file.flush()) || !step(file.commit())) {
        const QString reason = failure != 0 ? QString::fromLocal8Bit(std::strerror(failure)) : file.errorString();
        // The temporary file is discarded and the old file stays as it was.
        file.cancelWriting();
        Project_Dialogs().Message(IProjectDialogs::Warning,
                                  File_Error_Text + QStringLiteral("\r\r") + fileName + QStringLiteral(": ") + reason);
        return false;
    }
    return true;
}

int Classify_Project_Line(const QString &line) { return Project_File_Reader().Classify_Project_Line(line); }
bool Parse_Parameter_Line(const QString &line) { return Project_File_Reader().Parse_Parameter_Line(line); }
int Apply_Parameter_Line()
{
    // The free functions work on the active drive slot.
    return Project_File_Reader().Apply_Parameter_Line(Active_Drive_Slot, Active_Drive());
}

// ---------------------------------------------------------------------------
// Opening

namespace {
Drive_Data_Builder Builder;

bool Build_Drive_Data(int32_t slot)
{
    // A builder set through Set_Drive_Data_Builder replaces the database build.
    if (Builder)
        return Builder(slot);
    return DDB && DDB->Create_Drive_Data(slot, true);
}

bool Read_File(const QString &fileName, QByteArray &content)
{
    QFile file(fileName);
    // A project file is a few hundred kilobytes; one of gigabytes is no
    // project, and reading it whole would only exhaust the memory.
    if (QFileInfo(fileName).size() > Project_File_Size_Limit) {
        Project_Dialogs().Message(IProjectDialogs::Warning,
                                  File_Error_Text + QStringLiteral("\r\r") + fileName +
                                      QStringLiteral(": the file is larger than %1 MB and cannot be a project file.")
                                          .arg(Project_File_Size_Limit / (1024 * 1024)));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        Project_Dialogs().Message(IProjectDialogs::Warning, File_Error_Text + QStringLiteral("\r\r") + fileName +
                                                                QStringLiteral(": ") + file.errorString());
        return false;
    }
    content = file.readAll();
    // readAll can return partial data on a read error, so the error state is checked afterwards.
    if (file.error() != QFileDevice::NoError) {
        Project_Dialogs().Message(IProjectDialogs::Warning, File_Error_Text + QStringLiteral("\r\r") + fileName +
                                                                QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

// Stores the identity found by pass 1 into the slot and has its data built.
bool Create_From_Identity(const Drive_Info_Record &id, int32_t slot)
{
    Drive_Prm_Array &d = *Drive_Slot(slot);
    d.SeriesIndex = id.SeriesIndex;
    d.VersionIndex = id.VersionIndex;
    d.ModelIndex = id.ModelIndex;
    d.ControlMethodIndex = id.ControlMethodIndex;
    d.InitModeIndex = id.InitModeIndex;
    // Pending events are handled before the build so the window can repaint.
    Process_Messages();
    if (!Build_Drive_Data(slot)) {
        Project_Dialogs().Message(IProjectDialogs::Error, QStringLiteral("Drive database error file open transfer aborted!"));
        return false;
    }
    return true;
}

void Store_Project_Texts(const File_Info_Record &info)
{
    Drives.ProjectName = info.ProjectName;
    Drives.UserName = info.UserName;
    Drives.ProjectNotes = info.ProjectNotes;
    Drives.DriveCount = info.DrivesOpened;
}
} // namespace

void Set_Drive_Data_Builder(Drive_Data_Builder builder) { Builder = std::move(builder); }

bool Read_Project_File(const QString &fileName, int pass)
{
    QByteArray content;
    if (!Read_File(fileName, content))
        return false;
    TProjectFileReader &reader = Project_File_Reader();
    if (pass != 1)
        return reader.Read(content, 2, 1);
    if (!reader.Read(content, 1))
        return false;
    // The project counts as inactive while the drive data is being built.
    Project_Active = false;
    if (!Create_From_Identity(reader.Drive_Info(), 1))
        return false;
    Store_Project_Texts(reader.File_Info());
    return true;
}

Project_Load_Result Load_Project_File(const QString &fileName, const std::function<bool()> &mayReplace)
{
    QByteArray content;
    if (!Read_File(fileName, content))
        return Project_Load_Result::Refused;
    TProjectFileReader &reader = Project_File_Reader();
    if (!reader.Read(content, 1))
        return Project_Load_Result::Refused;
    // Copied because the pass-2 read resets the reader.
    const File_Info_Record info = reader.File_Info();
    const Drive_Info_Record identity = reader.Drive_Info();
    // The user is asked only after pass 1 succeeded, so a bad file never asks to replace the open
    // project, and Cancelled leaves it untouched.
    if (mayReplace && !mayReplace())
        return Project_Load_Result::Cancelled;

    // The open project steps aside whole and comes back on any failure.
    struct Saved {
        Drive_Prm_Array Drive;
        int32_t DriveCount;
        QString ProjectName, UserName, ProjectNotes, ProjectFile;
        bool Active, Modified;
        int32_t Slot;
    } saved{std::move(*Drive_Slot(1)), Drives.DriveCount, Drives.ProjectName, Drives.UserName, Drives.ProjectNotes,
            Drives.ProjectFile,        Project_Active,    Project_Modified,   Active_Drive_Slot};
    *Drive_Slot(1) = Drive_Prm_Array();
    Active_Drive_Slot = 1;
    Project_Active = false;

    // On failure every saved field goes back, so the open project is restored as it was before the
    // load.
    if (!Create_From_Identity(identity, 1) || !reader.Read(content, 2, 1)) {
        *Drive_Slot(1) = std::move(saved.Drive);
        Drives.DriveCount = saved.DriveCount;
        Drives.ProjectName = saved.ProjectName;
        Drives.UserName = saved.UserName;
        Drives.ProjectNotes = saved.ProjectNotes;
        Drives.ProjectFile = saved.ProjectFile;
        Project_Active = saved.Active;
        Project_Modified = saved.Modified;
        Active_Drive_Slot = saved.Slot;
        return Project_Load_Result::Failed;
    }
    Store_Project_Texts(info);
    Drives.ProjectFile = fileName;
    // A freshly loaded project counts as unmodified.
    Clear_Project_Modified();
    return Project_Load_Result::Loaded;
}

QStringList Values_Outside_Limits(const Drive_Prm_Array &drive)
{
    QStringList out;
    for (int32_t i = 1; i <= drive.ParameterCount; ++i) {
        const PRM_Rec *p = drive.Parameter(i);
        if (!p)
            continue;
        const int32_t v = p->Value.Committed;
        // Example entry: "P1 = 120 (limits 0 .. 100)".
        if (Outside_Limits(*p, v))
            out << QStringLiteral("%1 = %2 (limits %3 .. %4)")
                       .arg(p->Constant)
                       .arg(v)
                       .arg(p->MinVal.Committed)
                       .arg(p->MaxVal.Committed);
    }
    return out;
}

int Standard_Project_Dialogs::Message_Box(const QString &headline, const QString &explanation, int mode)
{
    TShowMessageTN *box = Message_Window();
    // Without a message window nothing is shown and 2 is returned.
    return box ? box->ShowMessageBox(headline, explanation, mode) : 2;
}
