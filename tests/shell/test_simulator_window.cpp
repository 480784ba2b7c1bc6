// The simulator window over the main window and the sample drive database:
// opened on a new project, switched on, RUN pressed on the keypad picture,
// and the output frequency rising on the seven-segment display and in the
// trend chart; the main power switch, the information window at the first
// opening only, the manuals of the help page, and a drive without groups.
#include "Instruments.h"
#include "Main.h"
#include "MessageBoxes.h"
#include "OperatorPanel.h"
#include "PSetup.h"
#include "PdfViewer.h"
#include "ParamValues.h"
#include "SimAccess.h"
#include "SimInfo.h"
#include "SimState.h"
#include "Simulator.h"
#include "StatusProgress.h"
#include "TrendChart.h"
#include "WindowConventions.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "window_input.h"
#include "core/test_database_fixture.h"
#include "test_project_support.h"
#include "ui_TSimForm2.h"
#include "ui_TSimInformation.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGraphicsView>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QXYSeries>

namespace {

// Calls back at each event of one type that reaches one object.
class Event_Watch : public QObject {
public:
    Event_Watch(QObject *target, QEvent::Type type, std::function<void(QEvent *)> seen)
        : target_(target), type_(type), seen_(std::move(seen))
    {
        target_->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == target_ && event->type() == type_)
            seen_(event);
        return false;
    }

private:
    QObject *target_;
    QEvent::Type type_;
    std::function<void(QEvent *)> seen_;
};

class SimulatorWindow : public fixture::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Set_Status_Window(&status);
        if (!Use_Built_Sample())
            GTEST_SKIP() << "the sample drive database is not built";
        ASSERT_TRUE(Open());
        savedInformationBox_ = TMainform1::Information_Box;
        TMainform1::Information_Box = [](QWidget *, const QString &, const QString &) {};
        savedMessage_ = TSimForm2::Message;
        TSimForm2::Message = [this](QWidget *, TSimForm2::Message_Kind, const QString &text) { shown << text; };
        savedOpen_ = TSimForm2::Open_Url;
        Simulation_State = TSimulation_State();
        Init_Simulator_Module();
        form = new TMainform1;
        PSetup = new TPSetup(form);
        PSetup->Show_Startup_Selection = false;
        PSetup->Open_Info_After_Load = false;
        PSetup->Show_Simulation_Info = false;
        form->Change_drive_setup = [this](int32_t slot, bool) {
            Select_Drive(3, slot);
            return 1;
        };
        form->Show_Project_Info = [](QString &, QString &, QString &) { return 1; };
        // Created and wired as the start-up does.
        SimForm2 = new TSimForm2(form);
        SimInformation = new TSimInformation(SimForm2);
        form->Show_Simulator = [] { SimForm2->exec(); };
        form->Simulator_Project_Closed = [] { SimForm2->Project_Closed(); };
    }
    void TearDown() override
    {
        delete form; // with the simulator and the options
        PSetup = nullptr;
        if (savedMessage_)
            TSimForm2::Message = savedMessage_;
        if (savedOpen_)
            TSimForm2::Open_Url = savedOpen_;
        if (savedInformationBox_)
            TMainform1::Information_Box = savedInformationBox_;
        Simulation_State = TSimulation_State();
        Set_Status_Window(nullptr);
        DatabaseTest::TearDown();
    }

    void New_Project()
    {
        form->NewProjectClick();
        ASSERT_TRUE(Project_Active) << guard.Dialogs.Texts().toStdString();
    }
    static void Set(const char *code, int32_t raw)
    {
        const QString c = QString::fromLatin1(code);
        const int32_t i = Find_Drive_Parameter(c[0], c[1], c.mid(3, 2).toInt());
        ASSERT_GT(i, 0) << code;
        ASSERT_EQ(Set_Parameter_Value(1, *Drive_Slot(1), i, raw, false, false), SET_OK) << code;
    }
    // Opens the simulator from the main window; inside runs while it is shown
    // modally and must close it.
    void Open_Simulator(const std::function<void()> &inside)
    {
        bool ran = false;
        QTimer::singleShot(0, form, [&] {
            ran = true;
            inside();
            if (SimForm2->isVisible())
                SimForm2->close();
        });
        form->SimulatorClick();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(SimForm2->isVisible());
    }
    static void Click(QWidget *w, const QPoint &at = QPoint())
    {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, at.isNull() ? w->rect().center() : at);
    }
    // A new project with the reference and the run command from the operator
    // at 30 Hz, the simulator opened on it, the power switched on with the
    // output frequency on the chart's channel 1, and RUN pressed on the keypad
    // picture once past the soft start. opened runs first, on the window as
    // it opened (the test's own settings); running runs after RUN.
    void Run_At_30_Hz(const std::function<void()> &opened, const std::function<void()> &running)
    {
        ASSERT_NO_FATAL_FAILURE(New_Project());
        ASSERT_NO_FATAL_FAILURE(Set("b1-01", 0));
        ASSERT_NO_FATAL_FAILURE(Set("b1-02", 0));
        ASSERT_NO_FATAL_FAILURE(Set("d1-01", 3000));
        Open_Simulator([&] {
            ASSERT_NO_FATAL_FAILURE(opened());
            Click(SimForm2->MainPower);
            ASSERT_TRUE(Simulation_State.MainPower);
            SimForm2->ui->MonSig2->setCurrentIndex(2); // Output Frequency
            ASSERT_TRUE(Wait_Until([] { return Simulation_State.Soft_Start; })) << "past the soft start";
            Click(SimForm2->Keypad, OperatorPanel::Key_Rect(OperatorKey::Run).center());
            running();
        });
    }
    // Grabs go to K9_GRAB_DIR when it is set, for a look by eye.
    static void Grab(const QString &name, QWidget *window = nullptr)
    {
        const QString dir = qEnvironmentVariableIsSet("K9_GRAB_DIR") ? qEnvironmentVariable("K9_GRAB_DIR") : Test_Home_Dir();
        (window ? window : SimForm2)->grab().save(QDir(dir).filePath(name));
    }

    THeadlessStatus status;
    Dialogs_Guard guard;
    TMainform1 *form = nullptr;
    QStringList shown;
    std::function<void(QWidget *, const QString &, const QString &)> savedInformationBox_;
    std::function<void(QWidget *, TSimForm2::Message_Kind, const QString &)> savedMessage_;
    std::function<bool(const QUrl &)> savedOpen_;
};

