#pragma once
// The program options: read from the settings store at start-up, kept in
// memory for the rest of the program, shown and written back by the options
// window. Headless, so the rules are tested without the window.

#include "DataModel.h"
#include "uReg.h"

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

enum class TSetupPage { Software, Startup, DialogBoxes, DigitalOperator, Security, Data };

class TSetupModel;

// One check-box option of the window, in page order.
struct TSetupOption {
    const char *Name;    // the settings value, also the control name ("L1A" for the box "L1")
    bool Default;
    const char *Caption;
    TSetupPage Page;
    bool Shown;          // the window offers the control
    bool Kept;           // held in memory (L9 and L28 are only shown and saved)
    bool TSetupModel::*Field; // the named in-memory value, or nullptr
};

// What the window shows and edits; filled from the store on each showing.
struct TSetupFormState {
    QHash<QString, bool> Checks; // by settings value name
    bool UpdateNotification = false;
    QString ProjectFolder;
    QString ScanNode;            // text of the node count
    int DatabaseItem = -1;       // item of the database choice, -1 none
};

class TSetupModel {
public:
    TSetupModel();
    virtual ~TSetupModel() = default;

    static const std::vector<TSetupOption> &Options();
    static const TSetupOption *Find_Option(const QString &name);

    // Creation: every option into memory with its default, the factory-mode
    // switch L15 written "0", the node count clamped, the active database.
    void Load();
    // The window's state from the store (each showing). Writes an in-memory
    // L1A that differs from the store first.
    TSetupFormState Read_Form_State();
    // Accept: writes the state, then reads every option back into memory.
    void Save(const TSetupFormState &state);

    // In-memory options read by other parts of the program.
    bool Default_Latest_Software = true; // L1A
    bool Open_Overview_After_Read = true; // L7
    bool Open_Info_After_Load = true;    // L8
    bool Show_Scan_Information = true;   // L12
    bool Open_Overview_After_Load = true; // L13
    bool Ignore_Comm_Errors = false;     // L22
    bool Show_Startup_Selection = true;  // L24
    bool Read_All_After_Online = true;   // L25
    bool Two_Save_Buttons = false;       // L30
    bool Vexil_Auto_Setup = true;        // L31
    bool Show_Simulation_Info = true;    // L60
    bool Update_Notification = false;    // L50, from the update settings
    QString Default_Project_Folder;      // ProjectFolder
    int32_t Scan_Nodes = 16;             // NSC, 1..254
    QString Active_DB;                   // ACTIVE_DB
    // A kept option by name (those without a named value included); false for
    // an option that is not kept (see Kept_In_Memory).
    bool Option(const QString &name) const;
    bool Kept_In_Memory(const QString &name) const;

    // The database choice lists the valid database records in list order;
    // items map to records only through this list.
    static std::vector<int32_t> Valid_Database_Records();
    // The item whose record's file name equals fileName (case-insensitive),
    // or 0 (the first item) when none does; -1 with no valid record.
    static int Database_Item_For(const QString &fileName);
    static const Database_Record *Database_For_Item(int item);

    // Node count rules.
    static int32_t Clamp_Nodes(int32_t n);
    static bool Scan_Node_Key_Accepted(QChar c);
    static QString Scan_Node_Left(const QString &text);

    // The update notification kept by the update settings.
    static bool Read_Update_Notification();
    static void Write_Update_Notification(bool on);

    // True when a program password is stored; the value itself stays inside.
    bool Password_Set() const { return !Password.isEmpty(); }

    TReg REGIST;

private:
    void Read_Options(bool afterAccept);
    QHash<QString, bool> Other;
    QString Password; // PW: read and written back, never shown or logged
};
