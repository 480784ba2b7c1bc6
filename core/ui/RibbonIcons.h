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

// A glyph's picture of pixels x pixels (drawn at a pixel ratio of 2), greyed
// when disabled: the size most screens show was drawn ahead by the build and
// is read from the program (all but the lettered font and color), the rest is
// drawn here.
QPixmap Ribbon_Glyph(const QString &kind, int pixels, bool disabled);
// The glyph drawn, as the build draws it ahead.
QPixmap Draw_Ribbon_Glyph(const QString &kind, int pixels, bool disabled);
// The size the build draws ahead, and the resource that holds it.
constexpr int Ribbon_Glyph_Ahead = 32;
QString Ribbon_Glyph_Resource(const QString &kind, int pixels, bool disabled);

// An icon of pictures in the given sizes (pixels, smallest first), each
// drawn by draw(pixels, disabled) when first asked for; withDisabled: there
// are drawn disabled pictures (else the style greys the normal one).
QIcon Drawn_Icon(QList<int> sizes, std::function<QPixmap(int, bool)> draw, bool withDisabled);
