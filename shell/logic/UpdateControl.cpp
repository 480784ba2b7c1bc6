/*
 * Reads an update control file into a TUpdate_Control and checks detached Ed25519 signatures with
 * OpenSSL. The file is INI-like with [update], [files], [whatsnew] and [license] sections.
 * Parse_Update_Control collects the key=value pairs of the first two sections and keeps the last
 * two as raw lines. It then builds numbered file entries (file1, size1, sha256_1 and so on) up to
 * the first missing number, checking each name with Safe_Update_Name and rejecting duplicates and
 * nested names. Compare_Versions orders dotted version strings.
 */
#include "UpdateControl.h"

#include <QStringList>
#include <algorithm>
#include <map>
#include <set>
#include "CryptoCalls.h"

namespace {
// Drops blank lines at both ends but keeps blank lines inside and each line's own indentation.
QString Trimmed_Lines(const QStringList &lines)
{
    QStringList copy = lines;
    while (!copy.isEmpty() && copy.last().trimmed().isEmpty())
        copy.removeLast();
    while (!copy.isEmpty() && copy.first().trimmed().isEmpty())
        copy.removeFirst();
    return copy.join(QLatin1Char('\n'));
}
} // namespace

// Accepts only relative paths with '/' separators and no backslash, ':' or control characters; for
// example, 'bin/tool' passes, but 'bin//tool' and '../tool' do not.
bool Safe_Update_Name(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.size() > 255)
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    for (const QString &part : name.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

// Compares part by part, treating missing or non-numeric parts as 0; for example, '1.2' equals
// '1.2.0' and '1.10' is above '1.9'.
int Compare_Versions(const QString &a, const QString &b)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qulonglong x = i < pa.size() ? pa[i].toULongLong() : 0;
        const qulonglong y = i < pb.size() ? pb[i].toULongLong() : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool Parse_Update_Control(const QByteArray &text, TUpdate_Control &out, QString &error)
{
    out = TUpdate_Control();
    QString section;
    std::map<QString, QString> update, files;
    QStringList whatsNew, license;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = line.trimmed();
        // A bracketed line starts a section, and section names are compared in lower case.
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            section = t.mid(1, t.size() - 2).trimmed().toLower();
            continue;
        }
        // Lines of whatsnew and license are kept raw, including blank lines and lines starting
        // with ';'.
        if (section == QLatin1String("whatsnew")) {
            whatsNew << line;
            continue;
        }
        if (section == QLatin1String("license")) {
            license << line;
            continue;
        }
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        QString value = t.mid(eq + 1);
        // A comment after the value
        if (const qsizetype c = value.indexOf(QLatin1String(" ;")); c >= 0)
            value.truncate(c);
        // Keys are compared in lower case, and a later duplicate key replaces the earlier one.
        const QString key = t.left(eq).trimmed().toLower();
        if (section == QLatin1String("update"))
            update[key] = value.trimmed();
        else if (section == QLatin1String("files"))
            files[key] = value.trimmed();
    }
    out.Version = update[QStringLiteral("version")];
    // A version that compares equal to 0, such as '0.0' or a non-numeric text, counts as missing.
    if (out.Version.isEmpty() || Compare_Versions(out.Version, QStringLiteral("0")) == 0) {
        error = QStringLiteral("The control file names no version.");
        return false;
    }
    out.Whats_New = Trimmed_Lines(whatsNew);
    out.License = Trimmed_Lines(license);
    // Entries are read from 1 up to the first missing fileN; for example, file1, file2 and file4
    // give two entries.
    for (int n = 1;; ++n) {
        const auto name = files.find(QStringLiteral("file%1").arg(n));
        if (name == files.end())
            break;
        TUpdate_File f;
        f.Name = name->second;
        bool ok = false;
        // A missing sizeN reads as an empty value, which fails toLongLong and so fails the entry.
        f.Size = files[QStringLiteral("size%1").arg(n)].toLongLong(&ok);
        const QString hex = files[QStringLiteral("sha256_%1").arg(n)];
        f.Sha256 = QByteArray::fromHex(hex.toLatin1());
        // The hash must be 64 hex characters that decode to exactly 32 bytes.
        if (!Safe_Update_Name(f.Name) || !ok || f.Size < 0 || hex.size() != 64 || f.Sha256.size() != 32) {
            error = QStringLiteral("File entry %1 of the control file is not valid.").arg(n);
            return false;
        }
        out.Files.push_back(f);
    }
    // Each file is named once, and no file's name is a folder of another:
    // two entries for one target would replace each other's old file.
    std::set<QString> names;
    std::set<QString> twice;
    for (const TUpdate_File &f : out.Files)
        if (!names.insert(f.Name).second)
            twice.insert(f.Name);
    for (size_t n = 0; n < out.Files.size(); ++n) {
        const QString &name = out.Files[n].Name;
        QString folder = name;
        bool asFolder = false;
        // Walks up the name's parent folders, checking 'a/b' and then 'a' for 'a/b/c', and stops
        // at the first folder that is also an entry's name.
        for (qsizetype slash = folder.lastIndexOf(QLatin1Char('/')); slash > 0 && !asFolder;
             slash = folder.lastIndexOf(QLatin1Char('/'))) {
            folder.truncate(slash);
            asFolder = names.count(folder) > 0;
        }
        if (twice.count(name) > 0 || asFolder) {
            error = (twice.count(name) > 0 ? QStringLiteral("File entry %1 of the control file names %2 twice.")
                           : QStringLiteral("File entry %1 of the control file puts %2 inside another entry's file."))
                        .arg(n + 1)
                        .arg(name);
            out = TUpdate_Control();
            return false;
        }
    }
    return true;
}

// Ed25519 signs the message itself, so DigestVerify is set up with no digest type and given the
// whole data in one call; it needs a 64-byte signature and a 32-byte raw public key.
bool Verify_Ed25519(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey)
{
    if (signature.size() != 64 || publicKey.size() != 32)
        return false;
    // Without the library no signature holds: the update is refused.
    if (!k9lazy::Open_Or_Warn(k9lazy::Crypto))
        return false;
    EVP_PKEY *key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char *>(publicKey.constData()), 32);
    if (!key)
        return false;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    bool ok = false;
    if (ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, key) == 1)
        ok = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char *>(signature.constData()), 64,
                              reinterpret_cast<const unsigned char *>(data.constData()),
                              static_cast<size_t>(data.size())) == 1;
    // Both objects are freed on every path once the key exists; ctx may be null here if its
    // allocation failed.
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    return ok;
}