TEST_F(SimulatorWindow, RunOnTheKeypadRaisesTheOutputOnTheDisplayAndInTheChart)
{
    double before = 0, after = 0;
    QPointF chartBefore, chartAfter;
    const auto opened = [] {
        Ui::TSimForm2 &ui = *SimForm2->ui;
        Expect_Fixed_Dialog(SimForm2, QStringLiteral("Simulator"), true);
        EXPECT_EQ(SimForm2->size(), QSize(1003, 723));
        EXPECT_TRUE(SimForm2->Sim.ControlLoopTimer.Enabled());
        EXPECT_EQ(ui.cxPageControl1->currentWidget(), ui.cxTabSheetSimulator);
        ui.MON_SIG_V1->setCurrentIndex(2);
        ui.MotorCurrent->Set_Position(60);
    };
    Run_At_30_Hz(opened, [&] {
        Ui::TSimForm2 &ui = *SimForm2->ui;
        // The output on its way up on the display and in the chart on its
        // page ...
        ui.cxPageControl1->setCurrentWidget(ui.cxTabSheet5);
        QPointF point;
        const auto chartAbove = [&point](const QPointF &than) {
            return SimForm2->OSC1->Last_Point(1, point) && point.x() > than.x() && point.y() > than.y();
        };
        (void)Wait_Until([&] { return ui.FOUT_DSP->value() > 0 && chartAbove(QPointF(-1, 0)); });
        before = ui.FOUT_DSP->value();
        EXPECT_TRUE(SimForm2->OSC1->Last_Point(1, chartBefore));
        // ... and higher on both a while later.
        (void)Wait_Until([&] { return ui.FOUT_DSP->value() > before && chartAbove(chartBefore); });
        after = ui.FOUT_DSP->value();
        EXPECT_TRUE(SimForm2->OSC1->Last_Point(1, chartAfter));
        EXPECT_TRUE(SimForm2->OSC1->Channel_Visible(0));
        EXPECT_TRUE(SimForm2->OSC1->Channel_Visible(1));
        EXPECT_FALSE(SimForm2->OSC1->Channel_Visible(2));
        EXPECT_GT(ui.V2_MAIN->value(), 0);
        EXPECT_EQ(ui.V2_MAIN_Unit->text(), Reference_Display_Unit);
        EXPECT_TRUE(ui.RUNLED_MAIN->Lit());
        EXPECT_TRUE(ui.MOTOR->Running());
        // For a look: the running simulator with the chart, then the operator.
        Grab(QStringLiteral("simulator_trender.png"));
        ui.cxPageControl1->setCurrentWidget(ui.cxTabSheet6);
        EXPECT_GT(ui.L1->Value(), 0);
        QTest::qWait(100);
        Grab(QStringLiteral("simulator_monitor.png"));
        ui.cxPageControl1->setCurrentWidget(ui.cxTabSheet4);
        ui.cxPageControl2->setCurrentWidget(ui.cxTabSheetFaults);
        Grab(QStringLiteral("simulator_help.png"));
        ui.cxPageControl2->setCurrentIndex(0);
        ui.cxPageControl1->setCurrentWidget(ui.cxTabSheetSimulator);
        QTest::qWait(100);
        Grab(QStringLiteral("simulator_operator.png"));
    });
    EXPECT_GT(before, 0.0);
    EXPECT_GT(after, before) << "the output frequency rises on the display";
    EXPECT_GT(chartBefore.y(), 0.0);
    EXPECT_GT(chartAfter.y(), chartBefore.y()) << "and in the chart";
    EXPECT_GT(chartAfter.x(), chartBefore.x());
    // Closing the window stops the tick but keeps the state: the drive still
    // runs for the edit lock, and the status bar shows it ready.
    EXPECT_FALSE(SimForm2->Sim.ControlLoopTimer.Enabled());
    EXPECT_TRUE(SimForm2->DriveRunning());
    form->StatusBarInfoUpdateTimer();
    EXPECT_TRUE(form->stDriveReady->isVisibleTo(form));
    EXPECT_FALSE(form->stFaultLabel->isVisibleTo(form));
}

// The simulator where the chart module cannot be opened: the trend page says
// so in the chart's place, and everything else runs as ever.
class SimulatorWindowWithoutCharts : public SimulatorWindow {
protected:
    void SetUp() override
    {
        saved_ = TTrendChart::Plot_Module;
        TTrendChart::Plot_Module = {"k9300sim-no-such-module.so", "the chart module", true};
        SimulatorWindow::SetUp();
    }
    void TearDown() override
    {
        SimulatorWindow::TearDown();
        TTrendChart::Plot_Module = saved_;
    }
    k9lazy::TLibrary saved_{};
};

