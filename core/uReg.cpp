#include "uReg.h"

#include <QSettings>

TCustomRegistry::TCustomRegistry() = default;
TCustomRegistry::~TCustomRegistry() = default;

std::unique_ptr<QSettings> TCustomRegistry::Open_Store() const
{
    return std::make_unique<QSettings>(QSettings::IniFormat,
                                       CurrentUser ? QSettings::UserScope : QSettings::SystemScope,
                                       QStringLiteral("VELMORA"), QStringLiteral("K9300SIM"));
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
    auto store = Open_Store();
    if (store->status() != QSettings::NoError)
        return false;
    const QString key = Key_Group(section) + QLatin1Char('/') + name;
    if (!store->contains(key))
        return false;
    const QVariant v = store->value(key);
    if (!v.canConvert<QString>())
        return false;
    text = v.toString();
    return true;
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
    auto store = Open_Store();
    if (!store->isWritable())
        return;
    store->setValue(Key_Group(section) + QLatin1Char('/') + name, text);
    store->sync();
}

void TReg::DeleteValue(const QString &section, const QString &name)
{
    auto store = Open_Store();
    const QString key = Key_Group(section) + QLatin1Char('/') + name;
    if (!store->isWritable() || !store->contains(key))
        return;
    store->remove(key);
    store->sync();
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
    auto store = Open_Store();
    const QStringList parts = Key_Group(Section).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &p : parts) {
        if (!store->childGroups().contains(p)) {
            KeyOpen = false;
            return false;
        }
        store->beginGroup(p);
    }
    KeyOpen = true;
    return true;
}

void TReg::CloseKey()
{
    KeyOpen = false;
}

QString TReg::Store_File() const
{
    return Open_Store()->fileName();
}
