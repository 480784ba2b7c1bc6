#include "Commerr.h"
#include "DrvDatabase.h"
#include "DrvDatabaseStatus.h"
#include "FileProject.h"
#include "K9Application.h"
#include "Main.h"
#include "MessageBoxes.h"
#include "Serial.h"
#include "Simulator.h"
#include "StatusDialog.h"
#include "TestSupport.h"
#include "WINMSG.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct ModeCase {
    int mode;
    QStringList visible; // captions of the visible buttons, left to right
};

QStringList Visible_Captions(TShowMessageTN &box)
{
    QStringList out;
    for (QPushButton *b : {box.NoButton(), box.OkButton(), box.YesButton(), box.CancelButton(), box.CloseB()})
        if (b->isVisible())
            out << b->text();
    return out;
}

// Runs ShowMessageBox and, once it is shown, records the buttons and acts.
int Show_And_Act(TShowMessageTN &box, int mode, QStringList &visible, const std::function<void()> &act)
{
    QTimer::singleShot(0, &box, [&] {
        visible = Visible_Captions(box);
        act();
        // A key that pressed nothing must not leave the test waiting.
        QTimer::singleShot(Test_Wait_Ms, &box, [&] {
            if (box.isVisible())
                box.done(-1);
        });
    });
    return box.ShowMessageBox("Headline", "Explanation", mode);
}

TEST(ShowMessageTN, CreationAndCaptions)
{
    TShowMessageTN box;
    EXPECT_EQ(box.ButtonMode, 0);
    EXPECT_EQ(box.size(), QSize(810, 172));
    EXPECT_TRUE(box.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(box.YesButton()->text(), "&yes");
    EXPECT_EQ(box.CloseB()->text(), "&Close");
}

TEST(ShowMessageTN, ModeButtonsAndResults)
{
    const std::vector<ModeCase> cases = {
        {1, {"&Ok", "&Cancel"}},
        {2, {"&No", "&yes", "&Cancel"}},
        {3, {"&yes", "&Cancel"}},
        {0, {"&Close"}},
        {4, {"&Close"}},
        {-1, {"&Close"}},
    };
    for (const ModeCase &c : cases) {
        TShowMessageTN box;
        QStringList visible;
        // Every visible button gives its own result.
        const std::vector<std::pair<QString, int>> results = {
            {"&Ok", 1}, {"&Cancel", 2}, {"&Close", 3}, {"&No", 7}, {"&yes", 6}};
        for (const auto &[caption, expected] : results) {
            if (!c.visible.contains(caption))
                continue;
            const int rc = Show_And_Act(box, c.mode, visible, [&] {
                for (QPushButton *b : box.findChildren<QPushButton *>())
                    if (b->text() == caption && b->isVisible())
                        b->click();
            });
            EXPECT_EQ(visible, c.visible) << "mode " << c.mode;
            EXPECT_EQ(rc, expected) << "mode " << c.mode << " " << caption.toStdString();
            EXPECT_EQ(box.ButtonMode, c.mode);
            EXPECT_EQ(box.Headline(), "Headline");
            EXPECT_EQ(box.Explanation(), "Explanation");
        }
        // The close box always answers cancel.
        EXPECT_EQ(Show_And_Act(box, c.mode, visible, [&] { box.close(); }), 2) << "mode " << c.mode;
        // Return presses the focused first button; after a Tab, Cancel.
        const int first = c.mode == 1 ? 1 : (c.mode == 2 || c.mode == 3) ? 6 : 3;
        EXPECT_EQ(Show_And_Act(box, c.mode, visible, [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }),
                  first) << "mode " << c.mode;
        if (c.visible.size() > 1) {
            EXPECT_EQ(Show_And_Act(box, c.mode, visible, [&] {
                          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                          QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                      }),
                      2) << "mode " << c.mode;
        }
        // Escape presses the shown one of Cancel and Close.
        const int escape = c.visible.contains("&Cancel") ? 2 : 3;
        EXPECT_EQ(Show_And_Act(box, c.mode, visible, [&] { QTest::keyClick(&box, Qt::Key_Escape); }), escape) << "mode " << c.mode;
    }
}

TEST(ShowMessageTN, GrabLooksFinished)
{
    TShowMessageTN box;
    box.ButtonMode = 2;
    QStringList visible;
    QTimer::singleShot(0, &box, [&] {
        const QString dir = qEnvironmentVariableIsSet("K9_GRAB_DIR") ? qEnvironmentVariable("K9_GRAB_DIR") : QDir::tempPath();
        EXPECT_TRUE(box.grab().save(dir + "/message.png"));
        box.CancelButton()->click();
    });
    box.ShowMessageBox("Restore K9300 parameters in the active project to factory default?",
                       "Parameters will be set to factory default for the selected drive rating, control and initialization mode.", 2);
}

} // namespace

