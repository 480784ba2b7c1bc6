#include "WebUpdate.h"

#include "NetMedia.h"
#include "uReg.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 Max_Control_Size = 1024 * 1024;
constexpr qint64 Max_Signature_Size = 1024;
} // namespace

TWebUpdate::TWebUpdate(QObject *parent) : QObject(parent) {}

TWebUpdate::~TWebUpdate() = default;

void TWebUpdate::Take_Settings(const TWebUpdate &other)
{
    URL = other.URL;
    UserID = other.UserID;
    Password = other.Password;
    ProxyAddress = other.ProxyAddress;
    ProxyPort = other.ProxyPort;
    ProxyUserID = other.ProxyUserID;
    ProxyPassword = other.ProxyPassword;
    Public_Key = other.Public_Key;
    App_Folder = other.App_Folder;
    App_Version = other.App_Version;
    Receive_Timeout = other.Receive_Timeout;
    Control_Deadline = other.Control_Deadline;
    Min_Rate = other.Min_Rate;
}

void TWebUpdate::StopUpdate()
{
    stopped_ = true;
    if (net_)
        net_->Abort();
}

void TWebUpdate::Report(int code, const QString &detail)
{
    if (On_Status)
        On_Status(code, detail);
}

QUrl TWebUpdate::File_Url(const QString &name) const
{
    // Beside the control file, each path part encoded on its own.
    QStringList parts;
    for (const QString &p : name.split(QLatin1Char('/')))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(p));
    return QUrl(URL).resolved(QUrl(parts.join(QLatin1Char('/')), QUrl::StrictMode));
}

bool TWebUpdate::Fetch(const QUrl &url, QIODevice &sink, qint64 limit, const QString &shownName, int &code,
                       QString &detail)
{
    // Besides the idle time-out, which a server sending a byte now and then
    // never reaches, every download has a deadline: the control file's, and
    // for a file as much again as its size takes at the slowest rate allowed.
    const qint64 deadline =
        Control_Deadline +
        (shownName.isEmpty() ? 0
                             : static_cast<qint64>(std::min(1e12, double(limit) * 1000.0 / double(std::max<qint64>(1, Min_Rate)))));
    code = 0;
    if (stopped_) {
        code = Update_Error;
        detail = QStringLiteral("stopped");
        return false;
    }
    if (!net_) {
        const k9net::TMedia *media = k9net::Media(detail);
        if (!media) {
            code = Access_Error;
            return false;
        }
        net_.reset(media->New_Http_Client());
    }
    k9net::THttp_Get get;
    get.Url = url;
    get.User_Agent = QStringLiteral("TWebUpdate");
    get.User = UserID;
    get.Password = Password;
    if (!ProxyAddress.isEmpty()) {
        get.Proxy_Host = ProxyAddress;
        get.Proxy_Port = static_cast<quint16>(ProxyPort);
        get.Proxy_User = ProxyUserID;
        get.Proxy_Password = ProxyPassword;
    }
    get.Idle_Ms = Receive_Timeout;
    get.Deadline_Ms = deadline;
    get.Sink = &sink;
    get.Limit = limit;
    get.Progress = [&](qint64 got, qint64 total) {
        if (On_File_Progress && !shownName.isEmpty())
            On_File_Progress(shownName, got, total > 0 ? total : limit);
    };
    const k9net::THttp_Result result = net_->Get(get);
    if (stopped_) {
        code = Update_Error;
        detail = QStringLiteral("stopped");
        return false;
    }
    if (result.Too_Large) {
        code = Incorrect_Source;
        detail = url.fileName() + QStringLiteral(" is larger than announced");
        return false;
    }
    if (result.Write_Failed) {
        code = Update_Error;
        detail = QStringLiteral("cannot write ") + url.fileName();
        return false;
    }
    if (result.Timed_Out) {
        code = Access_Error;
        detail = QStringLiteral("no data from the update server for %1 s").arg(Receive_Timeout / 1000);
        return false;
    }
    if (result.Too_Slow) {
        code = Access_Error;
        detail = QStringLiteral("%1 did not arrive within %2 s").arg(url.fileName()).arg(deadline / 1000.0);
        return false;
    }
    if (result.Not_Found) {
        code = Update_Not_Found;
        detail = url.fileName() + QStringLiteral(" not found");
        return false;
    }
    if (result.Failed || (result.Http_Status != 0 && result.Http_Status != 200)) {
        code = Access_Error;
        detail = result.Error_Text;
        return false;
    }
    return true;
}

