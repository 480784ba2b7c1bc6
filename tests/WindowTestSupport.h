#pragma once
// The window conventions as the tests see them: the frame of a fixed dialog,
// the controls Tab visits, keys sent to the focused control, and the
// underlined letters.

#include "TestSupport.h"
#include "WindowConventions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>
#include <gtest/gtest.h>

// Caption as designed, a fixed dialog border without minimize or maximize,
// with or without the close box, and a size the user cannot change.
inline void Expect_Fixed_Dialog(const QWidget *w, const QString &caption, bool closeBox)
{
    SCOPED_TRACE(w->objectName().toStdString());
    EXPECT_EQ(Caption(w), caption);
    EXPECT_FALSE(w->windowTitle().isEmpty()) << "an empty title shows the program's name";
    const Qt::WindowFlags f = w->windowFlags();
    EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(f & Qt::MSWindowsFixedSizeDialogHint);
    EXPECT_TRUE(f & Qt::CustomizeWindowHint);
    EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(bool(f & Qt::WindowCloseButtonHint), closeBox);
    EXPECT_EQ(w->minimumSize(), w->maximumSize());
}

// Shows the window and makes it the active one, so keys and shortcuts reach it.
inline void Show_Active(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    (void)QTest::qWaitForWindowActive(w, Test_Wait_Ms);
}

// Sends a key to the focused control of the active window (or to w).
inline void Key(QWidget *w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
    QTest::keyClick(target, key, mods);
}

// The controls Tab visits from the focused one, in order, until the focus
// comes back to where it started (at most limit presses).
inline QList<QWidget *> Tab_Chain(QWidget *w, int limit = 40)
{
    QList<QWidget *> chain;
    QWidget *start = QApplication::focusWidget();
    for (int i = 0; i < limit; ++i) {
        Key(w, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || now == start || chain.contains(now))
            break;
        chain << now;
    }
    return chain;
}

// A control's name for a message: its own, else its class in its parent's.
inline std::string Control_Name(const QWidget *w)
{
    if (!w->objectName().isEmpty())
        return w->objectName().toStdString();
    const QWidget *p = w->parentWidget();
    return std::string(w->metaObject()->className()) + " in " + (p ? Control_Name(p) : std::string("nothing"));
}

// The control with the focus shows it as it is: it lies on the window, big
// enough to be seen, and is drawn otherwise than when `other` (by default
// the next control Tab would reach; none for the one control of a window)
// has the focus. The focus is given back afterwards.
inline void Expect_Focus_Shown(QWidget *window, QWidget *other = nullptr)
{
    QWidget *w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr) << "no control has the focus";
    const std::string name = Control_Name(w);
    for (QWidget *next = w->nextInFocusChain(); !other && next != w; next = next->nextInFocusChain())
        if (next->window() == window && next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus))
            other = next;
    EXPECT_EQ(w->window(), window) << name << " lies in another window";
    EXPECT_TRUE(w->isVisible()) << name;
    EXPECT_TRUE(window->rect().contains(QRect(w->mapTo(window, QPoint()), w->size()))) << name << " lies off the window";
    EXPECT_GE(std::min(w->width(), w->height()), 8) << name << " is too small to be seen";
    const QImage focused = w->grab().toImage();
    if (other)
        other->setFocus(Qt::TabFocusReason);
    else
        w->clearFocus();
    const QImage unfocused = w->grab().toImage();
    EXPECT_NE(focused, unfocused) << name << " looks the same with the focus and without";
    w->setFocus(Qt::OtherFocusReason);
}

// Every control Tab reaches, from the focused one round to it again, shows
// the user where the focus is: it lies on the window, big enough to be
// seen, and is drawn otherwise with the focus than without it.
inline void Expect_Tab_Stops_Show_The_Focus(QWidget *window, const std::string &where, int limit = 200)
{
    SCOPED_TRACE(where);
    QList<QWidget *> stops;
    if (QWidget *start = QApplication::focusWidget())
        stops << start;
    for (int i = 0; i < limit; ++i) {
        Key(window, Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || stops.contains(now))
            break;
        stops << now;
    }
    ASSERT_GT(stops.size(), 1) << "Tab moves the focus";
    for (qsizetype i = 0; i < stops.size(); ++i) {
        stops[i]->setFocus(Qt::TabFocusReason);
        Expect_Focus_Shown(window, stops[(i + 1) % stops.size()]);
    }
}

