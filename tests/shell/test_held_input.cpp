// Input that comes while the status poll waits for a slow drive is held and
// arrives afterwards exactly as it does without a poll: each event where the
// focus and the pointer lead when its turn comes, also when an event before
// it opened or closed a window or pressed a button by its letter, and a close
// box never reaches the main window under its own save question.

#include "LinkEngine.h"
#include "PRMGRP2.h"
#include "ParameterOverviewModel.h"
#include "online_project_fixture.h"
#include "seachit.h"
#include "test_project_support.h"
#include "window_input.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

class HeldInput : public OnlineProjectTest {
protected:
    void SetUp() override
    {
        OnlineProjectTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(Start_Drive());
        ASSERT_EQ(Go_Online(), 1);
        // From now on the drive answers each request 120 ms after it came;
        // the link waits for it well beyond that.
        drive = Modbus_Peer::Rtu(pty.B, 0x1F,
                                 Fake_Drive_Options(*Series_List[1], 1, 1, 1) + QStringList{"--delay", "120"});
        ASSERT_TRUE(drive->Ready);
        Drive_Slot(1)->CommSetup.RespDelay = 200;
        Drive_Selection_Window()->Link->Set_Watchdog_Interval(200);
        // The project's parameter tree and overview, as opening it builds them.
        Mainform1->Clear_Parameter_Overview();
        Mainform1->Initialize_parameter_tree(1);
        Mainform1->clear_and_enable_search();
        Mainform1->resize(1200, 800);
        Mainform1->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Mainform1));
    }

    // One status poll; `input` comes from the window system while the poll's
    // read waits for the drive.
    void Poll_With(const std::function<void()> &input)
    {
        bool during = false;
        QTimer::singleShot(0, [&] {
            during = Drive_Selection_Window()->Link->Link_Busy;
            input();
        });
        Mainform1->HeartbeatTimerTimer();
        EXPECT_TRUE(during) << "the input came while the poll waited";
    }

    int Grid_Row(const QString &code) const
    {
        const QAbstractItemModel *m = Mainform1->PRMGRID->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, ParameterNumber).data().toString() == code)
                return r;
        return -1;
    }
    // The middle of a row's code on the screen.
    static QPoint Grid_Point(int row)
    {
        QTableView *grid = Mainform1->PRMGRID;
        return grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(row, ParameterNumber)).center());
    }
    // The overview with the row of parameter `code` in view; its row.
    int Overview_With(const QString &code)
    {
        Mainform1->ParameterOverviewClick();
        QTableView *grid = Mainform1->PRMGRID;
        const int row = Grid_Row(code);
        const QModelIndex cell = grid->model()->index(row, ParameterNumber);
        // In view once the page has its size.
        EXPECT_TRUE(row >= 0 && Wait_Until([&] {
                        grid->scrollTo(cell, QAbstractItemView::PositionAtCenter);
                        return grid->viewport()->rect().contains(grid->visualRect(cell).center());
                    }))
            << code.toStdString() << " in view";
        return row;
    }
};

// A window that a lost event leaves open (a dialog waiting for the key that
// would close it) is closed with Escape once the test has waited long
// enough, so that the test ends and tells; `Fired` then.
struct Stuck_Windows {
    QTimer Timer;
    bool Fired = false;
    Stuck_Windows()
    {
        Timer.setSingleShot(true);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            Fired = true;
            for (int i = 0; i < 10; ++i) {
                QWidget *modal = QApplication::activeModalWidget();
                if (!modal)
                    break;
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(modal, &escape);
                if (modal == QApplication::activeModalWidget())
                    modal->hide();
            }
        });
        Timer.start(Test_Wait_Ms);
    }
};

// The project's questions: the first one in a modal box of its own, as the
// program asks; any asked while it is open is answered Abort at once.
// `During` runs in the box's loop.
class Modal_Questions : public Scripted_Dialogs {
public:
    int Asked = 0;
    std::function<void(QMessageBox &)> During;
    QMessageBox::StandardButton Message(Kind kind, const QString &text, QMessageBox::StandardButtons buttons) override
    {
        Messages.push_back({kind, text});
        if (++Asked > 1)
            return QMessageBox::Abort;
        QMessageBox box(QMessageBox::Question, QStringLiteral("Question"), text, buttons, Mainform1);
        if (During)
            QTimer::singleShot(0, &box, [this, &box] { During(box); });
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }
};