bool TWebUpdate::DoVersionCheck()
{
    stopped_ = false;
    updates_.clear();
    // Credentials given earlier are not reused: the settings may have changed.
    if (net_)
        net_->Clear_Access_Cache();
    control_ = TUpdate_Control();
    const QUrl url(URL, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        Report(Access_Error, QStringLiteral("no valid update server address"));
        return false;
    }
    QBuffer control, signature;
    control.open(QIODevice::WriteOnly);
    signature.open(QIODevice::WriteOnly);
    int code = 0;
    QString detail;
    if (!Fetch(url, control, Max_Control_Size, QString(), code, detail)) {
        Report(code, detail);
        return false;
    }
    QUrl sigUrl = url;
    sigUrl.setPath(url.path() + QStringLiteral(".sig"));
    if (!Fetch(sigUrl, signature, Max_Signature_Size, QString(), code, detail)) {
        // A control file without its signature is not used.
        Report(code == Update_Not_Found ? Signature_Error : code, detail);
        return false;
    }
    if (!Verify_Ed25519(control.data(), signature.data(), Public_Key)) {
        Report(Signature_Error, QStringLiteral("the control file's signature does not match"));
        return false;
    }
    TUpdate_Control parsed;
    if (!Parse_Update_Control(control.data(), parsed, detail)) {
        Report(Incorrect_Source, detail);
        return false;
    }
    control_ = parsed;
    if (Compare_Versions(control_.Version, App_Version) > 0)
        updates_ = control_.Files;
    return true;
}

bool TWebUpdate::DoUpdate()
{
    installed_.clear();
    changes_ = 0;
    if (!DoVersionCheck())
        return false;
    if (updates_.empty())
        return true;
    if (!control_.Whats_New.isEmpty() && On_Whats_New && On_Whats_New(control_.Whats_New) != 1)
        return true;
    if (stopped_)
        return false;
    if (!control_.License.isEmpty() && On_License && On_License(control_.License) != 1)
        return true;
    if (stopped_)
        return false;
    QStringList names;
    for (const TUpdate_File &f : updates_)
        names << f.Name;
    if (On_File_List)
        On_File_List(names);
    if (stopped_)
        return false;

    // Nothing is downloaded for a target the update may not write.
    std::vector<TUpdate_File> chosen;
    for (size_t i = 0; i < updates_.size() && i < static_cast<size_t>(names.size()); ++i)
        if (!names[static_cast<qsizetype>(i)].isEmpty())
            chosen.push_back(updates_[i]);
    if (QString detail; !Check_Targets(chosen, detail)) {
        Report(File_Replace_Error, detail);
        return false;
    }
    // Downloads go to a private folder inside the program folder, so that
    // installing is a rename on the same file system.
    QTemporaryDir work(App_Folder + QStringLiteral("/.k9update-XXXXXX"));
    if (!work.isValid()) {
        Report(File_Replace_Error, QStringLiteral("cannot create a folder in ") + App_Folder);
        return false;
    }
    std::vector<std::pair<TUpdate_File, QString>> ready;
    for (size_t i = 0; i < updates_.size(); ++i) {
        if (i >= static_cast<size_t>(names.size()) || names[static_cast<qsizetype>(i)].isEmpty())
            continue;
        const TUpdate_File &f = updates_[i];
        const QString local = work.path() + QStringLiteral("/%1").arg(i);
        QFile file(local);
        if (!file.open(QIODevice::WriteOnly)) {
            Report(Update_Error, QStringLiteral("cannot write ") + local);
            return false;
        }
        int code = 0;
        QString detail;
        const bool ok = Fetch(File_Url(f.Name), file, f.Size, QFileInfo(f.Name).fileName(), code, detail);
        file.close();
        if (!ok) {
            Report(code, detail);
            return false;
        }
        // The file must be the one the signed control file names.
        QFile check(local);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!check.open(QIODevice::ReadOnly) || check.size() != f.Size || !hash.addData(&check) ||
            hash.result() != f.Sha256) {
            Report(Incorrect_Source, f.Name + QStringLiteral(" does not match the control file"));
            return false;
        }
        ready.emplace_back(f, local);
    }
    if (ready.empty() || stopped_)
        return !stopped_;
    if (!On_App_Restart || !On_App_Restart())
        return true; // refused: nothing is installed
    if (stopped_)
        return false;
    QString detail;
    if (!Install(ready, work, detail)) {
        Report(File_Replace_Error, detail);
        return false;
    }
    return true;
}

