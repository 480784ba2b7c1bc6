// The hyperlink label, the drive documentation list and window, the about
// box, the revision history (and its rich-text reader), the disclaimer and
// the feedback mail.

#include "AboutProgram.h"
#include "DataModel.h"
#include "DocumentList.h"
#include "DriveDoc.h"
#include "Helpers.h"
#include "InfoBox.h"
#include "Main.h"
#include "REVHIS.h"
#include "Startup.h"
#include "PdfViewer.h"
#include "TestSupport.h"
#include "opened_urls.h"
#include "test_project_support.h"
#include "uLink.h"
#include "uReg.h"
#include "WindowConventions.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

void Touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
}
} // namespace

// The label opens only http and https addresses, in any letter case and with a host, and mailto
// links with an address; every other scheme, a bare path or a bare host opens nothing. Clicking a
// label that has a URL never runs its Clicked handler.
TEST(Link, OpensOnlyWebPagesAndMail)
{
    Opened_Urls opened;
    struct Case {
        const char *url;
        bool opens;
    } cases[] = {
        {"http://www.velmora.example/", true},
        {"https://www.velmora.example/manuals/x.pdf", true},
        {"HTTPS://WWW.VELMORA.EXAMPLE/", true},
        {"mailto:feedback@velmora.example?Subject=Report", true},
        {"file:///etc/passwd", false},
        {"/usr/bin/xterm", false},
        {"ftp://files.velmora.example/x.pdf", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"www.velmora.example", false},
        {"https://", false},
        {"mailto:", false},
    };
    for (const Case &c : cases) {
        // Cleared before each click, so the size check counts only this case's click.
        opened.Urls.clear();
        TLink link;
        link.URL = QString::fromLatin1(c.url);
        int handler = 0;
        // Counts handler runs, so the check below shows that a URL link opens its address instead
        // of calling the handler.
        link.Clicked = [&] { ++handler; };
        EXPECT_EQ(link.Click(), c.opens) << c.url;
        EXPECT_EQ(opened.Urls.size(), c.opens ? 1 : 0) << c.url;
        EXPECT_EQ(handler, 0) << c.url;
    }
    // Without a URL the label is a plain label with a click handler.
    TLink plain(QStringLiteral("Submit"));
    int handler = 0;
    plain.Clicked = [&] { ++handler; };
    // With no URL, Click returns false, runs the handler exactly once and hands nothing to the
    // desktop. The label still draws underlined.
    EXPECT_FALSE(plain.Click());
    EXPECT_EQ(handler, 1);
    EXPECT_TRUE(opened.Urls.isEmpty());
    EXPECT_TRUE(plain.font().underline());
}

