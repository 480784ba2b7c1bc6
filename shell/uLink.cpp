/*
 * Implements the link label. The constructor styles it, Allowed_Url decides which texts may be
 * opened, and Click either hands an allowed URL to the replaceable Open_Url or, with no URL, runs
 * Clicked. Mouse enter and leave swap in the hover colour and hand cursor and later restore the
 * earlier ones. A left release inside the label, or a plain Return, Enter or Space, calls Click.
 */
#include "uLink.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>

std::function<bool(const QUrl &)> TLink::Open_Url = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

TLink::TLink(QWidget *parent) : TLink(QString(), parent) {}

TLink::TLink(const QString &caption, QWidget *parent) : QLabel(caption, parent)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0x00, 0x00, 0xff));
    setPalette(pal);
    setMinimumWidth(50);
    setTextFormat(Qt::PlainText);
    // Reached by Tab as a button is (the program's style marks it when it has
    // the focus); Return or Space opens it.
    setFocusPolicy(Qt::StrongFocus);
}

bool TLink::Allowed_Url(const QString &text, QUrl *url)
{
    const QUrl u(text.trimmed(), QUrl::StrictMode);
    if (!u.isValid())
        return false;
    const QString scheme = u.scheme().toLower();
    // A web link needs a host, so "http:page" is refused; a mail link needs an address part, so a
    // bare "mailto:" is refused.
    const bool web = (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !u.host().isEmpty();
    const bool mail = scheme == QLatin1String("mailto") && !u.path().isEmpty();
    if (!web && !mail)
        return false;
    if (url)
        *url = u;
    return true;
}

bool TLink::Web_Url(const QString &text)
{
    QUrl url;
    return Allowed_Url(text, &url) && url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) != 0;
}

bool TLink::Click()
{
    // Returns false even when Clicked ran; a refused URL returns false without running Clicked.
    if (URL.isEmpty()) {
        if (Clicked)
            Clicked();
        return false;
    }
    QUrl url;
    if (!Allowed_Url(URL, &url))
        return false;
    return Open_Url && Open_Url(url);
}

void TLink::LinkMouseEnter()
{
    // Saved at each entry, so a colour set on the label after construction comes back on leave.
    savedColor_ = palette().color(QPalette::WindowText);
    savedCursor_ = cursor();
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, HoverColor);
    setPalette(pal);
    setCursor(Qt::PointingHandCursor);
}

void TLink::LinkMouseLeave()
{
    // No colour saved yet means no entry has happened, so the palette is left as it is.
    if (!savedColor_.isValid())
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, savedColor_);
    setPalette(pal);
    setCursor(savedCursor_);
}

void TLink::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    LinkMouseEnter();
}

void TLink::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    LinkMouseLeave();
}

void TLink::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Only a release inside the label counts, so pressing and then dragging off cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
}

void TLink::keyPressEvent(QKeyEvent *event)
{
    // The keypad flag is ignored so the numeric pad's Enter works; with Shift, Ctrl or any other
    // modifier the key goes to QLabel.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        Click();
        return;
    }
    QLabel::keyPressEvent(event);
}