namespace {
// What a path inside the program folder is, looked at without following a
// symbolic link.
enum class Node { Missing, File, Folder, Too_Long, Other };

Node Node_Kind(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? Node::Missing : errno == ENAMETOOLONG ? Node::Too_Long : Node::Other;
    if (S_ISREG(st.st_mode))
        return Node::File;
    if (S_ISDIR(st.st_mode))
        return Node::Folder;
    return Node::Other; // a symbolic link, a device, a pipe...
}
} // namespace

bool TWebUpdate::Check_Target(const QString &base, const QString &name, QString &detail)
{
    // Every folder on the way must be a real folder (or be missing) and the
    // file itself a plain file (or missing): a symbolic link would let the
    // update write outside the program folder, and a folder is not replaced.
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts)
        if (QFile::encodeName(part).size() > NAME_MAX) {
            detail = QStringLiteral("the name %1 is too long for the program folder (a file or folder name may have "
                                    "at most %2 bytes)")
                         .arg(part)
                         .arg(NAME_MAX);
            return false;
        }
    QString path = base;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += QLatin1Char('/') + parts[i];
        const QString shown = QStringList(parts.mid(0, i + 1)).join(QLatin1Char('/'));
        const Node kind = Node_Kind(path);
        const bool last = i == parts.size() - 1;
        if (kind == Node::Missing)
            return true;
        if (kind == Node::Too_Long) {
            detail = QStringLiteral("the path of %1 in the program folder is too long").arg(shown);
            return false;
        }
        if (kind != (last ? Node::File : Node::Folder)) {
            detail = QStringLiteral("%1 in the program folder is %2; the update does not replace it")
                         .arg(shown, kind == Node::Folder ? QStringLiteral("a folder")
                                                          : QStringLiteral("no plain file or folder"));
            return false;
        }
    }
    return true;
}

bool TWebUpdate::Check_Targets(const std::vector<TUpdate_File> &files, QString &detail) const
{
    const QString base = QFileInfo(App_Folder).canonicalFilePath();
    if (base.isEmpty()) {
        detail = QStringLiteral("the program folder %1 is not found").arg(App_Folder);
        return false;
    }
    for (const TUpdate_File &f : files)
        if (!Check_Target(base, f.Name, detail))
            return false;
    return true;
}

bool TWebUpdate::Change(const std::function<bool()> &step)
{
    ++changes_;
    if (Fail_Change > 0 && changes_ == Fail_Change)
        return false;
    return step();
}

