// The picture of the operator: grabbed offscreen, every text cell of the
// display carries ink exactly where the model holds a character, and a key
// clicked with the mouse reaches the operator.
#include "OperatorPanel.h"
#include "TestSupport.h"
#include "operator_fixture.h"

#include <QDir>
#include <QImage>
#include <QPaintEvent>
#include <QTest>

namespace {
// The fixture adds C1-01 with an operator text and three monitors, then builds the panel on the
// fixture's operator. TearDown destroys the panel before the base teardown runs.
class OperatorPicture : public OperatorTest {
protected:
    void SetUp() override
    {
        OperatorTest::SetUp();
        accel = Add(Spec("C1-01", 0, 6000, 100, 0.1, 1, 0, 1, "s"));
        P(accel).OperatorText = QStringLiteral("Accel Time 1");
        Add_Monitor(QStringLiteral("U1-01"), 6000, 0.01, 2, QStringLiteral("Hz"));
        Add_Monitor(QStringLiteral("U1-02"), 0, 0.01, 2, QStringLiteral("Hz"));
        Add_Monitor(QStringLiteral("U1-03"), 12, 0.1, 1, QStringLiteral("A"));
        op->Init_Monitor_Screen();
        panel = std::make_unique<OperatorPanel>(op.get());
    }
    void TearDown() override
    {
        panel.reset();
        OperatorTest::TearDown();
    }

    // True when the rectangle of the grabbed display holds pixels darker than
    // the display's background.
    static bool Has_Ink(const QImage &image, const QRect &r)
    {
        // Every pixel of the rectangle is checked, edges included. One pixel more than 60 gray
        // levels darker than the display background counts as ink.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (qGray(image.pixel(x, y)) < qGray(LcdWidget::Background.rgb()) - 60)
                    return true;
        return false;
    }
    void Expect_Cells_Match_Model(const QString &name)
    {
        // Only the display widget is grabbed for the check. The saved picture below is of the
        // whole panel.
        const QImage image = panel->Display()->grab().toImage();
        ASSERT_FALSE(image.isNull());
        // For a look by eye when K9_GRAB_DIR is set.
        panel->grab().save(QDir(Test_Grab_Dir()).filePath(name));
        const LcdModel &lcd = op->Lcd;
        for (int line = 1; line <= 5; ++line) {
            if (!lcd.LineVisible(line))
                continue;
            const QString text = lcd.Line(line);
            for (int c = 1; c <= LcdModel::LineCells; ++c)
                EXPECT_EQ(Has_Ink(image, LcdWidget::Line_Cell_Rect(line, c).adjusted(2, 2, -2, -3)), text[c - 1] != ' ')
                    << name.toStdString() << " line " << line << " cell " << c << " '" << text.toStdString() << "'";
        }
        // The two monitor lines are checked the same way, but only while the monitor area is
        // visible.
        if (lcd.MonitorVisible()) {
            for (int line = 1; line <= 2; ++line) {
                const QString text = lcd.MonitorLine(line);
                for (int c = 1; c <= LcdModel::MonitorCells; ++c)
                    EXPECT_EQ(Has_Ink(image, LcdWidget::Monitor_Cell_Rect(line, c).adjusted(2, 2, -2, -2)),
                              text[c - 1] != ' ')
                        << name.toStdString() << " monitor line " << line << " cell " << c;
            }
        }
        // An edit cell must have ink only when it holds a non-blank character and EditCellShown
        // reports it as shown.
        if (lcd.EditVisible()) {
            for (int c = 1; c <= LcdModel::EditCells; ++c)
                EXPECT_EQ(Has_Ink(image, LcdWidget::Edit_Cell_Rect(c).adjusted(3, 3, -3, -5)),
                          lcd.EditCell(c) != QStringLiteral(" ") && lcd.EditCellShown(c))
                    << name.toStdString() << " edit cell " << c;
        }
    }

    int32_t accel = 0;
    std::unique_ptr<OperatorPanel> panel;
};
} // namespace

