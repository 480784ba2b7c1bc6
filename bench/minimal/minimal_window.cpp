// The minimal Qt main window bench_startup compares the program with: linked
// with Qt Widgets only, shown, and it says so on its output and ends once its
// window is up, as the program does under K9_END_WHEN_SHOWN.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.resize(800, 600);
    w.show();
    QTimer::singleShot(0, &app, [] {
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
