/*
 * Runs the simulator window: control signals write the inputs into the shared state S(), the model
 * Sim and the operator model Op compute from it, and the window draws the result. Show_State
 * redraws the displays, LEDs and status texts on each control-loop tick and on each keypad
 * indicator change. Sim calls back into UpdateMonitorPanel and UpdateTrender, which store readings
 * as due and draw them only while their page is visible. Catch_Up_Shown_Pages draws what is
 * pending when a page or the window shows. Show and hide events start and stop every model timer,
 * and the first show builds the parameter letters and fault tables.
 */
#include "Simulator.h"

#include "ui_TSimForm2.h"

#include "Helpers.h"
#include "Instruments.h"
#include "OperatorPanel.h"
#include "PSetup.h"
#include "PdfViewer.h"
#include "RibbonIcons.h"
#include "SimFaults.h"
#include "SimInfo.h"
#include "SimState.h"
#include "TrendChart.h"
#include "MessageBoxes.h"
#include "WindowConventions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QShowEvent>
#include <QStyle>
#include <QUrl>
#include <cmath>

TSimForm2 *SimForm2 = nullptr;

const QString TSimForm2::Quick_Start_File = QStringLiteral("K9300_QuickStart.pdf");
const QString TSimForm2::Cheat_Sheet_Open_File = QStringLiteral("K9300_CheatSheet_OpenLoop.pdf");
const QString TSimForm2::Cheat_Sheet_Closed_File = QStringLiteral("K9300_CheatSheet_ClosedLoop.pdf");
const QString TSimForm2::Brochure_File = QStringLiteral("K9300_Brochure.pdf");

const QString TSimForm2::Help_Topic = QStringLiteral("Welcome");

// Error maps to the critical icon and every other kind to the information icon; being a static
// std::function, all messages of the window pass through this one replaceable hook.
std::function<void(QWidget *, TSimForm2::Message_Kind, const QString &)> TSimForm2::Message =
    [](QWidget *parent, Message_Kind kind, const QString &text) {
        const QMessageBox::Icon icon = kind == Message_Kind::Error ? QMessageBox::Critical : QMessageBox::Information;
        Show_Message_Box(parent, icon, Message_Box_Caption(icon), text, QMessageBox::Ok);
    };

// Returns the desktop's result; PDFClick calls it only when it is set.
std::function<bool(const QUrl &)> TSimForm2::Open_Url = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