TEST_F(SimulatorWindowWithoutCharts, TheTrendPageSaysWhyAndTheSimulatorRuns)
{
    const auto opened = [] { EXPECT_EQ(SimForm2->OSC1->Chart(), nullptr); };
    Run_At_30_Hz(opened, [&] {
        Ui::TSimForm2 &ui = *SimForm2->ui;
        TTrendChart *chart = SimForm2->OSC1;
        ui.cxPageControl1->setCurrentWidget(ui.cxTabSheet5);
        EXPECT_TRUE(Wait_Until([&] { return ui.FOUT_DSP->value() > 0 && ui.V2_MAIN->value() > 0; }))
            << "the output rises on the display and in the channel's reading";
        EXPECT_GT(chart->Model().Count(), 0) << "the samples are kept";
        EXPECT_TRUE(chart->Channel_Visible(1));
        EXPECT_EQ(chart->Channel_Points(1), 0);
        auto *why = chart->findChild<QLabel *>(QStringLiteral("Plot_Error"));
        ASSERT_NE(why, nullptr);
        EXPECT_TRUE(why->isVisible());
        EXPECT_EQ(why->text(), chart->Plot_Error());
        EXPECT_TRUE(why->text().startsWith(QStringLiteral("The trend chart cannot be shown.\nThe chart module (")))
            << why->text().toStdString();
        EXPECT_TRUE(why->text().contains(QStringLiteral("k9300sim-no-such-module.so"))) << why->text().toStdString();
        // "&Copy" copies what the chart's area shows.
        QApplication::clipboard()->clear();
        chart->PopupMenu1()->actions().value(0)->trigger();
        EXPECT_FALSE(QApplication::clipboard()->pixmap().isNull());
        Grab(QStringLiteral("simulator_trender_without_charts.png"));
    });
    EXPECT_TRUE(SimForm2->DriveRunning());
}

TEST_F(SimulatorWindow, ThePowerSwitchResetsTheModelAndTheChart)
{
    New_Project();
    Open_Simulator([&] {
        Ui::TSimForm2 &ui = *SimForm2->ui;
        Click(SimForm2->MainPower);
        EXPECT_TRUE(ui.ON_LABEL->styleSheet().contains(QStringLiteral("#dc0000")));
        (void)Wait_Until([] { return SimForm2->OSC1->Model().Count() > 0; });
        EXPECT_GT(SimForm2->OSC1->Model().Count(), 0);
        EXPECT_FALSE(SimForm2->Groups_Built) << "power-on rebuilds the letters at the next show only";
        TSimulation_State &s = Simulation_State;
        s.Output_Frequency = 20;
        s.Fault_Active = true;
        s.Active_Fault_Code = 11;
        s.Operator_Screen = 12;
        int ticks = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&SimForm2->Sim.ControlLoopTimer, &TSimTimer::Timer, [&ticks] { ++ticks; });
        Click(SimForm2->MainPower);
        ticks = 0;
        EXPECT_FALSE(s.MainPower);
        EXPECT_FALSE(s.Fault_Active);
        EXPECT_EQ(SimForm2->OSC1->Model().Count(), 0) << "power off clears the chart";
        EXPECT_EQ(SimForm2->OSC1->Channel_Points(0), 0);
        EXPECT_TRUE(ui.OFF_LABEL->styleSheet().contains(QStringLiteral("#dc0000")));
        EXPECT_TRUE(ui.ON_LABEL->styleSheet().contains(QStringLiteral("#000000")));
        // A whole tick after the switching off, shown on the window.
        EXPECT_TRUE(Wait_Until([&ticks] { return ticks >= 2; })) << "the ticks go on";
        QObject::disconnect(counting);
        EXPECT_EQ(s.Output_Frequency, 0.0f) << "the next tick has no output";
        EXPECT_EQ(ui.FOUT_DSP->intValue(), 0);
        EXPECT_FALSE(ui.READYLED_MAIN->Lit());
        // On again: the time axis starts at now.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        Click(SimForm2->MainPower);
        EXPECT_GE(SimForm2->OSC1->Model().Axis_Min, now);
        EXPECT_EQ(SimForm2->OSC1->Model().Trend_Sample_Index, 0);
    });
    // The next show builds the letters.
    Open_Simulator([] { EXPECT_TRUE(SimForm2->Groups_Built); });
}

