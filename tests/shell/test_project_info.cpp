// The project information window: taking the texts in and back, the
// modified mark, notes that are no RTF, the toolbar, clear, live spelling with
// the real dictionary, the suggestion menu and auto-correction.

#include "DataModel.h"
#include "FirstPaint.h"
#include "Projectinfo.h"
#include "RtfConverter.h"
#include "SpellChecker.h"
#include "SpellHighlighter.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"
#include "test_project_support.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <future>
#include <gtest/gtest.h>

namespace {

// Notes as the Windows program writes them: a bold red word in a centred
// first paragraph.
const QString Windows_Notes = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
    "\\viewkind4\\uc1\\pard\\qc\\cf1\\b\\f0\\fs20 Pump\\cf0\\b0  station\\par\r\n"
    "\\pard Fan curve \\'e9\\par\r\n}\r\n");

class ProjectInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Project_Modified = false;
        ASSERT_TRUE(checker.Open_Dictionary(QStringLiteral("/usr/share/hunspell/en_US.dic")));
        checker.Open_User_Word_List(words());
        QFile list(dir.path() + "/auto.txt");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("teh\tthe\nrecieve\treceive\n");
        list.close();
        checker.Open_Auto_Corrections(list.fileName());
        window = std::make_unique<TProject_Information>(nullptr, &checker);
    }
    void TearDown() override { Project_Modified = false; }

    QString words() const { return dir.path() + "/config/words.txt"; }
    template <class T = QWidget> T *W(const char *name)
    {
        T *w = window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTextEdit *editor() { return window->Editor(); }

    // Shows the window, runs the action while it is open, then closes it
    // with the button; returns Show_Project_Info's result.
    int Show(QString &name, QString &user, QString &notes, const std::function<void()> &action, const char *button)
    {
        QTimer::singleShot(0, window.get(), [&] {
            action();
            W<QPushButton>(button)->click();
        });
        return window->Show_Project_Info(name, user, notes);
    }

    // Waits until the live spelling has its answers and has marked them.
    void Wait_For_Spelling()
    {
        (void)Wait_Until([this] { return window->Highlighter()->Idle(); });
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->Highlighter()->Idle());
    }

    // The words of the notes that carry the wavy mark.
    QStringList Marked()
    {
        QStringList out;
        for (QTextBlock b = editor()->document()->begin(); b.isValid(); b = b.next())
            for (const QTextLayout::FormatRange &r : b.layout()->formats())
                if (r.format.underlineStyle() == QTextCharFormat::WaveUnderline)
                    out << b.text().mid(r.start, r.length);
        return out;
    }

    void Caret_At(int pos)
    {
        QTextCursor c = editor()->textCursor();
        c.setPosition(pos);
        editor()->setTextCursor(c);
    }

    QStringList Menu_Texts()
    {
        QStringList out;
        for (QAction *a : window->Build_Popup_Menu()->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "" : " (disabled)"));
        return out;
    }

    QAction *Menu_Action(const QString &text)
    {
        for (QAction *a : window->Build_Popup_Menu()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    QTemporaryDir dir;
    TSpellChecker checker;
    Dialogs_Guard guard;
    std::unique_ptr<TProject_Information> window;
};

TEST_F(ProjectInfoTest, WindowHasTheDesignedFrame)
{
    Expect_Fixed_Dialog(window.get(), "Project Information", true);
    EXPECT_EQ(window->size(), QSize(843, 442));
    EXPECT_EQ(W<QLineEdit>("ProjectName_Edit")->maxLength(), 60);
    EXPECT_EQ(W<QLineEdit>("UserName_Edit")->maxLength(), 60);
    EXPECT_EQ(W<QComboBox>("cmbFontSize")->count(), 16);
    EXPECT_GT(W<QComboBox>("cmbFont")->count(), 0);
}

TEST_F(ProjectInfoTest, KeyboardTabReturnAndEscape)
{
    // Tab order; Return in the notes starts a paragraph; Escape discards.
    QString name = "Pump station", user, notes;
    QList<QWidget *> chain;
    bool stillOpen = false;
    QString typed;
    EXPECT_EQ(Show(name, user, notes, [&] {
        Show_Active(window.get());
        EXPECT_EQ(QApplication::focusWidget(), W("ProjectName_Edit"));
        chain = Tab_Chain(window.get());
        editor()->setFocus();
        QTest::keyClicks(editor(), "a");
        Key(window.get(), Qt::Key_Return);
        QTest::keyClicks(editor(), "b");
        stillOpen = window->isVisible();
        typed = editor()->toPlainText();
        Key(window.get(), Qt::Key_Escape);
    }, "HelpButton"), 2);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(typed, "a\nb");
    EXPECT_EQ(notes, QString());
    const QList<QWidget *> expected = {W("UserName_Edit"), W("cmbFont"),   W("cmbFontSize"), W("btnBold"),
                                       W("btnItalic"),     W("BtnUnderline"), W("btnLeft"),   W("cxButton1"),
                                       W("cxButton2"),     W("cxButton6"),   W("cxButton7"),   W("cxButton8"),
                                       W("cxButton9"),     W("info_rtf"),    W("AcceptButton"), W("ESCCANCEL"),
                                       W("HelpButton")};
    EXPECT_EQ(chain, expected);

    // Return in a name field confirms the texts.
    EXPECT_EQ(Show(name, user, notes, [&] {
        Show_Active(window.get());
        QTest::keyClicks(W("UserName_Edit"), "J. Doe");
        W("UserName_Edit")->setFocus();
        Key(window.get(), Qt::Key_Return);
    }, "HelpButton"), 1);
    EXPECT_EQ(user, "J. Doe");
}

// Tab reaches the formatting toolbar between the font size and the notes, and
// the focused notes editor and the focused OK button are drawn marked.
TEST_F(ProjectInfoTest, KeyboardFocusIsMarkedAndReachesTheToolbar)
{
    Show_Active(window.get());
    window->Set_Project_Info("Pump station", "J. Doe", "{\\rtf1 notes}");
    const auto look = [](QWidget *w) { return w->grab().toImage(); };
    // The editor's frame: its top row (the caret blinks inside).
    const auto frame = [](const QImage &image) { return image.copy(0, 0, image.width(), 1); };
    const auto tabTo = [&](QWidget *target) {
        for (int i = 0; i < 30 && QApplication::focusWidget() != target; ++i)
            Key(window.get(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), target) << target->objectName().toStdString();
    };
    const QImage editorPlain = look(editor());
    const QImage okPlain = look(W("AcceptButton"));
    W("UserName_Edit")->setFocus();
    const QList<QWidget *> chain = Tab_Chain(window.get());
    // The alignment buttons are one group: Tab reaches the chosen one, the
    // arrow keys move within the group.
    const QList<QWidget *> toolbar = {W("btnBold"), W("btnItalic"), W("BtnUnderline"), W("btnLeft"), W("cxButton1"),
                                      W("cxButton2"), W("cxButton6"), W("cxButton7"), W("cxButton8"), W("cxButton9")};
    QList<QWidget *> expected = {W("cmbFont"), W("cmbFontSize")};
    expected << toolbar << QList<QWidget *>{W("info_rtf"), W("AcceptButton"), W("ESCCANCEL"), W("HelpButton"),
                                            W("ProjectName_Edit")};
    EXPECT_EQ(chain, expected);

    tabTo(editor());
    const QImage editorFocused = look(editor());
    tabTo(W("AcceptButton"));
    const QImage okFocused = look(W("AcceptButton"));
    EXPECT_NE(frame(editorFocused), frame(editorPlain)) << "the focused notes editor looks as without focus";
    EXPECT_NE(okFocused, okPlain) << "the focused OK button looks as without focus";
    if (qEnvironmentVariableIsSet("K9_GRAB_DIR")) {
        tabTo(W("btnBold"));
        window->grab().save(qEnvironmentVariable("K9_GRAB_DIR") + "/projectinfo_bold.png");
        tabTo(editor());
        window->grab().save(qEnvironmentVariable("K9_GRAB_DIR") + "/projectinfo_notes.png");
        tabTo(W("AcceptButton"));
        window->grab().save(qEnvironmentVariable("K9_GRAB_DIR") + "/projectinfo_ok.png");
    }
    tabTo(W("btnLeft"));
    Key(window.get(), Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), W("btnCenter"));
    // A toolbar button reached by Tab works on the notes' selection.
    tabTo(editor());
    editor()->selectAll();
    tabTo(W("btnBold"));
    Key(window.get(), Qt::Key_Space);
    EXPECT_EQ(editor()->textCursor().charFormat().fontWeight(), QFont::Bold);
    // Copy reached by Shift+Tab from the notes copies their selection.
    QApplication::clipboard()->setText("before");
    editor()->setFocus();
    for (int i = 0; i < 4; ++i)
        Key(window.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), W("cxButton6"));
    Key(window.get(), Qt::Key_Space);
    EXPECT_EQ(QApplication::clipboard()->text(), "notes");
    window->hide();
}

