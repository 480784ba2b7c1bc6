#pragma once
// The program's own pictures: the drawn SVG pictures compiled into the shell
// (application icon, splash, welcome background, message icon); the ribbon
// glyphs come from RibbonIcons.h.

#include "RibbonIcons.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

// Registers the shell's compiled pictures; safe to call more than once.
void Init_Shell_Resources();

QIcon Application_Icon();
// One of the drawn pictures (":/shell/<name>.svg") at the given size, for a
// screen of the given pixel ratio.
QPixmap Shell_Picture(const QString &name, const QSize &size, qreal dpr = 1.0);
