#include "SecretStore.h"
#include "SessionBus.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <qt6keychain/keychain.h>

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

// The library says "Unknown error" when the bus has no keyring on it.
QString Plain_Reason(const QString &reason)
{
    if (reason.isEmpty() || reason.compare(QLatin1String("Unknown error"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("no keyring answers on the desktop's session bus");
    return reason;
}

class TKeyring_Store : public TSecret_Store {
public:
    TKeyring_Store(const QString &service, int timeoutMs) : service_(service), timeout_(timeoutMs) {}

    Result Read(const QString &key, QString &value, QString &error) override
    {
        auto *job = new QKeychain::ReadPasswordJob(service_);
        const QKeychain::Error e = Run(job, key, error, [&] { value = job->textData(); });
        if (e == QKeychain::NoError)
            return Found;
        return e == QKeychain::EntryNotFound ? Not_Found : Failed;
    }
    bool Write(const QString &key, const QString &value, QString &error) override
    {
        auto *job = new QKeychain::WritePasswordJob(service_);
        job->setTextData(value);
        return Run(job, key, error, [] {}) == QKeychain::NoError;
    }
    bool Remove(const QString &key, QString &error) override
    {
        auto *job = new QKeychain::DeletePasswordJob(service_);
        const QKeychain::Error e = Run(job, key, error, [] {});
        return e == QKeychain::NoError || e == QKeychain::EntryNotFound;
    }

private:
    // Runs one job and waits for it, the message queue pumped meanwhile. A
    // job that outlives the wait deletes itself when it ends.
    template <typename Done>
    QKeychain::Error Run(QKeychain::Job *job, const QString &key, QString &error, Done done)
    {
        if (!Session_Bus_Known()) {
            delete job;
            error = QStringLiteral("no desktop session is running");
            return QKeychain::NoBackendAvailable;
        }
        // The library's own connection to the bus waits without a limit on
        // this thread: it is only made once the bus has answered.
        if (!Session_Bus_Answers(std::min(timeout_, Bus_Answer_Ms), error)) {
            delete job;
            return QKeychain::NoBackendAvailable;
        }
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QKeychain::Error result = QKeychain::OtherError;
        bool finished = false;
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *j) {
            finished = true;
            result = j->error();
            if (result == QKeychain::NoError)
                done();
            else
                error = Plain_Reason(j->errorString());
            loop.quit();
        });
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeout_);
        job->start();
        loop.exec();
        // A late answer goes nowhere: its handler went with the loop.
        if (!finished) {
            error = QStringLiteral("the keyring did not answer");
            return QKeychain::OtherError;
        }
        return result;
    }

    QString service_;
    int timeout_;
};
} // namespace

std::unique_ptr<TSecret_Store> Make_Keyring_Store(const QString &service, int timeoutMs)
{
    return std::make_unique<TKeyring_Store>(service, timeoutMs);
}
