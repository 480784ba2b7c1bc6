// The minimal Qt main window bench_startup compares the program with: linked
// with Qt Widgets only, shown, and it marks its first paint and its idle as
// the program does (K9_END_WHEN_SHOWN, K9_END_WHEN_IDLE).
#include "FirstPaint.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.resize(800, 600);
    w.show();
    Mark_Start_Up_For_Benchmark(&w);
    return app.exec();
}