// The trend and gauge pages draw nothing while another page is in front:
// the tick keeps what is due on them, and a page coming into view shows it
// at once, before the next tick.
TEST_F(SimulatorWindow, HiddenPagesDrawNothingAndShowTheLatestValuesWhenTurnedTo)
{
    const auto opened = [] {
        Ui::TSimForm2 &ui = *SimForm2->ui;
        ASSERT_EQ(ui.cxPageControl1->currentWidget(), ui.cxTabSheetSimulator);
        ui.MON_SIG_V1->setCurrentIndex(2);
    };
    Run_At_30_Hz(opened, [&] {
        Ui::TSimForm2 &ui = *SimForm2->ui;
        TTrendChart *chart = SimForm2->OSC1;
        // At the reference, so that every page shows the same 30 Hz. The
        // ramp moves by ticks, which a busy machine runs late: the test runs
        // them, far more than the ramp takes.
        const auto atReference = [] { return std::fabs(Simulation_State.Output_Frequency - 30) < 0.001; };
        for (int n = 0; n < 10000 && !atReference(); ++n)
            SimForm2->Sim.Tick();
        ASSERT_TRUE(atReference());

        int ticks = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&SimForm2->Sim.ControlLoopTimer, &TSimTimer::Timer, [&ticks] { ++ticks; });
        const auto scope = qScopeGuard([&] { QObject::disconnect(counting); });
        struct Page {
            QWidget *page;
            std::function<double()> shown; // what the page shows of the output frequency
            std::function<bool()> untouched;
        };
        const int chartPoints = chart->Channel_Points(1);
        const Page pages[] = {
            {ui.cxTabSheet5, [&] { return ui.V2_MAIN->value(); },
             [&] { return ui.V2_MAIN->value() == 0 && chart->Channel_Points(1) == chartPoints; }},
            {ui.cxTabSheet6, [&] { return ui.L1->Value(); }, [&] { return ui.L1->Value() == 0 && ui.V1_M->value() == 0; }},
        };
        for (const Page &p : pages) {
            SCOPED_TRACE(p.page->objectName().toStdString());
            ticks = 0;
            ASSERT_TRUE(Wait_Until([&] { return ticks >= 20; }));
            EXPECT_TRUE(p.untouched()) << "nothing drawn while hidden";
            // Turned to between two ticks: the value of the last tick.
            ui.cxPageControl1->setCurrentWidget(p.page);
            EXPECT_NEAR(p.shown(), 30, 0.001);
            ui.cxPageControl1->setCurrentWidget(ui.cxTabSheetSimulator);
        }
        // The chart holds the run from its start, not only since it showed.
        ui.cxPageControl1->setCurrentWidget(ui.cxTabSheet5);
        EXPECT_GT(chart->Channel_Points(1), 20);
        EXPECT_GT(ui.V2_MAIN->value(), 0);
    });
}

// "&Copy" puts the chart on the clipboard with a legend under it: for each
// line shown a swatch in its colour beside the name of its signal, and
// nothing for the channels that show no signal.
TEST_F(SimulatorWindow, ACopiedChartCarriesItsLegend)
{
    Run_At_30_Hz([] {}, [&] {
        Ui::TSimForm2 &ui = *SimForm2->ui;
        TTrendChart *chart = SimForm2->OSC1;
        ui.cxPageControl1->setCurrentWidget(ui.cxTabSheet5);
        ASSERT_TRUE(Wait_Until([&] { return chart->Channel_Points(1) > 0; }));
        // The chart inside the frame of its view.
        const auto *view = chart->findChild<QGraphicsView *>();
        ASSERT_NE(view, nullptr);
        const QSize shown = view->contentsRect().size();
        QApplication::clipboard()->clear();
        chart->PopupMenu1()->actions().value(0)->trigger();
        const QImage copied = QApplication::clipboard()->image();
        copied.save(QDir(Test_Grab_Dir()).filePath(QStringLiteral("trend_copied.png")));
        ASSERT_EQ(copied.width(), shown.width());
        ASSERT_GT(copied.height(), shown.height()) << "the legend under the chart";
        const QImage legend = copied.copy(0, shown.height(), copied.width(), copied.height() - shown.height())
                                  .convertToFormat(QImage::Format_RGB32);
        // A swatch is a block of one colour, larger than any stroke of a letter.
        const QSize block(12, 6);
        const auto find = [&](const QColor &colour, QPoint &at) {
            for (int y = 0; y + block.height() <= legend.height(); ++y)
                for (int x = 0; x + block.width() <= legend.width(); ++x) {
                    bool all = true;
                    for (int dy = 0; all && dy < block.height(); ++dy)
                        for (int dx = 0; all && dx < block.width(); ++dx)
                            all = legend.pixelColor(x + dx, y + dy) == colour;
                    if (all) {
                        at = QPoint(x, y);
                        return true;
                    }
                }
            return false;
        };
        QComboBox *selectors[] = {ui.MonSig1, ui.MonSig2, ui.MonSig3, ui.MonSig4};
        for (int c = 0; c < TTrendModel::Channels; ++c) {
            SCOPED_TRACE(c);
            QPoint at;
            const bool swatch = find(TTrendChart::Channel_Colours()[c], at);
            EXPECT_EQ(swatch, chart->Channel_Visible(c));
            EXPECT_EQ(swatch, selectors[c]->currentIndex() > 0);
            if (!swatch)
                continue;
            EXPECT_EQ(chart->Channel_Name(c), selectors[c]->currentText());
            // The name: dark pixels right of the swatch, on its row.
            int dark = 0;
            for (int x = at.x() + 30; x < std::min(legend.width(), at.x() + 120); ++x)
                for (int y = std::max(0, at.y() - 4); y < std::min(legend.height(), at.y() + block.height() + 4); ++y)
                    dark += legend.pixelColor(x, y).lightness() < 128 ? 1 : 0;
            EXPECT_GT(dark, 20) << "the signal's name beside its swatch";
        }
    });
}

