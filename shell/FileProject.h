#pragma once
// The project file "*.DIRUZProj": a text file of bracketed sections in the
// Windows "ANSI" code page (Windows-1252), CR LF line ends, read with CR LF or
// LF. The writer puts the whole open project (`Drives`) into it; the reader
// works in two passes: pass 1 identifies the drive and has its data created
// from the drive database, pass 2 applies the stored parameter values.
//
// Opening is staged: the file is checked completely before anything of the
// open project is touched, and the open project is put back when building the
// new drive data or applying the values fails.

#include "DataModel.h"
#include "Windows1252.h"

#include <QByteArray>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>

// ---------------------------------------------------------------------------
// How the project routines talk to the user. The program shows standard
// message dialogs, the file dialogs and the program's own message box; a test
// puts its own answers in place.
class IProjectDialogs {
public:
    enum Kind { Information, Warning, Error, Confirmation };
    virtual ~IProjectDialogs() = default;
    // Shows text with the buttons; returns the button pressed (Escape or
    // closing the window gives the escape button, or NoButton).
    virtual QMessageBox::StandardButton Message(Kind kind, const QString &text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok) = 0;
    // File dialogs: the chosen file name, empty when cancelled.
    virtual QString Open_File_Name(const QString &title, const QString &filter, const QString &folder) = 0;
    virtual QString Save_File_Name(const QString &title, const QString &filter, const QString &folder,
                                   const QString &proposed) = 0;
    // The program's own message box (headline, explanation, button mode);
    // returns its modal result (1 ok, 2 cancel, 3 close, 6 yes, 7 no).
    virtual int Message_Box(const QString &headline, const QString &explanation, int mode) = 0;
};

// The dialogs in use: the program's standard ones unless a test set others.
IProjectDialogs &Project_Dialogs();
// nullptr puts the standard dialogs back.
void Set_Project_Dialogs(IProjectDialogs *dialogs);

// ---------------------------------------------------------------------------
namespace project_file {
inline const QString Extension = QStringLiteral("DIRUZProj");
inline const QString File_Filter = QStringLiteral("Pelmont Project (*.DIRUZProj)");
inline const QString Standard_Database_Name = QStringLiteral("DIRUZ_STD.QORVIDATA");
inline const QString Default_Project_Name = QStringLiteral("DIRUZ Project");
inline const QString File_Error_Text = QStringLiteral("FILE ERROR!");
// Files above this size are refused without being read.
constexpr qint64 Project_File_Size_Limit = 64LL * 1024 * 1024;

// Kinds of lines (`Classify_Project_Line`).
enum Line_Kind : int {
    Kind_Device_Start = 4,
    Kind_Device_End = 5,
    Kind_Series_Header = 6,
    Kind_Version_Header = 7,
    Kind_Model_Header = 8,
    Kind_Control_Method_Header = 9,
    Kind_Init_Mode_Header = 10,
    Kind_Parameters_Header = 11,
    Kind_Parameter = 12,
    Kind_Project_Name_Header = 13,
    Kind_Project_Info_Header = 14,
    Kind_User_Name_Header = 15,
    Kind_Project_Name = 16,
    Kind_Project_Notes = 17,
    Kind_User_Name = 18,
    Kind_DBInfo_Header = 19,
    Kind_DBName_Header = 20,
    Kind_Series = 30,
    Kind_Model = 40,
    Kind_Version = 50,
    Kind_Control_Method = 60,
    Kind_Init_Mode = 70,
    Kind_DBInfo = 80,
    Kind_DBName = 81,
    Kind_Ignore = 100,
};

// The section headers the reader recognises. A free-text line (project name,
// user name, database information, notes) whose trimmed text equals one of
// them, after any "{}" in front, is written with one more "{}" in front and
// read back without it, so that no such text can open a section. "{}" is an
// empty group to an RTF reader.
const QStringList &Section_Headers();
QString Escape_Text_Line(const QString &line);
QString Unescape_Text_Line(const QString &line);
// A single-line text for the file: line breaks become blanks, then escaped.
QString Single_Line_Text(const QString &text);

// The file name with its extension (the text of the file name from its last
// dot) replaced by ".DIRUZProj"; a dot in a folder name is no extension.
QString With_Project_Extension(const QString &fileName);
// The extension of the file name alone, with its dot; empty when none.
QString File_Extension(const QString &fileName);
} // namespace project_file

// ---------------------------------------------------------------------------
// Reader state.
struct File_Info_Record {
    QString ProjectName;
    QString UserName;
    QString ProjectNotes;
    int32_t DrivesOpened = 0;
    bool InsideDrive = false;
    QString LineRead;
    QString LineTrimmed;
};

