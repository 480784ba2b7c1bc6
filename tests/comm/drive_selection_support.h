#pragma once
// Answers the modal drive selection dialog: runs an action on it once it is
// shown, from a polling timer, because the dialog's own event loop runs it.

#include "Serial.h"

#include <QTimer>
#include <functional>
#include <memory>

class Dialog_Answer {
public:
    // Runs `act` on `dialog` the next time it is visible.
    void When_Shown(TDrive_Select_Serial_Setup *dialog, std::function<void(TDrive_Select_Serial_Setup &)> act)
    {
        poll = std::make_unique<QTimer>();
        poll->setInterval(5);
        QTimer *timer = poll.get();
        QObject::connect(timer, &QTimer::timeout, [this, timer, dialog, act] {
            if (!dialog->isVisible())
                return;
            timer->stop();
            ++Shown;
            act(*dialog);
        });
        poll->start();
    }
    int Shown = 0;

private:
    std::unique_ptr<QTimer> poll;
};