// The chart's "&Copy" from the keyboard: Tab reaches the chart, which then
// shows that it has the focus, and the menu key or Shift+F10 opens its menu
// there, where C copies.
TEST_F(SimulatorWindow, TheChartsCopyIsReachedFromTheKeyboard)
{
    Set_Context_Menu_Key(); // as the program does at start-up
    New_Project();
    Open_Simulator([&] {
        Ui::TSimForm2 &ui = *SimForm2->ui;
        TTrendChart *chart = SimForm2->OSC1;
        Show_Active(SimForm2);
        ui.cxPageControl1->setCurrentWidget(ui.cxTabSheet5);
        ui.MonSig1->setFocus(Qt::TabFocusReason);
        const QList<QWidget *> stops = Tab_Chain(SimForm2, 80);
        QWidget *stop = nullptr;
        for (QWidget *w : stops)
            if (w == chart || chart->isAncestorOf(w))
                stop = w;
        ASSERT_NE(stop, nullptr) << "Tab reaches the chart";
        const auto copied = [chart] {
            QApplication::clipboard()->clear();
            chart->Copy_To_Clipboard();
            return QApplication::clipboard()->image();
        };
        stop->setFocus(Qt::TabFocusReason);
        const QImage focused = chart->grab().toImage();
        const QImage copiedFocused = copied();
        ui.MonSig1->setFocus(Qt::TabFocusReason);
        EXPECT_NE(chart->grab().toImage(), focused) << "the chart shows that it has the focus";
        // The picture holds the chart alone, not the mark of the focus.
        EXPECT_EQ(copiedFocused, copied()) << "the copy does not depend on the focus";

        struct Case {
            const char *name;
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            Qt::Key choose; // pressed in the menu
        };
        const Case cases[] = {
            {"Shift+F10, Enter", Qt::Key_F10, Qt::ShiftModifier, Qt::Key_Return},
            {"the menu key, Enter", Qt::Key_Menu, Qt::NoModifier, Qt::Key_Return},
            {"Shift+F10, C", Qt::Key_F10, Qt::ShiftModifier, Qt::Key_C},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            Show_Active(SimForm2); // active again once the last menu closed
            stop->setFocus(Qt::TabFocusReason);
            if (c.key == Qt::Key_Menu) {
                // The window system turns the menu key into a request for the
                // context menu of the control with the focus.
                const QPoint at = stop->rect().center();
                QContextMenuEvent request(QContextMenuEvent::Keyboard, at, stop->mapToGlobal(at));
                QApplication::sendEvent(stop, &request);
            } else {
                Window_Key(SimForm2->windowHandle(), c.key, c.mods);
            }
            QMenu *menu = chart->PopupMenu1();
            ASSERT_TRUE(Wait_Until([menu] { return menu->isVisible(); }));
            EXPECT_TRUE(chart->rect().contains(chart->mapFromGlobal(menu->pos()))) << "the menu opens at the chart";
            EXPECT_EQ(menu->activeAction(), menu->actions().value(0)) << "the menu opens on its first command";
            QApplication::clipboard()->clear();
            Window_Key(SimForm2->windowHandle(), c.choose);
            EXPECT_TRUE(Wait_Until([] { return !QApplication::clipboard()->image().isNull(); })) << "copied";
            EXPECT_FALSE(menu->isVisible());
        }
    });
}

// The window's links (the supported functions, the manuals and the help)
// are Tab stops that show the focus, and Return or Space opens them as a
// click does.
TEST_F(SimulatorWindow, LinksOpenFromTheKeyboard)
{
    // The help link is offered while the program's help is there.
    const auto savedHelp = Help_Opener;
    Help_Opener = [](const QString &) {};
    const auto restore = qScopeGuard([&] { Help_Opener = savedHelp; });
    New_Project();
    Open_Simulator([&] {
        Ui::TSimForm2 &ui = *SimForm2->ui;
        Show_Active(SimForm2);
        struct Case {
            QLabel *link;
            QWidget *page;
            Qt::Key key;
        };
        const Case cases[] = {
            {ui.OvcURL2, ui.cxTabSheetSimulator, Qt::Key_Return}, {ui.URL1, ui.cxTabSheet4, Qt::Key_Return},
            {ui.URL2, ui.cxTabSheet4, Qt::Key_Space},             {ui.URL3, ui.cxTabSheet4, Qt::Key_Return},
            {ui.URL4, ui.cxTabSheet4, Qt::Key_Return},            {ui.URL5, ui.cxTabSheet4, Qt::Key_Enter},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.link->objectName().toStdString());
            ui.cxPageControl1->setCurrentWidget(c.page);
            // Seen, not followed: the manuals and the help open elsewhere.
            QObject::disconnect(c.link, &QLabel::linkActivated, nullptr, nullptr);
            QSignalSpy opened(c.link, &QLabel::linkActivated);
            ui.cxPageControl1->setFocus(Qt::TabFocusReason);
            EXPECT_TRUE(Tab_Chain(SimForm2, 120).contains(c.link)) << "Tab reaches the link";
            c.link->setFocus(Qt::TabFocusReason);
            const QImage focused = c.link->grab().toImage();
            ui.cxPageControl1->setFocus(Qt::TabFocusReason);
            EXPECT_NE(c.link->grab().toImage(), focused) << "the link shows that it has the focus";
            c.link->setFocus(Qt::TabFocusReason);
            Key(SimForm2, c.key);
            EXPECT_EQ(opened.count(), 1);
        }
    });
}

