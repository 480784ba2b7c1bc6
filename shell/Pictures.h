#pragma once
// The program's own pictures: the drawn SVG pictures compiled into the shell
// (application icon, splash, welcome background, message icon) and the ribbon
// glyphs, painted here so that every command has a recognisable icon.

#include <QIcon>
#include <QPixmap>
#include <QString>

// Registers the shell's compiled pictures; safe to call more than once.
void Init_Shell_Resources();

QIcon Application_Icon();
// One of the drawn pictures (":/shell/<name>.svg") at the given size, for a
// screen of the given pixel ratio.
QPixmap Shell_Picture(const QString &name, const QSize &size, qreal dpr = 1.0);

// Ribbon glyphs by kind: "new", "open", "save", "saveas", "info", "print",
// "close", "exit", "options", "simulator", "drive", "report", "home", "overview",
// "operations", "helpdoc", "modified", "restore", "find", "export", "email",
// "help", "documentation", "version", "update"; the notes editor's "alignleft",
// "aligncenter", "alignright", "justify", "font", "color", "copy", "cut",
// "paste", "clear".
QIcon Ribbon_Icon(const QString &kind);
