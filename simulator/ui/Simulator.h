#pragma once
// The programming simulator window "Simulator": the digital operator, the
// trend chart, the monitor gauges and the help links on its main pages, the
// motor and the fault and alarm simulation below them, and the drive's
// control panel (main power, safety inputs, analog inputs, pulse input and
// the digital inputs) on the right. The window holds no drive logic: its
// controls set the panel inputs of the simulation state and call the model
// (TSimulator, TOperator); after each tick it shows the state.
//
// One instance, SimForm2, is created when the simulator is first opened and
// shown modally by the main window while a project is open.

#include "Operator.h"
#include "SimModel.h"
#include "SimPanel.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TSimForm2;
}
class OperatorPanel;
class QLCDNumber;
class QLabel;
class TAnalogGauge;
class TRockerSwitch;
class TTrendChart;

class TSimForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TSimForm2(QWidget *parent = nullptr);
    ~TSimForm2() override;

    std::unique_ptr<Ui::TSimForm2> ui;
    TSimulator Sim;
    std::unique_ptr<TOperator> Op;
    OperatorPanel *Keypad = nullptr;
    TTrendChart *OSC1 = nullptr;
    TRockerSwitch *MainPower = nullptr;

    // Read by the main window: the edit run lock, and the fields it resets
    // when a project closes.
    bool DriveRunning() const;
    bool &FirstShow();
    int32_t &InitMode();
    // The main power switch changed (or the main window switched it off).
    void MainPowerChange();
    // A project closed: main power off, the information window due again at
    // the next show, two-wire initialization.
    void Project_Closed();

    // ---- the graphic pages (called by the tick)
    void UpdateTrender();
    void UpdateMonitorPanel();
    void TIMEBASEChange();
    TMonitorPanelModel Monitor_Panel;

    // Shows the simulation state on the window's instruments (after each tick).
    void Show_State();

    // Groups_Built: the Programming letter list is built at the next show.
    bool Groups_Built = false;

    // ---- timers of the window
    QTimer InfoTimer;  // 250 ms after a show: the information window
    QTimer StopLedSeq; // never started; toggles the STOP LED

    // ---- menu and help
    void HelpClick();
    void SimInfoClick();
    // Opens a manual of the program folder (file name) in the desktop's viewer.
    void PDFClick(const QString &fileName);

    // The manuals of the help page, by role.
    static const QString Quick_Start_File;
    static const QString Cheat_Sheet_Open_File;
    static const QString Cheat_Sheet_Closed_File;
    static const QString Brochure_File;

    // The window's help topic (F1, "Help contents" and the help page's
    // links); the help commands are greyed while the program has no help.
    static const QString Help_Topic;
    // Plain message boxes of the window; tests replace them.
    enum class Message_Kind { Information, Error };
    static std::function<void(QWidget *, Message_Kind, const QString &)> Message;
    // The desktop's opener for manuals; tests replace it.
    static std::function<bool(const QUrl &)> Open_Url;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void InfoTimerTimer();
    void Connect_Panel();
    void Fill_Fault_Lists();
    void Show_Power_Labels();
    void Show_Gauge(int gauge, const Gauge_Reading &reading);
    // The graphic pages draw only while shown: the tick keeps what is due on
    // them, and a page that comes into view shows it at once.
    void Show_Due_Gauges();
    void Show_Trend_Readings();
    void Catch_Up_Shown_Pages();
    std::array<Gauge_Reading, TMonitorPanelModel::Gauges> gaugeDue_{};
    std::array<bool, TMonitorPanelModel::Gauges> gaugeShowDue_{};
    std::array<Trend_Reading, TTrendModel::Channels> trendDue_{};
    bool trendShowDue_ = false;
    TAnalogGauge *Gauge(int n) const;
    QLCDNumber *Gauge_Display(int n) const;
    QLabel *Gauge_Unit(int n) const;
    // The text each display of Show_State shows (none before the first).
    enum class Display { FREF, FOUT, IOUT, TRQ, FM, AM, MP, RPM, Count };
    std::array<std::optional<QString>, static_cast<size_t>(Display::Count)> displayText_;
    qint64 lastChartDraw_ = 0;
    qint64 lastFanStep_ = 0;
    bool shown_ = false;
};

extern TSimForm2 *SimForm2;