// The switches name the functions of their terminals from the settings,
// with the power off as well; an operator error of the settings says on the
// status panel which setting causes it and that it is changed in the project.
TEST_F(SimulatorWindow, SwitchHintsShowWithThePowerOffAndASettingErrorNamesItsSetting)
{
    New_Project();
    Set("H1-05", 0x10); // an Up command without a Down command: oPE03
    Open_Simulator([&] {
        Ui::TSimForm2 &ui = *SimForm2->ui;
        ASSERT_FALSE(Simulation_State.MainPower);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ui.SW1->toolTip().isEmpty(); }, 20000));
        EXPECT_EQ(ui.SW1->toolTip(), QStringLiteral("Forward Run Command (2-Wire)"));
        EXPECT_FALSE(ui.SW5->toolTip().isEmpty());
        EXPECT_FALSE(ui.M1M2->toolTip().isEmpty());
        Grab(QStringLiteral("simulator_power_off.png"));

        Click(SimForm2->MainPower);
        ASSERT_TRUE(Simulation_State.MainPower);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ui.InfoLabel->text().contains(QStringLiteral("H1-05")); }, 20000))
            << ui.InfoLabel->text().toStdString();
        EXPECT_EQ(ui.StatusLabel->text(), QStringLiteral("Drive Fault"));
        EXPECT_TRUE(ui.InfoLabel->text().contains(QStringLiteral("close the simulator")));
        // The whole text fits the panel.
        EXPECT_LE(ui.InfoLabel->heightForWidth(ui.InfoLabel->width()), ui.InfoLabel->height());
        Grab(QStringLiteral("simulator_setting_error.png"));
    });
}

TEST_F(SimulatorWindow, TheInformationWindowOpensAtTheFirstShowAfterAProjectOpened)
{
    ASSERT_TRUE(QFile::copy(Test_Bin_Dir() + QStringLiteral("/") + Simulation_Info_File,
                            QDir(Program_Folder).filePath(Simulation_Info_File)));
    PSetup->Show_Simulation_Info = true;
    int infos = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (SimInformation && SimInformation->isVisible()) {
            ++infos;
            EXPECT_TRUE(SimInformation->ui->ShowDialog->isChecked());
            EXPECT_FALSE(SimInformation->ui->REVEDIT->toPlainText().isEmpty());
            Grab(QStringLiteral("siminformation.png"), SimInformation);
            SimInformation->ui->CloseB->click();
        }
    });
    watch.start(20);
    New_Project();
    // Shown until the information window opened and was closed (shows
    // reached), or, where it must not open, until well past the moment it
    // would have.
    const auto showUntil = [&](int shows) {
        Open_Simulator([&] {
            const bool opens = shows > infos;
            QTimer moment;
            moment.setSingleShot(true);
            moment.start(2 * SimForm2->InfoTimer.interval());
            (void)Wait_Until([&] { return infos >= shows && (opens || !moment.isActive()); });
        });
    };
    showUntil(1);
    EXPECT_EQ(infos, 1);
    showUntil(1);
    EXPECT_EQ(infos, 1) << "not again while the project stays open";
    Open_Simulator([] { Click(SimForm2->MainPower); });
    ASSERT_TRUE(Simulation_State.MainPower);
    form->CloseProjectClick();
    EXPECT_FALSE(Simulation_State.MainPower) << "closing the project switches the power off";
    EXPECT_FALSE(SimForm2->MainPower->Active());
    EXPECT_TRUE(Simulation_State.FirstShow);
    EXPECT_EQ(Simulation_State.InitMode, 2220);
    New_Project();
    showUntil(2);
    EXPECT_EQ(infos, 2);
}

TEST_F(SimulatorWindow, TheInformationWindowStoresItsOptionOrSaysWhenItsTextIsMissing)
{
    PSetup->Show_Simulation_Info = true;
    // No information file in the program folder.
    EXPECT_EQ(SimInformation->exec(), QDialog::Rejected);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Simulation Information Unavailable!")});
    EXPECT_FALSE(SimInformation->isVisible());

    ASSERT_TRUE(QFile::copy(Test_Bin_Dir() + QStringLiteral("/") + Simulation_Info_File,
                            QDir(Program_Folder).filePath(Simulation_Info_File)));
    QTimer::singleShot(0, SimInformation, [] {
        Expect_Fixed_Dialog(SimInformation, QStringLiteral("Simulator Information"), true);
        SimInformation->ui->ShowDialog->setChecked(false);
        QTest::keyClick(SimInformation, Qt::Key_Escape);
    });
    SimInformation->exec();
    EXPECT_FALSE(PSetup->Show_Simulation_Info);
    EXPECT_EQ(PSetup->REGIST.ReadString(QStringLiteral("PRG"), QStringLiteral("L60"), QString()), QStringLiteral("0"));
}

// F1 in the simulator window and in its information window opens the
// simulator's help topic.
TEST_F(SimulatorWindow, F1OpensTheSimulatorHelp)
{
    QStringList topics;
    const auto savedOpener = Help_Opener;
    Help_Opener = [&](const QString &topic) { topics << topic; };
    const auto restore = qScopeGuard([&] { Help_Opener = savedOpener; });
    ASSERT_TRUE(QFile::copy(Test_Bin_Dir() + QStringLiteral("/") + Simulation_Info_File,
                            QDir(Program_Folder).filePath(Simulation_Info_File)));
    New_Project();
    Open_Simulator([&] {
        SimForm2->activateWindow();
        ASSERT_TRUE(Wait_Until([] { return QApplication::activeWindow() == SimForm2; }));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : SimForm2, Qt::Key_F1);
        EXPECT_EQ(topics, QStringList{QStringLiteral("Welcome")});
        QTimer::singleShot(0, SimInformation, [&] {
            SimInformation->activateWindow();
            ASSERT_TRUE(Wait_Until([] { return QApplication::activeWindow() == SimInformation; }));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : SimInformation, Qt::Key_F1);
            SimInformation->close();
        });
        SimForm2->SimInfoClick();
    });
    EXPECT_EQ(topics, (QStringList{QStringLiteral("Welcome"), QStringLiteral("Welcome")}));
}