TEST(MessageBoxes, TextsFromFilesShowAsPlainText)
{
    // Markup in a project file or the drive database: a style, a local
    // picture and a link. None of it may be rendered.
    const QString crafted =
        QStringLiteral("<h1 style='color:red'>Big</h1><img src='/etc/passwd.png'><a href='file:///tmp'>link</a>");
    const auto box = Make_Message_Box(nullptr, QMessageBox::Warning, "Warning", crafted, QMessageBox::Ok);
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), crafted);

    TShowMessageTN own;
    QTimer::singleShot(0, &own, [&] { own.done(TShowMessageTN::mrOk); });
    own.ShowMessageBox(crafted, crafted, 1);
    int shown = 0;
    for (QLabel *label : own.findChildren<QLabel *>()) {
        if (label->text() == crafted) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
            ++shown;
        }
    }
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(own.Headline(), crafted);
    EXPECT_EQ(own.Explanation(), crafted);
}

// Every message of the program opens above a window that stays on top, here
// the "Status" window while drive data is built and the user works in the
// main window: owned by it and stacked like it, so no window covers its
// buttons. Each way the program shows a message, once.
// Texts that break their lines with carriage returns show those lines, in
// the standard boxes and in the program's own: a label shows "\r" as nothing
// or a box, so the lines ran together.
TEST(MessageBoxes, CarriageReturnsBreakLines)
{
    struct Case {
        const char *name;
        QString text;
    };
    const QString lines = QStringLiteral("The parameter overview could not be exported.\n\nDisk full\nTry again");
    const Case cases[] = {
        {"carriage returns", QStringLiteral("The parameter overview could not be exported.\r\rDisk full\rTry again")},
        {"carriage returns with line feeds",
         QStringLiteral("The parameter overview could not be exported.\r\n\r\nDisk full\r\nTry again")},
        {"line feeds", lines},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto box = Make_Message_Box(nullptr, QMessageBox::Warning, "Warning", c.text, QMessageBox::Ok);
        EXPECT_EQ(box->text(), lines);

        TShowMessageTN own;
        QTimer::singleShot(0, &own, [&] { own.done(TShowMessageTN::mrOk); });
        own.ShowMessageBox(c.text, c.text, 1);
        EXPECT_EQ(own.Headline(), lines);
        EXPECT_EQ(own.Explanation(), lines);
    }
}