// Each series gives a heading line (Kind 7) and blank lines, plus one Kind 0 line per document.
// Link indexes into Links, and -1 means no link. A local file that exists is labelled PDF. A named
// local file that is missing is labelled online, but its name is still kept as link 2. A series
// with no documents gets no heading, only one blank line.
TEST(DocumentList, LocalAndOnlineDocumentsAndTheLinkLimit)
{
    QTemporaryDir folder;
    Touch(folder.path() + "/QS.pdf");
    const std::vector<TSeries_Documents> series = {
        {"K9300", "QS.pdf", "https://www.velmora.example/tm.pdf"},
        {"K1000", "", ""},
        {"K2000", "missing.pdf", ""},
    };
    const TDocument_List list = Build_Document_List(series, folder.path());
    QStringList lines;
    for (const TDocument_Line &l : list.Lines)
        lines << QString::number(l.Kind) + "|" + l.Text + "|" + l.Link_Text + "|" + QString::number(l.Link);
    const QStringList expected = {
        "7|K9300\t||-1",
        "7|||-1",
        "0|Quick Start Guide (PDF)\t|View (PDF Document)\t\t|0",
        "0|Technical Manual\t|View (Online Document/Internet Required)|1",
        "7|||-1",
        "7|||-1", // K1000: no documents, one empty line
        "7|K2000\t||-1",
        "7|||-1",
        "0|Quick Start Guide\t|View (Online Document/Internet Required)|2",
        "7|||-1",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(list.Links, (std::vector<QString>{"QS.pdf", "https://www.velmora.example/tm.pdf", "missing.pdf"}));

    // 60 series with two documents each: 100 links, every heading still there.
    std::vector<TSeries_Documents> many;
    // 60 series with two links each ask for 120 links. Links stop at 100, so the last one is
    // series 50's manual (50 × 2 = 100). Headings still run on to S60.
    for (int i = 1; i <= 60; ++i)
        many.push_back({QString("S%1").arg(i), QString("https://x.example/%1/qs").arg(i), QString("https://x.example/%1/tm").arg(i)});
    const TDocument_List capped = Build_Document_List(many, folder.path());
    EXPECT_EQ(capped.Links.size(), 100u);
    EXPECT_EQ(capped.Links.back(), "https://x.example/50/tm");
    const auto last = std::find_if(capped.Lines.begin(), capped.Lines.end(),
                                   [](const TDocument_Line &l) { return l.Text == "S60\t"; });
    EXPECT_NE(last, capped.Lines.end());
}

class InfoWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts each test from empty stored settings, so choices written by an earlier test, such
        // as the disclaimer's, cannot leak in.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "VELMORA", "K9300SIM").clear();
        Init_Data_Model();
        Database_Open = true;
        Program_Folder = folder.path();
        Series_List.Clear();
        Series_Count = 0;
        Database_List.Clear();
        Database_Count = 0;
        ::Pdf_Viewer_Available = [this] { return viewer; };
        Create_Program_Windows();
    }
    void TearDown() override
    {
        Destroy_Program_Windows();
        Series_List.Clear();
        Series_Count = 0;
        Database_List.Clear();
        Database_Count = 0;
        ::Pdf_Viewer_Available = savedViewer;
        Program_Folder = savedFolder;
    }
    void Add_Series(const QString &name, const QString &qs, const QString &tm)
    {
        // The pre-increment numbers series from 1 and keeps Series_Count equal to the highest
        // index used.
        Drive_Series_Rec *s = Series_List.Ensure(++Series_Count);
        s->DisplayName = name;
        s->Quick_Start_Guide = qs;
        s->Technical_Manual = tm;
    }
    QTemporaryDir folder;
    // Member initialisers run when the fixture is constructed, before SetUp overwrites the
    // globals, so TearDown can restore their real values.
    QString savedFolder = Program_Folder;
    // Saved at construction, before SetUp replaces Pdf_Viewer_Available, so TearDown can put the
    // original back.
    std::function<bool()> savedViewer = ::Pdf_Viewer_Available;
    bool viewer = true;
    Dialogs_Guard guard;
    Opened_Urls opened;
};

