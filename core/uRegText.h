#pragma once
// The text of the settings file, in the INI layout of Qt's own settings:
// "[section]" lines, keys whose groups are separated by "\" with other
// characters as %XX, values escaped as C strings and quoted where they hold
// ";", "," or "=". The program reads and writes it itself so that a line that
// is no setting costs only itself (Qt's reader takes the lines after a quote
// left open or a backslash at a line's end into that line, and says nothing),
// and so that what it writes it reads back whole.

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <QVariant>

struct TSettings_Read {
    // By key, groups separated by "/" and none empty, as the program's calls
    // spell them; a text as a string, a list as a string list.
    QMap<QString, QVariant> Values;
    // Lines that are no setting, skipped: a quote left open, a backslash at
    // the end, no "=", a section without its "]", a key that is empty.
    int Lines_Not_Read = 0;
};

TSettings_Read Read_Settings_Text(QByteArrayView text);

// The text of a file holding these settings; Qt's reader and
// Read_Settings_Text read it back as they are.
QByteArray Settings_Text(const QMap<QString, QVariant> &values);
