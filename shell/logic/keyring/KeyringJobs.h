#pragma once
// The keyring module's side of the password store: QtKeychain (and the D-Bus
// library under it) is opened with the module at the first password the
// program reads or keeps, never at start. Header only, so the module needs
// nothing of the executable; both sides are built with the same Qt.

#include <QString>

class IKeyring_Jobs {
public:
    enum Outcome { Done, Entry_Not_Found, No_Backend, Other_Error };
    enum Kind { Read, Write, Remove };

    virtual ~IKeyring_Jobs() = default;
    // Runs one job on key of service and waits at most timeoutMs for it, the
    // caller's message queue pumped meanwhile: Read fills value, Write keeps
    // it. Anything but Done says why in error, in plain words.
    virtual Outcome Run(Kind kind, const QString &service, const QString &key, QString &value, int timeoutMs,
                        QString &error) = 0;
};

// The module's one entry, looked up by the program: the jobs, owned by the
// module for as long as the program runs.
extern "C" IKeyring_Jobs *k9_keyring_jobs();
