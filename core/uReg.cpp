#include "uReg.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSettings>

namespace {

struct TStore {
    QMutex Lock;
    QSettings *Settings = nullptr; // never freed: every write is on disk already
};

} // namespace

TCustomRegistry::TCustomRegistry() = default;
TCustomRegistry::~TCustomRegistry() = default;

void TCustomRegistry::With_Store(const std::function<void(QSettings &)> &f) const
{
    static TStore user, system;
    TStore &store = CurrentUser ? user : system;
    QMutexLocker lock(&store.Lock);
    if (!store.Settings) {
        store.Settings = new QSettings(QSettings::IniFormat, CurrentUser ? QSettings::UserScope : QSettings::SystemScope,
                                       QStringLiteral("VELMORA"), QStringLiteral("K9300SIM"));
        // Whichever thread reads first, the store belongs to the program.
        if (QCoreApplication *app = QCoreApplication::instance())
            store.Settings->moveToThread(app->thread());
    }
    f(*store.Settings);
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
        if (store.status() != QSettings::NoError || !store.contains(key))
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
    const QString key = Key_Group(section) + QLatin1Char('/') + name;
    With_Store([&](QSettings &store) {
        // A value the store holds already is not written again: a write puts
        // the whole settings file on the disk (the program writes some at
        // every start).
        if (!store.isWritable() || (store.contains(key) && store.value(key) == text))
            return;
        store.setValue(key, text);
        store.sync();
    });
}

void TReg::DeleteValue(const QString &section, const QString &name)
{
    const QString key = Key_Group(section) + QLatin1Char('/') + name;
    With_Store([&](QSettings &store) {
        if (!store.isWritable() || !store.contains(key))
            return;
        store.remove(key);
        store.sync();
    });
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
    QString file;
    With_Store([&file](QSettings &store) { file = store.fileName(); });
    return file;
}

void TReg::Refresh()
{
    With_Store([](QSettings &store) { store.sync(); });
}
