#pragma once
// Moving parameter values between a project drive and the drive at the end of
// the link: read every readable parameter into the project, compare the
// drive's values with the working values, write an edit's parameters or, after
// the initialization a changed control method needs, every writable one, and
// import the parameter stick's image. One register per transaction, in the
// GUI thread; the windows it needs are reached through the functions below so
// that the transfer runs headless in tests.

#include "DataModel.h"
#include "DriveScan.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class Link_Engine;

// The "Data Transfer" window as a transfer drives it.
class Transfer_Progress {
public:
    virtual ~Transfer_Progress() = default;
    // maximum <= 0 keeps the previous maximum; noAbort hides Abort.
    virtual void Open_Status(int32_t maximum, const QString &text, bool noAbort) = 0;
    virtual void SetBar(int32_t count) = 0;
    virtual void Close_Status() = 0;
    // The user asked to stop.
    virtual bool Aborted() const = 0;
};

enum class Notice_Kind { Information, Error, Warning };

class Parameter_Transfer {
public:
    Parameter_Transfer(Link_Engine &link, Transfer_Progress &progress);

    bool Read_Drive_Parameters(int32_t slot);
    bool Compare_Drive_Parameters(int32_t slot);
    bool Write_Drive_Parameters(int32_t slot, const std::vector<Write_List_Item> &list);
    bool Write_Single_Parameter(int32_t slot, int32_t index, uint16_t value, bool skipModelCheck);
    // Whether a parameter may go to a drive of another size: mode 0 none of
    // the size-dependent kinds, 1 and 3 one kind each, 2 always.
    static bool Is_Transferable_Parameter(const Drive_Prm_Array &drive, int32_t index, int mode);
    // Reads the drive's status word: ready when its bit 0x40 is set, or when
    // the drive has no status monitor. Anything else is reported.
    bool Check_Drive_Ready(int32_t slot, const QString &name);
    // -1 the status read failed, 0 stopped (or no status monitor), 1 running.
    int32_t Read_Running_State(int32_t slot);
    // The first available parameter at the drive's control method whose
    // register is reg; -1 none.
    static int32_t Find_Parameter_By_Register(const Drive_Prm_Array &drive, uint16_t reg);
    // A parameter that may be read: available, with a register, and shown at
    // the drive's control method.
    static bool Readable(const Drive_Prm_Array &drive, int32_t index);

    // Imports a stick image into the project drive.
    bool Load_Vexil_Parameters(int32_t slot, const QByteArray &image);
    // The database's series, version, model, control method and
    // initialization mode an image names (1-based positions); the message of
    // the first that is missing, empty when all were found.
    static QString Vexil_Identity(const QByteArray &image, drive_scan::Identity &id);

    // Parameters of the last compare that the drive did not give (the user
    // chose Ignore): they were not compared.
    std::vector<int32_t> Not_Compared;
    // Parameters of the last write that were not written because the drive
    // runs and they may only change while it is stopped.
    std::vector<int32_t> Not_Written;

    // --- What the transfer needs of the program (set by it; tests answer) -----
    // The program's message box: headline, text, mode (0 Close, 1 OK and
    // Cancel, 3 Yes and Cancel) -> 1 OK, 2 Cancel, 6 Yes.
    std::function<int(const QString &headline, const QString &text, int mode)> Message_Box;
    // A plain message with an OK button.
    std::function<void(Notice_Kind kind, const QString &text)> Notice;
    // The drive identity scan: only the drive's own series (current) or all.
    std::function<bool(int32_t slot, bool current, drive_scan::Identity &id)> Scan;
    // "Drive Scanning Results": series, version, model, control method.
    std::function<void(const QString &, const QString &, const QString &, const QString &)> Drive_Information;
    // "Initialize Drive (Online)": the value of the initialization parameter
    // (the drive's SelectedParameter); false when not set.
    std::function<bool(int32_t slot, uint16_t &value)> Choose_Initialization;
    // The main window's commands locked (false) and unlocked (true).
    std::function<void(bool enable)> Enable_Commands;
    // The drive's data was built anew: the overview, the tree and the search
    // follow it.
    std::function<void(int32_t slot)> Drive_Rebuilt;
    // The project's texts after a stick import.
    std::function<void()> Project_Texts_Changed;
    // The pause that lets the drive finish its initialization.
    int Initialization_Step_Ms = 1000;

    static const QString Read_Mismatch_Headline;
    static const QString No_Differences;
    // The notice of a read of all parameters that did not complete: aborted
    // or failed, then what became of the project.
    static const QString Read_Aborted;
    static const QString Read_Failed;
    static const QString Read_Not_Taken;
    // ... and of a compare that did not complete.
    static const QString Compare_Not_Done;
    // The first line of the notice of a write that stopped (after Abort, or
    // a failure the user aborted): what was and was not written follows.
    static const QString Write_Failed;

private:
    struct Found {
        Drive_Prm_Array *Drive = nullptr;
        const Drive_Series_Rec *Series = nullptr;
        drive_scan::Identity Id;
        QString Name;      // display name of the series found
        QString Model;     // its model text
        QString Version;   // its version text
        QString Control;   // its control method text
    };
    bool Start(int32_t slot, Found &f, bool showInformation);
    void Show_Information(const Found &f) const;
    void Tell(Notice_Kind kind, const QString &text) const;
    int Ask(const QString &headline, const QString &text, int mode) const;
    void Enable(bool on) const;
    // Takes the identity found into the drive: in place when the series and
    // version match, else after the user's OK by building the drive anew.
    bool Take_Identity(int32_t slot, Drive_Prm_Array &drive, const drive_scan::Identity &id, bool sameDrive,
                       const QString &headline, const QString &question);
    bool Read_All(int32_t slot, const Found &f, const QString &text, std::vector<int32_t> &ignored);
    bool Enter(const Found &f, int32_t reg);
    bool Write_List(int32_t slot, const Found &f, const std::vector<Write_List_Item> &items, bool allPath,
                    bool sizeMismatch, bool runningOnly);
    bool Initialize_Drive(int32_t slot, const Found &f);

    Link_Engine &link_;
    Transfer_Progress &progress_;
};