// Runs `then` once `ready` holds, looked at every few milliseconds in
// whichever event loop runs: a dialog's own too, where a test's wait does not
// look.
struct As_Soon_As {
    QTimer Timer;
    bool Done = false;
    As_Soon_As(std::function<bool()> ready, std::function<void()> then)
    {
        Timer.setInterval(5);
        QObject::connect(&Timer, &QTimer::timeout, [this, ready = std::move(ready), then = std::move(then)] {
            if (Done || !ready())
                return;
            Done = true;
            Timer.stop();
            then();
        });
        Timer.start();
    }
};

// Offscreen a window gets the focus the moment it shows; under a window
// manager a moment later, and the keys go to the window that had it until
// then. While one lives, windows get it as under a window manager: the first
// activation of a window that opens goes back to the window that had the
// focus, and comes again a moment later.
class Window_Manager_Focus : public QObject {
public:
    Window_Manager_Focus() { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!o->isWidgetType() || !static_cast<QWidget *>(o)->isWindow())
            return false;
        auto *w = static_cast<QWidget *>(o);
        if (e->type() == QEvent::Show && QApplication::activeWindow() && QApplication::activeWindow() != w) {
            opening_.push_back({w, QApplication::activeWindow()});
        } else if (e->type() == QEvent::WindowActivate) {
            const auto it =
                std::find_if(opening_.begin(), opening_.end(), [w](const Opening &x) { return x.Window == w; });
            if (it == opening_.end())
                return false;
            const QPointer<QWidget> had = it->Had;
            opening_.erase(it);
            if (!had || !had->isVisible())
                return false;
            had->activateWindow();
            QTimer::singleShot(Moment_Ms, w, [w] {
                if (w->isVisible())
                    w->activateWindow();
            });
        }
        return false;
    }

private:
    static constexpr int Moment_Ms = 50;
    struct Opening {
        QPointer<QWidget> Window, Had; // the window that opens, the one with the focus before
    };
    std::vector<Opening> opening_;
};

// The middle of a widget on the screen.
QPoint Center_Of(const QWidget *w)
{
    return w->mapToGlobal(w->rect().center());
}

} // namespace

