#pragma once
// The automatic update's control file and its checks.
//
// The control file is an INI text on the update server, signed with Ed25519
// (the raw 64-byte signature in a file of the same name followed by ".sig"):
//
//     [Update]
//     Version=1.1.0.3
//     [Files]
//     File1=k9300sim          ; path inside the program folder
//     Size1=27384936          ; bytes
//     SHA256_1=<64 hex digits>
//     [WhatsNew]
//     free text, taken line by line
//     [License]
//     free text, taken line by line
//
// Files are downloaded from the control file's folder on the server by the
// same relative path.

#include <QByteArray>
#include <QString>
#include <vector>

struct TUpdate_File {
    QString Name;       // relative path inside the program folder
    qint64 Size = 0;
    QByteArray Sha256;  // 32 bytes
};

struct TUpdate_Control {
    QString Version;
    QString Whats_New;
    QString License;
    std::vector<TUpdate_File> Files;
};

// Reads a control file; false with a reason when it is malformed (no
// version, a file entry without a valid size or hash, an unsafe file name,
// a file named twice or used as the folder of another).
bool Parse_Update_Control(const QByteArray &text, TUpdate_Control &out, QString &error);

// Compares dotted version numbers ("1.1.0.10" > "1.1.0.9"); missing parts
// count as 0. A part that is no number compares as 0.
int Compare_Versions(const QString &a, const QString &b);

// A file name the update may write: relative, "/"-separated, no "." or ".."
// part, no empty part, no backslash or control character.
bool Safe_Update_Name(const QString &name);

// Checks a detached Ed25519 signature of data against a raw 32-byte public key.
bool Verify_Ed25519(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKey);
