// The minimal Qt main window bench_startup compares the program with: linked
// with Qt Widgets only, shown, and it says so on its output and ends once its
// window has been painted, as the program does under K9_END_WHEN_SHOWN.
#include "FirstPaint.h"

#include <QApplication>
#include <QMainWindow>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.resize(800, 600);
    w.show();
    After_First_Paint(&w, [] {
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
