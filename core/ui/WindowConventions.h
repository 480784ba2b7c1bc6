#pragma once
// The conventions every window of the program follows, kept in one place:
// captions exactly as designed, fixed dialog borders, and the keyboard of a
// dialog (Tab reaches every control, Return presses the focused or default
// button, Escape cancels). Windows call these once, after setupUi.

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <initializer_list>

class QAbstractButton;
class QDialog;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

// The program's name for the system. No display name is set: on Linux the
// system would append it to every caption ("Options - <name>").
void Set_Program_Identity(const QString &applicationName);

// The caption exactly as designed. An empty caption stays empty: the system
// would otherwise put the program's name there.
void Set_Caption(QWidget *window, const QString &caption);
// The caption as designed (the blank that keeps an empty caption empty is
// not part of it).
QString Caption(const QWidget *window);

// Places a window over owner: its client area centred on owner's window (on
// the work area of the screen when there is no owner shown), and its frame
// inside that work area (a frame larger than the area keeps its title bar in
// view). The frame of a window the system has not framed yet is taken to be
// like the owner's, so a first show lands where every later one does.
void Centre_Window(QWidget *window, const QWidget *owner);

// Title-bar buttons of a fixed dialog border.
enum class TTitleButtons {
    Close, // the system menu with its close box (the usual dialog)
    None,  // a title bar without buttons: the dialog ends by its own buttons
};

// A fixed dialog border: Qt::Dialog with Qt::MSWindowsFixedSizeDialogHint, a
// title bar without minimize or maximize buttons, the size fixed (size, or
// the dialog's size hint when none is given), and the caption as designed.
// Each time it shows, the dialog is placed by Centre_Window over its parent,
// with the size its own show handling gave it, before the system shows it; a
// dialog that moved itself keeps its place.
void Set_Fixed_Dialog(QDialog *dialog, const QString &caption, TTitleButtons buttons = TTitleButtons::Close,
                      QSize size = QSize(), bool staysOnTop = false);

// The keyboard of a dialog:
// - Return presses the focused button, otherwise defaultButton (when it is
//   shown and enabled); every push button of the dialog becomes auto-default.
// - Escape presses the first shown and enabled of cancelButtons, otherwise it
//   rejects the dialog.
// - Grids and lists pass Tab on to the next control (Set_Tab_Leaves_Grids).
// - Ctrl+Tab and Ctrl+Shift+Tab turn the page from a list too
//   (Set_Page_Keys_Leave_Lists).
// - Turning a page leaves the focus in sight (Keep_Focus_On_Shown_Pages).
// Call again after the dialog builds controls of its own at run time.
void Set_Dialog_Keys(QDialog *dialog, QPushButton *defaultButton,
                     std::initializer_list<QAbstractButton *> cancelButtons);

// Tab in a grid or list of the window (or of the part of it given) moves on
// to the next control instead of walking the cells, so Tab never stays in
// one control; the arrow keys walk the cells. Call again for a part built
// later.
void Set_Tab_Leaves_Grids(QWidget *window);

// Ctrl+Tab and Ctrl+Shift+Tab in a combo box of the window go on to the page
// control around it, which turns to the next or the previous page, as from
// every other control. Call again for a part built later.
void Set_Page_Keys_Leave_Lists(QWidget *window);

// A window that closes from its system menu and its own commands only: the
// Escape key does nothing there (Return keeps its usual meaning).
void Set_Escape_Ignored(QDialog *dialog);

// Messages and error reports open above every other window of the program.
// The window one must stand above: a shown window that stays on top (the
// "Status" and "Data Transfer" windows cover all others), else the active
// modal window, else the active one; never self; nullptr when there is none.
QWidget *Top_Window(const QWidget *self = nullptr);

// For its lifetime the dialog is owned by Top_Window and stacked like it (on
// top when that window is), so no window covers it while it is shown; then
// it has its own owner and flags again. Made just before the dialog's exec.
class Above_Top_Window {
public:
    explicit Above_Top_Window(QWidget *dialog);
    ~Above_Top_Window();
    Above_Top_Window(const Above_Top_Window &) = delete;
    Above_Top_Window &operator=(const Above_Top_Window &) = delete;

private:
    QPointer<QWidget> dialog_;
    QPointer<QWidget> home_;
    Qt::WindowFlags flags_;
};

// A page control whose pages are reached by buttons: its tabs are hidden
// and are no Tab stop. (The tab bar takes the page control's focus; hidden,
// it would still be a Tab stop that cannot take the focus, where Tab stays.)
void Hide_Page_Tabs(QTabWidget *pages);

// The focus always lies on a control the user sees.
// The first control of area (area itself or one inside it) that Tab reaches
// and that is shown in its window and enabled; nullptr when there is none.
QWidget *First_Tab_Stop(QWidget *area);
// Gives the focus to preferred when it is such a control, else to the first
// of area, else to the first of area's window.
void Focus_Shown_Control(QWidget *area, QWidget *preferred = nullptr);
// Turning a page of the window's page controls (tab pages and stacked pages)
// never leaves the focus on a control out of sight: the system gives a page
// back the control that last had the focus there, even when that one lies on
// an inner tab no longer shown; the first control of the page takes it then.
// Controls a later call finds are watched too, each once.
void Keep_Focus_On_Shown_Pages(QWidget *window);

// Tab order: each widget is followed by the next one of the list.
void Set_Tab_Order(std::initializer_list<QWidget *> chain);

// Help: F1 in any window that has a help topic opens it.
// The program's help, which shows a topic by name; the program sets it once
// at start-up (while it is empty, help has nothing to show).
extern std::function<void(const QString &topic)> Help_Opener;
// F1 anywhere in the window (its controls included) runs help, the window's
// help command.
void Set_Help_Key(QWidget *window, std::function<void()> help);
// F1 in the window opens topic through Help_Opener.
void Set_Help_Topic(QWidget *window, const QString &topic);
// F1 in every other window of the program (message boxes, previews and
// dialogs without a help command of their own) opens topic through
// Help_Opener. One handler for the whole program, installed once; a window's
// own help command comes first.
void Set_Help_For_Every_Window(const QString &topic);

// Shift+F10 opens the context menu of the control with the focus, as the
// menu key does. One handler for the whole program, installed once.
void Set_Context_Menu_Key();

// A label's link (rich text with one "<a href>") is worked from the keyboard
// as by the mouse: the label is a Tab stop (the program's style marks it
// when it has the focus), and Return or Space opens the link, as a click
// does (the label's linkActivated with the link's href).
void Set_Link_Keys(QLabel *label);

// The buttons of the window's tool bars are Tab stops, as the window's other
// buttons are (a tool bar makes them reachable by the mouse only).
void Set_Tool_Bar_Tab_Stops(QWidget *window);
