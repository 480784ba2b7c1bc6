#include "uReg.h"
#include "Helpers.h"
#include "uRegText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QScopeGuard>
#include <QSettings>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file as the store last read or wrote it. The store notices another
// copy's write by the file's size and time in milliseconds; a write within
// the same millisecond and of the same size is seen here.
struct TFile_Stamp {
    dev_t Device = 0;
    ino_t Node = 0;
    off_t Size = -1;
    timespec Time{};

    static TFile_Stamp Of(const QString &file)
    {
        TFile_Stamp s;
        struct stat st;
        if (::stat(QFile::encodeName(file).constData(), &st) == 0) {
            s.Device = st.st_dev;
            s.Node = st.st_ino;
            s.Size = st.st_size;
            s.Time = st.st_mtim;
        }
        return s;
    }
    bool operator==(const TFile_Stamp &o) const
    {
        return Device == o.Device && Node == o.Node && Size == o.Size && Time.tv_sec == o.Time.tv_sec &&
               Time.tv_nsec == o.Time.tv_nsec;
    }
};

struct TStore {
    QMutex Lock;
    std::unique_ptr<QSettings> Settings; // every write is on disk at once
    QString File;                        // the settings file
    TFile_Stamp Seen;
    bool Told_Not_Saved = false; // since a write was saved or the file changed
};

TSettingsMessageHook g_settingsMessageHook;

// A name beside the file for a copy of it; an earlier copy is never
// overwritten.
QString Free_Copy_Name(const QString &file)
{
    QString name = file + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = file + QStringLiteral(".bad") + QString::number(n);
    return name;
}

// What the store's file format met in a settings file since it last read
// it. QSettings calls the format's functions, whichever of its objects reads
// or writes, so this is kept by file and under a lock of its own.
struct TFile_Record {
    bool Lines_Not_Read = false;
    QString Copy;        // where the file as it was is kept, or was to be
    bool Copied = false; // the copy is there
    QString Copy_Error;  // else the system's reason
    qint64 Text_Size = 0; // of the replacement last written
};
QMutex g_recordsLock;
QHash<QString, TFile_Record> g_records;

QString Record_Name(const QIODevice &device)
{
    const auto *file = qobject_cast<const QFileDevice *>(&device);
    return file ? file->fileName() : QString();
}

// Every reading starts the file's record anew.
bool Read_Store(QIODevice &device, QSettings::SettingsMap &map)
{
    TSettings_Read read = Read_Settings_Text(device.readAll());
    map = std::move(read.Values);
    TFile_Record record;
    record.Lines_Not_Read = read.Lines_Not_Read > 0;
    QMutexLocker lock(&g_recordsLock);
    g_records[Record_Name(device)] = record;
    return true;
}

// The file copied whole to a new file of that name, with its permissions,
// or no copy is left; empty, or the system's reason.
QString Copy_File(const QString &file, const QString &copy)
{
    QFile from(file), to(copy);
    if (!from.open(QIODevice::ReadOnly))
        return from.errorString();
    if (!to.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered, from.permissions()))
        return to.errorString();
    QString why;
    while (why.isEmpty() && !from.atEnd()) {
        const QByteArray block = from.read(64 * 1024);
        if (block.isEmpty() && from.error() != QFileDevice::NoError)
            why = from.errorString();
        // A write cut short says why at the next one.
        for (qint64 done = 0, n = 0; why.isEmpty() && done < block.size(); done += n)
            if ((n = to.write(block.constData() + done, block.size() - done)) <= 0)
                why = to.errorString();
    }
    to.close();
    if (why.isEmpty() && to.error() != QFileDevice::NoError)
        why = to.errorString();
    if (!why.isEmpty())
        to.remove();
    return why;
}

// The device is the settings file's replacement, in its own folder. A file
// with lines that are no setting is first kept as it was beside it; without
// that copy it is not replaced.
bool Write_Store(QIODevice &device, const QSettings::SettingsMap &map)
{
    const QByteArray text = Settings_Text(map);
    {
        QMutexLocker lock(&g_recordsLock);
        const QString file = Record_Name(device);
        TFile_Record &record = g_records[file];
        record.Text_Size = text.size();
        if (record.Lines_Not_Read && !record.Copied) {
            record.Copy = Free_Copy_Name(file);
            record.Copy_Error = Copy_File(file, record.Copy);
            record.Copied = record.Copy_Error.isEmpty();
            if (!record.Copied)
                return false;
        }
    }
    return device.write(text) == text.size();
}

