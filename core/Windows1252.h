#pragma once
// Windows-1252 text codec (Qt 6.4 has none): the project file and the notes
// written by the Windows program use the Windows "ANSI" code page. Bytes 0x81,
// 0x8D, 0x8F, 0x90 and 0x9D, undefined in the code page, map to the C1
// controls of the same number as Windows maps them; characters the code page
// cannot hold become "?".

#include <QByteArray>
#include <QChar>
#include <QString>

QString Decode_Windows1252(const QByteArray &bytes);
QByteArray Encode_Windows1252(const QString &text);

// One character of the code page; every byte has one.
QChar Windows1252_Char(unsigned char byte);
// The byte of one character, or -1 when the code page cannot hold it.
int Windows1252_Byte(QChar c);
