#pragma once
// Reads the rich text (RTF) of the program's information files into HTML for
// the program's text windows: paragraphs, line breaks, tabs, bold, italic,
// underline, font sizes and the characters of the Windows-1252 code page and
// Unicode. Tables of fonts, colours and styles, pictures and other groups that
// carry no text are skipped.

#include <QByteArray>
#include <QString>

// False when the data is no RTF (it must begin with "{\rtf") or its groups
// do not close.
bool Rtf_To_Html(const QByteArray &rtf, QString &html);
