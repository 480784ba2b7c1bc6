#pragma once
// The look of every window of the program, set once at start-up: the Fusion
// style in the program's light blue palette, with focus marks where Fusion
// draws none and scroll bar handles drawn darker than their grooves.

#include <QPalette>

class QApplication;
class QStyle;

// A new instance of the program's style (the caller owns it).
QStyle *Create_Program_Style();
// The program's palette over the standard palette of style.
QPalette Program_Palette(const QStyle *style);
// Style and palette for the whole application.
void Apply_Program_Look(QApplication &app);