namespace {
// The plan of an install, written into the private folder before the
// program folder is changed. Each file keeps its old version as a second
// name (a hard link, or a copy) in the private folder before the new one is
// renamed over it, so the program folder never lacks a file; undoing puts
// the old version back by one rename again.
struct Install_Plan {
    struct Entry {
        QString Name;   // the target, relative to the program folder
        QString Local;  // the new file's name in the private folder
        QString Backup; // the old file's name there; empty: the file is new
    };
    std::vector<Entry> Files;
    QStringList Folders; // created by the install, relative, each before the ones inside it
};

const QString Plan_File = QStringLiteral("plan");
// Takes the plan's place once nothing in the program folder needs the
// private folder any more (the install is complete, or undone): the folder
// only goes then, whatever it holds.
const QString Done_File = QStringLiteral("done");
const QString Work_Prefix = QStringLiteral(".k9update-");
// The plan being written, before it takes its name.
const QString New_Suffix = QStringLiteral(".new");

// Adds name to names; false when it was there already.
bool Insert_Once(QSet<QString> &names, const QString &name)
{
    const qsizetype before = names.size();
    names.insert(name);
    return names.size() > before;
}

QByteArray Local_Path(const QString &path) { return QFile::encodeName(path); }

// Makes what was written to path (a file, or a folder's entries) durable.
bool Sync_Path(const QString &path)
{
    const int fd = ::open(Local_Path(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

QByteArray Plan_Text(const Install_Plan &plan)
{
    QJsonArray files;
    for (const Install_Plan::Entry &e : plan.Files)
        files.append(QJsonObject{{QStringLiteral("name"), e.Name},
                                 {QStringLiteral("local"), e.Local},
                                 {QStringLiteral("backup"), e.Backup}});
    return QJsonDocument(QJsonObject{{QStringLiteral("files"), files},
                                     {QStringLiteral("folders"), QJsonArray::fromStringList(plan.Folders)}})
        .toJson();
}

// A name inside the private folder: one plain part.
bool Plain_Part(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/'));
}

// The key some object of the JSON text (known to be valid) gives twice, if
// any: the JSON reader keeps the last of them silently, and a plan read so is
// not the plan that was written.
std::optional<QString> Repeated_Key(const QByteArray &text)
{
    struct Open {
        bool Object;
        QSet<QString> Keys;
    };
    std::vector<Open> open;
    bool atKey = false; // the next string of an object is a key
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '"') {
            qsizetype end = i + 1;
            while (end < text.size() && text.at(end) != '"')
                end += text.at(end) == '\\' ? 2 : 1;
            if (atKey && !open.empty() && open.back().Object) {
                // The key as the reader sees it, escapes and all.
                const QString key =
                    QJsonDocument::fromJson('[' + text.mid(i, end - i + 1) + ']').array().at(0).toString();
                if (open.back().Keys.contains(key))
                    return key;
                open.back().Keys.insert(key);
            }
            atKey = false;
            i = end;
        } else if (c == '{' || c == '[') {
            open.push_back({c == '{', {}});
            atKey = c == '{';
        } else if (c == '}' || c == ']') {
            if (!open.empty())
                open.pop_back();
        } else if (c == ',') {
            atKey = !open.empty() && open.back().Object;
        }
    }
    return std::nullopt;
}

// The plan is read as this version writes it: a plan of another version or
// a damaged one (a key missing, of another type or given twice), or one that
// is no plain file, is not used, and its folder is kept as it is. Read
// loosely, an entry without its "backup" would take an old file for a new
// one and delete it. Nor is a plan followed that could not have been written
// so: a target named twice or inside another target, or a name of the
// private folder used twice or for the folder's own files; undone, such a
// plan would put one file's old copy over another, or delete a file it takes
// for new. why says what is wrong.
bool Read_Plan(const QString &path, Install_Plan &plan, QString &why)
{
    why = QStringLiteral("cannot be read");
    const int fd = ::open(Local_Path(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    QJsonParseError error{};
    const QByteArray text = file.readAll();
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    if (const std::optional<QString> key = Repeated_Key(text)) {
        why = QStringLiteral("gives the key \"%1\" twice").arg(*key);
        return false;
    }
    const QJsonObject root = doc.object();
    if (!root.value(QStringLiteral("files")).isArray() || !root.value(QStringLiteral("folders")).isArray())
        return false;
    for (const QJsonValue v : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject o = v.toObject();
        const QJsonValue name = o.value(QStringLiteral("name")), local = o.value(QStringLiteral("local")),
                         backup = o.value(QStringLiteral("backup"));
        if (!v.isObject() || !name.isString() || !local.isString() || !backup.isString())
            return false;
        Install_Plan::Entry e{name.toString(), local.toString(), backup.toString()};
        if (!Safe_Update_Name(e.Name) || !Plain_Part(e.Local) || (!e.Backup.isEmpty() && !Plain_Part(e.Backup)))
            return false;
        plan.Files.push_back(e);
    }
    for (const QJsonValue v : root.value(QStringLiteral("folders")).toArray()) {
        if (!v.isString() || !Safe_Update_Name(v.toString()))
            return false;
        plan.Folders << v.toString();
    }
    QSet<QString> targets;
    for (const Install_Plan::Entry &e : plan.Files)
        if (!Insert_Once(targets, e.Name)) {
            why = QStringLiteral("names %1 twice").arg(e.Name);
            return false;
        }
    const QSet<QString> folderOwn{Plan_File, Done_File, Plan_File + New_Suffix};
    QSet<QString> privateNames = folderOwn;
    for (const Install_Plan::Entry &e : plan.Files) {
        for (qsizetype slash = e.Name.indexOf(QLatin1Char('/')); slash > 0;
             slash = e.Name.indexOf(QLatin1Char('/'), slash + 1))
            if (targets.contains(e.Name.left(slash))) {
                why = QStringLiteral("puts %1 inside the file %2").arg(e.Name, e.Name.left(slash));
                return false;
            }
        for (const QString &own : {e.Local, e.Backup})
            if (!own.isEmpty() && !Insert_Once(privateNames, own)) {
                why = (folderOwn.contains(own) ? QStringLiteral("uses the name %1, which its folder keeps for itself")
                                               : QStringLiteral("uses the name %1 in its folder twice"))
                          .arg(own);
                return false;
            }
    }
    return true;
}

// The plan and the downloaded files it names reach the disk before the
// first change: the next start must find both whatever happens after.
bool Write_Plan(const QString &work, const Install_Plan &plan)
{
    for (const Install_Plan::Entry &e : plan.Files)
        if (!Sync_Path(work + QLatin1Char('/') + e.Local))
            return false;
    const QString temp = work + QLatin1Char('/') + Plan_File + New_Suffix;
    QFile file(temp);
    const QByteArray text = Plan_Text(plan);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush() ||
        ::fsync(file.handle()) != 0)
        return false;
    file.close();
    return ::rename(Local_Path(temp).constData(), Local_Path(work + QLatin1Char('/') + Plan_File).constData()) == 0 &&
           Sync_Path(work);
}

// The old file's second name: a hard link, or where the file system has
// none, a copy (read without following a symbolic link) that takes the name
// only once it is whole.
bool Keep_Old(const QString &target, const QString &backup)
{
    const QByteArray from = Local_Path(target), whole = Local_Path(backup), to = whole + ".new";
    if (::link(from.constData(), whole.constData()) == 0)
        return true;
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0)
        return false;
    struct stat st {};
    const int out = ::fstat(in, &st) == 0
                        ? ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777)
                        : -1;
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        ok = ::write(out, buffer, static_cast<size_t>(got)) == got;
    }
    ok = ok && ::fsync(out) == 0;
    if (out >= 0)
        ::close(out);
    ::close(in);
    ok = ok && ::rename(to.constData(), whole.constData()) == 0;
    if (!ok)
        ::unlink(to.constData());
    return ok;
}