// The settings file in the program's own reading and writing of Qt's INI
// layout, under Qt's INI file name.
QSettings::Format Store_Format()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("ini"), Read_Store, Write_Store, Qt::CaseSensitive);
    return format;
}

TStore &Store_Of(bool currentUser)
{
    static TStore user, system;
    return currentUser ? user : system;
}

QSettings &Opened(TStore &store, bool currentUser)
{
    if (!store.Settings) {
        store.Settings = std::make_unique<QSettings>(Store_Format(),
                                                     currentUser ? QSettings::UserScope : QSettings::SystemScope,
                                                     QStringLiteral("VELMORA"), QStringLiteral("K9300SIM"));
        store.File = store.Settings->fileName();
        // Whichever thread reads first, the store belongs to the program.
        if (QCoreApplication *app = QCoreApplication::instance())
            store.Settings->moveToThread(app->thread());
        store.Seen = TFile_Stamp::Of(store.File);
    }
    return *store.Settings;
}

// The store object goes; the next use opens the file anew.
void Drop(TStore &store)
{
    if (!store.Settings)
        return;
    if (store.Settings->thread() == QThread::currentThread())
        store.Settings.reset();
    else
        store.Settings.release()->deleteLater();
}

struct TCurrent {
    bool Changed_Elsewhere = false; // another copy of the program wrote the file
    bool Saved = false;             // changes not saved before are saved now
};

// The store with what the file holds now. A file another copy of the program
// wrote is read by a store opened anew: a store object keeps a read error
// for its life, the file's own now. Changes the store could not save before
// are saved now when the file can be written again (the store tries at each
// sync while it holds them); the file is then another one.
QSettings &Current(TStore &store, bool currentUser, TCurrent &current)
{
    current.Changed_Elsewhere = store.Settings && !(TFile_Stamp::Of(store.File) == store.Seen);
    if (current.Changed_Elsewhere) {
        Drop(store);
        store.Told_Not_Saved = false; // a write to the file as it is now is told of anew
    }
    QSettings &settings = Opened(store, currentUser);
    settings.sync();
    const TFile_Stamp now = TFile_Stamp::Of(store.File);
    current.Saved = !current.Changed_Elsewhere && !(now == store.Seen);
    store.Seen = now;
    return settings;
}

// The message is shown from the program's message loop: the writer goes on
// at once, and a box that pumps messages never meets a setting written
// meanwhile under the store's lock.
void Tell_User(const QString &text)
{
    qCInfo(lcTrace).noquote() << "settings:" << text;
    QCoreApplication *app = QCoreApplication::instance();
    if (!g_settingsMessageHook || !app)
        return;
    QMetaObject::invokeMethod(
        app,
        [text] {
            if (g_settingsMessageHook)
                g_settingsMessageHook(text);
        },
        Qt::QueuedConnection);
}

