// The shared window conventions on a small dialog of their own: frame and
// caption, Tab through a grid, Return and Escape.

#include "ProgramLook.h"
#include "WindowConventions.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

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

// Page tabs hidden (the pages are reached by buttons) are passed by Tab,
// which comes round to the page's control again.
TEST(WindowConventions, TabPassesHiddenPageTabs)
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *pages = new QTabWidget(&dialog);
    auto *field = new QLineEdit;
    pages->addTab(field, QStringLiteral("First"));
    pages->addTab(new QLineEdit, QStringLiteral("Second"));
    auto *ok = new QPushButton(QStringLiteral("&Accept"), &dialog);
    layout->addWidget(pages);
    layout->addWidget(ok);
    Hide_Page_Tabs(pages);
    Show_Active(&dialog);
    field->setFocus();
    EXPECT_EQ(Tab_Chain(&dialog), QList<QWidget *>{ok});
    EXPECT_EQ(QApplication::focusWidget(), field) << "Tab comes round to the field";
}

// Pages whose tabs are hidden are turned by the window's own commands only:
// Ctrl+Tab and Ctrl+Shift+Tab, pressed in a field or a list, leave them be,
// while a tab control shown on the page still turns its tabs.
TEST(WindowConventions, HiddenPagesAreNotTurnedByCtrlTab)
{
    QDialog dialog;
    auto *pages = new QTabWidget(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(pages);
    auto *first = new QWidget;
    auto *field = new QLineEdit(first);
    auto *list = new QComboBox(first);
    list->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    auto *firstLayout = new QVBoxLayout(first);
    firstLayout->addWidget(field);
    firstLayout->addWidget(list);
    auto *inner = new QTabWidget;
    auto *innerField = new QLineEdit;
    inner->addTab(innerField, QStringLiteral("Serial"));
    inner->addTab(new QLineEdit, QStringLiteral("USB"));
    pages->addTab(first, QStringLiteral("Selection"));
    pages->addTab(inner, QStringLiteral("Setup"));
    pages->addTab(new QLineEdit, QStringLiteral("Third"));
    Hide_Page_Tabs(pages);
    Set_Dialog_Keys(&dialog, nullptr, {});
    Show_Active(&dialog);
    for (QWidget *from : {static_cast<QWidget *>(field), static_cast<QWidget *>(list)})
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            pages->setCurrentWidget(first);
            from->setFocus(Qt::TabFocusReason);
            const Qt::KeyboardModifiers mods = key == Qt::Key_Tab ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier;
            QTest::keyClick(dialog.windowHandle(), key, mods);
            EXPECT_EQ(pages->currentWidget(), first) << Control_Name(from) << (key == Qt::Key_Tab ? " Ctrl+Tab" : " Ctrl+Shift+Tab");
        }
    pages->setCurrentWidget(inner);
    innerField->setFocus(Qt::TabFocusReason);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(inner->currentIndex(), 1) << "a shown tab control turns its tabs";
    EXPECT_EQ(pages->currentWidget(), inner);
}

// A page given back the control that last had the focus there, on an inner
// tab that another tab has replaced since, puts the focus on a control in
// sight instead: the first of the page.
TEST(WindowConventions, APageTurnLeavesTheFocusInSight)
{
    QDialog dialog;
    auto *pages = new QTabWidget(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(pages);
    auto *back = new QPushButton(QStringLiteral("Setup"));
    auto *setup = new QWidget;
    auto *tabs = new QTabWidget(setup);
    (new QVBoxLayout(setup))->addWidget(tabs);
    // Each tab a page with its field on it.
    const auto tab = [tabs](const QString &name) {
        auto *page = new QWidget;
        auto *field = new QLineEdit(page);
        (new QVBoxLayout(page))->addWidget(field);
        tabs->addTab(page, name);
        return field;
    };
    QLineEdit *shownField = tab(QStringLiteral("Serial"));
    QLineEdit *hiddenField = tab(QStringLiteral("USB"));
    pages->addTab(back, QStringLiteral("Selection"));
    pages->addTab(setup, QStringLiteral("Setup"));
    Hide_Page_Tabs(pages);
    Set_Dialog_Keys(&dialog, nullptr, {});
    Show_Active(&dialog);

    pages->setCurrentWidget(setup);
    tabs->setCurrentIndex(1);
    hiddenField->setFocus(Qt::TabFocusReason);
    pages->setCurrentWidget(back); // left from the field, as by a letter
    tabs->setCurrentIndex(0);
    pages->setCurrentWidget(setup);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus->isVisible()) << Control_Name(focus) << " is out of sight";
    EXPECT_EQ(focus, First_Tab_Stop(setup));
    Key(&dialog, Qt::Key_7);
    EXPECT_TRUE(hiddenField->text().isEmpty());
    EXPECT_TRUE(shownField->isVisible());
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

// A fixed dialog whose own show handling fills it: a picture nested in a
// panel in a page is put in, so the dialog's size is known only once that
// show handling ran.
class TGrowingDialog : public QDialog {
public:
    explicit TGrowingDialog(QWidget *owner) : QDialog(owner)
    {
        auto *layout = new QVBoxLayout(this);
        auto *page = new QWidget(this);
        auto *pageLayout = new QVBoxLayout(page);
        auto *panel = new QWidget(page);
        auto *panelLayout = new QVBoxLayout(panel);
        panelLayout->addWidget(new QLineEdit(panel));
        panelLayout->addWidget(picture);
        pageLayout->addWidget(panel);
        layout->addWidget(page);
        layout->addWidget(new QPushButton(QStringLiteral("&Close"), this));
        Set_Fixed_Dialog(this, QStringLiteral("Growing"));
    }
    QLabel *picture = new QLabel;

protected:
    void showEvent(QShowEvent *event) override
    {
        QPixmap p(120, 200);
        p.fill(Qt::darkGray);
        picture->setPixmap(p);
        QDialog::showEvent(event);
    }
};

// Each show of a fixed dialog puts it, with the size its own show gave it,
// centred on its owner and inside the screen's work area: the first show
// like every later one, for an owner in the middle and in a corner.
TEST(WindowConventions, FixedDialogIsCentredOnItsOwnerAtEveryShow)
{
    QWidget owner;
    owner.resize(400, 300);
    const QRect area = owner.screen()->availableGeometry();
    struct Case {
        const char *name;
        QPoint ownerAt;
        bool centred; // false: pushed back inside the work area
    };
    const Case cases[] = {
        {"owner in the middle", area.center() - QPoint(200, 150), true},
        {"owner in the top left corner", area.topLeft() - QPoint(150, 120), false},
        {"owner in the bottom right corner", area.bottomRight() - QPoint(150, 120), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        owner.move(c.ownerAt);
        Show_Active(&owner);
        TGrowingDialog d(&owner);
        std::vector<QRect> frames;
        for (int show = 0; show < 3; ++show) {
            d.show();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            frames.push_back(d.frameGeometry());
            d.hide();
        }
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(area.contains(frames[i]));
            if (c.centred) {
                EXPECT_LE((frames[i].center() - owner.geometry().center()).manhattanLength(), 1);
            }
            EXPECT_EQ(frames[i], frames.back()) << "the first show like every later one";
        }
    }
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
