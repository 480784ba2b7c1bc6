#pragma once
// Passwords the program keeps between runs: in the desktop's keyring, never
// in the settings file. The window code talks to this interface, so tests
// put an in-memory keyring in its place.

#include <QString>
#include <memory>

class TSecret_Store {
public:
    enum Result { Found, Not_Found, Failed };

    virtual ~TSecret_Store() = default;
    // Failed (with a reason) when no keyring answers.
    virtual Result Read(const QString &key, QString &value, QString &error) = 0;
    virtual bool Write(const QString &key, const QString &value, QString &error) = 0;
    // Removing a key that is not there succeeds.
    virtual bool Remove(const QString &key, QString &error) = 0;
};

// The module that holds the keyring library, beside the executable.
inline constexpr const char *Keyring_Module_File = "k9300sim-keyring.so";

// The desktop's keyring through QtKeychain, under the service name given,
// opened in module at the first call; a module that cannot be opened fails
// the call as a keyring that does not answer.
// Without a D-Bus session (no desktop, a build machine) every call fails at
// once instead of waiting for a keyring that cannot answer; a session bus
// that does not answer within a second, or a keyring that does not answer
// within timeoutMs, counts as failed too. The caller's message queue is
// pumped while a call waits.
std::unique_ptr<TSecret_Store> Make_Keyring_Store(const QString &service, int timeoutMs = 30000,
                                                  const char *module = Keyring_Module_File);