namespace {

qint64 Now_Ms()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// This helper and the two below compare before setting, so the per-tick refresh does not re-apply
// an unchanged style sheet, text or tooltip.
void Set_Label_Colour(QLabel *label, const QColor &c)
{
    const QString sheet = QStringLiteral("color: %1;").arg(c.name());
    if (label->styleSheet() != sheet)
        label->setStyleSheet(sheet);
}

void Set_Text(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

void Set_Tip(QWidget *w, const QString &tip)
{
    if (w->toolTip() != tip)
        w->setToolTip(tip);
}

} // namespace

TSimForm2::TSimForm2(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TSimForm2>())
{
    ui->setupUi(this);
    Set_Fixed_Dialog(this, QStringLiteral("Simulator"), TTitleButtons::Close, QSize(1003, 723));
    // The keypad picture has an ESC key of its own: the keyboard's Escape
    // must not close the window under a trainee's hands.
    Set_Escape_Ignored(this);
    setObjectName(QStringLiteral("SimForm2"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    setFont(f);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Op must exist before the panel that keeps its pointer and before FormCreate's Show_State
    // reads Op's fields.
    Op = std::make_unique<TOperator>(Sim);
    Keypad = new OperatorPanel(Op.get(), ui->Panel1);
    Keypad->setObjectName(QStringLiteral("Image1"));
    Keypad->setGeometry(0, 0, OperatorPanel::PanelWidth, OperatorPanel::PanelHeight);
    OSC1 = ui->OSC1;
    MainPower = ui->MainPower;

    // The window shows the state after each pass of the tick; the tick itself
    // is the model's.
    Sim.UpdateMonitorPanel = [this] { UpdateMonitorPanel(); };
    Sim.UpdateTrender = [this] { UpdateTrender(); };
    // Together with the next line, Show_State runs after each tick and after each keypad indicator
    // change.
    connect(&Sim.ControlLoopTimer, &TSimTimer::Timer, this, &TSimForm2::Show_State);
    connect(Op.get(), &TOperator::indicatorsChanged, this, &TSimForm2::Show_State);
    // Lets the operator model run pending events of the application.
    Op->ProcessMessages = [] { QCoreApplication::processEvents(); };

    InfoTimer.setInterval(250);
    connect(&InfoTimer, &QTimer::timeout, this, &TSimForm2::InfoTimerTimer);
    StopLedSeq.setInterval(250);
    // Toggling every 250 ms makes the STOP LED blink with a 500 ms period.
    connect(&StopLedSeq, &QTimer::timeout, this, [this] { Op->STOPLED = !Op->STOPLED; });

    Connect_Panel();
    FormCreate();
}

TSimForm2::~TSimForm2()
{
    // The model's callbacks capture this window, so they are cleared before it goes.
    Sim.UpdateMonitorPanel = nullptr;
    Sim.UpdateTrender = nullptr;
    if (SimForm2 == this)
        SimForm2 = nullptr;
}

bool TSimForm2::DriveRunning() const
{
    // This accessor and the two below read S(); FirstShow and InitMode return references so
    // callers can write the state.
    return S().DriveRunning;
}

bool &TSimForm2::FirstShow()
{
    return S().FirstShow;
}

int32_t &TSimForm2::InitMode()
{
    return S().InitMode;
}

// ---------------------------------------------------------------------------
// Creation, show, close

void TSimForm2::Connect_Panel()
{
    // Menu.
    connect(ui->dxBarButton9, &QAction::triggered, this, &QDialog::close);
    connect(ui->Help, &QAction::triggered, this, &TSimForm2::HelpClick);
    connect(ui->SimInfo, &QAction::triggered, this, &TSimForm2::SimInfoClick);
    Set_Help_Topic(this, Help_Topic);
    connect(ui->OvcURL2, &QLabel::linkActivated, this, &TSimForm2::SimInfoClick);

    // Help page.
    connect(ui->URL1, &QLabel::linkActivated, this, [this] { PDFClick(Quick_Start_File); });
    connect(ui->URL2, &QLabel::linkActivated, this, [this] { PDFClick(Cheat_Sheet_Open_File); });
    connect(ui->URL3, &QLabel::linkActivated, this, [this] { PDFClick(Cheat_Sheet_Closed_File); });
    connect(ui->URL4, &QLabel::linkActivated, this, [this] { PDFClick(Brochure_File); });
    connect(ui->URL5, &QLabel::linkActivated, this, &TSimForm2::HelpClick);
    connect(ui->Image20, &QToolButton::clicked, this, &TSimForm2::HelpClick);
    // The links are reached and opened from the keyboard too.
    for (QLabel *link : {ui->OvcURL2, ui->URL1, ui->URL2, ui->URL3, ui->URL4, ui->URL5})
        Set_Link_Keys(link);
    // Drawn as the ribbon's are: the style's standard icons would load every
    // image format plugin for two pictures.
    const QIcon doc = Ribbon_Icon(QStringLiteral("documentation"));
    for (QLabel *l : {ui->URL1_Image, ui->URL2_Image, ui->URL3_Image, ui->URL4_Image})
        l->setPixmap(doc.pixmap(40, 40));
    ui->Image20->setIcon(Ribbon_Icon(QStringLiteral("help")));
    ui->Image20->setIconSize(QSize(40, 40));
    ui->Image20->setAutoRaise(true);

    // Control panel.
    MainPower->Set_On_Colour(QColor(220, 40, 30));
    connect(MainPower, &TRockerSwitch::toggled, this, [this](bool on) {
        S().MainPower = on;
        MainPowerChange();
    });
    // The safety switches start at the state's values before their connects are made.
    ui->QUELLGATE_EXT->Set_Active(S().Safety_Input.Get(1));
    ui->QUELLGATE_EXT2->Set_Active(S().Safety_Input.Get(2));
    connect(ui->QUELLGATE_EXT, &TRockerSwitch::toggled, this, [](bool on) { S().Safety_Input.Put(1, on); });
    connect(ui->QUELLGATE_EXT2, &TRockerSwitch::toggled, this, [](bool on) { S().Safety_Input.Put(2, on); });
    const TRockerSwitch *switches[] = {ui->SW1, ui->SW2, ui->SW3, ui->SW4, ui->SW5, ui->SW6, ui->SW7, ui->SW8};
    // The state's Put is 1-based while the widget array is 0-based, hence n - 1.
    for (int n = 1; n <= 8; ++n)
        connect(switches[n - 1], &TRockerSwitch::toggled, this, [n](bool on) { S().Switch.Put(n, on); });
    TKnob *knobs[] = {ui->A1POT, ui->A2POT, ui->A3POT};
    for (int n = 1; n <= 3; ++n) {
        knobs[n - 1]->Setup(0, 10.0, 0.005, QStringLiteral("V"), 2);
        knobs[n - 1]->Set_Caption(QStringLiteral("A%1").arg(n));
        knobs[n - 1]->setToolTip(QStringLiteral("Analog input A%1 (0 to 10 V)").arg(n));
        connect(knobs[n - 1], &TKnob::positionChanged, this, [n](double v) { S().Analog_Knob.Put(n, v); });
    }
    connect(ui->RPINPUT, &QSlider::valueChanged, this, [this](int v) {
        S().Pulse_Slider = v;
        ui->RPValue->setText(QStringLiteral("%1 %").arg(v));
    });
    ui->MotorCurrent->Setup(0, 100, 1, QStringLiteral("%"), 0);
    ui->MotorCurrent->Set_Caption(QStringLiteral("Load Current"));
    ui->MotorTorque->Setup(0, 100, 1, QStringLiteral("%"), 0);
    ui->MotorTorque->Set_Caption(QStringLiteral("Load Torque"));
    connect(ui->MotorCurrent, &TKnob::positionChanged, this, [](double v) { S().Motor_Current_Knob = v; });
    connect(ui->MotorTorque, &TKnob::positionChanged, this, [](double v) { S().Motor_Torque_Knob = v; });

    // Simulate buttons: with main power off the model answers with the text to show.
    const auto tell = [this](const QString &text) {
        if (!text.isEmpty())
            Message(this, Message_Kind::Information, text);
    };
    connect(ui->FaultButton, &QPushButton::clicked, this,
            [this, tell] { tell(Sim.FaultButtonClick(ui->Fault_List->currentIndex() + 1)); });
    connect(ui->AutotuneButton, &QPushButton::clicked, this,
            [this, tell] { tell(Sim.AutotuneButtonClick(ui->Autotune_Fault->currentIndex() + 1)); });
    // pressed and released are both connected, so the alarm input follows the button while it is
    // held.
    connect(ui->AlarmButton, &QPushButton::pressed, this,
            [this, tell] { tell(Sim.AlarmButtonDown(ui->Alarm_List->currentIndex() + 1)); });
    connect(ui->AlarmButton, &QPushButton::released, this, [this] { Sim.AlarmButtonUp(); });
    connect(ui->OprAlarmButton, &QPushButton::pressed, this,
            [this, tell] { tell(Sim.OprAlarmButtonDown(ui->Opr_Alarm_List->currentIndex() + 1)); });
    connect(ui->OprAlarmButton, &QPushButton::released, this, [this] { Sim.OprAlarmButtonUp(); });

    // Graphic pages.
    for (int n = 1; n <= TTrendModel::Channels; ++n) {
        QLabel *swatch = findChild<QLabel *>(QStringLiteral("SIGCOLOR%1").arg(n));
        swatch->setAutoFillBackground(true);
        swatch->setStyleSheet(QStringLiteral("background: %1; border: 1px solid #888;")
                                  .arg(TTrendChart::Channel_Colours()[n - 1].name()));
        Setup_Seven_Segment(findChild<QLCDNumber *>(QStringLiteral("V%1_MAIN").arg(n)), 6, QColor(60, 230, 90));
    }
    connect(ui->TIMEBASE, &QComboBox::currentIndexChanged, this, &TSimForm2::TIMEBASEChange);
    // Switching tabs draws the readings that came due while the page was hidden.
    connect(ui->cxPageControl1, &QTabWidget::currentChanged, this, &TSimForm2::Catch_Up_Shown_Pages);
    for (int n = 1; n <= TMonitorPanelModel::Gauges; ++n) {
        Setup_Seven_Segment(Gauge_Display(n), 6, QColor(60, 230, 90));
        Gauge(n)->Set_Caption(QString());
    }
    for (int n = 1; n <= TMonitorPanelModel::Gauges; ++n) {
        QComboBox *sel = findChild<QComboBox *>(QStringLiteral("MON_SIG_V%1").arg(n));
        // Item 0 selects no signal, so the gauge's caption is left empty.
        connect(sel, &QComboBox::currentIndexChanged, this,
                [this, n, sel](int i) { Gauge(n)->Set_Caption(i > 0 ? sel->currentText() : QString()); });
    }

    // Seven-segment displays of the motor page and the outputs.
    for (QLCDNumber *d : {ui->FREF_DSP, ui->FOUT_DSP, ui->IOUT_DSP, ui->TRQ_DSP})
        Setup_Seven_Segment(d, 7);
    Setup_Seven_Segment(ui->RPM, 6, QColor(255, 190, 40));
    for (QLCDNumber *d : {ui->FMOUTPUT, ui->AMOUTPUT, ui->MPOUTPUT})
        Setup_Seven_Segment(d, 6, QColor(255, 190, 40));
    for (TLed *l : {ui->M1M2, ui->M3M4, ui->M5M6, ui->MA, ui->MB}) {
        l->Set_Rectangular(true);
        l->Set_Colour(QColor(255, 170, 0));
    }
    ui->FAULTLED_MAIN->Set_Colour(QColor(230, 30, 30));
    ui->REVLED_MAIN->Set_Colour(QColor(255, 170, 0));
    ui->FAULT_LINE->setStyleSheet(QStringLiteral("color: #d00000;"));
    ui->InfoLabel->setTextFormat(Qt::PlainText);
    ui->StatusLabel->setTextFormat(Qt::PlainText);
    ui->Panel7->setStyleSheet(QStringLiteral("QGroupBox#Panel7 { font-weight: bold; }"));
}

void TSimForm2::FormCreate()
{
    ui->cxPageControl1->setCurrentIndex(0);
    ui->cxPageControl2->setCurrentIndex(0);
    ui->MonSig1->setCurrentIndex(1);
    ui->TIMEBASE->setCurrentIndex(Trend_Span_Default);
    // Called directly because setCurrentIndex emits no change signal when the index is already the
    // default.
    TIMEBASEChange();
    S().FirstShow = true;
    S().InitMode = 2220;
    Monitor_Panel.Panel_Turn = 1;
    ui->FAULT_LINE->hide();
    // Filled again in FormShow after Fill_Fault_Tables.
    Fill_Fault_Lists();
    Show_Power_Labels();
    Show_State();
}

void TSimForm2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // shown_ runs FormShow once per show until a non-spontaneous hide; minimising is spontaneous,
    // so it neither stops the timers nor re-runs FormShow on restore.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    // Runs on every show, restores included, to draw pending readings.
    Catch_Up_Shown_Pages();
}

void TSimForm2::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (shown_ && !event->spontaneous()) {
        shown_ = false;
        FormClose();
    }
}

void TSimForm2::FormShow()
{
    Centre_Window(this, nullptr);
    // 1. The first display cycle redraws everything.
    Op->Reset_Display();
    // 2. The Programming letters, once after start-up and after each power-on.
    if (!Groups_Built) {
        Op->Build_Nav_Letters();
        // The letters are indexed from 1.
        if (!Op->Nav_Letters.Empty()) {
            Op->Nav_Letters.Index = 1;
            Op->Nav_Letter = Op->Nav_Letters.Current();
        } else {
            Message(this, Message_Kind::Information, QStringLiteral("No Parameter groups found"));
            // Closed once the show is over, never from inside it.
            QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        }
        Op->find_modified_parameters();
        Fill_Fault_Tables();
        Fill_Fault_Lists();
        // Set even when no letters were found, so a later show does not retry until power-on
        // clears it.
        Groups_Built = true;
    }
    // The switches name their functions from the settings, power on or off.
    Sim.Read_Terminal_Hints();
    // The help commands need the program's help.
    for (QAction *a : {ui->Help})
        a->setEnabled(static_cast<bool>(Help_Opener));
    ui->URL5->setEnabled(static_cast<bool>(Help_Opener));
    ui->Image20->setEnabled(static_cast<bool>(Help_Opener));
    // 3. The timers of the model and the keypad.
    Sim.ControlLoopTimer.Set_Enabled(true);
    Op->OperatorLedTimer.Set_Enabled(true);
    Sim.DelayTimer.Set_Enabled(true);
    Sim.MonitorTimer.Set_Enabled(true);
    Op->LCD_Blink_Timer.Set_Enabled(true);
    Sim.DCBUSTIMER.Set_Enabled(true);
    // Unlike the timers above, these two start switched off here.
    Sim.AlarmActiveTimer.Set_Enabled(false);
    Op->RunLedSeq.Set_Enabled(false);
    StopLedSeq.stop();
    // 4. The information window at the first show after start-up or a closed project.
    if (PSetup && PSetup->Show_Simulation_Info && S().FirstShow)
        InfoTimer.start();
    // Later shows leave the window closed; Project_Closed sets FirstShow again.
    S().FirstShow = false;
}

void TSimForm2::FormClose()
{
    Sim.ControlLoopTimer.Set_Enabled(false);
    Op->OperatorLedTimer.Set_Enabled(false);
    Sim.DelayTimer.Set_Enabled(false);
    Sim.MonitorTimer.Set_Enabled(false);
    Sim.AlarmActiveTimer.Set_Enabled(false);
    Op->RunLedSeq.Set_Enabled(false);
    StopLedSeq.stop();
    Op->LCD_Blink_Timer.Set_Enabled(false);
    Sim.DCBUSTIMER.Set_Enabled(false);
    InfoTimer.stop();
}

void TSimForm2::InfoTimerTimer()
{
    // Handles pending events first; stopping is what makes the repeating timer fire only once.
    QCoreApplication::processEvents();
    InfoTimer.stop();
    SimInfoClick();
}

// ---------------------------------------------------------------------------
// Main power

void TSimForm2::MainPowerChange()
{
    Op->find_modified_parameters();
    S().DriveRunning = false;
    // Brings the switch in line when the change came from the state, as from Project_Closed.
    if (MainPower->Active() != S().MainPower)
        MainPower->Set_Active(S().MainPower);
    if (S().MainPower) {
        // On power-on the time base is applied before the model's power change, and the trend
        // sample index restarts at 0.
        TIMEBASEChange();
        Sim.MainPowerChange();
        OSC1->Model().Trend_Sample_Index = 0;
        // The letters and tables are rebuilt at the next FormShow, not here.
        Groups_Built = false;
        Fill_Fault_Lists();
    } else {
        Sim.MainPowerChange();
        // Power-off empties the trend chart and redraws it blank.
        OSC1->Model().Clear();
        OSC1->Redraw();
    }
    Op->Reset_Display();
    Show_Power_Labels();
    Show_State();
}

void TSimForm2::Project_Closed()
{
    // Goes through the same power-off path as the switch, then restores the start-up values of
    // FirstShow and InitMode.
    S().MainPower = false;
    MainPowerChange();
    S().FirstShow = true;
    S().InitMode = 2220;
}

void TSimForm2::Show_Power_Labels()
{
    const bool on = S().MainPower;
    Set_Label_Colour(ui->ON_LABEL, on ? QColor(220, 0, 0) : QColor(0, 0, 0));
    Set_Label_Colour(ui->OFF_LABEL, on ? QColor(0, 0, 0) : QColor(220, 0, 0));
}

void TSimForm2::Fill_Fault_Lists()
{
    const auto fill = [](QComboBox *box, const QStringList &items) {
        // The blocker keeps clear and addItems from firing the lists' index handlers; an empty
        // list is left at index -1.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(items.isEmpty() ? -1 : 0);
    };
    fill(ui->Fault_List, S().Fault_Table.Items);
    fill(ui->Alarm_List, S().Alarm_Table.Items);
    fill(ui->Opr_Alarm_List, S().Operator_Error_Table.Items);
    fill(ui->Autotune_Fault, S().Autotune_Error_Table.Items);
}

// ---------------------------------------------------------------------------
// Trend chart and gauges

void TSimForm2::TIMEBASEChange()
{
    OSC1->Model().TIMEBASEChange(ui->TIMEBASE->currentIndex());
    OSC1->Redraw();
}

void TSimForm2::UpdateTrender()
{
    if (!S().MainPower) {
        // Powered off, every channel's reading is reset to its default and still marked due, so
        // the displays are redrawn.
        trendDue_ = {};
        trendShowDue_ = true;
        Show_Trend_Readings();
        return;
    }
    QComboBox *selectors[] = {ui->MonSig1, ui->MonSig2, ui->MonSig3, ui->MonSig4};
    std::array<double, TTrendModel::Channels> percent{};
    for (int c = 0; c < TTrendModel::Channels; ++c) {
        const int item = selectors[c]->currentIndex();
        // Item 0 means no signal and hides the channel.
        OSC1->Set_Channel_Visible(c, item > 0);
        OSC1->Set_Channel_Name(c, selectors[c]->currentText());
        trendDue_[c] = Trend_Signal(item);
        percent[c] = trendDue_[c].Percent;
    }
    // A sample is added on every call, even while the page is hidden.
    OSC1->Model().Add_Sample(percent);
    trendShowDue_ = true;
    // A hidden page draws nothing; its next show draws what is due then.
    if (!OSC1->isVisible())
        return;
    // The picture follows at most every 50 ms; the samples are all kept.
    const qint64 now = Now_Ms();
    // For example, calls at 0, 20, 45 and 60 ms draw at 0 and 60 only; if the clock steps back,
    // now < lastChartDraw_ and the draw happens at once.
    if (now - lastChartDraw_ < 50 && now >= lastChartDraw_)
        return;
    lastChartDraw_ = now;
    OSC1->Redraw();
    Show_Trend_Readings();
}

void TSimForm2::Show_Trend_Readings()
{
    // V1_MAIN's visibility stands for the graphic page being shown.
    if (!trendShowDue_ || !ui->V1_MAIN->isVisible())
        return;
    trendShowDue_ = false;
    QLCDNumber *displays[] = {ui->V1_MAIN, ui->V2_MAIN, ui->V3_MAIN, ui->V4_MAIN};
    QLabel *units[] = {ui->V1_MAIN_Unit, ui->V2_MAIN_Unit, ui->V3_MAIN_Unit, ui->V4_MAIN_Unit};
    const bool powered = S().MainPower;
    for (int c = 0; c < TTrendModel::Channels; ++c) {
        // Unpowered displays show no decimals, and the units keep their last text.
        Show_Seven_Segment(displays[c], trendDue_[c].Value, powered ? trendDue_[c].Decimals : 0);
        if (powered)
            Set_Text(units[c], trendDue_[c].Unit);
    }
}

void TSimForm2::Catch_Up_Shown_Pages()
{
    if (OSC1->isVisible()) {
        // The 50 ms interval counts again from this show.
        lastChartDraw_ = Now_Ms();
        Show_Trend_Readings();
    }
    Show_Due_Gauges();
}

TAnalogGauge *TSimForm2::Gauge(int n) const
{
    // Any n other than 1 or 2 gives the third gauge, and likewise in the two functions below.
    return n == 1 ? ui->L1 : n == 2 ? ui->L2 : ui->L3;
}

QLCDNumber *TSimForm2::Gauge_Display(int n) const
{
    return n == 1 ? ui->V1_M : n == 2 ? ui->V2_M : ui->V3_M;
}

QLabel *TSimForm2::Gauge_Unit(int n) const
{
    return n == 1 ? ui->V1_M_Unit : n == 2 ? ui->V2_M_Unit : ui->V3_M_Unit;
}

void TSimForm2::Show_Gauge(int n, const Gauge_Reading &r)
{
    TAnalogGauge *g = Gauge(n);
    g->Set_Range(r.Minimum, r.Maximum);
    g->Set_Value(r.Value);
    QLCDNumber *display = Gauge_Display(n);
    if (r.Keep_Display) {
        // The display keeps its decimals; only the value follows the gauge.
        Show_Seven_Segment(display, g->Value(), display->property("decimals").toInt());
        return;
    }
    // Stored for a later Keep_Display reading to reuse.
    display->setProperty("decimals", r.Decimals);
    Show_Seven_Segment(display, g->Value(), r.Decimals);
    Set_Text(Gauge_Unit(n), r.Unit);
}

void TSimForm2::UpdateMonitorPanel()
{
    if (!S().MainPower) {
        // Every gauge at 0; the displays keep their decimals.
        Gauge_Reading off;
        off.Keep_Display = true;
        gaugeDue_.fill(off);
        gaugeShowDue_.fill(true);
    } else {
        const std::array<int32_t, TMonitorPanelModel::Gauges> selectors = {
            ui->MON_SIG_V1->currentIndex(), ui->MON_SIG_V2->currentIndex(), ui->MON_SIG_V3->currentIndex()};
        Gauge_Reading reading;
        // Update returns the 1-based number of the gauge it read, or 0 for none, so each tick
        // marks at most one gauge as due.
        if (const int gauge = Monitor_Panel.Update(selectors, reading)) {
            gaugeDue_[gauge - 1] = reading;
            gaugeShowDue_[gauge - 1] = true;
        }
    }
    Show_Due_Gauges();
}

void TSimForm2::Show_Due_Gauges()
{
    // A hidden page draws nothing; its next show draws what is due then.
    if (!ui->L1->isVisible())
        return;
    for (int n = 1; n <= TMonitorPanelModel::Gauges; ++n)
        if (gaugeShowDue_[n - 1]) {
            gaugeShowDue_[n - 1] = false;
            // Cleared before drawing, so each due reading is drawn once.
            Show_Gauge(n, gaugeDue_[n - 1]);
        }
}

// ---------------------------------------------------------------------------
// The state on the instruments

void TSimForm2::Show_State()
{
    const TSimulation_State &s = S();
    // The displays go dark when either the operator's displays or the main power is off.
    const bool powered = Op->Displays_Powered && s.MainPower;
    // Setting a display costs several times its formatting and this refresh
    // runs at every tick: a display is set only when its text changes.
    const auto show = [this](Display d, QLCDNumber *display, double value, int decimals, bool on = true) {
        QString text = Seven_Segment_Text(value, decimals, on);
        std::optional<QString> &shown = displayText_[static_cast<size_t>(d)];
        if (shown && *shown == text)
            return;
        display->display(text);
        shown = std::move(text);
    };
    show(Display::FREF, ui->FREF_DSP, s.FREF_DSP.Value, s.FREF_DSP.Precision, powered);
    show(Display::FOUT, ui->FOUT_DSP, s.FOUT_DSP.Value, s.FOUT_DSP.Precision, powered);
    show(Display::IOUT, ui->IOUT_DSP, s.IOUT_DSP.Value, s.IOUT_DSP.Precision, powered);
    show(Display::TRQ, ui->TRQ_DSP, s.TRQ_DSP.Value, s.TRQ_DSP.Precision, powered);
    // FM, AM and MP read 0 while powered off; RPM passes no on flag, so it stays lit.
    show(Display::FM, ui->FMOUTPUT, s.MainPower ? s.FMOUTPUT : 0, 2, powered);
    show(Display::AM, ui->AMOUTPUT, s.MainPower ? s.AMOUTPUT : 0, 2, powered);
    show(Display::MP, ui->MPOUTPUT, s.MainPower ? s.MPOUTPUT : 0, 0, powered);
    show(Display::RPM, ui->RPM, s.MainPower ? s.RPM : 0, 0);

    ui->READYLED_MAIN->Set_Lit(s.MainPower && s.READYLED_MAIN);
    ui->RUNLED_MAIN->Set_Lit(s.MainPower && s.RUNLED_MAIN);
    ui->REVLED_MAIN->Set_Lit(s.MainPower && s.REVLED_MAIN);
    ui->FAULTLED_MAIN->Set_Lit(s.MainPower && s.FAULTLED_MAIN);
    ui->M1M2->Set_Lit(s.MainPower && s.M1M2);
    ui->M3M4->Set_Lit(s.MainPower && s.M3M4);
    ui->M5M6->Set_Lit(s.MainPower && s.M5M6);
    // The fault contact: MA closes and MB opens on a fault.
    ui->MA->Set_Lit(s.MainPower && s.Fault_Active);
    ui->MB->Set_Lit(s.MainPower && !s.Fault_Active);
    const TRockerSwitch *switches[] = {ui->SW1, ui->SW2, ui->SW3, ui->SW4, ui->SW5, ui->SW6, ui->SW7, ui->SW8};
    for (int n = 1; n <= 8; ++n)
        Set_Tip(const_cast<TRockerSwitch *>(switches[n - 1]), s.Switch_Hint.Get(n));
    TLed *outputs[] = {ui->M1M2, ui->M3M4, ui->M5M6};
    for (int n = 1; n <= 3; ++n)
        Set_Tip(outputs[n - 1], s.Output_Hint.Get(n));

    // The motor and its fan.
    ui->MOTOR->Set_Running(s.MainPower && s.Motor_Fan_On);
    const qint64 now = Now_Ms();
    // The step is at least 20 ms apart: an interval of 5 still advances the fan only every 20 ms;
    // now < lastFanStep_ covers a clock that steps back.
    const qint64 interval = std::max<qint64>(s.Motor_Fan_Interval, 20);
    if (now - lastFanStep_ >= interval || now < lastFanStep_) {
        lastFanStep_ = now;
        ui->MOTOR->Advance();
    }

    // Status texts.
    Set_Text(ui->StatusLabel, Op->StatusLabel);
    Set_Text(ui->InfoLabel, Op->InfoLabel);
    // isVisibleTo(this) checks the label's own flag whether or not the window is shown.
    if (ui->InfoMainLabel->isVisibleTo(this) != Op->InfoMainLabel)
        ui->InfoMainLabel->setVisible(Op->InfoMainLabel);
    if (ui->FAULT_LINE->isVisibleTo(this) != Op->FAULT_LINE)
        ui->FAULT_LINE->setVisible(Op->FAULT_LINE);

    // The drive status word the main window's status bar reads.
    Write_Drive_Status_Word();
}

// ---------------------------------------------------------------------------
// Menu and help

void TSimForm2::HelpClick()
{
    if (Help_Opener)
        Help_Opener(Help_Topic);
}

void TSimForm2::SimInfoClick()
{
    if (!SimInformation)
        SimInformation = new TSimInformation(this);
    SimInformation->exec();
}

void TSimForm2::PDFClick(const QString &fileName)
{
    // A missing availability check counts as no viewer.
    if (!Pdf_Viewer_Available || !Pdf_Viewer_Available()) {
        Message(this, Message_Kind::Information, Pdf_Viewer_Missing_Text);
        return;
    }
    // Only a file of the program folder itself is opened, by the desktop's
    // viewer; nothing is built into a command line.
    const QString folder = QDir(Program_Folder).canonicalPath();
    const QFileInfo file(QDir(Program_Folder).filePath(fileName));
    const QString path = file.canonicalFilePath();
    // canonicalPath resolves links and "..", and is empty for a missing file; the trailing '/'
    // stops a sibling folder such as Program2 from matching the prefix Program.
    if (folder.isEmpty() || path.isEmpty() || !file.isFile() || !path.startsWith(folder + QLatin1Char('/'))) {
        Message(this, Message_Kind::Error, QStringLiteral("PDF File not found!"));
        return;
    }
    // The label shows the path even when opening then fails.
    ui->PDFLINK->setText(path);
    if (Open_Url)
        Open_Url(QUrl::fromLocalFile(path));
}