// Every page of the simulator window: each underlined letter is one
// control's and reaches it.
TEST_F(SimulatorWindow, EveryUnderlinedLetterIsUniqueAndWorks)
{
    New_Project();
    Open_Simulator([] {
        SimForm2->activateWindow();
        ASSERT_TRUE(Wait_Until([] { return QApplication::activeWindow() == SimForm2; }));
        for (int page = 0; page < SimForm2->ui->cxPageControl1->count(); ++page)
            for (int lower = 0; lower < SimForm2->ui->cxPageControl2->count(); ++lower) {
                SimForm2->ui->cxPageControl1->setCurrentIndex(page);
                SimForm2->ui->cxPageControl2->setCurrentIndex(lower);
                Expect_Accelerators_Work(SimForm2, "page " + std::to_string(page) + ", lower page " + std::to_string(lower));
            }
    });
}

TEST_F(SimulatorWindow, ManualsOpenOnlyFromTheProgramFolder)
{
    // The desktop's opener answers true even where no program takes PDF
    // files: the viewer check comes first and is the one the drive
    // documentation uses.
    QList<QUrl> opened;
    TSimForm2::Open_Url = [&](const QUrl &url) {
        opened << url;
        return true;
    };
    bool viewer = true;
    const auto savedViewer = Pdf_Viewer_Available;
    Pdf_Viewer_Available = [&] { return viewer; };
    const auto restore = qScopeGuard([&] { Pdf_Viewer_Available = savedViewer; });
    const QString folder = QDir(Program_Folder).canonicalPath();
    QFile(QDir(folder).filePath(TSimForm2::Quick_Start_File)).open(QIODevice::WriteOnly);
    QTemporaryDir outside;
    const QString elsewhere = QDir(outside.path()).filePath(QStringLiteral("other.pdf"));
    QFile(elsewhere).open(QIODevice::WriteOnly);
    QFile::link(elsewhere, QDir(folder).filePath(TSimForm2::Brochure_File));
    struct Case {
        QString file;
        bool viewer;
        QString message; // empty: opened
    } cases[] = {
        {TSimForm2::Quick_Start_File, true, {}},
        {TSimForm2::Quick_Start_File, false, QStringLiteral("This option requires a PDF viewer to be installed on your PC.")},
        {TSimForm2::Cheat_Sheet_Open_File, false, QStringLiteral("This option requires a PDF viewer to be installed on your PC.")},
        {TSimForm2::Cheat_Sheet_Open_File, true, QStringLiteral("PDF File not found!")},
        {TSimForm2::Brochure_File, true, QStringLiteral("PDF File not found!")}, // leads out of the folder
        {QStringLiteral("../") + QFileInfo(folder).fileName() + QStringLiteral("/") + TSimForm2::Quick_Start_File, true, {}},
    };
    for (const Case &c : cases) {
        shown.clear();
        opened.clear();
        viewer = c.viewer;
        SimForm2->PDFClick(c.file);
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(shown, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        if (c.message.isEmpty()) {
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened.first(), QUrl::fromLocalFile(QDir(folder).filePath(TSimForm2::Quick_Start_File)));
        } else {
            EXPECT_TRUE(opened.isEmpty());
        }
    }
}

TEST_F(SimulatorWindow, ADriveWithoutGroupsClosesTheWindowAfterItsShow)
{
    // No project: the active drive has no parameters.
    SimForm2->show();
    EXPECT_EQ(shown, QStringList{QStringLiteral("No Parameter groups found")});
    EXPECT_TRUE(SimForm2->isVisible()) << "not closed from inside its own show";
    (void)Wait_Until([] { return !SimForm2->isVisible(); });
    EXPECT_FALSE(SimForm2->isVisible());
    EXPECT_FALSE(SimForm2->Sim.ControlLoopTimer.Enabled());
}

TEST_F(SimulatorWindow, EscapeLeavesTheWindowOpenFileCloseClosesIt)
{
    New_Project();
    Open_Simulator([&] {
        Ui::TSimForm2 &ui = *SimForm2->ui;
        Click(SimForm2->MainPower);
        // A trainee at the keypad picture presses the keyboard's Escape.
        for (QWidget *at : {static_cast<QWidget *>(SimForm2), static_cast<QWidget *>(SimForm2->Keypad),
                            static_cast<QWidget *>(ui.Fault_List)}) {
            at->setFocus();
            QTest::keyClick(at, Qt::Key_Escape);
            QCoreApplication::processEvents();
            EXPECT_TRUE(SimForm2->isVisible()) << at->objectName().toStdString();
        }
        ui.dxBarButton9->trigger(); // File > Close
        EXPECT_FALSE(SimForm2->isVisible());
    });
}