// The controls that Tab (Shift+Tab when `backward`) reaches from the focused
// one, pressed on the window as the window system hands the keys on (a
// shortcut of the window sees them first), until the focus comes back to
// where it started; the start first. A control reached twice before the
// start ends the round (a loop that shuts the rest out) and stands last.
inline QList<QWidget *> Tab_Round(QWidget *window, bool backward, int limit = 200)
{
    QList<QWidget *> stops;
    QWidget *start = QApplication::focusWidget();
    if (start)
        stops << start;
    for (int i = 0; i < limit; ++i) {
        // Shift+Tab comes from the window system as Backtab with Shift held.
        if (backward)
            QTest::keyClick(window->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (!now || now == start)
            break;
        const bool again = stops.contains(now);
        stops << now;
        if (again)
            break;
    }
    return stops;
}

inline std::string Stop_Names(const QList<QWidget *> &stops)
{
    std::string names;
    for (const QWidget *w : stops)
        names += (names.empty() ? "" : ", ") + Control_Name(w);
    return names;
}

// Tab and Shift+Tab, pressed, go round the same stops in mirror order, from
// the focused control back to it; the stops Tab reached are returned, and
// the focus is left where it was.
inline QList<QWidget *> Expect_Tab_Both_Ways(QWidget *window, const std::string &where)
{
    SCOPED_TRACE(where);
    QWidget *start = QApplication::focusWidget();
    EXPECT_NE(start, nullptr) << "no control has the focus";
    if (!start)
        return {};
    const QList<QWidget *> forward = Tab_Round(window, false);
    EXPECT_EQ(QApplication::focusWidget(), start) << "Tab does not come back: " << Stop_Names(forward);
    start->setFocus(Qt::TabFocusReason);
    const QList<QWidget *> backward = Tab_Round(window, true);
    EXPECT_EQ(QApplication::focusWidget(), start) << "Shift+Tab does not come back: " << Stop_Names(backward);
    start->setFocus(Qt::TabFocusReason);
    QList<QWidget *> mirrored{start};
    for (qsizetype i = backward.size() - 1; i > 0; --i)
        mirrored << backward[i];
    EXPECT_EQ(Stop_Names(forward), Stop_Names(mirrored)) << "Tab and Shift+Tab (reversed) differ";
    return forward;
}

// Shows the dialog, puts the focus on focus (when given), sends the key and
// returns the result the dialog finished with; -1 when it stayed open.
inline int Key_Result(QDialog *d, QWidget *focus, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    Show_Active(d);
    if (focus)
        focus->setFocus();
    int result = -1;
    const auto c = QObject::connect(d, &QDialog::finished, d, [&result](int r) { result = r; });
    Key(d, key, mods);
    // A button pressed by its letter clicks after a short animation: until
    // the dialog finished or no button of it is held down any longer.
    const auto held = [d] {
        const QList<QAbstractButton *> buttons = d->findChildren<QAbstractButton *>();
        return std::any_of(buttons.begin(), buttons.end(), [](const QAbstractButton *b) { return b->isDown(); });
    };
    if (mods & Qt::AltModifier)
        (void)Wait_Until([&] { return result != -1 || !held(); });
    QObject::disconnect(c);
    if (d->isVisible())
        d->hide();
    return result;
}

// One key on one dialog and the result it should finish with.
struct TDialogKeyCase {
    const char *name;
    QWidget *focus; // nullptr: where the dialog puts it
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int result; // -1: stays open
};

inline void Expect_Key_Results(QDialog *d, const std::vector<TDialogKeyCase> &cases)
{
    for (const TDialogKeyCase &c : cases)
        EXPECT_EQ(Key_Result(d, c.focus, c.key, c.mods), c.result) << c.name;
}

// The underlined letters of the window's shown controls: each letter belongs
// to one control only, and Alt and the letter reaches that control (as an
// unambiguous shortcut, which a button answers with a click). The shortcut is
// seen and held back, so no command runs. where names the window's state.
inline void Expect_Accelerators_Work(QWidget *window, const std::string &where)
{
    SCOPED_TRACE(where);
    struct Letter {
        QKeySequence key;
        QObject *owner;
        QString text;
    };
    std::vector<Letter> letters;
    const auto add = [&](QObject *owner, const QString &text) {
        const QKeySequence k = QKeySequence::mnemonic(text);
        if (!k.isEmpty())
            letters.push_back({k, owner, text});
    };
    const auto shown = [window](QWidget *w) { return w->isVisible() && w->isEnabled() && w->window() == window; };
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!shown(w))
            continue;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            add(b, b->text());
        else if (auto *l = qobject_cast<QLabel *>(w); l && l->buddy())
            add(l, l->text());
        else if (auto *g = qobject_cast<QGroupBox *>(w); g && g->isCheckable())
            add(g, g->title());
        else if (auto *m = qobject_cast<QMenuBar *>(w))
            for (QAction *a : m->actions()) {
                if (a->isVisible() && a->isEnabled())
                    add(m, a->text());
            }
        else if (auto *t = qobject_cast<QTabBar *>(w))
            for (int i = 0; i < t->count(); ++i)
                if (t->isTabVisible(i) && t->isTabEnabled(i))
                    add(t, t->tabText(i));
    }
    for (size_t i = 0; i < letters.size(); ++i)
        for (size_t j = i + 1; j < letters.size(); ++j)
            EXPECT_NE(letters[i].key, letters[j].key)
                << letters[i].text.toStdString() << " and " << letters[j].text.toStdString() << " share "
                << letters[i].key.toString().toStdString();

    // Every letter reaches its control alone.
    struct Seen {
        QObject *receiver;
        bool ambiguous;
    };
    std::vector<Seen> seen;
    class Catch : public QObject {
    public:
        explicit Catch(std::vector<Seen> &s) : seen_(s) {}
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() != QEvent::Shortcut)
                return false;
            seen_.push_back({o, static_cast<QShortcutEvent *>(e)->isAmbiguous()});
            return true;
        }
        std::vector<Seen> &seen_;
    } filter(seen);
    qApp->installEventFilter(&filter);
    for (const Letter &l : letters) {
        seen.clear();
        const QKeyCombination k = l.key[0];
        QTest::keyClick(window, k.key(), k.keyboardModifiers());
        EXPECT_EQ(seen.size(), 1u) << l.text.toStdString();
        if (seen.size() == 1) {
            EXPECT_EQ(seen[0].receiver, l.owner) << l.text.toStdString();
            EXPECT_FALSE(seen[0].ambiguous) << l.text.toStdString();
        }
    }
    qApp->removeEventFilter(&filter);
}