TEST_F(InfoWindows, DocumentLinksOpenPdfsAndWebPages)
{
    Touch(folder.path() + "/QS.pdf");
    QTemporaryDir outside;
    Touch(outside.path() + "/other.pdf");
    Add_Series("K9300", "QS.pdf", "https://www.velmora.example/tm.pdf");
    // A relative path that climbs out of the program folder into a sibling temporary folder. That
    // file exists, but it must never be opened.
    Add_Series("K1000", "K1000_QS.pdf", "../" + QFileInfo(outside.path()).fileName() + "/other.pdf");
    TDocForm *documents = Documentation_Window();
    documents->FormShow();
    // Four links: QS.pdf, the online manual, K1000_QS.pdf (missing, with no web address) and the
    // path outside the folder.
    ASSERT_EQ(documents->Doc_Link_Count, 4);
    EXPECT_TRUE(documents->PInfo()->toPlainText().contains("View (PDF Document)"));

    struct Case {
        int link;
        bool viewer;
        const char *opened;  // URL handed to the desktop, or ""
        const char *message; // message shown, or ""
    } cases[] = {
        {0, true, "file", ""},
        {0, false, "", "This option requires a PDF viewer to be installed on your PC."},
        {1, true, "https://www.velmora.example/tm.pdf", ""},
        {2, true, "", "Document Not Found."}, // no file and no web address
        {3, true, "", "PDF File not found!"}, // outside the program folder: never opened
        {4, true, "", "Document Not Found."},
        {-1, true, "", "Document Not Found."},
    };
    for (const Case &c : cases) {
        opened.Urls.clear();
        guard.Dialogs.Messages.clear();
        viewer = c.viewer;
        // Indexes 4 and -1 fall outside the four links and report "Document Not Found." like a
        // missing document.
        documents->PInfoJump(c.link);
        const QString url = opened.Urls.isEmpty() ? QString() : opened.Urls.first().toString();
        // "file" stands for the canonical file URL of QS.pdf, which is computed here because the
        // temporary path differs on every run.
        if (QString(c.opened) == "file")
            EXPECT_EQ(url, QUrl::fromLocalFile(QFileInfo(folder.path() + "/QS.pdf").canonicalFilePath()).toString());
        else
            EXPECT_EQ(url, QString(c.opened)) << c.link;
        EXPECT_EQ(guard.Dialogs.Texts(), QString(c.message)) << c.link;
    }
    // A local PDF named by the program that is missing, or outside the folder.
    for (const QString &name : {QStringLiteral("gone.pdf"), "../" + QFileInfo(outside.path()).fileName() + "/other.pdf"}) {
        guard.Dialogs.Messages.clear();
        opened.Urls.clear();
        // Opening a PDF by name directly gives the same message for a missing file and for a file
        // outside the folder, and nothing is opened.
        Mainform1->Open_PDF_File(name);
        EXPECT_EQ(guard.Dialogs.Texts(), "PDF File not found!") << name.toStdString();
        EXPECT_TRUE(opened.Urls.isEmpty());
    }
}

// The invalid database is left out of the list. Each remaining entry reads "Name: V" followed by
// its revision, and the first entry is selected.
TEST_F(InfoWindows, AboutBoxListsReadableDatabases)
{
    const struct {
        const char *name, *revision;
        bool valid;
    } dbs[] = {{"Standard", "3.0.1", true}, {"Broken", "?", false}, {"Extra", "1.2", true}};
    for (const auto &d : dbs) {
        Database_Record *r = Database_List.Ensure(++Database_Count);
        r->DBDisplayName = d.name;
        r->Revision_Number = d.revision;
        r->Valid = d.valid;
    }
    About_Window()->FormCreate();
    About_Window()->FormShow();
    QStringList items;
    for (int i = 0; i < About_Window()->RevisionBox()->count(); ++i)
        items << About_Window()->RevisionBox()->itemText(i);
    EXPECT_EQ(items, QStringList({"Standard: V3.0.1", "Extra: V1.2"}));
    EXPECT_EQ(About_Window()->RevisionBox()->currentIndex(), 0);
    EXPECT_EQ(About_Window()->Version_Text(), "Version 1.1.0.2");
    EXPECT_EQ(Caption(About_Window()), "About Velmora K9300 Programming Simulator Software");
    EXPECT_TRUE(TLink::Web_Url(About_Window()->URL()->URL));
}

// The dotted mark of the focused button lies clear of its text, so the
// underlined letter stays readable (the mark sits 4 pixels inside the edge).
TEST_F(InfoWindows, AboutBoxButtonsKeepTheirTextClearOfTheFocusMark)
{
    About_Window()->show();
    for (QPushButton *b : About_Window()->findChildren<QPushButton *>()) {
        // The '&' is removed because the mnemonic marker is not drawn, so it takes no width.
        const QString text = QString(b->text()).remove(QLatin1Char('&'));
        // The button's width less 10 must be at least the text's width plus 8. For example, text
        // 40 pixels wide needs a button at least 58 pixels wide.
        EXPECT_GE(b->width() - 2 * 5, b->fontMetrics().horizontalAdvance(text) + 8) << text.toStdString();
    }
    About_Window()->hide();
}

