#pragma once
// Work that waits until a window is on the screen: the first expose of a
// top-level window paints it there and then, so what is queued from that
// expose runs once the window has been painted. Header only: the start-up
// benchmark's minimal window marks its first paint with it too.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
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

// Work done beside the message loop that reports back through it, counted
// by whoever starts it (the spelling of notes shown at start-up: the answers
// come once the dictionary has been read). The idle waits for it.
inline int &Work_Under_Way()
{
    static int n = 0;
    return n;
}

// Runs what once the event loop has nothing left to do: no work under way,
// and a pass through what is queued delivers nothing besides this check
// (timers due later, a server's answer still on its way, are not queued
// work).
inline void When_Idle(std::function<void()> what)
{
    class TIdle_Check : public QObject {
    public:
        explicit TIdle_Check(std::function<void()> f) : QObject(QCoreApplication::instance()), what_(std::move(f))
        {
            QCoreApplication::instance()->installEventFilter(this);
            Next_Pass();
        }
        bool eventFilter(QObject *watched, QEvent *) override
        {
            if (watched != this)
                ++delivered_;
            return false;
        }

    private:
        void Next_Pass(int ms = 0)
        {
            delivered_ = 0;
            QTimer::singleShot(ms, this, [this] {
                // Looked at again every millisecond while the work is done
                // elsewhere, not spun for.
                if (Work_Under_Way() > 0) {
                    Next_Pass(1);
                    return;
                }
                if (delivered_ > 0) {
                    Next_Pass();
                    return;
                }
                QCoreApplication::instance()->removeEventFilter(this);
                what_();
                deleteLater();
            });
        }
        std::function<void()> what_;
        long delivered_ = 0;
    };
    new TIdle_Check(std::move(what));
}

// The start-up measurement of bench_startup: the program says "shown" on its
// output once window has been painted and ends (K9_END_WHEN_SHOWN), or goes
// on until its start-up has nothing left to do, says "idle <resident KiB>"
// and ends then (K9_END_WHEN_IDLE). Nothing without either.
inline void Mark_Start_Up_For_Benchmark(QWidget *window)
{
    const bool idle = qEnvironmentVariableIsSet("K9_END_WHEN_IDLE");
    if (!idle && !qEnvironmentVariableIsSet("K9_END_WHEN_SHOWN"))
        return;
    After_First_Paint(window, [idle] {
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
        if (!idle) {
            QCoreApplication::exit(0);
            return;
        }
        When_Idle([] {
            long kib = -1;
            QFile status(QStringLiteral("/proc/self/status"));
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray &line : status.readAll().split('\n'))
                    if (line.startsWith("VmRSS:"))
                        kib = line.mid(6).trimmed().split(' ').value(0).toLong();
            std::printf("idle %ld\n", kib);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    });
}
