// The shared window conventions on a small dialog of their own: frame and
// caption, Tab through a grid, Return and Escape.

#include "ProgramLook.h"
#include "WindowConventions.h"
#include "WindowTestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct TSampleDialog {
    QDialog dialog;
    QLineEdit *field = new QLineEdit(&dialog);
    QTableWidget *grid = new QTableWidget(3, 3, &dialog);
    QPushButton *ok = new QPushButton(QStringLiteral("&Accept"), &dialog);
    QPushButton *cancel = new QPushButton(QStringLiteral("&Cancel"), &dialog);

    TSampleDialog()
    {
        auto *layout = new QVBoxLayout(&dialog);
        for (QWidget *w : {static_cast<QWidget *>(field), static_cast<QWidget *>(grid), static_cast<QWidget *>(ok),
                           static_cast<QWidget *>(cancel)})
            layout->addWidget(w);
        ok->setAutoDefault(false);
        cancel->setAutoDefault(false);
        Set_Fixed_Dialog(&dialog, QStringLiteral("Sample"));
        Set_Dialog_Keys(&dialog, ok, {cancel});
        Set_Tab_Order({field, grid, ok, cancel});
    }
};

TEST(WindowConventions, ProgramIdentityAddsNothingToCaptions)
{
    const QString before = QCoreApplication::applicationName();
    Set_Program_Identity(QStringLiteral("Velmora K9300 Simulator"));
    // The system appends a display name that differs from the application
    // name to every caption; none is set.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    QCoreApplication::setApplicationName(before);
}

TEST(WindowConventions, CaptionsAndFrames)
{
    struct Case {
        QString caption;
        TTitleButtons buttons;
    };
    for (const Case &c : {Case{QStringLiteral("Options"), TTitleButtons::Close}, Case{QString(), TTitleButtons::Close},
                          Case{QStringLiteral("Related Parameters"), TTitleButtons::None}}) {
        QDialog d;
        d.setObjectName(c.caption);
        Set_Fixed_Dialog(&d, c.caption, c.buttons, QSize(300, 120));
        Expect_Fixed_Dialog(&d, c.caption, c.buttons == TTitleButtons::Close);
        EXPECT_EQ(d.size(), QSize(300, 120));
    }
}

TEST(WindowConventions, TabLeavesTheGridAndReachesEveryControl)
{
    TSampleDialog s;
    Show_Active(&s.dialog);
    s.field->setFocus();
    const QList<QWidget *> chain = Tab_Chain(&s.dialog);
    EXPECT_EQ(chain, (QList<QWidget *>{s.grid, s.ok, s.cancel}));
}

TEST(WindowConventions, ReturnPressesFocusedOrDefaultAndEscapeCancels)
{
    struct Case {
        const char *name;
        int focus; // 0 field, 1 grid, 2 ok, 3 cancel
        Qt::Key key;
        int okClicks;
        int cancelClicks;
    };
    const Case cases[] = {
        {"Return in the field presses the default", 0, Qt::Key_Return, 1, 0},
        {"Return in the grid presses the default", 1, Qt::Key_Return, 1, 0},
        {"Enter on the focused Cancel presses Cancel", 3, Qt::Key_Enter, 0, 1},
        {"Return on the focused Accept presses it once", 2, Qt::Key_Return, 1, 0},
        {"Escape in the grid presses Cancel", 1, Qt::Key_Escape, 0, 1},
        {"Escape on Accept presses Cancel", 2, Qt::Key_Escape, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TSampleDialog s;
        QSignalSpy ok(s.ok, &QPushButton::clicked);
        QSignalSpy cancel(s.cancel, &QPushButton::clicked);
        Show_Active(&s.dialog);
        QWidget *targets[] = {s.field, s.grid, s.ok, s.cancel};
        targets[c.focus]->setFocus();
        Key(&s.dialog, c.key);
        EXPECT_EQ(ok.count(), c.okClicks);
        EXPECT_EQ(cancel.count(), c.cancelClicks);
    }
}

TEST(WindowConventions, EscapeDoesNothingWhileCancelIsOff)
{
    TSampleDialog s;
    QSignalSpy finished(&s.dialog, &QDialog::finished);
    Show_Active(&s.dialog);
    s.cancel->setEnabled(false);
    s.field->setFocus();
    Key(&s.dialog, Qt::Key_Escape);
    EXPECT_TRUE(s.dialog.isVisible());
    EXPECT_EQ(finished.count(), 0);
}

TEST(WindowConventions, ScrollBarHandleIsDarkerThanItsGroove)
{
    std::unique_ptr<QStyle> style(Create_Program_Style());
    for (const Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
        QScrollBar bar(o);
        bar.setStyle(style.get());
        bar.setPalette(Program_Palette(style.get()));
        bar.setRange(0, 100);
        bar.setPageStep(20);
        bar.setValue(0);
        bar.resize(o == Qt::Vertical ? QSize(17, 300) : QSize(300, 17));
        QImage image(bar.size(), QImage::Format_RGB32);
        bar.render(&image);
        // The handle sits at the start; the groove's free part at the end.
        const bool v = o == Qt::Vertical;
        const QPoint inHandle = v ? QPoint(8, 35) : QPoint(35, 8);
        const QPoint inGroove = v ? QPoint(8, 230) : QPoint(230, 8);
        const int handleLightness = QColor(image.pixel(inHandle)).lightness();
        const int grooveLightness = QColor(image.pixel(inGroove)).lightness();
        EXPECT_LT(handleLightness + 20, grooveLightness) << (v ? "vertical" : "horizontal");
    }
}

} // namespace
