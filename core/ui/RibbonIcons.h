#pragma once
// The ribbon glyphs, painted here so that every command has a recognisable
// icon, and icons of pictures drawn when first asked for: neither needs an
// image format plugin or the style's icon theme.

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QString>
#include <functional>

// Ribbon glyphs by kind: "new", "open", "save", "saveas", "info", "print",
// "close", "exit", "options", "simulator", "drive", "report", "home", "overview",
// "operations", "helpdoc", "modified", "restore", "find", "export", "email",
// "help", "documentation", "version", "update"; the notes editor's "alignleft",
// "aligncenter", "alignright", "justify", "font", "color", "copy", "cut",
// "paste", "clear".
QIcon Ribbon_Icon(const QString &kind);

// An icon of pictures in the given sizes (pixels, smallest first), each
// drawn by draw(pixels, disabled) when first asked for; withDisabled: there
// are drawn disabled pictures (else the style greys the normal one).
QIcon Drawn_Icon(QList<int> sizes, std::function<QPixmap(int, bool)> draw, bool withDisabled);