TEST(MessageBoxes, OpenAboveTheWindowThatStaysOnTop)
{
    QWidget main;
    main.resize(800, 600);
    TDDBStatus status;
    status.Set_Owner_Widget(TStatusOwner::MainWindow, &main);
    Show_Active(&main);
    status.Show_Status();
    ASSERT_TRUE(status.isVisible());
    Show_Active(&main);
    Install_Database_Message_Box();
    TShowMessageTN own(&main);
    TERRFORM error(&main);

    const std::vector<std::pair<const char *, std::function<void()>>> messages = {
        {"database", [] { Database_Message(QStringLiteral("Database unavailable!")); }},
        {"standard box",
         [] { Show_Message_Box(nullptr, QMessageBox::Warning, "Warning", "Text", QMessageBox::Ok); }},
        {"project", [] { Project_Dialogs().Message(IProjectDialogs::Information, "Project Saved!", QMessageBox::Ok); }},
        {"link", [&] { TDrive_Select_Serial_Setup::Message_Box(&main, QMessageBox::Warning, "Text", QMessageBox::Ok); }},
        {"scan", [&] { TDrive_Select_Serial_Setup::Scan_Message_Box(&main, "Headline", "Text"); }},
        {"transfer abort", [&] { TStatusDlg::Confirm(&main, TStatusDlg::Abort_Question); }},
        {"simulator", [&] { TSimForm2::Message(&main, TSimForm2::Message_Kind::Error, "Text"); }},
        {"main window", [&] { TMainform1::Information_Box(&main, "Information", "Text"); }},
        {"exception", [] { TK9Application::Error_Box("EXCEPTION ERROR : x Program Aborted!"); }},
        {"rescue", [] { TK9Application::Rescue_File_Question(); }},
        {"program's own box", [&] { own.ShowMessageBox("Headline", "Explanation", 1); }},
        {"communication error", [&] { error.Show_Report("Received CRC does not match!", 5, 2, QString()); }},
    };
    for (const auto &[name, open] : messages) {
        SCOPED_TRACE(name);
        QWidget *owner = nullptr;
        bool onTop = false, answered = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            poll.stop();
            owner = box->parentWidget();
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            answered = true;
            box->done(0);
        });
        poll.start();
        open();
        EXPECT_TRUE(answered);
        EXPECT_EQ(owner, &status);
        EXPECT_TRUE(onTop);
    }
    // The program's own windows are theirs again once the message is answered.
    EXPECT_EQ(own.parentWidget(), &main);
    EXPECT_TRUE(own.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(error.parentWidget(), &main);
    EXPECT_FALSE(error.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// A box with a short text is still wide enough for its whole caption.
TEST(MessageBoxes, ShortTextsKeepTheCaptionWhole)
{
    for (const QString &caption : {QStringLiteral("Information"), QStringLiteral("Confirm")}) {
        const auto box = Make_Message_Box(nullptr, QMessageBox::Information, caption, "Project Saved!", QMessageBox::Ok);
        box->show();
        QFont bold = box->font();
        bold.setBold(true);
        EXPECT_GE(box->width(), QFontMetrics(bold).horizontalAdvance(caption) + Message_Box_Title_Buttons_Width)
            << caption.toStdString();
        EXPECT_GE(box->width(), Message_Box_Min_Width);
        box->hide();
    }
}

// "Save active project?" asks with Yes, No and Abort: each has its own
// underlined letter, and Alt and the letter answers with that button.
TEST(MessageBoxes, EveryAnswerOfTheSaveQuestionHasItsLetter)
{
    const auto box = Make_Message_Box(nullptr, QMessageBox::Question, Message_Box_Caption(QMessageBox::Question),
                                      "Save active project?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort);
    Show_Active(box.get());
    Expect_Accelerators_Work(box.get(), "the save question");
    box->hide();
    for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Abort})
        EXPECT_FALSE(QKeySequence::mnemonic(box->button(b)->text()).isEmpty()) << box->button(b)->text().toStdString();
    Expect_Key_Results(box.get(), {
                                      {"Alt+Y saves", nullptr, Qt::Key_Y, Qt::AltModifier, QMessageBox::Yes},
                                      {"Alt+N goes on without saving", nullptr, Qt::Key_N, Qt::AltModifier, QMessageBox::No},
                                      {"Alt+A aborts", nullptr, Qt::Key_A, Qt::AltModifier, QMessageBox::Abort},
                                  });
}

// Every question's answers have their underlined letters, unique in the
// box, and Alt and the letter answers with that button.
TEST(MessageBoxes, EveryAnswerHasItsLetter)
{
    struct Case {
        const char *text;
        QMessageBox::StandardButtons buttons;
    };
    const Case cases[] = {
        {"Overwrite project file?", QMessageBox::Yes | QMessageBox::Cancel},
        {"Save active project?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Abort},
        {"The program will update the filename extention.", QMessageBox::Ok | QMessageBox::Cancel},
        {"Change the program setup to match the drive?", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel},
        {"Error Detected", QMessageBox::Retry | QMessageBox::Ignore | QMessageBox::Abort},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto box = Make_Message_Box(nullptr, QMessageBox::Question, Message_Box_Caption(QMessageBox::Question),
                                          c.text, c.buttons);
        Show_Active(box.get());
        Expect_Accelerators_Work(box.get(), c.text);
        box->hide();
        for (QAbstractButton *b : box->buttons()) {
            const QKeySequence letter = QKeySequence::mnemonic(b->text());
            ASSERT_FALSE(letter.isEmpty()) << b->text().toStdString();
            const QKeyCombination k = letter[0];
            EXPECT_EQ(Key_Result(box.get(), nullptr, k.key(), Qt::AltModifier), box->standardButton(b))
                << b->text().toStdString();
        }
    }
}