bool Rename(const QString &from, const QString &to)
{
    return ::rename(Local_Path(from).constData(), Local_Path(to).constData()) == 0;
}

// Removes a private folder with its mark last: a removal cut short leaves
// the mark, or nothing that could be an earlier install's only copy of a
// file.
bool Remove_Work(const QString &work)
{
    bool ok = true;
    QDirIterator it(work, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString path = it.next();
        const Node kind = Node_Kind(path);
        if (it.fileName() != Done_File || kind != Node::File)
            ok = (kind == Node::Folder ? QDir(path).removeRecursively() : QFile::remove(path)) && ok;
    }
    const QString done = work + QLatin1Char('/') + Done_File;
    return ok && Sync_Path(work) && (Node_Kind(done) == Node::Missing || QFile::remove(done)) &&
           ::rmdir(Local_Path(work).constData()) == 0;
}
} // namespace

// Undoes whatever part of the plan was done, judged by what is on disk, so
// that it serves a failed install as well as one cut short, and may itself
// be cut short and run again: an old file still in the private folder goes
// back over its target; a new file that left the private folder is removed;
// the folders the install made go when they are empty.
static bool Undo_Plan(const QString &base, const QString &work, const Install_Plan &plan, QString &detail)
{
    QStringList failed;
    for (auto it = plan.Files.rbegin(); it != plan.Files.rend(); ++it) {
        const QString target = base + QLatin1Char('/') + it->Name;
        QString why;
        if (!it->Backup.isEmpty()) {
            const QString backup = work + QLatin1Char('/') + it->Backup;
            if (Node_Kind(backup) == Node::File && !(TWebUpdate::Check_Target(base, it->Name, why) && Rename(backup, target)))
                failed << it->Name;
        } else if (Node_Kind(work + QLatin1Char('/') + it->Local) == Node::Missing) {
            if (TWebUpdate::Check_Target(base, it->Name, why) && Node_Kind(target) == Node::File &&
                ::unlink(Local_Path(target).constData()) != 0)
                failed << it->Name;
        }
    }
    for (auto it = plan.Folders.rbegin(); it != plan.Folders.rend(); ++it) {
        const QString folder = base + QLatin1Char('/') + *it;
        if (Node_Kind(folder) == Node::Folder && ::rmdir(Local_Path(folder).constData()) != 0 && errno != ENOTEMPTY &&
            errno != EEXIST)
            failed << *it;
    }
    if (failed.isEmpty())
        return true;
    detail = QStringLiteral("the old files could not all be put back (%1), they are kept in %2")
                 .arg(failed.join(QStringLiteral(", ")), work);
    return false;
}