TEST_F(ProjectInfoTest, OkWithoutEditKeepsTextsAndModifiedMark)
{
    const struct {
        const char *name;
        QString notes;
    } cases[] = {
        {"windows rtf", Windows_Notes},
        {"plain text notes", QStringLiteral("first line\r\nsecond {line}")},
        {"empty", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (bool modified : {false, true}) {
            Project_Modified = modified;
            QString name = "Pump station", user = "J. Doe", notes = c.notes;
            EXPECT_EQ(Show(name, user, notes, [] {}, "AcceptButton"), 1);
            EXPECT_EQ(notes, c.notes);
            EXPECT_EQ(name, "Pump station");
            EXPECT_EQ(Project_Modified, modified);
        }
    }
}

TEST_F(ProjectInfoTest, NotesLoadWithTheirFormatting)
{
    window->Set_Project_Info("Pump station", "J. Doe", Windows_Notes);
    EXPECT_EQ(editor()->toPlainText(), QString::fromUtf8("Pump station\nFan curve é"));
    // The caret is at the start: the toolbar shows the first word's style.
    editor()->moveCursor(QTextCursor::Right);
    EXPECT_TRUE(W<QToolButton>("btnBold")->isChecked());
    EXPECT_FALSE(W<QToolButton>("btnItalic")->isChecked());
    EXPECT_TRUE(W<QToolButton>("btnCenter")->isChecked());
    // The font list shows the font when the screen has it, else nothing.
    EXPECT_EQ(W<QComboBox>("cmbFont")->currentIndex(), W<QComboBox>("cmbFont")->findText("Arial"));
    EXPECT_EQ(W<QComboBox>("cmbFontSize")->currentText(), "10");
    EXPECT_EQ(editor()->currentCharFormat().foreground().color(), QColor(255, 0, 0));
    editor()->moveCursor(QTextCursor::End);
    EXPECT_FALSE(W<QToolButton>("btnBold")->isChecked());
    EXPECT_TRUE(W<QToolButton>("btnLeft")->isChecked());
}

TEST_F(ProjectInfoTest, EditsAreTakenBackOnOkOnly)
{
    // Cancel after edits leaves everything as it was.
    QString name = "Pump station", user = "J. Doe", notes = Windows_Notes;
    EXPECT_EQ(Show(name, user, notes, [&] {
        QTest::keyClicks(W<QLineEdit>("ProjectName_Edit"), " 2");
        QTest::keyClicks(editor(), "more");
    }, "ESCCANCEL"), 2);
    EXPECT_EQ(name, "Pump station");
    EXPECT_EQ(notes, Windows_Notes);
    EXPECT_FALSE(Project_Modified);

    // OK after an edit takes the three texts back.
    EXPECT_EQ(Show(name, user, notes, [&] {
        W<QLineEdit>("UserName_Edit")->clear();
        QTest::keyClicks(W<QLineEdit>("UserName_Edit"), "M. Roe");
        editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor(), " ok");
    }, "AcceptButton"), 1);
    EXPECT_EQ(user, "M. Roe");
    EXPECT_TRUE(Project_Modified);
    QTextDocument back;
    ASSERT_TRUE(Rtf_To_Document(notes, back));
    EXPECT_EQ(back.toPlainText(), QString::fromUtf8("Pump station\nFan curve é ok"));
    EXPECT_EQ(back.begin().blockFormat().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

    // Typing and deleting a character: the texts are taken back, and the
    // project is modified only when the RTF read back differs.
    const QString own = notes;
    for (const auto &[start, expectModified] : {std::pair{own, false}, std::pair{Windows_Notes, true}}) {
        Project_Modified = false;
        notes = start;
        EXPECT_EQ(Show(name, user, notes, [&] {
            QTest::keyClicks(editor(), "x");
            QTest::keyClick(editor(), Qt::Key_Backspace);
        }, "AcceptButton"), 1);
        EXPECT_EQ(Project_Modified, expectModified);
        EXPECT_EQ(notes == start, !expectModified);
    }
}

TEST_F(ProjectInfoTest, PlainTextNotesAreKeptWhenEdited)
{
    QString name, user, notes = QStringLiteral("first line\r\nsecond {line} \\ caf\u00e9");
    EXPECT_EQ(Show(name, user, notes, [&] {
        editor()->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor(), "!");
    }, "AcceptButton"), 1);
    ASSERT_TRUE(Is_Rtf_Text(notes));
    QTextDocument back;
    Rtf_To_Document(notes, back);
    EXPECT_EQ(back.toPlainText(), QString::fromUtf8("first line\nsecond {line} \\ café!"));
}