TEST_F(OperatorPicture, GrabbedDisplayMatchesTheModel)
{
    // Events are processed once after show, before the first grab. Each later screen is redrawn by
    // MainControl before it is compared.
    panel->show();
    op->MainControl();
    QApplication::processEvents();
    Expect_Cells_Match_Model(QStringLiteral("operator-home.png"));

    op->Select_Entry(accel);
    Simulation_State.Operator_Screen = 15;
    Simulation_State.Edit_Cursor = 0x10;
    Simulation_State.Edit_Value = 1234;
    op->MainControl();
    Expect_Cells_Match_Model(QStringLiteral("operator-edit.png"));

    Simulation_State.Operator_Screen = 4;
    op->MainControl();
    Expect_Cells_Match_Model(QStringLiteral("operator-programming.png"));

    // A fault row with number 11 is added under ++Count, matching the Active_Fault_Code set below,
    // so the fault screen finds its code.
    Sim_Fault_Rec fault;
    fault.Number = 11;
    fault.Code = QStringLiteral("oL1");
    fault.Text = QStringLiteral("Motor Overload");
    Simulation_State.Fault_Table.Rows.Put(++Simulation_State.Fault_Table.Count, fault);
    Simulation_State.Fault_Active = Simulation_State.Fault_Shown = true;
    Simulation_State.Active_Fault_Code = 11;
    op->MainControl();
    Expect_Cells_Match_Model(QStringLiteral("operator-fault.png"));
}

TEST_F(OperatorPicture, MouseClicksReachTheOperator)
{
    panel->show();
    op->MainControl();
    // A click on Down takes screen 0 to 5, as in the key table.
    QTest::mouseClick(panel.get(), Qt::LeftButton, {}, OperatorPanel::Key_Rect(OperatorKey::Down).center());
    EXPECT_EQ(Simulation_State.Operator_Screen, 5);
    // Released outside the key: no click.
    QTest::mousePress(panel.get(), Qt::LeftButton, {}, OperatorPanel::Key_Rect(OperatorKey::Up).center());
    // A press on Up released at (5, 5), outside the key, gives no Up and leaves the repeat timer
    // stopped.
    QTest::mouseRelease(panel.get(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Simulation_State.Operator_Screen, 5);
    EXPECT_FALSE(op->RepeatTimerUp.Enabled());
    // UP held repeats every 150 ms until released.
    QTest::mousePress(panel.get(), Qt::LeftButton, {}, OperatorPanel::Key_Rect(OperatorKey::Up).center());
    EXPECT_TRUE(op->RepeatTimerUp.Enabled());
    EXPECT_EQ(op->RepeatTimerUp.Interval(), 150);
    QTest::mouseRelease(panel.get(), Qt::LeftButton, {}, OperatorPanel::Key_Rect(OperatorKey::Up).center());
    EXPECT_FALSE(op->RepeatTimerUp.Enabled());
    // The screen goes from 5 to 0, as Up does in the key table.
    EXPECT_EQ(Simulation_State.Operator_Screen, 0); // the release gives the click
}

// A steady display cycle repaints nothing; a changed LED repaints that LED only.
TEST_F(OperatorPicture, OnlyAChangedLedIsRepainted)
{
    // The filter records the bounding rectangle of each paint event the panel receives. It returns
    // false, so painting itself goes on.
    struct Paints : QObject {
        QList<QRect> Regions;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                Regions << static_cast<QPaintEvent *>(e)->region().boundingRect();
            return false;
        }
    } paints;
    panel->show();
    op->MainControl();
    QApplication::processEvents();
    // The filter is installed only after the first cycle and its events, so the initial paint is
    // not counted.
    panel->installEventFilter(&paints);
    for (int i = 0; i < 20; ++i) {
        op->MainControl();
        QApplication::processEvents();
    }
    EXPECT_TRUE(paints.Regions.isEmpty()) << paints.Regions.size() << " repaints while nothing changed";
    // After the LED timer turns RUNLED on, exactly one repaint must follow. It must lie inside the
    // Run key rectangle and be under 20 pixels wide.
    Simulation_State.Run_Forward = true;
    op->OperatorLedTimerTimer();
    ASSERT_TRUE(op->RUNLED);
    QApplication::processEvents();
    ASSERT_EQ(paints.Regions.size(), 1);
    const QRect run = OperatorPanel::Key_Rect(OperatorKey::Run);
    EXPECT_TRUE(run.contains(paints.Regions[0])) << "only the RUN LED";
    EXPECT_LT(paints.Regions[0].width(), 20);
    panel->removeEventFilter(&paints);
}
