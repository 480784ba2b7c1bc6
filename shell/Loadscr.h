#pragma once
// The loading screen: a borderless picture shown while the drive database
// opens at start-up; freed when the main window is first shown.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class TLOADING : public QWidget {
    Q_OBJECT

public:
    // args: the program's own command-line arguments 1..n.
    explicit TLOADING(const QStringList &args, QWidget *parent = nullptr);

    // First activation: repaint, let pending messages run once, then open the
    // drive database. Runs once; later calls do nothing.
    void FormActivate();
    std::function<bool()> Open_Database;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool Activated = false;
};

// The first copy's own command line, joined with one blank, and whether it
// names an existing file; the main window opens that file after start-up.
extern QString Startup_File;
extern bool Startup_File_Exists;

extern TLOADING *LOADING;
// Hides and frees the loading screen (the main window's first showing).
void Free_Loading_Screen();
