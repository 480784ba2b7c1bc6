#pragma once
// Settings store of the program. Every value is kept as text (booleans "1"/"0")
// under a key path "\<Path>\<section>\", the way the Windows program kept them
// in the registry; here the store is an INI file in the user's configuration
// folder (or the system-wide one), the key path becoming nested groups.
// Reads never fail towards the caller: anything missing or malformed gives the
// caller's default. A line of the file that is no setting costs only that
// line: the others are read, and the file is copied beside itself before a
// write replaces it. A change that cannot be saved, whatever the cause, is
// kept for the session and told once with the system's reason; told again
// only after a write was saved or the file changed.

#include <QString>
#include <cstdint>
#include <functional>

class QSettings;

// Where the store tells the user something (a settings file that could not be
// read in full, a change that could not be saved); called from the program's
// message loop. Empty: logged only.
using TSettingsMessageHook = std::function<void(const QString &)>;
void Set_Settings_Message_Hook(TSettingsMessageHook hook);

enum TRoot { rHKEY_CURRENT_USER, rHKEY_LOCAL_MACHINE };

class TCustomRegistry {
public:
    TCustomRegistry();
    virtual ~TCustomRegistry();
    TCustomRegistry(const TCustomRegistry &) = delete;
    TCustomRegistry &operator=(const TCustomRegistry &) = delete;

protected:
    // Runs f on the store of the current root. There is one store per root
    // for the program's life: reads come from memory, every write is written
    // through to the file at once (merged with what another copy of the
    // program wrote meanwhile), as a registry key close would. Any thread.
    void With_Store(const std::function<void(QSettings &)> &f) const;
    // Sets the value of a key (removes it for a null value) and writes the
    // file, unless the file holds that already.
    void Put(const QString &key, const QString *value) const;
    bool CurrentUser = true;
};

class TReg : public TCustomRegistry {
public:
    explicit TReg(const QString &path = QString(), TRoot root = rHKEY_CURRENT_USER);

    QString Path;
    QString Name;
    QString Section;
    int32_t Tag = 0;

    TRoot Root() const { return CurrentUser ? rHKEY_CURRENT_USER : rHKEY_LOCAL_MACHINE; }
    void SetRoot(TRoot r) { CurrentUser = (r == rHKEY_CURRENT_USER); }

    bool ReadBool(const QString &section, const QString &name, bool def) const;
    int32_t ReadInteger(const QString &section, const QString &name, int32_t def) const;
    void ReadString(const QString &section, const QString &name, QString &result, const QString &def) const;
    QString ReadString(const QString &section, const QString &name, const QString &def) const;
    void WriteBool(const QString &section, const QString &name, bool value);
    void WriteInteger(const QString &section, const QString &name, int32_t value);
    void WriteString(const QString &section, const QString &name, const QString &text);
    // Removes a value; nothing happens when it is not there.
    void DeleteValue(const QString &section, const QString &name);
    bool OpenSection();
    void CloseKey();
    // Reads the store again where another running copy of the program wrote
    // to it since (the hand-over of a second start's command line).
    void Refresh();

    // The group path in the store for a section ("SOFTWARE/VELMORA/.../PRG").
    QString Key_Group(const QString &section) const;
    // The file that holds the store of this root, for messages that tell the
    // user where a setting lives.
    QString Store_File() const;
    // Where a value stands in that file, for the same messages: the store is an
    // INI file whose section is the key path's first part; the rest of the
    // path and the name form the key as the file writes it.
    struct Ini_Place {
        QString Section, Key;
    };
    Ini_Place Place_In_File(const QString &section, const QString &name) const;

private:
    bool Read_Text(const QString &section, const QString &name, QString &text) const;
    bool KeyOpen = false;
};