bool TWebUpdate::Install(const std::vector<std::pair<TUpdate_File, QString>> &files, QTemporaryDir &work,
                         QString &detail)
{
    // Every change is a new folder, a second name for an old file, or a
    // rename(2) that puts a new file in place of the old one in one step,
    // inside the program folder (never a copy into it, which would follow a
    // symbolic link planted meanwhile). The plan is on disk before the first
    // change; a failure undoes it at once, a crash at the next start.
    const QString base = QFileInfo(App_Folder).canonicalFilePath();
    const QString folder = work.path();
    std::vector<TUpdate_File> names;
    for (const auto &entry : files)
        names.push_back(entry.first);
    if (!Check_Targets(names, detail))
        return false;
    Install_Plan plan;
    int n = 0;
    for (const auto &[file, local] : files) {
        ++n;
        const QStringList parts = file.Name.split(QLatin1Char('/'));
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString sub = QStringList(parts.mid(0, i)).join(QLatin1Char('/'));
            if (!plan.Folders.contains(sub) && Node_Kind(base + QLatin1Char('/') + sub) != Node::Folder)
                plan.Folders << sub;
        }
        const bool exists = Node_Kind(base + QLatin1Char('/') + file.Name) == Node::File;
        plan.Files.push_back({file.Name, QFileInfo(local).fileName(), exists ? QStringLiteral("old%1").arg(n) : QString()});
    }
    int step = 0;
    const auto next = [&] {
        if (On_Install_Step)
            On_Install_Step(++step);
    };
    next();
    if (!Write_Plan(folder, plan)) {
        detail = QStringLiteral("cannot write the install plan in ") + folder;
        return false;
    }
    const auto fail = [&](const QString &why) {
        detail = why;
        QString undone;
        if (!Undo_Plan(base, folder, plan, undone)) {
            work.setAutoRemove(false);
            detail += QStringLiteral("; ") + undone;
        }
        return false;
    };
    for (const Install_Plan::Entry &e : plan.Files) {
        const QString target = base + QLatin1Char('/') + e.Name;
        const QString local = folder + QLatin1Char('/') + e.Local;
        const QStringList parts = e.Name.split(QLatin1Char('/'));
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString sub = QStringList(parts.mid(0, i)).join(QLatin1Char('/'));
            const QString path = base + QLatin1Char('/') + sub;
            if (!plan.Folders.contains(sub) || Node_Kind(path) == Node::Folder)
                continue;
            next();
            if (!Change([&] { return ::mkdir(Local_Path(path).constData(), 0777) == 0; }))
                return fail(QStringLiteral("cannot create the folder of ") + e.Name);
        }
        if (!e.Backup.isEmpty()) {
            QFile::setPermissions(local, QFile::permissions(target));
            next();
            if (!Change([&] { return Keep_Old(target, folder + QLatin1Char('/') + e.Backup) && Sync_Path(folder); }))
                return fail(QStringLiteral("cannot keep the old ") + e.Name);
        }
        next();
        if (!Change([&] { return Rename(local, target); }))
            return fail(QStringLiteral("cannot replace ") + e.Name);
    }
    // Every new file is in; once the folders holding them are on disk the
    // plan gives way to the mark of a complete install, and with it goes the
    // way back.
    QStringList synced;
    for (const Install_Plan::Entry &e : plan.Files) {
        const QString parent = QFileInfo(base + QLatin1Char('/') + e.Name).absolutePath();
        if (!synced.contains(parent) && Sync_Path(parent))
            synced << parent;
    }
    next();
    if (!Rename(folder + QLatin1Char('/') + Plan_File, folder + QLatin1Char('/') + Done_File))
        return fail(QStringLiteral("cannot finish the install in ") + folder);
    Sync_Path(folder);
    next();
    Remove_Work(folder);
    for (const Install_Plan::Entry &e : plan.Files)
        installed_ << base + QLatin1Char('/') + e.Name;
    return true;
}

