#include "uReg.h"
#include "Helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <sys/stat.h>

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
    // Set while the file has lines that would swallow the lines after them:
    // Settings then reads a copy of the file without those lines, kept here.
    std::unique_ptr<QTemporaryDir> Read_Copy;
    TFile_Stamp Seen;
    bool Told_No_Copy = false;
};

TSettingsMessageHook g_settingsMessageHook;

QByteArray File_Bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Whether Qt's reader goes on with a line into the next one: a quote left
// open, or a backslash just before the line's end (a Windows path typed by
// hand, "Folder=C:\Projects\"). Qt reads the two as one line and says
// nothing, so the line after is lost without a word; read as Qt does: a
// backslash takes the next character, a ';' outside quotes starts a comment.
bool Goes_On(QByteArrayView line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '\\') {
            if (++i == line.size())
                return true;
        } else if (line[i] == '"') {
            quoted = !quoted;
        } else if (line[i] == ';' && !quoted) {
            return false;
        }
    }
    return quoted;
}

// The text of a settings file without its lines that go on into the next
// ones; false when it has none.
bool Without_Lines_That_Go_On(const QByteArray &text, QByteArray &kept)
{
    bool found = false;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        const qsizetype next = std::min(end + 1, text.size());
        if (Goes_On(QByteArrayView(text).sliced(start, end - start)))
            found = true;
        else
            kept += QByteArrayView(text).sliced(start, next - start);
        start = next;
    }
    return found;
}

TStore &Store_Of(bool currentUser)
{
    static TStore user, system;
    return currentUser ? user : system;
}

QSettings &Opened(TStore &store, bool currentUser)
{
    if (!store.Settings) {
        store.Settings = std::make_unique<QSettings>(QSettings::IniFormat,
                                                     currentUser ? QSettings::UserScope : QSettings::SystemScope,
                                                     QStringLiteral("VELMORA"), QStringLiteral("K9300SIM"));
        store.File = store.Settings->fileName();
        // A line that would swallow the lines after it costs only itself:
        // the store reads a copy without it, until a write replaces the file.
        QByteArray kept;
        if (Without_Lines_That_Go_On(File_Bytes(store.File), kept)) {
            auto copy = std::make_unique<QTemporaryDir>();
            QFile f(copy->filePath(QStringLiteral("settings.ini")));
            if (copy->isValid() && f.open(QIODevice::WriteOnly) && f.write(kept) == kept.size() && f.flush()) {
                store.Settings = std::make_unique<QSettings>(f.fileName(), QSettings::IniFormat);
                store.Read_Copy = std::move(copy);
            }
        }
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
    store.Read_Copy.reset();
}

// The store with what the file holds now. A file another copy of the program
// wrote is read by a store opened anew: a store object keeps a read error
// for its life, the file's own now.
QSettings &Current(TStore &store, bool currentUser, bool *changedElsewhere = nullptr)
{
    const bool changed = store.Settings && !(TFile_Stamp::Of(store.File) == store.Seen);
    if (changed)
        Drop(store);
    QSettings &settings = Opened(store, currentUser);
    settings.sync();
    store.Seen = TFile_Stamp::Of(store.File);
    if (changedElsewhere)
        *changedElsewhere = changed;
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

// A name beside the file for a copy of it; an earlier copy is never
// overwritten.
QString Free_Copy_Name(const QString &file)
{
    QString name = file + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = file + QStringLiteral(".bad") + QString::number(n);
    return name;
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
    const QString message = [&]() -> QString {
        QMutexLocker lock(&store.Lock);
        // Another copy of the program may have written the file since this
        // one read it: what the file holds now decides whether the value is
        // new, so the file keeps the value set last. A value the file holds
        // already is not written again: a write puts the whole file on the
        // disk (the program writes some at every start). After another
        // copy's write it is written all the same, in case that write was
        // too quick for the store to see.
        bool changedElsewhere = false;
        QSettings &settings = Current(store, CurrentUser, &changedElsewhere);
        const bool writable = store.Read_Copy ? QFileInfo(store.File).isWritable() : settings.isWritable();
        if (!writable ||
            (!changedElsewhere &&
             (value ? settings.contains(key) && settings.value(key) == *value : !settings.contains(key))))
            return {};
        // Every section read, so that a line that is no setting is found
        // before the file is replaced, not while it is.
        settings.allKeys();
        const bool unreadable = store.Read_Copy || settings.status() == QSettings::FormatError;
        const QString file = QDir::toNativeSeparators(store.File);
        QString copy;
        if (unreadable) {
            // The settings that could be read are kept; the file as it was
            // is kept beside it before the write replaces it.
            copy = Free_Copy_Name(store.File);
            if (!QFile::copy(store.File, copy)) {
                if (store.Told_No_Copy)
                    return {};
                store.Told_No_Copy = true;
                return QStringLiteral("The settings file\n\n%1\n\nhas lines that are no settings, and no copy of it "
                                      "could be kept as\n\n%2\n\nSettings changed now are not saved.")
                    .arg(file, QDir::toNativeSeparators(copy));
            }
        }
        if (value)
            settings.setValue(key, *value);
        else
            settings.remove(key);
        settings.sync();
        if (store.Read_Copy) {
            // The copy, written by Qt with the new value, replaces the file.
            QSaveFile replaced(store.File);
            const QByteArray text = File_Bytes(settings.fileName());
            if (replaced.open(QIODevice::WriteOnly) && replaced.write(text) == text.size())
                replaced.commit();
        }
        store.Seen = TFile_Stamp::Of(store.File);
        if (!unreadable)
            return {};
        // A store opened anew starts without the read error.
        Drop(store);
        return QStringLiteral("The settings file\n\n%1\n\nhad lines that are no settings. The settings that could be "
                              "read are kept; the file as it was is kept as\n\n%2")
            .arg(file, QDir::toNativeSeparators(copy));
    }();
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
    QMutexLocker lock(&store.Lock);
    Current(store, CurrentUser);
}