TEST_F(HeldInput, EachEventGoesWhereItWouldHaveGoneWithoutAPoll)
{
    QTableView *grid = Mainform1->PRMGRID;
    TGroupPRM2 *edit = Group_Edit_Dialog();
    const QString code = QStringLiteral("C1-01");
    int edited = -1;  // its grid row
    int clicked = -1; // the grid row the click after Cancel aims at
    const auto overview = [&] {
        edited = Overview_With(code);
        ASSERT_GE(edited, 0) << code.toStdString() << " listed";
    };
    const auto openEdit = [&] {
        grid->setCurrentIndex(grid->model()->index(edited, ParameterNumber));
        Mainform1->ParameterCellDblClick(grid->currentIndex());
    };
    struct Case {
        const char *name;
        std::function<void()> before; // the windows as the user finds them
        std::function<void()> open;   // the dialog the poll runs under, if any (its own loop)
        std::function<void()> input;  // what the user does while the poll waits
        std::function<bool()> arrived;
    };
    const Case cases[] = {
        {"Esc closes a dialog, then keys go to the main window's field with the focus",
         [&] {
             overview();
             Mainform1->SearchEdit->clear();
             Mainform1->SearchEdit->setFocus();
         },
         [] { Mainform1->PreferencesClick(); },
         [] {
             Window_Key(Window_Of(PSetup), Qt::Key_Escape);
             Window_Keys(Window_Of(PSetup), QStringLiteral("b1"));
         },
         [] { return !PSetup->isVisible() && Mainform1->SearchEdit->text() == QLatin1String("b1"); }},
        {"a click opens a dialog, then keys go into the dialog",
         [] {
             Mainform1->SearchEdit->clear();
             Mainform1->WelcomeWindowClick();
         },
         {},
         [] {
             Window_Click(Mainform1->HotSpots[5]); // "Find Parameters"
             Window_Keys(Window_Of(Mainform1), QStringLiteral("b1"));
             Window_Key(Window_Of(Mainform1), Qt::Key_Return);
         },
         [] { return !Search_Dialog()->isVisible() && Mainform1->SearchEdit->text() == QLatin1String("b1"); }},
        {"a double click opens the edit dialog, then the value typed goes into its field",
         overview,
         {},
         [&] {
             QTest::mouseDClick(Window_Of(Mainform1), Qt::LeftButton, Qt::NoModifier,
                                Window_Of(Mainform1)->mapFromGlobal(Grid_Point(edited)));
             Window_Key(Window_Of(Mainform1), Qt::Key_A, Qt::ControlModifier);
             Window_Keys(Window_Of(Mainform1), QStringLiteral("37"));
             Window_Key(Window_Of(Mainform1), Qt::Key_Escape);
         },
         // (The field shows the value in its format once it is left.)
         [&] { return !edit->isVisible() && edit->Value_Edit() && edit->Value_Edit()->text().toDouble() == 37; }},
        {"Cancel closes the edit dialog, then a click lands where it was made",
         overview,
         openEdit,
         [&] {
             Window_Click(edit->CancelButton());
             // A row the dialog covers: the window system hands the click to
             // the dialog, which is gone when its turn comes.
             for (int r = 0; r < grid->model()->rowCount() && clicked < 0; ++r)
                 if (r != edited && edit->geometry().contains(Grid_Point(r)))
                     clicked = r;
             ASSERT_GE(clicked, 0) << "no grid row under the edit dialog";
             Window_Click_At(Window_Of(edit), Grid_Point(clicked));
         },
         [&] { return !edit->isVisible() && clicked >= 0 && grid->currentIndex().row() == clicked; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.before());
        const Stuck_Windows stuck;
        if (c.open) {
            QTimer::singleShot(0, [&] { Poll_With(c.input); });
            c.open();
        } else {
            Poll_With(c.input);
        }
        EXPECT_TRUE(Wait_Until(c.arrived));
        EXPECT_FALSE(stuck.Fired) << "a window waited for input that did not come";
    }
}

// Two close requests (a double click on the close box) and Escape during a
// poll, with the project modified: the first asks "Save active project?",
// the second never reaches the window under its question, and Escape
// answers it (Abort): the program stays. A close handed to the window
// itself while its question is open does not ask again either.
TEST_F(HeldInput, ASecondCloseNeverAsksAgainNorClosesUnderTheQuestion)
{
    Modal_Questions questions;
    Set_Project_Dialogs(&questions);
    const auto restore = qScopeGuard([] { Set_Project_Dialogs(nullptr); });
    const struct {
        const char *name;
        std::function<void()> close;
    } cases[] = {
        {"the close box twice during a poll, then Escape",
         [this] {
             Poll_With([] {
                 Window_Of(Mainform1)->close();
                 Window_Of(Mainform1)->close();
                 Window_Key(Window_Of(Mainform1), Qt::Key_Escape);
             });
         }},
        {"a close handed to the window while its question is open",
         [&questions] {
             questions.During = [](QMessageBox &box) {
                 QCloseEvent again;
                 QCoreApplication::sendEvent(Mainform1, &again);
                 box.button(QMessageBox::Abort)->click();
             };
             Mainform1->close();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        questions.Asked = 0;
        questions.Messages.clear();
        Drive_Slot(1)->Modified = 1;
        const Stuck_Windows stuck;
        c.close();
        EXPECT_TRUE(Wait_Until([&] { return questions.Asked > 0 && !QApplication::activeModalWidget(); }));
        EXPECT_FALSE(stuck.Fired) << "the question waited for an answer that did not come";
        EXPECT_EQ(questions.Asked, 1) << questions.Texts().toStdString();
        EXPECT_EQ(questions.Texts(), QStringLiteral("Save active project?"));
        EXPECT_TRUE(Mainform1->isVisible());
        EXPECT_TRUE(Project_Active);
    }
}

// Input the window system addressed to a dialog that has closed since (it
// takes its queue in one go after a poll that ran under the dialog, and the
// Escape before closed it): it goes where it would go now, the keys to the
// main window's field with the focus, a click to what lies under it there.
TEST_F(HeldInput, InputForADialogThatClosedGoesWhereItWouldGoNow)
{
    QTableView *grid = Mainform1->PRMGRID;
    int under = -1; // a grid row the dialog covered
    const struct {
        const char *name;
        std::function<void()> input;
        std::function<bool()> arrived;
    } cases[] = {
        {"keys", [] { Window_Keys(Window_Of(PSetup), QStringLiteral("b1")); },
         [] { return Mainform1->SearchEdit->text() == QLatin1String("b1"); }},
        {"a click", [&] { Window_Click_At(Window_Of(PSetup), Grid_Point(under)); },
         [&] { return grid->currentIndex().row() == under; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int edited = Overview_With(QStringLiteral("C1-01"));
        ASSERT_GE(edited, 0);
        grid->setCurrentIndex(grid->model()->index(edited, ParameterNumber));
        Mainform1->SearchEdit->clear();
        Mainform1->SearchEdit->setFocus();
        QTimer::singleShot(0, [&] {
            // The poll under the dialog; its input follows once it is over.
            Mainform1->HeartbeatTimerTimer();
            under = -1;
            for (int r = 0; r < grid->model()->rowCount() && under < 0; ++r)
                if (r != edited && PSetup->geometry().contains(Grid_Point(r)))
                    under = r;
            PSetup->reject();
            c.input();
        });
        Mainform1->PreferencesClick();
        ASSERT_GE(under, 0) << "no grid row under the options window";
        EXPECT_TRUE(Wait_Until(c.arrived));
    }
}

// A command's underlined letter (or its key) during a poll, and what the user
// does next in the window it opens, all while the poll waits: the letter's
// button clicks a moment later and a window opened gets the focus a moment
// later; the input after the letter waits for both, as the user does, who
// types on once the window is there. Without a poll the user waits for the
// window by eye.
TEST_F(HeldInput, InputAfterACommandsLetterWaitsForWhatTheLetterStarted)
{
    QTableView *grid = Mainform1->PRMGRID;
    TSearchIt *search = Search_Dialog();
    TGroupPRM2 *edit = Group_Edit_Dialog();
    TDrive_Select_Serial_Setup *link = Drive_Selection_Window();
    auto *setupButton = link->findChild<QPushButton *>(QStringLiteral("ConfigureConnection"));
    auto *delayField = link->findChild<QLineEdit *>(QStringLiteral("Response_Delay_Comm"));
    ASSERT_TRUE(setupButton && delayField);
    Modal_Questions questions;
    Set_Project_Dialogs(&questions);
    const auto restore = qScopeGuard([] { Set_Project_Dialogs(nullptr); });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::optional<Window_Manager_Focus> windowManager;

    QWindow *main = Window_Of(Mainform1);
    // Keys come to the window that has the focus when they are typed.
    const auto typed = [](const QString &text) {
        return [text] { Window_Keys(QGuiApplication::focusWindow(), text); };
    };
    int row = -1;            // the grid's current row before the input
    QPoint setupAt, delayAt; // where the link dialog's button and field will be
    std::vector<int> pages;  // the pages the main window showed, in turn
    QMetaObject::Connection pageWatch;
    const auto overview = [&](QWidget *ribbonTab) {
        Mainform1->RibbonTabs->setCurrentWidget(ribbonTab);
        row = Overview_With(QStringLiteral("C1-01"));
        ASSERT_GE(row, 0);
        grid->setCurrentIndex(grid->model()->index(row, ParameterNumber));
        grid->selectRow(row);
        Mainform1->SearchEdit->clear();
        Mainform1->SearchEdit->setFocus();
    };
    const auto findBefore = [&] {
        overview(Mainform1->TabEdit);
        search->SearchBox()->setEditText(QString());
    };
    const auto findTyped = [&] {
        return search->isActiveWindow() && search->SearchBox()->currentText() == QLatin1String("qrs") &&
               Mainform1->SearchEdit->text().isEmpty();
    };
    // Where the input went, when it did not arrive.
    const auto where = [&] {
        QStringList shown;
        for (const int page : pages)
            shown << QString::number(page);
        return QStringLiteral("main window's search field \"%1\", grid row %2 (was %3), pages shown [%4], told \"%5\"")
            .arg(Mainform1->SearchEdit->text())
            .arg(grid->currentIndex().row())
            .arg(row)
            .arg(shown.join(QLatin1Char(' ')), questions.Texts())
            .toStdString();
    };
    const auto alt = [main](Qt::Key key) { return [main, key] { Window_Key(main, key, Qt::AltModifier); }; };

    struct Case {
        const char *name;
        bool poll;
        std::function<void()> before;  // the windows as the user finds them
        std::function<void()> letter;  // the key that starts the command
        std::function<bool()> opened;  // without a poll: what the user waits to see
        std::function<void()> next;    // what the user does next
        std::function<bool()> arrived; // where it went, seen while it is so
        std::function<void()> close;   // closes what the command opened
    };
    const Case cases[] = {
        {"Alt+F opens Find Parameters, then the text goes into its field", true, findBefore, alt(Qt::Key_F), {},
         typed(QStringLiteral("qrs")), findTyped, [search] { search->reject(); }},
        {"Alt+A opens the edit dialog, then the value goes into its field", true,
         [&] { overview(Mainform1->TabHome); }, alt(Qt::Key_A), {},
         typed(QStringLiteral("15")),
         [&] {
             return edit->isActiveWindow() && edit->Value_Edit() && edit->Value_Edit()->text() == QLatin1String("15");
         },
         [edit] { edit->reject(); }},
        {"Alt+D opens the drive selection, then clicks and the delay go into it", true,
         [&] {
             overview(Mainform1->TabHome);
             // Where the dialog puts its controls when it opens over the
             // window.
             link->MainPage->setCurrentIndex(0);
             link->show();
             ASSERT_TRUE(QTest::qWaitForWindowExposed(link));
             setupAt = Center_Of(setupButton);
             link->MainPage->setCurrentWidget(link->CommunicationSetupPage);
             delayAt = Center_Of(delayField);
             link->MainPage->setCurrentIndex(0);
             link->hide();
             ASSERT_TRUE(Mainform1->geometry().contains(delayAt)) << "the field lies over the main window";
             ASSERT_TRUE(Mainform1->geometry().contains(setupAt)) << "the button lies over the main window";
         },
         alt(Qt::Key_D), {},
         [&] {
             Window_Click_At(main, setupAt);
             // A double click selects the value the delay replaces.
             QTest::mouseDClick(main, Qt::LeftButton, Qt::NoModifier, main->mapFromGlobal(delayAt));
             typed(QStringLiteral("250"))();
         },
         [&] {
             return link->isActiveWindow() && link->MainPage->currentWidget() == link->CommunicationSetupPage &&
                    delayField->hasFocus() && delayField->text() == QLatin1String("250") &&
                    grid->currentIndex().row() == row;
         },
         [link] { link->reject(); }},
        {"Ctrl+S asks to overwrite the file, then Alt+Y answers Yes", true,
         [&] {
             Drives.ProjectFile = dir.filePath(QStringLiteral("held.") + project_file::Extension);
             QFile file(Drives.ProjectFile);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             questions.Asked = 0;
             questions.Messages.clear();
             // The question gets the focus a moment after it shows.
             windowManager.emplace();
         },
         [main] { Window_Key(main, Qt::Key_S, Qt::ControlModifier); }, {},
         [] { Window_Key(QGuiApplication::focusWindow(), Qt::Key_Y, Qt::AltModifier); },
         [&] {
             return !QApplication::activeModalWidget() &&
                    questions.Texts() == QLatin1String("Overwrite project file? || Project Saved!");
         },
         [] {}},
        {"Alt+W, Alt+U, Alt+W show the overview, the welcome page and the overview", true,
         [&] {
             Mainform1->RibbonTabs->setCurrentWidget(Mainform1->TabHome);
             Mainform1->WelcomeWindowClick();
             pages.clear();
             pageWatch = QObject::connect(Mainform1->ParameterTabs, &QStackedWidget::currentChanged,
                                          [&pages](int page) { pages.push_back(page); });
         },
         alt(Qt::Key_W), {},
         [&] {
             alt(Qt::Key_U)();
             alt(Qt::Key_W)();
         },
         [&] {
             const QStackedWidget *tabs = Mainform1->ParameterTabs;
             const int welcome = 0, overview = tabs->indexOf(Mainform1->ParameterOverviewParentPanel->parentWidget());
             return pages == std::vector<int>{overview, welcome, overview};
         },
         [] {}},
        {"without a poll: Alt+F, and once Find Parameters is there the text", false, findBefore, alt(Qt::Key_F),
         [search] { return search->isActiveWindow(); }, typed(QStringLiteral("qrs")), findTyped,
         [search] { search->reject(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.before());
        // (Offscreen no window manager hands the focus back when a window
        // closes.)
        Mainform1->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Mainform1));
        const Stuck_Windows stuck;
        const As_Soon_As seen(c.arrived, c.close);
        std::optional<As_Soon_As> next;
        if (c.poll) {
            Poll_With([&] {
                c.letter();
                ASSERT_TRUE(Drive_Selection_Window()->Link->Link_Busy) << "the poll still waits";
                c.next();
            });
        } else {
            next.emplace(c.opened, c.next);
            c.letter();
        }
        EXPECT_TRUE(Wait_Until([&] { return seen.Done && !QApplication::activeModalWidget(); })) << where();
        EXPECT_FALSE(stuck.Fired) << "a window waited for input that did not come";
        QObject::disconnect(pageWatch);
        windowManager.reset();
    }
}