// The links of the information windows are worked from the keyboard: Tab
// reaches each, which then shows that it has the focus, and Return or Space
// opens it as a click does.
TEST_F(InfoWindows, LinksOpenFromTheKeyboard)
{
    struct Case {
        const char *name;
        QWidget *window;
        TLink *link;
        Qt::Key key;
    };
    TAboutBox *about = About_Window();
    TDisclaimerInformation *disclaimer = Disclaimer_Window();
    const Case cases[] = {
        {"about box, Return", about, about->URL(), Qt::Key_Return},
        {"about box, Space", about, about->URL(), Qt::Key_Space},
        {"disclaimer, Return", disclaimer, disclaimer->FeedbackLink1(), Qt::Key_Return},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Show_Active(c.window);
        // The window opens on its default button, so the link must first be reached by Tab.
        EXPECT_NE(QApplication::focusWidget(), c.link) << "the window opens on its default button, not the link";
        EXPECT_TRUE(Tab_Chain(c.window).contains(c.link)) << "Tab reaches the link";
        c.link->setFocus(Qt::TabFocusReason);
        // The link is grabbed focused and then unfocused. The two images must differ, which shows
        // the focus is drawn visibly.
        const QImage focused = c.link->grab().toImage();
        c.window->setFocus(Qt::TabFocusReason);
        EXPECT_NE(c.link->grab().toImage(), focused) << "the link shows that it has the focus";
        c.link->setFocus(Qt::TabFocusReason);
        opened.Urls.clear();
        // The key goes to the window while the link has the focus. It must open exactly the link's
        // URL.
        Key(c.window, c.key);
        ASSERT_EQ(opened.Urls.size(), 1);
        EXPECT_EQ(opened.Urls.first(), QUrl(c.link->URL));
        EXPECT_TRUE(c.window->isVisible()) << "the key is the link's, not the window's";
        c.window->hide();
    }
}

TEST_F(InfoWindows, RevisionHistory)
{
    // Missing: the message, and the window does not show.
    EXPECT_EQ(Revision_History_Window()->exec(), QDialog::Rejected);
    EXPECT_EQ(guard.Dialogs.Texts(), "Revision History Unavailable!");

    guard.Dialogs.Messages.clear();
    // The history file is read from the program folder, so the test file is copied there first.
    ASSERT_TRUE(QFile::copy(Test_Bin_Dir() + "/K9300SIM_REV.rtf", folder.path() + "/K9300SIM_REV.rtf"));
    EXPECT_TRUE(Revision_History_Window()->FormShow());
    EXPECT_TRUE(Revision_History_Window()->REVEDIT()->toPlainText().contains("Version 1.1.0.2"));
    EXPECT_TRUE(Revision_History_Window()->REVEDIT()->isReadOnly());
    EXPECT_TRUE(guard.Dialogs.Messages.empty());
}

