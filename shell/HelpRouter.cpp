/*
 * Shows help pages from a help file in one shared help window. THelpBrowser loads pages and images
 * only from "chm" URLs, reads them through the help file set with Set_Help_File, and makes a
 * "Topic not found" page when a topic is missing. Links inside the help file are followed in
 * place; any other link goes to TLink, and only if TLink allows it. Show_Help_Topic keeps the
 * single window, gives it the active modal or active window as owner, opens the help file when it
 * changes and shows the topic. Install_Help_Key makes the help key click a named help button.
 */
#include "HelpRouter.h"
#include "ui_THelpWindow.h"

#include "FileProject.h"
#include "HelpTopics.h"
#include "uLink.h"
#include "WindowConventions.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

namespace {
const QString Scheme = QStringLiteral("chm");
// A guarded pointer: it becomes null when the window is deleted, for example with its owner, so
// the next request creates a new window.
QPointer<THelpWindow> Window;
} // namespace

THelpBrowser::THelpBrowser(QWidget *parent) : QTextBrowser(parent)
{
    // Follow_Link handles every click, so a link out of the help file never loads into the
    // browser.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &THelpBrowser::Follow_Link);
}

QString THelpBrowser::Missing_Topic_Page(const QString &path)
{
    // Example: "/dir/Motor.htm" gives "Motor". The topic is HTML-escaped before it goes into the
    // page.
    QString topic = path.section(QLatin1Char('/'), -1);
    if (topic.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive))
        topic.chop(4);
    return QStringLiteral("<html><body><h2>Topic not found</h2><p>The help topic \"%1\" is not in the help file.</p>"
                          "<p><a href=\"Welcome.htm\">Show the contents of the help</a></p></body></html>")
        .arg(topic.toHtmlEscaped());
}

QVariant THelpBrowser::loadResource(int type, const QUrl &name)
{
    if (name.scheme() != Scheme)
        return QVariant(); // nothing outside the help file is loaded
    QByteArray data;
    // Before Set_Help_File nothing is read, so a page request gets the missing-topic page. Images
    // are returned as raw bytes and pages are decoded as UTF-8.
    if (file_ && file_->Read(name.path(), data)) {
        if (type == QTextDocument::ImageResource)
            return data;
        return QString::fromUtf8(data);
    }
    if (type == QTextDocument::HtmlResource)
        return Missing_Topic_Page(name.path());
    return QVariant();
}

void THelpBrowser::Follow_Link(const QUrl &link)
{
    // Relative links resolve against the current page: "Welcome.htm" on "chm:/Motor.htm" gives
    // "chm:/Welcome.htm".
    const QUrl target = source().resolved(link);
    if (target.scheme() == Scheme) {
        setSource(target);
        return;
    }
    // Web pages and mail links open on the desktop; anything else is refused.
    QUrl url;
    if (TLink::Allowed_Url(target.toString(), &url) && TLink::Open_Url)
        TLink::Open_Url(url);
}

THelpWindow::THelpWindow(QWidget *parent) : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::THelpWindow>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("HelpWindow"));
    Set_Caption(this, QStringLiteral("K9300 Programming Simulator Help"));
    ui->HelpBrowser->Set_Help_File(&file_);
    connect(ui->ContentsButton, &QPushButton::clicked, this,
            [this] { ui->HelpBrowser->setSource(Topic_Url(help_topic::Welcome)); });
    connect(ui->BackButton, &QPushButton::clicked, ui->HelpBrowser, &QTextBrowser::backward);
    connect(ui->ForwardButton, &QPushButton::clicked, ui->HelpBrowser, &QTextBrowser::forward);
    connect(ui->HelpBrowser, &QTextBrowser::backwardAvailable, ui->BackButton, &QPushButton::setEnabled);
    connect(ui->HelpBrowser, &QTextBrowser::forwardAvailable, ui->ForwardButton, &QPushButton::setEnabled);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QWidget::close);
    // Escape closes the help as it closes every dialog.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

THelpWindow::~THelpWindow() = default;

QUrl THelpWindow::Topic_Url(const QString &topic)
{
    QUrl url;
    url.setScheme(Scheme);
    // Example: the topic "Welcome" gives "chm:/Welcome.htm".
    url.setPath(QLatin1Char('/') + topic + QStringLiteral(".htm"));
    return url;
}

bool THelpWindow::Show_Topic(const QString &helpFile, const QString &topic)
{
    // The history is cleared only when a different file opens, so Back never leads to pages of an
    // earlier file. If the open fails, the browser keeps its page.
    if (file_.File_Name() != helpFile || !file_.Is_Open()) {
        if (!file_.Open(helpFile))
            return false;
        ui->HelpBrowser->clearHistory();
    }
    ui->HelpBrowser->setSource(Topic_Url(topic));
    return true;
}

QUrl THelpWindow::Current_Page() const
{
    return ui->HelpBrowser->source();
}

THelpBrowser *THelpWindow::Browser() const
{
    return ui->HelpBrowser;
}

THelpWindow *Help_Window()
{
    return Window;
}

void Show_Help_Topic(const QString &helpFile, const QString &topic)
{
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    // A request from the help window keeps the window's current owner, so the window is never made
    // its own parent.
    if (Window && owner && owner->window() == Window)
        owner = Window->parentWidget(); // asked from the help window itself
    if (!Window) {
        Window = new THelpWindow(owner);
    } else if (Window->parentWidget() != owner) {
        const bool shown = Window->isVisible();
        // setParent hides the widget, so a window that was visible is shown again.
        Window->setParent(owner, Qt::Window);
        if (shown)
            Window->show();
    }
    if (!Window->Show_Topic(helpFile, topic)) {
        Project_Dialogs().Message(IProjectDialogs::Error, QStringLiteral("The help file \"%1\" cannot be opened.")
                                                              .arg(QDir::toNativeSeparators(helpFile)));
        return;
    }
    // The window is centred only when it was hidden, so a visible window stays where it was.
    if (!Window->isVisible() && owner)
        Centre_Window(Window, owner);
    Window->show();
    Window->raise();
    Window->activateWindow();
}

void Install_Help_Key(QWidget *window, const QString &helpButtonName)
{
    auto *button = window->findChild<QPushButton *>(helpButtonName);
    if (!button)
        return;
    // A deleted button is held as null, and then the key does nothing. A disabled or hidden button
    // is not clicked.
    Set_Help_Key(window, [button = QPointer<QPushButton>(button)] {
        if (button && button->isEnabled() && button->isVisible())
            button->click();
    });
}