TEST_F(SimulatorWindow, MessagesCarryTheCaptionsOfTheMainWindowsMessages)
{
    struct Case {
        TSimForm2::Message_Kind kind;
        QMessageBox::Icon icon;
    } const cases[] = {
        {TSimForm2::Message_Kind::Information, QMessageBox::Information},
        {TSimForm2::Message_Kind::Error, QMessageBox::Critical},
    };
    for (const Case &c : cases) {
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QTimer::singleShot(0, form, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->accept();
        });
        savedMessage_(SimForm2, c.kind, QStringLiteral("PDF File not found!"));
        EXPECT_EQ(caption, Message_Box_Caption(c.icon));
        EXPECT_FALSE(caption.trimmed().isEmpty());
        EXPECT_EQ(text, QStringLiteral("PDF File not found!"));
        EXPECT_EQ(icon, c.icon);
    }
}

} // namespace

// Every manual of the help page is in the built program folder, a PDF whose
// text fits its title.
TEST(SimulatorManuals, ShippedInTheProgramFolder)
{
    struct Case {
        QString file;
        QStringList words; // in the text, in this order
    } cases[] = {
        {TSimForm2::Quick_Start_File, {"K9300", "Quick Start Guide", "parameters"}},
        {TSimForm2::Cheat_Sheet_Open_File, {"K9300 Cheat Sheet", "Open Loop", "A1-02"}},
        {TSimForm2::Cheat_Sheet_Closed_File, {"K9300 Cheat Sheet", "Closed Loop", "PG", "F1-01"}},
        {TSimForm2::Brochure_File, {"K9300", "Brochure", "Control methods", "Features"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QString path = QDir(Test_Bin_Dir()).filePath(c.file);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.read(5) == "%PDF-");
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(Test_Wait_Ms));
        ASSERT_EQ(text.exitCode(), 0) << text.readAllStandardError().toStdString();
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        qsizetype from = 0;
        for (const QString &w : c.words) {
            const qsizetype at = out.indexOf(w, from);
            EXPECT_GE(at, 0) << w.toStdString() << " in " << out.toStdString();
            from = std::max(from, at);
        }
    }
}

// A hidden chart (another page of the window) draws nothing: its axis and
// its lines wait while the model keeps every sample, and the next show draws
// them all at once.
TEST(TrendChart, AHiddenChartDrawsEverySampleAtTheNextShow)
{
    QWidget top;
    top.resize(640, 420);
    auto *chart = new TTrendChart(&top);
    chart->resize(640, 420);
    qint64 clock = QDateTime::currentMSecsSinceEpoch();
    chart->Model().Clock = [&clock] { return clock; };
    chart->Set_Channel_Visible(0, true);
    top.show();
    chart->Model().TIMEBASEChange(Trend_Span_Default);
    auto *line = qobject_cast<QXYSeries *>(qobject_cast<QChart *>(chart->Chart())->series().value(0));
    ASSERT_NE(line, nullptr);
    QSignalSpy placed(line, &QXYSeries::pointsReplaced);
    chart->Redraw();
    EXPECT_EQ(chart->Axis_Min_Drawn(), chart->Model().Axis_Min);
    EXPECT_EQ(chart->Axis_Max_Drawn(), chart->Model().Axis_Max);
    EXPECT_EQ(placed.count(), 1) << "a shown chart places its points";

    chart->hide();
    const qint64 shownMin = chart->Axis_Min_Drawn();
    clock += 3600000;
    chart->Model().TIMEBASEChange(0);
    for (int i = 1; i <= 3; ++i) {
        clock += 10;
        chart->Model().Add_Sample({10.0 * i, 0, 0, 0});
        chart->Redraw();
    }
    EXPECT_EQ(chart->Axis_Min_Drawn(), shownMin) << "the hidden axis waits";
    EXPECT_EQ(chart->Channel_Points(0), 0) << "and so do the lines";
    EXPECT_EQ(placed.count(), 1) << "the hidden chart places nothing";

    chart->show();
    EXPECT_EQ(chart->Axis_Min_Drawn(), chart->Model().Axis_Min);
    EXPECT_EQ(chart->Axis_Max_Drawn(), chart->Model().Axis_Max);
    EXPECT_EQ(chart->Axis_Title_Drawn(), chart->Model().Axis_Title);
    EXPECT_EQ(placed.count(), 2) << "the show places the points once";
    ASSERT_EQ(chart->Channel_Points(0), 3) << "every sample of the hidden time";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(line->at(i), QPointF(static_cast<qreal>(chart->Model().At(i).Time), 10.0 * (i + 1)));
}

// The fan of the running motor turns by repainting only itself.
TEST(MotorPicture, TheFanTurnsWithoutRepaintingTheMotor)
{
    QWidget top;
    auto *motor = new TMotorPicture(&top);
    motor->setGeometry(0, 0, 150, 100);
    top.resize(200, 150);
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
    QRegion painted;
    int paints = 0;
    Event_Watch watch(motor, QEvent::Paint, [&](QEvent *e) {
        painted += static_cast<QPaintEvent *>(e)->region();
        ++paints;
    });
    motor->Set_Running(true);
    ASSERT_TRUE(Wait_Until([&] { return paints > 0; }));
    painted = QRegion();
    paints = 0;
    const int angle = motor->Fan_Angle();
    motor->Advance();
    ASSERT_TRUE(Wait_Until([&] { return paints > 0; }));
    EXPECT_NE(motor->Fan_Angle(), angle);
    EXPECT_FALSE(painted.isEmpty());
    EXPECT_TRUE(painted.subtracted(QRegion(motor->Fan_Rect())).isEmpty()) << "only the fan";
    EXPECT_LT(motor->Fan_Rect().width() * motor->Fan_Rect().height(), motor->width() * motor->height() / 2);
}