namespace {
// The files of a private folder without a plan that the program folder has
// no file of that name for, relative to the folder. A download (named by its
// number) and a plan being written are no program file's only copy.
QStringList Missing_From(const QString &base, const QString &work)
{
    QStringList missing;
    QDirIterator it(work, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = path.mid(work.size() + 1);
        static const QRegularExpression own(QStringLiteral("^(\\d+|plan\\.new)$"));
        if (Node_Kind(path) != Node::File || own.match(name).hasMatch())
            continue;
        if (Node_Kind(base + QLatin1Char('/') + name) != Node::File)
            missing << name;
    }
    missing.sort();
    return missing;
}

// Moves a private folder that is kept out of the way of later starts, under
// a name the user can see beside it (an earlier one is never replaced).
// Returns where the folder is now: the new place, the old one when it could
// not be moved (error tells why), or nothing when it has gone meanwhile.
QString Keep_Aside(const QString &base, const QString &work, int &error)
{
    QString place = base + QLatin1Char('/') + QFileInfo(work).fileName().mid(1) + QStringLiteral(".kept");
    for (int n = 2; Node_Kind(place) != Node::Missing; ++n)
        place = base + QLatin1Char('/') + QFileInfo(work).fileName().mid(1) + QStringLiteral(".kept") +
                QString::number(n);
    error = 0;
    if (Rename(work, place))
        return place;
    error = errno;
    return Node_Kind(work) == Node::Missing ? QString() : work;
}

// While it lives, no other start of the program looks after the leftovers of
// the program folder: two copies started at once would each act on what the
// other is moving, and tell of places that no longer exist. Where the folder
// cannot be locked the starts go on unguarded; what has gone meanwhile is
// then passed over in silence.
class TRecovery_Lock {
public:
    explicit TRecovery_Lock(const QString &base)
        : fd_(::open(Local_Path(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~TRecovery_Lock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TRecovery_Lock(const TRecovery_Lock &) = delete;
    TRecovery_Lock &operator=(const TRecovery_Lock &) = delete;

private:
    int fd_;
};

// The leftovers that stay where they are (the program folder may not be
// written) which the user has been told of, in the user's settings: each is
// told once, not at every start. Read afresh, as another copy may have told
// of one meanwhile.
class TTold_Leftovers {
public:
    TTold_Leftovers() : reg_(QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP"))
    {
        reg_.Refresh();
        told_ = reg_.ReadString(Section, Name, QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool Told(const QString &work) const { return told_.contains(work); }
    // Those of the program folder base are now inPlace; the others of base
    // are gone or moved, and forgotten.
    void Remember(const QString &base, const QStringList &inPlace)
    {
        QStringList now;
        for (const QString &work : told_)
            if (QFileInfo(work).path() != base)
                now << work;
        now += inPlace;
        if (now != told_)
            reg_.WriteString(Section, Name, now.join(QLatin1Char('\n')));
    }

private:
    static inline const QString Section = QStringLiteral("AutomaticUpdate\\Leftovers");
    static inline const QString Name = QStringLiteral("Told");
    TReg reg_;
    QStringList told_;
};
} // namespace

bool TWebUpdate::Recover_Install(const QString &appFolder, QString &detail)
{
    const QString base = QFileInfo(appFolder).canonicalFilePath();
    if (base.isEmpty())
        return true;
    const TRecovery_Lock lock(base);
    TTold_Leftovers told;
    QStringList inPlace;
    QStringList kept;
    // Symbolic links are listed too: one is never followed, but the user
    // hears of it.
    const QStringList found = QDir(base).entryList({Work_Prefix + QLatin1Char('*')},
                                                   QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : found) {
        const QString work = base + QLatin1Char('/') + name;
        const Node kind = Node_Kind(work);
        if (kind == Node::Missing)
            continue; // gone meanwhile
        if (kind != Node::Folder) {
            kept << QStringLiteral("%1 is no plain folder; it is left as it is").arg(work);
            continue;
        }
        // With the mark of a complete (or undone) install and no plan, what
        // is left only goes.
        const QString planPath = work + QLatin1Char('/') + Plan_File;
        const QString done = work + QLatin1Char('/') + Done_File;
        if (Node_Kind(planPath) == Node::Missing && Node_Kind(done) != Node::File) {
            // Without a plan nothing was changed yet (a download); but an
            // earlier version's install kept the old files here by other
            // names and wrote no plan, so a file the program folder lacks may
            // be the only copy of one of its files.
            if (const QStringList missing = Missing_From(base, work); !missing.isEmpty()) {
                int error = 0;
                const QString place = Keep_Aside(base, work, error);
                const QString what = QStringLiteral("the folder %1 left by an earlier update holds files the program "
                                                    "folder lacks (%2)")
                                         .arg(work, missing.join(QStringLiteral(", ")));
                if (place == work) {
                    inPlace << work;
                    if (!told.Told(work))
                        kept << what + QStringLiteral("; it could not be moved aside (%1) and stays where it is")
                                           .arg(QString::fromLocal8Bit(std::strerror(error)));
                } else if (!place.isEmpty()) {
                    kept << what + QStringLiteral("; it is kept as ") + place;
                }
                continue;
            }
        } else if (Node_Kind(planPath) != Node::Missing) {
            Install_Plan plan;
            QString why;
            if (!Read_Plan(planPath, plan, why)) {
                kept << QStringLiteral("the plan of an interrupted update in %1 %2; the folder is kept as it is")
                            .arg(work, why);
                continue;
            }
            if (!Undo_Plan(base, work, plan, why)) {
                kept << why;
                continue;
            }
            if (!Rename(planPath, done))
                QFile::remove(planPath);
            Sync_Path(work);
        }
        if (!Remove_Work(work) && Node_Kind(work) != Node::Missing)
            kept << QStringLiteral("%1 could not be removed").arg(work);
    }
    told.Remember(base, inPlace);
    detail = kept.join(QStringLiteral("; "));
    return kept.isEmpty();
}
