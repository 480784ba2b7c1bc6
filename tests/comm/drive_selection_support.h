#pragma once
// Answers the modal drive selection dialog: runs an action on it once it is
// shown, from a polling timer, because the dialog's own event loop runs it.

#include "Serial.h"
#include "link_setups.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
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

// "Connect to Drive / Go Online" through the program's windows: the link
// dialog of project drive `slot` is pointed at the serial device `port` (no
// transmission delay, the tests' response delay) and its scan-and-go-online
// button pressed. Returns the dialog's result.
inline int Go_Online_Serial(TDrive_Select_Serial_Setup *dialog, const std::function<int()> &open, const QString &port)
{
    Dialog_Answer answer;
    answer.When_Shown(dialog, [port](TDrive_Select_Serial_Setup &d) {
        d.SER1->click();
        d.Comport_Selection->setCurrentText(port);
        d.findChild<QLineEdit *>(QStringLiteral("Transmission_Delay_Comm"))->setText(QStringLiteral("0"));
        d.findChild<QLineEdit *>(QStringLiteral("Response_Delay_Comm"))
            ->setText(QString::number(Test_Response_Delay_Ms));
        d.ScanDrive->click();
    });
    return open();
}
