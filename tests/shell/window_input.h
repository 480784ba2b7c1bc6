#pragma once
// Input as the window system hands it on: to a window, which passes keys on
// to its widget with the focus and the pointer to the widget under it; never
// to a widget directly.

#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

inline QWindow *Window_Of(const QWidget *widget)
{
    return widget->window()->windowHandle();
}

inline void Window_Key(QWindow *window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window, key, modifiers);
}

inline void Window_Keys(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// A click at `global`, handed to `window` (the window the window system
// found there).
inline void Window_Click_At(QWindow *window, QPoint global)
{
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(global));
}

// A click on the middle of `widget`, handed to its window.
inline void Window_Click(const QWidget *widget)
{
    Window_Click_At(Window_Of(widget), widget->mapToGlobal(widget->rect().center()));
}