// Qt's settings do not say why they could not write the file, and call it
// not writable without trying. The steps of their save are taken again by
// hand, and undone: the file opened for writing, its folders made, a
// replacement of the size written last made and written beside it. The step
// the system refuses gives its reason; empty when none is refused (the cause
// is gone meanwhile).
QString Why_Not_Written(const QString &file, qint64 size)
{
    const auto reason = [] { return QString::fromLocal8Bit(strerror(errno)); };
    // A link is followed, as the save follows it.
    QFileInfo info(file);
    for (int depth = 0; depth < 128 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    const QByteArray path = QFile::encodeName(info.filePath());
    if (info.exists() || info.isSymLink()) {
        const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            return reason();
        ::close(fd);
    }
    const QString folder = info.absolutePath();
    QStringList missing;
    for (QString f = folder; !QFileInfo(f).exists() && !QDir(f).isRoot(); f = QFileInfo(f).path())
        missing.prepend(f);
    // The folders made here go again, the innermost first (the reason is
    // taken before they go).
    QStringList made;
    const auto unmake = qScopeGuard([&made] {
        for (auto f = made.crbegin(); f != made.crend(); ++f)
            ::rmdir(QFile::encodeName(*f).constData());
    });
    for (const QString &f : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(f).constData(), 0777) == 0)
            made << f;
        else if (errno != EEXIST)
            return reason();
    }
    QByteArray name = path + ".XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return reason();
    QString why;
    const QByteArray block(std::clamp<qint64>(size, 1, 64 * 1024), '\n');
    for (qint64 left = qMax<qint64>(size, 1); left > 0 && why.isEmpty();) {
        const ssize_t n = ::write(fd, block.constData(), size_t(qMin<qint64>(left, block.size())));
        if (n < 0 && errno != EINTR)
            why = reason();
        else if (n > 0)
            left -= n;
    }
    if (::close(fd) != 0 && why.isEmpty())
        why = reason();
    ::unlink(name.constData());
    return why;
}

// What the user is told after the store wrote the file: where the file as
// it was is kept when it had lines that are no setting; once, until a write
// is saved again, that a write was not.
QString Written_Message(TStore &store, bool saved)
{
    TFile_Record record;
    {
        QMutexLocker lock(&g_recordsLock);
        TFile_Record &now = g_records[store.File];
        record = now;
        // Saved, the file holds what the store wrote, and nothing else.
        if (saved)
            now = {};
    }
    const QString file = QDir::toNativeSeparators(store.File);
    if (saved) {
        store.Told_Not_Saved = false;
        if (!record.Copied)
            return {};
        return QStringLiteral("The settings file\n\n%1\n\nhad lines that are no settings. The settings that could be "
                              "read are kept; the file as it was is kept as\n\n%2")
            .arg(file, QDir::toNativeSeparators(record.Copy));
    }
    if (store.Told_Not_Saved)
        return {};
    store.Told_Not_Saved = true;
    if (record.Lines_Not_Read && !record.Copied && !record.Copy.isEmpty())
        return QStringLiteral("The settings file\n\n%1\n\nhas lines that are no settings, and no copy of it could be "
                              "kept as\n\n%2\n\n%3.\n\nSettings changed now are not saved.")
            .arg(file, QDir::toNativeSeparators(record.Copy), record.Copy_Error);
    const QString why = Why_Not_Written(store.File, qMax(record.Text_Size, QFileInfo(store.File).size()));
    return QStringLiteral("The settings file\n\n%1\n\ncould not be written%2\n\nSettings changed now are not saved.")
        .arg(file, why.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + why);
}

} // namespace

void Set_Settings_Message_Hook(TSettingsMessageHook hook)
{
    g_settingsMessageHook = std::move(hook);
}

TCustomRegistry::TCustomRegistry() = default;
TCustomRegistry::~TCustomRegistry() = default;

void TCustomRegistry::With_Store(const std::function<void(QSettings &)> &f) const
{
    TStore &store = Store_Of(CurrentUser);
    QMutexLocker lock(&store.Lock);
    f(Opened(store, CurrentUser));
}

void TCustomRegistry::Put(const QString &key, const QString *value) const
{
    TStore &store = Store_Of(CurrentUser);
    // Under the store's lock; what the user is to be told is told after.
    QStringList messages;
    {
        QMutexLocker lock(&store.Lock);
        // Another copy of the program may have written the file since this
        // one read it: what the file holds now decides whether the value is
        // new, so the file keeps the value set last. A value the file holds
        // already is not written again: a write puts the whole file on the
        // disk (the program writes some at every start). After another
        // copy's write it is written all the same, in case that write was
        // too quick for the store to see.
        TCurrent current;
        QSettings &settings = Current(store, CurrentUser, current);
        if (current.Saved)
            messages << Written_Message(store, true);
        // Set whether Qt calls the file writable or not: the value is kept
        // for the session, and a write not saved is told whatever the cause.
        if (current.Changed_Elsewhere ||
            !(value ? settings.contains(key) && settings.value(key) == *value : !settings.contains(key))) {
            if (value)
                settings.setValue(key, *value);
            else
                settings.remove(key);
            settings.sync();
            // Saved, the file is another one: it is replaced as a whole. (The
            // store's status cannot tell: it keeps the first error it met for
            // its life, in the files it only reads as well.)
            const TFile_Stamp before = store.Seen;
            store.Seen = TFile_Stamp::Of(store.File);
            messages << Written_Message(store, !(store.Seen == before));
        }
    }
    for (const QString &message : std::as_const(messages))
        if (!message.isEmpty())
            Tell_User(message);
}
TReg::TReg(const QString &path, TRoot root) : Path(path)
{
    SetRoot(root);
}

