#pragma once
// The "Status" progress window of the database module as the data core sees it.
// The core drives it through this interface so that loading, table building
// and dependency processing run headless in tests; the real window lives in
// the core's window library and registers itself with Set_Status_Window.

#include <QString>

enum class TStatusOwner { MainWindow, EditDialog };

class IStatusWindow {
public:
    virtual ~IStatusWindow() = default;
    virtual void Set_Bar_Range(int minimum, int maximum) = 0;
    virtual int Bar_Minimum() const = 0;
    virtual int Bar_Maximum() const = 0;
    virtual void Set_Bar_Position(int position) = 0;
    virtual int Bar_Position() const = 0;
    virtual void Set_Status_Label(const QString &text) = 0;
    virtual QString Status_Label() const = 0;
    virtual bool Status_Visible() const = 0;
    virtual void Show_Status() = 0;
    virtual void Hide_Status() = 0;
    virtual void Set_Popup_Parent(TStatusOwner owner) = 0;
    virtual void Repaint_Status() = 0;
};

// A window-less status: keeps the values so that tests can read them back.
class THeadlessStatus : public IStatusWindow {
public:
    void Set_Bar_Range(int minimum, int maximum) override { min_ = minimum; max_ = maximum; }
    int Bar_Minimum() const override { return min_; }
    int Bar_Maximum() const override { return max_; }
    void Set_Bar_Position(int position) override { pos_ = position; }
    int Bar_Position() const override { return pos_; }
    void Set_Status_Label(const QString &text) override { label_ = text; }
    QString Status_Label() const override { return label_; }
    bool Status_Visible() const override { return visible_; }
    void Show_Status() override { visible_ = true; ++shows_; }
    void Hide_Status() override { visible_ = false; }
    void Set_Popup_Parent(TStatusOwner owner) override { owner_ = owner; }
    void Repaint_Status() override {}
    TStatusOwner Popup_Parent() const { return owner_; }
    int Show_Count() const { return shows_; }

private:
    int min_ = 0, max_ = 100, pos_ = 0, shows_ = 0;
    QString label_;
    bool visible_ = false;
    TStatusOwner owner_ = TStatusOwner::MainWindow;
};

// The status window in use; a headless one until a window registers.
IStatusWindow &Status_Window();
void Set_Status_Window(IStatusWindow *window); // nullptr returns to the headless one

// Lets pending window messages run during long operations (a no-op without an
// event loop).
void Process_Messages();
