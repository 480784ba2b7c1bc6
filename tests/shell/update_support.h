#pragma once
// The update tests' peers: a real HTTP server (tests/fixtures/update_server.py)
// on 127.0.0.1 at a port it picks itself, serving a folder in which the test
// publishes signed control files made with a key generated for the test.

#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <map>
#include <openssl/evp.h>

class Test_Update_Server {
public:
    QTemporaryDir Root;
    QString Log_File;
    int Port = 0;

    explicit Test_Update_Server(const QStringList &options = {})
    {
        Log_File = Root.path() + "/requests.log";
        QStringList args{Test_Source_Dir() + "/tests/fixtures/update_server.py", Root.path() + "/www", "--log", Log_File};
        args += options;
        QDir().mkpath(Root.path() + "/www");
        process_.start("/usr/bin/python3", args);
        // The port is the first line the script prints; if nothing arrives within Test_Wait_Ms,
        // Port stays 0 and every URL names port 0.
        if (process_.waitForReadyRead(Test_Wait_Ms))
            Port = process_.readLine().trimmed().toInt();
    }
    ~Test_Update_Server()
    {
        // Members are destroyed only after this body runs, so the server is killed and reaped
        // before the temporary folder it serves is removed.
        process_.kill();
        process_.waitForFinished(5000);
    }
    Test_Update_Server(const Test_Update_Server &) = delete;
    Test_Update_Server &operator=(const Test_Update_Server &) = delete;

    QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(Port); }
    QString Folder() const { return Root.path() + "/www/update/KTR/K9300SIM"; }
    QString Control_Url(const QString &name = "K9300SIM.INF") const { return Base() + "/update/KTR/K9300SIM/" + name; }
    QStringList Requests() const
    {
        QFile f(Log_File);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Each non-empty log line is one request; a log that does not exist yet gives an empty
        // list.
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void Put(const QString &name, const QByteArray &data) const
    {
        const QString path = Folder() + "/" + name;
        // Parent folders are created first, so a name containing slashes lands in nested folders
        // below Folder().
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(data);
    }

private:
    QProcess process_;
};

// An Ed25519 key pair made for one test.
class Test_Key {
public:
    Test_Key()
    {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key_);
        EVP_PKEY_CTX_free(ctx);
    }
    ~Test_Key() { EVP_PKEY_free(key_); }
    Test_Key(const Test_Key &) = delete;
    Test_Key &operator=(const Test_Key &) = delete;

    QByteArray Public() const
    {
        // Ed25519 public keys are always 32 raw bytes; len is passed in as the buffer size and set
        // to the length written.
        QByteArray raw(32, 0);
        size_t len = 32;
        EVP_PKEY_get_raw_public_key(key_, reinterpret_cast<unsigned char *>(raw.data()), &len);
        return raw;
    }
    QByteArray Sign(const QByteArray &data) const
    {
        QByteArray sig(64, 0);
        size_t len = 64;
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        // Ed25519 signs the whole message without a separate digest, so the digest type is null
        // and signing is one-shot (the signature is 64 bytes).
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key_);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &len,
                       reinterpret_cast<const unsigned char *>(data.constData()), static_cast<size_t>(data.size()));
        EVP_MD_CTX_free(ctx);
        return sig;
    }

private:
    EVP_PKEY *key_ = nullptr;
};

// One published update: the control file (signed with key), and the files.
struct Test_Update {
    QString Version = "9.0.0.1";
    std::vector<std::pair<QString, QByteArray>> Files; // name, content as served
    QString Whats_New = "New in 9.0:\nFaster start.";
    QString License = "Use at your own risk.";
    // Lets a test announce a size and hash that differ from the bytes served, e.g. to make a
    // download fail its check.
    std::map<QString, QByteArray> Announced_Content; // a file announced with other content

    QByteArray Control() const
    {
        QByteArray text = "[Update]\nVersion=" + Version.toUtf8() + "\n\n[Files]\n";
        int n = 0;
        for (const auto &[name, content] : Files) {
            ++n;
            const auto other = Announced_Content.find(name);
            // Example: serving "abc" for a file announced as "abcd" writes Size1=4 and the hash of
            // "abcd", while the server still returns "abc".
            const QByteArray &announced = other == Announced_Content.end() ? content : other->second;
            text += QStringLiteral("File%1=%2\nSize%1=%3\nSHA256_%1=%4\n")
                        .arg(n)
                        .arg(name)
                        .arg(announced.size())
                        .arg(QString::fromLatin1(QCryptographicHash::hash(announced, QCryptographicHash::Sha256).toHex()))
                        .toUtf8();
        }
        // An empty text omits its whole section.
        if (!Whats_New.isEmpty())
            text += "\n[WhatsNew]\n" + Whats_New.toUtf8() + "\n";
        if (!License.isEmpty())
            text += "\n[License]\n" + License.toUtf8() + "\n";
        return text;
    }
    void Publish(const Test_Update_Server &server, const Test_Key &key, const QString &name = "K9300SIM.INF") const
    {
        const QByteArray control = Control();
        server.Put(name, control);
        // The signature covers exactly the control bytes published and is stored beside them as
        // name + ".sig".
        server.Put(name + ".sig", key.Sign(control));
        for (const auto &[file, content] : Files)
            server.Put(file, content);
    }
};

inline QByteArray Read_File(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as the bytes "<missing>", so it never equals empty
    // content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void Write_File(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}