struct Drive_Info_Record {
    QString SeriesName;
    int32_t Version = -1;
    int32_t Model = -1;
    int32_t ControlMethod = -1;
    int32_t InitMode = -1;
    bool SeriesFound = false;
    bool VersionFound = false;
    bool ModelFound = false;
    bool ControlMethodFound = false;
    bool InitModeFound = false;
    int32_t SeriesIndex = 0;
    int32_t VersionIndex = 0;
    int32_t ModelIndex = 0;
    int32_t ControlMethodIndex = 0;
    int32_t InitModeIndex = 0;
    QString DatabaseName = QStringLiteral("-");
    QString DatabaseInfo;
    bool Complete() const { return SeriesFound && VersionFound && ModelFound && ControlMethodFound && InitModeFound; }
};

struct Parameter_Attribute {
    bool Present = false;
    int32_t Value = 0;
};

struct Parameter_Data {
    // Attribute slots in the order the writer puts them.
    enum Slot { DEF, DFL, DTY, MAX, MIN, PRV, SID, UID, Slot_Count };
    QString Code;
    int32_t Value = 0;
    std::array<Parameter_Attribute, Slot_Count> Attributes;
};

class TProjectFileReader {
public:
    TProjectFileReader();

    // Clears the reader state and the section flags.
    void Reset();
    int Classify_Project_Line(const QString &line);
    bool Parse_Parameter_Line(const QString &line);
    // Applies the parsed line to drive (slot): 0 applied, -1 no such code.
    int Apply_Parameter_Line(int32_t slot, Drive_Prm_Array &drive);

    // One pass over the file's bytes. Pass 1 checks the whole file and
    // identifies the drive (nothing of the project is touched); pass 2
    // applies the parameter lines to the drive in slot. Every error is shown
    // and kept in Last_Error; the result is false then.
    bool Read(const QByteArray &content, int pass, int32_t slot = 1);

    const File_Info_Record &File_Info() const { return info_; }
    const Drive_Info_Record &Drive_Info() const { return drive_; }
    const Parameter_Data &Parameter() const { return prm_; }
    QString Last_Error() const { return lastError_; }

private:
    enum Section { None, DBInfo, DBName, Series, Version, Model, ControlMethod, InitMode, Parameters,
                   ProjectName, UserName, ProjectNotes };
    bool Fail(const QString &text, IProjectDialogs::Kind kind = IProjectDialogs::Error);
    void Set_Code(int32_t &code, bool &found, int32_t &index, const QString &line, int lookup);
    int Find_Parameter(const Drive_Prm_Array &drive, const QString &code);
    void Finish_Notes();

    File_Info_Record info_;
    Drive_Info_Record drive_;
    Parameter_Data prm_;
    Section section_ = None;
    bool insideDeviceFlag_ = false;
    bool inNotes_ = false;
    QStringList notesLines_;     // raw notes lines, unescaped
    QStringList notesBreaks_;    // the line break after each ("\r\n", "\n" or none)
    QString lastError_;
    // Upper-cased code -> first parameter index, built once per pass 2.
    QHash<QString, int32_t> codeIndex_;
    const Drive_Prm_Array *indexedDrive_ = nullptr;
    // Parameter lines parsed by the last pass 1, by line number, and the
    // bytes they came from: pass 2 over the same bytes takes them as parsed.
    QHash<int32_t, Parameter_Data> parsed_;
    QByteArray parsedContent_;
};

// The reader of the program (its state lives for one pass).
TProjectFileReader &Project_File_Reader();

// ---------------------------------------------------------------------------
// Shows "FILE ERROR!" for a non-zero result and returns true; false for 0.
bool Check_File_Error(int ioResult);
// The file's text as the writer puts it for the project in Drives.
QByteArray Project_File_Content(const Drive_network &project);
// Writes the open project; true when the file is written. The old file is
// replaced only when the new one is complete.
bool Write_Project_File(const QString &fileName);
int Classify_Project_Line(const QString &line);
bool Parse_Parameter_Line(const QString &line);
int Apply_Parameter_Line();

// Creates a slot's drive data from its identity indexes (the drive database's
// Create_Drive_Data with progress display in the program).
using Drive_Data_Builder = std::function<bool(int32_t slot)>;
void Set_Drive_Data_Builder(Drive_Data_Builder builder);

// Pass 1 checks the file, stores the drive identity into slot 1 and has its
// data created; it marks the project closed. Pass 2 applies the parameter
// lines. The staged opening below is what the program uses.
bool Read_Project_File(const QString &fileName, int pass);

enum class Project_Load_Result { Loaded, Refused, Cancelled, Failed };
// Opens a project file: checks it whole (Refused, with its message, when it
// is not a sound project file for the active database), asks mayReplace
// (Cancelled when it says no), then builds the drive's data and applies the
// values; on failure (Failed, with its message) the project that was open
// stays as it was. On success the project in Drives is the file's, its file
// name set and nothing marked modified.
Project_Load_Result Load_Project_File(const QString &fileName, const std::function<bool()> &mayReplace);

// Parameters whose working value lies outside their limits after a load, one
// text per parameter ("b1-01 = 7 (limits 0 .. 4)").
QStringList Values_Outside_Limits(const Drive_Prm_Array &drive);