// The same on every page of every page control of the window (tab pages and
// stacked pages, nested ones with their outer pages turned to them), one page
// control at a time with the others as they are; each control is turned back
// afterwards.
inline void Expect_Accelerators_Work_On_Every_Page(QWidget *window, const std::string &where)
{
    for (QStackedWidget *stack : window->findChildren<QStackedWidget *>()) {
        if (stack->window() != window || stack->count() < 2)
            continue;
        std::vector<std::pair<QStackedWidget *, QWidget *>> turned;
        for (QWidget *w = stack; w && w != window; w = w->parentWidget())
            if (auto *outer = qobject_cast<QStackedWidget *>(w->parentWidget())) {
                turned.emplace_back(outer, outer->currentWidget());
                outer->setCurrentWidget(w);
            }
        const int before = stack->currentIndex();
        for (int page = 0; page < stack->count(); ++page) {
            stack->setCurrentIndex(page);
            if (stack->isVisible())
                Expect_Accelerators_Work(window, where + ", " + stack->objectName().toStdString() + " page " +
                                                     stack->widget(page)->objectName().toStdString());
        }
        stack->setCurrentIndex(before);
        for (auto it = turned.rbegin(); it != turned.rend(); ++it)
            it->first->setCurrentWidget(it->second);
    }
}
