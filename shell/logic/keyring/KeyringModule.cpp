// The desktop's keyring through QtKeychain, opened by the program when a
// password is first read or kept.
#include "KeyringJobs.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {
// The library says "Unknown error" when the bus has no keyring on it.
QString Plain_Reason(const QString &reason)
{
    if (reason.isEmpty() || reason.compare(QLatin1String("Unknown error"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("no keyring answers on the desktop's session bus");
    return reason;
}

IKeyring_Jobs::Outcome Outcome_Of(QKeychain::Error e)
{
    switch (e) {
    case QKeychain::NoError:
        return IKeyring_Jobs::Done;
    case QKeychain::EntryNotFound:
        return IKeyring_Jobs::Entry_Not_Found;
    case QKeychain::NoBackendAvailable:
        return IKeyring_Jobs::No_Backend;
    default:
        return IKeyring_Jobs::Other_Error;
    }
}

class TKeychain_Jobs : public IKeyring_Jobs {
public:
    // A job that outlives the wait deletes itself when it ends.
    Outcome Run(Kind kind, const QString &service, const QString &key, QString &value, int timeoutMs,
                QString &error) override
    {
        QKeychain::Job *job = nullptr;
        QKeychain::ReadPasswordJob *read = nullptr;
        switch (kind) {
        case Read:
            job = read = new QKeychain::ReadPasswordJob(service);
            break;
        case Write: {
            auto *write = new QKeychain::WritePasswordJob(service);
            write->setTextData(value);
            job = write;
            break;
        }
        case Remove:
            job = new QKeychain::DeletePasswordJob(service);
            break;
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
            if (result == QKeychain::NoError && read)
                value = read->textData();
            else if (result != QKeychain::NoError)
                error = Plain_Reason(j->errorString());
            loop.quit();
        });
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        job->start();
        loop.exec();
        // A late answer goes nowhere: its handler went with the loop.
        if (!finished) {
            error = QStringLiteral("the keyring did not answer");
            return Other_Error;
        }
        return Outcome_Of(result);
    }
};
} // namespace

extern "C" __attribute__((visibility("default"))) IKeyring_Jobs *k9_keyring_jobs()
{
    static TKeychain_Jobs jobs;
    return &jobs;
}