// "\" + Path + "\" + section + "\" with the separators added only where
// missing; as groups of the store the backslashes become slashes.
QString TReg::Key_Group(const QString &section) const
{
    QString key = QStringLiteral("\\") + Path;
    if (!key.endsWith(QLatin1Char('\\')))
        key += QLatin1Char('\\');
    key += section;
    if (!key.endsWith(QLatin1Char('\\')))
        key += QLatin1Char('\\');
    QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

bool TReg::Read_Text(const QString &section, const QString &name, QString &text) const
{
    const QString key = Key_Group(section) + QLatin1Char('/') + name;
    bool found = false;
    With_Store([&](QSettings &store) {
        if (!store.contains(key))
            return;
        const QVariant v = store.value(key);
        if (!v.canConvert<QString>())
            return;
        text = v.toString();
        found = true;
    });
    return found;
}

bool TReg::ReadBool(const QString &section, const QString &name, bool def) const
{
    QString text;
    if (!Read_Text(section, name, text))
        return def;
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v > 0 : def;
}

int32_t TReg::ReadInteger(const QString &section, const QString &name, int32_t def) const
{
    QString text;
    if (!Read_Text(section, name, text))
        return def;
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

void TReg::ReadString(const QString &section, const QString &name, QString &result, const QString &def) const
{
    if (!Read_Text(section, name, result))
        result = def;
}

QString TReg::ReadString(const QString &section, const QString &name, const QString &def) const
{
    QString s;
    ReadString(section, name, s, def);
    return s;
}

void TReg::WriteString(const QString &section, const QString &name, const QString &text)
{
    Put(Key_Group(section) + QLatin1Char('/') + name, &text);
}

void TReg::DeleteValue(const QString &section, const QString &name)
{
    Put(Key_Group(section) + QLatin1Char('/') + name, nullptr);
}

void TReg::WriteBool(const QString &section, const QString &name, bool value)
{
    WriteString(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TReg::WriteInteger(const QString &section, const QString &name, int32_t value)
{
    WriteString(section, name, QString::number(value));
}

bool TReg::OpenSection()
{
    const QStringList parts = Key_Group(Section).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    bool open = true;
    With_Store([&](QSettings &store) {
        int depth = 0;
        for (const QString &p : parts) {
            if (!store.childGroups().contains(p)) {
                open = false;
                break;
            }
            store.beginGroup(p);
            ++depth;
        }
        // The store is shared: it is left at its top again.
        for (; depth > 0; --depth)
            store.endGroup();
    });
    KeyOpen = open;
    return open;
}

void TReg::CloseKey()
{
    KeyOpen = false;
}

TReg::Ini_Place TReg::Place_In_File(const QString &section, const QString &name) const
{
    const QString path = Key_Group(section) + QLatin1Char('/') + name;
    return {path.section(QLatin1Char('/'), 0, 0), path.section(QLatin1Char('/'), 1).replace(QLatin1Char('/'), QLatin1Char('\\'))};
}

QString TReg::Store_File() const
{
    TStore &store = Store_Of(CurrentUser);
    QMutexLocker lock(&store.Lock);
    Opened(store, CurrentUser);
    return store.File;
}

void TReg::Refresh()
{
    TStore &store = Store_Of(CurrentUser);
    QString message;
    {
        QMutexLocker lock(&store.Lock);
        TCurrent current;
        Current(store, CurrentUser, current);
        if (current.Saved)
            message = Written_Message(store, true);
    }
    if (!message.isEmpty())
        Tell_User(message);
}
