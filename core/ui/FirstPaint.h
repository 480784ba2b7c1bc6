#pragma once
// Work that waits until a window is on the screen: the first expose of a
// top-level window paints it there and then, so what is queued from that
// expose runs once the window has been painted. Header only: the start-up
// benchmark's minimal window marks its first paint with it too.

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>

// Queues what to run once window has been painted on the screen for the
// first time. Call before the window is shown (the first expose may come
// while it is being shown); nothing runs if the window goes first.
inline void After_First_Paint(QWidget *window, std::function<void()> what)
{
    class TFirst_Paint : public QObject {
    public:
        TFirst_Paint(QWidget *w, std::function<void()> f)
            : QObject(QCoreApplication::instance()), window_(w), what_(std::move(f))
        {
        }
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (!window_) {
                deleteLater();
                return false;
            }
            if (event->type() == QEvent::Expose && watched == window_->windowHandle() &&
                window_->windowHandle()->isExposed()) {
                QCoreApplication::instance()->removeEventFilter(this);
                QTimer::singleShot(0, window_.data(), std::move(what_));
                deleteLater();
            }
            return false;
        }

    private:
        QPointer<QWidget> window_;
        std::function<void()> what_;
    };
    // Watched through the application: the window's native window may not
    // exist yet.
    auto *watcher = new TFirst_Paint(window, std::move(what));
    QCoreApplication::instance()->installEventFilter(watcher);
}
