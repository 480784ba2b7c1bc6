#pragma once
// The hyperlink label of the program's windows: underlined, blue, the hover
// colour and a hand cursor while the mouse is over it; a Tab stop, where
// Return or Space does what a click does. A click opens its URL
// in the desktop's browser or mail program, or, with no URL, runs the click
// handler. Only web pages and mail links are opened: a URL of any other
// kind (a file, a program, a custom scheme) is refused.

#include <QColor>
#include <QCursor>
#include <QLabel>
#include <QUrl>
#include <functional>

class TLink : public QLabel {
    Q_OBJECT

public:
    explicit TLink(QWidget *parent = nullptr);
    explicit TLink(const QString &caption, QWidget *parent = nullptr);

    QString URL;                       // what a click opens; empty: Clicked runs
    QColor HoverColor = QColor(0xff, 0x80, 0x00);
    std::function<void()> Clicked;     // the click handler of a link without URL

    // Opens URL (true when it was handed to the desktop) or runs Clicked.
    bool Click();

    // Whether a text is a link the program may open: http, https or mailto.
    static bool Allowed_Url(const QString &text, QUrl *url = nullptr);
    // Whether a text is a web page address: http or https with a host.
    static bool Web_Url(const QString &text);
    // The desktop's opener (QDesktopServices); tests replace it.
    static std::function<bool(const QUrl &)> Open_Url;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void LinkMouseEnter();
    void LinkMouseLeave();
    QColor savedColor_;
    QCursor savedCursor_;
};
