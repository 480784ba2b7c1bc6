#include "Loadscr.h"

#include "Pictures.h"
#include "StatusProgress.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

QString Startup_File;
bool Startup_File_Exists = false;
TLOADING *LOADING = nullptr;

TLOADING::TLOADING(const QStringList &args, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("LOADING"));
    setFixedSize(588, 275);
    setAttribute(Qt::WA_OpaquePaintEvent);
    Startup_File_Exists = false;
    if (!args.isEmpty()) {
        Startup_File = args.join(QLatin1Char(' '));
        Startup_File_Exists = QFileInfo(Startup_File).isFile();
    }
    // Centred on the screen the program starts on.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
}

void TLOADING::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The picture covers the screen; white shows only through a picture
    // that is not opaque (one that could not be read).
    const QPixmap picture = Shell_Picture(QStringLiteral("splash"), size());
    if (picture.hasAlphaChannel())
        p.fillRect(rect(), Qt::white);
    p.drawPixmap(0, 0, picture);
}

void TLOADING::FormActivate()
{
    if (Activated)
        return;
    Activated = true;
    repaint();
    Process_Messages();
    // The result is read through Database_Open by the main window.
    if (Open_Database)
        Open_Database();
}

void Free_Loading_Screen()
{
    if (LOADING) {
        LOADING->hide();
        delete LOADING;
        LOADING = nullptr;
    }
}
