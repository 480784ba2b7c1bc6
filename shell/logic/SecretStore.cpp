#include "SecretStore.h"
#include "LazyLibrary.h"
#include "SessionBus.h"
#include "keyring/KeyringJobs.h"

#include <QFileInfo>
#include <algorithm>

namespace {
// A keyring is reached over the session bus: its address, or the bus socket
// in the user's runtime folder that D-Bus takes when no address is set.
bool Session_Bus_Known()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// A bus answers within a second, or it does not answer at all.
constexpr int Bus_Answer_Ms = 1000;

class TKeyring_Store : public TSecret_Store {
public:
    TKeyring_Store(const QString &service, int timeoutMs, const char *module)
        : service_(service), timeout_(timeoutMs), module_{module, "the keyring module", true}
    {
    }

    Result Read(const QString &key, QString &value, QString &error) override
    {
        QString read;
        const IKeyring_Jobs::Outcome e = Run(IKeyring_Jobs::Read, key, read, error);
        if (e == IKeyring_Jobs::Done) {
            value = read;
            return Found;
        }
        return e == IKeyring_Jobs::Entry_Not_Found ? Not_Found : Failed;
    }
    bool Write(const QString &key, const QString &value, QString &error) override
    {
        QString written = value;
        return Run(IKeyring_Jobs::Write, key, written, error) == IKeyring_Jobs::Done;
    }
    bool Remove(const QString &key, QString &error) override
    {
        QString none;
        const IKeyring_Jobs::Outcome e = Run(IKeyring_Jobs::Remove, key, none, error);
        return e == IKeyring_Jobs::Done || e == IKeyring_Jobs::Entry_Not_Found;
    }

private:
    IKeyring_Jobs::Outcome Run(IKeyring_Jobs::Kind kind, const QString &key, QString &value, QString &error)
    {
        if (!Session_Bus_Known()) {
            error = QStringLiteral("no desktop session is running");
            return IKeyring_Jobs::No_Backend;
        }
        // The library's own connection to the bus waits without a limit on
        // this thread: it is only made once the bus has answered.
        if (!Session_Bus_Answers(std::min(timeout_, Bus_Answer_Ms), error))
            return IKeyring_Jobs::No_Backend;
        // A module that cannot be opened is one more keyring that does not
        // answer; its reason goes inside the caller's sentence.
        const auto jobs =
            reinterpret_cast<decltype(&k9_keyring_jobs)>(k9lazy::Symbol(module_, "k9_keyring_jobs", error));
        if (!jobs) {
            if (!error.isEmpty())
                error[0] = error[0].toLower();
            return IKeyring_Jobs::No_Backend;
        }
        return jobs()->Run(kind, service_, key, value, timeout_, error);
    }

    QString service_;
    int timeout_;
    k9lazy::TLibrary module_;
};
} // namespace

std::unique_ptr<TSecret_Store> Make_Keyring_Store(const QString &service, int timeoutMs, const char *module)
{
    return std::make_unique<TKeyring_Store>(service, timeoutMs, module);
}
