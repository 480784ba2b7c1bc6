#pragma once
// The program's help: topics by name from the compiled help file in the
// program folder, shown in the help window. Links between topics stay in the
// window; web and mail links go to the desktop.

#include "ChmFile.h"

#include <QTextBrowser>
#include <QWidget>
#include <memory>

namespace Ui {
class THelpWindow;
}

// A text browser whose pages, style sheets and pictures come from the help file.
class THelpBrowser : public QTextBrowser {
    Q_OBJECT

public:
    explicit THelpBrowser(QWidget *parent = nullptr);
    void Set_Help_File(const TChmFile *file) { file_ = file; }
    QVariant loadResource(int type, const QUrl &name) override;

    // The page shown for a topic the help file does not hold.
    static QString Missing_Topic_Page(const QString &path);

private:
    void Follow_Link(const QUrl &link);
    const TChmFile *file_ = nullptr;
};

class THelpWindow : public QWidget {
    Q_OBJECT

public:
    explicit THelpWindow(QWidget *parent = nullptr);
    ~THelpWindow() override;

    // Opens the help file (false when it cannot be read) and shows the topic.
    bool Show_Topic(const QString &helpFile, const QString &topic);
    // The page on show, e.g. "chm:/Welcome.htm".
    QUrl Current_Page() const;
    THelpBrowser *Browser() const;

    static QUrl Topic_Url(const QString &topic);

private:
    std::unique_ptr<Ui::THelpWindow> ui;
    TChmFile file_;
};

// Shows a help topic of the given help file; a help file that cannot be read
// is reported with "The help file ... cannot be opened." The window is owned by
// the active modal dialog, when there is one, so that it takes input while
// the dialog is open.
void Show_Help_Topic(const QString &helpFile, const QString &topic);
// F1 in the window presses its help button (when the button is enabled).
void Install_Help_Key(QWidget *window, const QString &helpButtonName);
// The help window in use (nullptr before the first topic).
THelpWindow *Help_Window();
