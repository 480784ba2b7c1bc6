/*
 * Hands out the registered status window, or a module-level headless one while none is registered,
 * so core code always has a window to drive.
 */
#include "StatusProgress.h"

#include <QCoreApplication>

namespace {
THeadlessStatus g_headless;
IStatusWindow *g_window = nullptr;
} // namespace

IStatusWindow &Status_Window()
{
    return g_window ? *g_window : g_headless;
}

void Set_Status_Window(IStatusWindow *window)
{
    g_window = window;
}

void Process_Messages()
{
    // Without an application object there is no event loop, so nothing runs.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}
