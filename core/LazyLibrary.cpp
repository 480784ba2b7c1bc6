#include "LazyLibrary.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>

namespace k9lazy {
namespace {

struct TState {
    void *Handle = nullptr;
    QString Error;
    bool Tried = false;
};

// Never freed: a function's first call may come from a destructor at exit,
// after function-local statics made later than its object are gone.
std::mutex &Guard()
{
    static auto *m = new std::mutex;
    return *m;
}

// Keyed by file: each library is opened once however many headers name it.
std::map<std::string, TState> &States()
{
    static auto *s = new std::map<std::string, TState>;
    return *s;
}

// The executable's folder: modules are built and installed beside it.
QString Program_Dir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

TState &Opened(const TLibrary &library)
{
    TState &s = States()[library.File];
    if (s.Tried)
        return s;
    s.Tried = true;
    const QByteArray file = library.Module
                                ? QFile::encodeName(Program_Dir() + QLatin1Char('/') + QLatin1String(library.File))
                                : QByteArray(library.File);
    // Bound at once, so a missing function shows here and not halfway
    // through a command; kept to itself, so its names bind nothing else.
    s.Handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!s.Handle) {
        const char *why = dlerror();
        s.Error = QStringLiteral("%1 (%2) could not be opened: %3")
                      .arg(QString::fromUtf8(library.Purpose), QString::fromLocal8Bit(file),
                           why ? QString::fromLocal8Bit(why) : QStringLiteral("unknown error"));
        // Said in full by the message: the first letter up.
        if (!s.Error.isEmpty())
            s.Error[0] = s.Error[0].toUpper();
    }
    return s;
}

} // namespace

bool Open(const TLibrary &library, QString *error)
{
    std::lock_guard<std::mutex> lock(Guard());
    const TState &s = Opened(library);
    if (!s.Handle && error)
        *error = s.Error;
    return s.Handle != nullptr;
}

bool Open_Or_Warn(const TLibrary &library)
{
    QString error;
    if (Open(library, &error))
        return true;
    qWarning("%s", qUtf8Printable(error));
    return false;
}

void *Symbol(const TLibrary &library, const char *name, QString &error)
{
    std::lock_guard<std::mutex> lock(Guard());
    const TState &s = Opened(library);
    if (!s.Handle) {
        error = s.Error;
        return nullptr;
    }
    dlerror();
    void *address = dlsym(s.Handle, name);
    if (!address)
        error = QStringLiteral("%1 (%2) has no function %3.")
                    .arg(QString::fromUtf8(library.Purpose), QString::fromUtf8(library.File), QString::fromUtf8(name));
    return address;
}

void *Symbol(const TLibrary &library, const char *name)
{
    QString error;
    void *address = Symbol(library, name, error);
    if (!address)
        throw TLibrary_Missing(error.toStdString());
    return address;
}

} // namespace k9lazy