TEST_F(ProjectInfoTest, NamesTakeSixtyCharactersAtMost)
{
    QTest::keyClicks(W<QLineEdit>("ProjectName_Edit"), QString(61, 'n'));
    QTest::keyClicks(W<QLineEdit>("UserName_Edit"), QString(61, 'u'));
    EXPECT_EQ(W<QLineEdit>("ProjectName_Edit")->text(), QString(60, 'n'));
    EXPECT_EQ(W<QLineEdit>("UserName_Edit")->text(), QString(60, 'u'));
}

TEST_F(ProjectInfoTest, FontSizeBoxAppliesOnEnterAndOnLeaving)
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), Test_Wait_Ms));
    window->Set_Project_Info("", "", "{\\rtf1 abc}");
    editor()->selectAll();
    QLineEdit *size = W<QComboBox>("cmbFontSize")->lineEdit();
    W<QComboBox>("cmbFontSize")->setFocus();
    size->selectAll();
    QTest::keyClicks(size, "13");
    QTest::keyClick(size, Qt::Key_Return);
    EXPECT_TRUE(window->isVisible()); // Enter is used up by the box
    EXPECT_EQ(editor()->currentCharFormat().fontPointSize(), 13);
    EXPECT_TRUE(editor()->hasFocus());

    W<QComboBox>("cmbFontSize")->setFocus();
    size->selectAll();
    QTest::keyClicks(size, "x");
    editor()->setFocus(); // leaving the box
    EXPECT_EQ(editor()->currentCharFormat().fontPointSize(), 10);
    EXPECT_EQ(W<QComboBox>("cmbFontSize")->currentText(), "10");

    // Styles and alignment go to the selection.
    editor()->selectAll();
    W<QToolButton>("btnItalic")->click();
    W<QToolButton>("btnRight")->click();
    QString name, user, notes;
    window->Save_Project_Info(name, user, notes);
    QTextDocument back;
    Rtf_To_Document(notes, back);
    const QTextCharFormat f = back.begin().begin().fragment().charFormat();
    EXPECT_TRUE(f.fontItalic());
    EXPECT_EQ(f.fontPointSize(), 10);
    EXPECT_EQ(back.begin().blockFormat().alignment() & Qt::AlignRight, Qt::AlignRight);
    window->hide();
}

