#include "WebUpdate.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <cstdio>
#include <sys/stat.h>

namespace {
constexpr qint64 Max_Control_Size = 1024 * 1024;
constexpr qint64 Max_Signature_Size = 1024;
} // namespace

TWebUpdate::TWebUpdate(QObject *parent) : QObject(parent), net_(std::make_unique<QNetworkAccessManager>()) {}

TWebUpdate::~TWebUpdate()
{
    if (reply_)
        reply_->abort();
}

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
    if (reply_)
        reply_->abort();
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
    if (!ProxyAddress.isEmpty())
        net_->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, ProxyAddress, static_cast<quint16>(ProxyPort),
                                     ProxyUserID, ProxyPassword));
    else
        net_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("TWebUpdate"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply *reply = net_->get(request);
    reply_ = reply;
    // The credentials are given once; a second request for them means they
    // were refused.
    int asked = 0, proxyAsked = 0;
    const QMetaObject::Connection auth = connect(net_.get(), &QNetworkAccessManager::authenticationRequired, reply,
            [&](QNetworkReply *r, QAuthenticator *auth) {
                if (r == reply && asked++ == 0) {
                    auth->setUser(UserID);
                    auth->setPassword(Password);
                }
            });
    const QMetaObject::Connection proxyAuth = connect(net_.get(), &QNetworkAccessManager::proxyAuthenticationRequired, reply,
            [&](const QNetworkProxy &, QAuthenticator *auth) {
                if (proxyAsked++ == 0) {
                    auth->setUser(ProxyUserID);
                    auth->setPassword(ProxyPassword);
                }
            });
    QEventLoop loop;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(Receive_Timeout);
    QTimer overall;
    overall.setSingleShot(true);
    overall.setInterval(static_cast<int>(std::min<qint64>(deadline, std::numeric_limits<int>::max())));
    bool timedOut = false, tooSlow = false, tooLarge = false, writeFailed = false;
    connect(&idle, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    connect(&overall, &QTimer::timeout, reply, [&] {
        tooSlow = true;
        reply->abort();
    });
    qint64 received = 0;
    connect(reply, &QNetworkReply::readyRead, reply, [&] {
        idle.start();
        const QByteArray chunk = reply->readAll();
        // Only the body of a good answer is the file; an error page is not.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && status.toInt() != 200)
            return;
        received += chunk.size();
        if (received > limit) {
            tooLarge = true;
            reply->abort();
            return;
        }
        if (sink.write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 got, qint64 total) {
        idle.start();
        if (On_File_Progress && !shownName.isEmpty())
            On_File_Progress(shownName, got, total > 0 ? total : limit);
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    idle.start();
    overall.start();
    if (!reply->isFinished())
        loop.exec();
    // The loop also ends when the program quits meanwhile.
    if (!reply->isFinished())
        reply->abort();
    idle.stop();
    overall.stop();
    disconnect(auth);
    disconnect(proxyAuth);
    const int http = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    reply_ = nullptr;
    if (stopped_) {
        code = Update_Error;
        detail = QStringLiteral("stopped");
        return false;
    }
    if (tooLarge) {
        code = Incorrect_Source;
        detail = url.fileName() + QStringLiteral(" is larger than announced");
        return false;
    }
    if (writeFailed) {
        code = Update_Error;
        detail = QStringLiteral("cannot write ") + url.fileName();
        return false;
    }
    if (timedOut) {
        code = Access_Error;
        detail = QStringLiteral("no data from the update server for %1 s").arg(Receive_Timeout / 1000);
        return false;
    }
    if (tooSlow) {
        code = Access_Error;
        detail = QStringLiteral("%1 did not arrive within %2 s").arg(url.fileName()).arg(deadline / 1000.0);
        return false;
    }
    if (http == 404 || error == QNetworkReply::ContentNotFoundError) {
        code = Update_Not_Found;
        detail = url.fileName() + QStringLiteral(" not found");
        return false;
    }
    if (error != QNetworkReply::NoError || (http != 0 && http != 200)) {
        code = Access_Error;
        detail = errorText;
        return false;
    }
    return true;
}

bool TWebUpdate::DoVersionCheck()
{
    stopped_ = false;
    updates_.clear();
    // Credentials given earlier are not reused: the settings may have changed.
    net_->clearAccessCache();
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
enum class Node { Missing, File, Folder, Other };

Node Node_Kind(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? Node::Missing : Node::Other;
    if (S_ISREG(st.st_mode))
        return Node::File;
    if (S_ISDIR(st.st_mode))
        return Node::Folder;
    return Node::Other; // a symbolic link, a device, a pipe...
}
} // namespace

bool TWebUpdate::Check_Target(const QString &base, const QString &name, QString &detail) const
{
    // Every folder on the way must be a real folder (or be missing) and the
    // file itself a plain file (or missing): a symbolic link would let the
    // update write outside the program folder, and a folder is not replaced.
    const QStringList parts = name.split(QLatin1Char('/'));
    QString path = base;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += QLatin1Char('/') + parts[i];
        const Node kind = Node_Kind(path);
        const bool last = i == parts.size() - 1;
        if (kind == Node::Missing)
            return true;
        if (kind != (last ? Node::File : Node::Folder)) {
            detail = QStringLiteral("%1 in the program folder is %2; the update does not replace it")
                         .arg(QStringList(parts.mid(0, i + 1)).join(QLatin1Char('/')),
                              kind == Node::Folder ? QStringLiteral("a folder")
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

bool TWebUpdate::Install(const std::vector<std::pair<TUpdate_File, QString>> &files, QTemporaryDir &work,
                         QString &detail)
{
    // Every change is a rename(2) or a new folder inside the program folder
    // (never a copy, which would follow a symbolic link planted meanwhile),
    // and each is undone in reverse order when a later one fails. The old
    // files wait in the private download folder until the last file is in.
    const QString base = QFileInfo(App_Folder).canonicalFilePath();
    const QString backupFolder = work.path();
    std::vector<TUpdate_File> names;
    for (const auto &entry : files)
        names.push_back(entry.first);
    if (!Check_Targets(names, detail))
        return false;
    auto move = [](const QString &from, const QString &to) {
        return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    };
    struct Undo {
        enum Kind { Folder, New_File, Replaced } kind;
        QString path, backup;
    };
    std::vector<Undo> undo;
    auto rollBack = [&] {
        // Each step is tried whatever the others do; a file that cannot be
        // put back stays in the download folder, which is then kept.
        bool all = true;
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
            switch (it->kind) {
            case Undo::Folder: all = QDir().rmdir(it->path) && all; break;
            case Undo::New_File: all = QFile::remove(it->path) && all; break;
            case Undo::Replaced: all = move(it->backup, it->path) && all; break;
            }
        }
        if (!all) {
            work.setAutoRemove(false);
            detail += QStringLiteral("; the old files could not all be put back, they are kept in ") + backupFolder;
        }
    };
    auto fail = [&](const QString &why) {
        detail = why;
        rollBack();
        return false;
    };
    int n = 0;
    for (const auto &[file, local] : files) {
        ++n;
        const QString target = base + QLatin1Char('/') + file.Name;
        // The folders that are missing, one by one from the top.
        const QStringList parts = file.Name.split(QLatin1Char('/'));
        QString folder = base;
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            folder += QLatin1Char('/') + parts[i];
            if (Node_Kind(folder) == Node::Folder)
                continue;
            if (!Change([&] { return QDir().mkdir(folder); }))
                return fail(QStringLiteral("cannot create the folder of ") + file.Name);
            undo.push_back({Undo::Folder, folder, QString()});
        }
        if (Node_Kind(target) == Node::File) {
            QFile::setPermissions(local, QFile::permissions(target));
            const QString backup = backupFolder + QStringLiteral("/old%1").arg(n);
            if (!Change([&] { return move(target, backup); }))
                return fail(QStringLiteral("cannot replace ") + file.Name);
            undo.push_back({Undo::Replaced, target, backup});
        } else {
            undo.push_back({Undo::New_File, target, QString()});
        }
        if (!Change([&] { return move(local, target); })) {
            // The new file is not in place: only the old one goes back.
            if (undo.back().kind == Undo::New_File)
                undo.pop_back();
            return fail(QStringLiteral("cannot replace ") + file.Name);
        }
    }
    for (const Undo &u : undo)
        if (u.kind != Undo::Folder)
            installed_ << u.path;
    return true;
}