// The history goes through the notes' RTF reader: its text and formatting,
// and no history from a file that is no RTF or is cut short.
TEST_F(InfoWindows, RevisionHistoryReadsTextAndFormatting)
{
    struct Case {
        const char *rtf;
        const char *text; // UTF-8; nullptr when the history is unavailable
    } cases[] = {
        {R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}{\colortbl;\red0\green0\blue0;}\f0 Hello\par World})", "Hello\nWorld"},
        {R"({\rtf1 {\b bold}\b0  plain {\fs40 big}})", "bold plain big"},
        {R"({\rtf1 caf\'e9 \u8364?5 a\line b\endash\bullet})", "caf\xc3\xa9 \xe2\x82\xac" "5 a\nb\xe2\x80\x93\xe2\x80\xa2"},
        {"{\\rtf1 {\\*\\generator Riched20;}x<y \\{braces\\}}\xe9", "x<y {braces}"},
        {"plain text", nullptr},
        {" {\\rtf1 blank first}", nullptr},
        {R"({\rtf1 {unclosed})", nullptr},
    };
    const QString file = folder.path() + "/K9300SIM_REV.rtf";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rtf);
        // Each case writes a fresh file, so nothing from the previous case remains.
        QFile::remove(file);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.rtf);
        out.close();
        guard.Dialogs.Messages.clear();
        EXPECT_EQ(Revision_History_Window()->FormShow(), c.text != nullptr);
        if (!c.text) {
            EXPECT_EQ(guard.Dialogs.Texts(), "Revision History Unavailable!");
            continue;
        }
        EXPECT_EQ(Revision_History_Window()->REVEDIT()->toPlainText().toStdString(), c.text);
    }
    QFile::remove(file);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"({\rtf1 {\b bold}\b0  plain {\fs40 big}})");
    out.close();
    ASSERT_TRUE(Revision_History_Window()->FormShow());
    QTextDocument *doc = Revision_History_Window()->REVEDIT()->document();
    EXPECT_GE(doc->find("bold").charFormat().fontWeight(), QFont::Bold);
    EXPECT_LT(doc->find("plain").charFormat().fontWeight(), QFont::Bold);
    // RTF font sizes are given in half points, so \fs40 reads as 20 points.
    EXPECT_EQ(doc->find("big").charFormat().fontPointSize(), 20);
}

TEST_F(InfoWindows, DisclaimerStoresTheStartupChoice)
{
    // The disclaimer's startup choice is read back through this key to check what was stored.
    TReg reg(QStringLiteral("SOFTWARE\\VELMORA\\K9300SIM\\SETUP"));
    struct Case {
        bool show;
        const char *button;
        bool accepted;
    } cases[] = {{false, "CloseB", true}, {true, "BitBtn1", false}};
    TDisclaimerInformation *disclaimer = Disclaimer_Window();
    for (const Case &c : cases) {
        // exec blocks in its own event loop, so a zero-delay timer sets the box and clicks the
        // button from inside that loop.
        QTimer::singleShot(0, disclaimer, [&] {
            disclaimer->ShowDialog()->setChecked(c.show);
            disclaimer->findChild<QPushButton *>(c.button)->click();
        });
        disclaimer->exec();
        EXPECT_EQ(disclaimer->Accepted(), c.accepted) << c.button;
        EXPECT_EQ(reg.ReadString("PRG", "ShowDisclaimer", "unset"), c.show ? "1" : "0") << c.button;
    }
    EXPECT_EQ(disclaimer->FeedbackLink1()->URL.left(7), "mailto:");
}

TEST_F(InfoWindows, FeedbackAsksBeforeTheMail)
{
    // Answers are used in order: the first question is cancelled and sends nothing, and the second
    // is confirmed.
    guard.Dialogs.Answers = {QMessageBox::Cancel, QMessageBox::Ok};
    Mainform1->DummyLinkClick();
    EXPECT_TRUE(opened.Urls.isEmpty());
    Mainform1->DummyLinkClick();
    ASSERT_EQ(opened.Urls.size(), 1);
    const QUrl mail = opened.Urls.first();
    EXPECT_EQ(mail.scheme(), "mailto");
    // The Subject is compared fully decoded, so the URL's percent encoding does not affect the
    // check.
    EXPECT_EQ(QUrlQuery(mail).queryItemValue("Subject", QUrl::FullyDecoded),
              "Report: K9300 Programming Simulator Version: 1.1.0.2");
    EXPECT_EQ(guard.Dialogs.Messages[0].text, "Click \"Ok\" to Submit comments, suggestion or bugs via e-mail.");
}