// Ctrl+B, Ctrl+I and Ctrl+U in the notes do what their toolbar buttons do:
// on the selection, then on what is typed next, the buttons following; in a
// name field they leave the notes alone.
TEST_F(ProjectInfoTest, StyleKeysInTheNotesPressTheirToolbarButtons)
{
    Show_Active(window.get());
    window->Set_Project_Info("Pump station", "J. Doe", "{\\rtf1 notes}");
    const struct {
        Qt::Key key;
        const char *button;
        std::function<bool(const QTextCharFormat &)> has;
    } cases[] = {
        {Qt::Key_B, "btnBold", [](const QTextCharFormat &f) { return f.fontWeight() >= QFont::DemiBold; }},
        {Qt::Key_I, "btnItalic", [](const QTextCharFormat &f) { return f.fontItalic(); }},
        {Qt::Key_U, "BtnUnderline", [](const QTextCharFormat &f) { return f.fontUnderline(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        QToolButton *button = W<QToolButton>(c.button);
        editor()->setFocus();
        editor()->selectAll();
        for (const bool on : {true, false}) {
            QTest::keyClick(editor(), c.key, Qt::ControlModifier);
            EXPECT_EQ(c.has(editor()->textCursor().charFormat()), on);
            EXPECT_EQ(button->isChecked(), on);
        }
        editor()->moveCursor(QTextCursor::End);
        QTest::keyClick(editor(), c.key, Qt::ControlModifier);
        EXPECT_TRUE(button->isChecked());
        QTest::keyClicks(editor(), "x");
        EXPECT_TRUE(c.has(editor()->textCursor().charFormat()));
        EXPECT_EQ(editor()->toPlainText(), "notesx");
        editor()->textCursor().deletePreviousChar();

        const QString notes = Document_To_Rtf(*editor()->document());
        editor()->selectAll();
        W("ProjectName_Edit")->setFocus();
        QTest::keyClick(W("ProjectName_Edit"), c.key, Qt::ControlModifier);
        EXPECT_EQ(Document_To_Rtf(*editor()->document()), notes);
    }
    window->hide();
}

TEST_F(ProjectInfoTest, ClipboardButtonsWorkInTheFocusedField)
{
    Show_Active(window.get());
    window->Set_Project_Info("Pump station", "J. Doe", "{\\rtf1 notes}");
    QApplication::clipboard()->setText("before");
    // Without a focused field nothing happens.
    W<QComboBox>("cmbFont")->setFocus();
    W<QToolButton>("cxButton6")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    // Cut from the user name, paste into the notes.
    W<QLineEdit>("UserName_Edit")->setFocus();
    W<QLineEdit>("UserName_Edit")->selectAll();
    W<QToolButton>("cxButton7")->click();
    EXPECT_EQ(W<QLineEdit>("UserName_Edit")->text(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "J. Doe");
    editor()->setFocus();
    editor()->moveCursor(QTextCursor::End);
    W<QToolButton>("cxButton8")->click();
    EXPECT_EQ(editor()->toPlainText(), "notesJ. Doe");
    // Copy from the project name.
    W<QLineEdit>("ProjectName_Edit")->setFocus();
    W<QLineEdit>("ProjectName_Edit")->setSelection(0, 4);
    W<QToolButton>("cxButton6")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "Pump");
    window->hide();
}

TEST_F(ProjectInfoTest, ClearAsksFirst)
{
    window->Set_Project_Info("Pump station", "J. Doe", Windows_Notes);
    guard.Dialogs.Answers = {QMessageBox::Cancel, QMessageBox::Yes};
    window->Clear_Click();
    EXPECT_EQ(guard.Dialogs.Texts(), "Clear project information?");
    EXPECT_EQ(W<QLineEdit>("ProjectName_Edit")->text(), "Pump station");
    EXPECT_FALSE(editor()->toPlainText().isEmpty());
    window->Clear_Click();
    EXPECT_TRUE(W<QLineEdit>("ProjectName_Edit")->text().isEmpty());
    EXPECT_TRUE(W<QLineEdit>("UserName_Edit")->text().isEmpty());
    EXPECT_TRUE(editor()->toPlainText().isEmpty());
    EXPECT_TRUE(window->Info_Edited);
}

// Notes of millions of empty paragraphs took gigabytes: notes beyond the
// limit are not read, the window says so with their size, and they stay in
// the project byte for byte; notes that grow beyond it are not taken.
TEST_F(ProjectInfoTest, NotesTooLargeToReadAreRefusedAndKept)
{
    const QString huge = QStringLiteral("{\\rtf1 ") + QStringLiteral("\\par").repeated(3 * 1024 * 1024 / 4) +
                         QStringLiteral("}");
    QString name = "Pump station", user = "J. Doe", notes = huge;
    int blocks = 0;
    bool readOnly = false;
    EXPECT_EQ(Show(name, user, notes, [&] {
        blocks = editor()->document()->blockCount();
        readOnly = editor()->isReadOnly();
        QTest::keyClicks(W("UserName_Edit"), " Jr");
    }, "AcceptButton"), 1);
    EXPECT_EQ(blocks, 1);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(guard.Dialogs.Texts().startsWith("The notes are 3.0 MB, more than the 2 MB project notes may hold."))
        << guard.Dialogs.Texts().toStdString();
    EXPECT_TRUE(notes == huge);
    EXPECT_EQ(user, "J. Doe Jr");

    // Notes too tall to lay out (empty lines of a large font) the same way.
    guard.Dialogs.Messages.clear();
    const QString tall = QStringLiteral("{\\rtf1\\fs144") + QStringLiteral("\\par").repeated(85000) + QStringLiteral("}");
    notes = tall;
    EXPECT_EQ(Show(name, user, notes, [&] { readOnly = editor()->isReadOnly(); }, "AcceptButton"), 1);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(guard.Dialogs.Texts().startsWith("The notes are about ")) << guard.Dialogs.Texts().toStdString();
    EXPECT_TRUE(notes == tall);

    // Clear empties them too.
    guard.Dialogs.Messages.clear();
    guard.Dialogs.Answers = {QMessageBox::Yes};
    EXPECT_EQ(Show(name, user, notes, [&] { window->Clear_Click(); }, "AcceptButton"), 1);
    EXPECT_FALSE(editor()->isReadOnly());
    EXPECT_FALSE(notes.contains("\\par\\par"));

    // Notes pasted beyond the limit: OK says so and the window stays open.
    guard.Dialogs.Messages.clear();
    notes.clear();
    bool stillOpen = false;
    EXPECT_EQ(Show(name, user, notes, [&] {
        editor()->textCursor().insertText(QStringLiteral("Pump station notes\n").repeated(Notes_Size_Limit / 19 + 100));
        W<QPushButton>("AcceptButton")->click();
        stillOpen = window->isVisible();
    }, "ESCCANCEL"), 2);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(guard.Dialogs.Texts().startsWith("The notes are 3.5 MB, more than the 2 MB project notes may hold."))
        << guard.Dialogs.Texts().toStdString();
    EXPECT_TRUE(notes.isEmpty());
}

// The program's own checker: building the window reads no dictionary (a
// session that never shows the notes never pays for it); showing the notes
// starts the reading, and their words are marked as soon as it is done.
TEST_F(ProjectInfoTest, TheProgramsDictionaryIsReadWhenTheNotesShowNotWhenTheWindowIsBuilt)
{
    window = std::make_unique<TProject_Information>(nullptr);
    EXPECT_FALSE(Spell_Checker().Opening_Started());
    QString name, user, notes = QStringLiteral("{\\rtf1 This wrold is fine\\par}");
    bool startedWhenShown = false;
    QStringList marked;
    Show(name, user, notes, [&] {
        startedWhenShown = Spell_Checker().Opening_Started();
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && !Marked().contains(QStringLiteral("wrold")))
            QTest::qWait(10);
        marked = Marked();
    }, "ESCCANCEL");
    EXPECT_TRUE(startedWhenShown);
    EXPECT_EQ(marked, QStringList({"wrold"}));
}

// Notes shown at start-up (a project opened from the command line) are
// spelt once the dictionary has been read: the start-up is not over, and its
// idle (where the start-up benchmark reads the memory) does not come, while
// their answers are still on their way.
TEST_F(ProjectInfoTest, TheIdleWaitsForTheSpellingOfTheNotesShown)
{
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> reading = false;
    TSpellChecker slow;
    slow.Open_On_First_Use([&reading, released](TSpellChecker &k) {
        reading = true;
        released.wait();
        k.Open_Dictionary(QStringLiteral("/usr/share/hunspell/en_US.dic"));
    });
    window = std::make_unique<TProject_Information>(nullptr, &slow);
    QString name, user, notes = QStringLiteral("{\\rtf1 This wrold is fine\\par}");
    bool idle = false, idleWhileReading = true, readingSeen = false;
    QStringList marked;
    Show(name, user, notes, [&] {
        When_Idle([&idle] { idle = true; });
        readingSeen = Wait_Until([&reading] { return reading.load(); });
        // Passes of a loop that has nothing else to do.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        idleWhileReading = idle;
        release.set_value();
        (void)Wait_Until([&idle] { return idle; });
        marked = Marked();
    }, "ESCCANCEL");
    window.reset(); // before the checker it uses
    EXPECT_TRUE(readingSeen);
    EXPECT_FALSE(idleWhileReading);
    EXPECT_TRUE(idle);
    EXPECT_EQ(marked, QStringList({"wrold"}));
}

// OK makes the very check the next opening makes: notes it would refuse,
// by their size or by their pages, are not taken however few characters the
// editor holds.
TEST_F(ProjectInfoTest, OkRefusesWhatTheNextOpeningWouldRefuse)
{
    QTextCharFormat large;
    large.setFontPointSize(72);
    const struct {
        const char *name;
        QString text;
        QTextCharFormat format;
        const char *refusal;
    } cases[] = {
        {"empty lines", QString(200000, QLatin1Char('\n')), {}, "The notes are 2."},
        {"lines of a large font", QStringLiteral("x\n").repeated(55000), large, "The notes are about 66"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        guard.Dialogs.Messages.clear();
        QString name = "Pump station", user = "J. Doe", notes = Windows_Notes;
        bool stillOpen = false;
        QString typed;
        EXPECT_EQ(Show(name, user, notes, [&] {
            editor()->textCursor().insertText(c.text, c.format);
            typed = Document_To_Rtf(*editor()->document());
            W<QPushButton>("AcceptButton")->click();
            stillOpen = window->isVisible();
        }, "ESCCANCEL"), 2);
        EXPECT_TRUE(stillOpen);
        ASSERT_EQ(guard.Dialogs.Messages.size(), 1);
        EXPECT_TRUE(guard.Dialogs.Texts().startsWith(c.refusal)) << guard.Dialogs.Texts().toStdString();
        EXPECT_TRUE(guard.Dialogs.Texts().startsWith(Notes_Refusal(typed)));
        EXPECT_EQ(notes, Windows_Notes);
    }
}

// A long word pasted into the notes lets their lines break anywhere (else
// each key typed lays it out again for seconds); once it is cut, they break
// at words again.
TEST_F(ProjectInfoTest, APastedLongWordBreaksAnywhere)
{
    QString name, user, notes = Windows_Notes;
    QTextOption::WrapMode loaded {}, pasted {}, cut {};
    EXPECT_EQ(Show(name, user, notes, [&] {
        loaded = editor()->document()->defaultTextOption().wrapMode();
        QApplication::clipboard()->setText(QString(Notes_Long_Run * 3, QLatin1Char('x')));
        editor()->setFocus();
        editor()->moveCursor(QTextCursor::End);
        editor()->paste();
        pasted = editor()->document()->defaultTextOption().wrapMode();
        QTextCursor c = editor()->textCursor();
        c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
        editor()->setTextCursor(c);
        editor()->cut();
        cut = editor()->document()->defaultTextOption().wrapMode();
    }, "AcceptButton"), 1);
    EXPECT_EQ(loaded, QTextOption::WrapAtWordBoundaryOrAnywhere);
    EXPECT_EQ(pasted, QTextOption::WrapAnywhere);
    EXPECT_EQ(cut, QTextOption::WrapAtWordBoundaryOrAnywhere);
}

TEST_F(ProjectInfoTest, MisspelledWordsAreMarkedAndTheMenuOffersSuggestionsAddAndIgnore)
{
    window->Set_Project_Info("", "", "{\\rtf1 This wrold is fine qxzqxzqxz and Velmorax\\par qxzqxzqxz}");
    Wait_For_Spelling();
    EXPECT_EQ(Marked(), QStringList({"wrold", "qxzqxzqxz", "Velmorax", "qxzqxzqxz"}));

    // A correctly spelled word: no menu.
    Caret_At(16);
    EXPECT_TRUE(Menu_Texts().isEmpty());
    // A word with no suggestions.
    Caret_At(22);
    EXPECT_EQ(Menu_Texts(), QStringList({"(no suggestions) (disabled)", "-", "&Add to Dictionary", "&Ignore All"}));
    EXPECT_EQ(editor()->textCursor().selectedText(), "qxzqxzqxz");
    // Ignore All takes the mark off every occurrence, for this run only.
    Menu_Action("&Ignore All")->trigger();
    EXPECT_EQ(Marked(), QStringList({"wrold", "Velmorax"}));

    // A suggestion replaces the word.
    Caret_At(7);
    const QStringList menu = Menu_Texts();
    ASSERT_TRUE(menu.contains("world"));
    EXPECT_EQ(menu.mid(menu.size() - 3), QStringList({"-", "&Add to Dictionary", "&Ignore All"}));
    Menu_Action("world")->trigger();
    EXPECT_TRUE(editor()->toPlainText().startsWith("This world is"));

    // Add to Dictionary keeps the word in the user's list.
    Caret_At(editor()->toPlainText().indexOf("Velmorax") + 2);
    Menu_Action("&Add to Dictionary")->trigger();
    Wait_For_Spelling();
    EXPECT_TRUE(Marked().isEmpty());
    QFile f(words());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "Velmorax\n");
    EXPECT_TRUE(guard.Dialogs.Messages.empty());

    // New text is checked as it is typed.
    editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor(), " speling");
    Wait_For_Spelling();
    EXPECT_EQ(Marked(), QStringList({"speling"}));
}

TEST_F(ProjectInfoTest, AutoCorrectionOnSpaceAndEnter)
{
    const struct {
        const char *name;
        const char *typed;
        int key;
        bool symbolFont;
        const char *expected;
    } cases[] = {
        {"space", "see teh", Qt::Key_Space, false, "see the "},
        {"enter keeps the capital", "Teh", Qt::Key_Return, false, "The\n"},
        {"word inside a longer one", "tehx", Qt::Key_Space, false, "tehx "},
        {"not in the list", "tea", Qt::Key_Space, false, "tea "},
        {"after punctuation", "teh.", Qt::Key_Space, false, "teh. "},
        {"symbol font", "teh", Qt::Key_Space, true, "teh "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        window->Set_Project_Info("", "", "");
        if (c.symbolFont) {
            QTextCharFormat f;
            f.setProperty(Rtf_Charset_Property, Rtf_Symbol_Charset);
            editor()->mergeCurrentCharFormat(f);
        }
        QTest::keyClicks(editor(), c.typed);
        QTest::keyClick(editor(), static_cast<Qt::Key>(c.key));
        EXPECT_EQ(editor()->toPlainText().replace(QChar(0x2029), '\n').toStdString(), c.expected);
    }
}

} // namespace
